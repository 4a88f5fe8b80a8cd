// The text form in which solved expressions carry their numbers: whole numbers below 10^15 in plain
// decimal (negative zero as "0"), everything else in printf's "%.15g" form ("0.333333333333333",
// "1.5e+20", "inf", "nan").

import { formatG } from '../clib/formatG.js';

export function numberText(x) {
  if (Number.isInteger(x) && Math.abs(x) < 1e15) return x === 0 ? '0' : String(x);
  return formatG(x, 15);
}
