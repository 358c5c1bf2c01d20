// The drive as host-sim wrote it into the page: the world the scenario built,
// the vehicle's shape, the screen's aspect and every frame's columns, packed
// as little-endian 32-bit floats in base64, one column after the other.

// The floats packed in a base64 text.
function unpackFloats(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  const view = new DataView(bytes.buffer);
  const values = new Float32Array(bytes.length >> 2);
  for (let i = 0; i < values.length; i++) values[i] = view.getFloat32(4 * i, true);
  return values;
}

// The drive of this page: `count` frames, `columns[name][frame]`, the names
// of the trace's own columns in order, the world, the vehicle and the ground.
function loadDrive() {
  const data = JSON.parse(document.getElementById('drive-data').textContent);
  const count = data.frames;
  const values = unpackFloats(data.values);
  const columns = {};
  data.columns.forEach((name, i) => {
    columns[name] = values.subarray(i * count, (i + 1) * count);
  });
  const ground = Object.assign({}, data.ground, {heights: unpackFloats(data.ground.heights)});
  return {
    title: data.title,
    host: data.host,
    aspect: data.aspect,
    count,
    columns,
    traceColumns: data.columns.slice(0, data.traceColumns),
    vehicle: data.vehicle,
    world: data.world,
    ground,
  };
}
