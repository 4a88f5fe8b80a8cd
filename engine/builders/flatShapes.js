// Flat outlines from numbers, points and other outlines, and the cut of a solid at a height. All
// lie in the x-y plane; degenerate input gives the empty outline.

import { scoped } from '../memory/scope.js';
import { differenceOutlines, emptyOutline, intersectOutlines, outlineFromRings, roundOffset, unionOutlines } from '../outline/outlines.js';
import { circularSegments, offsetSegments } from './segments.js';

// A centred rectangle; with a corner radius of at least 0.01 (limited to half the smaller side
// less 0.002) its corners are circular.
//
// The corners are made by offsetting the smaller rectangle by the radius. (Pushing that outline
// through a thin extrusion refined to 0.5 mm edges and projecting it back, then simplifying with
// 1e-9, gives the same points again at the cost of seconds per rectangle, so the offset outline is
// simplified directly.)
export function rectangle(wasm, x, y, radius, segments) {
  const limit = Math.max(0, Math.min(x, y) / 2 - 0.002);
  let r = Math.min(radius, limit);
  if (!(r >= 0.01)) r = 0;
  if (r === 0) return wasm._Square({ x, y }, true);
  const count = offsetSegments(segments);
  return scoped((scope) => {
    const inner = scope.add(wasm._Square({ x: Math.max(0.001, x - 2 * r), y: Math.max(0.001, y - 2 * r) }, true));
    const rounded = scope.add(roundOffset(inner, r, count));
    return rounded._Simplify(1e-9);
  });
}

export function circle(wasm, diameter, segments) {
  return wasm._Circle(diameter / 2, circularSegments(segments));
}

// A right triangle with its legs on the axes, or with a top width c > 0 a right trapezoid.
export function triangle2D(wasm, width, height, topWidth) {
  const ring = topWidth > 0 ? [[0, 0], [width, 0], [topWidth, height], [0, height]] : [[0, 0], [width, 0], [0, height]];
  return outlineFromRings(wasm, [ring]);
}

// The first two numbers of each point; shorter points are left out.
function pointsOf(list) {
  const points = [];
  for (const point of list) if (point.length >= 2) points.push([point[0], point[1]]);
  return points;
}

export function polygon2D(wasm, pointLists) {
  const points = pointsOf(pointLists);
  return points.length === 0 ? emptyOutline(wasm) : outlineFromRings(wasm, [points]);
}

// One outline of many polygons (text glyphs, drawings); polygons of fewer than three points are
// dropped. A drawing's scale other than exactly 1 scales the result.
export function polygonSet(wasm, polygons, scale = 1.0) {
  const rings = polygons.map(pointsOf).filter((ring) => ring.length >= 3);
  if (rings.length === 0) return emptyOutline(wasm);
  const outline = outlineFromRings(wasm, rings);
  if (scale === 1.0) return outline;
  try {
    return outline._Scale({ x: scale, y: scale });
  } finally {
    outline.delete();
  }
}

export function union2D(wasm, outlines) {
  return unionOutlines(wasm, outlines);
}

// The first outline minus the union of the others (a copy of the first when there are none).
export function difference2D(wasm, first, others) {
  return differenceOutlines(wasm, first, others);
}

export function intersection2D(a, b) {
  return a._intersect(b);
}

// The outline with everything cut away that lies outside any one of the others (a copy of it when
// there are none).
export function intersectionWithAll(wasm, first, others) {
  return intersectOutlines(wasm, [first, ...others]);
}

export function scale2D(outline, x, y) {
  return outline._Scale({ x, y });
}

export function translate2D(outline, x, y) {
  return outline._Translate({ x, y });
}

export function rotate2D(outline, degrees) {
  return outline.rotate(degrees);
}

// Join types: 0 square, 1 round, 2 miter, 3 bevel; any other number means round. Bevel has no name
// in the library's script wrapper, so the offset goes through its direct call for every type.
export function offset2D(outline, delta, joinType, miterLimit, segments) {
  const join = joinType >= 0 && joinType <= 3 ? joinType : 1;
  return outline._Offset(delta, join, miterLimit, offsetSegments(segments));
}

// The cut of a solid at height z.
export function slice(wasm, solid, z) {
  if (solid.isEmpty()) return emptyOutline(wasm);
  return solid.slice(z);
}
