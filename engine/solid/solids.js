// Solids from outlines and lists of solids, made through the library's direct calls so that no
// polygon list stays behind in the heap (see outline/outlines.js), and the small facts of a solid
// the pipeline reads.

import { withPolygons } from '../outline/outlines.js';
import { withoutTouches } from '../outline/touches.js';

const UNIT_SCALE = { x: 1, y: 1 };

// The outline extruded upwards from z = 0; divisions are the extra layers between bottom and top.
// Where the outline touches itself it is cut open first (outline/touches.js), so that no edge of the
// solid's file is shared by four facets; the same holds for revolutions.
export function extrudeOutline(wasm, outline, height, divisions = 0, twistDegrees = 0) {
  return withoutTouches(wasm, outline, (free) => withPolygons(free, (list) => wasm._Extrude(list, height, divisions, twistDegrees, UNIT_SCALE)));
}

export function revolveOutline(wasm, outline, segments, degrees = 360) {
  return withoutTouches(wasm, outline, (free) => withPolygons(free, (list) => wasm._Revolve(list, segments, degrees)));
}

function solidList(wasm, solids) {
  const list = new wasm.Vector_manifold();
  for (const solid of solids) list.push_back(solid);
  return list;
}

// The union of the solids, which must be at least one.
export function unionSolids(wasm, solids) {
  const list = solidList(wasm, solids);
  try {
    return wasm._manifoldUnionN(list);
  } finally {
    list.delete();
  }
}

// { min: [x, y, z], max: [x, y, z] } of a solid.
export function boundsOf(solid) {
  const { min, max } = solid._boundingBox();
  return { min: [min.x, min.y, min.z], max: [max.x, max.y, max.z] };
}

// The simplified solid, or the solid itself (a fresh handle of it) when simplifying empties it or
// leaves it with an error status.
export function simplifiedOrKept(solid, tolerance) {
  const simplified = solid._Simplify(tolerance);
  if (!simplified.isEmpty() && simplified.status() === 'NoError') return simplified;
  simplified.delete();
  return solid.clone();
}
