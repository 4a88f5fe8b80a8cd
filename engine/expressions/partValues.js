// Part values: an object that includes another project lists in `partvalues` the values of the
// included project's important parameters, most important first (by `info.isimportant`, highest
// first, document order among equals). A null entry keeps the parameter's own value; other values
// are written as they are, except texts, which are solved first: placeholders in them name the
// including project's parameters, and what is still unfilled after that is tried against the
// included project's own parameters. A text that keeps a placeholder after both is not written.
//
// `info.isimportant` is read strictly: a text or null there throws a TypeError, which ends the
// evaluation of the whole document.

import { isRecord, jsonInteger, member } from '../document/values.js';
import { resolveValue } from './resolveValue.js';

function importance(object) {
  const info = member(object, 'info');
  if (!isRecord(info) || !Object.hasOwn(info, 'isimportant')) return 0;
  return jsonInteger(info.isimportant);
}

function importantParameters(document) {
  const ranked = [];
  for (const object of document.objects) {
    if (!isRecord(object) || object.type !== 'parameter') continue;
    const rank = importance(object);
    if (rank > 0) ranked.push({ object, rank });
  }
  // Array.prototype.sort is stable, so equal ranks keep document order.
  return ranked.sort((a, b) => b.rank - a.rank).map((entry) => entry.object);
}

const asExpression = (text) => (text.startsWith('=') ? text : '= ' + text);
const hasPlaceholder = (value) => typeof value === 'string' && value.includes('{{');

// The value to write for a text part value, or undefined when it cannot be filled.
function solvedPartText(text, nested, outer) {
  let value = resolveValue(outer, hasPlaceholder(text) ? asExpression(text) : text);
  if (hasPlaceholder(value)) value = resolveValue(nested, asExpression(value));
  return hasPlaceholder(value) ? undefined : value;
}

export function applyPartValues(nested, includeObject, outer) {
  if (!isRecord(nested) || !Array.isArray(nested.objects)) return;
  const partValues = member(includeObject, 'partvalues');
  if (!Array.isArray(partValues)) return;
  const parameters = importantParameters(nested);
  const count = Math.min(partValues.length, parameters.length);
  for (let i = 0; i < count; i++) {
    const partValue = partValues[i];
    if (partValue === null) continue;
    const value = typeof partValue === 'string' ? solvedPartText(partValue, nested, outer) : partValue;
    if (value === undefined) continue;
    const parameter = parameters[i];
    if (!isRecord(parameter.value)) parameter.value = {};
    parameter.value.value = value;
  }
}
