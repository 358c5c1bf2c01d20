// The drive's world as surfaces and lines: the boxes (walls, buildings),
// the host entities of kind 3, the water, the ground with its hills and
// ramps as a grid, and the followed vehicle as a box turned as it stands.

const kColours = {
  horizon: [214, 224, 232],
  zenith: [112, 160, 214],
  ground: [150, 164, 128],
  wall: [184, 105, 74],
  object: [230, 200, 60],
  water: [63, 134, 198],
  vehicle: [58, 85, 200],
  vehicleFront: [160, 182, 255],
};

// Line styles: colour, opacity and width in pixels.
const kLineStyles = {
  ground: {colour: '55,75,45', opacity: 0.45, width: 1},
  water: {colour: '20,70,130', opacity: 0.7, width: 1},
  wall: {colour: '70,35,22', opacity: 0.75, width: 1.2},
  object: {colour: '90,70,10', opacity: 0.85, width: 1.2},
  vehicle: {colour: '12,22,70', opacity: 0.9, width: 1.4},
  vehicleMark: {colour: '255,255,255', opacity: 0.95, width: 2},
};

// Light from high in the south-east, and a weak fill from the west, so
// that the sides of a box differ in brightness.
const kLight = normalised([0.5, -0.35, 0.8]);
const kFill = normalised([-0.7, 0.2, 0.3]);

// The colour of a surface facing along `normal`; seen from behind (from
// inside a box the near plane has cut open) it is dark.
// The light comes in 64 steps, so that a turning vehicle reuses a few
// colour tables instead of making new ones every frame.
function litColour(base, normal) {
  const exact =
      0.55 + 0.4 * Math.max(0, dot(normal, kLight)) + 0.2 * Math.max(0, dot(normal, kFill));
  const light = Math.round(exact * 64) / 64;
  return [base[0] * light, base[1] * light, base[2] * light];
}
function insideColour(base) { return [base[0] * 0.3, base[1] * 0.3, base[2] * 0.3]; }

// Surfaces and lines over a list of points. A face is a convex polygon of
// point indices, counter-clockwise seen from the side its normal points to.
class SceneBuilder {
  constructor() {
    this.points = [];
    this.faces = [];
    this.lines = [];
  }

  point(x, y, z) {
    this.points.push(x, y, z);
    return this.points.length / 3 - 1;
  }

  face(corners, normal, base) {
    this.faces.push({
      corners,
      normal,
      outside: fogTable(litColour(base, normal), kColours.horizon),
      inside: fogTable(insideColour(base), kColours.horizon),
    });
  }

  line(a, b, style) { this.lines.push({a, b, style}); }

  // An axis-aligned box: its sides and top (the ground is its floor) and
  // its twelve edges.
  box(min, max, base, style) {
    const c = [];
    for (let i = 0; i < 8; i++) {
      c.push(this.point(i & 1 ? max[0] : min[0], i & 2 ? max[1] : min[1], i & 4 ? max[2] : min[2]));
    }
    this.face([c[0], c[1], c[5], c[4]], [0, -1, 0], base);
    this.face([c[1], c[3], c[7], c[5]], [1, 0, 0], base);
    this.face([c[3], c[2], c[6], c[7]], [0, 1, 0], base);
    this.face([c[2], c[0], c[4], c[6]], [-1, 0, 0], base);
    this.face([c[4], c[5], c[7], c[6]], [0, 0, 1], base);
    const edges = [
      [0, 1], [1, 3], [3, 2], [2, 0], [4, 5], [5, 7], [7, 6], [6, 4], [0, 4], [1, 5], [2, 6], [3, 7]
    ];
    for (const [a, b] of edges) this.line(c[a], c[b], style);
  }

  // A water surface over a rectangle at its level, and its shore line.
  water([minX, minY, maxX, maxY, level]) {
    const c = [
      this.point(minX, minY, level), this.point(maxX, minY, level), this.point(maxX, maxY, level),
      this.point(minX, maxY, level)
    ];
    this.face(c, [0, 0, 1], kColours.water);
    for (let i = 0; i < 4; i++) this.line(c[i], c[(i + 1) % 4], 'water');
  }

  build() { return {points: Float64Array.from(this.points), faces: this.faces, lines: this.lines}; }
}

// Whether the plan point lies over water.
function overWater(world, x, y) {
  return world.water.some(
      ([minX, minY, maxX, maxY]) => x > minX && x < maxX && y > minY && y < maxY);
}

// Cells of the ground grid merged into blocks of up to this many a side
// where the ground is flat and dry.
const kGroundBlock = 8;

// The ground: filled cells (none over water, where the grid lines go on
// over the water's surface) and the grid lines.
function addGround(builder, drive) {
  const {xs, ys, heights, xLines, yLines} = drive.ground;
  const nx = xs.length;
  const ny = ys.length;
  const first = builder.points.length / 3;
  for (let j = 0; j < ny; j++) {
    for (let i = 0; i < nx; i++) builder.point(xs[i], ys[j], heights[j * nx + i]);
  }
  const node = (i, j) => first + j * nx + i;
  const height = (i, j) => heights[j * nx + i];
  const up = [0, 0, 1];
  const cell = (i, j) => {
    if (overWater(drive.world, (xs[i] + xs[i + 1]) / 2, (ys[j] + ys[j + 1]) / 2)) return;
    const a = [xs[i], ys[j], height(i, j)];
    const b = [xs[i + 1], ys[j], height(i + 1, j)];
    const c = [xs[i + 1], ys[j + 1], height(i + 1, j + 1)];
    const d = [xs[i], ys[j + 1], height(i, j + 1)];
    if (a[2] === b[2] && a[2] === c[2] && a[2] === d[2]) {
      builder.face(
          [node(i, j), node(i + 1, j), node(i + 1, j + 1), node(i, j + 1)], up, kColours.ground);
      return;
    }
    builder.face(
        [node(i, j), node(i + 1, j), node(i + 1, j + 1)],
        normalised(cross(subtract(b, a), subtract(c, a)), up), kColours.ground);
    builder.face(
        [node(i, j), node(i + 1, j + 1), node(i, j + 1)],
        normalised(cross(subtract(c, a), subtract(d, a)), up), kColours.ground);
  };
  // A block is one face when every node in it has the same height and no
  // cell of it lies over water.
  const flatAndDry = (i0, j0, i1, j1) => {
    const h = height(i0, j0);
    for (let j = j0; j <= j1; j++) {
      for (let i = i0; i <= i1; i++)
        if (height(i, j) !== h) return false;
    }
    for (let j = j0; j < j1; j++) {
      for (let i = i0; i < i1; i++) {
        if (overWater(drive.world, (xs[i] + xs[i + 1]) / 2, (ys[j] + ys[j + 1]) / 2)) return false;
      }
    }
    return true;
  };
  for (let j0 = 0; j0 < ny - 1; j0 += kGroundBlock) {
    for (let i0 = 0; i0 < nx - 1; i0 += kGroundBlock) {
      const i1 = Math.min(i0 + kGroundBlock, nx - 1);
      const j1 = Math.min(j0 + kGroundBlock, ny - 1);
      if (flatAndDry(i0, j0, i1, j1)) {
        builder.face([node(i0, j0), node(i1, j0), node(i1, j1), node(i0, j1)], up, kColours.ground);
        continue;
      }
      for (let j = j0; j < j1; j++)
        for (let i = i0; i < i1; i++) cell(i, j);
    }
  }
  // Grid lines through the nodes in order: each level stretch is one line,
  // each step between heights a line of its own.
  const addGridLine = (nodes) => {
    let start = 0;
    for (let k = 1; k < nodes.length; k++) {
      if (nodes[k].height === nodes[start].height) continue;
      if (k - 1 > start) builder.line(nodes[start].index, nodes[k - 1].index, 'ground');
      builder.line(nodes[k - 1].index, nodes[k].index, 'ground');
      start = k;
    }
    const last = nodes.length - 1;
    if (last > start) builder.line(nodes[start].index, nodes[last].index, 'ground');
  };
  for (const i of xLines) {
    const nodes = [];
    for (let j = 0; j < ny; j++) nodes.push({index: node(i, j), height: height(i, j)});
    addGridLine(nodes);
  }
  for (const j of yLines) {
    const nodes = [];
    for (let i = 0; i < nx; i++) nodes.push({index: node(i, j), height: height(i, j)});
    addGridLine(nodes);
  }
}

// The world's surfaces and lines, which stay put for the whole drive.
function buildWorldScene(drive) {
  const builder = new SceneBuilder();
  addGround(builder, drive);
  for (const water of drive.world.water) builder.water(water);
  for (const b of drive.world.boxes) {
    builder.box([b[0], b[1], b[2]], [b[3], b[4], b[5]], kColours.wall, 'wall');
  }
  for (const o of drive.world.objects) {
    builder.box([o[0], o[1], o[2]], [o[3], o[4], o[5]], kColours.object, 'object');
  }
  return builder.build();
}

// The vehicle of a frame: a box along its forward, right and up axes, its
// front face lighter, and a chevron on its roof pointing forward.
function buildVehicleScene(drive, frame) {
  const c = drive.columns;
  const shape = drive.vehicle;
  const centre = [c.vehicleX[frame], c.vehicleY[frame], c.vehicleZ[frame]];
  const forward = [c.vehicleForwardX[frame], c.vehicleForwardY[frame], c.vehicleForwardZ[frame]];
  const up = [c.vehicleUpX[frame], c.vehicleUpY[frame], c.vehicleUpZ[frame]];
  const right = cross(forward, up);
  const at =
      (f, r, u) => [0, 1, 2].map((k) => centre[k] + forward[k] * f + right[k] * r + up[k] * u);
  const builder = new SceneBuilder();
  const corners = [];
  for (let i = 0; i < 8; i++) {
    const p =
        at(i & 1 ? shape.halfLength : -shape.halfLength, i & 2 ? shape.halfWidth : -shape.halfWidth,
           i & 4 ? shape.above : -shape.below);
    corners.push(builder.point(p[0], p[1], p[2]));
  }
  const k = corners;
  const minus = (v) => [-v[0], -v[1], -v[2]];
  builder.face([k[0], k[2], k[6], k[4]], minus(forward), kColours.vehicle);
  builder.face([k[1], k[5], k[7], k[3]], forward, kColours.vehicleFront);
  builder.face([k[0], k[4], k[5], k[1]], minus(right), kColours.vehicle);
  builder.face([k[2], k[3], k[7], k[6]], right, kColours.vehicle);
  builder.face([k[4], k[6], k[7], k[5]], up, kColours.vehicle);
  builder.face([k[0], k[1], k[3], k[2]], minus(up), kColours.vehicle);
  const edges = [
    [0, 1], [1, 3], [3, 2], [2, 0], [4, 5], [5, 7], [7, 6], [6, 4], [0, 4], [1, 5], [2, 6], [3, 7]
  ];
  for (const [a, b] of edges) builder.line(k[a], k[b], 'vehicle');
  const roof = shape.above + 0.01;
  const tip = builder.point(...at(shape.halfLength * 0.8, 0, roof));
  const leftRear = builder.point(...at(-shape.halfLength * 0.2, -shape.halfWidth * 0.7, roof));
  const rightRear = builder.point(...at(-shape.halfLength * 0.2, shape.halfWidth * 0.7, roof));
  builder.line(leftRear, tip, 'vehicleMark');
  builder.line(tip, rightRear, 'vehicleMark');
  return builder.build();
}
