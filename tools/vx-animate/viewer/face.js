// The face drawn from the rig's output channels, seen from the front, on a
// 2D canvas. Joints give their offsets from the rest pose (tx, ty, tz in
// centimetres; rx, ry, rz in degrees); the rest pose below is the demo
// character's head: x to the character's left (the viewer's right), y up,
// z forward, from the head joint. A rig without one of these joints simply
// leaves that part at rest.
(function () {
  "use strict";
  const Viewer = (window.Viewer = window.Viewer || {});

  const SKIN = "#f0c6a4";
  const SKIN_LINE = "#8a5a44";
  const LID = "#e3b08f";
  const LIP = "#b4505a";
  const LIP_LINE = "#7a2a33";
  const MOUTH = "#2b070c";
  const TEETH = "#f6f3ea";
  const TONGUE = "#d9707a";
  const BROW = "#4a3020";
  const IRIS = "#3f6f8f";

  // The part of the rig frame the canvas shows, in centimetres.
  const VIEW = { left: -10, right: 10, top: 12.5, bottom: -13.5 };
  // Where the mouth can be, whatever the pose (the tests look there).
  const MOUTH_BOX = { left: -4, right: 4, top: -1.2, bottom: -7.6 };

  const JAW = { x: 0, y: -1.5, z: 1 };
  const EYES = { l: { x: 3.2, y: 4 }, r: { x: -3.2, y: 4 } };
  const BROWS = { l: { x: 3.4, y: 6.5 }, r: { x: -3.4, y: 6.5 } };
  const CORNERS = { l: { x: 2.4, y: -3.2 }, r: { x: -2.4, y: -3.2 } };
  const UPPER_LIP_Y = -2.8;
  const LOWER_LIP = { x: 0, y: -2, z: 7.5 };  // in the jaw's frame
  const UPPER_TEETH_Y = -3.4;  // their biting edge

  const radians = (degrees) => (degrees * Math.PI) / 180;
  const clamp = (v, low, high) => Math.min(high, Math.max(low, v));

  // The joint's offsets from rest.
  function joint(pose, name) {
    const at = (channel) => pose.get(name + "." + channel, 0);
    return { tx: at("tx"), ty: at("ty"), tz: at("tz"), rx: at("rx"), ry: at("ry"), rz: at("rz") };
  }

  // A point turned about the x axis (positive angles turn forward points down).
  function turnX(p, degrees) {
    const c = Math.cos(radians(degrees));
    const s = Math.sin(radians(degrees));
    return { x: p.x, y: p.y * c - p.z * s, z: p.y * s + p.z * c };
  }

  class FaceView {
    constructor(canvas) {
      this.canvas = canvas;
      this.context = canvas.getContext("2d");
    }

    // Canvas pixels (CSS) of a point of the rig frame.
    toScreen(x, y) {
      const w = this.canvas.clientWidth;
      const h = this.canvas.clientHeight;
      return {
        x: ((x - VIEW.left) / (VIEW.right - VIEW.left)) * w,
        y: ((VIEW.top - y) / (VIEW.top - VIEW.bottom)) * h,
      };
    }

    // The rectangle of the canvas (CSS pixels) that holds the mouth.
    mouthRegion() {
      const a = this.toScreen(MOUTH_BOX.left, MOUTH_BOX.top);
      const b = this.toScreen(MOUTH_BOX.right, MOUTH_BOX.bottom);
      return { x: a.x, y: a.y, width: b.x - a.x, height: b.y - a.y };
    }

    draw(pose) {
      const canvas = this.canvas;
      const ratio = window.devicePixelRatio || 1;
      const width = Math.round(canvas.clientWidth * ratio);
      const height = Math.round(canvas.clientHeight * ratio);
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
      }
      const g = this.context;
      g.setTransform(1, 0, 0, 1, 0, 0);
      g.clearRect(0, 0, width, height);
      // From here on, drawing is in centimetres of the rig frame.
      const scale = width / (VIEW.right - VIEW.left);
      g.setTransform(scale, 0, 0, -scale, -VIEW.left * scale, VIEW.top * scale);
      g.lineJoin = "round";
      g.lineCap = "round";

      const jaw = joint(pose, "jaw");
      // A point of the jaw's frame in the head's.
      const onJaw = (p) => {
        const q = turnX(p, jaw.rx);
        return { x: q.x + JAW.x + jaw.tx, y: q.y + JAW.y + jaw.ty, z: q.z + JAW.z + jaw.tz };
      };
      this.drawHead(onJaw);
      for (const side of ["l", "r"]) {
        this.drawEye(EYES[side], joint(pose, "eye_" + side), joint(pose, "eyelid_upper_" + side),
                     joint(pose, "eyelid_lower_" + side));
        this.drawBrow(BROWS[side], joint(pose, "brow_" + side), side === "l" ? 1 : -1);
      }
      this.drawNose();
      this.drawMouth(pose, onJaw);
    }

    drawHead(onJaw) {
      const g = this.context;
      g.lineWidth = 0.12;
      g.strokeStyle = SKIN_LINE;
      g.fillStyle = SKIN;
      // Neck and ears.
      g.fillRect(-3.6, -13.5, 7.2, 8);
      g.strokeRect(-3.6, -13.5, 7.2, 8);
      for (const x of [-7.5, 7.5]) {
        g.beginPath();
        g.ellipse(x, 1.5, 1.0, 1.9, 0, 0, 2 * Math.PI);
        g.fill();
        g.stroke();
      }
      // Skull over the top, cheeks down to the chin, which the jaw carries.
      const chin = onJaw({ x: 0, y: -8.2, z: 7 });
      const cheekL = onJaw({ x: 4.6, y: -7.6, z: 6 });
      const cheekR = onJaw({ x: -4.6, y: -7.6, z: 6 });
      g.beginPath();
      g.moveTo(7.4, 0.3);
      g.ellipse(0, 1.5, 7.5, 9.8, 0, -0.12, Math.PI + 0.12, false);
      g.bezierCurveTo(-7.3, -4.5, cheekR.x, cheekR.y, chin.x, chin.y);
      g.bezierCurveTo(cheekL.x, cheekL.y, 7.3, -4.5, 7.4, 0.3);
      g.closePath();
      g.fill();
      g.stroke();
    }

    drawEye(centre, eye, upperLid, lowerLid) {
      const g = this.context;
      const w = 1.3;
      const h = 0.8;
      const { x, y } = centre;
      // Upper lid: 32 degrees close the eye; lower lid: -6 degrees lift it.
      const lower = y - h * (0.85 - 0.35 * clamp(-lowerLid.rx / 6, -1, 1.5));
      const upper = Math.max(lower, y + h * (0.8 - 1.65 * clamp(upperLid.rx / 32, -0.4, 1.2)));
      g.save();
      g.beginPath();
      g.ellipse(x, y, w, h * 1.05, 0, 0, 2 * Math.PI);
      g.clip();
      g.fillStyle = "#fbfbf8";
      g.fillRect(x - w, y - h * 1.1, 2 * w, 2.2 * h);
      const ix = x + 1.1 * Math.sin(radians(eye.ry));
      const iy = y - 1.1 * Math.sin(radians(eye.rx));
      g.fillStyle = IRIS;
      g.beginPath();
      g.arc(ix, iy, 0.55, 0, 2 * Math.PI);
      g.fill();
      g.fillStyle = "#111";
      g.beginPath();
      g.arc(ix, iy, 0.24, 0, 2 * Math.PI);
      g.fill();
      // The lids cover what lies above the upper and below the lower edge.
      g.fillStyle = LID;
      g.beginPath();
      g.moveTo(x - w - 0.1, y + 0.05);
      g.quadraticCurveTo(x, 2 * upper - y - 0.05, x + w + 0.1, y + 0.05);
      g.lineTo(x + w + 0.1, y + 2 * h);
      g.lineTo(x - w - 0.1, y + 2 * h);
      g.fill();
      g.beginPath();
      g.moveTo(x - w - 0.1, y + 0.05);
      g.quadraticCurveTo(x, 2 * lower - y - 0.05, x + w + 0.1, y + 0.05);
      g.lineTo(x + w + 0.1, y - 2 * h);
      g.lineTo(x - w - 0.1, y - 2 * h);
      g.fill();
      g.strokeStyle = SKIN_LINE;
      g.lineWidth = 0.1;
      g.beginPath();
      g.moveTo(x - w, y + 0.05);
      g.quadraticCurveTo(x, 2 * upper - y - 0.05, x + w, y + 0.05);
      g.stroke();
      g.restore();
      g.strokeStyle = SKIN_LINE;
      g.lineWidth = 0.06;
      g.beginPath();
      g.ellipse(x, y, w, h * 1.05, 0, 0, 2 * Math.PI);
      g.stroke();
    }

    // side: 1 for the character's left brow, -1 for the right.
    drawBrow(rest, brow, side) {
      const g = this.context;
      const cx = rest.x + brow.tx;
      const cy = rest.y + brow.ty;
      const c = Math.cos(radians(brow.rz));
      const s = Math.sin(radians(brow.rz));
      const at = (dx, dy) => ({ x: cx + dx * c - dy * s, y: cy + dx * s + dy * c });
      const inner = at(-1.5 * side, -0.1);
      const top = at(0.1 * side, 0.75);
      const outer = at(1.6 * side, -0.25);
      g.strokeStyle = BROW;
      g.lineWidth = 0.45;
      g.beginPath();
      g.moveTo(inner.x, inner.y);
      g.quadraticCurveTo(top.x, top.y, outer.x, outer.y);
      g.stroke();
    }

    drawNose() {
      const g = this.context;
      g.strokeStyle = SKIN_LINE;
      g.lineWidth = 0.12;
      g.beginPath();
      g.moveTo(0.3, 3.4);
      g.quadraticCurveTo(0.9, 1.0, 0.8, -0.1);
      g.moveTo(-1.0, 0.1);
      g.quadraticCurveTo(0, -0.9, 1.0, 0.1);
      g.stroke();
    }

    drawMouth(pose, onJaw) {
      const g = this.context;
      const upperLip = joint(pose, "upper_lip");
      const lowerLip = joint(pose, "lower_lip");
      const cornerL = joint(pose, "lip_corner_l");
      const cornerR = joint(pose, "lip_corner_r");
      const tongue = joint(pose, "tongue");
      const tip = joint(pose, "tongue_tip");
      const l = { x: CORNERS.l.x + cornerL.tx, y: CORNERS.l.y + cornerL.ty };
      const r = { x: CORNERS.r.x + cornerR.tx, y: CORNERS.r.y + cornerR.ty };
      // Pushed-out lips look fuller; a tucked lower lip shows less of itself.
      const full = 1 + 1.2 * clamp((upperLip.tz + lowerLip.tz) / 2, 0, 1);
      const tucked = clamp(1 + lowerLip.rx / 30, 0.35, 1);
      const upper = UPPER_LIP_Y + upperLip.ty;
      const lower = onJaw({ x: LOWER_LIP.x + lowerLip.tx, y: LOWER_LIP.y + lowerLip.ty, z: LOWER_LIP.z + lowerLip.tz });
      let upperInner = upper - 0.32 * full;
      let lowerInner = lower.y + 0.36 * full;
      if (upperInner < lowerInner) {  // pressed together
        upperInner = lowerInner = (upperInner + lowerInner) / 2;
      }
      const upperOuter = upper + 0.42 * full;
      const lowerOuter = lower.y - 0.5 * full * tucked;
      const midX = (upperLip.tx + lower.x) / 2;

      // A curve from corner r to corner l through (x, y) at its middle.
      const edge = (from, to, x, y, start) => {
        if (start) g.moveTo(from.x, from.y);
        g.quadraticCurveTo(2 * x - (from.x + to.x) / 2, 2 * y - (from.y + to.y) / 2, to.x, to.y);
      };

      // The opening, and the teeth and tongue inside it.
      if (upperInner - lowerInner > 0.01) {
        g.save();
        g.beginPath();
        edge(r, l, midX, upperInner, true);
        edge(l, r, lower.x, lowerInner, false);
        g.closePath();
        g.fillStyle = MOUTH;
        g.fill();
        g.clip();
        g.fillStyle = TEETH;
        g.fillRect(-2.2, UPPER_TEETH_Y, 4.4, 1.0);
        // The tongue rises with its tip and back and comes forward between
        // the teeth; it sits behind the lower teeth, which the jaw carries.
        const teeth = onJaw({ x: 0, y: -1.55, z: 7 });
        const tipLift = 1.1 * Math.sin(radians(-tip.rx)) + 0.9 * Math.sin(radians(-tongue.rx)) + tongue.ty;
        const tongueTop = teeth.y - 0.1 + 1.6 * tipLift;
        g.fillStyle = TONGUE;
        g.beginPath();
        g.ellipse(lower.x + tongue.tx, tongueTop - 1.3, 1.7, 1.3, 0, 0, 2 * Math.PI);
        g.fill();
        g.fillStyle = TEETH;
        g.fillRect(-2.0, teeth.y - 1.0, 4.0, 1.0);
        const dental = clamp(tongue.tz / 0.6, 0, 1);
        if (dental > 0.02) {
          g.globalAlpha = dental;
          g.fillStyle = TONGUE;
          g.beginPath();
          g.ellipse(lower.x + tongue.tx, teeth.y, 1.2, 0.45, 0, 0, 2 * Math.PI);
          g.fill();
          g.globalAlpha = 1;
        }
        g.restore();
      }

      // The lips over it.
      g.fillStyle = LIP;
      g.strokeStyle = LIP_LINE;
      g.lineWidth = 0.07;
      g.beginPath();
      g.moveTo(r.x, r.y);
      g.quadraticCurveTo(r.x + 0.6, upperOuter - 0.1, midX - 0.6, upperOuter + 0.05);
      g.quadraticCurveTo(midX, upperOuter - 0.35, midX + 0.6, upperOuter + 0.05);
      g.quadraticCurveTo(l.x - 0.6, upperOuter - 0.1, l.x, l.y);
      edge(l, r, midX, upperInner, false);
      g.closePath();
      g.fill();
      g.stroke();
      g.beginPath();
      g.moveTo(r.x, r.y);
      edge(r, l, lower.x, lowerInner, false);
      edge(l, r, lower.x, lowerOuter, false);
      g.closePath();
      g.fill();
      g.stroke();
    }
  }

  Viewer.FaceView = FaceView;
})();
