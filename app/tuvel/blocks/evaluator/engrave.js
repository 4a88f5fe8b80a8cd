// The engraving module `QUVO3D.engrave`: turns attached files into geometry. Text set in a font and
// SVG drawings become outlines, grey maps of PNG images become relief solids, and solids are cut
// into their horizontal cross-sections. The parts of this element each add one of these; this file
// holds what they share: the flattening of Bezier curves (glyph outlines and SVG
// paths) and `_ringsToCAG`, which cleans loose rings of points, nests them into polygons with holes
// by containment (`QUVO3D.rings.nestRings`, whatever order the rings come in) and unites them into one
// outline.
//
// Curves are flattened by their own length, not by the evaluation resolution: one step per 1.5 units
// of chord, between 4 and 48 steps.
//
// Runs in the page and, unchanged, in the geometry worker: it touches no page state, and needs the
// CSG library, the evaluator's 2D bridge and, when loaded, polygon-clipping only at call time.

var globalScope = typeof window !== 'undefined' ? window : self;
var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});
var engrave = (QUVO3D.engrave = QUVO3D.engrave || {});

var SAME_POINT = 1e-9;
var MIN_RING_AREA = 1e-9;

// Steps for a curve from its start to its end point; control points do not count.
function curveSteps(start, end) {
  var chord = Math.sqrt((end[0] - start[0]) * (end[0] - start[0]) + (end[1] - start[1]) * (end[1] - start[1]));
  return Math.max(4, Math.min(48, Math.ceil(chord / 1.5)));
}

// The points of a quadratic curve at t = 1/steps … 1 (the start point is the caller's).
function flattenQuad(p0, p1, p2) {
  var steps = curveSteps(p0, p2);
  var points = [];
  for (var k = 1; k <= steps; k++) {
    var t = k / steps;
    var u = 1 - t;
    points.push([u * u * p0[0] + 2 * u * t * p1[0] + t * t * p2[0], u * u * p0[1] + 2 * u * t * p1[1] + t * t * p2[1]]);
  }
  return points;
}

function flattenCubic(p0, p1, p2, p3) {
  var steps = curveSteps(p0, p3);
  var points = [];
  for (var k = 1; k <= steps; k++) {
    var t = k / steps;
    var u = 1 - t;
    var a = u * u * u;
    var b = 3 * u * u * t;
    var c = 3 * u * t * t;
    var d = t * t * t;
    points.push([a * p0[0] + b * p1[0] + c * p2[0] + d * p3[0], a * p0[1] + b * p1[1] + c * p2[1] + d * p3[1]]);
  }
  return points;
}

function near(a, b) {
  return Math.abs(a[0] - b[0]) <= SAME_POINT && Math.abs(a[1] - b[1]) <= SAME_POINT;
}

function finitePoint(point) {
  return isFinite(point[0]) && isFinite(point[1]);
}

// The ring without repeated points, or null when too little of it is left. A ring with a point
// that is not finite (a drawing scaled beyond the numbers) is dropped whole.
function cleanRing(ring) {
  if (!ring.every(finitePoint)) return null;
  var kept = [];
  ring.forEach(function (point) {
    if (kept.length === 0 || !near(point, kept[kept.length - 1])) kept.push([point[0], point[1]]);
  });
  if (kept.length > 1 && near(kept[kept.length - 1], kept[0])) kept.pop();
  return kept.length >= 3 && Math.abs(QUVO3D.bridge2d.ringArea2(kept)) > MIN_RING_AREA ? kept : null;
}

function ringsToCAG(rings) {
  var kept = (rings || []).map(cleanRing).filter(Boolean);
  if (kept.length === 0) return new CAG();
  var polygons = QUVO3D.rings.nestRings(kept);
  var united = polygons;
  if (QUVO3D.bridge2d.hasPC()) {
    try {
      united = QUVO3D.bridge2d.unionInGroups(polygons);
    } catch (error) {
      console.error('engrave: 2D union fehlgeschlagen', error);
    }
  }
  return QUVO3D.bridge2d.fromMultiPolygon(united);
}

engrave._curveSteps = curveSteps;
engrave._flattenQuad = flattenQuad;
engrave._flattenCubic = flattenCubic;
engrave._ringsToCAG = ringsToCAG;
