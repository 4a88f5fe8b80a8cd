// Coordinates of the engine's meshes are 32-bit floats. They are written as the shortest decimal
// (1 to 9 significant digits) that a reader rounding to 32-bit floats turns back into the same
// value, laid out as printf's "%.9g" lays out its digits: 0.1f becomes "0.1" where "%.9g" of its
// exact value would print "0.100000001".
//
// Candidates come from toExponential, which rounds the exact value correctly. A candidate counts
// only when it rounds to the float as a direct decimal-to-float32 conversion would; going through
// a double can differ from that only when the double lands exactly on the midpoint between two
// floats while the decimal itself does not, and such candidates are passed over.

import { exactDigits, formatG, layoutGeneral } from '../clib/formatG.js';

const MIN_NORMAL = 2 ** -126;

const floatBox = new Float32Array(1);
const bitsBox = new Uint32Array(floatBox.buffer);

// The float32 next to f (which is finite and positive) in the direction given (+1 or −1).
function adjacentFloat(f, direction) {
  floatBox[0] = f;
  bitsBox[0] += direction;
  return floatBox[0];
}

// A candidate's digits and exponent from its toExponential text ("1.2345e+8").
function digitsOf(text) {
  const e = text.indexOf('e');
  const digits = e > 1 ? text[0] + text.slice(2, e) : text.slice(0, e);
  return { digits, exponent: Number(text.slice(e + 1)) };
}

// Whether the decimal `text` reads back to the float `f`; `below` and `above` are the midpoints
// between f and its neighbours.
function readsBackTo(text, f, below, above) {
  const value = Number(text);
  if (Math.fround(value) !== f) return false;
  if (value !== below && value !== above) return true;
  const exact = exactDigits(value);
  const candidate = digitsOf(text);
  return exact.digits === candidate.digits.replace(/0+$/, '') && exact.exponent === candidate.exponent;
}

// The next decimal above with as many digits (at most nine, so Number counts exactly).
function nextUp(text) {
  const { digits, exponent } = digitsOf(text);
  let raised = String(Number(digits) + 1);
  let power = exponent;
  if (raised.length > digits.length) {
    raised = raised.slice(0, -1);
    power++;
  }
  return raised[0] + '.' + raised.slice(1) + 'e' + power;
}

function layout(negative, text) {
  const { digits, exponent } = digitsOf(text);
  return layoutGeneral(negative, digits.replace(/0+$/, ''), exponent, 9);
}

export function float32Text(x) {
  const f = Math.fround(x);
  if (!Number.isFinite(f) || f === 0) return formatG(f, 9);
  const magnitude = Math.abs(f);
  const negative = f < 0;
  const below = (magnitude + adjacentFloat(magnitude, -1)) / 2;
  const above = (magnitude + adjacentFloat(magnitude, 1)) / 2;
  // Normal floats lie at most 2^-24 (relative) from their neighbours' midpoints, while decimals of
  // six digits lie at least 10^-6 apart: a decimal of six digits or fewer that reads back is then
  // the nearest six-digit one, with its trailing zeros dropped. Subnormal floats lie further apart.
  const normal = magnitude >= MIN_NORMAL;
  if (normal) {
    const six = magnitude.toExponential(5);
    if (readsBackTo(six, magnitude, below, above)) return layout(negative, six);
  }
  for (let precision = normal ? 7 : 1; precision <= 8; precision++) {
    const nearest = magnitude.toExponential(precision - 1);
    if (readsBackTo(nearest, magnitude, below, above)) return layout(negative, nearest);
    // Just above a power of two the gap below a float is half the gap above it, so a decimal a
    // little above can read back where the nearest one, below, does not.
    if (Number(nearest) < magnitude) {
      const up = nextUp(nearest);
      if (readsBackTo(up, magnitude, below, above)) return layout(negative, up);
    }
  }
  // Nine digits always read back.
  return layout(negative, magnitude.toExponential(8));
}
