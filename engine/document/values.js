// Reading the members of project objects. Project documents are edited by hand and by older
// versions, so every reader has a default and none throws: a missing member, or one of another
// kind, gives the default. Numbers are read from texts the way C's strtod reads them (solved
// expressions arrive as texts such as "6"), integers the way strtol does.
//
//   numberOf(v, d)          number; boolean as 1/0; text read by strtod at its start (after one
//                           leading "="); anything else d
//   numberAtLeast(v, d, m)  numberOf, raised to m when below it
//   integerOf(v, d)         number truncated (saturating at the 32-bit range); text read by strtol
//                           at its start; anything else, booleans included, d
//   flagOf(v, d)            boolean; number ≠ 0; text exactly "1" or "true"; anything else d
//   textOf(v, d = '')       text, else d
//   vidListOf(v)            the text entries of a list, else []
//   member(r, k1, k2, ...)  r[k1][k2]..., undefined as soon as one step is not a record
//   sizeMember(o, key)      o.size[key], or the number that a plain (non-record) size stands for
//
// `jsonInteger` and `jsonNumber` are the strict conversions used where a wrong kind must end the
// evaluation (list entries such as ring points and height map cells): numbers (truncated for the
// integer), booleans as 1 or 0, anything else throws a TypeError.

import { strtod } from '../clib/strtod.js';
import { strtol } from '../clib/strtol.js';

const INT_MAX = 2147483647;
const INT_MIN = -2147483648;

export function isRecord(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

function saturatedInt(x) {
  if (Number.isNaN(x)) return 0;
  return Math.max(INT_MIN, Math.min(INT_MAX, Math.trunc(x)));
}

export function numberOf(value, fallback) {
  if (typeof value === 'number') return value;
  if (typeof value === 'boolean') return value ? 1 : 0;
  if (typeof value !== 'string') return fallback;
  const text = value.startsWith('=') ? value.slice(1) : value;
  const read = strtod(text);
  return read.end === 0 ? fallback : read.value;
}

export function numberAtLeast(value, fallback, minimum) {
  const number = numberOf(value, fallback);
  return number < minimum ? minimum : number;
}

export function integerOf(value, fallback) {
  if (typeof value === 'number') return saturatedInt(value);
  if (typeof value !== 'string') return fallback;
  const read = strtol(value);
  if (read.end === 0) return fallback;
  return saturatedInt(Number(read.value));
}

export function flagOf(value, fallback) {
  if (typeof value === 'boolean') return value;
  if (typeof value === 'number') return value !== 0;
  if (typeof value === 'string') return value === '1' || value === 'true';
  return fallback;
}

export function textOf(value, fallback = '') {
  return typeof value === 'string' ? value : fallback;
}

export function vidListOf(value) {
  return Array.isArray(value) ? value.filter((entry) => typeof entry === 'string') : [];
}

export function member(record, ...keys) {
  let value = record;
  for (const key of keys) {
    if (!isRecord(value) || !Object.hasOwn(value, key)) return undefined;
    value = value[key];
  }
  return value;
}

// A size given as a plain number, numeric text or boolean stands for each size value of the types
// that allow it; those types read their size keys through here.
export function sizeMember(object, key) {
  const size = member(object, 'size');
  if (isRecord(size)) return Object.hasOwn(size, key) ? size[key] : undefined;
  if (typeof size === 'number' || typeof size === 'boolean' || typeof size === 'string') {
    return numberOf(size, undefined);
  }
  return undefined;
}

const KIND_NAMES = { string: 'string', boolean: 'boolean', number: 'number' };

function kindName(value) {
  if (value === null) return 'null';
  if (Array.isArray(value)) return 'array';
  return KIND_NAMES[typeof value] || 'object';
}

export function jsonNumber(value) {
  if (typeof value === 'number') return value;
  if (typeof value === 'boolean') return value ? 1 : 0;
  throw new TypeError('type must be number, but is ' + kindName(value));
}

export function jsonInteger(value) {
  return typeof value === 'number' ? saturatedInt(value) : jsonNumber(value);
}
