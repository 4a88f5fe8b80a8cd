// The object types that combine or repeat the solids of other objects: the booleans union,
// subtract and intersect, the transforms stretch and mirror, and the patterns grid,
// rectangularGrid, hexagonalGrid, array and radialArray. Every member is evaluated as a whole
// object (its own placement and colour, a flat member as its thin plate) and, for patterns, once;
// the copies are moved or turned about the world origin and united into the result one at a time.
// The operation's own placement and colour then follow as for every solid.
//
// Part of the "quvo-csg" element; runs in the page and in the geometry worker.

var globalScope = typeof window !== 'undefined' ? window : self;
var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});
var csgOps = QUVO3D.csgOps;

var MIRROR_FACTORS = { x: [-1, 1, 1], y: [1, -1, 1], z: [1, 1, -1] };

var record = csgOps.asRecord;
var list = csgOps.asList;

// The first value when it reads as a number other than 0, else the second.
function eitherNumber(ev, first, second) {
  return ev.num(first) || ev.num(second);
}

// How many copies a loop "while i < count" makes, refused beyond the limit.
function copyCount(ev, count) {
  return ev.bounded(count > 0 ? Math.ceil(count) : 0, 'copies', 'copies');
}

// For each member in list order, its solid evaluated once and the copies `place` makes of it
// (place(solid, add) calls add(copy) for each copy), all united in that order.
function pattern(object, ev, place) {
  var result = new CSG();
  list(object.baseObjects).forEach(function (vid) {
    var solid = ev.solid(vid);
    place(solid, function (copy) {
      result = result.union(copy);
    });
  });
  return result;
}

csgOps.register('union', function (object, ev) {
  return ev.unionOf(object.baseObjects);
});

csgOps.register('subtract', function (object, ev) {
  if (list(object.baseObjects).length === 0) return new CSG();
  var kept = ev.unionOf(object.baseObjects);
  return list(object.subtractObjects).length === 0 ? kept : kept.subtract(ev.unionOf(object.subtractObjects));
});

csgOps.register('intersect', function (object, ev) {
  var a = ev.unionOf(object.baseObjects);
  var b = ev.unionOf(object.intersectObjects);
  return b.polygons.length > 0 ? a.intersect(b) : a;
});

csgOps.register('stretch', function (object, ev) {
  var scale = object.scale && typeof object.scale === 'object' ? object.scale : null;
  var factors = scale ? [ev.num(scale.x) / 100, ev.num(scale.y) / 100, ev.num(scale.z) / 100] : [1, 1, 1];
  return list(object.baseObjects).reduce(function (result, vid) {
    return result.union(ev.solid(vid).scale(factors));
  }, new CSG());
});

csgOps.register('mirror', function (object, ev) {
  var axisValue = record(object.mirror).axis;
  var axis = axisValue === undefined || axisValue === null || axisValue === '' ? 'x' : String(axisValue).toLowerCase();
  if (list(object.baseObjects).length === 0) return new CSG();
  if (!Object.prototype.hasOwnProperty.call(MIRROR_FACTORS, axis)) {
    console.warn('Invalid mirror axis:', axis);
    return new CSG();
  }
  return ev.unionOf(object.baseObjects).scale(MIRROR_FACTORS[axis]);
});

// Columns outside, rows inside: copies at (c × dx, r × dy).
function columnsThenRows(ev, grid, dx, dy) {
  var rows = copyCount(ev, ev.num(grid.rows));
  var columns = copyCount(ev, ev.num(grid.columns));
  copyCount(ev, rows * columns);
  return function (solid, add) {
    for (var c = 0; c < columns; c++) {
      for (var r = 0; r < rows; r++) add(solid.translate([c * dx, r * dy, 0]));
    }
  };
}

csgOps.register('grid', function (object, ev) {
  var grid = record(object.grid);
  return pattern(object, ev, columnsThenRows(ev, grid, ev.num(grid.x), ev.num(grid.y)));
});

csgOps.register('rectangularGrid', function (object, ev) {
  var grid = record(object.grid);
  return pattern(object, ev, columnsThenRows(ev, grid, eitherNumber(ev, grid.x, grid.width), eitherNumber(ev, grid.y, grid.length)));
});

// Rows outside, columns inside; every odd row shifted by half a spacing.
csgOps.register('hexagonalGrid', function (object, ev) {
  var grid = record(object.grid);
  var dx = eitherNumber(ev, grid.x, grid.width);
  var dy = eitherNumber(ev, grid.y, grid.length);
  var rows = copyCount(ev, ev.num(grid.rows));
  var columns = copyCount(ev, ev.num(grid.columns));
  copyCount(ev, rows * columns);
  return pattern(object, ev, function (solid, add) {
    for (var r = 0; r < rows; r++) {
      var shift = r % 2 === 1 ? dx / 2 : 0;
      for (var c = 0; c < columns; c++) add(solid.translate([c * dx + shift, r * dy, 0]));
    }
  });
});

// Copies moved, not turned, onto an arc of the given radius, the first at (radius, 0, 0).
csgOps.register('array', function (object, ev) {
  var settings = record(object.array);
  var count = ev.num(settings.count);
  var copies = copyCount(ev, count);
  if (list(object.baseObjects).length === 0 || copies === 0) return new CSG();
  var radius = ev.num(settings.radius);
  var step = count > 1 ? ev.num(settings.angle) / (count - 1) : 0;
  return pattern(object, ev, function (solid, add) {
    for (var i = 0; i < copies; i++) {
      var angle = (i * step * Math.PI) / 180;
      add(solid.translate([radius * Math.cos(angle), radius * Math.sin(angle), 0]));
    }
  });
});

// Copies turned about the world Z axis and raised step by step.
csgOps.register('radialArray', function (object, ev) {
  var grid = record(object.grid);
  var count = eitherNumber(ev, grid.count, grid.instanceCount);
  var copies = copyCount(ev, count);
  if (list(object.baseObjects).length === 0 || copies === 0) return new CSG();
  var angleStep = count > 1 ? eitherNumber(ev, grid.angle, grid.degree) / (count - 1) : 0;
  var heightStep = count > 1 ? ev.num(grid.height) / (count - 1) : 0;
  return pattern(object, ev, function (solid, add) {
    for (var i = 0; i < copies; i++) {
      var turned = i * angleStep ? solid.rotateZ(i * angleStep) : solid;
      add(i * heightStep ? turned.translate([0, 0, i * heightStep]) : turned);
    }
  });
});
