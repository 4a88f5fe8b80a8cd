// C's strtod: reads the longest prefix of a text (after white space) that forms a floating-point
// number and tells where it ended. Accepted, as glibc accepts them: an optional sign; decimal digits
// with an optional point and an exponent that counts only when digits follow its "e"; hexadecimal
// "0x" forms with an optional "p" exponent; "inf", "infinity" and "nan" (with an optional
// parenthesised tail) in any letter case. When nothing forms a number the value is 0 and the end is
// the start, so callers test `end === start` as C code tests the end pointer.
//
// Decimal texts are handed to Number(), which rounds correctly; hexadecimal mantissas are rounded
// to the nearest double here, ties to even, including the subnormal range.

export const C_SPACE = ' \t\n\v\f\r';

const DECIMAL = /^(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?/;
const HEXADECIMAL = /^0[xX]([0-9a-fA-F]+\.?[0-9a-fA-F]*|\.[0-9a-fA-F]+)([pP]([+-]?\d+))?/;
const INFINITY_WORD = /^inf(inity)?/i;
const NAN_WORD = /^nan(\([0-9A-Za-z_]*\))?/i;

// Beyond this many binary places past the mantissa's own length every result is 0 or infinite, so
// a clamped exponent gives the same double while keeping the BigInt arithmetic small.
const EXPONENT_SLACK = 2200;

// mantissa × 2^exponent rounded to the nearest double (ties to even).
function scaledBigIntToDouble(mantissa, exponent) {
  if (mantissa === 0n) return 0;
  const bitLength = mantissa.toString(2).length;
  const topExponent = bitLength - 1 + exponent;
  if (topExponent > 1023) return Infinity;
  const lowestBit = Math.max(topExponent - 52, -1074);
  const shift = lowestBit - exponent;
  if (shift <= 0) return Number(mantissa) * 2 ** exponent;
  const bigShift = BigInt(shift);
  let kept = mantissa >> bigShift;
  const rest = mantissa - (kept << bigShift);
  const half = 1n << (bigShift - 1n);
  if (rest > half || (rest === half && (kept & 1n) === 1n)) kept += 1n;
  return Number(kept) * 2 ** lowestBit;
}

function hexValue(match) {
  const [integerPart, fractionPart = ''] = match[1].split('.');
  const mantissa = BigInt('0x' + ((integerPart + fractionPart) || '0'));
  const limit = EXPONENT_SLACK + 4 * (integerPart.length + fractionPart.length);
  const power = match[3] === undefined ? 0 : Math.max(-limit, Math.min(limit, Number(match[3])));
  return scaledBigIntToDouble(mantissa, power - 4 * fractionPart.length);
}

// The leading white space and optional sign that every C number reader skips: { at, negative }
// with `at` the index of what follows them.
export function skipSpaceAndSign(text, start) {
  let at = start;
  while (at < text.length && C_SPACE.includes(text[at])) at++;
  let negative = false;
  if (text[at] === '+' || text[at] === '-') {
    negative = text[at] === '-';
    at++;
  }
  return { at, negative };
}

// strtod(text + start, &end): { value, end } with `end` an index into text.
export function strtod(text, start = 0) {
  const { at, negative } = skipSpaceAndSign(text, start);
  const rest = text.slice(at);
  const signed = (value) => (negative ? -value : value);

  let match = HEXADECIMAL.exec(rest);
  if (match) return { value: signed(hexValue(match)), end: at + match[0].length };
  match = INFINITY_WORD.exec(rest);
  if (match) return { value: signed(Infinity), end: at + match[0].length };
  match = NAN_WORD.exec(rest);
  if (match) return { value: NaN, end: at + match[0].length };
  match = DECIMAL.exec(rest);
  if (match) return { value: signed(Number(match[0])), end: at + match[0].length };
  return { value: 0, end: start };
}
