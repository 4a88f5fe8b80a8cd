// Flat outlines (the library's CrossSection) to and from plain rings, and the list operations the
// builders share. The library's own script helpers for these leak: `toPolygons` keeps a copy of
// every ring in the heap, `extrude` and `revolve` the whole polygon list, and `triangulate` its
// result. The helpers here make and free those lists themselves.
//
// A ring is a list of [x, y] points; an outline's rings come in the library's polygon order.

const FILL_POSITIVE = 2;
const JOIN_ROUND = 1;

function rawOutlineConstructor(wasm) {
  return Object.getPrototypeOf(wasm.CrossSection.prototype).constructor;
}

export function emptyOutline(wasm) {
  return wasm._Square({ x: 0, y: 0 }, false);
}

// The library's polygon list of the rings; the caller frees it.
export function polygonList(wasm, rings) {
  const list = new wasm.Vector2_vec2();
  for (const ring of rings) {
    const points = new wasm.Vector_vec2();
    for (const [x, y] of ring) points.push_back({ x, y });
    list.push_back(points);
    points.delete();
  }
  return list;
}

// The outline of the rings taken together, filled where they wind positively (the library's
// default rule).
export function outlineFromRings(wasm, rings) {
  if (rings.length === 0) return emptyOutline(wasm);
  const OutlineConstructor = rawOutlineConstructor(wasm);
  const list = polygonList(wasm, rings);
  try {
    return new OutlineConstructor(list, FILL_POSITIVE);
  } finally {
    list.delete();
  }
}

function ringsOfPolygonList(list) {
  const rings = [];
  for (let i = 0; i < list.size(); i++) {
    const points = list.get(i);
    const ring = new Array(points.size());
    for (let j = 0; j < ring.length; j++) {
      const point = points.get(j);
      ring[j] = [point.x, point.y];
    }
    points.delete();
    rings.push(ring);
  }
  return rings;
}

export function ringsOf(outline) {
  const list = outline._ToPolygons();
  try {
    return ringsOfPolygonList(list);
  } finally {
    list.delete();
  }
}

// Runs fn on the outline's polygon list, freed afterwards.
export function withPolygons(outline, fn) {
  const list = outline._ToPolygons();
  try {
    return fn(list);
  } finally {
    list.delete();
  }
}

function outlineList(wasm, outlines) {
  const list = new wasm.Vector_crossSection();
  for (const outline of outlines) list.push_back(outline);
  return list;
}

function batch(wasm, name, outlines) {
  const list = outlineList(wasm, outlines);
  try {
    return wasm[name](list);
  } finally {
    list.delete();
  }
}

// The union of the outlines; the empty outline for none.
export function unionOutlines(wasm, outlines) {
  return outlines.length === 0 ? emptyOutline(wasm) : batch(wasm, '_crossSectionUnionN', outlines);
}

// The first outline minus all the others.
export function differenceOutlines(wasm, first, others) {
  return batch(wasm, '_crossSectionDifferenceN', [first, ...others]);
}

// What all the outlines share.
export function intersectOutlines(wasm, outlines) {
  return batch(wasm, '_crossSectionIntersectionN', outlines);
}

// The offset with round joins and a miter limit of 2, the form every outline growth of the engine
// uses.
export function roundOffset(outline, delta, segments) {
  return outline._Offset(delta, JOIN_ROUND, 2.0, segments);
}

// The signed area of a ring by the shoelace sum, closing edge included: positive for
// counter-clockwise rings, 0 for rings of fewer than two points.
export function signedArea(ring) {
  if (ring.length < 2) return 0;
  let sum = 0;
  for (let i = 0; i < ring.length; i++) {
    const [x0, y0] = ring[i];
    const [x1, y1] = ring[(i + 1) % ring.length];
    sum += x0 * y1 - x1 * y0;
  }
  return sum / 2;
}

// Triangles of the region the rings bound (counter-clockwise outer rings, clockwise holes) by the
// library's triangulator, as index triples into the rings' points taken one after the other.
export function triangulateRings(wasm, rings) {
  const list = polygonList(wasm, rings);
  let triangles;
  try {
    triangles = wasm._Triangulate(list, -1, true);
  } finally {
    list.delete();
  }
  try {
    const result = new Array(triangles.size());
    for (let i = 0; i < result.length; i++) {
      const t = triangles.get(i);
      result[i] = [t[0], t[1], t[2]];
    }
    return result;
  } finally {
    triangles.delete();
  }
}

// Triangles of a simple ring as index triples into it, counter-clockwise; null when the library does
// not cover the ring with the n - 2 triangles a simple polygon has.
export function triangulateRing(wasm, ring) {
  const triangles = triangulateRings(wasm, [ring]);
  return triangles.length === ring.length - 2 ? triangles : null;
}
