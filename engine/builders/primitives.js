// Solids from a few numbers: box or frustum, cylinder and cone, sphere, torus and the right-triangle
// prism. Sizes are millimetres, z is up; degenerate sizes give what the library makes of them,
// which is the empty solid.

import { scoped } from '../memory/scope.js';
import { outlineFromRings } from '../outline/outlines.js';
import { solidOrEmpty } from '../solid/solidFromMesh.js';
import { extrudeOutline, revolveOutline } from '../solid/solids.js';
import { circularSegments } from './segments.js';

// The frustum's eight corners as bottom (0..3) and top (4..7) rows; the triangles face outwards.
const FRUSTUM_TRIANGLES = [
  0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
  2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5,
];

function frustum(wasm, x, y, z, inset, centre) {
  const hx = x / 2;
  const hy = y / 2;
  const r = Math.min(inset, Math.max(0, Math.min(x, y) / 2 - 0.002));
  const corners = [
    [-hx, -hy, 0], [hx, -hy, 0], [-hx, hy, 0], [hx, hy, 0],
    [r - hx, r - hy, z], [hx - r, r - hy, z], [r - hx, hy - r, z], [hx - r, hy - r, z],
  ];
  return scoped((scope) => {
    const solid = scope.add(solidOrEmpty(wasm, {
      numProp: 3, vertProperties: Float32Array.from(corners.flat()), triVerts: Uint32Array.from(FRUSTUM_TRIANGLES),
    }));
    const turned = scope.add(solid._Rotate(0, 0, 180));
    const placed = turned._Translate({ x: hx, y: hy, z: 0 });
    if (!centre) return placed;
    scope.add(placed);
    return placed._Translate({ x: -hx, y: -hy, z: 0 });
  });
}

// A box from the origin (or centred on all axes), or with a top inset r > 0 a frustum whose top is
// r smaller on every side, centred in x and y only and always standing on z = 0.
export function cube(wasm, x, y, z, inset, centre) {
  if (!(inset > 0)) return wasm._Cube({ x, y, z }, centre);
  return frustum(wasm, x, y, z, inset, centre);
}

// A cylinder of diameter d and height h whose top diameter is d - tapering (a cone at 0 or below).
export function cylinder(wasm, d, h, tapering, segments) {
  return wasm._Cylinder(h, d / 2, Math.max(0, (d - tapering) / 2), circularSegments(segments), false);
}

export function cone(wasm, d, h, segments) {
  return wasm._Cylinder(h, d / 2, 0, circularSegments(segments), false);
}

export function sphere(wasm, d, segments) {
  return wasm._Sphere(d / 2, circularSegments(segments));
}

// A circle of the tube diameter at distance D / 2 from the z axis, revolved all the way round.
export function torus(wasm, majorDiameter, tubeDiameter, segments) {
  const count = circularSegments(segments);
  return scoped((scope) => {
    const circle = scope.add(wasm._Circle(tubeDiameter / 2, count));
    const placed = scope.add(circle._Translate({ x: majorDiameter / 2, y: 0 }));
    return revolveOutline(wasm, placed, count);
  });
}

// Legs along +x (width) and +z (height), depth along +y.
export function trianglePrism(wasm, width, height, depth) {
  return scoped((scope) => {
    const outline = scope.add(outlineFromRings(wasm, [[[0, 0], [0, -height], [width, 0]]]));
    const prism = scope.add(extrudeOutline(wasm, outline, depth));
    return prism._Rotate(-90, 0, 0);
  });
}

