// The plate: an outline extruded by its thickness T, with an optional 45-degree chamfer along the
// outer top edge and pockets cut from the top face, each with its own chamfer around its top edge.
//
// A plate record (`PlateParams`) is { outline, thickness, offset, topOuterChamfer, topInnerChamfer,
// cuts: [{ outline, depth }] }; a cut's depth of 0 or less goes through. The outlines stay the
// caller's.

import { scoped } from '../memory/scope.js';
import { differenceOutlines, roundOffset } from '../outline/outlines.js';
import { emptySolid } from '../solid/solidFromMesh.js';
import { extrudeOutline, simplifiedOrKept } from '../solid/solids.js';
import { apexShiftFor, chamferBand } from './chamfer.js';
import { offsetSegments } from './segments.js';

const SIMPLIFY_TOLERANCE = 0.001;

// A pocket of depth d from the top face at z = T, with its chamfer band of width c. The band's
// narrow edge lies inside the pocket; below a pocket that goes through there is nothing to spare.
function pocket(wasm, scope, outline, depth, thickness, chamfer, segments) {
  const hollow = scope.add(extrudeOutline(wasm, outline, depth));
  const lowered = scope.add(hollow._Translate({ x: 0, y: 0, z: thickness - depth }));
  const c = Math.min(depth, chamfer);
  if (!(c > 0)) return lowered;
  const room = depth >= thickness ? Infinity : depth - c;
  const band = scope.add(chamferBand(wasm, outline, c, segments, true, -apexShiftFor(c, room)));
  return scope.add(lowered.add(scope.add(band._Translate({ x: 0, y: 0, z: thickness - c }))));
}

// A cut through the whole plate without a chamfer of its own takes the same away at every height:
// such cuts are taken from the outline before it is extruded, a boolean in the plane in place of
// one between solids per cut. Taking them first changes nothing, since cuts may be taken in any
// order.
function goesStraightThrough(cut, thickness, topInnerChamfer) {
  const depth = cut.depth <= 0 ? thickness : Math.min(cut.depth, thickness);
  return depth >= thickness && !(Math.min(depth, topInnerChamfer) > 0);
}

export function plate(wasm, params, count) {
  const segments = offsetSegments(Math.max(8, count));
  const thickness = params.thickness;
  if (params.outline.isEmpty() || !(thickness > 0)) return emptySolid(wasm);
  return scoped((scope) => {
    let shape = params.outline;
    if (params.offset !== 0) {
      shape = scope.add(roundOffset(shape, params.offset, segments));
      if (shape.isEmpty()) return emptySolid(wasm);
    }
    const straight = params.cuts.filter((cut) => !cut.outline.isEmpty() && goesStraightThrough(cut, thickness, params.topInnerChamfer));
    const body = straight.length === 0 ? shape : scope.add(differenceOutlines(wasm, shape, straight.map((cut) => cut.outline)));
    if (body.isEmpty()) return emptySolid(wasm);
    let result = scope.add(extrudeOutline(wasm, body, thickness));
    const c = Math.min(thickness, params.topOuterChamfer);
    if (c > 0) {
      const band = scope.add(chamferBand(wasm, shape, c, segments, true, apexShiftFor(c)));
      result = scope.add(result.subtract(scope.add(band._Translate({ x: 0, y: 0, z: thickness - c }))));
    }
    if (straight.length > 0) result = scope.add(simplifiedOrKept(result, SIMPLIFY_TOLERANCE));
    for (const cut of params.cuts) {
      if (cut.outline.isEmpty() || straight.includes(cut)) continue;
      const depth = cut.depth <= 0 ? thickness : Math.min(cut.depth, thickness);
      if (!(depth > 0)) continue;
      const hollow = pocket(wasm, scope, cut.outline, depth, thickness, params.topInnerChamfer, segments);
      const cutPlate = scope.add(result.subtract(hollow));
      result = scope.add(simplifiedOrKept(cutPlate, SIMPLIFY_TOLERANCE));
    }
    return scope.keep(result);
  });
}
