// SVG path data that stands in for the outline of a circle or a rectangle whose outline could not be
// generated, so that the 2D editor still shows it where it lies. Only the numbers of the object
// itself are used (size and position; the rotation is not), read as numbers or number texts.
// Other types have no stand-in.
//
// Numbers are written as integers when they lie within 1e-9 of one, else to 5 decimals; arcs carry
// the large-arc and sweep flags of the circle through their start, middle and end points.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var editor2d = (QUVO3D.editor2d = QUVO3D.editor2d || {});

var TWO_PI = 2 * Math.PI;

function numberOf(value, fallback) {
  var number = typeof value === 'number' ? value : parseFloat(value);
  return isFinite(number) ? number : fallback;
}

function record(value) {
  return value && typeof value === 'object' ? value : {};
}

function formatNumber(value) {
  var whole = Math.round(value);
  if (Math.abs(value - whole) < 1e-9) return String(whole === 0 ? 0 : whole);
  var rounded = Math.round(value * 1e5) / 1e5;
  return String(rounded === 0 ? 0 : rounded);
}

function point(p) {
  return formatNumber(p.x) + ' ' + formatNumber(p.y);
}

function reduceAngle(angle) {
  var reduced = angle % TWO_PI;
  return reduced < 0 ? reduced + TWO_PI : reduced;
}

// The flags of the arc from start through middle to end: "large sweep".
function arcFlags(start, middle, end) {
  var d = 2 * (start.x * (middle.y - end.y) + middle.x * (end.y - start.y) + end.x * (start.y - middle.y));
  if (Math.abs(d) < 1e-12) return '0 0';
  var s2 = start.x * start.x + start.y * start.y;
  var m2 = middle.x * middle.x + middle.y * middle.y;
  var e2 = end.x * end.x + end.y * end.y;
  var cx = (s2 * (middle.y - end.y) + m2 * (end.y - start.y) + e2 * (start.y - middle.y)) / d;
  var cy = (s2 * (end.x - middle.x) + m2 * (start.x - end.x) + e2 * (middle.x - start.x)) / d;
  var angleOf = function (p) { return Math.atan2(p.y - cy, p.x - cx); };
  var toEnd = reduceAngle(angleOf(end) - angleOf(start));
  var toMiddle = reduceAngle(angleOf(middle) - angleOf(start));
  var sweep = toMiddle <= toEnd ? toEnd : toEnd - TWO_PI;
  return (Math.abs(sweep) > Math.PI ? '1' : '0') + ' ' + (sweep > 0 ? '1' : '0');
}

function arc(radius, start, middle, end) {
  return 'A ' + formatNumber(radius) + ' ' + formatNumber(radius) + ' 0 ' + arcFlags(start, middle, end) + ' ' + point(end);
}

function circlePath(item, x, y) {
  var r = numberOf(record(item.size).diameter, 0) / 2;
  if (!(r > 0)) return null;
  var right = { x: x + r, y: y };
  var left = { x: x - r, y: y };
  return ['M', point(right), arc(r, right, { x: x, y: y + r }, left), arc(r, left, { x: x, y: y - r }, right), 'Z'].join(' ');
}

// The arc of a rounded corner from `start` to `end` about `centre`, through the point of the corner
// circle in the direction of the sum of the vectors from the centre to both ends.
function cornerArc(c, centre, start, end) {
  var sx = start.x - centre.x + end.x - centre.x;
  var sy = start.y - centre.y + end.y - centre.y;
  var length = Math.sqrt(sx * sx + sy * sy) || 1;
  return arc(c, start, { x: centre.x + sx / length * c, y: centre.y + sy / length * c }, end);
}

function rectanglePath(item, x, y) {
  var size = record(item.size);
  var width = numberOf(size.x, numberOf(size.width, 0));
  var height = numberOf(size.y, numberOf(size.height, 0));
  var c = Math.min(Math.max(0, numberOf(size.corners, 0)), width / 2, height / 2);
  var L = function (px, py) { return 'L ' + point({ x: px, y: py }); };
  if (!(c >= 1e-9)) {
    return ['M', point({ x: x, y: y }), L(x + width, y), L(x + width, y + height), L(x, y + height), 'Z'].join(' ');
  }
  var right = x + width;
  var top = y + height;
  return [
    'M', point({ x: x + c, y: y }),
    L(right - c, y), cornerArc(c, { x: right - c, y: y + c }, { x: right - c, y: y }, { x: right, y: y + c }),
    L(right, top - c), cornerArc(c, { x: right - c, y: top - c }, { x: right, y: top - c }, { x: right - c, y: top }),
    L(x + c, top), cornerArc(c, { x: x + c, y: top - c }, { x: x + c, y: top }, { x: x, y: top - c }),
    L(x, y + c), cornerArc(c, { x: x + c, y: y + c }, { x: x, y: y + c }, { x: x + c, y: y }),
    'Z',
  ].join(' ');
}

// The stand-in path data of an object, or null.
function fallbackPath(item) {
  if (!item || (item.type !== 'circle' && item.type !== 'rectangle')) return null;
  var move = record(item.move);
  var x = numberOf(move.x, 0);
  var y = numberOf(move.y, 0);
  return item.type === 'circle' ? circlePath(item, x, y) : rectanglePath(item, x, y);
}

editor2d._fallback = { fallbackPath: fallbackPath, arcFlags: arcFlags };
