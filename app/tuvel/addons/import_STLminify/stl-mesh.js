// The STL functions of the large-mesh import: counting the triangles of an STL file without
// reading it whole, turning it into an indexed mesh (unique corners and three indices per
// triangle), and writing an indexed mesh back as a binary STL. They are published on
// `QUVO3D.stlMinify` beside the import hook of this addon's init.js.
//
// Binary or ASCII is decided by the page's own STL reader (`QUVO3D.isBinaryStl`), so a binary file
// whose header says "solid" counts as binary by its size here exactly as it does when it is shown.
// Corners are made unique on a grid of 1/scale model units (a corner's key is its three coordinates
// times the scale, rounded), which is what joins the triangles of an STL file into one surface.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var api = (QUVO3D.stlMinify = QUVO3D.stlMinify || {});

var HEADER_BYTES = 80;
var FIRST_TRIANGLE = 84;
var TRIANGLE_BYTES = 50;
var DEFAULT_SCALE = 100000;
// Below this length a normal has no direction worth scaling to unit length.
var MIN_NORMAL_LENGTH = 1e-20;

var NUMBER = '([-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?)';
var VERTEX_LINE = new RegExp('vertex\\s+' + NUMBER + '\\s+' + NUMBER + '\\s+' + NUMBER, 'g');
// "facet" where it opens a facet: not the tail of "endfacet".
var FACET_KEYWORD = /(^|[^A-Za-z])facet(?![A-Za-z])/g;

function asBytes(data) {
  if (data instanceof Uint8Array) return data;
  if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  return new Uint8Array(data);
}

function headerCount(bytes) {
  return new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength).getUint32(HEADER_BYTES, true);
}

function asciiText(bytes) {
  if (typeof TextDecoder === 'function') return new TextDecoder('utf-8').decode(bytes);
  var text = '';
  for (var i = 0; i < bytes.length; i += 32768) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 32768));
  return text;
}

// The triangle count a binary file claims in its header (not checked against its length), or the
// number of facets of an ASCII file.
function countSTLTriangles(data) {
  var bytes = asBytes(data);
  if (QUVO3D.isBinaryStl(bytes)) return bytes.length < FIRST_TRIANGLE ? 0 : headerCount(bytes);
  var text = asciiText(bytes);
  var count = 0;
  FACET_KEYWORD.lastIndex = 0;
  while (FACET_KEYWORD.exec(text)) count++;
  return count;
}

function indexMesh(positions, indices, scale) {
  var grid = scale || DEFAULT_SCALE;
  var indexOfKey = new Map();
  var unique = [];
  var mapped = new Array(positions.length / 3);
  for (var v = 0; v < mapped.length; v++) {
    var x = positions[3 * v], y = positions[3 * v + 1], z = positions[3 * v + 2];
    var key = Math.round(x * grid) + '_' + Math.round(y * grid) + '_' + Math.round(z * grid);
    var index = indexOfKey.get(key);
    if (index === undefined) {
      index = unique.length / 3;
      indexOfKey.set(key, index);
      unique.push(x, y, z);
    }
    mapped[v] = index;
  }
  var result;
  if (indices && indices.length) {
    result = new Array(indices.length);
    for (var i = 0; i < indices.length; i++) result[i] = mapped[indices[i]];
  } else {
    result = mapped;
  }
  return { positions: unique, indices: result };
}

function binaryCorners(bytes) {
  if (bytes.length < FIRST_TRIANGLE) return [];
  var view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  var count = Math.min(headerCount(bytes), Math.floor((bytes.length - FIRST_TRIANGLE) / TRIANGLE_BYTES));
  var corners = new Array(count * 9);
  for (var t = 0; t < count; t++) {
    var record = FIRST_TRIANGLE + t * TRIANGLE_BYTES + 12;
    for (var c = 0; c < 9; c++) corners[9 * t + c] = view.getFloat32(record + 4 * c, true);
  }
  return corners;
}

function asciiCorners(bytes) {
  var corners = [];
  var text = asciiText(bytes);
  var match;
  VERTEX_LINE.lastIndex = 0;
  while ((match = VERTEX_LINE.exec(text))) corners.push(Number(match[1]), Number(match[2]), Number(match[3]));
  return corners;
}

function parseSTLToMesh(data) {
  var bytes = asBytes(data);
  var corners = QUVO3D.isBinaryStl(bytes) ? binaryCorners(bytes) : asciiCorners(bytes);
  return indexMesh(corners, null, DEFAULT_SCALE);
}

function writeSTLBinary(positions, indices) {
  var count = Math.floor(indices.length / 3);
  var buffer = new ArrayBuffer(FIRST_TRIANGLE + TRIANGLE_BYTES * count);
  var view = new DataView(buffer);
  view.setUint32(HEADER_BYTES, count, true);
  var put = function (offset, x, y, z) {
    view.setFloat32(offset, x, true);
    view.setFloat32(offset + 4, y, true);
    view.setFloat32(offset + 8, z, true);
  };
  for (var t = 0; t < count; t++) {
    var a = 3 * indices[3 * t], b = 3 * indices[3 * t + 1], c = 3 * indices[3 * t + 2];
    var ux = positions[b] - positions[a], uy = positions[b + 1] - positions[a + 1], uz = positions[b + 2] - positions[a + 2];
    var vx = positions[c] - positions[a], vy = positions[c + 1] - positions[a + 1], vz = positions[c + 2] - positions[a + 2];
    var nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    var length = Math.sqrt(nx * nx + ny * ny + nz * nz);
    if (length >= MIN_NORMAL_LENGTH) { nx /= length; ny /= length; nz /= length; }
    var record = FIRST_TRIANGLE + t * TRIANGLE_BYTES;
    put(record, nx, ny, nz);
    put(record + 12, positions[a], positions[a + 1], positions[a + 2]);
    put(record + 24, positions[b], positions[b + 1], positions[b + 2]);
    put(record + 36, positions[c], positions[c + 1], positions[c + 2]);
  }
  return buffer;
}

api.countSTLTriangles = countSTLTriangles;
api.parseSTLToMesh = parseSTLToMesh;
api.indexMesh = indexMesh;
api.writeSTLBinary = writeSTLBinary;
