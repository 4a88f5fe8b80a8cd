// The 2D editor's guide lines and snapping as pure functions: which ruler a canvas point lies on,
// the guide under the pointer, the stored position of a guide being placed (snapped to a nearby
// outline vertex, else rounded), the label shown while dragging one, and the snap of a dragged
// object's bounding box onto guides.
//
// Guides are the document's `guides`, each {axis, pos}: "x" a vertical line at world x = pos, "y" a
// horizontal one at world y = pos. A document may hold anything there, so only entries with a known
// axis and a finite position take part; the others are kept in the list untouched.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var editor2d = (QUVO3D.editor2d = QUVO3D.editor2d || {});

var RULER_SIZE = 22;
var PICK_DISTANCE = 5;
var SNAP_DISTANCE = 8;
var INTEGER_SNAP = 0.05 + 1e-9;

function isGuide(guide) {
  return !!guide && (guide.axis === 'x' || guide.axis === 'y') && typeof guide.pos === 'number' && isFinite(guide.pos);
}

// The document's guides as [{guide, index}] of the usable ones, index being the place in the list.
function usableGuides(documentValue) {
  var list = documentValue && Array.isArray(documentValue.guides) ? documentValue.guides : [];
  var result = [];
  list.forEach(function (guide, index) {
    if (isGuide(guide)) result.push({ guide: guide, index: index });
  });
  return result;
}

// The axis of the guides a ruler makes: the bottom ruler "y" (horizontal lines), the left one "x";
// the corner where both meet and the rest of the canvas give null.
function rulerAt(x, y, height) {
  var bottom = y >= height - RULER_SIZE;
  var left = x < RULER_SIZE;
  if (bottom && left) return null;
  if (bottom) return 'y';
  if (left) return 'x';
  return null;
}

function screenDistance(view, guide, x, y) {
  return guide.axis === 'x' ? Math.abs(x - (guide.pos * view.scale + view.originX)) : Math.abs(y - (view.originY - guide.pos * view.scale));
}

// The usable guide whose line lies closest to the canvas point, within the pick distance; the earlier
// one on a tie. Returns {guide, index} or null.
function nearestGuide(documentValue, view, x, y) {
  var best = null;
  var bestDistance = Infinity;
  usableGuides(documentValue).forEach(function (candidate) {
    var distance = screenDistance(view, candidate.guide, x, y);
    if (distance <= PICK_DISTANCE && distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  });
  return best;
}

// The position stored for a guide placed at world coordinate `value`: on the vertex when one was
// near (`vertexOffset` the signed distance to it, to 3 decimals), else the whole millimetre when it
// is within 0.05, else a tenth.
function guidePosition(value, vertexOffset) {
  if (vertexOffset !== null && vertexOffset !== undefined) return Math.round(1000 * (value + vertexOffset)) / 1000;
  var whole = Math.round(value);
  if (Math.abs(value - whole) <= INTEGER_SNAP) return whole;
  return Math.round(10 * value) / 10;
}

// The label of a guide drag: a new guide shows where it is, a moved one how far it went.
function guideLabel(drag) {
  var format = editor2d._view.formatLength;
  if (drag.index === -1) return format(drag.pos);
  var moved = drag.pos - drag.startPos;
  var text = format(moved);
  return Number(text) > 0 ? '+' + text : text;
}

// The snap of a bounding box moved by (dx, dy) onto the guides: along each free direction the
// smallest difference from a box edge to a guide of that direction that is closer than the snap
// distance on screen (the first on a tie). Returns {dx, dy, guide}: the corrected offset and the
// guide snapped to (the y one when both snap), or null for guide.
function snapToGuides(box, dx, dy, documentValue, lock, scale) {
  var bestX = null;
  var bestY = null;
  function consider(best, guide, edges) {
    for (var i = 0; i < edges.length; i++) {
      var difference = guide.pos - edges[i];
      if (Math.abs(difference) * scale >= SNAP_DISTANCE) continue;
      if (best === null || Math.abs(difference) < Math.abs(best.difference)) best = { difference: difference, guide: guide };
    }
    return best;
  }
  usableGuides(documentValue).forEach(function (candidate) {
    var guide = candidate.guide;
    if (guide.axis === 'x' && lock !== 'y') bestX = consider(bestX, guide, [box.minX + dx, box.maxX + dx]);
    if (guide.axis === 'y' && lock !== 'x') bestY = consider(bestY, guide, [box.minY + dy, box.maxY + dy]);
  });
  var result = { dx: dx, dy: dy, guide: null };
  if (bestX) {
    result.dx += bestX.difference;
    result.guide = bestX.guide;
  }
  if (bestY) {
    result.dy += bestY.difference;
    result.guide = bestY.guide;
  }
  return result;
}

editor2d._guides = {
  RULER_SIZE: RULER_SIZE, SNAP_DISTANCE: SNAP_DISTANCE, usableGuides: usableGuides, rulerAt: rulerAt, nearestGuide: nearestGuide,
  guidePosition: guidePosition, guideLabel: guideLabel, snapToGuides: snapToGuides,
};
