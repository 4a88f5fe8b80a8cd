// C's sscanf with a format of "%lf" conversions separated by blanks ("%lf %lf %lf" for count 3), as
// glibc scans it. Each conversion skips white space, then takes characters for as long as they can
// continue a number (one sign; "nan", "inf" or "infinity"; a "0x" prefix; digits; one decimal point
// before the exponent; one exponent letter after a digit, with a sign right after it) and converts
// what it took with strtod. The characters taken are consumed even where strtod reads fewer of them
// ("1e" gives 1), a conversion fails when strtod reads none of them, or on a bare "0x", or on a
// broken "nan" or "infinity", and the first failure ends the scan.
//
// The result is what sscanf returns (the number of values stored, or −1 when the text ran out
// before the first conversion) together with the values.

import { C_SPACE, strtod } from './strtod.js';

const isDigit = (c) => c >= '0' && c <= '9';
const isHexDigit = (c) => isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');

// Takes the characters of one number from `at` on. Returns { taken, end }, or null for a failure.
function takeNumber(text, at) {
  const start = at;
  const lower = (i) => (i < text.length ? text[i].toLowerCase() : '');
  let gotSign = 0;
  if (text[at] === '+' || text[at] === '-') {
    gotSign = 1;
    at++;
  }
  const expect = (word) => {
    for (const letter of word) {
      if (lower(at) !== letter) return false;
      at++;
    }
    return true;
  };
  if (lower(at) === 'n') return expect('nan') ? { taken: text.slice(start, at), end: at } : null;
  if (lower(at) === 'i') {
    if (!expect('inf')) return null;
    if (lower(at) === 'i' && !expect('inity')) return null;
    return { taken: text.slice(start, at), end: at };
  }

  let hexadecimal = false;
  let gotDigit = false;
  let gotDot = false;
  let gotExponent = false;
  if (text[at] === '0') {
    at++;
    if (lower(at) === 'x') {
      hexadecimal = true;
      at++;
    } else {
      gotDigit = true;
    }
  }
  const exponentLetter = hexadecimal ? 'p' : 'e';
  for (; at < text.length; at++) {
    const c = text[at];
    if (isDigit(c) || (!gotExponent && hexadecimal && isHexDigit(c))) {
      gotDigit = true;
    } else if (gotExponent && lower(at - 1) === exponentLetter && (c === '+' || c === '-')) {
      // the exponent's sign
    } else if (gotDigit && !gotExponent && c.toLowerCase() === exponentLetter) {
      gotExponent = true;
      gotDot = true;
    } else if (c === '.' && !gotDot) {
      gotDot = true;
    } else {
      break;
    }
  }
  const size = at - start;
  if (size === gotSign || (hexadecimal && size === 2 + gotSign)) return null;
  return { taken: text.slice(start, at), end: at };
}

// A plain decimal followed by white space or the end is taken whole by the scan and read whole by
// strtod, so Number() can read it directly: the quick road for the usual text.
const PLAIN_DECIMAL = /[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?(?=[ \t\n\v\f\r]|$)/y;

export function scanDoubles(text, count) {
  const values = [];
  let at = 0;
  while (values.length < count) {
    while (at < text.length && C_SPACE.includes(text[at])) at++;
    if (at >= text.length) return { result: values.length === 0 ? -1 : values.length, values };
    PLAIN_DECIMAL.lastIndex = at;
    const plain = PLAIN_DECIMAL.exec(text);
    if (plain) {
      values.push(Number(plain[0]));
      at = PLAIN_DECIMAL.lastIndex;
      continue;
    }
    const number = takeNumber(text, at);
    if (number === null) break;
    const read = strtod(number.taken);
    if (read.end === 0) break;
    values.push(read.value);
    at = number.end;
  }
  return { result: values.length, values };
}
