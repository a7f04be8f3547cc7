// The channel values at the cursor: one row per channel that moves during
// the animation (or every channel, when asked), with a bar for its size
// against the largest the channel reaches.
(function () {
  "use strict";
  const Viewer = (window.Viewer = window.Viewer || {});

  class ValuesPanel {
    constructor(table, allToggle, animation) {
      this.table = table;
      this.animation = animation;
      this.rows = [];
      allToggle.addEventListener("change", () => this.build(allToggle.checked));
      this.build(allToggle.checked);
    }

    build(all) {
      const body = this.table.tBodies[0];
      body.textContent = "";
      this.rows = [];
      this.animation.channels.forEach((name, k) => {
        if (!all && !this.animation.varies(k)) return;
        const row = body.insertRow();
        row.insertCell().textContent = name;
        const value = row.insertCell();
        value.className = "value";
        value.dataset.channel = name;
        const bar = document.createElement("div");
        bar.className = "bar";
        row.insertCell().append(bar);
        this.rows.push({ k, value, bar });
      });
      if (this.pose) this.show(this.pose);
    }

    show(pose) {
      this.pose = pose;
      for (const { k, value, bar } of this.rows) {
        const v = pose.values[k];
        value.textContent = v.toFixed(3);
        const [low, high] = this.animation.ranges[k];
        const largest = Math.max(Math.abs(low), Math.abs(high));
        const share = largest > 1e-9 ? Math.abs(v) / largest : 0;
        bar.style.width = (100 * Math.min(1, Math.max(0, share))).toFixed(1) + "%";
      }
    }
  }

  Viewer.ValuesPanel = ValuesPanel;
})();
