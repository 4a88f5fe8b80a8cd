// SVG outlines of the engraving module: `svgToCAG` reads an SVG attachment and returns the closed
// shapes of the drawing as one outline, its frame (the viewBox, else width and height) scaled to the
// object's size with y pointing up, the frame's lower left corner at the origin.
//
// The reader is deliberately small: a scanner of elements and attributes (no entities, no text
// content), the transform lists, the path data with every command and elliptical arcs, and the
// rect, circle, ellipse and polygon elements. Fills, strokes and styles are not read: every closed
// shape counts as filled, a shape that lies inside another is its hole (an island in a hole is
// filled again) whichever of them the file lists first, and other overlaps are united
// (`_ringsToCAG`).
//
// Drawings come from files, so nothing here throws on odd input: the scanner and the walk over the
// elements use stacks of their own instead of recursion, unknown or incomplete items are skipped,
// and rings that leave the finite numbers are dropped later.
//
// Part of the "engrave" element; runs in the page and in the geometry worker.

var globalScope = typeof window !== 'undefined' ? window : self;
var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});
var engrave = QUVO3D.engrave;

var IDENTITY = [1, 0, 0, 1, 0, 0];
var DEGREES = Math.PI / 180;
// Ellipses get 1.5 points per unit of radius; far beyond any drawing's need, this bound keeps a
// huge radius from exhausting memory.
var MAX_ELLIPSE_POINTS = 10000;
// Arguments per path command.
var ARGUMENTS = { M: 2, L: 2, H: 1, V: 1, C: 6, S: 4, Q: 4, T: 2, A: 7, Z: 0 };
var PATH_TOKEN = /[MLHVCSQTAZmlhvcsqtaz]|-?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?/g;
var TRANSFORM_ITEM = /(matrix|translate|scale|rotate|skewX|skewY)\s*\(([^)]*)\)/g;
var ATTRIBUTE = /([^\s=]+)\s*=\s*(?:"([^"]*)"|'([^']*)')/g;

// ---- XML ------------------------------------------------------------------------------------------

function parseAttributes(text) {
  var attributes = Object.create(null);
  var match;
  ATTRIBUTE.lastIndex = 0;
  while ((match = ATTRIBUTE.exec(text)) !== null) attributes[match[1]] = match[2] !== undefined ? match[2] : match[3];
  return attributes;
}

// Skips past the closing mark, or to the end of the text when it is missing.
function skipPast(text, from, mark) {
  var end = text.indexOf(mark, from);
  return end === -1 ? text.length : end + mark.length;
}

function parseXml(text) {
  var root = { tag: '#root', attributes: Object.create(null), children: [] };
  var open = [root];
  var at = 0;
  for (;;) {
    var lt = text.indexOf('<', at);
    if (lt === -1) break;
    if (text.startsWith('<!--', lt)) {
      at = skipPast(text, lt + 4, '-->');
      continue;
    }
    if (text.startsWith('<![CDATA[', lt)) {
      at = skipPast(text, lt + 9, ']]>');
      continue;
    }
    var gt = text.indexOf('>', lt + 1);
    if (gt === -1) break;
    var tagText = text.substring(lt + 1, gt).replace(/\s+$/, '');
    at = gt + 1;
    var first = tagText.charAt(0);
    if (tagText === '' || first === '?' || first === '!') continue;
    if (first === '/') {
      if (open.length > 1) open.pop();
      continue;
    }
    var selfClosing = tagText.charAt(tagText.length - 1) === '/';
    if (selfClosing) tagText = tagText.substring(0, tagText.length - 1);
    var name = /^[A-Za-z]\S*/.exec(tagText);
    if (!name) continue;
    var element = { tag: name[0].toLowerCase(), attributes: parseAttributes(tagText.substring(name[0].length)), children: [] };
    open[open.length - 1].children.push(element);
    if (!selfClosing) open.push(element);
  }
  return root;
}

// The first element of that name in document order (depth first), or null.
function firstElement(root, tag) {
  var pending = [root];
  while (pending.length > 0) {
    var element = pending.pop();
    if (element.tag === tag) return element;
    for (var i = element.children.length - 1; i >= 0; i--) pending.push(element.children[i]);
  }
  return null;
}

// ---- Transforms -----------------------------------------------------------------------------------

// Affine matrices [a, b, c, d, e, f] map (x, y) to (a x + c y + e, b x + d y + f); the product
// applies `second` first.
function matMul(first, second) {
  return [
    first[0] * second[0] + first[2] * second[1],
    first[1] * second[0] + first[3] * second[1],
    first[0] * second[2] + first[2] * second[3],
    first[1] * second[2] + first[3] * second[3],
    first[0] * second[4] + first[2] * second[5] + first[4],
    first[1] * second[4] + first[3] * second[5] + first[5],
  ];
}

function applyMat(matrix, point) {
  return [matrix[0] * point[0] + matrix[2] * point[1] + matrix[4], matrix[1] * point[0] + matrix[3] * point[1] + matrix[5]];
}

function splitNumbers(text) {
  return String(text).split(/[\s,]+/).filter(function (piece) { return piece !== ''; }).map(parseFloat);
}

function transformItem(name, values) {
  var value = function (index, fallback) {
    return index < values.length && !isNaN(values[index]) ? values[index] : fallback;
  };
  switch (name) {
    case 'matrix':
      return [value(0, 1), value(1, 0), value(2, 0), value(3, 1), value(4, 0), value(5, 0)];
    case 'translate':
      return [1, 0, 0, 1, value(0, 0), value(1, 0)];
    case 'scale':
      return [value(0, 1), 0, 0, value(1, value(0, 1)), 0, 0];
    case 'rotate': {
      var angle = value(0, 0) * DEGREES;
      var turn = [Math.cos(angle), Math.sin(angle), -Math.sin(angle), Math.cos(angle), 0, 0];
      if (values.length < 2) return turn;
      var cx = value(1, 0);
      var cy = value(2, 0);
      return matMul(matMul([1, 0, 0, 1, cx, cy], turn), [1, 0, 0, 1, -cx, -cy]);
    }
    case 'skewX':
      return [1, 0, Math.tan(value(0, 0) * DEGREES), 1, 0, 0];
    default:
      return [1, Math.tan(value(0, 0) * DEGREES), 0, 1, 0, 0];
  }
}

// The matrix of a transform list: each item multiplied on from the right, so the last acts first.
function parseTransform(text) {
  var matrix = IDENTITY;
  if (typeof text !== 'string') return matrix;
  var match;
  TRANSFORM_ITEM.lastIndex = 0;
  while ((match = TRANSFORM_ITEM.exec(text)) !== null) matrix = matMul(matrix, transformItem(match[1], splitNumbers(match[2])));
  return matrix;
}

// ---- Path data ------------------------------------------------------------------------------------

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

// Path data to subpaths {points, closed}. Parsing ends at the first token that does not fit: a
// number before any command, a command short of numbers, drawing before the first "M".
function parsePathD(d) {
  var tokens = String(d).match(PATH_TOKEN) || [];
  var subpaths = [];
  var at = 0;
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
  function take(count) {
    if (at + count > tokens.length) return null;
    var numbers = [];
    for (var i = 0; i < count; i++) {
      var number = parseFloat(tokens[at + i]);
      if (isNaN(number)) return null;
      numbers.push(number);
    }
    at += count;
    return numbers;
  }

  while (at < tokens.length) {
    if (/^[A-Za-z]$/.test(tokens[at])) {
      command = tokens[at++];
    } else if (command === null || command === 'Z' || command === 'z') {
      break;
    }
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
    var args = take(ARGUMENTS[upper]);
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

// ---- Shapes ---------------------------------------------------------------------------------------

function ellipseRing(cx, cy, rx, ry) {
  var count = Math.min(MAX_ELLIPSE_POINTS, Math.max(16, Math.ceil(1.5 * Math.max(rx, ry))));
  var ring = [];
  for (var k = 0; k < count; k++) {
    var angle = (2 * Math.PI * k) / count;
    ring.push([cx + rx * Math.cos(angle), cy + ry * Math.sin(angle)]);
  }
  return ring;
}

// A rectangle, with round corners when a corner radius is given: the bottom edge, then four
// quarter arcs of 6 steps. Each arc after the first starts with its own first point, so that the
// edges between the corners stay straight.
function rectRing(x, y, w, h, rx, ry) {
  if (!(rx > 0) && !(ry > 0)) return [[x, y], [x + w, y], [x + w, y + h], [x, y + h]];
  rx = Math.min(rx > 0 ? rx : ry, w / 2);
  ry = Math.min(ry > 0 ? ry : rx, h / 2);
  var ring = [[x + rx, y], [x + w - rx, y]];
  var centres = [[x + w - rx, y + ry], [x + w - rx, y + h - ry], [x + rx, y + h - ry], [x + rx, y + ry]];
  centres.forEach(function (centre, k) {
    for (var step = k === 0 ? 1 : 0; step <= 6; step++) {
      var angle = (-90 + k * 90 + step * 15) * DEGREES;
      ring.push([centre[0] + rx * Math.cos(angle), centre[1] + ry * Math.sin(angle)]);
    }
  });
  return ring;
}

function attributeNumber(attributes, name) {
  var value = parseFloat(attributes[name]);
  return isNaN(value) ? 0 : value;
}

// The rings an element draws itself, before its transform.
function ownRings(element) {
  var a = element.attributes;
  var n = function (name) { return attributeNumber(a, name); };
  switch (element.tag) {
    case 'path':
      if (typeof a.d !== 'string') return [];
      return parsePathD(a.d)
        .filter(function (subpath) { return subpath.closed && subpath.points.length >= 3; })
        .map(function (subpath) { return subpath.points; });
    case 'rect':
      return n('width') > 0 && n('height') > 0 ? [rectRing(n('x'), n('y'), n('width'), n('height'), n('rx'), n('ry'))] : [];
    case 'circle':
      return n('r') > 0 ? [ellipseRing(n('cx'), n('cy'), n('r'), n('r'))] : [];
    case 'ellipse':
      return n('rx') > 0 && n('ry') > 0 ? [ellipseRing(n('cx'), n('cy'), n('rx'), n('ry'))] : [];
    case 'polygon': {
      if (typeof a.points !== 'string') return [];
      var numbers = splitNumbers(a.points);
      var ring = [];
      for (var i = 0; i + 1 < numbers.length; i += 2) ring.push([numbers[i], numbers[i + 1]]);
      return ring.length >= 3 ? [ring] : [];
    }
    default:
      return [];
  }
}

// The rings of the element and of everything below it, in document order, each moved by the
// transforms of its element and all its ancestors; appended to `rings`, which is returned.
function collectSvgShapes(element, matrix, rings) {
  var pending = [{ element: element, matrix: matrix }];
  while (pending.length > 0) {
    var item = pending.pop();
    var own = matMul(item.matrix, parseTransform(item.element.attributes.transform));
    ownRings(item.element).forEach(function (ring) {
      rings.push(ring.map(function (point) { return applyMat(own, point); }));
    });
    for (var i = item.element.children.length - 1; i >= 0; i--) pending.push({ element: item.element.children[i], matrix: own });
  }
  return rings;
}

// ---- The drawing ----------------------------------------------------------------------------------

// The text of a base64 SVG: UTF-8, else Latin-1; null when the base64 does not decode.
function svgText(base64) {
  var bytes;
  try {
    bytes = engrave._base64ToUint8Array(base64);
  } catch (error) {
    return null;
  }
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch (error) {
    var text = '';
    for (var at = 0; at < bytes.length; at += 8192) text += String.fromCharCode.apply(null, bytes.subarray(at, at + 8192));
    return text;
  }
}

// The drawing's frame {x, y, w, h}: its viewBox, else its width and height (100 when not given).
function frameOf(svg) {
  var box = typeof svg.attributes.viewBox === 'string' ? splitNumbers(svg.attributes.viewBox) : [];
  if (box.length === 4 && box.every(isFinite) && box[2] > 0 && box[3] > 0) return { x: box[0], y: box[1], w: box[2], h: box[3] };
  var width = parseFloat(svg.attributes.width);
  var height = parseFloat(svg.attributes.height);
  return { x: 0, y: 0, w: width > 0 ? width : 100, h: height > 0 ? height : 100 };
}

// {svg, rings} of a base64 SVG: its root element and its closed shapes in drawing units; null when
// it holds no SVG element.
function drawingOf(base64) {
  if (typeof base64 !== 'string' || base64 === '') return null;
  var text = svgText(base64);
  var svg = text === null ? null : firstElement(parseXml(text), 'svg');
  return svg ? { svg: svg, rings: collectSvgShapes(svg, IDENTITY, []) } : null;
}

// Whether a base64 SVG draws any closed shape, the only thing its object shows: a drawing of open
// paths and lines alone shows nothing.
function svgHasClosedShapes(base64) {
  var drawing = drawingOf(base64);
  return !!drawing && drawing.rings.length > 0;
}

function svgToCAG(object, file, num) {
  var attachment = QUVO3D.csgOps.findAttachment(file, object.svgVid, 'image/svg+xml');
  var drawing = attachment ? drawingOf(attachment.content) : null;
  if (!drawing || drawing.rings.length === 0) return new CAG();
  var frame = frameOf(drawing.svg);
  var rings = drawing.rings;

  var size = object.size && typeof object.size === 'object' ? object.size : {};
  var fx = (num(size.x) || 100) / frame.w;
  var fy = (num(size.y) || 100) / frame.h;
  if (size.keepRatio !== false) fx = fy = Math.min(fx, fy);
  return engrave._ringsToCAG(rings.map(function (ring) {
    return ring.map(function (point) {
      return [(point[0] - frame.x) * fx, (frame.h - (point[1] - frame.y)) * fy];
    });
  }));
}

engrave.svgToCAG = svgToCAG;
engrave.svgHasClosedShapes = svgHasClosedShapes;
engrave._parseXml = parseXml;
engrave._parseTransform = parseTransform;
engrave._matMul = matMul;
engrave._applyMat = applyMat;
engrave._parsePathD = parsePathD;
engrave._arcToPoints = arcToPoints;
engrave._ellipseRing = ellipseRing;
engrave._rectRing = rectRing;
engrave._collectSvgShapes = collectSvgShapes;
