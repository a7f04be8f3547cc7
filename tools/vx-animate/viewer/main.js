// Wires the page: the audio element is the clock (the face shows the frame
// at audio.currentTime while it plays), play/pause, the timeline, and the
// values at the cursor. window.viewer lets a test seek and look.
(function () {
  "use strict";
  const Viewer = (window.Viewer = window.Viewer || {});

  function formatTime(seconds) {
    return seconds.toFixed(3) + " s";
  }

  // Time from the audio element while it can play, and from the page's own
  // clock when the audio is missing or cannot be decoded.
  class Clock {
    // onChange(playing) is called whenever playback starts or stops, also
    // when the browser or the system starts or pauses the audio.
    constructor(audio, duration, onChange) {
      this.audio = audio;
      this.duration = duration;
      this.cursor = 0;
      this.playing = false;
      this.audioFailed = false;
      this.startedAt = 0;
      this.onChange = onChange;
      audio.addEventListener("error", () => {
        this.audioFailed = true;
        Viewer.notice("The audio could not be played; the face runs on its own clock.");
      });
      audio.addEventListener("loadedmetadata", () => {
        if (Number.isFinite(audio.duration)) this.duration = Math.max(this.duration, audio.duration);
        if (!this.playing) audio.currentTime = this.cursor;
      });
      audio.addEventListener("ended", () => this.pause());
      audio.addEventListener("pause", () => this.pause());
      audio.addEventListener("play", () => {
        if (this.playing) return;
        this.playing = true;
        this.onChange(true);
      });
    }

    usesAudio() {
      return !this.audioFailed && this.audio.readyState >= 1;
    }

    // Where playback is now, by the audio or by the page's own clock.
    playbackTime() {
      return this.usesAudio() ? this.audio.currentTime : (performance.now() - this.startedAt) / 1000;
    }

    time() {
      if (this.playing) {
        this.cursor = Math.min(this.duration, this.playbackTime());
        if (this.cursor >= this.duration) this.pause();
      }
      return this.cursor;
    }

    play() {
      if (this.cursor >= this.duration) this.seek(0);
      this.playing = true;
      this.onChange(true);
      this.startedAt = performance.now() - this.cursor * 1000;
      if (this.usesAudio()) {
        this.audio.play().catch((error) => {
          // A browser that refuses to start sound still plays the face.
          this.audioFailed = true;
          this.startedAt = performance.now() - this.cursor * 1000;
          Viewer.notice("The audio did not start (" + error.name + "); the face runs on its own clock.");
        });
      }
    }

    pause() {
      if (!this.playing) return;
      this.cursor = Math.min(this.duration, this.playbackTime());
      this.playing = false;
      this.audio.pause();
      this.onChange(false);
    }

    seek(seconds) {
      this.cursor = Math.min(this.duration, Math.max(0, seconds));
      this.startedAt = performance.now() - this.cursor * 1000;
      if (this.audio.readyState >= 1) this.audio.currentTime = this.cursor;
    }
  }

  Viewer.notice = function (text) {
    const box = document.getElementById("notice");
    box.textContent = text;
    box.hidden = false;
  };

  function start() {
    let animation;
    try {
      animation = new Viewer.Animation(window.VX_ANIMATION);
    } catch (error) {
      Viewer.notice("No animation to show: " + error.message + ".");
      return;
    }
    if (animation.title) {
      document.title = animation.title + " — face viewer";
      document.getElementById("title").textContent = animation.title;
    }
    const audio = document.getElementById("audio");
    const playButton = document.getElementById("play");
    const timeText = document.getElementById("time");
    const frameText = document.getElementById("frame");
    const duration = Math.max(animation.duration, (animation.audio && animation.audio.duration_s) || 0);

    const face = new Viewer.FaceView(document.getElementById("face"));
    const values = new Viewer.ValuesPanel(document.getElementById("values"), document.getElementById("all"),
                                          animation);
    const clock = new Clock(audio, duration, (playing) => { playButton.textContent = playing ? "Pause" : "Play"; });
    let shown = -1;

    const render = () => {
      const t = clock.time();
      const pose = animation.poseAt(t);
      face.draw(pose);
      timeline.draw(t);
      values.show(pose);
      timeText.textContent = formatTime(t) + " / " + formatTime(clock.duration);
      frameText.textContent = "frame " + (pose.frame + 1) + " of " + animation.frameCount;
      shown = t;
    };
    const seek = (seconds) => {
      clock.seek(seconds);
      render();
    };
    const timeline = new Viewer.Timeline(document.getElementById("timeline"), document.getElementById("legend"),
                                         animation, duration, seek);
    const loop = () => {
      if (clock.playing) render();
      window.requestAnimationFrame(loop);
    };
    const toggle = () => {
      if (clock.playing) {
        clock.pause();
      } else {
        clock.play();
      }
      render();
    };
    playButton.addEventListener("click", toggle);
    document.addEventListener("keydown", (event) => {
      // Buttons and boxes keep their own keys (Space on the Play button clicks it).
      if (event.target.tagName === "INPUT" || event.target.tagName === "BUTTON") return;
      const step = animation.frameCount > 1 ? animation.times[1] - animation.times[0] : 1 / 60;
      if (event.code === "Space") toggle();
      else if (event.code === "ArrowRight") seek(clock.time() + step);
      else if (event.code === "ArrowLeft") seek(clock.time() - step);
      else return;
      event.preventDefault();
    });
    window.addEventListener("resize", render);

    const start = /(?:^|[#&])t=([0-9.]+)/.exec(window.location.hash);
    seek(start ? Number(start[1]) : 0);
    window.requestAnimationFrame(loop);

    window.viewer = {
      ready: true,
      seek,
      play: () => { if (!clock.playing) toggle(); },
      pause: () => { if (clock.playing) toggle(); },
      time: () => shown,
      duration: () => clock.duration,
      playing: () => clock.playing,
      audioTime: () => audio.currentTime,
      frame: () => animation.locate(shown).frame,
      mouthRegion: () => face.mouthRegion(),
    };
  }

  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start);
  else start();
})();
