// The band a 45-degree chamfer removes along the edge of an outline: between the loft that grows
// the outline by c over a height of c and the loft that shrinks it by c. Cut from a face, it bevels
// the edge by c on both sides of the outline (outwards for the outer edge of a plate, into the
// pocket for a cut). It widens upwards for edges of a top face, downwards for a bottom face; it
// stands from z = 0 to z = c.

import { scoped } from '../memory/scope.js';
import { roundOffset } from '../outline/outlines.js';
import { loft } from './loft.js';

export function chamferBand(wasm, outline, c, segments, widensUpwards) {
  return scoped((scope) => {
    const grown = scope.add(roundOffset(outline, c, segments));
    const shrunk = scope.add(roundOffset(outline, -c, segments));
    const between = (wide) => (widensUpwards ? loft(wasm, outline, wide, c, 0, 0, 0) : loft(wasm, wide, outline, c, 0, 0, 0));
    const outer = scope.add(between(grown));
    const inner = scope.add(between(shrunk));
    return outer.subtract(inner);
  });
}
