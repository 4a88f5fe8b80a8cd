// The 2D editor's own keys, while its canvas has the focus (it is a stop of the Tab order while the
// editor is open): + and − zoom about the canvas's middle, 0 fits the view to the drawing (as
// opening does), N selects the next flat object and Shift+N the one before, in document order,
// bringing it into sight when it lies outside. The arrows that nudge the selection or pan the view
// work from anywhere a control does not keep them (the input part), Ctrl with an arrow pans always.
//
// The canvas is named for screen readers, and a line over it tells its keys while it has the
// keyboard's focus; both texts come from the locale tables.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var editor2d = (QUVO3D.editor2d = QUVO3D.editor2d || {});

var call = QUVO3D.utils.callIfFunction;

var HINT_ID = 'editor2d-keys';
var KEY_ZOOM = 1.25;
var ZOOMS = { '+': KEY_ZOOM, '=': KEY_ZOOM, '-': 1 / KEY_ZOOM, '−': 1 / KEY_ZOOM };

var state = null;

function paint() {
  editor2d._paint.paint(state);
}

function hintText() {
  return QUVO3D.locale.text('editor.keys',
    'Pfeiltasten: Auswahl verschieben (mit Umschalt 10 mm) · Strg+Pfeiltasten: Ansicht verschieben · + und −: zoomen · 0: einpassen · N: nächstes Objekt, Umschalt+N: voriges');
}

function zoom(factor) {
  state.view = editor2d._view.zoomAbout(state.view, state.width / 2, state.height / 2, state.view.scale * factor);
  paint();
}

// The flat objects the editor shows, in document order.
function shownObjects() {
  var objects = state.document && Array.isArray(state.document.objects) ? state.document.objects : [];
  return objects.filter(function (item) {
    return item && item.visible !== false && state.outlines.has(item.vid);
  });
}

// Pans the view so that the object's outline stands in the middle when any of it lies outside.
function bringIntoSight(vid) {
  var entry = state.outlines.get(vid);
  var bounds = entry && entry.cag ? editor2d._outlines.boundsOf([entry.cag]) : null;
  if (!bounds) return;
  var seen = editor2d._view.worldWindow(state.view, state.width, state.height);
  if (bounds.minX >= seen.minX && bounds.maxX <= seen.maxX && bounds.minY >= seen.minY && bounds.maxY <= seen.maxY) return;
  var middle = editor2d._view.toScreen(state.view, (bounds.minX + bounds.maxX) / 2, (bounds.minY + bounds.maxY) / 2);
  state.view = {
    scale: state.view.scale,
    originX: state.view.originX + state.width / 2 - middle.x,
    originY: state.view.originY + state.height / 2 - middle.y,
  };
}

function selectNext(backwards) {
  var objects = shownObjects();
  if (objects.length === 0) return;
  var at = -1;
  for (var i = 0; i < objects.length; i++) {
    if (objects[i].vid === state.selectedVid) at = i;
  }
  var step = backwards ? -1 : 1;
  var next = objects[at === -1 ? (backwards ? objects.length - 1 : 0) : (at + step + objects.length) % objects.length];
  var ctx = editor2d._tabContext();
  // Selected as a click on it selects it: through the panel, which opens its row.
  if (ctx && QUVO3D.panel && typeof QUVO3D.panel.selectobject === 'function') {
    QUVO3D.panel.selectobject({ tabId: ctx.tabid, vid: next.vid });
  }
  if (state.selectedVid !== next.vid) {
    state.selectedVid = next.vid;
    call('QUVO3D.threem.updateMoveUi');
  }
  bringIntoSight(next.vid);
  paint();
}

function onKeyDown(event) {
  if (!state.open || event.defaultPrevented || event.altKey || event.ctrlKey || event.metaKey) return;
  if (Object.prototype.hasOwnProperty.call(ZOOMS, event.key)) {
    zoom(ZOOMS[event.key]);
  } else if (event.key === '0') {
    editor2d._fitView();
    paint();
  } else if (event.key === 'n' || event.key === 'N') {
    selectNext(event.shiftKey);
  } else {
    return;
  }
  event.preventDefault();
}

function install(editorState, canvas) {
  state = editorState;
  canvas.tabIndex = 0;
  canvas.setAttribute('role', 'application');
  canvas.setAttribute('aria-label', QUVO3D.locale.text('editor.label', '2D-Editor'));
  canvas.setAttribute('data-text-label', 'editor.label');
  canvas.setAttribute('aria-describedby', HINT_ID);
  var hint = document.createElement('div');
  hint.id = HINT_ID;
  hint.className = 'editor2d-keys';
  hint.textContent = hintText();
  canvas.insertAdjacentElement('afterend', hint);
  // The language may have changed since the line was last shown.
  canvas.addEventListener('focus', function () { hint.textContent = hintText(); });
  canvas.addEventListener('keydown', onKeyDown);
}

editor2d._keys = { install: install };
