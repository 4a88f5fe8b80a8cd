// Relief solids of the engraving module, from the grey map that the attachments panel stores with
// a PNG image (one byte per pixel, rows from the top): `heightmapToCSG` builds a plate whose top
// rises with the grey values, `heightmapToCylinderCSG` a cylinder about the Z axis whose radius
// follows them. White is high, black low, unless the object asks to invert.
//
// The image is first averaged down to a grid of at most 200 × 200 cells (`_cellGrid`, which the
// engine addon's request preparation shares), optionally smoothed, and then refined once by
// bilinear samples at half-cell steps, which rounds the steps between cells. The image's top row
// ends up at the far side of the plate (y = depth) and at the top of the cylinder.
//
// Part of the "engrave" element; runs in the page and in the geometry worker.

var globalScope = typeof window !== 'undefined' ? window : self;
var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});
var engrave = QUVO3D.engrave;

var NO_GREY_DATA = 'engrave: PNG ohne Graustufendaten (grayBase64 fehlt)';
var MIN_BASE = 0.001;
var MAX_SMOOTHING = 5;

// The grey map {bytes, width, height}, null when the attachment has none it can use (written to
// the console) or when its bytes fall short of the image (silently).
function greyMap(png) {
  var width = Math.floor(Number(png.grayWidth));
  var height = Math.floor(Number(png.grayHeight));
  var bytes = null;
  if (typeof png.grayBase64 === 'string' && png.grayBase64 !== '' && width > 0 && height > 0) {
    try {
      bytes = QUVO3D.base64.toBytes(png.grayBase64);
    } catch (error) {
      bytes = null;
    }
  }
  if (!bytes) {
    console.error(NO_GREY_DATA);
    return null;
  }
  return bytes.length >= width * height ? { bytes: bytes, width: width, height: height } : null;
}

function gridCells(num, size) {
  var cells = num(size.grid) || 100;
  return Math.floor(Math.min(200, Math.max(2, cells)));
}

// The cell grid (rows × columns, row-major) of averaged grey values, inverted when asked.
function cellGrid(map, columns, rows, invert) {
  var grid = new Float64Array(columns * rows);
  for (var r = 0; r < rows; r++) {
    var r0 = Math.floor((r * map.height) / rows);
    var r1 = Math.min(map.height, Math.max(r0 + 1, Math.floor(((r + 1) * map.height) / rows)));
    for (var c = 0; c < columns; c++) {
      var c0 = Math.floor((c * map.width) / columns);
      var c1 = Math.min(map.width, Math.max(c0 + 1, Math.floor(((c + 1) * map.width) / columns)));
      var sum = 0;
      for (var y = r0; y < r1; y++) {
        for (var x = c0; x < c1; x++) sum += map.bytes[y * map.width + x];
      }
      var value = sum / ((r1 - r0) * (c1 - c0));
      grid[r * columns + c] = invert ? 255 - value : value;
    }
  }
  return grid;
}

function clamp(value, low, high) {
  return Math.max(low, Math.min(high, value));
}

function bilerp(grid, columns, rows, x, y) {
  x = clamp(x, 0, columns - 1);
  y = clamp(y, 0, rows - 1);
  var x0 = Math.floor(x);
  var y0 = Math.floor(y);
  var x1 = Math.min(x0 + 1, columns - 1);
  var y1 = Math.min(y0 + 1, rows - 1);
  var tx = x - x0;
  var ty = y - y0;
  var top = grid[y0 * columns + x0] * (1 - tx) + grid[y0 * columns + x1] * tx;
  var bottom = grid[y1 * columns + x0] * (1 - tx) + grid[y1 * columns + x1] * tx;
  return top * (1 - ty) + bottom * ty;
}

// One pass of the 3 × 3 mean, indices clamped at the borders.
function blur3(grid, columns, rows) {
  var result = new Float64Array(columns * rows);
  for (var r = 0; r < rows; r++) {
    for (var c = 0; c < columns; c++) {
      var sum = 0;
      for (var dr = -1; dr <= 1; dr++) {
        for (var dc = -1; dc <= 1; dc++) sum += grid[clamp(r + dr, 0, rows - 1) * columns + clamp(c + dc, 0, columns - 1)];
      }
      result[r * columns + c] = sum / 9;
    }
  }
  return result;
}

function upsample2(grid, columns, rows, newColumns, newRows) {
  var hs = new Float64Array(newColumns * newRows);
  for (var j = 0; j < newRows; j++) {
    for (var i = 0; i < newColumns; i++) hs[j * newColumns + i] = bilerp(grid, columns, rows, i / 2, j / 2);
  }
  return { hs: hs, w: newColumns, h: newRows };
}

// The cell grid of the object's image, smoothed as asked: {grid, columns, rows}, or null. Its
// columns are raised to `minimumColumns` when that is larger.
function preparedGrid(png, object, num, minimumColumns) {
  var map = greyMap(png);
  if (!map) return null;
  var size = object.size && typeof object.size === 'object' ? object.size : {};
  var cells = gridCells(num, size);
  var columns = Math.max(minimumColumns, Math.max(2, Math.min(cells, map.width)));
  var rows = Math.max(2, Math.min(cells, map.height));
  var grid = cellGrid(map, columns, rows, String(size.invert) === 'on');
  var passes = clamp(Math.round(num(size.smooth)), 0, MAX_SMOOTHING);
  for (var pass = 0; pass < passes; pass++) grid = blur3(grid, columns, rows);
  return { grid: grid, columns: columns, rows: rows };
}

function vertex(x, y, z) {
  return new CSG.Vertex(new CSG.Vector3D(x, y, z));
}

function polygon(points) {
  return new CSG.Polygon(points.map(function (p) { return vertex(p[0], p[1], p[2]); }));
}

function heightmapToCSG(png, object, file, num) {
  var size = object.size && typeof object.size === 'object' ? object.size : {};
  var width = num(size.x) || 100;
  var depth = num(size.y) || 100;
  var height = num(size.z) || 5;
  var base = Math.max(num(size.base), MIN_BASE);
  var prepared = preparedGrid(png, object, num, 2);
  if (!prepared) return new CSG();
  var refined = upsample2(prepared.grid, prepared.columns, prepared.rows, 2 * prepared.columns - 1, 2 * prepared.rows - 1);
  var u = refined.w;
  var v = refined.h;
  // Sample (i, j) of the surface; grid row 0 is the image's top row, which lies at y = depth.
  var point = function (i, j) {
    return [(i * width) / (u - 1), (j * depth) / (v - 1), base + (refined.hs[(v - 1 - j) * u + i] / 255) * height];
  };
  var floor = function (p) { return [p[0], p[1], 0]; };
  var polygons = [];
  for (var j = 0; j + 1 < v; j++) {
    for (var i = 0; i + 1 < u; i++) {
      polygons.push(polygon([point(i, j), point(i + 1, j), point(i + 1, j + 1)]));
      polygons.push(polygon([point(i, j), point(i + 1, j + 1), point(i, j + 1)]));
    }
  }
  polygons.push(polygon([[0, 0, 0], [0, depth, 0], [width, depth, 0], [width, 0, 0]]));
  // The walls, each quadrilateral running so that it faces outward.
  for (i = 0; i + 1 < u; i++) {
    var front = [point(i, 0), point(i + 1, 0)];
    var back = [point(i + 1, v - 1), point(i, v - 1)];
    polygons.push(polygon([floor(front[0]), floor(front[1]), front[1], front[0]]));
    polygons.push(polygon([floor(back[0]), floor(back[1]), back[1], back[0]]));
  }
  for (j = 0; j + 1 < v; j++) {
    var left = [point(0, j + 1), point(0, j)];
    var right = [point(u - 1, j), point(u - 1, j + 1)];
    polygons.push(polygon([floor(left[0]), floor(left[1]), left[1], left[0]]));
    polygons.push(polygon([floor(right[0]), floor(right[1]), right[1], right[0]]));
  }
  return CSG.fromPolygons(polygons);
}

function heightmapToCylinderCSG(png, object, file, num) {
  var size = object.size && typeof object.size === 'object' ? object.size : {};
  var diameter = num(size.diameter) || 50;
  var height = num(size.height) || 80;
  var core = Math.max(num(size.base), MIN_BASE);
  var ownSegments = num(size.segments);
  var segments = ownSegments >= 3 ? Math.floor(ownSegments) : 32;
  var prepared = preparedGrid(png, object, num, segments);
  if (!prepared) return new CSG();
  // The seam is not interpolated around: the last column repeats the border.
  var refined = upsample2(prepared.grid, prepared.columns, prepared.rows, 2 * prepared.columns, 2 * prepared.rows - 1);
  var u = refined.w;
  var v = refined.h;
  var point = function (i, j) {
    var angle = ((i % u) * 2 * Math.PI) / u;
    var radius = core / 2 + ((diameter - core) / 2) * (refined.hs[(v - 1 - j) * u + (i % u)] / 255);
    return [radius * Math.cos(angle), radius * Math.sin(angle), (j * height) / (v - 1)];
  };
  var polygons = [];
  for (var i = 0; i < u; i++) {
    for (var j = 0; j + 1 < v; j++) {
      polygons.push(polygon([point(i, j), point(i + 1, j), point(i + 1, j + 1)]));
      polygons.push(polygon([point(i, j), point(i + 1, j + 1), point(i, j + 1)]));
    }
    polygons.push(polygon([[0, 0, 0], point(i + 1, 0), point(i, 0)]));
    polygons.push(polygon([[0, 0, height], point(i, v - 1), point(i + 1, v - 1)]));
  }
  return CSG.fromPolygons(polygons);
}

engrave.heightmapToCSG = heightmapToCSG;
engrave.heightmapToCylinderCSG = heightmapToCylinderCSG;
engrave._cellGrid = cellGrid;
engrave._bilerp = bilerp;
engrave._blur3 = blur3;
engrave._upsample2 = upsample2;
