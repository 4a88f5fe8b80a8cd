// Circular segment counts handed to the library. A count below 3 means "let the library choose by
// the radius", which it does for 0; every count is bounded (document/limits.js), since the library
// allocates all of a circle's points at once.

import { bounded } from '../document/limits.js';

// The count for a circular primitive: 3 or more unchanged, anything smaller 0.
export function circularSegments(count) {
  bounded('segments', 'circular segments', count);
  return count >= 3 ? count : 0;
}

// The count for an offset's round joins, which the library takes as it is.
export function offsetSegments(count) {
  return bounded('segments', 'offset segments', count);
}
