// The files of the mesh export addon `EXPORT_mesh`, written where the page's geometry worker runs
// them (`QUVO3D.fileWriters.mesh`, see quvo-async-lists.js): every visible object of a solved
// document is evaluated by itself at resolution 64, made watertight, as for the STL and 3MF files,
// so that readers find closed meshes without T-junctions, and written by `QUVO3D.meshFormats`
// (mesh-formats.js) into one file: one group, element or object and one material per document
// object. OBJ is a ZIP bundle of the OBJ, MTL, PLY and AMF files. An object that evaluates to
// nothing is left out.
//
// Where the geometry engine is ready it builds the objects instead (its addon takes the export
// over), and the writer is given their meshes in `options.meshes`, [{vid, mesh}] for the objects of
// `exportedObjects` in order, `mesh` an indexed triangle mesh or null for an object that makes
// nothing: the files then hold the engine's triangles, those of its STL and 3MF and of the view.
//
// Evaluating, repairing and packing a project takes seconds, so this runs in the worker; it needs
// the evaluator, the repair, the ZIP library and the mesh formats at call time and nothing of the
// page.

var globalScope = typeof window !== 'undefined' ? window : self;
var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});

var RESOLUTION = 64;
var NOT_EXPORTED = ['parameter', 'slice', 'slicer'];
var FILE_TYPES = { obj: 'application/zip', ply: 'application/octet-stream', amf: 'application/xml' };

function messageOf(error) {
  return error && error.message !== undefined ? error.message : String(error);
}

function isCandidate(object) {
  return !!object && object.visible !== false && object.vid !== undefined && NOT_EXPORTED.indexOf(object.type) === -1;
}

// The objects of the document that the files hold, in document order.
function exportedObjects(documentValue) {
  return (documentValue && Array.isArray(documentValue.objects) ? documentValue.objects : []).filter(isCandidate);
}

// The closed triangles of one object, as lists of positions, or null when it evaluates to nothing.
function trianglesOf(solved, vid) {
  var solid = QUVO3D.csgOps(solved, vid, RESOLUTION);
  if (solid && typeof QUVO3D.csgFromCAG === 'function') solid = QUVO3D.csgFromCAG(solid);
  if (!solid || !Array.isArray(solid.polygons) || solid.polygons.length === 0) return null;
  if (QUVO3D.watertight) solid = QUVO3D.watertight.solid(solid);
  return solid.polygons.map(function (polygon) {
    return polygon.vertices.map(function (vertex) { return vertex.pos; });
  });
}

// [{polygons or indexed (an engine mesh), colorHex, name, vid}] in document order, from the meshes
// given (a list as in `options.meshes`) or else from the page's evaluator.
function collectParts(solved, given) {
  var formats = QUVO3D.meshFormats;
  var meshByVid = given ? new Map(given.map(function (entry) { return [entry.vid, entry.mesh]; })) : null;
  var parts = [];
  exportedObjects(solved).forEach(function (object) {
    var part = { colorHex: formats.colorHexOf(object.color && object.color.color), name: object.name, vid: object.vid };
    if (meshByVid) part.indexed = meshByVid.get(object.vid) || null;
    else part.polygons = trianglesOf(solved, object.vid);
    if (part.indexed || part.polygons) parts.push(part);
  });
  return parts;
}

function meshesIn(parts, axisMap) {
  var formats = QUVO3D.meshFormats;
  return parts.map(function (part) {
    var options = { colorHex: part.colorHex, name: part.name, vid: part.vid, axisMap: axisMap };
    return part.indexed ? formats.buildIndexedMesh(part.indexed, options) : formats.buildMesh(part.polygons, options);
  }).filter(function (mesh) { return mesh.vertices.length > 0; });
}

// A promise of {blob, name} of the format ("obj", "ply" or "amf") for the solved document;
// `options` {format, version (the addon's, named in the files), meshes (optional, above)}. Fails
// with the user's text.
function write(solved, options) {
  var formats = QUVO3D.meshFormats;
  var format = options.format;
  var base = formats.baseName(solved.name);
  var parts;
  try {
    parts = collectParts(solved, options.meshes);
  } catch (error) {
    return Promise.reject(new Error('Mesh-Extraktion fehlgeschlagen: ' + messageOf(error)));
  }
  if (parts.length === 0) return Promise.reject(new Error('Keine sichtbaren 3D-Objekte gefunden.'));
  var zUp = meshesIn(parts, formats.AXIS_MAPS.zUp);
  var text = function (content, name) {
    return Promise.resolve({ blob: new Blob([content], { type: FILE_TYPES[format] }), name: name });
  };
  if (format === 'ply') return text(formats.plyText(zUp), base + '.ply');
  if (format === 'amf') return text(formats.amfText(zUp, options.version), base + '.amf');
  if (typeof JSZip !== 'function') return Promise.reject(new Error('JSZip nicht verfuegbar. Wird zur Laufzeit erwartet.'));
  var yUp = meshesIn(parts, formats.AXIS_MAPS.yUp);
  var zip = new JSZip();
  zip.file(base + '.obj', formats.objText(yUp, base + '.mtl'));
  zip.file(base + '.mtl', formats.mtlText(yUp));
  zip.file(base + '.ply', formats.plyText(zUp));
  zip.file(base + '.amf', formats.amfText(zUp, options.version));
  return zip.generateAsync({ type: 'blob', mimeType: FILE_TYPES.obj, compression: 'DEFLATE', compressionOptions: { level: 6 } }).then(function (blob) {
    return { blob: blob, name: base + '_mesh.zip' };
  }, function (error) {
    throw new Error('ZIP-Erstellung fehlgeschlagen: ' + messageOf(error));
  });
}

QUVO3D.fileWriters = QUVO3D.fileWriters || {};
QUVO3D.fileWriters.mesh = write;
QUVO3D.meshFiles = { RESOLUTION: RESOLUTION, exportedObjects: exportedObjects };
