// Solids that sweep an outline: the twisted extrusion and the lathe part (outlines revolved about
// the z axis, cut outlines revolved and removed).

import { bounded } from '../document/limits.js';
import { release } from '../memory/scope.js';
import { polygonList, ringsOf, signedArea } from '../outline/outlines.js';
import { emptySolid } from '../solid/solidFromMesh.js';
import { extrudeOutline } from '../solid/solids.js';
import { circularSegments } from './segments.js';

// The outline extruded by h in max(1, divisions) layers, turned by the twist on the way up.
export function extrudeTwist(wasm, outline, height, twistDegrees, divisions) {
  if (outline.isEmpty() || !(height > 0)) return emptySolid(wasm);
  const layers = bounded('divisions', 'extrusion divisions', Math.max(1, divisions));
  return extrudeOutline(wasm, outline, height, layers, twistDegrees);
}

// The result with the piece added (an empty result is replaced by it), or with the piece cut away
// (an empty result stays empty). Both inputs are used up.
function combined(result, piece, cut) {
  if (result.isEmpty()) {
    if (cut) {
      piece.delete();
      return result;
    }
    result.delete();
    return piece;
  }
  const next = cut ? result.subtract(piece) : result.add(piece);
  result.delete();
  piece.delete();
  return next;
}

function revolvedRing(wasm, ring, segments) {
  const list = polygonList(wasm, [ring]);
  try {
    return wasm._Revolve(list, segments, 360);
  } finally {
    list.delete();
  }
}

// Each polygon of the outline on its own, turned counter-clockwise and revolved all the way round:
// counter-clockwise polygons add to the result, clockwise ones (holes) are cut from it. A hole met
// while the result is still empty is lost.
function withRevolved(wasm, result, outline, segments) {
  for (const ring of ringsOf(outline)) {
    const hole = signedArea(ring) < 0;
    if (hole) ring.reverse();
    result = combined(result, revolvedRing(wasm, ring, segments), hole);
  }
  return result;
}

export function lathe(wasm, outlines, cutOutlines, segments) {
  const count = circularSegments(segments);
  let result = emptySolid(wasm);
  try {
    for (const outline of outlines) {
      if (!outline.isEmpty()) result = withRevolved(wasm, result, outline, count);
    }
    for (const outline of cutOutlines) {
      if (result.isEmpty()) break;
      if (!outline.isEmpty()) result = combined(result, withRevolved(wasm, emptySolid(wasm), outline, count), true);
    }
    return result;
  } catch (error) {
    release(result);
    throw error;
  }
}
