// The camera's view: the world and the vehicle drawn through the frame's
// camera onto a canvas with the screen's aspect.

// The most pixels the picture gets, however large the window.
const kMostCameraPixels = 1920 * 1080;

// Where a camera-space point lies outside the view: one bit per plane.
const kBehindNear = 1;
function outcode(camera, x, y, z) {
  let code = z < camera.near ? kBehindNear : 0;
  if (x > z * camera.tanX) code |= 2;
  if (x < -z * camera.tanX) code |= 4;
  if (y > z * camera.tanY) code |= 8;
  if (y < -z * camera.tanY) code |= 16;
  return code;
}

// Scene points in camera space with their outcodes, written into `into`
// (grown when too small) to spare the garbage collector a frame's worth.
function transformPoints(camera, points, into) {
  const count = points.length / 3;
  if (!into || into.codes.length < count) {
    into = {at: new Float64Array(points.length), codes: new Uint8Array(count)};
  }
  const out = into.at;
  const codes = into.codes;
  const [ex, ey, ez] = camera.eye;
  const [rx, ry, rz] = camera.right;
  const [ux, uy, uz] = camera.up;
  const [fx, fy, fz] = camera.front;
  for (let i = 0, k = 0; i < count; i++, k += 3) {
    const dx = points[k] - ex;
    const dy = points[k + 1] - ey;
    const dz = points[k + 2] - ez;
    const x = dx * rx + dy * ry + dz * rz;
    const y = dx * ux + dy * uy + dz * uz;
    const z = dx * fx + dy * fy + dz * fz;
    out[k] = x;
    out[k + 1] = y;
    out[k + 2] = z;
    codes[i] = outcode(camera, x, y, z);
  }
  return into;
}

class CameraView {
  constructor(canvas, drive, world) {
    this.canvas = canvas;
    this.drive = drive;
    this.world = world;
    this.picture = new DepthPicture(canvas);
    this.xs = new Float64Array(32);
    this.ys = new Float64Array(32);
  }

  // Matches the picture to the canvas's size on the page.
  resize() {
    const box = this.canvas.getBoundingClientRect();
    let scale = window.devicePixelRatio || 1;
    const pixels = box.width * box.height * scale * scale;
    if (pixels > kMostCameraPixels) scale *= Math.sqrt(kMostCameraPixels / pixels);
    this.scale = scale;
    const width = Math.max(2, Math.round(box.width * scale));
    const height = Math.max(2, Math.round(box.height * scale));
    if (width !== this.picture.width || height !== this.picture.height) {
      this.picture.resize(width, height);
    }
  }

  draw(frame) {
    const camera = cameraAt(this.drive, frame);
    const picture = this.picture;
    picture.clear(this.backgroundRows(camera));
    const world = (this.worldPoints = transformPoints(camera, this.world.points, this.worldPoints));
    const vehicleScene = buildVehicleScene(this.drive, frame);
    const vehicle = transformPoints(camera, vehicleScene.points);
    // Nearest first: a pixel already covered by something nearer costs
    // only its depth test.
    const faces = [];
    this.gatherFaces(this.world.faces, world, faces);
    this.gatherFaces(vehicleScene.faces, vehicle, faces);
    faces.sort((a, b) => a.nearest - b.nearest);
    for (const {face, points} of faces) this.fillFace(camera, face, points);
    picture.present();
    const paths = {};
    for (const style of Object.keys(kLineStyles))
      paths[style] = [new Path2D(), new Path2D(), new Path2D()];
    for (const line of this.world.lines) this.traceSceneLine(camera, line, world, paths);
    for (const line of vehicleScene.lines) this.traceSceneLine(camera, line, vehicle, paths);
    this.strokeLines(paths);
    return camera;
  }

  // Sky above the horizon, fading from the horizon's haze to blue; below
  // it the far ground, lost in the haze.
  backgroundRows(camera) {
    const h = this.picture.height;
    const rows = new Uint32Array(h);
    const farGround = mixColour(kColours.horizon, kColours.ground, 0.25);
    for (let y = 0; y < h; y++) {
      const b = (1 - (2 * (y + 0.5)) / h) * camera.tanY;
      const d = [0, 1, 2].map((k) => camera.front[k] + camera.up[k] * b);
      const rise = d[2] / Math.hypot(d[0], d[1], d[2]);
      const c = rise >= 0 ? mixColour(kColours.horizon, kColours.zenith, Math.min(1, rise * 1.8)) :
                            mixColour(kColours.horizon, farGround, Math.min(1, -rise * 6));
      rows[y] = pixelWord(c[0], c[1], c[2]);
    }
    return rows;
  }

  // Adds the faces not wholly outside the view to `into`, each with the
  // depth of its nearest corner.
  gatherFaces(faces, points, into) {
    const codes = points.codes;
    const at = points.at;
    for (const face of faces) {
      let all = 31;
      let nearest = Infinity;
      for (const i of face.corners) {
        all &= codes[i];
        if (at[3 * i + 2] < nearest) nearest = at[3 * i + 2];
      }
      if (!all) into.push({face, points, nearest});
    }
  }

  // Fills one face: cut by the near plane when it reaches closer, then
  // filled with its depth.
  fillFace(camera, face, points) {
    const corners = face.corners;
    let any = 0;
    for (const i of corners) any |= points.codes[i];
    const at = points.at;
    let polygon = corners.map((i) => [at[3 * i], at[3 * i + 1], at[3 * i + 2]]);
    // The plane of the face in camera space: n·p = d. From in front of it
    // (d < 0) the face shows its outside.
    const n = face.normal;
    const normal = [dot(n, camera.right), dot(n, camera.up), dot(n, camera.front)];
    const d = dot(normal, polygon[0]);
    if (Math.abs(d) < 1e-9) return;
    if (any & kBehindNear) {
      polygon = clipToNear(polygon, camera.near);
      if (polygon.length < 3) return;
    }
    const w = this.picture.width;
    const h = this.picture.height;
    for (let k = 0; k < polygon.length; k++) {
      const [sx, sy] = project(camera, polygon[k], w, h);
      this.xs[k] = sx;
      this.ys[k] = sy;
    }
    // 1 / depth = (nx·tanX·u + ny·tanY·v + nz) / d, with u and v the point's
    // place on the screen from -1 to 1: linear in pixels.
    const a = (2 * normal[0] * camera.tanX) / (w * d);
    const b = (-2 * normal[1] * camera.tanY) / (h * d);
    const c = (-normal[0] * camera.tanX + normal[1] * camera.tanY + normal[2]) / d;
    this.picture.fillPolygon(
        this.xs, this.ys, polygon.length, a, b, c, d < 0 ? face.outside : face.inside);
  }

  traceSceneLine(camera, line, points, paths) {
    if (points.codes[line.a] & points.codes[line.b]) return;
    const at = points.at;
    const a = [at[3 * line.a], at[3 * line.a + 1], at[3 * line.a + 2]];
    const b = [at[3 * line.b], at[3 * line.b + 1], at[3 * line.b + 2]];
    const span = clipSegmentToView(camera, a, b, 0.02);
    if (!span) return;
    const along =
        (t) => [a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t];
    const w = this.picture.width;
    const h = this.picture.height;
    const [x0, y0, i0] = project(camera, along(span[0]), w, h);
    const [x1, y1, i1] = project(camera, along(span[1]), w, h);
    traceLine(this.picture, paths[line.style], x0, y0, i0, x1, y1, i1);
  }

  strokeLines(paths) {
    const context = this.picture.context;
    context.lineCap = 'round';
    context.lineJoin = 'round';
    const fade = [1, 0.6, 0.3];
    for (const [name, style] of Object.entries(kLineStyles)) {
      context.lineWidth = style.width * this.scale;
      for (let bucket = 0; bucket < 3; bucket++) {
        context.strokeStyle = `rgba(${style.colour},${style.opacity * fade[bucket]})`;
        context.stroke(paths[name][bucket]);
      }
    }
  }
}
