// Solving "=" expressions of a project document. A field whose text starts with "=" is arithmetic
// over numbers and placeholders ({{vid}} or {{vid|digits}}) that stand for the values of the
// document's parameter objects. Placeholders are filled first, each with its parameter's value
// (solved in turn) written with the placeholder's count of significant digits; the filled body is
// then evaluated when it is plain arithmetic. The outcome is always a text: the number text of the
// result ("=2*3" gives "6"), or the filled body when it cannot be evaluated (a placeholder that
// names no usable parameter stays as written).
//
// A parameter whose value leads back to itself cannot be solved: while a parameter's value is
// being solved, placeholders naming it again stay as written, so such a cycle ends in an unsolved
// text instead of endless recursion.
//
// `resolveExpressions` rewrites every member (but `vid`) of every object in place, in the sorted
// order of the member names; parameters solved earlier are seen solved by later objects.

import { formatG } from '../clib/formatG.js';
import { strtod } from '../clib/strtod.js';
import { isRecord } from '../document/values.js';
import { numberText } from '../numbers/numberText.js';
import { evaluateArithmetic, isArithmeticText } from './arithmetic.js';
import { PLACEHOLDER, parsePlaceholder } from './placeholders.js';

const LEADING_WHITE = /^[ \t\n\r]+/;

// The text that a resolved value stands for inside a body.
function valueText(value) {
  if (typeof value === 'string') return value;
  if (typeof value === 'number') return numberText(value);
  if (typeof value === 'boolean') return value ? '1' : '0';
  if (value === null) return '0';
  return '';
}

// The value of the first parameter object with this vid, or undefined when there is none (objects
// of other types with the same vid are passed over).
function parameterValue(document, vid) {
  const objects = isRecord(document) ? document.objects : undefined;
  if (!Array.isArray(objects)) return undefined;
  for (const object of objects) {
    if (isRecord(object) && object.vid === vid && object.type === 'parameter' && isRecord(object.value)) {
      return Object.hasOwn(object.value, 'value') ? object.value.value : undefined;
    }
  }
  return undefined;
}

function fillPlaceholder(document, written, inner, solving) {
  const { vid, digits } = parsePlaceholder(inner);
  if (solving.has(vid)) return written;
  const value = parameterValue(document, vid);
  if (value === undefined) return written;
  solving.add(vid);
  try {
    const text = valueText(resolveWith(document, value, solving));
    if (text === '') return written;
    const read = strtod(valueText(resolveWith(document, text, solving)));
    return read.end === 0 ? written : formatG(read.value, digits);
  } finally {
    solving.delete(vid);
  }
}

function solveExpression(document, expression, solving) {
  const body = expression.slice(1).replace(LEADING_WHITE, '');
  const filled = body.replace(PLACEHOLDER, (written, inner) => fillPlaceholder(document, written, inner, solving));
  if (!isArithmeticText(filled)) return filled;
  try {
    return numberText(evaluateArithmetic(filled));
  } catch {
    // Deeply nested parentheses may also end here, as a RangeError of the script engine.
    return filled;
  }
}

function resolveWith(document, value, solving) {
  if (Array.isArray(value)) return value.map((element) => resolveWith(document, element, solving));
  if (isRecord(value)) {
    return Object.fromEntries(Object.entries(value).map(([key, element]) => [key, resolveWith(document, element, solving)]));
  }
  if (typeof value === 'string' && value.startsWith('=')) return solveExpression(document, value, solving);
  return value;
}

export function resolveValue(document, value) {
  return resolveWith(document, value, new Set());
}

// Member names in the order of their UTF-8 bytes, which is the order of their code points.
function codePointOrder(a, b) {
  const left = [...a];
  const right = [...b];
  for (let i = 0; i < Math.min(left.length, right.length); i++) {
    if (left[i] !== right[i]) return left[i].codePointAt(0) - right[i].codePointAt(0);
  }
  return left.length - right.length;
}

function sortedKeys(record) {
  return Object.keys(record).sort(codePointOrder);
}

export function resolveExpressions(document) {
  if (!isRecord(document) || !Array.isArray(document.objects)) return;
  for (const object of document.objects) {
    if (!isRecord(object)) continue;
    for (const key of sortedKeys(object)) {
      if (key !== 'vid') object[key] = resolveValue(document, object[key]);
    }
  }
}
