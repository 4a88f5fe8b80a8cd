// The mesh export addon "EXPORT_mesh": adds OBJ (a ZIP with OBJ, MTL, PLY and AMF files), PLY and
// AMF to the export menu, after the core's own formats. Each export takes the root project (also
// while a nested one is open), evaluates every visible object by itself in the page at resolution
// 64 and writes all of them into one file: one group, element or object and one material per
// document object. The files are written by `QUVO3D.meshFormats` (mesh-formats.js).
//
// An object's solid is first made watertight, as for the STL and 3MF files, so that readers find
// closed meshes without T-junctions. Any failure ends in an alert and leaves the document untouched;
// an object that evaluates to nothing is left out.

var ADDON_NAME = 'EXPORT_mesh';
var VERSION = '1.0.0';
var RESOLUTION = 64;
var NOT_EXPORTED = ['parameter', 'slice', 'slicer'];
var POLL = { intervalMs: 50, maxPolls: 200 };

var registry = (window.QUVO3Daddons = window.QUVO3Daddons || {});
if (registry[ADDON_NAME]) return;
var record = (registry[ADDON_NAME] = { status: 'loading', version: VERSION });
var host = window.QUVO3D && QUVO3D.addonHost;
if (!host) {
  record.status = 'no-core';
  return;
}

function coreReady() {
  var quvo = window.QUVO3D;
  return !!(quvo && quvo.doc && quvo.menu && quvo.ui && quvo.parameter && typeof quvo.csgOps === 'function' && quvo.meshFormats);
}

function messageOf(error) {
  return error && error.message !== undefined ? error.message : String(error);
}

function rootProject() {
  var docnav = QUVO3D.docnav;
  if (docnav && typeof docnav.getRootFile === 'function') return docnav.getRootFile() || null;
  var tab = QUVO3D.tabs && QUVO3D.tabs.tab1;
  return tab && tab.file ? tab.file : null;
}

function solvedCopy(root) {
  var copy = QUVO3D.parameter.solveAllObjects(JSON.parse(JSON.stringify(root)));
  return typeof QUVO3D.utils.resolveDropdowns === 'function' ? QUVO3D.utils.resolveDropdowns(copy) : copy;
}

function isCandidate(object) {
  return !!object && object.visible !== false && object.vid !== undefined && NOT_EXPORTED.indexOf(object.type) === -1;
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

// [{polygons, colorHex, name, vid}] in document order.
function collectParts(root) {
  var solved = solvedCopy(root);
  var formats = QUVO3D.meshFormats;
  var parts = [];
  (solved.objects || []).forEach(function (object) {
    if (!isCandidate(object)) return;
    var polygons = trianglesOf(solved, object.vid);
    if (!polygons) return;
    var stored = QUVO3D.doc.getObject(solved, object.vid) || object;
    var color = stored.color && stored.color.color;
    parts.push({ polygons: polygons, colorHex: formats.colorHexOf(color), name: stored.name, vid: object.vid });
  });
  return parts;
}

function meshesIn(parts, axisMap) {
  return parts.map(function (part) {
    return QUVO3D.meshFormats.buildMesh(part.polygons, { colorHex: part.colorHex, name: part.name, vid: part.vid, axisMap: axisMap });
  }).filter(function (mesh) { return mesh.vertices.length > 0; });
}

function download(content, type, name) {
  QUVO3D.project.download(content, type, name);
}

function writeFiles(format, parts, base) {
  var formats = QUVO3D.meshFormats;
  var zUp = meshesIn(parts, formats.AXIS_MAPS.zUp);
  if (format === 'ply') return download(formats.plyText(zUp), 'application/octet-stream', base + '.ply');
  if (format === 'amf') return download(formats.amfText(zUp, VERSION), 'application/xml', base + '.amf');
  if (typeof window.JSZip !== 'function') throw new Error('JSZip nicht verfuegbar. Wird zur Laufzeit erwartet.');
  var yUp = meshesIn(parts, formats.AXIS_MAPS.yUp);
  var zip = new window.JSZip();
  zip.file(base + '.obj', formats.objText(yUp, base + '.mtl'));
  zip.file(base + '.mtl', formats.mtlText(yUp));
  zip.file(base + '.ply', formats.plyText(zUp));
  zip.file(base + '.amf', formats.amfText(zUp, VERSION));
  zip.generateAsync({ type: 'blob', compression: 'DEFLATE', compressionOptions: { level: 6 } }).then(function (blob) {
    download(blob, 'application/zip', base + '_mesh.zip');
  }, function (error) {
    window.alert('ZIP-Erstellung fehlgeschlagen: ' + messageOf(error));
  });
}

function exportAs(format) {
  var root = rootProject();
  if (!root) {
    window.alert('Kein aktives Dokument.');
    return;
  }
  var parts;
  try {
    parts = collectParts(root);
  } catch (error) {
    window.alert('Mesh-Extraktion fehlgeschlagen: ' + messageOf(error));
    return;
  }
  if (parts.length === 0) {
    window.alert('Keine sichtbaren 3D-Objekte gefunden.');
    return;
  }
  try {
    writeFiles(format, parts, QUVO3D.meshFormats.baseName(root.name));
  } catch (error) {
    window.alert('Export fehlgeschlagen: ' + messageOf(error));
  }
}

function install() {
  if (typeof window.JSZip !== 'function') {
    console.warn('[' + ADDON_NAME + '] JSZip nicht verfuegbar; OBJ-Bundle wird fehlschlagen, PLY/AMF funktionieren.');
  }
  QUVO3D.doc.exportMeshOBJ = function () { exportAs('obj'); };
  QUVO3D.doc.exportMeshPLY = function () { exportAs('ply'); };
  QUVO3D.doc.exportMeshAMF = function () { exportAs('amf'); };
  if (typeof QUVO3D.ui.dropdown === 'function') {
    host.extendMenu(QUVO3D.menu, 'exportMenu', { name: ADDON_NAME, shortName: 'mesh' }, function () {
      return [
        { key: 'OBJ', value: 'QUVO3D.doc.exportMeshOBJ();' },
        { key: 'PLY', value: 'QUVO3D.doc.exportMeshPLY();' },
        { key: 'AMF', value: 'QUVO3D.doc.exportMeshAMF();' },
      ];
    });
  }
  record.status = 'ready';
  QUVO3D.log.debug(ADDON_NAME + ' ready (v' + VERSION + '): OBJ/PLY/AMF');
}

host.waitFor(coreReady, POLL, install, function () {
  console.warn('[' + ADDON_NAME + '] QUVO3D nicht rechtzeitig verfuegbar (Timeout).');
});
