// The passes that turn a parsed project document into plain values before anything is built:
// expressions first (their placeholders need the parameters' own texts), then choice lists.

import { resolveChoiceLists } from './choiceLists.js';
import { resolveExpressions } from './resolveValue.js';

export function prepareDocument(document) {
  resolveExpressions(document);
  resolveChoiceLists(document);
}
