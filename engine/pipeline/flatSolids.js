// Flat objects asked for as solids: their outline (made as for ResolveOutline, but neither cached
// nor checked against the path set, and a slice of a slice allowed) extruded into a thin plate of
// the pipeline's 2D plate thickness and lifted by its layer: the n-th flat object of the document
// lies 0.05 × n above z = 0, so that overlapping flat objects stay apart in the view. With 32 or
// more circular segments the plate is refined into edges of 0.5 at most, as evenly lit views want.
//
// The refinement makes about 9 triangles per square millimetre of each plate face at 0.5 (some
// 2.3 per square of the edge length); for outlines beyond some 5 dm² the edge grows so that the
// plate keeps to about a million triangles, which still lights evenly, instead of taking seconds
// and a large part of the heap.

import { isRecord, textOf } from '../document/values.js';
import { scoped } from '../memory/scope.js';
import { extrudeOutline } from '../solid/solids.js';
import { objectsOf } from './documentObjects.js';
import { FLAT_TYPES, placeOutline, unplacedOutline } from './outlineTypes.js';

const REFINED_EDGE = 0.5;
const TRIANGLE_BUDGET = 1000000;
const TRIANGLES_PER_AREA = 4 / Math.sqrt(3);

// 0.05 × (1 + the number of flat objects before this one), 0 when no object has the vid. A request
// that carries only the part of a document one build reads names that number in the object's
// `_flatLayer`, since the flat objects before it are not there.
function flatLayerOffset(document, object, vid) {
  if (Number.isInteger(object._flatLayer) && object._flatLayer >= 0) return 0.05 * (object._flatLayer + 1);
  let count = 0;
  for (const object of objectsOf(document)) {
    if (!isRecord(object) || textOf(object.vid) === '') continue;
    if (object.vid === vid) return 0.05 * (count + 1);
    if (FLAT_TYPES.has(textOf(object.type))) count++;
  }
  return 0;
}

function refinedEdge(area) {
  const triangles = (2 * area * TRIANGLES_PER_AREA) / (REFINED_EDGE * REFINED_EDGE);
  return triangles <= TRIANGLE_BUDGET ? REFINED_EDGE : REFINED_EDGE * Math.sqrt(triangles / TRIANGLE_BUDGET);
}

export function flatSolid(pipeline, object, document, path) {
  const { wasm } = pipeline;
  return scoped((scope) => {
    const outline = scope.add(placeOutline(unplacedOutline(pipeline, object, document, path, true), object));
    let plate = scope.add(extrudeOutline(wasm, outline, pipeline.plateThickness));
    if (plate.isEmpty()) return scope.keep(plate);
    const lift = flatLayerOffset(document, object, object.vid);
    if (lift !== 0) plate = scope.add(plate._Translate({ x: 0, y: 0, z: lift }));
    if (pipeline.segments >= 32) plate = scope.add(plate.refineToLength(refinedEdge(outline.area())));
    return scope.keep(plate);
  });
}
