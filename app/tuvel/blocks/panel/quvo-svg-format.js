// The SVG outline file of a flat object, in millimetres, as pure functions (Node tests load this
// block with the CSG library alone). `cagToSvgPath` turns the sides of an outline into path data: it
// chains sides end to start into loops, matching points by their coordinates rounded to five
// decimals, so an outline whose sides come in any order still gives closed loops.
// `QUVO3D.svgFormat.fileText` writes the whole file: the outline mirrored in Y (SVG's y axis points
// down), a view box and a size from the unmirrored bounds, one even-odd filled path.
//
// Nothing of the document reaches the file as markup: the fill is a colour text or the default, and
// the attribute values are escaped even though they hold only numbers.

var globalScope = typeof window !== 'undefined' ? window : self;
var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});

var SVG_NAMESPACE = 'http://www.w3.org/2000/svg';
var DEFAULT_FILL = '#3498db';
var FILL_PATTERN = /^#(?:[0-9a-fA-F]{3}|[0-9a-fA-F]{6})$/;
var DEFAULT_FILE_NAME = 'quvo3d';

function esc(value) {
  return QUVO3D.utils.escHtml(value);
}

function fixed5(number) {
  return Number(number).toFixed(5);
}

function fixed4(number) {
  return Number(number).toFixed(4);
}

function pointKey(pos) {
  return fixed5(pos.x) + ',' + fixed5(pos.y);
}

function isSide(side) {
  return !!(side && side.vertex0 && side.vertex0.pos && side.vertex1 && side.vertex1.pos);
}

function firstUnused(candidates, used) {
  if (!candidates) return null;
  for (var i = 0; i < candidates.length; i++) {
    if (!used.has(candidates[i])) return candidates[i];
  }
  return null;
}

function loopPath(points) {
  var first = 'M ' + fixed5(points[0].x) + ' ' + fixed5(points[0].y);
  var rest = points.slice(1).map(function (pos) { return 'L ' + fixed5(pos.x) + ' ' + fixed5(pos.y); });
  return first + rest.join(' ') + ' Z';
}

function cagToSvgPath(outline) {
  var sides = outline && Array.isArray(outline.sides) ? outline.sides.filter(isSide) : [];
  if (sides.length === 0) return '';
  // start point key -> the sides starting there, in outline order
  var starts = new Map();
  sides.forEach(function (side) {
    var key = pointKey(side.vertex0.pos);
    if (!starts.has(key)) starts.set(key, []);
    starts.get(key).push(side);
  });
  var used = new Set();
  var loops = [];
  sides.forEach(function (side) {
    if (used.has(side)) return;
    used.add(side);
    var points = [side.vertex0.pos, side.vertex1.pos];
    var firstKey = pointKey(side.vertex0.pos);
    for (;;) {
      var next = firstUnused(starts.get(pointKey(points[points.length - 1])), used);
      if (!next) break;
      used.add(next);
      points.push(next.vertex1.pos);
      if (pointKey(next.vertex1.pos) === firstKey) break;
    }
    loops.push(points);
  });
  return loops.map(loopPath).join(' ');
}

// The colour of an object as a fill: its "#rrggbb" part (an alpha is dropped) when that is a colour
// text, else the default.
function fillOf(colour) {
  var candidate = typeof colour === 'string' ? colour.substring(0, 7) : '';
  return FILL_PATTERN.test(candidate) ? candidate : DEFAULT_FILL;
}

function mirroredInY(outline) {
  return outline.transform(CSG.Matrix4x4.mirroring(new CSG.Plane(new CSG.Vector3D(0, 1, 0), 0)));
}

function fileText(outline, colour) {
  var bounds = outline.getBounds();
  var x0 = bounds[0].x;
  var y0 = bounds[0].y;
  var width = bounds[1].x - x0;
  var height = bounds[1].y - y0;
  var viewBox = [x0, -bounds[1].y, width, height].map(fixed4).join(' ');
  return '<svg xmlns="' + SVG_NAMESPACE + '" viewBox="' + esc(viewBox) + '" width="' + esc(fixed4(width)) + 'mm" height="' +
    esc(fixed4(height)) + 'mm" fill="' + esc(fillOf(colour)) + '" fill-rule="evenodd"><path d="' +
    esc(cagToSvgPath(mirroredInY(outline))) + '"/></svg>';
}

// The object's name as the file's name; path separators become underscores so that a name cannot
// point the save dialog into another folder.
function fileName(name) {
  var base = name === undefined || name === null || name === '' ? DEFAULT_FILE_NAME : String(name);
  return base.replace(/[\/\\]/g, '_') + '.svg';
}

globalScope.cagToSvgPath = cagToSvgPath;
QUVO3D.svgFormat = { fileText: fileText, fillOf: fillOf, fileName: fileName };
