// The band a 45-degree chamfer removes along the edge of an outline: between the loft that grows
// the outline by c over a height of c and the loft that shrinks it by c. Cut from a face, it bevels
// the edge by c on both sides of the outline (outwards for the outer edge of a plate, into the
// pocket for a cut). It widens upwards for edges of a top face, downwards for a bottom face; it
// stands from z = 0 to z = c.
//
// The band's narrow edge, where both lofts meet, would lie on the very wall it bevels, and a cut
// along a wall it only touches leaves slivers and triangles without area. With an apex shift a the
// band is made for the outline offset by a and the width c + |a|, moved so that its wide face stays
// where it was: the slope facing the material is the same surface, and the narrow edge lies |a|
// away from the wall, on the side where nothing is left (outside the material for a > 0 when the
// material lies inside the outline, inside a pocket for a < 0), and |a| beyond the band's narrow
// end in height.
//
// Such a band is one hollow loft (see loft.js), meshed directly instead of by the library's
// Boolean of the two lofts, which costs several times more: the loft on the side where nothing is
// left starts from the outline offset a little further that way, so the band gets a narrow bottom
// ring there and both lofts keep their own walls. Only the slope facing the material shapes the
// result, and it stays as it was.

import { scoped } from '../memory/scope.js';
import { roundOffset } from '../outline/outlines.js';
import { hollowLoft, loft } from './loft.js';

// The band as the Boolean of its two lofts, from the outline to its offsets `grown` and `shrunk`.
function booleanBand(wasm, outline, grown, shrunk, c, widensUpwards) {
  return scoped((scope) => {
    const between = (wide) => (widensUpwards ? loft(wasm, outline, wide, c, 0, 0, 0) : loft(wasm, wide, outline, c, 0, 0, 0));
    const outer = scope.add(between(grown));
    const inner = scope.add(between(shrunk));
    return outer.subtract(inner);
  });
}

function band(wasm, outline, c, segments, widensUpwards) {
  return scoped((scope) => {
    const grown = scope.add(roundOffset(outline, c, segments));
    const shrunk = scope.add(roundOffset(outline, -c, segments));
    return booleanBand(wasm, outline, grown, shrunk, c, widensUpwards);
  });
}

// The band of width c along `outline` whose loft on the free side (outwards for `freeSide` 1,
// inwards for -1) starts from the outline offset by `looseness` that way.
function bandWithLooseSide(wasm, outline, c, segments, widensUpwards, freeSide, looseness) {
  return scoped((scope) => {
    const loose = scope.add(roundOffset(outline, freeSide * looseness, segments));
    const grown = scope.add(roundOffset(outline, c, segments));
    const shrunk = scope.add(roundOffset(outline, -c, segments));
    // Only outlines that stay one polygon at both ends are meshed directly; between outlines of
    // different shape (an inset fallen apart, or gone where the outline is narrower than the band)
    // the free loft's walls may reach across the edge, so there the band keeps its definition.
    if (![outline, loose, grown, shrunk].every((shape) => shape.numContour() === 1)) return booleanBand(wasm, outline, grown, shrunk, c, widensUpwards);
    // The slope facing the material is the loft the hollow keeps, the free one its offset loft.
    const [keptRim, keptWide, freeRim, freeWide] = freeSide > 0 ? [outline, shrunk, loose, grown] : [outline, grown, loose, shrunk];
    const [bottom, top, offsetBottom, offsetTop] = widensUpwards ? [keptRim, keptWide, freeRim, freeWide] : [keptWide, keptRim, freeWide, freeRim];
    return hollowLoft(wasm, bottom, top, offsetBottom, offsetTop, c, 0, 0, 0, freeSide > 0);
  });
}

export function chamferBand(wasm, outline, c, segments, widensUpwards, apexShift = 0) {
  const shift = Math.abs(apexShift);
  if (!(shift > 0)) return band(wasm, outline, c, segments, widensUpwards);
  return scoped((scope) => {
    const shifted = scope.add(roundOffset(outline, apexShift, segments));
    if (shifted.isEmpty()) return band(wasm, outline, c, segments, widensUpwards);
    const wider = scope.add(bandWithLooseSide(wasm, shifted, c + shift, segments, widensUpwards, Math.sign(apexShift), shift / 2));
    return widensUpwards ? wider._Translate({ x: 0, y: 0, z: -shift }) : scope.keep(wider);
  });
}

// How far a band's narrow edge is moved off its wall: a small fraction of the chamfer, and no
// farther than `room` (the depth of a pocket below its chamfer, where the edge must stay inside).
export function apexShiftFor(c, room = Infinity) {
  return Math.max(0, Math.min(0.05, c / 4, room));
}
