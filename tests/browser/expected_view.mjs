// Where a frame's camera must show the boxes of a scene, worked out from the
// camera's numbers in the trace and the scene's boxes alone: every face of
// every box, cut where it comes closer than the near clip, projected with
// the camera's position, view direction, up vector, vertical field of view
// and the screen's aspect onto a picture of width × height pixels, and
// painted into a mask of the pixels it covers.

function cross(a, b) {
  return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
}

function unit(v) {
  const length = Math.hypot(...v);
  return v.map((c) => c / length);
}

// The camera of a trace row.
export function cameraOfRow(values, aspect) {
  const front = unit([values.frontX, values.frontY, values.frontZ]);
  const right = unit(cross(front, [values.upX, values.upY, values.upZ]));
  const up = cross(right, front);
  const halfHeight = Math.tan((values.fieldOfView * Math.PI) / 360);
  return {
    eye: [values.sourceX, values.sourceY, values.sourceZ],
    front,
    right,
    up,
    halfHeight,
    halfWidth: halfHeight * aspect,
    near: values.nearClip,
  };
}

// The six faces of a box { min, max }, each four corners round.
export function boxFaces({min, max}) {
  const corner = (i, j, k) => [[min, max][i][0], [min, max][j][1], [min, max][k][2]];
  return [
    [corner(0, 0, 0), corner(1, 0, 0), corner(1, 0, 1), corner(0, 0, 1)],
    [corner(0, 1, 0), corner(1, 1, 0), corner(1, 1, 1), corner(0, 1, 1)],
    [corner(0, 0, 0), corner(0, 1, 0), corner(0, 1, 1), corner(0, 0, 1)],
    [corner(1, 0, 0), corner(1, 1, 0), corner(1, 1, 1), corner(1, 0, 1)],
    [corner(0, 0, 0), corner(1, 0, 0), corner(1, 1, 0), corner(0, 1, 0)],
    [corner(0, 0, 1), corner(1, 0, 1), corner(1, 1, 1), corner(0, 1, 1)],
  ];
}

// The part of a polygon where keep(point) >= 0, its edges cut where they cross.
function cut(polygon, keep) {
  const out = [];
  polygon.forEach((a, i) => {
    const b = polygon[(i + 1) % polygon.length];
    const ka = keep(a);
    const kb = keep(b);
    if (ka >= 0) out.push(a);
    if ((ka >= 0) !== (kb >= 0)) {
      const t = ka / (ka - kb);
      out.push(a.map((c, k) => c + (b[k] - c) * t));
    }
  });
  return out;
}

// A face's corners in pixels, after cutting it at the near plane and, when
// `farthest` is given, beyond that depth. Empty when nothing is left.
export function faceInPicture(camera, corners, width, height, farthest) {
  let polygon = corners.map((p) => {
    const d = p.map((c, k) => c - camera.eye[k]);
    const along = (axis) => d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2];
    return [along(camera.right), along(camera.up), along(camera.front)];
  });
  polygon = cut(polygon, (q) => q[2] - camera.near);
  if (farthest !== undefined) polygon = cut(polygon, (q) => farthest - q[2]);
  if (polygon.length < 3) return [];
  return polygon.map(
      ([x, y, z]) =>
          [(0.5 + x / (2 * z * camera.halfWidth)) * width,
           (0.5 - y / (2 * z * camera.halfHeight)) * height,
  ]);
}

// A mask of width × height pixels (1: covered).
export function emptyMask(width, height) {
  return {width, height, bits: new Uint8Array(width * height)};
}

// Marks the pixels whose centres lie inside a convex polygon of pixel points.
export function paintPolygon(mask, polygon) {
  if (polygon.length < 3) return;
  const xs = polygon.map((p) => p[0]);
  const ys = polygon.map((p) => p[1]);
  const x0 = Math.max(0, Math.floor(Math.min(...xs)));
  const x1 = Math.min(mask.width - 1, Math.ceil(Math.max(...xs)));
  const y0 = Math.max(0, Math.floor(Math.min(...ys)));
  const y1 = Math.min(mask.height - 1, Math.ceil(Math.max(...ys)));
  for (let y = y0; y <= y1; y++) {
    for (let x = x0; x <= x1; x++) {
      let positive = false;
      let negative = false;
      for (let i = 0; i < polygon.length; i++) {
        const [ax, ay] = polygon[i];
        const [bx, by] = polygon[(i + 1) % polygon.length];
        const side = (bx - ax) * (y + 0.5 - ay) - (by - ay) * (x + 0.5 - ax);
        if (side > 0) positive = true;
        if (side < 0) negative = true;
      }
      if (!(positive && negative)) mask.bits[y * mask.width + x] = 1;
    }
  }
}

// The mask of every face of the boxes.
export function boxesMask(camera, boxes, width, height, farthest) {
  const mask = emptyMask(width, height);
  for (const box of boxes) {
    for (const face of boxFaces(box)) {
      paintPolygon(mask, faceInPicture(camera, face, width, height, farthest));
    }
  }
  return mask;
}

// The mask grown (`grow` true) or shrunk by `radius` pixels in every direction.
export function widened(mask, radius, grow) {
  const {width, height} = mask;
  const pass = (source, dx, dy) => {
    const out = new Uint8Array(width * height);
    for (let y = 0; y < height; y++) {
      for (let x = 0; x < width; x++) {
        let value = grow ? 0 : 1;
        for (let k = -radius; k <= radius; k++) {
          const qx = x + dx * k;
          const qy = y + dy * k;
          const inside = qx >= 0 && qx < width && qy >= 0 && qy < height;
          const bit = inside ? source[qy * width + qx] : 0;
          value = grow ? value | bit : value & bit;
        }
        out[y * width + x] = value;
      }
    }
    return out;
  };
  return {width, height, bits: pass(pass(mask.bits, 1, 0), 0, 1)};
}
