// Numbers written as the trace writes them: nine significant digits in the
// shortest of fixed or exponent form (C's "%.9g"), whole numbers plainly,
// and an empty cell for a value the frame does not have.

const kIntegerColumns = new Set(['frame', 'lastCameraModeId', 'lineTests', 'sphereTests']);

// Trailing zeros of a fraction, and a bare point, removed.
function withoutTrailingZeros(text) {
  return text.includes('.') ? text.replace(/0+$/, '').replace(/\.$/, '') : text;
}

// A number as "%.9g" prints it.
function formatSignificant(value) {
  if (Number.isNaN(value)) return 'nan';
  if (!Number.isFinite(value)) return value > 0 ? 'inf' : '-inf';
  if (value === 0) return Object.is(value, -0) ? '-0' : '0';
  const [mantissa, exponentText] = value.toExponential(8).split('e');
  const exponent = Number(exponentText);
  if (exponent < -4 || exponent >= 9) {
    const digits = String(Math.abs(exponent)).padStart(2, '0');
    return `${withoutTrailingZeros(mantissa)}e${exponent < 0 ? '-' : '+'}${digits}`;
  }
  return withoutTrailingZeros(value.toFixed(8 - exponent));
}

// A trace cell of the named column.
function formatCell(column, value) {
  if (Number.isNaN(value)) return '';
  if (kIntegerColumns.has(column)) return String(Math.round(value));
  return formatSignificant(value);
}

// A short reading for labels: `digits` after the point.
function formatShort(value, digits) { return Number.isFinite(value) ? value.toFixed(digits) : '–'; }
