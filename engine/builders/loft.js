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
import { ringsOf, signedArea, triangulateRing, triangulateRings } from '../outline/outlines.js';
import { withoutTouches } from '../outline/touches.js';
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

// Index triples of the flat region between an outer ring and an inner ring lying inside it, both
// counter-clockwise: indices below outer.length are outer points, the rest inner points. Null when
// the library does not cover the region with one triangle per point, as a ring with one hole has.
function annulusTriangles(wasm, outer, inner) {
  const triangles = triangulateRings(wasm, [outer, [...inner].reverse()]);
  if (!triangles || triangles.length !== outer.length + inner.length) return null;
  const last = outer.length + inner.length - 1;
  return triangles.map((triangle) => triangle.map((k) => (k < outer.length ? k : outer.length + last - k)));
}

class LoftMesh {
  constructor() {
    this.positions = [];
    this.triangles = [];
  }

  // The bottom ring at z = 0 and the top ring moved and tilted; the index of the first point.
  addRings(bottom, top, height, ox, oy, tilt) {
    const base = this.positions.length / 3;
    const cos = Math.cos(tilt);
    const sin = Math.sin(tilt);
    for (const [x, y] of bottom) this.positions.push(x, y, 0);
    for (const [x, y] of top) this.positions.push(ox + x, cos * (oy + y), height + sin * (oy + y));
    return base;
  }

  // The walls between the rings of n points each starting at `base`, facing out, or in when
  // `inwards` (the walls of a hollow's inside).
  addWalls(base, n, inwards) {
    for (let i = 0; i < n; i++) {
      const next = (i + 1) % n;
      if (inwards) this.triangles.push(base + i, base + n + next, base + next, base + i, base + n + i, base + n + next);
      else this.triangles.push(base + i, base + next, base + n + next, base + i, base + n + next, base + n + i);
    }
  }

  // Counter-clockwise index triples as a face of the mesh: facing up, or down when `down`.
  addFace(triangles, indexOf, down) {
    for (const [a, b, c] of triangles) {
      if (down) this.triangles.push(indexOf(a), indexOf(c), indexOf(b));
      else this.triangles.push(indexOf(a), indexOf(b), indexOf(c));
    }
  }

  // Walls and caps between a counter-clockwise bottom ring and the top ring of as many points.
  addTube(wasm, { bottom, top }, height, ox, oy, tilt) {
    const n = bottom.length;
    const base = this.addRings(bottom, top, height, ox, oy, tilt);
    this.addFace(capTriangles(wasm, bottom), (k) => base + k, true);
    this.addWalls(base, n, false);
    this.addFace(capTriangles(wasm, top), (k) => base + n + k, false);
  }

  // The tube of `outer` less the tube of `inner` inside it, joined by flat rings at both ends; false
  // when the library cannot triangulate such a ring.
  addHollowTube(wasm, outer, inner, height, ox, oy, tilt) {
    const bottomRing = annulusTriangles(wasm, outer.bottom, inner.bottom);
    const topRing = annulusTriangles(wasm, outer.top, inner.top);
    if (!bottomRing || !topRing) return false;
    const n = outer.bottom.length;
    const m = inner.bottom.length;
    const outerBase = this.addRings(outer.bottom, outer.top, height, ox, oy, tilt);
    const innerBase = this.addRings(inner.bottom, inner.top, height, ox, oy, tilt);
    this.addWalls(outerBase, n, false);
    this.addWalls(innerBase, m, true);
    this.addFace(bottomRing, (k) => (k < n ? outerBase + k : innerBase + k - n), true);
    this.addFace(topRing, (k) => (k < n ? outerBase + n + k : innerBase + m + k - n), false);
    return true;
  }

  solid(wasm) {
    if (this.positions.length === 0 || this.triangles.length === 0) return emptySolid(wasm);
    return solidOrEmpty(wasm, { numProp: 3, vertProperties: Float32Array.from(this.positions), triVerts: Uint32Array.from(this.triangles) });
  }
}

// The outline's polygons of three points or more, largest (by absolute area) first; where the
// outline touches itself it is cut open first, as for every solid made from an outline.
function polygonsBySize(wasm, outline) {
  return scoped((scope) => withoutTouches(wasm, scope.add(outline._Simplify(1e-9)), ringsOf))
    .filter((ring) => ring.length >= 3)
    .map((ring) => ({ ring, area: signedArea(ring) }))
    .sort((a, b) => Math.abs(b.area) - Math.abs(a.area));
}

// The paired rings of the two outlines, each pair with as many points below as above, both
// counter-clockwise and the top turned to the bottom: { outer: [...], holes: [...] }.
function loftTubes(wasm, bottom, top, ox, oy) {
  const lower = polygonsBySize(wasm, bottom);
  const upper = polygonsBySize(wasm, top);
  const tubes = { outer: [], holes: [] };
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
    (hole ? tubes.holes : tubes.outer).push({ bottom: a, top: alignedTop(a, b, ox, oy) });
  }
  return tubes;
}

const flat = (outline) => outline.isEmpty();

function tubesSolid(wasm, tubes, height, ox, oy, tilt) {
  const outer = new LoftMesh();
  const holes = new LoftMesh();
  for (const tube of tubes.outer) outer.addTube(wasm, tube, height, ox, oy, tilt);
  for (const tube of tubes.holes) holes.addTube(wasm, tube, height, ox, oy, tilt);
  return scoped((scope) => {
    const solid = outer.solid(wasm);
    if (holes.positions.length === 0 || solid.isEmpty()) return solid;
    scope.add(solid);
    return solid.subtract(scope.add(holes.solid(wasm)));
  });
}

export function loft(wasm, bottom, top, height, ox, oy, tiltDegrees) {
  if (flat(bottom) || flat(top) || !(height > 0)) return emptySolid(wasm);
  return tubesSolid(wasm, loftTubes(wasm, bottom, top, ox, oy), height, ox, oy, (tiltDegrees * Math.PI) / 180);
}

// Heights at which a hollow's inner tube is checked to lie inside its outer one.
const CHECKED_LEVELS = 8;

// Whether the solid `inner` lies inside `outer` at every checked height from 0 to `top`: nothing of
// its cut is left once the cut of `outer` is taken away.
function liesInside(inner, outer, top) {
  return scoped((scope) => {
    for (let k = 0; k < CHECKED_LEVELS; k++) {
      const z = (top * (k + 0.5)) / CHECKED_LEVELS;
      const innerCut = scope.add(inner.slice(z));
      const outside = scope.add(innerCut.subtract(scope.add(outer.slice(z))));
      if (outside.area() > 1e-9 * Math.max(1, innerCut.area())) return false;
    }
    return true;
  });
}

// The loft of (bottom, top) with a wall: its outlines offset inwards give (innerBottom, innerTop)
// and the loft of those is cut from it; offset outwards (`grown`) they give the loft around it, from
// which it is cut. An empty loft stays empty, and an empty offset loft leaves the loft as it is.
//
// Where both lofts are single tubes and the inner one lies inside the outer one, the hollow is
// meshed directly, walls and end rings, which gives the solid of the subtraction without running
// it: the library's Boolean of two such tubes costs far more than building them, as their caps lie
// in the same planes and are triangulated into long slivers.
export function hollowLoft(wasm, bottom, top, offsetBottom, offsetTop, height, ox, oy, tiltDegrees, grown) {
  if (flat(bottom) || flat(top) || !(height > 0)) return emptySolid(wasm);
  const tilt = (tiltDegrees * Math.PI) / 180;
  const tubes = loftTubes(wasm, bottom, top, ox, oy);
  return scoped((scope) => {
    const solid = scope.add(tubesSolid(wasm, tubes, height, ox, oy, tilt));
    if (solid.isEmpty() || flat(offsetBottom) || flat(offsetTop)) return scope.keep(solid);
    const offsetTubes = loftTubes(wasm, offsetBottom, offsetTop, ox, oy);
    const offsetSolid = scope.add(tubesSolid(wasm, offsetTubes, height, ox, oy, tilt));
    if (offsetSolid.isEmpty()) return scope.keep(solid);
    const [outer, inner] = grown ? [offsetSolid, solid] : [solid, offsetSolid];
    const [outerTubes, innerTubes] = grown ? [offsetTubes, tubes] : [tubes, offsetTubes];
    const single = (both) => both.outer.length === 1 && both.holes.length === 0;
    if (single(outerTubes) && single(innerTubes) && liesInside(inner, outer, height)) {
      const mesh = new LoftMesh();
      if (mesh.addHollowTube(wasm, outerTubes.outer[0], innerTubes.outer[0], height, ox, oy, tilt)) {
        const hollow = mesh.solid(wasm);
        if (!hollow.isEmpty()) return hollow;
        hollow.delete();
      }
    }
    return outer.subtract(inner);
  });
}
