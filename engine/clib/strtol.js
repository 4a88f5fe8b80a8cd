// C's strtol with base 10 on a 64-bit long: white space, an optional sign and decimal digits; a
// value outside the long range saturates at its nearest end, as glibc does (setting ERANGE, which
// no caller here needs). The value is a BigInt so that every long is exact; nothing read gives 0
// with the end at the start.

import { skipSpaceAndSign } from './strtod.js';

export const LONG_MAX = 2n ** 63n - 1n;
export const LONG_MIN = -(2n ** 63n);

const DIGITS = /^\d+/;

export function strtol(text, start = 0) {
  const { at, negative } = skipSpaceAndSign(text, start);
  const match = DIGITS.exec(text.slice(at));
  if (!match) return { value: 0n, end: start };
  const magnitude = BigInt(match[0]);
  const value = negative ? -magnitude : magnitude;
  const saturated = value > LONG_MAX ? LONG_MAX : value < LONG_MIN ? LONG_MIN : value;
  return { value: saturated, end: at + match[0].length };
}
