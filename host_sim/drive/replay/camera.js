// The follow camera of a frame as a real perspective camera: its position
// (`source`), the unit view direction (`front`) and up vector (`up`) the
// update left, its field of view, the screen's aspect and the near clip.
//
// The field of view is the vertical angle: the camera's own near-plane
// clearance takes the plane's half width as aspect × tan(fov / 2) × near, so
// the half height is tan(fov / 2) × near and the horizontal angle is
// 2 × atan(aspect × tan(fov / 2)). World z points up; the screen's right is
// front × up, as the camera's basis is built.

function dot(a, b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

function cross(a, b) {
  return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
}

function subtract(a, b) { return [a[0] - b[0], a[1] - b[1], a[2] - b[2]]; }

// The vector scaled to unit length, or `fallback` when it has none.
function normalised(v, fallback) {
  const length = Math.hypot(v[0], v[1], v[2]);
  return length > 1e-12 ? [v[0] / length, v[1] / length, v[2] / length] : fallback;
}

// The camera of a frame.
function cameraAt(drive, frame) {
  const c = drive.columns;
  const eye = [c.sourceX[frame], c.sourceY[frame], c.sourceZ[frame]];
  const front = normalised([c.frontX[frame], c.frontY[frame], c.frontZ[frame]], [1, 0, 0]);
  const givenUp = [c.upX[frame], c.upY[frame], c.upZ[frame]];
  const right = normalised(cross(front, givenUp), normalised(cross(front, [0, 0, 1]), [0, -1, 0]));
  const up = cross(right, front);
  const fieldOfView = c.fieldOfView[frame];
  const tanY = Math.tan((fieldOfView * Math.PI) / 360);
  return {
    eye,
    front,
    right,
    up,
    fieldOfView,
    tanY,
    tanX: tanY * drive.aspect,
    near: c.nearClip[frame],
  };
}

// The horizontal field of view in degrees.
function horizontalFieldOfView(camera) { return (2 * Math.atan(camera.tanX) * 180) / Math.PI; }

// A world point in the camera's frame: x right, y up, z along the view.
function toCamera(camera, point) {
  const d = subtract(point, camera.eye);
  return [dot(d, camera.right), dot(d, camera.up), dot(d, camera.front)];
}

// The part of a convex polygon (camera-space points) at or beyond the near
// plane: the plane cuts it as a camera cuts what comes closer than its near
// clip, so an edge that crosses the plane ends on it.
function clipToNear(points, near) {
  const kept = [];
  for (let i = 0; i < points.length; i++) {
    const a = points[i];
    const b = points[(i + 1) % points.length];
    const aIn = a[2] >= near;
    const bIn = b[2] >= near;
    if (aIn) kept.push(a);
    if (aIn !== bIn) {
      const t = (near - a[2]) / (b[2] - a[2]);
      kept.push([a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, near]);
    }
  }
  return kept;
}

// The part of the segment a-b (camera space) inside the view: beyond the
// near plane and within the four sides, widened by `margin` of the screen.
// Returns [t0, t1] along a-b, or null when nothing of it is seen.
function clipSegmentToView(camera, a, b, margin) {
  const sx = camera.tanX * (1 + margin);
  const sy = camera.tanY * (1 + margin);
  // Each plane as f(p) = k·p + w, inside where f >= 0.
  const planes = [
    [0, 0, 1, -camera.near],
    [-1, 0, sx, 0],
    [1, 0, sx, 0],
    [0, -1, sy, 0],
    [0, 1, sy, 0],
  ];
  let t0 = 0;
  let t1 = 1;
  for (const [kx, ky, kz, w] of planes) {
    const fa = kx * a[0] + ky * a[1] + kz * a[2] + w;
    const fb = kx * b[0] + ky * b[1] + kz * b[2] + w;
    if (fa < 0 && fb < 0) return null;
    if (fa < 0)
      t0 = Math.max(t0, fa / (fa - fb));
    else if (fb < 0)
      t1 = Math.min(t1, fa / (fa - fb));
    if (t0 >= t1) return null;
  }
  return [t0, t1];
}

// Screen position of a camera-space point at or beyond the near plane, on a
// picture `width` × `height` pixels: [x, y, 1 / depth].
function project(camera, point, width, height) {
  const z = point[2];
  return [
    (1 + point[0] / (z * camera.tanX)) * 0.5 * width,
    (1 - point[1] / (z * camera.tanY)) * 0.5 * height,
    1 / z,
  ];
}
