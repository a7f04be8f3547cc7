// The animation table that data.js sets (window.VX_ANIMATION): the playback
// time of every host frame and, per output channel ("node.channel"), its
// value at each frame. Values between frames are interpolated linearly.
(function () {
  "use strict";
  const Viewer = (window.Viewer = window.Viewer || {});

  // Throws an Error naming what is missing or malformed.
  function checkTable(table) {
    if (!table || typeof table !== "object") throw new Error("data.js did not set the animation table");
    const { times_ms: times, channels, values } = table;
    if (!Array.isArray(times) || !Array.isArray(channels) || !Array.isArray(values))
      throw new Error("the animation table lacks times_ms, channels or values");
    if (values.length !== channels.length) throw new Error("the animation table has values for " +
        values.length + " of " + channels.length + " channels");
    values.forEach((column, k) => {
      if (!Array.isArray(column) || column.length !== times.length)
        throw new Error("channel " + channels[k] + " has not one value per frame");
    });
  }

  class Animation {
    constructor(table) {
      checkTable(table);
      this.times = table.times_ms.map((t) => t / 1000);
      this.channels = table.channels;
      // A value the rig could not give (written as null) reads as 0.
      this.values = table.values.map((column) => Float64Array.from(column, (v) => (v === null ? 0 : v)));
      this.audio = table.audio || null;
      this.title = table.title || "";
      this.index = new Map(this.channels.map((name, k) => [name, k]));
      this.ranges = this.values.map((column) => {
        let low = Infinity;
        let high = -Infinity;
        for (const v of column) {
          low = Math.min(low, v);
          high = Math.max(high, v);
        }
        return column.length ? [low, high] : [0, 0];
      });
    }

    get frameCount() { return this.times.length; }

    get duration() { return this.times.length ? this.times[this.times.length - 1] : 0; }

    // Whether the channel changes during the animation.
    varies(k) { return this.ranges[k][1] - this.ranges[k][0] > 1e-6; }

    // The frame at or before time t (seconds) and the share of the way to
    // the next one.
    locate(t) {
      const times = this.times;
      if (!times.length || t <= times[0]) return { frame: 0, share: 0 };
      if (t >= times[times.length - 1]) return { frame: times.length - 1, share: 0 };
      let low = 0;
      let high = times.length - 1;
      while (high - low > 1) {
        const mid = (low + high) >> 1;
        if (times[mid] <= t) low = mid;
        else high = mid;
      }
      return { frame: low, share: (t - times[low]) / (times[high] - times[low]) };
    }

    // Every channel's value at time t, as a Pose.
    poseAt(t) {
      const { frame, share } = this.locate(t);
      const next = Math.min(frame + 1, this.times.length - 1);
      const out = new Float64Array(this.channels.length);
      this.values.forEach((column, k) => {
        out[k] = column.length ? column[frame] + (column[next] - column[frame]) * share : 0;
      });
      return new Pose(this, out, frame);
    }
  }

  // The channel values at one moment, looked up by name.
  class Pose {
    constructor(animation, values, frame) {
      this.animation = animation;
      this.values = values;
      this.frame = frame;
    }

    // The value of "node.channel", or `otherwise` when the rig has no such
    // channel.
    get(name, otherwise = 0) {
      const k = this.animation.index.get(name);
      return k === undefined ? otherwise : this.values[k];
    }
  }

  Viewer.Animation = Animation;
})();
