// The camera's numbers over the drive: field of view, alpha, beta, the
// camera's distance from the point it follows, and the near clip. A cursor
// marks the current frame; a click or a drag on a plot moves to the frame
// under the pointer. Frame 0 is at a plot's left edge, the last frame at
// its right edge.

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
    box.append(heading, this.canvas);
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
    this.labels = [formatShort(high, 3), formatShort(low, 3)];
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
    const to = (x, y, first) => (first ? g.moveTo(x, y) : g.lineTo(x, y));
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
        g.lineTo(column + 0.5, this.y(low));
        first = false;
      }
    }
    g.lineWidth = 1.5 * this.scale;
    g.strokeStyle = this.series.colour;
    g.stroke();
    g.fillStyle = '#6b7380';
    g.font = `${10 * this.scale}px system-ui, sans-serif`;
    g.textAlign = 'right';
    g.fillText(this.labels[0], layer.width - 3 * this.scale, 10 * this.scale);
    g.fillText(this.labels[1], layer.width - 3 * this.scale, layer.height - 3 * this.scale);
    return layer;
  }

  draw(frame) {
    const g = this.context;
    g.drawImage(this.background, 0, 0);
    const x = Math.round(this.x(frame)) + 0.5;
    g.beginPath();
    g.moveTo(x, 0);
    g.lineTo(x, this.canvas.height);
    g.lineWidth = this.scale;
    g.strokeStyle = 'rgba(0,0,0,0.55)';
    g.stroke();
    const v = this.values[frame];
    if (Number.isFinite(v)) {
      g.beginPath();
      g.arc(x, this.y(v), 3 * this.scale, 0, 2 * Math.PI);
      g.fillStyle = this.series.colour;
      g.fill();
    }
    this.reading.textContent = formatShort(v, 4);
  }
}

function createPlots(container, drive, seek) {
  return kSeries.map((series) => new Plot(container, drive, series, seek));
}
