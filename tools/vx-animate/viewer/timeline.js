// The timeline: the waveform of the played audio over the main channels,
// with a cursor at the current time. Pressing or dragging on it seeks.
(function () {
  "use strict";
  const Viewer = (window.Viewer = window.Viewer || {});

  const COLOURS = ["#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e", "#17becf", "#8c564b", "#e377c2",
                   "#7f7f7f", "#bcbd22"];
  const WAVE_SHARE = 0.3;  // of the height, above the channels
  const MAX_CHANNELS = COLOURS.length;

  // The channels worth plotting: the blend weights that move (the mouth's
  // shapes first, in the rig's order) or else the channels that move most.
  function mainChannels(animation) {
    const moving = animation.channels.map((name, k) => k).filter((k) => animation.varies(k));
    const weights = moving.filter((k) => animation.channels[k].startsWith("blendshapes."));
    if (weights.length) return weights.slice(0, MAX_CHANNELS);
    const span = (k) => animation.ranges[k][1] - animation.ranges[k][0];
    return moving.sort((a, b) => span(b) - span(a)).slice(0, MAX_CHANNELS);
  }

  class Timeline {
    // onSeek(seconds) is called while the user presses or drags.
    constructor(canvas, legend, animation, duration, onSeek) {
      this.canvas = canvas;
      this.animation = animation;
      this.duration = Math.max(duration, 1e-3);
      this.shown = mainChannels(animation);
      this.background = null;
      this.fillLegend(legend);
      const seekAt = (event) => {
        const box = canvas.getBoundingClientRect();
        onSeek(clampTo(((event.clientX - box.left) / box.width) * this.duration, this.duration));
      };
      canvas.addEventListener("pointerdown", (event) => {
        canvas.setPointerCapture(event.pointerId);
        seekAt(event);
      });
      canvas.addEventListener("pointermove", (event) => {
        if (canvas.hasPointerCapture(event.pointerId)) seekAt(event);
      });
      window.addEventListener("resize", () => { this.background = null; });
    }

    fillLegend(legend) {
      legend.textContent = "";
      this.shown.forEach((k, i) => {
        const item = document.createElement("li");
        const swatch = document.createElement("span");
        swatch.className = "swatch";
        swatch.style.background = COLOURS[i];
        item.append(swatch, this.animation.channels[k].replace(/^blendshapes\./, ""));
        legend.append(item);
      });
    }

    // The waveform and the channels, drawn once per size into an offscreen
    // canvas.
    paintBackground(width, height) {
      const picture = document.createElement("canvas");
      picture.width = width;
      picture.height = height;
      const g = picture.getContext("2d");
      g.fillStyle = "#fdfdfd";
      g.fillRect(0, 0, width, height);
      const waveHeight = height * WAVE_SHARE;
      const audio = this.animation.audio;
      if (audio && Array.isArray(audio.peaks) && audio.peaks_per_second > 0) {
        g.fillStyle = "#9a9a9a";
        const peaks = audio.peaks;
        const middle = waveHeight / 2;
        for (let x = 0; x < width; ++x) {
          const from = Math.floor(((x / width) * this.duration) * audio.peaks_per_second);
          const to = Math.max(from + 1, Math.floor((((x + 1) / width) * this.duration) * audio.peaks_per_second));
          let peak = 0;
          for (let i = from; i < to && i < peaks.length; ++i) peak = Math.max(peak, peaks[i]);
          const h = Math.min(1, peak) * (middle - 1);
          g.fillRect(x, middle - h, 1, Math.max(1, 2 * h));
        }
      }
      g.strokeStyle = "#dddddd";
      g.beginPath();
      g.moveTo(0, waveHeight + 0.5);
      g.lineTo(width, waveHeight + 0.5);
      g.stroke();
      const top = waveHeight + 4;
      const span = height - top - 4;
      const times = this.animation.times;
      g.lineWidth = Math.max(1, window.devicePixelRatio || 1);
      this.shown.forEach((k, i) => {
        const column = this.animation.values[k];
        const [low, high] = this.animation.ranges[k];
        // Blend weights are drawn on 0..1, other channels on their own range.
        const weight = this.animation.channels[k].startsWith("blendshapes.");
        const from = weight ? 0 : low;
        const size = weight ? 1 : Math.max(high - low, 1e-9);
        g.strokeStyle = COLOURS[i];
        g.beginPath();
        for (let f = 0; f < times.length; ++f) {
          const x = (times[f] / this.duration) * width;
          const y = top + span * (1 - clampTo((column[f] - from) / size, 1));
          if (f === 0) g.moveTo(x, y);
          else g.lineTo(x, y);
        }
        g.stroke();
      });
      return picture;
    }

    draw(seconds) {
      const canvas = this.canvas;
      const ratio = window.devicePixelRatio || 1;
      const width = Math.round(canvas.clientWidth * ratio);
      const height = Math.round(canvas.clientHeight * ratio);
      if (canvas.width !== width || canvas.height !== height || !this.background) {
        canvas.width = width;
        canvas.height = height;
        this.background = this.paintBackground(width, height);
      }
      const g = canvas.getContext("2d");
      g.drawImage(this.background, 0, 0);
      const x = Math.round((seconds / this.duration) * width) + 0.5;
      g.strokeStyle = "#000000";
      g.lineWidth = Math.max(1, ratio);
      g.beginPath();
      g.moveTo(x, 0);
      g.lineTo(x, height);
      g.stroke();
    }
  }

  // v held to [0, high].
  function clampTo(v, high) {
    return Math.min(high, Math.max(0, v));
  }

  Viewer.Timeline = Timeline;
})();
