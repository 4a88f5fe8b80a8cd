// Ring nesting: sorts loose rings of points (the contours of glyphs, the shapes of a drawing, the
// loops of a cross-section, the outline paths of an outline) into polygons with holes. Every
// caller nests through `QUVO3D.rings.nestRings`, so a text, a drawing, a slice and a merged outline
// agree; `QUVO3D.rings` also offers the ring box and the point test it is made of.
//
// Rings nest by containment, whatever order they come in: a ring's depth is the number of rings
// that contain it. A ring of even depth is the outer ring of a polygon (an island in a hole starts a
// polygon of its own); a ring of odd depth is a hole of the smallest ring of one depth less that
// contains it, or, when there is none (rings that cross instead of nesting), a polygon of its own.
// Fonts and drawings list a counter before or after its letter as they please, so ring order
// decides nothing.
//
// A ring contains another when it is the larger of the two, its box holds the other's box, and a
// point of the other that does not lie on it lies inside it (even-odd). Points on the ring are
// passed over, so a hole that touches its outline at its first point still nests. Only rings whose
// boxes hold the ring's box are tested, found through a grid over the boxes: a text of hundreds of
// letters costs a few tests per ring, not one per ring of the whole text.
//
// Pure and DOM-free: part of the "quvo-csg" element, it runs in the page, in the geometry worker and
// in the outline worker.

var globalScope = typeof window !== 'undefined' ? window : self;
var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});

// A point this close to a side of a ring lies on the ring.
var ON_RING = 1e-9;

// Even-odd test: a ray towards +x crosses the ring an odd number of times.
function pointInRing(x, y, ring) {
  var inside = false;
  for (var i = 0, j = ring.length - 1; i < ring.length; j = i++) {
    var xi = ring[i][0];
    var yi = ring[i][1];
    var xj = ring[j][0];
    var yj = ring[j][1];
    if (yi > y !== yj > y && x < ((xj - xi) * (y - yi)) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

function nearSide(x, y, a, b) {
  var dx = b[0] - a[0];
  var dy = b[1] - a[1];
  var length2 = dx * dx + dy * dy;
  var t = length2 > 0 ? Math.max(0, Math.min(1, ((x - a[0]) * dx + (y - a[1]) * dy) / length2)) : 0;
  var ex = a[0] + t * dx - x;
  var ey = a[1] + t * dy - y;
  return ex * ex + ey * ey <= ON_RING * ON_RING;
}

// 1 when the point lies inside the ring, -1 outside, 0 on it.
function sideOfRing(x, y, ring) {
  var inside = false;
  for (var i = 0, j = ring.length - 1; i < ring.length; j = i++) {
    var a = ring[j];
    var b = ring[i];
    if (nearSide(x, y, a, b)) return 0;
    if (b[1] > y !== a[1] > y && x < ((a[0] - b[0]) * (y - b[1])) / (a[1] - b[1]) + b[0]) inside = !inside;
  }
  return inside ? 1 : -1;
}

function ringBox(ring) {
  var box = { minX: Infinity, minY: Infinity, maxX: -Infinity, maxY: -Infinity };
  for (var i = 0; i < ring.length; i++) {
    var point = ring[i];
    if (point[0] < box.minX) box.minX = point[0];
    if (point[0] > box.maxX) box.maxX = point[0];
    if (point[1] < box.minY) box.minY = point[1];
    if (point[1] > box.maxY) box.maxY = point[1];
  }
  return box;
}

function boxWithin(inner, outer) {
  return inner.minX >= outer.minX && inner.maxX <= outer.maxX && inner.minY >= outer.minY && inner.maxY <= outer.maxY;
}

function contains(outer, inner) {
  if (!(outer.area > inner.area) || !boxWithin(inner.box, outer.box)) return false;
  var points = inner.ring;
  for (var k = 0; k < points.length; k++) {
    var side = sideOfRing(points[k][0], points[k][1], outer.ring);
    if (side !== 0) return side > 0;
  }
  return false;
}

// A grid over the boxes of the rings, about one cell per ring. `holders(index)` lists the rings that
// contain the ring of that index, in ring order: a ring can contain it only when its box holds the
// ring's box, so only the rings registered in the cell of the ring's first point are tested.
function ringLocator(entries) {
  var all = entries.reduce(function (sum, entry) {
    var box = entry.box;
    return { minX: Math.min(sum.minX, box.minX), minY: Math.min(sum.minY, box.minY), maxX: Math.max(sum.maxX, box.maxX), maxY: Math.max(sum.maxY, box.maxY) };
  }, { minX: Infinity, minY: Infinity, maxX: -Infinity, maxY: -Infinity });
  var side = Math.max(1, Math.ceil(Math.sqrt(entries.length)));
  var cellW = (all.maxX - all.minX) / side || 1;
  var cellH = (all.maxY - all.minY) / side || 1;
  var column = function (x) { return Math.min(side - 1, Math.max(0, Math.floor((x - all.minX) / cellW))); };
  var row = function (y) { return Math.min(side - 1, Math.max(0, Math.floor((y - all.minY) / cellH))); };
  var cells = new Map();
  entries.forEach(function (entry, index) {
    for (var c = column(entry.box.minX); c <= column(entry.box.maxX); c++) {
      for (var r = row(entry.box.minY); r <= row(entry.box.maxY); r++) {
        var key = c * side + r;
        if (!cells.has(key)) cells.set(key, []);
        cells.get(key).push(index);
      }
    }
  });
  return {
    holders: function (index) {
      var entry = entries[index];
      var first = entry.ring[0];
      return (cells.get(column(first[0]) * side + row(first[1])) || []).filter(function (other) {
        return other !== index && contains(entries[other], entry);
      });
    },
  };
}

// Rings (lists of [x, y], open) to polygons (lists of rings, the outer ring first, then its holes in
// ring order), the polygons in the order of their outer rings.
function nestRings(rings) {
  var entries = rings.map(function (ring) {
    return { ring: ring, box: ringBox(ring), area: Math.abs(CAG.ringArea2(ring)) };
  });
  var locator = ringLocator(entries);
  var holders = entries.map(function (entry, index) { return locator.holders(index); });
  var depth = holders.map(function (list) { return list.length; });
  var parent = holders.map(function (list, index) {
    if (depth[index] % 2 === 0) return -1;
    return list.reduce(function (best, other) {
      if (depth[other] !== depth[index] - 1) return best;
      return best === -1 || entries[other].area < entries[best].area ? other : best;
    }, -1);
  });
  var polygonOf = new Map();
  var polygons = [];
  entries.forEach(function (entry, index) {
    if (parent[index] !== -1) return;
    polygonOf.set(index, polygons.length);
    polygons.push([entry.ring]);
  });
  entries.forEach(function (entry, index) {
    if (parent[index] !== -1) polygons[polygonOf.get(parent[index])].push(entry.ring);
  });
  return polygons;
}

QUVO3D.rings = { pointInRing: pointInRing, ringBox: ringBox, nestRings: nestRings };
