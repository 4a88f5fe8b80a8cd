// Facts about solids (`CSG`) and outlines (`CAG`) of the CSG library for tests: volume, bounds,
// colours, the pieces a solid falls into, and the rings of an outline. Exact tessellations are the
// library's business; tests assert on these facts instead.
import assert from 'node:assert/strict';

const round = (value) => Math.round(value * 1e6) / 1e6 + 0;

// Signed volume by the divergence theorem: positive for outward-facing polygons.
export function volume(solid) {
  let sum = 0;
  for (const polygon of solid.polygons) {
    const [a, ...rest] = polygon.vertices.map((vertex) => vertex.pos);
    for (let i = 0; i + 1 < rest.length; i++) sum += a.dot(rest[i].cross(rest[i + 1]));
  }
  return sum / 6;
}

// [[minX, minY, minZ], [maxX, maxY, maxZ]] rounded to 1e-6, or null for an empty solid.
export function bounds(solid) {
  if (solid.polygons.length === 0) return null;
  const [min, max] = solid.getBounds();
  return [[round(min.x), round(min.y), round(min.z)], [round(max.x), round(max.y), round(max.z)]];
}

// The distinct polygon colours, as texts ("null" for polygons without one).
export function colours(solid) {
  return [...new Set(solid.polygons.map((polygon) => JSON.stringify(polygon.shared.color)))];
}

// The pieces of a solid that share no vertex with each other, each by the centre of its bounds,
// sorted by x, then y, then z.
export function pieceCentres(solid) {
  const key = (pos) => `${round(pos.x)},${round(pos.y)},${round(pos.z)}`;
  const parent = new Map();
  const find = (k) => {
    while (parent.get(k) !== k) k = parent.get(k);
    return k;
  };
  for (const polygon of solid.polygons) {
    const keys = polygon.vertices.map((vertex) => key(vertex.pos));
    for (const k of keys) if (!parent.has(k)) parent.set(k, k);
    for (const k of keys.slice(1)) parent.set(find(k), find(keys[0]));
  }
  const pieces = new Map();
  for (const polygon of solid.polygons) {
    for (const vertex of polygon.vertices) {
      const root = find(key(vertex.pos));
      const box = pieces.get(root) || { min: [Infinity, Infinity, Infinity], max: [-Infinity, -Infinity, -Infinity] };
      ['x', 'y', 'z'].forEach((axis, i) => {
        box.min[i] = Math.min(box.min[i], vertex.pos[axis]);
        box.max[i] = Math.max(box.max[i], vertex.pos[axis]);
      });
      pieces.set(root, box);
    }
  }
  return [...pieces.values()]
    .map((box) => box.min.map((low, i) => round((low + box.max[i]) / 2)))
    .sort((a, b) => a[0] - b[0] || a[1] - b[1] || a[2] - b[2]);
}

// The outline's rings as lists of [x, y] (rounded), through the library's outline paths.
export function rings(outline) {
  return outline.getOutlinePaths().map((path) => path.points.map((point) => [round(point.x), round(point.y)]));
}

// [[minX, minY], [maxX, maxY]] of an outline, or null when it has no sides.
export function outlineBounds(outline) {
  if (outline.sides.length === 0) return null;
  const [min, max] = outline.getBounds();
  return [[round(min.x), round(min.y)], [round(max.x), round(max.y)]];
}

export function assertClose(actual, expected, tolerance = 1e-6, message) {
  assert.ok(Math.abs(actual - expected) <= tolerance, `${message ? message + ': ' : ''}${actual} is not within ${tolerance} of ${expected}`);
}

// The area of a regular polygon of n sides inscribed in a circle of radius r.
export function regularPolygonArea(n, r) {
  return (n / 2) * r * r * Math.sin((2 * Math.PI) / n);
}
