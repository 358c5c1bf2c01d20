// The current frame's numbers: its trace row, cell by cell as the trace
// writes them, with vectors on one line, and what follows from them.

// The trace's columns in groups, each under a heading.
const kNumberGroups = [
  {heading: 'frame and time step', first: 'frame'},
  {heading: 'vehicle', first: 'vehicleX'},
  {heading: 'camera', first: 'sourceX'},
  {heading: 'camera mode', first: 'fieldOfView'},
  {heading: 'host', first: 'nearClip'},
];

class NumbersTable {
  constructor(table, drive) {
    this.drive = drive;
    this.cells = [];
    const widths = ['28%', '24%', '24%', '24%'];
    const columns = document.createElement('colgroup');
    for (const width of widths) {
      const col = document.createElement('col');
      col.style.width = width;
      columns.appendChild(col);
    }
    table.appendChild(columns);
    const headings = new Map(kNumberGroups.map((g) => [g.first, g.heading]));
    const names = drive.traceColumns;
    const row = (label, title) => {
      const tr = table.insertRow();
      const th = document.createElement('th');
      th.textContent = label;
      if (title) th.title = title;
      tr.appendChild(th);
      return tr;
    };
    const cell = (tr, column, span) => {
      const td = tr.insertCell();
      if (span) td.colSpan = span;
      td.dataset.column = column;
      this.cells.push({td, column});
    };
    for (let k = 0; k < names.length; k++) {
      const name = names[k];
      if (headings.has(name)) {
        const tr = row(headings.get(name));
        tr.className = 'group';
        tr.firstChild.colSpan = 4;
      }
      // NAMEX, NAMEY, NAMEZ side by side.
      if (name.endsWith('X') && names[k + 1] === `${name.slice(0, -1)}Y` &&
          names[k + 2] === `${name.slice(0, -1)}Z`) {
        const tr = row(name.slice(0, -1), 'x, y, z');
        for (const axis of ['X', 'Y', 'Z']) cell(tr, name.slice(0, -1) + axis);
        k += 2;
        continue;
      }
      cell(row(name), name, 3);
    }
    const derived = row('derived');
    derived.className = 'group';
    derived.firstChild.colSpan = 4;
    this.distance = row('camera distance', 'from the camera to the point it follows').insertCell();
    this.distance.colSpan = 3;
    this.horizontal =
        row('horizontal field of view', 'degrees, from the vertical one and the aspect')
            .insertCell();
    this.horizontal.colSpan = 3;
  }

  show(frame, camera) {
    for (const {td, column} of this.cells) {
      td.textContent = formatCell(column, this.drive.columns[column][frame]);
    }
    this.distance.textContent = formatShort(cameraDistance(this.drive.columns, frame), 4);
    this.horizontal.textContent = formatShort(horizontalFieldOfView(camera), 3);
  }
}
