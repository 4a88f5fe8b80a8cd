// The arithmetic of expression bodies: + and − over * and / over numbers and parentheses, read by
// recursive descent, combined left to right in doubles (a division by zero gives an infinity or
// NaN, no error). A sign belongs to a number only ("2*-3" is −6, "-(2)" is an error). Errors name
// the character position where reading failed, counted from 0:
//   "missing ')' at pos N", "expected number at pos N", "unexpected trailing chars at pos N".
//
// `isArithmeticText` is the test a body must pass before it is evaluated: no letters and nothing
// but digits, parentheses, the operators, comma, point and white space.

import { strtod } from '../clib/strtod.js';

const ARITHMETIC_TEXT = /^[0-9()*+,\-./ \t\n\r]*$/;

export function isArithmeticText(text) {
  return ARITHMETIC_TEXT.test(text);
}

const isWhite = (c) => c === ' ' || c === '\t' || c === '\n' || c === '\r';
const isNumberChar = (c) => (c >= '0' && c <= '9') || c === '.';

export function evaluateArithmetic(text) {
  let at = 0;
  const skipWhite = () => {
    while (at < text.length && isWhite(text[at])) at++;
  };

  function number() {
    const start = at;
    if (text[at] === '+' || text[at] === '-') at++;
    const runStart = at;
    while (at < text.length && isNumberChar(text[at])) at++;
    if (at === runStart) throw new Error('expected number at pos ' + start);
    // strtod stops at a second point and reads a lone point as nothing, that is 0.
    return strtod(text.slice(start, at)).value;
  }

  function factor() {
    skipWhite();
    let value;
    if (text[at] === '(') {
      at++;
      value = expression();
      skipWhite();
      if (text[at] !== ')') throw new Error("missing ')' at pos " + at);
      at++;
    } else {
      value = number();
    }
    skipWhite();
    return value;
  }

  function term() {
    let value = factor();
    while (text[at] === '*' || text[at] === '/') {
      const operator = text[at++];
      const right = factor();
      value = operator === '*' ? value * right : value / right;
    }
    skipWhite();
    return value;
  }

  function expression() {
    let value = term();
    while (text[at] === '+' || text[at] === '-') {
      const operator = text[at++];
      const right = term();
      value = operator === '+' ? value + right : value - right;
    }
    return value;
  }

  const value = expression();
  skipWhite();
  if (at < text.length) throw new Error('unexpected trailing chars at pos ' + at);
  return value;
}
