// Painting of the 2D editor: grid, axes, guides, the flat objects in document order, the rulers with
// the cursor marker, and the label of a guide being dragged. Everything is redrawn from the outline
// map on each paint; each outline entry keeps the canvas path built from it on first use, so a
// paint (and a drag frame) only fills and strokes ready paths.
//
// The context's base transform scales by the backing store's pixel ratio, so all figures here are
// CSS pixels of the canvas.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var editor2d = (QUVO3D.editor2d = QUVO3D.editor2d || {});

var LABEL_HEIGHT = 36;
var LABEL_FONT = '20px sans-serif';
var RULER_FONT = '9px sans-serif';

function isDark() {
  return document.body.classList.contains('dark-mode');
}

function pathFromCag(cag) {
  var loops;
  try {
    loops = editor2d._outlines.outlineLoops(cag);
  } catch (error) {
    return null;
  }
  if (!loops || loops.length === 0) return null;
  var path = new Path2D();
  loops.forEach(function (points) {
    path.moveTo(points[0].x, points[0].y);
    for (var i = 1; i < points.length; i++) path.lineTo(points[i].x, points[i].y);
    path.closePath();
  });
  return path;
}

function pathFromSvg(svg) {
  try {
    return new Path2D(svg);
  } catch (error) {
    return null;
  }
}

// The entry's paths, built once: the SVG path (when it has SVG data) and the CAG path, which stands
// in when the SVG one cannot be built or drawn.
function pathsOf(entry) {
  if (!entry.paths) entry.paths = { svg: entry.svg ? pathFromSvg(entry.svg) : null, cag: undefined };
  return entry.paths;
}

function cagPath(entry) {
  var paths = pathsOf(entry);
  if (paths.cag === undefined) paths.cag = pathFromCag(entry.cag);
  return paths.cag;
}

function fillAndStroke(context, path, entry, scale, flashing, dark) {
  var palette = editor2d._palette;
  var color = entry.color || palette.FIXED.defaultFill;
  context.fillStyle = dark ? palette.darkenColor(color) : color;
  context.fill(path, 'evenodd');
  context.strokeStyle = palette.FIXED.outline;
  context.lineWidth = 1 / scale;
  context.stroke(path);
  if (flashing) {
    context.strokeStyle = palette.FIXED.flash;
    context.lineWidth = 3 / scale;
    context.stroke(path);
  }
}

function paintOutline(state, entry, offset, flashing, dark) {
  var context = state.context;
  var view = state.view;
  var ratio = state.pixelRatio || 1;
  context.setTransform(ratio, 0, 0, ratio, 0, 0);
  context.translate(view.originX, view.originY);
  context.scale(view.scale, view.scale);
  context.scale(1, -1);
  if (offset) context.translate(offset.dx, offset.dy);
  var paths = pathsOf(entry);
  var drawn = false;
  if (paths.svg) {
    try {
      fillAndStroke(context, paths.svg, entry, view.scale, flashing, dark);
      drawn = true;
    } catch (error) {
      drawn = false;
    }
  }
  if (!drawn) {
    var path = cagPath(entry);
    if (path) fillAndStroke(context, path, entry, view.scale, flashing, dark);
  }
  context.setTransform(ratio, 0, 0, ratio, 0, 0);
}

function line(context, x0, y0, x1, y1) {
  context.moveTo(x0, y0);
  context.lineTo(x1, y1);
}

function paintGrid(state) {
  var context = state.context;
  var view = state.view;
  var step = editor2d._view.niceStep(10, view.scale) * view.scale;
  if (!(step > 0) || !isFinite(step)) return;
  context.beginPath();
  context.strokeStyle = editor2d._palette.FIXED.grid;
  context.lineWidth = 1;
  var firstX = ((view.originX % step) + step) % step;
  if (firstX > 0) firstX -= step;
  for (var x = firstX; x <= state.width; x += step) line(context, x, 0, x, state.height);
  var firstY = ((view.originY % step) + step) % step;
  if (firstY > 0) firstY -= step;
  for (var y = firstY; y <= state.height; y += step) line(context, 0, y, state.width, y);
  context.stroke();
}

function paintAxes(state) {
  var context = state.context;
  var fixed = editor2d._palette.FIXED;
  context.lineWidth = 1.25;
  context.beginPath();
  context.strokeStyle = fixed.xAxis;
  line(context, 0, state.view.originY, state.width, state.view.originY);
  context.stroke();
  context.beginPath();
  context.strokeStyle = fixed.yAxis;
  line(context, state.view.originX, 0, state.view.originX, state.height);
  context.stroke();
}

function paintGuideLine(state, axis, pos, color) {
  var context = state.context;
  var view = state.view;
  context.beginPath();
  context.strokeStyle = color;
  context.lineWidth = 1;
  if (axis === 'x') {
    var x = Math.round(pos * view.scale + view.originX) + 0.5;
    line(context, x, 0, x, state.height);
  } else {
    var y = Math.round(view.originY - pos * view.scale) + 0.5;
    line(context, 0, y, state.width, y);
  }
  context.stroke();
}

function paintGuides(state, colors) {
  var drag = state.guideDrag;
  editor2d._guides.usableGuides(state.document).forEach(function (candidate) {
    var guide = candidate.guide;
    var dragged = drag && drag.index === candidate.index;
    var active = dragged || guide === state.snappedGuide;
    paintGuideLine(state, guide.axis, dragged ? drag.pos : guide.pos, active ? colors.activeGuide : colors.guide);
  });
  if (drag && drag.index === -1) paintGuideLine(state, drag.axis, drag.pos, colors.activeGuide);
}

function paintObjects(state, dark) {
  var now = performance.now();
  objectsOfDocument(state.document).forEach(function (item) {
    if (!item || !editor2d._isFlat(item.type)) return;
    var entry = state.outlines.get(item.vid);
    if (!entry || entry.visible === false) return;
    var flashing = !!state.flash && state.flash.vid === item.vid && now < state.flash.end;
    var offset = state.liveOffset && state.liveOffset.vid === item.vid ? state.liveOffset : null;
    paintOutline(state, entry, offset, flashing, dark);
  });
}

function objectsOfDocument(documentValue) {
  return documentValue && Array.isArray(documentValue.objects) ? documentValue.objects : [];
}

function tickLength(k) {
  if (k % 10 === 0) return 11;
  if (k % 5 === 0) return 8;
  return 5;
}

// The integers k whose k × step lies in [start, end], as {first, last}.
function tickRange(start, end, step) {
  return { first: Math.ceil(start / step - 1e-9), last: Math.floor(end / step + 1e-9) };
}

function paintRulers(state, colors) {
  var RULER = editor2d._guides.RULER_SIZE;
  var context = state.context;
  var view = state.view;
  var W = state.width;
  var H = state.height;
  var labelStep = editor2d._view.niceStep(50, view.scale);
  var tick = labelStep / 10;
  var area = editor2d._view.worldWindow(view, W, H);
  var format = editor2d._view.formatLength;

  context.fillStyle = colors.rulerBackground;
  context.fillRect(0, 0, RULER, H);
  context.fillRect(0, H - RULER, W, RULER);
  context.beginPath();
  context.strokeStyle = colors.rulerBorder;
  context.lineWidth = 1;
  line(context, 0, H - RULER - 0.5, W, H - RULER - 0.5);
  line(context, RULER + 0.5, 0, RULER + 0.5, H);
  context.stroke();

  context.font = RULER_FONT;
  context.fillStyle = colors.text;
  context.textAlign = 'center';
  context.strokeStyle = colors.tick;
  context.beginPath();
  var k;
  var range = tickRange(area.minX, area.maxX, tick);
  context.textBaseline = 'top';
  for (k = range.first; k <= range.last; k++) {
    var x = Math.round(k * tick * view.scale + view.originX) + 0.5;
    line(context, x, H - RULER, x, H - RULER + tickLength(k));
    if (k % 10 === 0) context.fillText(format(k * tick), x, H - RULER + 13);
  }
  range = tickRange(area.minY, area.maxY, tick);
  context.textBaseline = 'bottom';
  for (k = range.first; k <= range.last; k++) {
    var y = Math.round(view.originY - k * tick * view.scale) + 0.5;
    line(context, RULER, y, RULER - tickLength(k), y);
    if (k % 10 === 0) {
      context.save();
      context.translate(9, y);
      context.rotate(-Math.PI / 2);
      context.fillText(format(k * tick), 0, 0);
      context.restore();
    }
  }
  context.stroke();

  var cursor = state.cursor;
  if (!cursor) return;
  context.beginPath();
  context.strokeStyle = colors.marker;
  context.lineWidth = 1;
  if (cursor.x >= RULER) line(context, Math.round(cursor.x) + 0.5, H - RULER, Math.round(cursor.x) + 0.5, H);
  if (cursor.y >= RULER && cursor.y <= H - RULER) line(context, 0, Math.round(cursor.y) + 0.5, RULER, Math.round(cursor.y) + 0.5);
  context.stroke();
}

function roundedBox(context, x, y, width, height, radius) {
  context.beginPath();
  if (typeof context.roundRect === 'function') {
    context.roundRect(x, y, width, height, radius);
    return;
  }
  context.moveTo(x + radius, y);
  context.lineTo(x + width - radius, y);
  context.arc(x + width - radius, y + radius, radius, -Math.PI / 2, Math.PI / 2);
  context.lineTo(x + radius, y + height);
  context.arc(x + radius, y + radius, radius, Math.PI / 2, Math.PI * 1.5);
  context.closePath();
}

function paintGuideLabel(state, dark) {
  var RULER = editor2d._guides.RULER_SIZE;
  var drag = state.guideDrag;
  if (!drag) return;
  var context = state.context;
  var view = state.view;
  var text = editor2d._guides.guideLabel(drag);
  context.font = LABEL_FONT;
  var width = Math.ceil(context.measureText(text).width) + 28;
  var x;
  var y;
  if (drag.axis === 'x') {
    x = Math.round(drag.pos * view.scale + view.originX) + 0.5 - width / 2;
    y = 28;
  } else {
    x = 28;
    y = Math.round(view.originY - drag.pos * view.scale) + 0.5 - LABEL_HEIGHT / 2;
  }
  x = Math.min(Math.max(x, RULER + 4), state.width - width - 4);
  y = Math.min(Math.max(y, 4), state.height - RULER - LABEL_HEIGHT - 4);
  roundedBox(context, x, y, width, LABEL_HEIGHT, LABEL_HEIGHT / 2);
  context.fillStyle = editor2d._palette.colorsFor(dark).label;
  context.fill();
  context.fillStyle = editor2d._palette.FIXED.labelText;
  context.textAlign = 'center';
  context.textBaseline = 'middle';
  context.fillText(text, x + width / 2, y + LABEL_HEIGHT / 2 + 0.5);
}

function paint(state) {
  if (!state.open || !state.context) return;
  var context = state.context;
  var dark = isDark();
  var colors = editor2d._palette.colorsFor(dark);
  var ratio = state.pixelRatio || 1;
  context.setTransform(ratio, 0, 0, ratio, 0, 0);
  context.clearRect(0, 0, state.width, state.height);
  paintGrid(state);
  paintAxes(state);
  paintGuides(state, colors);
  paintObjects(state, dark);
  paintRulers(state, colors);
  paintGuideLabel(state, dark);
}

editor2d._paint = { paint: paint };
