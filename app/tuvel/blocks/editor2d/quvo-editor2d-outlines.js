// What the 2D editor reads from loaded outlines, as pure functions over their sides: the closed
// loops that painting fills, the bounding box of one outline or of all, the even-odd point test,
// the hit test that finds the topmost flat object under a world point, and the nearest outline
// vertex to a guide being placed. Each is one pass over the sides, so a drawing of 100k sides costs
// a hundred times one of 1k.
//
// An outline is a CAG: `sides`, each from `vertex0.pos` to `vertex1.pos`. The outline map holds
// entries {cag, svg, color, visible} by vid; entries drawn only from SVG data or a fallback path
// have no CAG, so they neither hit nor snap.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var editor2d = (QUVO3D.editor2d = QUVO3D.editor2d || {});

var JOIN_TOLERANCE = 1e-5;

function sidesOf(cag) {
  return cag && Array.isArray(cag.sides) ? cag.sides : [];
}

// The outline's sides chained into closed loops of points, or null when a side's end has no side
// going on from it (an outline that is not closed). Sides are joined where one ends at the point
// another starts: found by the shared vertex first (outlines built from points or from the compact
// binary form share them), else by coordinates equal to 1e-5 (generated circles end a rounding
// error away from where they began). Which of several sides leaving one point
// is taken does not matter to an even-odd fill or to the stroke, so the chaining needs no angles
// (the CAG's own outline paths choose by angle and search the whole outline for every loop, which
// grows with the square of its size).
function outlineLoops(cag) {
  var sides = sidesOf(cag);
  var byVertex = new Map();
  var byPoint = null;
  var pointKey = function (point) { return Math.round(point.x / JOIN_TOLERANCE) + ' ' + Math.round(point.y / JOIN_TOLERANCE); };
  var addTo = function (map, key, index) {
    var list = map.get(key);
    if (!list) map.set(key, (list = []));
    list.push(index);
  };
  for (var i = 0; i < sides.length; i++) addTo(byVertex, sides[i].vertex0, i);
  var used = new Uint8Array(sides.length);
  var takeUnused = function (list) {
    while (list && list.length > 0) {
      var index = list.pop();
      if (!used[index]) return index;
    }
    return -1;
  };
  var following = function (vertex) {
    var index = takeUnused(byVertex.get(vertex));
    if (index !== -1) return index;
    if (!byPoint) {
      byPoint = new Map();
      for (var j = 0; j < sides.length; j++) if (!used[j]) addTo(byPoint, pointKey(sides[j].vertex0.pos), j);
    }
    return takeUnused(byPoint.get(pointKey(vertex.pos)));
  };
  var loops = [];
  for (var first = 0; first < sides.length; first++) {
    if (used[first]) continue;
    var start = sides[first].vertex0;
    var points = [];
    var side = first;
    for (;;) {
      used[side] = 1;
      points.push(sides[side].vertex0.pos);
      var end = sides[side].vertex1;
      if (end === start || (Math.abs(end.pos.x - start.pos.x) < JOIN_TOLERANCE && Math.abs(end.pos.y - start.pos.y) < JOIN_TOLERANCE)) break;
      side = following(end);
      if (side === -1) return null;
    }
    loops.push(points);
  }
  return loops;
}

// {minX, maxX, minY, maxY} over the side end points of the outlines, or null when there are none.
function boundsOf(cags) {
  var box = null;
  function include(point) {
    if (!box) {
      box = { minX: point.x, maxX: point.x, minY: point.y, maxY: point.y };
      return;
    }
    if (point.x < box.minX) box.minX = point.x;
    if (point.x > box.maxX) box.maxX = point.x;
    if (point.y < box.minY) box.minY = point.y;
    if (point.y > box.maxY) box.maxY = point.y;
  }
  cags.forEach(function (cag) {
    var sides = sidesOf(cag);
    for (var i = 0; i < sides.length; i++) {
      include(sides[i].vertex0.pos);
      include(sides[i].vertex1.pos);
    }
  });
  return box;
}

// Even-odd rule: a ray from the point towards −x crosses the outline an odd number of times. Holes
// and overlapping parts thus count as outside, as the painting's fill rule shows them.
function containsPoint(cag, x, y) {
  var inside = false;
  var sides = sidesOf(cag);
  for (var i = 0; i < sides.length; i++) {
    var p0 = sides[i].vertex0.pos;
    var p1 = sides[i].vertex1.pos;
    if ((p0.y > y) === (p1.y > y)) continue;
    var crossing = (p1.x - p0.x) * (y - p0.y) / (p1.y - p0.y) + p0.x;
    if (x < crossing) inside = !inside;
  }
  return inside;
}

// The vid of the topmost (latest in the document) visible flat object whose outline holds the world
// point, or null.
function hitTest(objects, outlines, isFlat, x, y) {
  var list = Array.isArray(objects) ? objects : [];
  for (var i = list.length - 1; i >= 0; i--) {
    var item = list[i];
    if (!item || !isFlat(item.type) || item.visible === false) continue;
    var entry = outlines.get(item.vid);
    if (entry && entry.cag && containsPoint(entry.cag, x, y)) return item.vid;
  }
  return null;
}

// The signed distance from `value` to the nearest vertex coordinate along an axis ("x" or "y") of the
// visible outlines, counting only vertices inside the world window `area` and closer than `limit`
// (world units); null when none is.
function nearestVertexOffset(outlines, axis, value, area, limit) {
  var best = null;
  function consider(point) {
    if (point.x < area.minX || point.x > area.maxX || point.y < area.minY || point.y > area.maxY) return;
    var offset = point[axis] - value;
    if (Math.abs(offset) >= limit) return;
    if (best === null || Math.abs(offset) < Math.abs(best)) best = offset;
  }
  outlines.forEach(function (entry) {
    if (!entry.cag || entry.visible === false) return;
    var sides = sidesOf(entry.cag);
    for (var i = 0; i < sides.length; i++) {
      consider(sides[i].vertex0.pos);
      consider(sides[i].vertex1.pos);
    }
  });
  return best;
}

editor2d._outlines = {
  outlineLoops: outlineLoops, boundsOf: boundsOf, containsPoint: containsPoint, hitTest: hitTest, nearestVertexOffset: nearestVertexOffset,
};
