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

const floatBox = new Float32Array(1);
const bitsBox = new Uint32Array(floatBox.buffer);

// The float32 next to f (which is finite and positive) in the direction given (+1 or −1).
function adjacentFloat(f, direction) {
  floatBox[0] = f;
  bitsBox[0] += direction;
  return floatBox[0];
}

const asText = ({ digits, exponent }) => digits[0] + '.' + digits.slice(1) + 'e' + exponent;

function readsBackTo(candidate, f) {
  const value = Number(asText(candidate));
  if (Math.fround(value) !== f) return false;
  if (value !== (f + adjacentFloat(f, -1)) / 2 && value !== (f + adjacentFloat(f, 1)) / 2) return true;
  const exact = exactDigits(value);
  return exact.digits === candidate.digits.replace(/0+$/, '') && exact.exponent === candidate.exponent;
}

// Candidate of `precision` digits as { digits, exponent } from toExponential's text.
function splitExponential(text) {
  const [mantissa, power] = text.split('e');
  return { digits: mantissa.replace('.', ''), exponent: Number(power) };
}

function nextUp({ digits, exponent }) {
  const raised = (BigInt(digits) + 1n).toString();
  return raised.length > digits.length ? { digits: raised.slice(0, -1), exponent: exponent + 1 } : { digits: raised, exponent };
}

export function float32Text(x) {
  const f = Math.fround(x);
  if (!Number.isFinite(f) || f === 0) return formatG(f, 9);
  const magnitude = Math.abs(f);
  for (let precision = 1; precision <= 9; precision++) {
    const nearest = splitExponential(magnitude.toExponential(precision - 1));
    const candidates = [nearest];
    // Just above a power of two the gap below a float is half the gap above it, so a decimal a
    // little above can read back where the nearest one, below, does not.
    if (Number(asText(nearest)) < magnitude) candidates.push(nextUp(nearest));
    // Nine digits always read back, so the last round takes its nearest candidate unchecked.
    const found = precision === 9 ? nearest : candidates.find((candidate) => readsBackTo(candidate, magnitude));
    if (found) return layoutGeneral(f < 0, found.digits.replace(/0+$/, ''), found.exponent, 9);
  }
}
