// The flat object types: rectangle, circle, triangle2d, merge2d (outlines united, cut, intersected,
// offset, scaled, mirrored and copied) and slice (the cut of a solid at a height). Each registers
// two things with the evaluator: its outline as an operand of other objects (the flat operand rule,
// which places it and guards against an outline that contains itself) and its top-level branch,
// whose outline is placed in 2D and stamped with its stacking height.
//
// The outlines of text and SVG objects, as operands too, are registered with their branches.
//
// Part of the "quvo-csg" element; runs in the page and in the geometry worker.

var globalScope = typeof window !== 'undefined' ? window : self;
var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});
var csgOps = QUVO3D.csgOps;

// Rounded corners of a rectangle shown on its own keep this count at every resolution.
var TOP_LEVEL_CORNER_SEGMENTS = 32;

var record = csgOps.asRecord;
var list = csgOps.asList;

function given(value) {
  return value !== undefined && value !== null;
}

function sizeOr(ev, value, fallback) {
  return given(value) ? ev.num(value) : fallback;
}

function rectangleOutline(object, ev, cornerSegments) {
  var size = record(object.size);
  var width = sizeOr(ev, 'x' in size ? size.x : size.width, 100);
  var height = sizeOr(ev, 'y' in size ? size.y : size.height, 50);
  if (width <= 0 || height <= 0) return new CAG();
  var corners = ev.num(size.corners);
  if (corners > 0) {
    return CAG.roundedRectangle({
      center: [width / 2, height / 2],
      radius: [width / 2, height / 2],
      roundradius: corners,
      resolution: cornerSegments,
    });
  }
  return CAG.rectangle({ corner1: [0, 0], corner2: [width, height] });
}

function circleOutline(object, ev) {
  var size = record(object.size);
  var diameter = given(size.diameter) ? Math.max(ev.num(size.diameter), 0.0001) : 50;
  return CAG.circle({ center: [0, 0], radius: diameter / 2, resolution: ev.segments(size.segments) });
}

function triangleOutline(object, ev) {
  var size = record(object.size);
  var x = sizeOr(ev, size.x, 100);
  var y = sizeOr(ev, size.y, 50);
  if (x <= 0 || y <= 0) return new CAG();
  var topRight = ev.num(size.width);
  return CAG.fromPoints(topRight > 0 ? [[0, 0], [x, 0], [topRight, y], [0, y]] : [[0, 0], [x, 0], [0, y]]);
}

// A choice of a merge (mirror, copies): an Expression is solved to its text; anything but a text
// means "none".
function setting(value, ev) {
  if (typeof value !== 'string') return 'none';
  if (value.charAt(0) !== '=') return value;
  var solved = QUVO3D.parameter(ev.file, value);
  return solved === '' || solved === null || solved === undefined ? 'none' : String(solved);
}

function countOr(ev, value, fallback) {
  var number = ev.num(value);
  return number === 0 ? fallback : number;
}

// The flat operands of a list united in list order, or null when none of them is present.
function unitedOperands(vids, ev, visited) {
  var outlines = list(vids)
    .map(function (vid) { return ev.flatOperand(vid, visited); })
    .filter(Boolean);
  if (outlines.length === 0) return null;
  return outlines.slice(1).reduce(function (result, outline) {
    return QUVO3D.bridge2d.bool2d('union', result, [outline]);
  }, outlines[0]);
}

function mirrored(outline, axis) {
  var factor = axis === 'x' ? [-1, 1] : [1, -1];
  var multipolygon = QUVO3D.bridge2d.toMultiPolygon(outline).map(function (polygon) {
    return polygon.map(function (ring) {
      var turned = ring.map(function (point) { return [point[0] * factor[0], point[1] * factor[1]]; });
      return axis === 'x' ? turned.reverse() : turned;
    });
  });
  return QUVO3D.bridge2d.fromMultiPolygon(multipolygon);
}

function radialCopies(outline, size, ev) {
  var count = Math.max(1, Math.round(countOr(ev, size.copiesCount, 1)));
  var sweep = countOr(ev, size.copiesDegree, 360);
  if (count <= 1) return outline;
  ev.bounded(count, 'copies', 'copies');
  var copies = [];
  for (var k = 0; k < count; k++) copies.push(k === 0 ? outline : outline.rotateZ((k * sweep) / (count - 1)));
  return QUVO3D.bridge2d.bool2d('union', copies[0], copies.slice(1));
}

function latticeCopies(outline, size, ev, hex) {
  var rows = Math.max(1, Math.round(countOr(ev, size.copiesRows, 1)));
  var columns = Math.max(1, Math.round(countOr(ev, size.copiesColumns, 1)));
  var dx = countOr(ev, size.copiesX, 10);
  var dy = countOr(ev, size.copiesY, 10);
  if (rows <= 1 && columns <= 1) return outline;
  ev.bounded(rows * columns, 'copies', 'copies');
  var copies = [];
  for (var row = 0; row < rows; row++) {
    var shift = hex && row % 2 === 1 ? dx / 2 : 0;
    for (var column = 0; column < columns; column++) {
      var x = column * dx + shift;
      var y = row * dy;
      copies.push(x || y ? outline.translate([x, y]) : outline);
    }
  }
  return QUVO3D.bridge2d.bool2d('union', copies[0], copies.slice(1));
}

// The merged outline of a merge2d, or null when none of its operands is present.
function mergeOutline(object, ev, visited) {
  var size = record(object.size);
  var result = unitedOperands(object.union, ev, visited);
  var cut = unitedOperands(object.subtract, ev, visited);
  if (cut) result = result ? QUVO3D.bridge2d.bool2d('subtract', result, [cut]) : cut;
  var common = unitedOperands(object.intersect, ev, visited);
  if (common) result = result ? QUVO3D.bridge2d.bool2d('intersect', result, [common]) : common;
  if (!result) return null;

  var offset = ev.num(size.offset);
  if (offset !== 0) result = QUVO3D.bridge2d.offsetCAG(result, offset, ev.resolution);
  var sx = countOr(ev, size.scalex, 100) / 100;
  var sy = countOr(ev, size.scaley, 100) / 100;
  if (sx !== 1 || sy !== 1) result = result.scale([sx, sy]);
  var mirror = setting(size.mirror, ev);
  if (mirror === 'x' || mirror === 'y') result = mirrored(result, mirror);
  var copies = setting(size.copies, ev);
  if (copies === 'radial') result = radialCopies(result, size, ev);
  else if (copies === 'grid' || copies === 'hex') result = latticeCopies(result, size, ev, copies === 'hex');
  return result;
}

// The cut of the shell solid (with its placement) at the slice's height, or null.
function sliceOutline(object, ev) {
  var engrave = QUVO3D.engrave;
  if (!engrave || typeof engrave.sliceToCAG !== 'function' || !object.outershell) return null;
  var shell = ev.findObject(object.outershell);
  if (!shell || shell.type === 'slice') return null;
  var solid = ev.solid(object.outershell);
  return engrave.sliceToCAG(solid, ev.num(record(object.size).z));
}

csgOps.registerOperandOutline('rectangle', function (object, ev) {
  return rectangleOutline(object, ev, ev.resolution);
});
csgOps.registerOperandOutline('circle', circleOutline);
csgOps.registerOperandOutline('triangle2d', triangleOutline);
csgOps.registerOperandOutline('merge2d', mergeOutline);
csgOps.registerOperandOutline('slice', sliceOutline);

csgOps.register('rectangle', function (object, ev) {
  return ev.topLevelFlat(rectangleOutline(object, ev, TOP_LEVEL_CORNER_SEGMENTS));
});
csgOps.register('circle', function (object, ev) {
  return ev.topLevelFlat(circleOutline(object, ev));
});
csgOps.register('triangle2d', function (object, ev) {
  return ev.topLevelFlat(triangleOutline(object, ev));
});
csgOps.register('merge2d', function (object, ev) {
  return ev.topLevelFlat(mergeOutline(object, ev, new Set([object.vid])));
});
csgOps.register('slice', function (object, ev) {
  return ev.topLevelFlat(sliceOutline(object, ev));
});

csgOps.unitedOperands = unitedOperands;
csgOps.mergeOutline = mergeOutline;
csgOps.sliceOutline = sliceOutline;
