// The 2D boolean bridge: converts the CSG library's outlines (`CAG`, loose sides) to and from the
// multipolygons of polygon-clipping (polygons of rings, outer ring first), and performs every 2D
// boolean and offset of the evaluator through polygon-clipping when that library is loaded. The
// library's own outline booleans are the fallback; they are slower and stumble over outlines that
// touch at a corner.
//
// Part of the "quvo-csg" element; runs in the page and in the geometry worker. The ring helpers
// come from the library's additions, whose element loads before this one in both; outline paths
// become polygons through the ring nesting of quvo-csg-nesting.js, the part before this one.

var globalScope = typeof window !== 'undefined' ? window : self;
var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});

var MIN_RING_AREA = 1e-10;
var SAME_POINT = 1e-12;
var CHAIN_GAP = 1e-6;
var TOUCH_GAP = 1e-4;
var TOUCH_GAP_RELATIVE = 1e-6;

var ringArea2 = CAG.ringArea2;

function clipper() {
  return globalScope.polygonClipping;
}

function hasPC() {
  var pc = clipper();
  return !!pc && typeof pc.union === 'function' && typeof pc.difference === 'function' && typeof pc.intersection === 'function';
}

function outlineRings(outline) {
  return outline.canonicalized().getOutlinePaths()
    .filter(function (path) { return path.closed; })
    .map(CAG.ringOfPath)
    .filter(function (ring) { return ring.length >= 3 && Math.abs(ringArea2(ring)) > MIN_RING_AREA; });
}

// The union of many polygons of which most lie apart (the glyphs of a text, the shapes of a
// drawing): polygons whose boxes overlap or touch, directly or through others, are united with each
// other, and the groups side by side. The outcome covers what one union of all of them covers, but
// the union's sweep then runs over a few polygons at a time instead of all of them at once.
function unionInGroups(polygons) {
  var pc = clipper();
  var boxes = polygons.map(function (polygon) { return QUVO3D.rings.ringBox(polygon[0]); });
  var order = polygons.map(function (polygon, index) { return index; });
  order.sort(function (a, b) { return boxes[a].minX - boxes[b].minX || a - b; });
  var parent = polygons.map(function (polygon, index) { return index; });
  var root = function (index) {
    while (parent[index] !== index) index = parent[index] = parent[parent[index]];
    return index;
  };
  // A sweep along x: each box meets the boxes still open at its left edge.
  var open = [];
  order.forEach(function (index) {
    var box = boxes[index];
    open = open.filter(function (other) { return boxes[other].maxX >= box.minX; });
    open.forEach(function (other) {
      if (boxes[other].minY <= box.maxY && box.minY <= boxes[other].maxY) parent[root(other)] = root(index);
    });
    open.push(index);
  });
  var groups = new Map();
  polygons.forEach(function (polygon, index) {
    var key = root(index);
    if (!groups.has(key)) groups.set(key, []);
    groups.get(key).push(polygon);
  });
  var united = [];
  groups.forEach(function (group) {
    united.push.apply(united, pc.union.apply(pc, group));
  });
  return united;
}

function toMultiPolygon(outline) {
  return QUVO3D.rings.nestRings(outlineRings(outline));
}

function near(a, b) {
  return Math.abs(a[0] - b[0]) <= SAME_POINT && Math.abs(a[1] - b[1]) <= SAME_POINT;
}

function cleanRing(ring) {
  var kept = [];
  ring.forEach(function (point) {
    if (kept.length === 0 || !near(point, kept[kept.length - 1])) kept.push(point);
  });
  if (kept.length > 1 && near(kept[kept.length - 1], kept[0])) kept.pop();
  return kept;
}

function ringSides(ring, sides) {
  var vertices = ring.map(function (point) { return new CAG.Vertex(new CSG.Vector2D(point[0], point[1])); });
  for (var i = 0; i < vertices.length; i++) sides.push(new CAG.Side(vertices[i], vertices[(i + 1) % vertices.length]));
}

// The points at which two corners of the multipolygon's rings lie once written as 32-bit floats,
// as files keep them: where an outline touches itself (two shapes meeting at a corner, a hole
// reaching its outer ring).
function touchPoints(multipolygon) {
  var seen = new Set();
  var touching = new Map();
  multipolygon.forEach(function (polygon) {
    polygon.forEach(function (rawRing) {
      cleanRing(rawRing).forEach(function (point) {
        var key = Math.fround(point[0]) + ',' + Math.fround(point[1]);
        if (seen.has(key)) touching.set(key, point);
        seen.add(key);
      });
    });
  });
  return Array.from(touching.values());
}

// A solid made from an outline that touches itself has one edge twice at the same place, which a
// file cannot keep apart: four facets then share it, and slicers refuse the file as not manifold.
// So every outline is cut open where it touches itself, by a tiny square around each such point
// (half its side a ten-thousandth of a millimetre, or a millionth of the outline's extent when that
// is more: far below what a printer makes, far above what a file's numbers round away).
function touchFree(multipolygon) {
  var points = hasPC() ? touchPoints(multipolygon) : [];
  if (points.length === 0) return multipolygon;
  var extent = 0;
  multipolygon.forEach(function (polygon) {
    polygon.forEach(function (ring) {
      ring.forEach(function (point) { extent = Math.max(extent, Math.abs(point[0]), Math.abs(point[1])); });
    });
  });
  var gap = Math.max(TOUCH_GAP, TOUCH_GAP_RELATIVE * extent);
  var squares = points.map(function (p) {
    return [[[p[0] - gap, p[1] - gap], [p[0] + gap, p[1] - gap], [p[0] + gap, p[1] + gap], [p[0] - gap, p[1] + gap], [p[0] - gap, p[1] - gap]]];
  });
  try {
    var cut = clipper().difference.apply(clipper(), [multipolygon].concat(squares));
    return cut.length > 0 && touchPoints(cut).length === 0 ? cut : multipolygon;
  } catch (error) {
    return multipolygon;
  }
}

function fromMultiPolygon(multipolygon) {
  var sides = [];
  touchFree(multipolygon).forEach(function (polygon) {
    polygon.forEach(function (rawRing, index) {
      var ring = cleanRing(rawRing);
      if (ring.length < 3) return;
      var area = ringArea2(ring);
      if ((index === 0 && area < 0) || (index > 0 && area > 0)) ring.reverse();
      ringSides(ring, sides);
    });
  });
  return CAG.fromSides(sides).canonicalized();
}

var LIBRARY_OPERATION = { subtract: 'subtract', intersect: 'intersect' };

function bool2d(op, outline, others) {
  var base = outline || new CAG();
  var operands = (others || []).filter(Boolean);
  if (!hasPC()) {
    var method = LIBRARY_OPERATION[op] || 'union';
    return operands.reduce(function (result, other) { return result[method](other); }, base);
  }
  var pc = clipper();
  var a = toMultiPolygon(base);
  var b = operands.map(toMultiPolygon).filter(function (multipolygon) { return multipolygon.length > 0; });
  if (op === 'subtract') {
    if (a.length === 0) return new CAG();
    return fromMultiPolygon(b.length === 0 ? a : pc.difference.apply(pc, [a].concat(b)));
  }
  if (op === 'intersect') {
    if (a.length === 0 || b.length === 0) return new CAG();
    return fromMultiPolygon(pc.intersection.apply(pc, [a].concat(b)));
  }
  var all = a.length > 0 ? [a].concat(b) : b;
  if (all.length === 0) return new CAG();
  return fromMultiPolygon(all.length === 1 ? all[0] : pc.union.apply(pc, all));
}

function pointOf(vertex) {
  return [vertex.pos.x, vertex.pos.y];
}

// Chains loose sides into rings: each step takes the earliest unused side that starts closest to the
// chain's end (within CHAIN_GAP, measured |dx| + |dy|).
function chainRings(sides) {
  var used = sides.map(function () { return false; });
  var rings = [];
  for (var start = 0; start < sides.length; start++) {
    if (used[start]) continue;
    used[start] = true;
    var chain = [pointOf(sides[start].vertex0), pointOf(sides[start].vertex1)];
    for (var step = 0; step <= sides.length; step++) {
      var end = chain[chain.length - 1];
      var best = -1;
      var bestGap = CHAIN_GAP;
      for (var i = 0; i < sides.length; i++) {
        if (used[i]) continue;
        var from = pointOf(sides[i].vertex0);
        var gap = Math.abs(from[0] - end[0]) + Math.abs(from[1] - end[1]);
        if (gap < bestGap) {
          best = i;
          bestGap = gap;
        }
      }
      if (best === -1) break;
      used[best] = true;
      chain.push(pointOf(sides[best].vertex1));
    }
    var first = chain[0];
    var last = chain[chain.length - 1];
    if (chain.length >= 4 && Math.abs(last[0] - first[0]) < CHAIN_GAP && Math.abs(last[1] - first[1]) < CHAIN_GAP) chain.pop();
    if (chain.length >= 3) rings.push(chain);
  }
  return rings;
}

// The library's offset can leave sides that do not close into outline paths; those are rebuilt as
// outer rings united and holes subtracted.
function repairOffset(result) {
  var rings = chainRings(result.sides);
  var outers = rings.filter(function (ring) { return ringArea2(ring) > 0; }).map(function (ring) { return [ring]; });
  var holes = rings.filter(function (ring) { return !(ringArea2(ring) > 0); }).map(function (ring) { return [ring]; });
  if (outers.length === 0) return result;
  try {
    var pc = clipper();
    var united = outers.length === 1 ? outers[0] : pc.union.apply(pc, outers);
    var cut = holes.length === 0 ? united : pc.difference.apply(pc, [united].concat(holes));
    var repaired = fromMultiPolygon(cut);
    return repaired.sides.length > 0 ? repaired : result;
  } catch (error) {
    return result;
  }
}

function offsetCAG(outline, delta, resolution) {
  if (!outline || !delta) return outline;
  var segments = Math.max(8, resolution || 32);
  var result = delta > 0 ? outline.expand(delta, segments) : outline.contract(-delta, segments);
  if (result.sides.length === 0 || !hasPC()) return result;
  try {
    result.getOutlinePaths();
    return result;
  } catch (error) {
    return repairOffset(result);
  }
}

QUVO3D.bridge2d = {
  hasPC: hasPC,
  ringArea2: ringArea2,
  unionInGroups: unionInGroups,
  toMultiPolygon: toMultiPolygon,
  fromMultiPolygon: fromMultiPolygon,
  bool2d: bool2d,
  offsetCAG: offsetCAG,
};
