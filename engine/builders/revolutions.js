// Solids that sweep an outline: the twisted extrusion and the lathe part (outlines revolved about
// the z axis, cut outlines revolved and removed, the adding and cutting done in the plane first).

import { bounded } from '../document/limits.js';
import { scoped } from '../memory/scope.js';
import { differenceOutlines, emptyOutline, intersectOutlines, outlineFromRings, ringsOf, signedArea, unionOutlines } from '../outline/outlines.js';
import { emptySolid } from '../solid/solidFromMesh.js';
import { extrudeOutline, revolveOutline } from '../solid/solids.js';
import { circularSegments } from './segments.js';

// The outline extruded by h in max(1, divisions) layers, turned by the twist on the way up.
export function extrudeTwist(wasm, outline, height, twistDegrees, divisions) {
  if (outline.isEmpty() || !(height > 0)) return emptySolid(wasm);
  const layers = bounded('divisions', 'extrusion divisions', Math.max(1, divisions));
  return extrudeOutline(wasm, outline, height, layers, twistDegrees);
}

// The region an outline sweeps, made flat and revolved once: each polygon in the library's order,
// turned counter-clockwise, cut back to the half-plane x >= 0 (the side a revolution keeps), and
// added to the region, or cut from it when it was clockwise (a hole), but only from a region that
// is not empty: a hole met before anything to cut it from is lost. Revolving is one-to-one on that
// half-plane, so the revolved region is the union and difference of the revolved polygons, made in
// the plane: a boolean there costs a fraction of one between solids of thousands of triangles.
function sweptRegion(wasm, scope, region, outline) {
  for (const ring of ringsOf(outline)) {
    const hole = signedArea(ring) < 0;
    if (hole) ring.reverse();
    const piece = scope.add(axisSide(wasm, scope, ring));
    if (region.isEmpty()) {
      if (!hole) region = piece;
    } else {
      region = scope.add(hole ? differenceOutlines(wasm, region, [piece]) : unionOutlines(wasm, [region, piece]));
    }
  }
  return region;
}

// The counter-clockwise ring's region where x >= 0.
function axisSide(wasm, scope, ring) {
  let right = 0;
  let bottom = Infinity;
  let top = -Infinity;
  for (const [x, y] of ring) {
    right = Math.max(right, x);
    bottom = Math.min(bottom, y);
    top = Math.max(top, y);
  }
  if (!(right > 0)) return emptyOutline(wasm);
  const whole = scope.add(outlineFromRings(wasm, [ring]));
  const half = scope.add(outlineFromRings(wasm, [[[0, bottom - 1], [right + 1, bottom - 1], [right + 1, top + 1], [0, top + 1]]]));
  return intersectOutlines(wasm, [whole, half]);
}

// Every non-empty outline swept and added, then every non-empty cut outline swept on its own and
// taken away while anything is left; the region revolved all the way round.
export function lathe(wasm, outlines, cutOutlines, segments) {
  const count = circularSegments(segments);
  return scoped((scope) => {
    let region = scope.add(emptyOutline(wasm));
    for (const outline of outlines) {
      if (!outline.isEmpty()) region = sweptRegion(wasm, scope, region, outline);
    }
    for (const outline of cutOutlines) {
      if (region.isEmpty()) break;
      if (outline.isEmpty()) continue;
      const cut = sweptRegion(wasm, scope, scope.add(emptyOutline(wasm)), outline);
      if (!cut.isEmpty()) region = scope.add(differenceOutlines(wasm, region, [cut]));
    }
    return region.isEmpty() ? emptySolid(wasm) : revolveOutline(wasm, region, count);
  });
}
