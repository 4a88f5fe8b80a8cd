// Outlines that touch themselves, made fit to become solids. An outline may touch itself at a
// point: two of its polygons meet at a corner, or a hole reaches its outer ring (a "life ring"
// drawn so). Its area is right, but a solid made from it has, where the outline touches, one
// vertical edge twice at the same place (or a wall that runs through an edge of another); the
// library keeps them apart, a file cannot: once written, four facets share that edge, or a facet
// without area lies along it, which slicers refuse as not manifold.
//
// `touchFree` finds such points (two corners of the outline's polygons at one position, as a file
// of 32-bit floats keeps it, or a corner lying on another edge) and cuts a tiny square out of the
// outline around each of them: what met there then ends a little before the point, and nothing
// else of the outline changes. The square's half side, a ten-thousandth of a millimetre or a
// millionth of the outline's extent when that is more, stays far below what a printer makes and
// far above what the file's numbers round away. Outlines that touch nowhere are used as they are.

import { differenceOutlines, outlineFromRings, ringsOf } from './outlines.js';

const SMALLEST_GAP = 1e-4;
const RELATIVE_GAP = 1e-6;
// How near to an edge a corner counts as on it, relative to the size of the coordinates: about what
// a 32-bit float keeps.
const ON_EDGE = 1e-7;

const float32Key = (x, y) => `${Math.fround(x)},${Math.fround(y)}`;

// Where the rings touch: corners at one position once written as 32-bit floats, and corners that
// lie on an edge of which they are no end (a hole reaching its outer ring between two corners).
export function touchPoints(rings) {
  const seen = new Set();
  const touching = new Map();
  for (const ring of rings) {
    for (const [x, y] of ring) {
      const key = float32Key(x, y);
      if (seen.has(key)) touching.set(key, [x, y]);
      seen.add(key);
    }
  }
  for (const point of cornersOnEdges(rings)) touching.set(float32Key(point[0], point[1]), point);
  return [...touching.values()];
}

// The corners that lie on an edge of which they are no end, found through a grid of cells over
// the outline: each edge is listed in the cells its box covers, each corner tested against the
// edges of its cell.
function cornersOnEdges(rings) {
  const points = rings.reduce((count, ring) => count + ring.length, 0);
  if (points === 0) return [];
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  for (const ring of rings) {
    for (const [x, y] of ring) {
      minX = Math.min(minX, x);
      minY = Math.min(minY, y);
      maxX = Math.max(maxX, x);
      maxY = Math.max(maxY, y);
    }
  }
  const extent = Math.max(maxX - minX, maxY - minY, 1e-9);
  const near = ON_EDGE * Math.max(1, Math.abs(minX), Math.abs(minY), Math.abs(maxX), Math.abs(maxY));
  const across = Math.max(1, Math.ceil(Math.sqrt(points)));
  const cell = extent / across;
  const cellOf = (value, low) => Math.min(across - 1, Math.max(0, Math.floor((value - low) / cell)));
  const cells = new Map();
  rings.forEach((ring, r) => {
    ring.forEach(([x0, y0], i) => {
      const [x1, y1] = ring[(i + 1) % ring.length];
      for (let cx = cellOf(Math.min(x0, x1) - near, minX); cx <= cellOf(Math.max(x0, x1) + near, minX); cx++) {
        for (let cy = cellOf(Math.min(y0, y1) - near, minY); cy <= cellOf(Math.max(y0, y1) + near, minY); cy++) {
          const key = cx * across + cy;
          if (!cells.has(key)) cells.set(key, []);
          cells.get(key).push([r, i]);
        }
      }
    });
  });
  const found = [];
  rings.forEach((ring, r) => {
    ring.forEach((point, i) => {
      const edges = cells.get(cellOf(point[0], minX) * across + cellOf(point[1], minY)) || [];
      const onEdge = edges.some(([s, j]) => {
        const other = rings[s];
        if (s === r && (j === i || (j + 1) % other.length === i)) return false;
        return liesInside(point, other[j], other[(j + 1) % other.length], near);
      });
      if (onEdge) found.push(point);
    });
  });
  return found;
}

// Whether the point lies on the edge from a to b, away from its ends, within `near`.
function liesInside([x, y], [ax, ay], [bx, by], near) {
  const dx = bx - ax;
  const dy = by - ay;
  const length = Math.hypot(dx, dy);
  if (!(length > 2 * near)) return false;
  const along = ((x - ax) * dx + (y - ay) * dy) / length;
  const across = Math.abs((x - ax) * dy - (y - ay) * dx) / length;
  return across <= near && along > near && along < length - near;
}

function gapOf(rings) {
  let extent = 0;
  for (const ring of rings) for (const [x, y] of ring) extent = Math.max(extent, Math.abs(x), Math.abs(y));
  return Math.max(SMALLEST_GAP, RELATIVE_GAP * extent);
}

// The outline with a tiny square cut out around each point where it touches itself, as a new
// outline; null when it touches itself nowhere (or the cut would leave nothing or still touch), so
// the caller keeps the one it has.
export function touchFree(wasm, outline) {
  if (outline.isEmpty()) return null;
  const rings = ringsOf(outline);
  const points = touchPoints(rings);
  if (points.length === 0) return null;
  const gap = gapOf(rings);
  const squares = outlineFromRings(wasm, points.map(([x, y]) => [[x - gap, y - gap], [x + gap, y - gap], [x + gap, y + gap], [x - gap, y + gap]]));
  let result;
  try {
    result = differenceOutlines(wasm, outline, [squares]);
  } finally {
    squares.delete();
  }
  if (!result.isEmpty() && touchPoints(ringsOf(result)).length === 0) return result;
  result.delete();
  return null;
}

// fn of the outline with its touches cut open (see `touchFree`), freed afterwards; of the outline
// itself when it touches nowhere.
export function withoutTouches(wasm, outline, fn) {
  const free = touchFree(wasm, outline);
  if (free === null) return fn(outline);
  try {
    return fn(free);
  } finally {
    free.delete();
  }
}
