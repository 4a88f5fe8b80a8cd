// SVG outlines of the engraving module: `svgToCAG` reads an SVG attachment and returns the areas of
// the drawing as one outline, its frame (the viewBox, else width and height) scaled to the
// object's size with y pointing up, the frame's lower left corner at the origin.
//
// The reader is deliberately small: a scanner of elements and attributes (no entities; of text
// content only that of style sheets), the transform lists, the path data (engrave-svg-path.js),
// the path, rect, circle, ellipse, polygon, polyline and line elements, and "use" elements that
// draw another element of the file. An area of the outline is every closed figure an element
// draws, filled or only stroked, and every open figure of at least three points that is filled,
// closed by a straight line as SVG fills it; how an element is painted comes from
// engrave-svg-paint.js. Fill rules are not read: a shape that lies inside another is its hole (an
// island in a hole is filled again) whichever of them the file lists first, and other overlaps are
// united (`_ringsToCAG`).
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
// Copies that "use" elements may make of other elements in one drawing: references of references
// would otherwise multiply without bound.
var MAX_USE_COPIES = 10000;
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

// A style element keeps its text (the rules of a style sheet, often inside CDATA) up to its
// closing tag, where the scan goes on.
function readStyleText(text, from, element) {
  var end = text.toLowerCase().indexOf('</style', from);
  if (end === -1) end = text.length;
  element.text = text.substring(from, end).replace(/<!\[CDATA\[|\]\]>/g, '');
  return end;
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
    if (selfClosing) continue;
    open.push(element);
    if (element.tag === 'style') at = readStyleText(text, at, element);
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

function pointsOf(text) {
  var numbers = splitNumbers(text);
  var points = [];
  for (var i = 0; i + 1 < numbers.length; i += 2) points.push([numbers[i], numbers[i + 1]]);
  return points;
}

// The figures an element draws itself, before its transform: [{points, closed}]. A path gives its
// subpaths, a polyline and a line their open figure, the other shapes their closed outline.
function ownFigures(element) {
  var a = element.attributes;
  var n = function (name) { return attributeNumber(a, name); };
  switch (element.tag) {
    case 'path':
      return typeof a.d === 'string' ? engrave._parsePathD(a.d) : [];
    case 'rect':
      return n('width') > 0 && n('height') > 0 ? [{ points: rectRing(n('x'), n('y'), n('width'), n('height'), n('rx'), n('ry')), closed: true }] : [];
    case 'circle':
      return n('r') > 0 ? [{ points: ellipseRing(n('cx'), n('cy'), n('r'), n('r')), closed: true }] : [];
    case 'ellipse':
      return n('rx') > 0 && n('ry') > 0 ? [{ points: ellipseRing(n('cx'), n('cy'), n('rx'), n('ry')), closed: true }] : [];
    case 'polygon':
      return typeof a.points === 'string' ? [{ points: pointsOf(a.points), closed: true }] : [];
    case 'polyline':
      return typeof a.points === 'string' ? [{ points: pointsOf(a.points), closed: false }] : [];
    case 'line':
      return [{ points: [[n('x1'), n('y1')], [n('x2'), n('y2')]], closed: false }];
    default:
      return [];
  }
}

// Whether a figure is an area of the outline. Every closed figure is, whether the drawing fills it
// or only strokes it, so that a drawing of stroked outlines still gives its shapes. An open figure
// is one only where it is filled: SVG fills it as if a straight line closed it. An element that
// neither fills nor strokes draws nothing.
function isArea(figure, paint) {
  if (figure.points.length < 3 || !(paint.fill || paint.stroke)) return false;
  return figure.closed || paint.fill;
}

// The elements below the root by their id, the first of each id.
function elementsById(root) {
  var ids = new Map();
  var pending = [root];
  while (pending.length > 0) {
    var element = pending.pop();
    var id = element.attributes.id;
    if (typeof id === 'string' && !ids.has(id)) ids.set(id, element);
    for (var i = element.children.length - 1; i >= 0; i--) pending.push(element.children[i]);
  }
  return ids;
}

// The ids of the elements on the way down to an element, as a chain {id, up} (null at the top).
function withId(chain, element) {
  var id = element.attributes.id;
  return typeof id === 'string' ? { id: id, up: chain } : chain;
}

function chainHolds(chain, id) {
  for (var link = chain; link; link = link.up) if (link.id === id) return true;
  return false;
}

// What a "use" element draws: the element it refers to by "#id" (of a symbol, its content), moved by
// its x and y, inheriting its paint. References to other files, to an element on the way down to
// this one (which SVG counts as an error), or beyond the bound of copies draw nothing.
function usedContent(item, own, paint, drawing) {
  var a = item.element.attributes;
  var href = typeof a.href === 'string' ? a.href : a['xlink:href'];
  if (typeof href !== 'string' || href.charAt(0) !== '#') return [];
  var id = href.substring(1);
  var target = drawing.ids.get(id);
  if (!target || chainHolds(item.via, id) || drawing.copies >= MAX_USE_COPIES) return [];
  drawing.copies++;
  var placed = matMul(own, [1, 0, 0, 1, attributeNumber(a, 'x'), attributeNumber(a, 'y')]);
  var via = withId(item.via, item.element);
  var elements = target.tag === 'symbol' ? target.children : [target];
  return elements.map(function (element) { return { element: element, matrix: placed, paint: paint, via: via }; });
}

// Walks the drawing from the element down, in document order, each figure moved by the transforms
// of its element and all its ancestors: the areas are appended to `rings`, and `left` (when given)
// counts the figures that are drawn but are no area (open lines and paths that are only stroked).
// Elements that are not shown, and the content of definitions, are passed over, unless a "use"
// element draws them. `drawing` holds the style rules (`sheet`) and the elements by id (`ids`) of
// the whole drawing.
function walkDrawing(element, matrix, drawing, rings, left) {
  drawing.copies = 0;
  var pending = [{ element: element, matrix: matrix, paint: undefined, via: null }];
  while (pending.length > 0) {
    var item = pending.pop();
    var paint = engrave._svgPaint(item.element, item.paint, drawing.sheet);
    if (!paint.shown) continue;
    var own = matMul(item.matrix, parseTransform(item.element.attributes.transform));
    ownFigures(item.element).forEach(function (figure) {
      if (isArea(figure, paint)) rings.push(figure.points.map(function (point) { return applyMat(own, point); }));
      else if (left && (paint.fill || paint.stroke)) left.count++;
    });
    var next = item.element.tag === 'use' ? usedContent(item, own, paint, drawing) : [];
    if (!engrave._svgHiddenContent(item.element.tag)) {
      var via = withId(item.via, item.element);
      next = next.concat(item.element.children.map(function (child) { return { element: child, matrix: own, paint: paint, via: via }; }));
    }
    for (var i = next.length - 1; i >= 0; i--) pending.push(next[i]);
  }
  return rings;
}

function drawingContext(root) {
  return { sheet: engrave._svgStyleSheet(root), ids: elementsById(root), copies: 0 };
}

// The areas of the element and of everything below it, as `walkDrawing` finds them with the style
// rules and the ids of the element itself; appended to `rings`, which is returned.
function collectSvgShapes(element, matrix, rings) {
  return walkDrawing(element, matrix, drawingContext(element), rings, null);
}

// ---- The drawing ----------------------------------------------------------------------------------

// The text of a base64 SVG: UTF-8, else Latin-1; null when the base64 does not decode.
function svgText(base64) {
  var bytes;
  try {
    bytes = QUVO3D.base64.toBytes(base64);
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

// {svg, rings, openFigures} of a base64 SVG: its root element, its areas in drawing units and the
// number of drawn figures that are no area; null when it holds no SVG element.
function drawingOf(base64) {
  if (typeof base64 !== 'string' || base64 === '') return null;
  var text = svgText(base64);
  var root = text === null ? null : parseXml(text);
  var svg = root ? firstElement(root, 'svg') : null;
  if (!svg) return null;
  var left = { count: 0 };
  var rings = walkDrawing(svg, IDENTITY, drawingContext(root), [], left);
  return { svg: svg, rings: rings, openFigures: left.count };
}

// Why a base64 SVG would show nothing, or null when it draws an area: "notSvg" when it holds no
// readable SVG element, "onlyOpenFigures" when everything it draws is an open line or path that is
// only stroked (or too short to enclose anything), "noShapes" when it draws no shape at all (only
// texts, pictures, references to other files, or nothing that is shown).
function svgProblem(base64) {
  var drawing = drawingOf(base64);
  if (!drawing) return 'notSvg';
  if (drawing.rings.length > 0) return null;
  return drawing.openFigures > 0 ? 'onlyOpenFigures' : 'noShapes';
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
engrave.svgProblem = svgProblem;
engrave._parseXml = parseXml;
engrave._parseTransform = parseTransform;
engrave._matMul = matMul;
engrave._applyMat = applyMat;
engrave._ellipseRing = ellipseRing;
engrave._rectRing = rectRing;
engrave._collectSvgShapes = collectSvgShapes;
