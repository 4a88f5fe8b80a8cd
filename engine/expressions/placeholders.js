// Placeholders inside expression bodies: a vid between double braces, optionally followed by "|"
// and the number of significant digits with which the parameter's value is written in
// ("{{wall|3}}"). Without "|" the value is written with 15 digits.

import { C_SPACE } from '../clib/strtod.js';

export const PLACEHOLDER = /\{\{([^}]+)\}\}/g;

export const DEFAULT_DIGITS = 15;

// Counts above this print the same text as this (see formatG), so reading stops growing there.
const DIGITS_CAP = 1000;

// The inner text of a placeholder as { vid, digits }. The count after "|" may carry white space and
// one sign before its digits; no digits at all read as 0.
export function parsePlaceholder(inner) {
  const bar = inner.indexOf('|');
  if (bar === -1) return { vid: inner, digits: DEFAULT_DIGITS };
  let at = bar + 1;
  while (at < inner.length && C_SPACE.includes(inner[at])) at++;
  let sign = 1;
  if (inner[at] === '+' || inner[at] === '-') {
    sign = inner[at] === '-' ? -1 : 1;
    at++;
  }
  let digits = 0;
  for (; at < inner.length && inner[at] >= '0' && inner[at] <= '9'; at++) {
    digits = Math.min(DIGITS_CAP, digits * 10 + Number(inner[at]));
  }
  return { vid: inner.slice(0, bar), digits: sign * digits };
}
