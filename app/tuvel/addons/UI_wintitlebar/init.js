// The title-bar addon "UI_wintitlebar". Under the desktop shell it keeps the arrow cursor over
// everything but text fields (the page is a program window, not a document). On Windows the main
// window has no native decorations, so it also adds a 28 px bar of the program's own at the top:
// close, minimise (the icon), full screen (the product name) and a drag area that maximises on a
// double click. The window calls go through the shell's window interface and are not awaited: a
// failed call leaves the bar as it is. The bar hides its close button while the page is in full
// screen.

var ADDON_NAME = 'UI_wintitlebar';
var BAR_ID = 'quvo-wintitlebar';
var CURSOR_ID = 'quvo-wintitlebar-cursor';
var NAMES = { bar: BAR_ID, close: 'quvo-wt-close', icon: 'quvo-wt-icon', name: 'quvo-wt-name', drag: 'quvo-wt-drag' };

var registry = (window.QUVO3Daddons = window.QUVO3Daddons || {});
var record = (registry[ADDON_NAME] = { status: 'loading', version: '1.0.0' });

var bridge = window.__RAVIK__;
var userAgent = String((window.navigator && window.navigator.userAgent) || '');
var isWindows = /Windows/i.test(userAgent);
var isMobile = /Android|iPhone|iPad|iPod|Mobile/i.test(userAgent);

if (bridge && !isMobile && !document.getElementById(CURSOR_ID)) {
  var cursor = document.createElement('style');
  cursor.id = CURSOR_ID;
  cursor.textContent = 'body :not(input):not(textarea):not([contenteditable]){cursor:default!important}';
  (document.head || document.documentElement).appendChild(cursor);
}

if (!bridge || !isWindows) {
  record.status = 'inactive';
  return;
}
if (document.getElementById(BAR_ID)) {
  record.status = 'active';
  return;
}
var parts = window.QUVO3D && window.QUVO3D.titleBarParts;
var currentWindow = null;
try {
  currentWindow = bridge.window.getCurrentWindow();
} catch (error) {
  currentWindow = null;
}
if (!currentWindow || !parts) {
  record.status = 'inactive';
  return;
}

// Runs a window call; what it throws or rejects with is dropped.
function guarded(call) {
  try {
    var result = call();
    if (result && typeof result.catch === 'function') result.catch(function () {});
  } catch (error) {
    // The bar stays as it is.
  }
}

function windowCall(name) {
  return function () {
    guarded(function () { return currentWindow[name](); });
  };
}

function toggleFullscreen() {
  guarded(function () {
    var ui = window.QUVO3D && window.QUVO3D.ui;
    if (ui && typeof ui.toggleFullscreen === 'function') return ui.toggleFullscreen();
    if (document.fullscreenElement) return document.exitFullscreen();
    return document.documentElement.requestFullscreen();
  });
}

var bar = document.createElement('div');
bar.id = BAR_ID;
var close = parts.button(NAMES.close, 'Schließen', '✕');
var icon = parts.button(NAMES.icon, 'Minimieren', parts.fillIcon);
var name = parts.button(NAMES.name, 'Vollbild umschalten', parts.productLabel());
var drag = document.createElement('div');
drag.className = NAMES.drag;
bar.appendChild(close);
bar.appendChild(icon);
bar.appendChild(name);
bar.appendChild(drag);

close.addEventListener('click', windowCall('close'));
icon.addEventListener('click', windowCall('minimize'));
name.addEventListener('click', toggleFullscreen);
drag.addEventListener('mousedown', function (event) {
  if (event.button !== 0) return;
  event.preventDefault();
  if (event.detail === 2) windowCall('toggleMaximize')();
  else windowCall('startDragging')();
});
document.addEventListener('fullscreenchange', function () {
  close.style.display = document.fullscreenElement ? 'none' : '';
});

document.body.appendChild(parts.styleElement(NAMES, false));
document.body.appendChild(bar);
record.status = 'active';
