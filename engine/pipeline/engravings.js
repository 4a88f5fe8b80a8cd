// Text and drawing objects. Their outlines are made by the page, which knows the fonts and the
// drawing format, and arrive as the transient `_polygons` member: a list of rings, each a list of
// [x, y] points. Text comes in its glyph frame (y pointing down), drawings with y up.
//
// As solids both are extruded by `size.z`; the text is then turned over about the x axis and
// lifted, which makes it read upright and keeps it between z = 0 and the height. As outlines
// (ResolveOutline) the text is mirrored in y instead.

import { polygonSet } from '../builders/outlines.js';
import { isRecord, jsonNumber, member, numberAtLeast, numberOf } from '../document/values.js';
import { scoped } from '../memory/scope.js';
import { roundOffset } from '../outline/outlines.js';
import { emptySolid } from '../solid/solidFromMesh.js';
import { extrudeOutline } from '../solid/solids.js';

// The rings of `_polygons`, or null when it is not a list. Points that are not lists of at least
// two entries are left out; the entries themselves must be numbers (a text there ends the
// evaluation with a TypeError).
export function ringsOfPolygons(object) {
  const polygons = isRecord(object) ? object._polygons : undefined;
  if (!Array.isArray(polygons)) return null;
  return polygons.map((ring) => {
    if (!Array.isArray(ring)) return [];
    const points = [];
    for (const point of ring) {
      if (Array.isArray(point) && point.length >= 2) points.push([jsonNumber(point[0]), jsonNumber(point[1])]);
    }
    return points;
  });
}

// The outline offset by `size.offset` when its magnitude exceeds 1e-9 (round joins, `segments`
// for them); the outline given is used up.
export function grownBySizeOffset(outline, object, segments) {
  const offset = numberOf(member(object, 'size', 'offset'), 0);
  if (!(Math.abs(offset) > 1e-9) || outline.isEmpty()) return outline;
  try {
    return roundOffset(outline, offset, segments);
  } finally {
    outline.delete();
  }
}

function engravedSolid(turnOver) {
  return (pipeline, object) => {
    const { wasm } = pipeline;
    const rings = ringsOfPolygons(object);
    const usable = rings === null ? [] : rings.filter((ring) => ring.length > 2);
    if (usable.length === 0) return emptySolid(wasm);
    const height = numberAtLeast(member(object, 'size', 'z'), 3, 0.001);
    return scoped((scope) => {
      const outline = scope.add(grownBySizeOffset(polygonSet(wasm, usable), object, 0));
      const solid = extrudeOutline(wasm, outline, height);
      if (!turnOver || solid.isEmpty()) return solid;
      const turned = scope.add(scope.add(solid)._Rotate(180, 0, 0));
      return turned._Translate({ x: 0, y: 0, z: height });
    });
  };
}

export const ENGRAVED_SOLIDS = {
  text: engravedSolid(true),
  svg: engravedSolid(false),
};
