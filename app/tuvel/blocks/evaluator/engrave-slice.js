// Cross-sections of the engraving module: `sliceToCAG` cuts a solid with the horizontal plane at a
// height and returns the outline of the cut. Every polygon that crosses the plane gives a segment;
// the segments are chained into rings through a hash of their rounded end points, and the rings go
// through `_ringsToCAG` like every other outline of this module.
//
// Faces lying in the plane are skipped, so a cut at the height of a top face still finds the
// square's edges from the side faces that end there.
//
// Part of the "engrave" element; runs in the page and in the geometry worker.

var globalScope = typeof window !== 'undefined' ? window : self;
var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});
var engrave = QUVO3D.engrave;

var ON_PLANE = 1e-9;
var SAME_CROSSING = 1e-7;
var KEY_SCALE = 1e6;

// The points where the polygon's edges meet the plane, without repeats.
function crossings(polygon, z) {
  var vertices = polygon.vertices;
  var points = [];
  for (var k = 0; k < vertices.length; k++) {
    var a = vertices[k].pos;
    var b = vertices[(k + 1) % vertices.length].pos;
    var d0 = a.z - z;
    var d1 = b.z - z;
    if ((d0 > 0 && d1 > 0) || (d0 < 0 && d1 < 0)) continue;
    if (Math.abs(d0) <= ON_PLANE && Math.abs(d1) <= ON_PLANE) continue;
    var t = d0 / (d0 - d1);
    if (t < -ON_PLANE || t > 1 + ON_PLANE) continue;
    var point = [a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t];
    var known = points.some(function (other) {
      return Math.abs(other[0] - point[0]) < SAME_CROSSING && Math.abs(other[1] - point[1]) < SAME_CROSSING;
    });
    if (!known) points.push(point);
  }
  return points;
}

function keyOf(point) {
  return Math.round(point[0] * KEY_SCALE) + ',' + Math.round(point[1] * KEY_SCALE);
}

// Follows each unused segment from its free end until the ring returns to its start; open chains
// are dropped.
function chainRings(segments) {
  var keys = segments.map(function (segment) { return [keyOf(segment[0]), keyOf(segment[1])]; });
  var byKey = new Map();
  keys.forEach(function (pair, index) {
    pair.forEach(function (key) {
      if (!byKey.has(key)) byKey.set(key, []);
      byKey.get(key).push(index);
    });
  });
  var used = new Uint8Array(segments.length);
  var maxSteps = 4 * segments.length + 16;
  var rings = [];
  segments.forEach(function (segment, index) {
    if (used[index]) return;
    used[index] = 1;
    var ring = [segment[0], segment[1]];
    var startKey = keys[index][0];
    var endKey = keys[index][1];
    var closed = endKey === startKey;
    for (var step = 0; !closed && step < maxSteps; step++) {
      var next = (byKey.get(endKey) || []).find(function (candidate) { return !used[candidate]; });
      if (next === undefined) break;
      used[next] = 1;
      var end = keys[next][0] === endKey ? 1 : 0;
      endKey = keys[next][end];
      if (endKey === startKey) closed = true;
      else ring.push(segments[next][end]);
    }
    if (closed && ring.length >= 3) rings.push(ring);
  });
  return rings;
}

function sliceToCAG(solid, z) {
  if (!solid || !solid.polygons || solid.polygons.length === 0) return new CAG();
  var segments = [];
  solid.polygons.forEach(function (polygon) {
    var points = crossings(polygon, z);
    for (var i = 0; i + 1 < points.length; i += 2) segments.push([points[i], points[i + 1]]);
  });
  if (segments.length === 0) return new CAG();
  return engrave._ringsToCAG(chainRings(segments));
}

engrave.sliceToCAG = sliceToCAG;
