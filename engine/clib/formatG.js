// The general floating-point form of C's printf ("%.Ng"), reproduced exactly: the decimal digits of
// a double are taken from its exact binary value (BigInt arithmetic), rounded half to even at the
// N-th significant digit the way glibc rounds, and laid out in fixed or exponent form with trailing
// zeros dropped. JavaScript's toPrecision rounds exact ties upwards instead (2.5 with one digit gives
// "3" there, "2" here), which is why this does not simply call it.
//
// `layoutGeneral` is the layout step alone and `exactDigits` the digit step alone, shared with
// writers that choose their digits another way.

// Significant digits of |x| exactly: x = digits × 10^(exponent − digits.length + 1), digits without
// leading or trailing zeros. x must be finite and not zero.
export function exactDigits(x) {
  const view = new DataView(new ArrayBuffer(8));
  view.setFloat64(0, Math.abs(x));
  const high = view.getUint32(0);
  const biased = high >>> 20;
  let mantissa = (BigInt(high & 0xfffff) << 32n) | BigInt(view.getUint32(4));
  let binaryExponent;
  if (biased === 0) {
    binaryExponent = -1074;
  } else {
    mantissa |= 1n << 52n;
    binaryExponent = biased - 1075;
  }
  let digits;
  let lastDigitPower;
  if (binaryExponent >= 0) {
    digits = (mantissa << BigInt(binaryExponent)).toString();
    lastDigitPower = 0;
  } else {
    digits = (mantissa * 5n ** BigInt(-binaryExponent)).toString();
    lastDigitPower = binaryExponent;
  }
  const trimmed = digits.replace(/0+$/, '');
  lastDigitPower += digits.length - trimmed.length;
  return { digits: trimmed, exponent: lastDigitPower + trimmed.length - 1 };
}

// Rounds a digit string to `precision` digits, half to even; a carry out of the first digit raises
// the exponent.
function roundDigits(digits, exponent, precision) {
  if (digits.length <= precision) return { digits, exponent };
  const kept = digits.slice(0, precision);
  const rest = digits.slice(precision);
  const half = rest[0] > '5' || (rest[0] === '5' && (rest.length > 1 || Number(kept[precision - 1]) % 2 === 1));
  if (!half) return { digits: kept, exponent };
  const raised = (BigInt(kept) + 1n).toString();
  if (raised.length > precision) return { digits: raised.slice(0, precision), exponent: exponent + 1 };
  return { digits: raised, exponent };
}

function dropTrailingZeros(text) {
  return text.includes('.') ? text.replace(/0+$/, '').replace(/\.$/, '') : text;
}

// Lays out significant digits (value = 0.d1d2... × 10^(exponent + 1)) as "%.Pg" would: fixed notation
// when −4 ≤ exponent < precision, else d.ddd followed by "e", a sign and at least two exponent digits.
export function layoutGeneral(negative, digits, exponent, precision) {
  const sign = negative ? '-' : '';
  const padded = digits.padEnd(precision, '0');
  if (exponent < -4 || exponent >= precision) {
    const mantissa = dropTrailingZeros(padded[0] + '.' + padded.slice(1));
    const power = String(Math.abs(exponent)).padStart(2, '0');
    return sign + mantissa + 'e' + (exponent < 0 ? '-' : '+') + power;
  }
  if (exponent >= 0) {
    return sign + dropTrailingZeros(padded.slice(0, exponent + 1) + '.' + padded.slice(exponent + 1));
  }
  return sign + dropTrailingZeros('0.' + '0'.repeat(-exponent - 1) + padded);
}

// A double's exact expansion has at most 767 significant digits, so any larger precision prints the
// same text; capping it keeps absurd counts from padding huge strings.
const MAX_USEFUL_PRECISION = 800;

// printf("%.*g", precision, x). A precision of 0 counts as 1 and a negative one as omitted (6).
export function formatG(x, precision) {
  let digitsWanted = precision < 0 ? 6 : Math.max(1, precision);
  digitsWanted = Math.min(digitsWanted, MAX_USEFUL_PRECISION);
  if (Number.isNaN(x)) return 'nan';
  if (x === Infinity) return 'inf';
  if (x === -Infinity) return '-inf';
  const negative = x < 0 || Object.is(x, -0);
  if (x === 0) return negative ? '-0' : '0';
  const exact = exactDigits(x);
  const rounded = roundDigits(exact.digits, exact.exponent, digitsWanted);
  return layoutGeneral(negative, rounded.digits, rounded.exponent, digitsWanted);
}
