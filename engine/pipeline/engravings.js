// Text and drawing objects. Their outlines are made by the page, which knows the fonts and the
// drawing format, and arrive as the transient `_polygons` member in one of three forms:
//
//   a list of rings, each a list of [x, y] points;
//   flat rings {coords, offsets}: the x and y of every point one after another, and the index of
//     each ring's first point followed by the point count (lists, or typed arrays);
//   {outline: i}: the i-th flat rings of the outlines handed to the pipeline with the document
//     (`setOutlines`). A long text has millions of points; this way the page hands their arrays on
//     as they are instead of writing them into the document's text.
//
// Text comes in its glyph frame (y pointing down), drawings with y up.
//
// As solids both are extruded by `size.z`; the text is then turned over about the x axis and
// lifted, which makes it read upright and keeps it between z = 0 and the height. As outlines
// (ResolveOutline) the text is mirrored in y instead.

import { polygonSet } from '../builders/flatShapes.js';
import { isRecord, jsonInteger, jsonNumber, member, numberAtLeast, numberOf } from '../document/values.js';
import { scoped } from '../memory/scope.js';
import { roundOffset } from '../outline/outlines.js';
import { emptySolid } from '../solid/solidFromMesh.js';
import { extrudeOutline } from '../solid/solids.js';

const isList = (value) => Array.isArray(value) || ArrayBuffer.isView(value);

// The rings of flat rings, or null when they are not two lists. A ring whose points lie outside
// the coordinates ends the evaluation with a TypeError, as a point that is no number does.
function flatRings(flat) {
  const { coords, offsets } = flat;
  if (!isList(coords) || !isList(offsets)) return null;
  const pointCount = Math.floor(coords.length / 2);
  const rings = [];
  for (let r = 0; r + 1 < offsets.length; r++) {
    const start = jsonInteger(offsets[r]);
    const end = jsonInteger(offsets[r + 1]);
    if (start < 0 || end > pointCount) throw new TypeError(`ring ${r} runs outside the ${pointCount} points`);
    const points = [];
    for (let p = start; p < end; p++) points.push([jsonNumber(coords[2 * p]), jsonNumber(coords[2 * p + 1])]);
    rings.push(points);
  }
  return rings;
}

// The rings of `_polygons` as lists of [x, y] points, or null when it holds none; `outlines` are
// the flat rings handed to the pipeline. In the list form, points that are not lists of at least
// two entries are left out; the entries themselves must be numbers (a text there ends the
// evaluation with a TypeError).
export function ringsOfPolygons(object, outlines) {
  let polygons = isRecord(object) ? object._polygons : undefined;
  if (isRecord(polygons) && Object.hasOwn(polygons, 'outline')) {
    const index = polygons.outline;
    const known = Number.isInteger(index) && Array.isArray(outlines) && index >= 0 && index < outlines.length;
    polygons = known ? outlines[index] : undefined;
  }
  if (isRecord(polygons)) return flatRings(polygons);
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
    const rings = ringsOfPolygons(object, pipeline.outlines);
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
