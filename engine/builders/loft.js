// The loft: a solid whose walls run straight from a bottom outline at z = 0 to a top outline at
// height h, the top moved by (ox, oy) and then tilted about the x axis.
//
// The polygons of both outlines are paired by size (largest first; the rest of the longer list is
// ignored) and each pair becomes a ring of walls between two rings of equally many points: when
// the point counts have a small common multiple (up to 2048), every edge is cut so both rings get
// that many points; otherwise both are resampled to 512 points evenly along their length. The top
// ring is turned so that its points sit as close as possible above the bottom ones.
//
// Pairs of holes (clockwise polygons) are built the same way as solids of their own and cut from
// the pairs of outer polygons, and every cap is triangulated by the library: the plain fan from the
// first point overlaps itself for rings that are not star-shaped from there, and a hole's walls and
// caps cannot be joined into one closed mesh with the outer polygon's.

import { scoped } from '../memory/scope.js';
import { ringsOf, signedArea, triangulateRing } from '../outline/outlines.js';
import { emptySolid, solidOrEmpty } from '../solid/solidFromMesh.js';

const MAX_COMMON_POINTS = 2048;
const RESAMPLED_POINTS = 512;

function gcd(a, b) {
  while (b !== 0) [a, b] = [b, a % b];
  return a;
}

// Each edge cut into `parts` equal pieces: its start point and the points between.
function subdivided(ring, parts) {
  const points = [];
  for (let i = 0; i < ring.length; i++) {
    const [x0, y0] = ring[i];
    const [x1, y1] = ring[(i + 1) % ring.length];
    for (let k = 0; k < parts; k++) points.push([x0 + ((x1 - x0) * k) / parts, y0 + ((y1 - y0) * k) / parts]);
  }
  return points;
}

// `count` points at equal distances along the closed ring, from its first point on.
function resampled(ring, count) {
  const lengths = ring.map(([x0, y0], i) => {
    const [x1, y1] = ring[(i + 1) % ring.length];
    return Math.hypot(x1 - x0, y1 - y0);
  });
  const total = lengths.reduce((sum, length) => sum + length, 0);
  if (!(total > 0)) return Array.from({ length: count }, () => [ring[0][0], ring[0][1]]);
  const points = [];
  let edge = 0;
  let edgeStart = 0;
  for (let k = 0; k < count; k++) {
    const at = (k * total) / count;
    while (edge < ring.length - 1 && edgeStart + lengths[edge] < at) edgeStart += lengths[edge++];
    const t = lengths[edge] > 0 ? Math.min(1, (at - edgeStart) / lengths[edge]) : 0;
    const [x0, y0] = ring[edge];
    const [x1, y1] = ring[(edge + 1) % ring.length];
    points.push([x0 + (x1 - x0) * t, y0 + (y1 - y0) * t]);
  }
  return points;
}

function matchedRings(a, b) {
  const g = gcd(a.length, b.length);
  const common = (a.length * b.length) / g;
  if (common <= MAX_COMMON_POINTS) return [subdivided(a, b.length / g), subdivided(b, a.length / g)];
  return [resampled(a, RESAMPLED_POINTS), resampled(b, RESAMPLED_POINTS)];
}

// The top ring turned by the shift k that puts its moved points closest to the bottom's (the
// first such k on ties).
function alignedTop(bottom, top, ox, oy) {
  const n = bottom.length;
  let bestShift = 0;
  let bestCost = Infinity;
  for (let k = 0; k < n; k++) {
    let cost = 0;
    for (let i = 0; i < n && cost < bestCost; i++) {
      const [bx, by] = top[(i + k) % n];
      const dx = bx + ox - bottom[i][0];
      const dy = by + oy - bottom[i][1];
      cost += dx * dx + dy * dy;
    }
    if (cost < bestCost) {
      bestCost = cost;
      bestShift = k;
    }
  }
  return top.map((_, i) => top[(i + bestShift) % n]);
}

// Index triples of a ring's cap, counter-clockwise; the fan from the first point when the library
// cannot triangulate the ring.
function capTriangles(wasm, ring) {
  const triangles = triangulateRing(wasm, ring);
  if (triangles) return triangles;
  const fan = [];
  for (let i = 0; i + 2 < ring.length; i++) fan.push([0, i + 1, i + 2]);
  return fan;
}

class LoftMesh {
  constructor() {
    this.positions = [];
    this.triangles = [];
  }

  // Walls and caps between a counter-clockwise bottom ring and the top ring of as many points.
  addTube(wasm, bottom, top, height, ox, oy, tilt) {
    const n = bottom.length;
    const base = this.positions.length / 3;
    const cos = Math.cos(tilt);
    const sin = Math.sin(tilt);
    for (const [x, y] of bottom) this.positions.push(x, y, 0);
    for (const [x, y] of top) this.positions.push(ox + x, cos * (oy + y), height + sin * (oy + y));
    for (const [a, b, c] of capTriangles(wasm, bottom)) this.triangles.push(base + a, base + c, base + b);
    for (let i = 0; i < n; i++) {
      const next = (i + 1) % n;
      this.triangles.push(base + i, base + next, base + n + next, base + i, base + n + next, base + n + i);
    }
    for (const [a, b, c] of capTriangles(wasm, top)) this.triangles.push(base + n + a, base + n + b, base + n + c);
  }

  solid(wasm) {
    if (this.positions.length === 0 || this.triangles.length === 0) return emptySolid(wasm);
    return solidOrEmpty(wasm, { numProp: 3, vertProperties: Float32Array.from(this.positions), triVerts: Uint32Array.from(this.triangles) });
  }
}

// The outline's polygons of three points or more, largest (by absolute area) first.
function polygonsBySize(outline) {
  return scoped((scope) => ringsOf(scope.add(outline._Simplify(1e-9))))
    .filter((ring) => ring.length >= 3)
    .map((ring) => ({ ring, area: signedArea(ring) }))
    .sort((a, b) => Math.abs(b.area) - Math.abs(a.area));
}

export function loft(wasm, bottom, top, height, ox, oy, tiltDegrees) {
  if (bottom.isEmpty() || top.isEmpty() || !(height > 0)) return emptySolid(wasm);
  const lower = polygonsBySize(bottom);
  const upper = polygonsBySize(top);
  const tilt = (tiltDegrees * Math.PI) / 180;
  const outer = new LoftMesh();
  const holes = new LoftMesh();
  for (let i = 0; i < Math.min(lower.length, upper.length); i++) {
    let a = lower[i].ring;
    let b = upper[i].ring;
    if (lower[i].area * upper[i].area < 0) b = [...b].reverse();
    [a, b] = matchedRings(a, b);
    if (a.length < 2 || a.length !== b.length) continue;
    const hole = lower[i].area < 0;
    if (hole) {
      a.reverse();
      b.reverse();
    }
    (hole ? holes : outer).addTube(wasm, a, alignedTop(a, b, ox, oy), height, ox, oy, tilt);
  }
  return scoped((scope) => {
    const solid = outer.solid(wasm);
    if (holes.positions.length === 0 || solid.isEmpty()) return solid;
    scope.add(solid);
    return solid.subtract(scope.add(holes.solid(wasm)));
  });
}
