// The QR export addon "EXPORT_qrcode": shows the whole root project as one QR code on a full-screen
// overlay, so that another device's camera can open it (the addon "scan_qr"). The payload is the
// stored project's JSON text as UTF-8, encoded by `QUVO3D.qrEncoder` (qr-encoder.js); only small
// projects fit. The export menu offers "QR-Code" only when the symbol fits the window with modules
// of at least 3 pixels.
//
// Modules are drawn as sharp squares on pixel boundaries of the canvas's backing store: scanners
// find the module grid by its edges, and rounded or blurred modules are not read at these sizes.

var ADDON_NAME = 'EXPORT_qrcode';
var LOG_PREFIX = '[' + ADDON_NAME + '] ';
var QUIET_ZONE = 4;
var SMALLEST_MODULE = 3;
var WINDOW_MARGIN = 48;
var MAX_BYTES = 2953;

var registry = (window.QUVO3Daddons = window.QUVO3Daddons || {});
if (registry[ADDON_NAME]) return;
var encoder = window.QUVO3D && QUVO3D.qrEncoder;
var record = (registry[ADDON_NAME] = { status: 'loading', version: '0.1.0', qr: encoder ? {
  encode: encoder.encode,
  byteCapacity: encoder.byteCapacity,
  versionForBytes: encoder.versionForBytes,
} : null });
if (!window.QUVO3D || !QUVO3D.doc || !encoder) {
  console.warn(LOG_PREFIX + 'QUVO3D-Core nicht gefunden.');
  return;
}

function rootProject() {
  var docnav = QUVO3D.docnav;
  if (docnav && typeof docnav.getRootFile === 'function') return docnav.getRootFile() || null;
  var tab = QUVO3D.tabs && QUVO3D.tabs.tab1;
  return tab && tab.file ? tab.file : null;
}

function payloadOf(project) {
  return new TextEncoder().encode(JSON.stringify(project));
}

function smallerWindowSide() {
  var width = Number(window.innerWidth) || 0;
  var height = Number(window.innerHeight) || 0;
  return Math.min(width, height);
}

function fitsWindow(version) {
  var side = 4 * version + 17 + 2 * QUIET_ZONE;
  return side * SMALLEST_MODULE <= smallerWindowSide() - WINDOW_MARGIN;
}

function menuOffersCode() {
  var root = rootProject();
  if (!root) return false;
  var version = encoder.versionForBytes(payloadOf(root).length);
  return version > 0 && fitsWindow(version);
}

function symbolCanvas(symbol) {
  var sideModules = symbol.size + 2 * QUIET_ZONE;
  var moduleSize = Math.max(SMALLEST_MODULE, Math.floor((smallerWindowSide() - WINDOW_MARGIN) / sideModules));
  var ratio = Number(window.devicePixelRatio) || 1;
  var cssSide = moduleSize * sideModules;
  var canvas = document.createElement('canvas');
  canvas.width = canvas.height = Math.round(cssSide * ratio);
  canvas.style.width = canvas.style.height = cssSide + 'px';
  canvas.style.display = 'block';
  var context = canvas.getContext('2d');
  context.fillStyle = '#ffffff';
  context.fillRect(0, 0, canvas.width, canvas.height);
  context.fillStyle = '#000000';
  var scale = moduleSize * ratio;
  var edge = function (module) { return Math.round(module * scale); };
  for (var y = 0; y < symbol.size; y++) {
    for (var x = 0; x < symbol.size; x++) {
      if (!symbol.modules[y][x]) continue;
      var left = edge(QUIET_ZONE + x);
      var top = edge(QUIET_ZONE + y);
      context.fillRect(left, top, edge(QUIET_ZONE + x + 1) - left, edge(QUIET_ZONE + y + 1) - top);
    }
  }
  return canvas;
}

function isEscape(event) {
  return event.key === 'Escape' || event.keyCode === 27;
}

function showOverlay(symbol, name) {
  var overlay = document.createElement('div');
  overlay.className = 'quvo-qr-overlay';
  overlay.style.cssText = 'position:fixed;inset:0;background:#ffffff;z-index:100000;display:flex;' +
    'flex-direction:column;align-items:center;justify-content:center;cursor:pointer;font-family:sans-serif;';
  overlay.appendChild(symbolCanvas(symbol));
  var caption = document.createElement('div');
  caption.style.cssText = 'margin-top:14px;color:#333333;font-size:13px;user-select:none;';
  caption.textContent = name;
  overlay.appendChild(caption);

  function onKey(event) {
    if (!isEscape(event)) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    close();
  }
  function close() {
    document.removeEventListener('keydown', onKey, true);
    if (overlay.parentNode) overlay.parentNode.removeChild(overlay);
  }
  overlay.addEventListener('click', close);
  document.addEventListener('keydown', onKey, true);
  document.body.appendChild(overlay);
}

QUVO3D.doc.exportQR = function () {
  var root = rootProject();
  if (!root) {
    window.alert('Kein aktives Dokument.');
    return;
  }
  var symbol = encoder.encode(payloadOf(root));
  if (!symbol) {
    window.alert('Projekt ist zu gross fuer einen QR-Code (max. ' + MAX_BYTES + ' Bytes).');
    return;
  }
  var mainMenu = document.getElementById('mainmenu');
  if (mainMenu) mainMenu.style.display = 'none';
  showOverlay(symbol, typeof root.name === 'string' && root.name !== '' ? root.name : 'zarni3d');
};

if (QUVO3D.addonHost && QUVO3D.menu && QUVO3D.ui && typeof QUVO3D.ui.dropdown === 'function') {
  QUVO3D.addonHost.extendMenu(QUVO3D.menu, 'exportMenu', { name: ADDON_NAME, shortName: 'qr' }, function () {
    try {
      return menuOffersCode() ? [{ key: 'QR-Code', value: 'QUVO3D.doc.exportQR();' }] : [];
    } catch (error) {
      console.warn(LOG_PREFIX + 'Menue-Check fehlgeschlagen:', error);
      return [];
    }
  });
}
record.status = 'ready';
