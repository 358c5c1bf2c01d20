// A picture drawn as a camera's renderer draws it: every surface is filled
// pixel by pixel with a depth test, so what is nearer hides what is behind
// whatever the order of drawing, even where surfaces cut through each other.
// Edges and grid lines are drawn afterwards with the canvas's smooth lines,
// only where no nearer surface covers them.

// Distance fog: how much of the horizon's colour a surface at distance z
// takes on; far ground fades into the sky as in the game.
function fogAmount(z) { return 1 - Math.exp(-Math.pow(z / 230, 1.6)); }

// Depth buckets of the fogged colour tables: kFogBucket units each.
const kFogBucket = 3;
const kFogBuckets = 256;
const kPerBucket = 1 / kFogBucket;

// A pixel of the canvas's RGBA bytes as one little-endian word.
function pixelWord(r, g, b) {
  return (255 << 24) | (Math.round(b) << 16) | (Math.round(g) << 8) | Math.round(r);
}

function mixColour(a, b, t) {
  return [a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t];
}

// The colour of a surface at each depth bucket, fog included; shared by all
// surfaces of one colour.
const fogTables = new Map();
function fogTable(rgb, fog) {
  const key = `${Math.round(rgb[0])},${Math.round(rgb[1])},${Math.round(rgb[2])}`;
  let table = fogTables.get(key);
  if (!table) {
    table = new Uint32Array(kFogBuckets);
    for (let i = 0; i < kFogBuckets; i++) {
      const c = mixColour(rgb, fog, fogAmount((i + 0.5) * kFogBucket));
      table[i] = pixelWord(c[0], c[1], c[2]);
    }
    fogTables.set(key, table);
  }
  return table;
}

class DepthPicture {
  constructor(canvas) {
    this.canvas = canvas;
    this.context = canvas.getContext('2d');
    this.width = 0;
    this.height = 0;
  }

  // A new picture of width × height pixels.
  resize(width, height) {
    this.canvas.width = width;
    this.canvas.height = height;
    this.width = width;
    this.height = height;
    this.image = this.context.createImageData(width, height);
    this.pixels = new Uint32Array(this.image.data.buffer);
    // Inverse depth (1 / distance along the view) of what each pixel shows;
    // 0 is infinitely far.
    this.depth = new Float32Array(width * height);
  }

  // Every row filled with its background colour, and nothing in front.
  clear(rowWords) {
    const w = this.width;
    for (let y = 0; y < this.height; y++) this.pixels.fill(rowWords[y], y * w, (y + 1) * w);
    this.depth.fill(0);
  }

  // Fills the convex polygon with corners (xs[i], ys[i]), i < n, in pixels.
  // Its inverse depth at a point is a·x + b·y + c (a plane's is linear on
  // the screen); a pixel takes the colour from `table` for its depth when
  // it is nearer than what the pixel shows so far.
  fillPolygon(xs, ys, n, a, b, c, table) {
    const w = this.width;
    const pixels = this.pixels;
    const depth = this.depth;
    let top = Infinity;
    let bottom = -Infinity;
    for (let i = 0; i < n; i++) {
      if (ys[i] < top) top = ys[i];
      if (ys[i] > bottom) bottom = ys[i];
    }
    const firstRow = Math.max(0, Math.ceil(top - 0.5));
    const lastRow = Math.min(this.height - 1, Math.floor(bottom - 0.5));
    for (let y = firstRow; y <= lastRow; y++) {
      const centreY = y + 0.5;
      let left = Infinity;
      let right = -Infinity;
      for (let i = 0, j = n - 1; i < n; j = i++) {
        const y0 = ys[j];
        const y1 = ys[i];
        if ((y0 <= centreY && y1 > centreY) || (y1 <= centreY && y0 > centreY)) {
          const x = xs[j] + ((centreY - y0) * (xs[i] - xs[j])) / (y1 - y0);
          if (x < left) left = x;
          if (x > right) right = x;
        }
      }
      if (!(left <= right)) continue;
      const firstColumn = Math.max(0, Math.ceil(left - 0.5));
      const lastColumn = Math.min(w - 1, Math.ceil(right - 0.5) - 1);
      let inverse = a * (firstColumn + 0.5) + b * centreY + c;
      let index = y * w + firstColumn;
      for (let x = firstColumn; x <= lastColumn; x++, index++, inverse += a) {
        if (inverse > depth[index]) {
          depth[index] = inverse;
          let bucket = (kPerBucket / inverse) | 0;
          if (bucket >= kFogBuckets) bucket = kFogBuckets - 1;
          pixels[index] = table[bucket];
        }
      }
    }
  }

  // Puts the filled picture on the canvas.
  present() { this.context.putImageData(this.image, 0, 0); }

  // Whether a point at (x, y) with inverse depth `inverse` is as near as the
  // farthest surface of the four pixels round it: a line on a surface shows,
  // a line behind one does not.
  shows(x, y, inverse) {
    const w = this.width;
    const h = this.height;
    const px = Math.floor(x - 0.5);
    const py = Math.floor(y - 0.5);
    let farthest = Infinity;
    for (let dy = 0; dy <= 1; dy++) {
      const qy = py + dy;
      if (qy < 0 || qy >= h) continue;
      for (let dx = 0; dx <= 1; dx++) {
        const qx = px + dx;
        if (qx < 0 || qx >= w) continue;
        const d = this.depth[qy * w + qx];
        if (d < farthest) farthest = d;
      }
    }
    return farthest !== Infinity && inverse >= farthest * (1 - 4e-3);
  }
}

// Inverse depths from which a line counts as near, middle or far: its
// strokes fade with distance as the surfaces do.
const kLineNear = 1 / 40;
const kLineMiddle = 1 / 120;

function lineBucket(inverse) { return inverse > kLineNear ? 0 : inverse > kLineMiddle ? 1 : 2; }

// Adds the visible stretches of the screen segment (x0, y0)-(x1, y1), with
// inverse depths i0 and i1 at its ends, to paths[bucket]: sampled every
// pixel and a half, each stretch one straight stroke from its first to its
// last visible sample.
function traceLine(picture, paths, x0, y0, i0, x1, y1, i1) {
  const steps = Math.max(1, Math.ceil(Math.hypot(x1 - x0, y1 - y0) / 1.5));
  let bucketOpen = -1;
  let lastX = 0;
  let lastY = 0;
  for (let k = 0; k <= steps; k++) {
    const t = k / steps;
    const x = x0 + (x1 - x0) * t;
    const y = y0 + (y1 - y0) * t;
    const inverse = i0 + (i1 - i0) * t;
    const bucket = picture.shows(x, y, inverse) ? lineBucket(inverse) : -1;
    if (bucket !== bucketOpen) {
      if (bucketOpen >= 0)
        paths[bucketOpen].lineTo(bucket >= 0 ? x : lastX, bucket >= 0 ? y : lastY);
      if (bucket >= 0) paths[bucket].moveTo(x, y);
      bucketOpen = bucket;
    }
    lastX = x;
    lastY = y;
  }
  if (bucketOpen >= 0) paths[bucketOpen].lineTo(lastX, lastY);
}
