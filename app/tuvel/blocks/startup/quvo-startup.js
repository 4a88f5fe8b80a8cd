// The page start-up `QUVO3D.init`, run once by the boot script with the id of the mount element.
// It is one chain of two loads, the locale profile and then the start document; everything else runs
// in the second callback: the open document of tab "tab1" and its Context record, the layout (which
// takes in the notices raised before it), the views, the panel and menus, the first view requests,
// the 2D editor, the colour setter and the fragment appliers, in that order.
//
// The layout is drawn before the rest is built: making the 3D view (its WebGL context), the panel
// and the menus holds the page's thread for a good part of a second on a slow machine, and the
// window would stay blank meanwhile. So the layout goes in with the sign that the model is coming
// (quvo-modelcoming.js) in the page's theme, and the rest follows in the task after the frame that
// draws it (or after FRAME_WAIT_MS, for a page that draws no frames while it is hidden), the page's
// held scripts (quvo-heldscripts.js) first. `QUVO3D.startUp.whenDone(fn)` runs fn once all of
// start-up has run (at once when it has) and `isDone()` says whether it has, so that an addon that
// asks for views meanwhile has their meshes go to a 3D view that exists.
//
// The layout and the start-document holder are called through the namespace, so addons that wrap
// them take part. Collaborators are called only when present, so the page starts with whatever
// modules it holds. The first views are left to a registered geometry engine addon, whatever its
// status: it regenerates them itself once its engine is ready or has failed.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});

var TAB_ID = 'tab1';
var APP_NAME = 'QUVO3D';
var FIRST_VIEW_RESOLUTION = 32;
var FRAME_WAIT_MS = 100;

// Fragment appliers, in the order in which they must run.
var FRAGMENT_APPLIERS = [
  'QUVO3D.threem.applyRotationSpeedFromHash',
  'QUVO3D.threem.applyRenderModeFromHash',
  'QUVO3D.threem.applyLightRotationFromHash',
  'QUVO3D.ui.applyObjectOrderFromHash',
  'QUVO3D.threem.applyGridFromHash',
  'QUVO3D.threem.applyCameraAutoRotateFromHash',
  'QUVO3D.ui.applyPageColorSetterFromHash',
  'QUVO3D.ui.applyAutoCenterActiveFromHash',
];

var call = QUVO3D.utils.callIfFunction;

// A loader's callback that takes effect once, however often a loader or a wrapper calls it.
function once(next) {
  var called = false;
  return function () {
    if (called) return;
    called = true;
    next.apply(this, arguments);
  };
}

function previewMode() {
  return QUVO3D.panel && QUVO3D.panel.preview ? QUVO3D.panel.preview : null;
}

function openTab(container, documentValue) {
  var ctx = { tabid: TAB_ID, app: APP_NAME, tabs: 'QUVO3D.tabs', apps: 'QUVO3D.apps', tabnode: container };
  QUVO3D.currentCtx = ctx;
  container.setAttribute('data-quvo3d-tab', ctx.tabid);
  container.setAttribute('data-quvo3d-app', ctx.app);
  container.setAttribute('data-quvo3d-tabs', ctx.tabs);
  container.setAttribute('data-quvo3d-apps', ctx.apps);
  QUVO3D.tabs = QUVO3D.tabs || {};
  QUVO3D.tabs[TAB_ID] = { file: documentValue };
  return ctx;
}

function openPreviewFromUrl() {
  var preview = previewMode();
  if (!preview || !preview.autoOpenFromUrl) return;
  var menubar = document.getElementById('menubar');
  if (menubar) {
    Array.prototype.forEach.call(menubar.querySelectorAll('button'), function (button) { button.style.display = 'none'; });
  }
  call('QUVO3D.panel.preview.toggle');
  preview.autoOpenFromUrl = false;
}

function requestFirstViews(documentValue) {
  var preview = previewMode();
  if ((preview && preview.isActive === true) || QUVO3D.addonHost.hasEngineAddon()) return;
  (Array.isArray(documentValue.objects) ? documentValue.objects : []).forEach(function (object) {
    if (object && object.visible !== false) call('QUVO3D.async.requestView', documentValue, object.vid, FIRST_VIEW_RESOLUTION);
  });
  call('QUVO3D.threem.scheduleAutoFit');
}

var done = false;
var whenDoneCalls = [];

function endStartUp() {
  done = true;
  var calls = whenDoneCalls;
  whenDoneCalls = [];
  calls.forEach(function (fn) { fn(); });
}

// Runs `next` in a task after the next frame has been drawn, or after FRAME_WAIT_MS without one.
function afterNextFrame(next) {
  var ran = false;
  var timer = null;
  function once() {
    if (ran) return;
    ran = true;
    clearTimeout(timer);
    next();
  }
  timer = setTimeout(once, FRAME_WAIT_MS);
  if (typeof requestAnimationFrame !== 'function' || typeof MessageChannel !== 'function') return;
  requestAnimationFrame(function () {
    var drawn = new MessageChannel();
    drawn.port1.onmessage = once;
    drawn.port2.postMessage(null);
  });
}

function start(container, delivered) {
  // The open document is a copy; the delivered one stays in QUVO3D.template.quvo.
  var documentValue = JSON.parse(JSON.stringify(delivered));
  var ctx = openTab(container, documentValue);
  call('QUVO3D.ui.init', container, QUVO3D.apps[APP_NAME], documentValue, 'editor');
  // Notices raised while the start document loaded move into the layout's view pane.
  call('QUVO3D.notice.place');
  // The layout is drawn in its theme at once; the 3D view made after the frame takes it over.
  call('QUVO3D.ui.initTheme');
  call('QUVO3D.modelComing.show', documentValue);
  afterNextFrame(function () {
    QUVO3D.heldScripts.run();
    buildViews(container, ctx, documentValue);
    endStartUp();
  });
}

function buildViews(container, ctx, documentValue) {
  var view = container.querySelector('#three-container');
  if (view) {
    call('QUVO3D.threem.initialize', view);
    call('QUVO3D.editor2d.initialize', view);
  }
  call('QUVO3D.threem.setThemeColors', call('QUVO3D.ui.getTheme'));
  call('QUVO3D.panel.init', ctx);
  call('QUVO3D.menu.init', ctx);

  openPreviewFromUrl();
  requestFirstViews(documentValue);
  call('QUVO3D.editor2d.refresh', documentValue);
  call('QUVO3D.pagecolorsetter.init');
  FRAGMENT_APPLIERS.forEach(function (applier) { call(applier); });
}

QUVO3D.startUp = {
  isDone: function () {
    return done;
  },
  whenDone: function (fn) {
    if (done) fn();
    else whenDoneCalls.push(fn);
  },
};

QUVO3D.init = function (containerId) {
  var container = document.getElementById(containerId);
  if (!container) {
    console.error('Container not found:', containerId);
    QUVO3D.heldScripts.run();
    return;
  }
  var preview = previewMode();
  if (preview && call('QUVO3D.panel.previewRules.hasMarker', window.location.hash) === true) preview.autoOpenFromUrl = true;

  QUVO3D.locale.load(once(function () {
    QUVO3D.template.load(once(function (delivered) {
      if (delivered) start(container, delivered);
      else QUVO3D.heldScripts.run();
    }));
  }));
};
