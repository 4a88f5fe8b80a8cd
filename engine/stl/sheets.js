// Imported meshes with edges that more than two triangles share: two parts of a model that touch
// along an edge (a printer's bed mesh may have a few). The library takes such a mesh, but pairs the
// triangles at those edges by its own order and can join the parts wrongly, measuring another
// volume than the file's; and however it pairs them, a file written from it has the edge at one
// place again, where slicers pair its triangles by their order in the file and may flip facets.
//
// `separatedSheets` pairs the triangles around each such edge as the solid they bound needs it:
// in their order around the edge, each triangle that runs the edge backwards bounds, together with
// the next one (which runs it forwards), one wedge of material. Every vertex of such an edge then
// gets one copy per group of its triangles that hang together across their paired edges (one copy
// per part that meets there), and each copy moves by a tiny distance into its own part, along the
// part's inward normal there. The parts then no longer touch: every edge has two triangles, in the
// solid and in every file made from it. The distance, a ten-thousandth of a millimetre or a
// millionth of the mesh's extent when that is more, stays far below what a printer makes
// and far above what a file's 32-bit numbers round away.
//
// A mesh whose triangles at such an edge cannot be paired so (an odd number, or two neighbours
// that run the edge the same way) is left as it is.

const SMALLEST_GAP = 1e-4;
const RELATIVE_GAP = 1e-6;

// The keys of the edges that more than two triangles share (lower vertex × vertexCount + higher).
function crowdedEdges(triVerts, vertexCount) {
  const keys = new Float64Array(triVerts.length);
  for (let t = 0; t < triVerts.length; t += 3) {
    for (let k = 0; k < 3; k++) {
      const a = triVerts[t + k];
      const b = triVerts[t + ((k + 1) % 3)];
      keys[t + k] = a < b ? a * vertexCount + b : b * vertexCount + a;
    }
  }
  const sorted = keys.slice().sort();
  const crowded = new Set();
  for (let i = 0; i + 2 < sorted.length; i++) {
    if (sorted[i] === sorted[i + 2]) crowded.add(sorted[i]);
  }
  return { keys, crowded };
}

// The corner after corner h in its triangle, and the one after that.
const nextCorner = (h) => h - (h % 3) + ((h % 3) + 1) % 3;
const thirdCorner = (h) => h - (h % 3) + ((h % 3) + 2) % 3;

function point(positions, v) {
  return [positions[3 * v], positions[3 * v + 1], positions[3 * v + 2]];
}

const minus = (p, q) => [p[0] - q[0], p[1] - q[1], p[2] - q[2]];
const dot = (p, q) => p[0] * q[0] + p[1] * q[1] + p[2] * q[2];
const cross = (p, q) => [p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2], p[0] * q[1] - p[1] * q[0]];

function unit(p) {
  const length = Math.sqrt(dot(p, p));
  return length > 0 ? [p[0] / length, p[1] / length, p[2] / length] : null;
}

// Pairs of half-edges {backward, forward} around one crowded edge, each half-edge the index of a
// triangle corner (3 t + k, the edge from corner k to corner k + 1); null when they cannot be
// paired.
function pairsAround(halfEdges, triVerts, positions) {
  const first = halfEdges[0];
  const a = Math.min(triVerts[first], triVerts[nextCorner(first)]);
  const b = Math.max(triVerts[first], triVerts[nextCorner(first)]);
  const origin = point(positions, a);
  const along = unit(minus(point(positions, b), origin));
  if (!along) return null;
  const helper = Math.abs(along[0]) < 0.9 ? [1, 0, 0] : [0, 1, 0];
  const e1 = unit(cross(along, helper));
  const e2 = cross(along, e1);
  const around = halfEdges.map((h) => {
    const w = minus(point(positions, triVerts[thirdCorner(h)]), origin);
    return { h, forward: triVerts[h] === a, angle: Math.atan2(dot(w, e2), dot(w, e1)) };
  }).sort((p, q) => p.angle - q.angle);
  if (around.length % 2 !== 0) return null;
  const pairs = [];
  for (let i = 0; i < around.length; i++) {
    if (around[i].forward) continue;
    const next = around[(i + 1) % around.length];
    if (!next.forward) return null;
    pairs.push({ backward: around[i].h, forward: next.h });
  }
  return pairs.length * 2 === around.length ? pairs : null;
}

function unionFind(size) {
  const parent = new Int32Array(size);
  for (let i = 0; i < size; i++) parent[i] = i;
  const find = (i) => {
    while (parent[i] !== i) {
      parent[i] = parent[parent[i]];
      i = parent[i];
    }
    return i;
  };
  return { find, join: (i, j) => { parent[find(i)] = find(j); } };
}

// The corner of triangle t (its first corner's index) at vertex v.
function cornerAt(triVerts, t, v) {
  for (let k = 0; k < 3; k++) if (triVerts[t + k] === v) return t + k;
  return -1;
}

// {vertProperties, triVerts} with the parts that meet at crowded edges moved apart, or null when
// the mesh has no crowded edge or its triangles there cannot be paired.
export function separatedSheets(vertProperties, triVerts) {
  const vertexCount = Math.floor(vertProperties.length / 3);
  const { keys, crowded } = crowdedEdges(triVerts, vertexCount);
  if (crowded.size === 0) return null;

  // The half-edges of each crowded edge, and the vertices on them.
  const crowdedHalfEdges = new Map();
  const touching = new Set();
  for (let h = 0; h < keys.length; h++) {
    if (!crowded.has(keys[h])) continue;
    if (!crowdedHalfEdges.has(keys[h])) crowdedHalfEdges.set(keys[h], []);
    crowdedHalfEdges.get(keys[h]).push(h);
    touching.add(triVerts[h]);
  }

  // Corners at those vertices hang together across the edges their triangles share: paired as
  // above at crowded edges, plainly at the others.
  const corners = unionFind(triVerts.length);
  const edgesNear = new Map();
  for (let h = 0; h < keys.length; h++) {
    if (crowded.has(keys[h]) || !(touching.has(triVerts[h]) || touching.has(triVerts[nextCorner(h)]))) continue;
    if (!edgesNear.has(keys[h])) edgesNear.set(keys[h], []);
    edgesNear.get(keys[h]).push(h);
  }
  const joinAcross = (h, g) => {
    for (const v of [triVerts[h], triVerts[nextCorner(h)]]) {
      if (touching.has(v)) corners.join(cornerAt(triVerts, h - (h % 3), v), cornerAt(triVerts, g - (g % 3), v));
    }
  };
  for (const halfEdges of edgesNear.values()) if (halfEdges.length === 2) joinAcross(halfEdges[0], halfEdges[1]);
  for (const halfEdges of crowdedHalfEdges.values()) {
    const pairs = pairsAround(halfEdges, triVerts, vertProperties);
    if (!pairs) return null;
    for (const { backward, forward } of pairs) joinAcross(backward, forward);
  }

  // One vertex per group of corners at a touching vertex; where a vertex has more than one group,
  // each group's copy moves into its part.
  const groupsOf = new Map();
  const groupOfRoot = new Map();
  for (let c = 0; c < triVerts.length; c++) {
    const v = triVerts[c];
    if (!touching.has(v)) continue;
    const root = corners.find(c);
    let group = groupOfRoot.get(root);
    if (!group) {
      group = [];
      groupOfRoot.set(root, group);
      if (!groupsOf.has(v)) groupsOf.set(v, []);
      groupsOf.get(v).push(group);
    }
    group.push(c);
  }
  const gap = gapOf(vertProperties);
  const positions = Array.from(vertProperties);
  const copies = new Uint32Array(triVerts);
  for (const [v, groups] of groupsOf) {
    if (groups.length < 2) continue;
    const origin = point(vertProperties, v);
    groups.forEach((group, i) => {
      const index = i === 0 ? v : positions.length / 3;
      const inward = inwardOf(group, triVerts, vertProperties) || [0, 0, 0];
      for (let axis = 0; axis < 3; axis++) positions[3 * index + axis] = origin[axis] + gap * inward[axis];
      for (const c of group) copies[c] = index;
    });
  }
  return { vertProperties: Float32Array.from(positions), triVerts: copies };
}

// The inward direction at a vertex of one part: against the sum of its triangles' area normals.
function inwardOf(corners, triVerts, positions) {
  const sum = [0, 0, 0];
  for (const c of corners) {
    const t = c - (c % 3);
    const [p, q, r] = [0, 1, 2].map((k) => point(positions, triVerts[t + k]));
    const normal = cross(minus(q, p), minus(r, p));
    for (let axis = 0; axis < 3; axis++) sum[axis] -= normal[axis];
  }
  return unit(sum);
}

function gapOf(positions) {
  let extent = 0;
  for (let i = 0; i < positions.length; i++) extent = Math.max(extent, Math.abs(positions[i]));
  return Math.max(SMALLEST_GAP, RELATIVE_GAP * extent);
}
