// The camera's numbers over the drive: field of view, alpha, beta, the
// camera's distance from the point it follows, and the near clip. A cursor
// marks the current frame; a click or a drag on a plot moves to the frame
// under the pointer. Frame 0 is at a plot's left edge, the last frame at
// its right edge. The highest and lowest value stand beside the plot, not
// on it, where a curve that reaches a corner would run through them.

function cameraDistance(c, i) {
  return Math.hypot(
      c.sourceX[i] - c.targetPositionX[i], c.sourceY[i] - c.targetPositionY[i],
      c.sourceZ[i] - c.targetPositionZ[i]);
}

const kSeries = [
  {name: 'field of view', unit: 'degrees', colour: '#7b3fa0', value: (c, i) => c.fieldOfView[i]},
  {name: 'alpha', unit: 'elevation', colour: '#2a7f62', value: (c, i) => c.alpha[i]},
  {name: 'beta', unit: 'azimuth', colour: '#c06014', value: (c, i) => c.beta[i]},
  {name: 'camera distance', unit: 'to target', colour: '#1f4e99', value: cameraDistance},
  {name: 'near clip', unit: 'render camera', colour: '#b0302a', value: (c, i) => c.nearClip[i]},
];

class Plot {
  constructor(container, drive, series, seek) {
    this.drive = drive;
    this.series = series;
    const box = document.createElement('div');
    box.className = 'plot';
    box.dataset.series = series.name;
    const heading = document.createElement('h2');
    heading.textContent = `${series.name} (${series.unit})`;
    this.reading = document.createElement('output');
    heading.appendChild(this.reading);
    this.canvas = document.createElement('canvas');
    this.canvas.setAttribute(
        'aria-label', `${series.name} over the frames; click to go to a frame`);
    this.canvas.title = `${series.name} over the frames: click or drag to go to a frame`;
    this.axis = document.createElement('div');
    this.axis.className = 'axis';
    const body = document.createElement('div');
    body.className = 'plot-body';
    body.append(this.axis, this.canvas);
    box.append(heading, body);
    container.appendChild(box);
    this.context = this.canvas.getContext('2d');
    this.values = new Float64Array(drive.count);
    let low = Infinity;
    let high = -Infinity;
    for (let i = 0; i < drive.count; i++) {
      const v = series.value(drive.columns, i);
      this.values[i] = v;
      if (Number.isFinite(v)) {
        low = Math.min(low, v);
        high = Math.max(high, v);
      }
    }
    // A series that varies only by rounding is drawn flat, mid-height.
    if (!(low <= high)) {
      low = 0;
      high = 1;
    }
    const flat = high - low <= 1e-5 * Math.max(1, Math.abs(low), Math.abs(high));
    this.low = flat ? low - 0.5 : low;
    this.high = flat ? low + 0.5 : high;
    for (const [value, place] of [[high, 'highest'], [low, 'lowest']]) {
      const label = document.createElement('span');
      label.textContent = formatShort(value, 3);
      label.title = `the ${place} value over the drive`;
      this.axis.appendChild(label);
    }
    const frameAt = (event) => {
      const rect = this.canvas.getBoundingClientRect();
      const t = Math.min(1, Math.max(0, (event.clientX - rect.left) / rect.width));
      return Math.round(t * (drive.count - 1));
    };
    this.canvas.addEventListener('pointerdown', (event) => {
      this.canvas.setPointerCapture(event.pointerId);
      seek(frameAt(event));
    });
    this.canvas.addEventListener('pointermove', (event) => {
      if (event.buttons & 1) seek(frameAt(event));
    });
  }

  resize() {
    const box = this.canvas.getBoundingClientRect();
    this.scale = window.devicePixelRatio || 1;
    this.canvas.width = Math.max(2, Math.round(box.width * this.scale));
    this.canvas.height = Math.max(2, Math.round(box.height * this.scale));
    this.background = this.drawBackground();
  }

  x(frame) {
    return this.drive.count > 1 ? (frame / (this.drive.count - 1)) * this.canvas.width : 0;
  }

  y(value) {
    const pad = 6 * this.scale;
    const h = this.canvas.height - 2 * pad;
    return pad + h - ((value - this.low) / (this.high - this.low)) * h;
  }

  // The curve and its range, drawn once per size: at most two points per
  // pixel column (its lowest and highest value) however long the drive.
  drawBackground() {
    const layer = document.createElement('canvas');
    layer.width = this.canvas.width;
    layer.height = this.canvas.height;
    const g = layer.getContext('2d');
    g.fillStyle = '#ffffff';
    g.fillRect(0, 0, layer.width, layer.height);
    g.beginPath();
    const count = this.drive.count;
    const columns = layer.width;
    // The curve's runs of points, kept for linesOnPage.
    this.runs = [];
    const to = (x, y, first) => {
      if (first) this.runs.push([]);
      this.runs[this.runs.length - 1].push(x, y);
      if (first)
        g.moveTo(x, y);
      else
        g.lineTo(x, y);
    };
    if (count <= columns) {
      let first = true;
      for (let i = 0; i < count; i++) {
        if (!Number.isFinite(this.values[i])) continue;
        to(this.x(i), this.y(this.values[i]), first);
        first = false;
      }
    } else {
      let first = true;
      for (let column = 0; column < columns; column++) {
        let low = Infinity;
        let high = -Infinity;
        const end = Math.min(count, Math.floor(((column + 1) * count) / columns));
        for (let i = Math.floor((column * count) / columns); i < end; i++) {
          const v = this.values[i];
          if (Number.isFinite(v)) {
            low = Math.min(low, v);
            high = Math.max(high, v);
          }
        }
        if (low > high) continue;
        to(column + 0.5, this.y(high), first);
        to(column + 0.5, this.y(low), false);
        first = false;
      }
    }
    g.lineWidth = 1.5 * this.scale;
    g.strokeStyle = this.series.colour;
    g.stroke();
    return layer;
  }

  draw(frame) {
    const g = this.context;
    g.drawImage(this.background, 0, 0);
    const x = Math.round(this.x(frame)) + 0.5;
    this.cursor = {x, y: NaN};
    g.beginPath();
    g.moveTo(x, 0);
    g.lineTo(x, this.canvas.height);
    g.lineWidth = this.scale;
    g.strokeStyle = 'rgba(0,0,0,0.55)';
    g.stroke();
    const v = this.values[frame];
    if (Number.isFinite(v)) {
      this.cursor.y = this.y(v);
      g.beginPath();
      g.arc(x, this.y(v), 3 * this.scale, 0, 2 * Math.PI);
      g.fillStyle = this.series.colour;
      g.fill();
    }
    this.reading.textContent = formatShort(v, 4);
  }

  // What the plot has drawn, in page pixels: each stroke's width and its
  // segments [x1, y1, x2, y2]: the curve, the cursor and the dot on it (a
  // segment of no length, as wide as the dot).
  linesOnPage() {
    const box = this.canvas.getBoundingClientRect();
    const kx = box.width / this.canvas.width;
    const ky = box.height / this.canvas.height;
    const at = (x, y) => [box.left + x * kx, box.top + y * ky];
    const curve = [];
    for (const run of this.runs) {
      for (let i = 2; i < run.length; i += 2) {
        curve.push([...at(run[i - 2], run[i - 1]), ...at(run[i], run[i + 1])]);
      }
      if (run.length === 2) curve.push([...at(run[0], run[1]), ...at(run[0], run[1])]);
    }
    const strokes = [
      {what: 'curve', width: 1.5, segments: curve},
      {
        what: 'cursor',
        width: 1,
        segments: [[...at(this.cursor.x, 0), ...at(this.cursor.x, this.canvas.height)]]
      },
    ];
    if (Number.isFinite(this.cursor.y)) {
      const dot = at(this.cursor.x, this.cursor.y);
      strokes.push({what: 'dot', width: 6, segments: [[...dot, ...dot]]});
    }
    return {series: this.series.name, box: box.toJSON(), strokes};
  }
}

function createPlots(container, drive, seek) {
  return kSeries.map((series) => new Plot(container, drive, series, seek));
}
