// Solids made from the outlines of other objects: the lathe part (outlines of `outcut` revolved,
// those of `innercuts` revolved and cut away), the loft between the union of the `bottom` outlines
// and the union of the `top` outlines (hollowed by `size.wall`), and the twisted extrusion of the
// union of the `baseObjects` outlines. Operands are resolved on the caller's path set; empty ones
// are dropped.

import { union2D } from '../builders/flatShapes.js';
import { hollowLoft, loft } from '../builders/loft.js';
import { extrudeTwist, lathe } from '../builders/revolutions.js';
import { integerOf, isRecord, member, numberAtLeast, numberOf, vidListOf } from '../document/values.js';
import { scoped } from '../memory/scope.js';
import { roundOffset } from '../outline/outlines.js';
import { emptySolid } from '../solid/solidFromMesh.js';
import { extrudeOutline } from '../solid/solids.js';

// The non-empty outlines of the vids, registered with the scope.
function outlinesOf(pipeline, document, vids, path, scope) {
  const outlines = [];
  for (const vid of vids) {
    const outline = scope.add(pipeline.resolveOutline(document, vid, path));
    if (!outline.isEmpty()) outlines.push(outline);
  }
  return outlines;
}

// The vids of an `innercuts` list, whose entries are vid texts or records with a `vid`.
function cutVids(list) {
  if (!Array.isArray(list)) return [];
  const vids = [];
  for (const entry of list) {
    if (typeof entry === 'string') vids.push(entry);
    else if (isRecord(entry) && typeof entry.vid === 'string') vids.push(entry.vid);
  }
  return vids;
}

function latheSolid(pipeline, object, document, path) {
  let count = integerOf(member(object, 'size', 'segments'), 0);
  if (count <= 2) count = 2 * pipeline.segments;
  return scoped((scope) => lathe(pipeline.wasm,
    outlinesOf(pipeline, document, vidListOf(object.outcut), path, scope),
    outlinesOf(pipeline, document, cutVids(object.innercuts), path, scope),
    count));
}

function loftSolid(pipeline, object, document, path) {
  const { wasm } = pipeline;
  return scoped((scope) => {
    const bottoms = outlinesOf(pipeline, document, vidListOf(object.bottom), path, scope);
    const tops = outlinesOf(pipeline, document, vidListOf(object.top), path, scope);
    if (bottoms.length === 0 || tops.length === 0) return emptySolid(wasm);
    const bottom = scope.add(union2D(wasm, bottoms));
    const top = scope.add(union2D(wasm, tops));
    if (bottom.isEmpty() || top.isEmpty()) return emptySolid(wasm);
    const height = numberAtLeast(member(object, 'size', 'height'), 10, 0.0001);
    const [x, y, tilt] = ['x', 'y', 'rotate'].map((key) => numberOf(member(object, 'size', key), 0));
    const wall = numberOf(member(object, 'size', 'wall'), 0);
    if (!(Math.abs(wall) > 1e-9)) return loft(wasm, bottom, top, height, x, y, tilt);
    const offsetBottom = scope.add(roundOffset(bottom, -wall, pipeline.segments));
    const offsetTop = scope.add(roundOffset(top, -wall, pipeline.segments));
    // A negative wall grows the outlines: the shell around the loft.
    return hollowLoft(wasm, bottom, top, offsetBottom, offsetTop, height, x, y, tilt, wall < 0);
  });
}

function twistedSolid(pipeline, object, document, path) {
  const { wasm } = pipeline;
  return scoped((scope) => {
    const outline = scope.add(union2D(wasm, outlinesOf(pipeline, document, vidListOf(object.baseObjects), path, scope)));
    if (outline.isEmpty()) return emptySolid(wasm);
    const height = numberAtLeast(member(object, 'size', 'height'), 10, 0.0001);
    const twist = numberOf(member(object, 'size', 'twist'), 0);
    if (!(Math.abs(twist) >= 1e-9)) return extrudeOutline(wasm, outline, height);
    let divisions = integerOf(member(object, 'size', 'slices'), 20);
    if (divisions === 0) divisions = 20;
    else if (divisions < 0) divisions = 1;
    return extrudeTwist(wasm, outline, height, twist, divisions);
  });
}

export const OUTLINE_SOLIDS = {
  lathe: latheSolid,
  loft: loftSolid,
  extrudetwist: twistedSolid,
};
