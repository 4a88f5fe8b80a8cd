// The STL reader: turns the bytes of an STL file, binary or ASCII, into a solid (`CSG`) of its
// triangles, for the "polygons" objects that show imported meshes. Triangles that cannot form a
// face (numbers that are not finite, corners on one line) are left out, and for binary files counted
// on the console; `hasStlTriangles` tells whether a file yields any triangle, so that an import can
// refuse a file that yields none before it adds anything. It also holds the two import hooks through which every newly imported STL
// attachment passes, so that an addon can reduce or split large meshes in their place. Parts of a
// mesh that touch along an edge are moved a hair apart there, as the engine's STL reader moves them
// (its rule joins this block as the part stl-sheets, made from engine/stl/sheets.js).
//
// Runs in the page and in the geometry worker: it needs the CSG library at call time only and
// touches no page state.

var globalScope = typeof window !== 'undefined' ? window : self;
var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});

var HEADER_BYTES = 80;
var FIRST_TRIANGLE = 84;
var TRIANGLE_BYTES = 50;
// Bytes per call of String.fromCharCode when an ASCII file becomes text.
var TEXT_SLICE = 8192;
// Below this length of the corners' cross product a triangle has no usable plane.
var MIN_CROSS_LENGTH = 1e-10;

function asBytes(data) {
  if (data instanceof Uint8Array) return data;
  if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  return new Uint8Array(data);
}

function claimedTriangleCount(bytes) {
  return new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength).getUint32(HEADER_BYTES, true);
}

// Many programs write "solid" into the header of binary files as well, so a header that says
// "solid" still means binary when the size is exactly what the triangle count claims.
function isBinaryStl(data) {
  var bytes = asBytes(data);
  var end = Math.min(HEADER_BYTES, bytes.length);
  var header = '';
  for (var i = 0; i < end && bytes[i] !== 0; i++) header += String.fromCharCode(bytes[i]);
  if (header.trim().toLowerCase().indexOf('solid') !== 0) return true;
  return bytes.length >= FIRST_TRIANGLE && bytes.length === FIRST_TRIANGLE + TRIANGLE_BYTES * claimedTriangleCount(bytes);
}

function spansPlane(ax, ay, az, bx, by, bz, cx, cy, cz) {
  var ux = bx - ax, uy = by - ay, uz = bz - az;
  var vx = cx - ax, vy = cy - ay, vz = cz - az;
  var nx = uy * vz - uz * vy;
  var ny = uz * vx - ux * vz;
  var nz = ux * vy - uy * vx;
  return Math.sqrt(nx * nx + ny * ny + nz * nz) >= MIN_CROSS_LENGTH;
}

function triangle(ax, ay, az, bx, by, bz, cx, cy, cz) {
  return new CSG.Polygon([
    new CSG.Vertex(CSG.Vector3D.Create(ax, ay, az)),
    new CSG.Vertex(CSG.Vector3D.Create(bx, by, bz)),
    new CSG.Vertex(CSG.Vector3D.Create(cx, cy, cz)),
  ]);
}

// The triangles of a file as they are read (room for `capacity` at first, more as they come): their
// nine coordinates each, and their indices in the file, for the console's count of triangles that
// fail. Typed arrays keep a large mesh from being held as millions of separate numbers.
function Triangles(capacity) {
  this.count = 0;
  this.all = new Float64Array(9 * Math.max(1, capacity));
  this.indices = new Int32Array(Math.max(1, capacity));
}

Triangles.prototype.add = function (index, ax, ay, az, bx, by, bz, cx, cy, cz) {
  if (this.count === this.indices.length) {
    var grown = new Float64Array(2 * this.all.length);
    grown.set(this.all);
    this.all = grown;
    var indices = new Int32Array(2 * this.indices.length);
    indices.set(this.indices);
    this.indices = indices;
  }
  var at = 9 * this.count;
  var all = this.all;
  all[at] = ax;
  all[at + 1] = ay;
  all[at + 2] = az;
  all[at + 3] = bx;
  all[at + 4] = by;
  all[at + 5] = bz;
  all[at + 6] = cx;
  all[at + 7] = cy;
  all[at + 8] = cz;
  this.indices[this.count++] = index;
};

Triangles.prototype.coordinates = function () {
  return this.all.subarray(0, 9 * this.count);
};

// {vertProperties, triVerts} of the triangles, corners at one position joined (0 and -0 alike). The
// positions are found through a hash table of their numbers' bits: large meshes have hundreds of
// thousands of corners, which texts as keys would make slow.
function indexedMesh(coordinates) {
  var corners = coordinates.length / 3;
  var size = 2;
  while (size < 2 * corners) size *= 2;
  var table = new Int32Array(size).fill(-1);
  var positions = new Float64Array(coordinates.length);
  var triVerts = new Uint32Array(corners);
  var point = new Float64Array(3);
  var bits = new Uint32Array(point.buffer);
  var count = 0;
  var mask = size - 1;
  for (var c = 0; c < corners; c++) {
    var x = coordinates[3 * c] + 0;
    var y = coordinates[3 * c + 1] + 0;
    var z = coordinates[3 * c + 2] + 0;
    point[0] = x;
    point[1] = y;
    point[2] = z;
    var slot = 0;
    for (var word = 0; word < 6; word++) slot = Math.imul(slot ^ bits[word], 0x9e3779b1);
    // The high bits of a product fold into the low ones that pick the slot.
    slot = Math.imul(slot ^ (slot >>> 16), 0x85ebca6b);
    slot = (slot ^ (slot >>> 13)) & mask;
    var vertex = table[slot];
    while (vertex !== -1 && !(positions[3 * vertex] === x && positions[3 * vertex + 1] === y && positions[3 * vertex + 2] === z)) {
      slot = (slot + 1) & mask;
      vertex = table[slot];
    }
    if (vertex === -1) {
      vertex = count++;
      table[slot] = vertex;
      positions[3 * vertex] = x;
      positions[3 * vertex + 1] = y;
      positions[3 * vertex + 2] = z;
    }
    triVerts[c] = vertex;
  }
  return { vertProperties: positions.subarray(0, 3 * count), triVerts: triVerts };
}

// The coordinates of the triangles with the parts of the mesh that touch along an edge (an edge of
// more than two triangles) moved a hair apart there, by the engine's own rule (QUVO3D.stlSheets,
// made from engine/stl/sheets.js); the coordinates as read when no part touches another so. Without
// it a file written from the solid would have the edge at one place again, where slicers pair its
// triangles by their order in the file and, after the booleans have reordered them, flip facets and
// measure another object than the input.
function partedCoordinates(coordinates) {
  var mesh = indexedMesh(coordinates);
  var parted = QUVO3D.stlSheets.separatedSheets(mesh.vertProperties, mesh.triVerts);
  if (!parted) return coordinates;
  var moved = new Float64Array(coordinates.length);
  for (var c = 0; c < parted.triVerts.length; c++) {
    for (var axis = 0; axis < 3; axis++) moved[3 * c + axis] = parted.vertProperties[3 * parted.triVerts[c] + axis];
  }
  return moved;
}

// The solid of the triangles read; a triangle the library cannot take is left out and counted in
// `failed` (when given).
function solidOf(triangles, failed) {
  var coordinates = partedCoordinates(triangles.coordinates());
  var polygons = [];
  for (var t = 0; t < triangles.count; t++) {
    var f = 9 * t;
    try {
      polygons.push(triangle(coordinates[f], coordinates[f + 1], coordinates[f + 2], coordinates[f + 3], coordinates[f + 4],
        coordinates[f + 5], coordinates[f + 6], coordinates[f + 7], coordinates[f + 8]));
    } catch (error) {
      if (failed) failed.add(triangles.indices[t]);
      else throw error;
    }
  }
  return polygons.length === 0 ? new CSG() : CSG.fromPolygons(polygons);
}

// Counts one kind of skipped triangle and remembers the first.
function SkipCount(text) {
  this.text = text;
  this.count = 0;
  this.first = -1;
}

SkipCount.prototype.add = function (index) {
  if (this.count === 0) this.first = index;
  this.count++;
};

SkipCount.prototype.report = function () {
  if (this.count > 0) console.warn('STL Binary: ' + this.count + ' ' + this.text + ' (erstes: #' + this.first + ')');
};

// Calls `visit` with the index and the nine coordinates of every triangle of a binary file that can
// form a face, in file order, until it answers true; the others are counted on the console. False
// when the file is shorter than its triangle count claims.
function walkStlBinary(bytes, visit) {
  if (bytes.length < FIRST_TRIANGLE) throw new Error('STL Binary: data shorter than 84 bytes');
  var count = claimedTriangleCount(bytes);
  if (FIRST_TRIANGLE + TRIANGLE_BYTES * count > bytes.length) {
    console.error('STL Binary: buffer too small for claimed triangle count');
    return false;
  }
  var view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  var notFinite = new SkipCount('Dreiecke mit NaN uebersprungen');
  var collinear = new SkipCount('kollineare Dreiecke uebersprungen');
  var f = new Array(12);
  for (var i = 0; i < count; i++) {
    var offset = FIRST_TRIANGLE + TRIANGLE_BYTES * i;
    var finite = true;
    for (var k = 0; k < 12; k++) {
      f[k] = view.getFloat32(offset + 4 * k, true);
      if (!isFinite(f[k])) finite = false;
    }
    if (!finite) notFinite.add(i);
    else if (!spansPlane(f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11])) collinear.add(i);
    else if (visit(i, f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11]) === true) break;
  }
  notFinite.report();
  collinear.report();
  return true;
}

function parseStlBinary(data) {
  var failed = new SkipCount('Dreiecke mit Polygon-Fehler uebersprungen');
  var bytes = asBytes(data);
  var triangles = new Triangles(bytes.length >= FIRST_TRIANGLE ? Math.floor((bytes.length - FIRST_TRIANGLE) / TRIANGLE_BYTES) : 0);
  walkStlBinary(bytes, function (i, ax, ay, az, bx, by, bz, cx, cy, cz) {
    triangles.add(i, ax, ay, az, bx, by, bz, cx, cy, cz);
  });
  var solid = solidOf(triangles, failed);
  failed.report();
  return solid;
}

// Keywords may be separated by any white space, and written in any letter case.
var NUMBER = '([-+.0-9eE]+)';
var TRIPLE = '\\s+' + NUMBER + '\\s+' + NUMBER + '\\s+' + NUMBER;
var FACET_NORMAL = new RegExp('facet\\s+normal' + TRIPLE, 'gi');
var VERTEX = new RegExp('vertex' + TRIPLE, 'gi');

function triples(text, pattern) {
  var found = [];
  pattern.lastIndex = 0;
  for (var match = pattern.exec(text); match !== null; match = pattern.exec(text)) {
    found.push([parseFloat(match[1]), parseFloat(match[2]), parseFloat(match[3])]);
  }
  return found;
}

// One facet of a text file: from its normal to its "endfacet", or to the next facet's normal.
var FACET = /facet\s+normal[\s\S]*?(?:endfacet|(?=facet\s+normal)|$)/gi;

// The facets of a text file in one pass: {triangles, normals, vertices}, the corners of every facet
// as triangles, each facet a fan from its first corner (a facet written with four corners, a flat
// quad as some programs write them, gives its two triangles, and the facets after it keep their own
// corners), with the counts of the normals and vertices read.
function asciiFacets(text) {
  var facets = { triangles: [], normals: 0, vertices: 0 };
  FACET.lastIndex = 0;
  for (var match = FACET.exec(text); match !== null && match[0] !== ''; match = FACET.exec(text)) {
    facets.normals += triples(match[0], FACET_NORMAL).length;
    var corners = triples(match[0], VERTEX);
    facets.vertices += corners.length;
    for (var i = 1; i + 1 < corners.length; i++) facets.triangles.push([corners[0], corners[i], corners[i + 1]]);
  }
  return facets;
}

// Calls `visit` with the index and the nine coordinates of every triangle of a text file that can
// form a face, until it answers true.
function walkStlAscii(text, visit) {
  var facets = asciiFacets(text);
  if (facets.normals === 0 || facets.vertices === 0) {
    console.warn('STL Ascii: no valid data found');
    return;
  }
  if (facets.vertices !== 3 * facets.normals) console.warn('STL Ascii: expected 3 vertices per normal, got', facets.vertices / facets.normals);
  var found = facets.triangles;
  for (var k = 0; k < found.length; k++) {
    var a = found[k][0], b = found[k][1], c = found[k][2];
    if (!a.concat(b, c).every(isFinite)) continue;
    if (!spansPlane(a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2])) continue;
    if (visit(k, a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2]) === true) return;
  }
}

function parseStlAscii(text) {
  var triangles = new Triangles(1024);
  walkStlAscii(text, function (k, ax, ay, az, bx, by, bz, cx, cy, cz) {
    triangles.add(k, ax, ay, az, bx, by, bz, cx, cy, cz);
  });
  return solidOf(triangles, null);
}

function base64Bytes(base64) {
  if (typeof base64 !== 'string') throw new Error('STL: the attachment holds no base64 text');
  try {
    return QUVO3D.base64.toBytes(base64);
  } catch (error) {
    throw new Error('STL: invalid base64 content');
  }
}

// The bytes of an ASCII STL as text, one character per byte.
function latin1Text(bytes) {
  var parts = [];
  for (var at = 0; at < bytes.length; at += TEXT_SLICE) parts.push(String.fromCharCode.apply(null, bytes.subarray(at, at + TEXT_SLICE)));
  return parts.join('');
}

function parseStlFromBase64(base64) {
  var bytes = base64Bytes(base64);
  return isBinaryStl(bytes) ? parseStlBinary(bytes) : parseStlAscii(latin1Text(bytes));
}

// Whether an STL attachment's base64 content holds a triangle that can form a face, read as
// `parseStlFromBase64` reads it, without building the solid; false for content that is no STL.
function hasStlTriangles(base64) {
  var found = false;
  function visit() {
    found = true;
    return true;
  }
  try {
    var bytes = base64Bytes(base64);
    if (isBinaryStl(bytes)) walkStlBinary(bytes, visit);
    else walkStlAscii(latin1Text(bytes), visit);
  } catch (error) {
    console.warn(String(error && error.message !== undefined ? error.message : error));
    return false;
  }
  return found;
}

QUVO3D.isBinaryStl = isBinaryStl;
QUVO3D.parseStlFromBase64 = parseStlFromBase64;
QUVO3D.parseStlBinary = parseStlBinary;
QUVO3D.parseStlAscii = parseStlAscii;
QUVO3D.hasStlTriangles = hasStlTriangles;
// The import hooks as the core has them; the large-mesh addon puts its own in their place.
QUVO3D.prepareStlAttachment = function (attachment) {
  return Promise.resolve(attachment);
};
QUVO3D.splitStlAttachment = function (attachment) {
  return Promise.resolve([attachment]);
};
