// What the tests know of a drive without the page: the scenario file's
// boxes, objects and screen size, and the trace host-sim wrote beside it.
import {readFileSync} from 'node:fs';

// A point "x,y,z" of a scenario line.
function point(text) { return text.split(',').map(Number); }

// The boxes (walls) and the objects the camera looks past (kind-3 entities) of a scenario, each { min, max },
// and its screen's aspect (640 × 480 when it names none).
export function readScenario(file) {
  const scenario = {boxes: [], objects: [], aspect: 640 / 480};
  for (const raw of readFileSync(file, 'utf8').split('\n')) {
    const words = raw.replace(/#.*/, '').trim().split(/\s+/);
    const keys = Object.fromEntries(words.slice(1).map((w) => w.split('=')));
    if (words[0] === 'box' || words[0] === 'object') {
      const list = words[0] === 'box' ? scenario.boxes : scenario.objects;
      list.push({min: point(keys.min), max: point(keys.max)});
    } else if (words[0] === 'screen') {
      scenario.aspect = Number(words[1]) / Number(words[2]);
    }
  }
  return scenario;
}

// The trace: its column names and its rows, each cell as written and as a number.
export function readTrace(file) {
  const lines = readFileSync(file, 'utf8').trim().split('\n');
  const columns = lines[0].split(',');
  const rows = lines.slice(1).map((line) => {
    const cells = line.split(',');
    const row = {cells: {}, values: {}};
    columns.forEach((name, i) => {
      row.cells[name] = cells[i];
      row.values[name] = cells[i] === '' ? NaN : Number(cells[i]);
    });
    return row;
  });
  return {columns, rows};
}
