// The top view: the world's ground plan with the vehicle's path and the
// camera's, and for the current frame the camera, its view cone, the line
// to the point it follows and the vehicle. It shows the whole drive, or the
// ground round the vehicle. Its scale bar stands beside it, not on the
// ground plan, where the paths may run.

const kTopColours = {
  ground: '#eeeadf',
  grid: 'rgba(0,0,0,0.06)',
  hill: 'rgba(150,130,80,',
  ramp: 'rgba(184,167,122,0.55)',
  water: '#a9d3ef',
  waterEdge: '#6aa9d6',
  wall: '#b8694a',
  wallEdge: '#6e3a26',
  object: '#e6c83c',
  objectEdge: '#8a6d10',
  path: '#1f4e99',
  cameraTrail: 'rgba(210,60,60,0.35)',
  cone: 'rgba(210,60,60,0.16)',
  coneEdge: 'rgba(210,60,60,0.75)',
  camera: '#d23c3c',
  vehicle: '#3a55c8',
};

// Half the side of the square shown round the vehicle, in world units.
const kCloseHalfSide = 18;
// How far the view cone is drawn, in world units.
const kConeLength = 40;

class TopView {
  constructor(canvas, drive, scaleBar) {
    this.canvas = canvas;
    this.scaleBar = scaleBar;
    this.scaleShown = '';
    this.context = canvas.getContext('2d');
    this.drive = drive;
    this.close = false;
    this.whole = this.wholeDriveRange();
    const c = drive.columns;
    this.path = this.polyline(c.vehicleX, c.vehicleY);
    this.trail = this.polyline(c.sourceX, c.sourceY);
  }

  // Everything the drive shows: boxes, objects, the vehicle's and the
  // camera's ways, with a margin.
  wholeDriveRange() {
    const r = {minX: Infinity, minY: Infinity, maxX: -Infinity, maxY: -Infinity};
    const add = (x, y) => {
      if (!Number.isFinite(x) || !Number.isFinite(y)) return;
      r.minX = Math.min(r.minX, x);
      r.maxX = Math.max(r.maxX, x);
      r.minY = Math.min(r.minY, y);
      r.maxY = Math.max(r.maxY, y);
    };
    for (const b of this.drive.world.boxes.concat(this.drive.world.objects)) {
      add(b[0], b[1]);
      add(b[3], b[4]);
    }
    const c = this.drive.columns;
    for (let i = 0; i < this.drive.count; i++) {
      add(c.vehicleX[i], c.vehicleY[i]);
      add(c.sourceX[i], c.sourceY[i]);
    }
    if (r.minX > r.maxX) Object.assign(r, {minX: -10, minY: -10, maxX: 10, maxY: 10});
    const mx = Math.max((r.maxX - r.minX) * 0.05, 2);
    const my = Math.max((r.maxY - r.minY) * 0.05, 2);
    return {minX: r.minX - mx, minY: r.minY - my, maxX: r.maxX + mx, maxY: r.maxY + my};
  }

  polyline(xs, ys) {
    const path = new Path2D();
    for (let i = 0; i < xs.length; i++) {
      if (i === 0)
        path.moveTo(xs[i], ys[i]);
      else
        path.lineTo(xs[i], ys[i]);
    }
    return path;
  }

  resize() {
    const box = this.canvas.getBoundingClientRect();
    this.scale = window.devicePixelRatio || 1;
    this.canvas.width = Math.max(2, Math.round(box.width * this.scale));
    this.canvas.height = Math.max(2, Math.round(box.height * this.scale));
    this.layer = null;
  }

  // The plan range to show for a frame.
  rangeAt(frame) {
    if (!this.close) return this.whole;
    const c = this.drive.columns;
    const x = c.vehicleX[frame];
    const y = c.vehicleY[frame];
    return {
      minX: x - kCloseHalfSide,
      minY: y - kCloseHalfSide,
      maxX: x + kCloseHalfSide,
      maxY: y + kCloseHalfSide
    };
  }

  draw(frame, camera) {
    const g = this.context;
    const w = this.canvas.width;
    const h = this.canvas.height;
    const range = this.rangeAt(frame);
    const s = Math.min(w / (range.maxX - range.minX), h / (range.maxY - range.minY));
    const cx = (range.minX + range.maxX) / 2;
    const cy = (range.minY + range.maxY) / 2;
    const px = this.scale / s;  // one CSS pixel in world units
    this.showScale(s);
    // The whole drive's world and ways stay put: drawn once per size.
    if (this.close) {
      this.drawGround(g, range, s, cx, cy, px);
    } else {
      if (!this.layer || this.layer.width !== w || this.layer.height !== h) {
        this.layer = document.createElement('canvas');
        this.layer.width = w;
        this.layer.height = h;
        this.drawGround(this.layer.getContext('2d'), range, s, cx, cy, px);
      }
      g.setTransform(1, 0, 0, 1, 0, 0);
      g.drawImage(this.layer, 0, 0);
    }
    // World units to pixels, +y up.
    g.setTransform(s, 0, 0, -s, w / 2 - cx * s, h / 2 + cy * s);
    this.drawCamera(g, frame, camera, px);
    this.drawVehicle(g, frame, px);
    g.setTransform(1, 0, 0, 1, 0, 0);
  }

  // The ground plan, the world on it and the vehicle's and camera's ways.
  drawGround(g, range, s, cx, cy, px) {
    const w = g.canvas.width;
    const h = g.canvas.height;
    g.setTransform(1, 0, 0, 1, 0, 0);
    g.fillStyle = kTopColours.ground;
    g.fillRect(0, 0, w, h);
    g.setTransform(s, 0, 0, -s, w / 2 - cx * s, h / 2 + cy * s);
    this.drawGrid(g, range, px);
    this.drawWorld(g, px);
    g.lineJoin = 'round';
    g.lineWidth = 1.2 * px;
    g.strokeStyle = kTopColours.cameraTrail;
    g.stroke(this.trail);
    g.lineWidth = 2 * px;
    g.strokeStyle = kTopColours.path;
    g.stroke(this.path);
    g.setTransform(1, 0, 0, 1, 0, 0);
  }

  // Faint lines every 10 units.
  drawGrid(g, range, px) {
    g.beginPath();
    for (let x = Math.ceil(range.minX / 10) * 10; x <= range.maxX; x += 10) {
      g.moveTo(x, range.minY);
      g.lineTo(x, range.maxY);
    }
    for (let y = Math.ceil(range.minY / 10) * 10; y <= range.maxY; y += 10) {
      g.moveTo(range.minX, y);
      g.lineTo(range.maxX, y);
    }
    g.lineWidth = px;
    g.strokeStyle = kTopColours.grid;
    g.stroke();
  }

  drawWorld(g, px) {
    const world = this.drive.world;
    for (const [minX, minY, maxX, maxY] of world.water) {
      g.fillStyle = kTopColours.water;
      g.fillRect(minX, minY, maxX - minX, maxY - minY);
      g.lineWidth = px;
      g.strokeStyle = kTopColours.waterEdge;
      g.strokeRect(minX, minY, maxX - minX, maxY - minY);
    }
    for (const [x, y, radius, height] of world.hills) {
      const shade = g.createRadialGradient(x, y, 0, x, y, radius);
      const strength = Math.min(0.45, 0.1 + Math.abs(height) * 0.03);
      shade.addColorStop(0, `${kTopColours.hill}${strength})`);
      shade.addColorStop(1, `${kTopColours.hill}0)`);
      g.fillStyle = shade;
      g.beginPath();
      g.arc(x, y, radius, 0, 2 * Math.PI);
      g.fill();
    }
    for (const [fx, fy, tx, ty] of world.ramps) {
      g.beginPath();
      g.moveTo(fx, fy);
      g.lineTo(tx, ty);
      g.lineWidth = 6 * px;
      g.strokeStyle = kTopColours.ramp;
      g.stroke();
    }
    const boxes = (list, fill, edge) => {
      for (const b of list) {
        g.fillStyle = fill;
        g.fillRect(b[0], b[1], b[3] - b[0], b[4] - b[1]);
        g.lineWidth = px;
        g.strokeStyle = edge;
        g.strokeRect(b[0], b[1], b[3] - b[0], b[4] - b[1]);
      }
    };
    boxes(world.boxes, kTopColours.wall, kTopColours.wallEdge);
    boxes(world.objects, kTopColours.object, kTopColours.objectEdge);
  }

  // The camera: its view cone on the plan (the horizontal field of view
  // round the view direction), the near plane across it, and the line to
  // the point it follows.
  drawCamera(g, frame, camera, px) {
    const c = this.drive.columns;
    const [ex, ey] = camera.eye;
    const heading = Math.atan2(camera.front[1], camera.front[0]);
    const half = Math.atan(camera.tanX);
    const flat = Math.hypot(camera.front[0], camera.front[1]);
    g.beginPath();
    g.moveTo(ex, ey);
    g.lineTo(
        ex + Math.cos(heading + half) * kConeLength, ey + Math.sin(heading + half) * kConeLength);
    g.lineTo(
        ex + Math.cos(heading - half) * kConeLength, ey + Math.sin(heading - half) * kConeLength);
    g.closePath();
    g.fillStyle = kTopColours.cone;
    g.fill();
    g.lineWidth = 1.2 * px;
    g.strokeStyle = kTopColours.coneEdge;
    g.stroke();
    if (flat > 1e-6) {
      // The near plane: `near` ahead along the view, as wide as the view there.
      const side = camera.near * camera.tanX;
      const [rx, ry] = camera.right;
      const mx = ex + camera.front[0] * camera.near;
      const my = ey + camera.front[1] * camera.near;
      g.beginPath();
      g.moveTo(mx - rx * side, my - ry * side);
      g.lineTo(mx + rx * side, my + ry * side);
      g.lineWidth = 2 * px;
      g.strokeStyle = kTopColours.camera;
      g.stroke();
    }
    g.beginPath();
    g.moveTo(ex, ey);
    g.lineTo(c.targetPositionX[frame], c.targetPositionY[frame]);
    g.setLineDash([4 * px, 3 * px]);
    g.lineWidth = px;
    g.strokeStyle = kTopColours.camera;
    g.stroke();
    g.setLineDash([]);
    g.beginPath();
    g.arc(ex, ey, 4 * px, 0, 2 * Math.PI);
    g.fillStyle = kTopColours.camera;
    g.fill();
  }

  // The vehicle as a rectangle along its heading, a notch at its front.
  drawVehicle(g, frame, px) {
    const c = this.drive.columns;
    const shape = this.drive.vehicle;
    const x = c.vehicleX[frame];
    const y = c.vehicleY[frame];
    const heading = Math.atan2(c.vehicleForwardY[frame], c.vehicleForwardX[frame]);
    // Too small to see from far off: at least a few pixels.
    const length = Math.max(shape.halfLength, 5 * px);
    const width = Math.max(shape.halfWidth, 2.5 * px);
    g.save();
    g.translate(x, y);
    g.rotate(heading);
    g.fillStyle = kTopColours.vehicle;
    g.fillRect(-length, -width, 2 * length, 2 * width);
    g.beginPath();
    g.moveTo(length * 0.9, 0);
    g.lineTo(length * 0.3, width * 0.7);
    g.lineTo(length * 0.3, -width * 0.7);
    g.closePath();
    g.fillStyle = '#ffffff';
    g.fill();
    g.restore();
  }

  // The scale bar: a round length, at least 60 CSS pixels long.
  showScale(s) {
    const cssScale = s / this.scale;
    const steps = [1, 2, 5, 10, 20, 50, 100, 200, 500, 1000];
    const units = steps.find((u) => u * cssScale >= 60) || 1000;
    const length = `${(units * cssScale).toFixed(1)}px`;
    const key = `${units} ${length}`;
    if (key === this.scaleShown) return;
    this.scaleShown = key;
    this.scaleBar.querySelector('.bar').style.width = length;
    this.scaleBar.querySelector('.units').textContent = `${units} units`;
  }
}
