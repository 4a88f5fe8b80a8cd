// The options menu of the bottom bar and the view settings it serves on `QUVO3D.ui`: the theme
// (light, gray, dark; by the hour unless the fragment names one), full screen, the UI colour setter,
// the auto-centring of the active row, the object order, render mode and light movement, and the
// reset of all of them. The rows themselves are written by the layout (quvo-ui-layout.js); the 3D
// view's own settings are the view's, and these functions only call them when the view is there.
//
// Settings live only in the address fragment: each setter writes its key, the start-up appliers
// read them back, and the reset empties the fragment, so the next start uses every default. Full
// screen is the page's Fullscreen API; inside the desktop shell the shell's injected page script
// serves that API with the window's own full screen.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var ui = (QUVO3D.ui = QUVO3D.ui || {});
var call = QUVO3D.utils.callIfFunction;

var RESIZE_AFTER_FULLSCREEN_MS = 100;
var ORDERS = QUVO3D.hash.keys.order;

ui.autoCenterActive = true;
ui.objectOrder = 'newest';

function byId(id) {
  return document.getElementById(id);
}

function setText(id, text) {
  var element = byId(id);
  if (element) element.textContent = text;
}

function setSelect(id, value) {
  var select = byId(id);
  if (select) select.value = value;
}

function tabContext() {
  var node = document.querySelector('[data-quvo3d-tab]');
  if (!node) return null;
  return {
    app: node.getAttribute('data-quvo3d-app'),
    tabid: node.getAttribute('data-quvo3d-tab'),
    tabs: node.getAttribute('data-quvo3d-tabs'),
    tabnode: node,
  };
}

function refreshPanel() {
  var ctx = tabContext();
  if (ctx) call('QUVO3D.panel.refresh', ctx);
}

// ---- the menu ----

ui.toggleOptMenu = function () {
  var menu = byId('opt-dropdown');
  if (!menu) return;
  if (QUVO3D.utils.closeFloatingMenu(menu)) return;
  var anchor = document.querySelector('a[onclick*="toggleOptMenu"]');
  if (!anchor) return;
  menu.style.display = 'block';
  menu._floatingHandle = QUVO3D.utils.openFloatingMenu(menu, anchor, {
    placement: 'above-center',
    onClose: function () { menu._floatingHandle = null; },
  });
  if (!menu._floatingHandle) menu.style.display = 'none';
};

// ---- themes ----

ui.getDefaultTheme = function () {
  return ui.themes.forHour(new Date().getHours());
};

ui.getTheme = function () {
  var classes = document.body.classList;
  if (classes.contains('gray-mode')) return 'gray';
  return classes.contains('dark-mode') ? 'dark' : 'light';
};

ui.applyTheme = function (name) {
  var classes = document.body.classList;
  classes.toggle('dark-mode', name === 'dark');
  classes.toggle('gray-mode', name === 'gray');
  call('QUVO3D.threem.setThemeColors', name);
  if (call('QUVO3D.editor2d.isOpen') === true) call('QUVO3D.editor2d.redraw');
};

ui.updateToggleLabels = function () {
  setText('theme-toggle-btn', 'ZARNI3D');
  setText('opt-theme-btn', ui.themes.nextPressLabel(ui.getTheme()));
};

// One listener for the page's life, however often start-up runs.
function labelsAfterFullscreenChange() {
  ui.updateToggleLabels();
}

ui.initTheme = function () {
  ui.applyTheme(ui.themes.atStart(QUVO3D.hash.get('theme'), new Date().getHours()));
  ui.updateToggleLabels();
  document.addEventListener('fullscreenchange', labelsAfterFullscreenChange);
};

ui.toggleTheme = function () {
  var name = ui.themes.next(ui.getTheme());
  ui.applyTheme(name);
  QUVO3D.hash.set('theme', name);
  ui.updateToggleLabels();
};

// ---- full screen ----

function resizeView() {
  var threem = QUVO3D.threem;
  if (threem && typeof threem.handleResize === 'function') threem.handleResize();
  else window.dispatchEvent(new Event('resize'));
}

// A refused change fires no change event; its listener goes with it, so none is left to fire later.
ui.toggleFullscreen = function () {
  function onChange() {
    document.removeEventListener('fullscreenchange', onChange);
    window.setTimeout(resizeView, RESIZE_AFTER_FULLSCREEN_MS);
  }
  function refused() {
    document.removeEventListener('fullscreenchange', onChange);
  }
  document.addEventListener('fullscreenchange', onChange);
  var leaving = !!document.fullscreenElement;
  var target = leaving ? document : document.documentElement;
  var change = leaving ? target.exitFullscreen : target.requestFullscreen;
  if (typeof change !== 'function') {
    refused();
    return;
  }
  try {
    var result = change.call(target);
    if (result && typeof result.then === 'function') result.then(null, refused);
  } catch (error) {
    refused();
  }
};

// ---- the UI colour setter ----

function showColorSetter(shown) {
  var setter = byId('pagecolorsetter');
  if (setter) setter.style.display = shown ? 'block' : 'none';
  setText('opt-pagecolorsetter-btn', shown ? 'An' : 'Aus');
}

ui.togglePageColorSetter = function () {
  var setter = byId('pagecolorsetter');
  if (!setter) return;
  var show = setter.style.display === 'none';
  showColorSetter(show);
  QUVO3D.hash.set('pagecolorsetter', show ? '1' : '0');
};

ui.applyPageColorSetterFromHash = function () {
  if (QUVO3D.hash.get('pagecolorsetter') !== '1') return;
  showColorSetter(true);
  QUVO3D.hash.set('pagecolorsetter', '1');
};

// ---- auto-centring of the active row ----

ui.setAutoCenterActive = function (on, persist) {
  ui.autoCenterActive = !!on;
  if (persist !== false) QUVO3D.hash.set('autocenterActive', on ? '1' : '0');
  setText('opt-autocenter-btn', on ? String(ui.localeText('optMenu.autoCenterActiveOn', 'An')) :
    String(ui.localeText('optMenu.autoCenterActiveOff', 'Aus')));
};

ui.toggleAutoCenterActive = function () {
  ui.setAutoCenterActive(!ui.autoCenterActive, true);
};

ui.applyAutoCenterActiveFromHash = function () {
  ui.setAutoCenterActive(QUVO3D.hash.get('autocenterActive') !== '0', false);
};

// ---- object order, render mode, light movement ----

function storeObjectOrder(value) {
  ui.objectOrder = value;
  setSelect('opt-object-order', value);
}

ui.setObjectOrder = function (value) {
  ui.objectOrder = value;
  QUVO3D.hash.set('order', value);
  refreshPanel();
};

ui.applyObjectOrderFromHash = function () {
  var value = QUVO3D.hash.get('order');
  if (ORDERS.indexOf(value) === -1) return;
  storeObjectOrder(value);
  refreshPanel();
};

ui.setRenderMode = function (mode) {
  call('QUVO3D.threem.setRenderMode', mode);
};

ui.setLightRotation = function (mode) {
  call('QUVO3D.threem.setLightRotation', mode);
};

// ---- the reset ----

ui.updateResetRowVisibility = function () {
  var row = byId('opt-reset-row');
  var preview = QUVO3D.panel && QUVO3D.panel.preview;
  if (row) row.style.display = preview && preview.isActive === true ? 'none' : '';
};

function resetView() {
  var threem = QUVO3D.threem;
  if (!threem || typeof threem.getScene !== 'function' || !threem.getScene()) return;
  call(threem.setRenderMode, 'matcapauto');
  setSelect('opt-render-mode', 'matcapauto');
  call(threem.setLightRotation, 'circular');
  setSelect('opt-light-rotation', 'circular');
  call(threem.stopCameraAutoRotate);
  call(threem.setCameraAutoRotate, false);
  call(threem.setGridVisible, true);
  call(threem.setCameraRotationSpeed, '6');
  setSelect('opt-camera-rotate-speed', '6');
}

// The auto-centre flag stays as it is, and so do colours the colour setter already applied.
ui.resetAllOptions = function () {
  ui.applyTheme(ui.getDefaultTheme());
  QUVO3D.hash.set('theme', null);
  resetView();
  storeObjectOrder('newest');
  showColorSetter(false);
  ui.updateToggleLabels();
  refreshPanel();
  window.location.hash = '';
};
