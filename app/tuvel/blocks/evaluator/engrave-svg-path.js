// Path data of SVG drawings: `_parsePathD` reads the "d" attribute of a path into its subpaths
// {points, closed}, curves and arcs flattened into points, and `_arcToPoints` flattens one
// elliptical arc.
//
// The data is read by the grammar of SVG path data, not split into words first, because SVG needs
// no separator wherever the next item cannot continue the one before: "1.5.5" is 1.5 and .5,
// "-.5-.5" is -.5 and -.5, and an arc's two flags are single characters "0" or "1", so that
// "a1 1 0 011.048 2" is rx 1, ry 1, rotation 0, large arc 0, sweep 1, x 1.048 and y 2 (minified
// drawings write their arcs this way). Characters that belong to no item separate items, like
// blanks and commas. As SVG renders a path up to its first error, reading ends at the first item
// that does not fit: a number before any command, a command short of numbers, a flag that is not
// "0" or "1", drawing before the first "M".
//
// Part of the "engrave" element; runs in the page and in the geometry worker.

var globalScope = typeof window !== 'undefined' ? window : self;
var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});
var engrave = QUVO3D.engrave;

var DEGREES = Math.PI / 180;
// Arguments per path command.
var ARGUMENTS = { M: 2, L: 2, H: 1, V: 1, C: 6, S: 4, Q: 4, T: 2, A: 7, Z: 0 };
// The arguments of an arc that are flags.
var ARC_FLAGS = [3, 4];
var COMMAND = /[MLHVCSQTAZmlhvcsqtaz]/;
// A number of the grammar: a sign, digits with a decimal point or a point with digits, and an
// exponent only where digits follow its "e".
var NUMBER = /[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?/y;

// Reads the items of path data from left to right.
function PathReader(text) {
  this.text = text;
  this.at = 0;
}

PathReader.prototype.numberAt = function (at) {
  NUMBER.lastIndex = at;
  var match = NUMBER.exec(this.text);
  return match ? match[0] : null;
};

// Moves to the next command letter or number, past everything that is neither.
PathReader.prototype.skip = function () {
  while (this.at < this.text.length && !COMMAND.test(this.text.charAt(this.at)) && this.numberAt(this.at) === null) this.at++;
};

PathReader.prototype.atEnd = function () {
  this.skip();
  return this.at >= this.text.length;
};

// The command letter here, taken; null when a number (or nothing) comes next.
PathReader.prototype.command = function () {
  this.skip();
  var letter = this.text.charAt(this.at);
  if (letter === '' || !COMMAND.test(letter)) return null;
  this.at++;
  return letter;
};

PathReader.prototype.number = function () {
  this.skip();
  var found = this.numberAt(this.at);
  if (found === null) return null;
  this.at += found.length;
  return parseFloat(found);
};

// An arc flag: one character "0" or "1", whatever follows it.
PathReader.prototype.flag = function () {
  this.skip();
  var letter = this.text.charAt(this.at);
  if (letter !== '0' && letter !== '1') return null;
  this.at++;
  return letter === '1' ? 1 : 0;
};

// The arguments of one command, or null when they are not all there.
PathReader.prototype.arguments = function (upper) {
  var values = [];
  for (var i = 0; i < ARGUMENTS[upper]; i++) {
    var value = upper === 'A' && ARC_FLAGS.indexOf(i) !== -1 ? this.flag() : this.number();
    if (value === null) return null;
    values.push(value);
  }
  return values;
};

// The points of an elliptical arc after its start point, from the end-point form through the centre
// form of the SVG implementation notes; a degenerate arc is a straight line to its end.
function arcToPoints(x1, y1, rx, ry, phi, largeArc, sweep, x2, y2) {
  if (rx === 0 || ry === 0 || (x1 === x2 && y1 === y2)) return [[x2, y2]];
  rx = Math.abs(rx);
  ry = Math.abs(ry);
  var cos = Math.cos(phi * DEGREES);
  var sin = Math.sin(phi * DEGREES);
  var dx = (x1 - x2) / 2;
  var dy = (y1 - y2) / 2;
  var x1p = cos * dx + sin * dy;
  var y1p = -sin * dx + cos * dy;
  var lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
  if (lambda > 1) {
    rx *= Math.sqrt(lambda);
    ry *= Math.sqrt(lambda);
  }
  var numerator = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
  var denominator = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
  var root = Math.sqrt(Math.max(0, numerator / denominator));
  if (!!largeArc === !!sweep) root = -root;
  var cxp = (root * rx * y1p) / ry;
  var cyp = (-root * ry * x1p) / rx;
  var cx = cos * cxp - sin * cyp + (x1 + x2) / 2;
  var cy = sin * cxp + cos * cyp + (y1 + y2) / 2;
  var ux = (x1p - cxp) / rx;
  var uy = (y1p - cyp) / ry;
  var vx = (-x1p - cxp) / rx;
  var vy = (-y1p - cyp) / ry;
  var theta = Math.atan2(uy, ux);
  var span = Math.atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  if (!sweep && span > 0) span -= 2 * Math.PI;
  else if (sweep && span < 0) span += 2 * Math.PI;
  var steps = Math.max(4, Math.ceil(Math.abs(span) / (Math.PI / 16)));
  if (!isFinite(steps)) return [[x2, y2]];
  var points = [];
  for (var k = 1; k <= steps; k++) {
    var angle = theta + (span * k) / steps;
    points.push([
      cos * rx * Math.cos(angle) - sin * ry * Math.sin(angle) + cx,
      sin * rx * Math.cos(angle) + cos * ry * Math.sin(angle) + cy,
    ]);
  }
  return points;
}

function reflect(control, about) {
  return control ? [2 * about[0] - control[0], 2 * about[1] - control[1]] : about;
}

// Path data to subpaths {points, closed}; subpaths of fewer than two points are left out.
function parsePathD(d) {
  var reader = new PathReader(String(d));
  var subpaths = [];
  var command = null;
  var moved = false;
  var current = [0, 0];
  var start = [0, 0];
  var path = null;
  var cubic = null;
  var quad = null;

  function finish() {
    if (path && path.points.length >= 2) subpaths.push(path);
    path = null;
  }

  while (!reader.atEnd()) {
    var letter = reader.command();
    if (letter !== null) command = letter;
    else if (command === null || command === 'Z' || command === 'z') break;
    var upper = command.toUpperCase();
    if (upper === 'Z') {
      if (path) {
        current = start;
        path.closed = true;
        finish();
      }
      cubic = quad = null;
      continue;
    }
    var args = reader.arguments(upper);
    if (!args) break;
    var base = command === upper ? [0, 0] : current;
    var point = function (index) { return [base[0] + args[index], base[1] + args[index + 1]]; };

    if (upper === 'M') {
      finish();
      start = point(0);
      current = start;
      path = { points: [start], closed: false };
      moved = true;
      command = command === 'M' ? 'L' : 'l';
      cubic = quad = null;
      continue;
    }
    if (!path) {
      if (!moved) break;
      path = { points: [start], closed: false };
      current = start;
    }
    var end;
    switch (upper) {
      case 'L':
        end = point(0);
        path.points.push(end);
        cubic = quad = null;
        break;
      case 'H':
        end = [base[0] + args[0], current[1]];
        path.points.push(end);
        cubic = quad = null;
        break;
      case 'V':
        end = [current[0], base[1] + args[0]];
        path.points.push(end);
        cubic = quad = null;
        break;
      case 'C':
      case 'S': {
        var first = upper === 'C' ? point(0) : reflect(cubic, current);
        var second = upper === 'C' ? point(2) : point(0);
        end = upper === 'C' ? point(4) : point(2);
        path.points.push.apply(path.points, engrave._flattenCubic(current, first, second, end));
        cubic = second;
        quad = null;
        break;
      }
      case 'Q':
      case 'T': {
        var control = upper === 'Q' ? point(0) : reflect(quad, current);
        end = upper === 'Q' ? point(2) : point(0);
        path.points.push.apply(path.points, engrave._flattenQuad(current, control, end));
        quad = control;
        cubic = null;
        break;
      }
      default:
        end = point(5);
        path.points.push.apply(path.points, arcToPoints(current[0], current[1], args[0], args[1], args[2], args[3] !== 0, args[4] !== 0, end[0], end[1]));
        cubic = quad = null;
    }
    current = end;
  }
  finish();
  return subpaths;
}

engrave._parsePathD = parsePathD;
engrave._arcToPoints = arcToPoints;
