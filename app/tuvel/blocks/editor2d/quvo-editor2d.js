// The 2D editor `QUVO3D.editor2d`: a canvas over the 3D view's area that shows the flat objects of
// the open document from above, on a millimetre grid with rulers and guides. The object panel opens
// it when a flat object is selected and closes it when a solid is; while open, the 3D view is paused
// and hidden.
//
// Outlines come from the generation queue (`QUVO3D.async.generateCAGs`) into an outline map by vid.
// Loads are debounced (250 ms, at once when opening) and never overlap: a refresh during a load
// asks for exactly one more load after it. While the editor is closed a refresh only keeps the
// document: the outlines are loaded when it opens. Loading them for every edit while nobody sees
// them would hold the geometry engine, which builds outlines and views one after another, and the
// views of the next edit would wait behind them. The map, the document and the view stay across
// close and open, so reopening shows the last view until fresh outlines arrive and the view is
// fitted again; a selection's flash that finds no outline yet comes when the load brings it. A
// refresh with another document than the one shown closes the editor: nothing of the new one is
// selected yet.
//
// This file holds the module's state and its public operations; the parts that follow it in the
// page paint (`_paint`), handle the pointer, touch and arrow keys (`_input`) and the focused
// canvas's own keys (`_keys`), with the pure arithmetic in `_view`, `_outlines`, `_guides`,
// `_fallback` and `_palette`.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var editor2d = (QUVO3D.editor2d = QUVO3D.editor2d || {});

var call = QUVO3D.utils.callIfFunction;

var CANVAS_ID = 'editor2d-canvas';
var CANVAS_STYLE = 'position:absolute;inset:0;z-index:10;display:none;touch-action:none;' +
  'background:var(--ui-bg-right);cursor:default;user-select:none;';
var OUTLINE_RESOLUTION = 32;
var RELOAD_DELAY = 250;
var FLASH_DURATION = 500;
var MAX_PIXEL_RATIO = 2;
var DEFAULT_COLOR = '#888888';

var state = {
  canvas: null, context: null, host: null, hidden: null,
  open: false, document: null, outlines: new Map(),
  view: { scale: 1, originX: 0, originY: 0 }, width: 0, height: 0,
  selectedVid: null, flash: null, flashWaits: null, cursor: null,
  reloadTimer: null, loading: false, reloadRequested: false, refitPending: false,
  // Interaction, kept by the input part.
  drag: null, liveOffset: null, guideDrag: null, snappedGuide: null,
  pan: { active: false, moved: 0, x: 0, y: 0 }, rulerPress: false, clickTaken: false,
  pinch: null, pinched: false, lastTap: null, axisKeys: new Set(), ctrl: false, meta: false, disarmTimer: null,
};
editor2d._state = state;

function isFlat(type) {
  return typeof QUVO3D.is2DObjectType === 'function' && QUVO3D.is2DObjectType(type) === true;
}

function paint() {
  editor2d._paint.paint(state);
}

// The tab node holding the canvas, with the context record its attributes give.
function tabContext() {
  return state.canvas ? QUVO3D.get(state.canvas) : null;
}

// ---- backing store and view ----

function sizeBackingStore() {
  if (!state.canvas || !state.host) return;
  var rect = state.host.getBoundingClientRect();
  var ratio = Math.min(window.devicePixelRatio || 1, MAX_PIXEL_RATIO);
  state.width = rect.width;
  state.height = rect.height;
  state.canvas.width = Math.max(1, Math.floor(rect.width * ratio));
  state.canvas.height = Math.max(1, Math.floor(rect.height * ratio));
  state.canvas.style.width = rect.width + 'px';
  state.canvas.style.height = rect.height + 'px';
  state.pixelRatio = ratio;
  if (state.context) state.context.setTransform(ratio, 0, 0, ratio, 0, 0);
}

function fitView() {
  var cags = [];
  state.outlines.forEach(function (entry) {
    if (entry.cag) cags.push(entry.cag);
  });
  state.view = editor2d._view.fit(editor2d._outlines.boundsOf(cags), state.width, state.height);
}

editor2d._fitView = fitView;

editor2d._setView = function (view) {
  state.view = view;
  paint();
};

// ---- outline loading ----

function scheduleReload(delay, refit) {
  if (refit) state.refitPending = true;
  clearTimeout(state.reloadTimer);
  state.reloadTimer = setTimeout(function () {
    state.reloadTimer = null;
    if (state.loading) {
      state.reloadRequested = true;
      return;
    }
    loadOutlines();
  }, delay === undefined ? RELOAD_DELAY : delay);
}
editor2d._scheduleReload = scheduleReload;

function finishLoad() {
  state.loading = false;
  var waiting = state.flashWaits;
  state.flashWaits = null;
  var waited = waiting ? state.outlines.get(waiting) : null;
  if (state.open && waited && waited.cag) startFlash(waiting);
  if (state.open) {
    if (state.refitPending) fitView();
    state.refitPending = false;
    paint();
  } else {
    state.refitPending = false;
  }
  if (state.reloadRequested) {
    state.reloadRequested = false;
    scheduleReload();
  }
}

function colorOf(item) {
  var color = item.color && typeof item.color === 'object' ? item.color.color : null;
  return typeof color === 'string' && color !== '' ? color : DEFAULT_COLOR;
}

function fillMap(results) {
  state.outlines = new Map();
  (Array.isArray(results) ? results : []).forEach(function (result) {
    var item = result ? QUVO3D.turnMemo.objectByVid(state.document, result.vid) : null;
    if (!item) return;
    var cag = result.cag || null;
    var svg = typeof result.svg === 'string' && result.svg !== '' ? result.svg : null;
    if (!cag && !svg) svg = editor2d._fallback.fallbackPath(item);
    if (!cag && !svg) return;
    state.outlines.set(item.vid, { cag: cag, svg: svg, color: colorOf(item), visible: item.visible !== false });
  });
}

function loadOutlines() {
  var documentValue = state.document;
  if (!documentValue || !Array.isArray(documentValue.objects)) return finishLoad();
  var vids = documentValue.objects.filter(function (item) {
    return item && isFlat(item.type) && item.visible !== false;
  }).map(function (item) { return item.vid; });
  var queue = QUVO3D.async;
  if (vids.length === 0 || !queue || typeof queue.generateCAGs !== 'function') {
    state.outlines = new Map();
    return finishLoad();
  }
  state.loading = true;
  var answered = false;
  function receive(results) {
    if (answered) return;
    answered = true;
    fillMap(results);
    finishLoad();
  }
  try {
    queue.generateCAGs(documentValue, vids, OUTLINE_RESOLUTION, receive);
  } catch (error) {
    console.error('[editor2d] outline request failed:', error);
    receive([]);
  }
}

// ---- public operations ----

editor2d.initialize = function (container) {
  if (state.canvas || !container || !container.parentNode) return;
  state.hidden = container;
  state.host = container.parentNode;
  var canvas = document.createElement('canvas');
  canvas.id = CANVAS_ID;
  canvas.setAttribute('style', CANVAS_STYLE);
  state.host.appendChild(canvas);
  state.canvas = canvas;
  state.context = canvas.getContext('2d');
  sizeBackingStore();
  editor2d._input.install(state, canvas);
  editor2d._keys.install(state, canvas);
  var onResize = function () {
    if (!state.open) return;
    sizeBackingStore();
    paint();
  };
  if (typeof ResizeObserver === 'function') new ResizeObserver(onResize).observe(state.host);
  else window.addEventListener('resize', onResize);
};

editor2d.open = function (documentValue, vid) {
  if (!state.canvas) return;
  if (documentValue) state.document = documentValue;
  if (vid) state.selectedVid = vid;
  state.open = true;
  state.canvas.style.display = 'block';
  state.hidden.style.display = 'none';
  call('QUVO3D.threem.pause');
  call('QUVO3D.threem.setMoveUi2DMode', true);
  call('QUVO3D.threem.updateMoveUi');
  sizeBackingStore();
  fitView();
  paint();
  scheduleReload(0, true);
};

editor2d.close = function () {
  if (!state.open) return;
  state.open = false;
  state.selectedVid = null;
  state.drag = null;
  state.liveOffset = null;
  state.guideDrag = null;
  state.snappedGuide = null;
  state.cursor = null;
  editor2d._input.cancelDisarm();
  state.canvas.style.display = 'none';
  state.hidden.style.display = '';
  call('QUVO3D.threem.handleResize');
  call('QUVO3D.threem.resume');
  call('QUVO3D.threem.setMoveUi2DMode', false);
  call('QUVO3D.threem.updateMoveUi');
};

editor2d.refresh = function (documentValue) {
  // Another document in place of the one shown (a project opened or made new, a step into or out of
  // a nested project) takes the selection with the old one: the 3D view shows the new model until a
  // flat object of the new document is selected.
  if (documentValue && state.open && state.document && documentValue !== state.document) editor2d.close();
  if (documentValue) state.document = documentValue;
  if (state.open) scheduleReload();
};

editor2d.isOpen = function () {
  return state.open;
};

editor2d.redraw = function () {
  paint();
};

editor2d.getSelectedVid = function () {
  return state.selectedVid;
};

function startFlash(vid) {
  var end = performance.now() + FLASH_DURATION;
  state.flash = { vid: vid, end: end };
  paint();
  function step() {
    if (!state.flash || state.flash.end !== end) return;
    if (performance.now() >= end) {
      state.flash = null;
      paint();
      return;
    }
    paint();
    window.requestAnimationFrame(step);
  }
  window.requestAnimationFrame(step);
}

editor2d.selectOnly = function (documentValue, vid) {
  if (!state.open) {
    editor2d.open(documentValue, vid);
    return;
  }
  state.selectedVid = vid;
  call('QUVO3D.threem.updateMoveUi');
  var ctx = tabContext();
  var pane = ctx ? ctx.tabnode.querySelector('.right-pane') : null;
  var list = ctx ? ctx.tabnode.querySelector('#elementList') : null;
  var row = pane ? QUVO3D.panel.object.findRow(pane, vid) : null;
  if (!row) return;
  // A row the panel has just made active keeps its neighbour open as "lastactive".
  if (list && !row.classList.contains('active')) {
    Array.prototype.forEach.call(list.querySelectorAll('.item.lastactive'), function (other) { other.classList.remove('lastactive'); });
    Array.prototype.forEach.call(list.querySelectorAll('.item.active'), function (other) {
      other.classList.remove('active');
      other.classList.add('lastactive');
    });
  }
  row.classList.add('active');
  // In a narrow layout the list lies below the editor; scrolling it there would move the page.
  if (pane.getBoundingClientRect().top < state.host.getBoundingClientRect().bottom - 1) call('QUVO3D.ui.centerActiveInList');
  call('QUVO3D.panel.object.openPrioritySubpanel', row);
  var entry = state.outlines.get(vid);
  if (entry && entry.cag) startFlash(vid);
  else if (state.loading || state.reloadTimer !== null) state.flashWaits = vid;
};

editor2d._isFlat = isFlat;
editor2d._tabContext = tabContext;
