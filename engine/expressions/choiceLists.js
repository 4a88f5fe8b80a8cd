// Choice lists are texts such as "|*none|x|y": options separated by "|", the selected one marked
// with "*". Before a document is evaluated every such text, anywhere in it (attachments and nested
// projects included), is replaced by its selected option; a list without a marked option stays as
// it is. Expressions are solved before this pass, so a list inside an expression body stays a list.

import { isRecord } from '../document/values.js';

function selectedChoice(text) {
  if (!text.startsWith('|') || !text.includes('*')) return text;
  const marked = text.split('|').find((segment) => segment.startsWith('*'));
  return marked === undefined ? text : marked.slice(1);
}

function reduced(value) {
  if (typeof value === 'string') return selectedChoice(value);
  if (Array.isArray(value) || isRecord(value)) resolveChoiceLists(value);
  return value;
}

// Rewrites the choice lists inside a record or list in place.
export function resolveChoiceLists(container) {
  if (Array.isArray(container)) {
    for (let i = 0; i < container.length; i++) container[i] = reduced(container[i]);
  } else if (isRecord(container)) {
    for (const key of Object.keys(container)) container[key] = reduced(container[key]);
  }
}
