// The mesh export addon "EXPORT_mesh": adds OBJ (a ZIP with OBJ, MTL, PLY and AMF files), PLY and
// AMF to the export menu, after the core's own formats. Each export takes the root project (also
// while a nested one is open) and has the page's geometry worker write its file
// (`QUVO3D.async.writeFile` with the writer of mesh-files.js): every visible object evaluated by
// itself, made watertight and written into one file. Evaluating and packing a project takes
// seconds, so the page thread only starts the export's run, whose notice shows meanwhile, and
// downloads the file. Any failure is told to the user and leaves the document untouched; a project
// that would print as a film is named beside the export (`QUVO3D.flatExport`).

var ADDON_NAME = 'EXPORT_mesh';
var VERSION = '1.0.0';
var POLL = { intervalMs: 50, maxPolls: 200 };
var LABELS = { obj: 'OBJ', ply: 'PLY', amf: 'AMF' };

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
  return !!(quvo && quvo.doc && quvo.menu && quvo.ui && quvo.async && typeof quvo.async.writeFile === 'function' &&
    quvo.fileWriters && quvo.fileWriters.mesh);
}

function rootProject() {
  var docnav = QUVO3D.docnav;
  if (docnav && typeof docnav.getRootFile === 'function') return docnav.getRootFile() || null;
  var tab = QUVO3D.tabs && QUVO3D.tabs.tab1;
  return tab && tab.file ? tab.file : null;
}

function exportAs(format) {
  var root = rootProject();
  if (!root) {
    window.alert('Kein aktives Dokument.');
    return;
  }
  QUVO3D.utils.callIfFunction('QUVO3D.flatExport.tell', root, '_all_');
  var runs = QUVO3D.async.exports;
  runs.begin(format, '_all_', LABELS[format], '', function () {
    QUVO3D.async.writeFile(root, 'mesh', { format: format, version: VERSION }, function (error, written) {
      if (error) {
        runs.failed(format, '_all_', error);
        return;
      }
      QUVO3D.project.download(written.blob, written.blob.type, written.name);
      runs.ended(format, '_all_');
    });
  });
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
