// What a user does on the 2D editor's canvas: pull guides from the rulers and move or delete them,
// select an object by clicking it and deselect by clicking empty space, drag an object (with the
// 3D view's move overlay armed, or Ctrl or Cmd held) with snapping to guides, nudge the selected
// object with the arrow keys, pan (also with Ctrl and the arrow keys), zoom with the wheel or two
// fingers, and close the editor by a right click or a double tap on empty space. The keys of the
// focused canvas itself are the keys part's.
//
// A press becomes at most one of: guide drag, move drag, pan (with two fingers, a pinch). Moves are
// committed where the panel commits: a drop writes the rounded `move` into the document and asks
// for the views itself, as the 3D view's drag does; a nudge writes the row's move field and hands it
// to `QUVO3D.panel.oninput`. Guides change only the document's `guides` and need no regeneration.
//
// After a press that dragged a guide or an object, the click the browser sends with the release is
// not a click on empty space: it neither deselects nor disarms, so a drop keeps its object selected
// and the overlay armed for the next drag.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var editor2d = (QUVO3D.editor2d = QUVO3D.editor2d || {});

var call = QUVO3D.utils.callIfFunction;

var VIEW_RESOLUTION = 32;
var CLICK_PAN_LIMIT = 4;
var TAP_LIMIT = 10;
var DOUBLE_TAP_TIME = 300;
var DOUBLE_TAP_DISTANCE = 20;
var DISARM_DELAY = 2000;
var NUDGE_STEP = 1;
var NUDGE_SHIFT_STEP = 10;
var ARROW_PAN = 0.1;
var ARROWS = {
  ArrowLeft: { axis: 'x', sign: -1 }, ArrowRight: { axis: 'x', sign: 1 },
  ArrowUp: { axis: 'y', sign: 1 }, ArrowDown: { axis: 'y', sign: -1 },
};

var state = null;

function paint() {
  editor2d._paint.paint(state);
}

function isExpression(value) {
  return typeof value === 'string' && value.charAt(0) === '=';
}

function round3(value) {
  return Math.round(1000 * value) / 1000;
}

// Stored positions may be texts ("5.0"): they read by the evaluator's number rule.
function storedNumber(value) {
  return QUVO3D.parameter.readNumber(value);
}

function worldAt(point) {
  return editor2d._view.toWorld(state.view, point.x, point.y);
}

function canvasPoint(event) {
  var rect = state.canvas.getBoundingClientRect();
  return { x: event.clientX - rect.left, y: event.clientY - rect.top };
}

function rulerAt(point) {
  return editor2d._guides.rulerAt(point.x, point.y, state.height);
}

function hitAt(point) {
  var world = worldAt(point);
  return editor2d._outlines.hitTest(state.document && state.document.objects, state.outlines, editor2d._isFlat, world.x, world.y);
}

function isArmed() {
  return call('QUVO3D.threem.isMoveArmed') === true;
}

function overlayAxis() {
  var axis = call('QUVO3D.threem.getMoveAxis');
  return axis === 'x' || axis === 'y' || axis === 'xy' ? axis : null;
}

// ---- the panel's row of an object ----

function rowOf(vid) {
  var ctx = editor2d._tabContext();
  var list = ctx ? ctx.tabnode.querySelector('#elementList') : null;
  return list ? QUVO3D.panel.object.findRow(list, vid) : null;
}

function moveField(row, axis) {
  var sub = row ? row.querySelector('.subpanel[data-sub="move"]') : null;
  if (!sub) return null;
  var fields = sub.querySelectorAll('[data-key]');
  for (var i = 0; i < fields.length; i++) {
    if (fields[i].getAttribute('data-key') === 'move.' + axis) return fields[i];
  }
  return null;
}

// ---- the overlay's switch-off ----

function cancelDisarm() {
  if (!state.disarmTimer) return;
  clearTimeout(state.disarmTimer);
  state.disarmTimer = null;
}

function startDisarm() {
  cancelDisarm();
  state.disarmTimer = setTimeout(function () {
    state.disarmTimer = null;
    call('QUVO3D.threem.setMoveArmed', false);
  }, DISARM_DELAY);
}

// ---- guides ----
// Moves of guides, objects and the pan change the state only; their event handler paints once.

function guidePress(point) {
  if (!state.open) return false;
  var ruler = rulerAt(point);
  var world = worldAt(point);
  if (ruler) {
    var pos = ruler === 'x' ? world.x : world.y;
    state.guideDrag = { axis: ruler, pos: pos, index: -1, startPos: pos };
  } else {
    var near = editor2d._guides.nearestGuide(state.document, state.view, point.x, point.y);
    if (!near) return false;
    state.guideDrag = { axis: near.guide.axis, pos: near.guide.pos, index: near.index, startPos: near.guide.pos };
  }
  paint();
  return true;
}

function guideMove(point) {
  var drag = state.guideDrag;
  var world = worldAt(point);
  var value = drag.axis === 'x' ? world.x : world.y;
  var area = editor2d._view.worldWindow(state.view, state.width, state.height);
  var limit = editor2d._guides.SNAP_DISTANCE / state.view.scale;
  var offset = editor2d._outlines.nearestVertexOffset(state.outlines, drag.axis, value, area, limit);
  drag.pos = editor2d._guides.guidePosition(value, offset);
}

function guideRelease(point) {
  var drag = state.guideDrag;
  state.guideDrag = null;
  var documentValue = state.document;
  var overRuler = rulerAt(point) !== null;
  if (overRuler && drag.index === -1) {
    paint();
    return;
  }
  if (documentValue) {
    if (!Array.isArray(documentValue.guides)) documentValue.guides = [];
    if (overRuler) documentValue.guides.splice(drag.index, 1);
    else if (drag.index === -1) documentValue.guides.push({ axis: drag.axis, pos: drag.pos });
    else documentValue.guides[drag.index].pos = drag.pos;
    documentValue.lastmodify = Date.now();
  }
  paint();
}

function guideCancel() {
  state.guideDrag = null;
  paint();
}

// ---- move drags ----

function selectThroughPanel(vid) {
  var ctx = editor2d._tabContext();
  if (QUVO3D.panel && typeof QUVO3D.panel.selectobject === 'function') QUVO3D.panel.selectobject({ tabId: ctx ? ctx.tabid : null, vid: vid });
  else state.selectedVid = vid;
}

function moveDragStart(point, ctrl) {
  if (!(isArmed() || ctrl) || !state.document) return false;
  var vid = hitAt(point);
  if (!vid) return false;
  if (vid !== state.selectedVid) selectThroughPanel(vid);
  var item = QUVO3D.turnMemo.objectByVid(state.document, vid);
  if (!item || item.visible === false) return false;
  var move = item.move && typeof item.move === 'object' ? item.move : {};
  var exprX = isExpression(move.x);
  var exprY = isExpression(move.y);
  if (exprX && exprY) return false;
  cancelDisarm();
  state.axisKeys.clear();
  var axis = overlayAxis();
  state.drag = {
    vid: vid, startWorld: worldAt(point),
    baseX: exprX ? 0 : storedNumber(move.x), baseY: exprY ? 0 : storedNumber(move.y),
    exprX: exprX, exprY: exprY, baseAxis: axis, axis: axis,
  };
  return true;
}

function showLiveMove(drag) {
  var row = rowOf(drag.vid);
  if (!drag.exprX) {
    var fieldX = moveField(row, 'x');
    if (fieldX) fieldX.value = String(round3(drag.baseX + drag.liveX));
  }
  if (!drag.exprY) {
    var fieldY = moveField(row, 'y');
    if (fieldY) fieldY.value = String(round3(drag.baseY + drag.liveY));
  }
}

function moveDragMove(point) {
  var drag = state.drag;
  var world = worldAt(point);
  var dx = world.x - drag.startWorld.x;
  var dy = world.y - drag.startWorld.y;
  if (drag.axis === 'x') dy = 0;
  if (drag.axis === 'y') dx = 0;
  var entry = state.outlines.get(drag.vid);
  state.snappedGuide = null;
  if (entry && entry.cag && editor2d._guides.usableGuides(state.document).length > 0) {
    if (!entry.bounds) entry.bounds = editor2d._outlines.boundsOf([entry.cag]);
    if (entry.bounds) {
      var snapped = editor2d._guides.snapToGuides(entry.bounds, dx, dy, state.document, drag.axis, state.view.scale);
      dx = snapped.dx;
      dy = snapped.dy;
      state.snappedGuide = snapped.guide;
    }
  }
  drag.liveX = drag.exprX ? 0 : dx;
  drag.liveY = drag.exprY ? 0 : dy;
  state.liveOffset = { vid: drag.vid, dx: drag.liveX, dy: drag.liveY };
  showLiveMove(drag);
}

function regenerate(documentValue, vid) {
  try {
    call('QUVO3D.async.requestView', documentValue, vid, VIEW_RESOLUTION);
    var dependents = QUVO3D.panel.object.findDependentObjects(documentValue, vid);
    (Array.isArray(dependents) ? dependents : []).forEach(function (dependent) {
      call('QUVO3D.async.requestView', documentValue, dependent, VIEW_RESOLUTION);
    });
  } catch (error) {
    console.error('[editor2d] move regeneration failed:', error);
  }
}

function moveDragDrop() {
  var drag = state.drag;
  state.drag = null;
  state.liveOffset = null;
  state.snappedGuide = null;
  if (drag.liveX === undefined) {
    startDisarm();
    paint();
    return;
  }
  var documentValue = state.document;
  var item = QUVO3D.turnMemo.objectByVid(documentValue, drag.vid);
  if (item) {
    if (!item.move || typeof item.move !== 'object') item.move = {};
    if (!drag.exprX) item.move.x = round3(drag.baseX + drag.liveX);
    if (!drag.exprY) item.move.y = round3(drag.baseY + drag.liveY);
    documentValue.lastmodify = Date.now();
    regenerate(documentValue, drag.vid);
  }
  editor2d._scheduleReload(0);
  var ctx = editor2d._tabContext();
  if (ctx) {
    call('QUVO3D.panel.refresh', ctx);
    var button = QUVO3D.panel.object.findBarButton(rowOf(drag.vid), 'move');
    if (button) call('QUVO3D.panel.object.togglesub', button);
  }
  startDisarm();
  paint();
}

// The lock while axis keys are held: X wins, then Y or Z, else the overlay's axis from the start.
function lockFromKeys(drag) {
  if (state.axisKeys.has('x')) return 'x';
  if (state.axisKeys.has('y') || state.axisKeys.has('z')) return 'y';
  return drag.baseAxis;
}

// ---- pan, zoom, deselect, close ----

function panStart(point) {
  state.pan = { active: true, moved: 0, x: point.x, y: point.y };
}

function panMove(point) {
  var dx = point.x - state.pan.x;
  var dy = point.y - state.pan.y;
  state.pan.moved += Math.abs(dx) + Math.abs(dy);
  state.pan.x = point.x;
  state.pan.y = point.y;
  state.view = { scale: state.view.scale, originX: state.view.originX + dx, originY: state.view.originY + dy };
}

function deselect() {
  if (isArmed()) {
    cancelDisarm();
    call('QUVO3D.threem.setMoveArmed', false);
  }
  if (state.selectedVid === null) return;
  var ctx = editor2d._tabContext();
  var list = ctx ? ctx.tabnode.querySelector('#elementList') : null;
  if (list) {
    Array.prototype.forEach.call(list.querySelectorAll('.item'), function (row) {
      row.classList.remove('active');
      row.classList.remove('lastactive');
    });
  }
  state.selectedVid = null;
  call('QUVO3D.threem.setObjectPriority', null);
  call('QUVO3D.threem.updateMoveUi');
}

function setCursor(point) {
  var axis = null;
  if (state.guideDrag) axis = state.guideDrag.axis;
  else if (!state.drag && !state.pan.active) {
    var near = editor2d._guides.nearestGuide(state.document, state.view, point.x, point.y);
    axis = near ? near.guide.axis : null;
  }
  state.canvas.style.cursor = axis === 'x' ? 'col-resize' : axis === 'y' ? 'row-resize' : 'default';
}

// ---- mouse ----

function heldCtrl(event) {
  return !!(event.ctrlKey || event.metaKey || state.ctrl || state.meta);
}

function onMouseDown(event) {
  var ctrl = heldCtrl(event);
  if (!(event.button === 0 || (event.button === 2 && ctrl))) return;
  var point = canvasPoint(event);
  state.rulerPress = rulerAt(point) !== null;
  state.clickTaken = false;
  state.pan = { active: false, moved: 0, x: point.x, y: point.y };
  if (guidePress(point) || moveDragStart(point, ctrl)) {
    state.clickTaken = true;
    return;
  }
  if (event.button === 0) panStart(point);
}

function onMouseMove(event) {
  var point = canvasPoint(event);
  if (state.guideDrag) guideMove(point);
  else if (state.drag) moveDragMove(point);
  else if (state.pan.active) panMove(point);
  state.cursor = point;
  setCursor(point);
  paint();
}

function onMouseUp(event) {
  if (state.guideDrag) guideRelease(canvasPoint(event));
  else if (state.drag) moveDragDrop();
  else state.pan.active = false;
}

function onMouseLeave() {
  if (state.guideDrag) guideCancel();
  else if (state.drag) moveDragDrop();
  else state.pan.active = false;
  state.canvas.style.cursor = 'default';
  state.cursor = null;
  paint();
}

function onClick(event) {
  if (state.rulerPress || state.clickTaken || state.pan.moved > CLICK_PAN_LIMIT) return;
  var vid = hitAt(canvasPoint(event));
  if (vid) selectThroughPanel(vid);
  else deselect();
}

function onContextMenu(event) {
  event.preventDefault();
  if (heldCtrl(event)) return;
  if (state.open && !hitAt(canvasPoint(event))) editor2d.close();
}

function onWheel(event) {
  event.preventDefault();
  var point = canvasPoint(event);
  var factor = editor2d._view.wheelFactor(event.deltaY);
  state.view = editor2d._view.zoomAbout(state.view, point.x, point.y, state.view.scale * factor);
  paint();
}

// ---- touch ----

function touchPoint(touch) {
  var rect = state.canvas.getBoundingClientRect();
  return { x: touch.clientX - rect.left, y: touch.clientY - rect.top };
}

function fingerDistance(a, b) {
  return Math.hypot(a.x - b.x, a.y - b.y);
}

function onTouchStart(event) {
  event.preventDefault();
  var touches = event.touches;
  if (touches.length === 1) {
    var point = touchPoint(touches[0]);
    state.rulerPress = rulerAt(point) !== null;
    state.pinched = false;
    if (guidePress(point) || moveDragStart(point, false)) return;
    panStart(point);
    return;
  }
  if (touches.length < 2) return;
  if (state.guideDrag) {
    guideCancel();
    return;
  }
  if (state.drag) {
    moveDragDrop();
    return;
  }
  var a = touchPoint(touches[0]);
  var b = touchPoint(touches[1]);
  state.pan.active = false;
  state.pinched = true;
  state.pinch = { startDist: fingerDistance(a, b), startScale: state.view.scale, cx: (a.x + b.x) / 2, cy: (a.y + b.y) / 2 };
}

function onTouchMove(event) {
  event.preventDefault();
  var touches = event.touches;
  if (touches.length === 0) return;
  var first = touchPoint(touches[0]);
  if (state.guideDrag) {
    if (touches.length === 1) guideMove(first);
    else guideCancel();
  } else if (state.drag) {
    if (touches.length === 1) moveDragMove(first);
    else moveDragDrop();
  } else if (touches.length === 1 && state.pan.active) {
    panMove(first);
  } else if (touches.length === 2 && state.pinch && state.pinch.startDist > 0) {
    var pinch = state.pinch;
    var distance = fingerDistance(first, touchPoint(touches[1]));
    state.view = editor2d._view.zoomAbout(state.view, pinch.cx, pinch.cy, pinch.startScale * distance / pinch.startDist);
  }
  state.cursor = first;
  paint();
}

function onTap(point) {
  if (hitAt(point)) {
    state.lastTap = null;
    return;
  }
  var now = performance.now();
  var last = state.lastTap;
  if (last && now - last.time <= DOUBLE_TAP_TIME && Math.hypot(point.x - last.x, point.y - last.y) < DOUBLE_TAP_DISTANCE) {
    state.lastTap = null;
    editor2d.close();
    return;
  }
  state.lastTap = { time: now, x: point.x, y: point.y };
}

function onTouchEnd(event) {
  var left = event.touches.length;
  var lifted = event.changedTouches && event.changedTouches.length > 0 ? touchPoint(event.changedTouches[0]) : { x: 0, y: 0 };
  if (left === 0) {
    if (state.guideDrag) {
      guideRelease(lifted);
    } else if (state.drag) {
      moveDragDrop();
    } else {
      var tap = !state.pinched && state.pan.moved <= TAP_LIMIT && !state.rulerPress;
      state.pan.active = false;
      state.pinch = null;
      if (tap) onTap(lifted);
    }
    state.pinched = false;
    state.cursor = null;
  } else if (left === 1) {
    state.pinch = null;
    var remaining = touchPoint(event.touches[0]);
    if (!state.guideDrag && !state.drag) state.pan = { active: true, moved: state.pan.moved, x: remaining.x, y: remaining.y };
  }
  paint();
}

// A cancelled touch (the system took it) ends whatever it began: a guide is put back, and a move
// drag is dropped where it was shown, as leaving the canvas with the mouse does.
function onTouchCancel() {
  if (state.guideDrag) guideCancel();
  if (state.drag) moveDragDrop();
  state.pan.active = false;
  state.pinch = null;
  state.pinched = false;
  state.cursor = null;
  paint();
}

// ---- keys ----

// Form controls, editable text and the items of arrow groups keep the arrows for themselves.
function keepsKey(event) {
  var keyboard = QUVO3D.keyboard;
  return Boolean(keyboard && typeof keyboard.keepsKeys === 'function' && keyboard.keepsKeys(event.target, event.key));
}

function nudge(item, arrow, shift) {
  var axisChoice = overlayAxis();
  if ((axisChoice === 'x' && arrow.axis === 'y') || (axisChoice === 'y' && arrow.axis === 'x')) return;
  var move = item.move && typeof item.move === 'object' ? item.move : {};
  var stored = move[arrow.axis];
  if (isExpression(stored)) return;
  var field = moveField(rowOf(item.vid), arrow.axis);
  if (!field || !QUVO3D.panel || typeof QUVO3D.panel.oninput !== 'function') return;
  var step = (shift ? NUDGE_SHIFT_STEP : NUDGE_STEP) * arrow.sign;
  // Rounded to drop the binary noise of sums like 0.1 + 1, not the value's own decimals.
  field.value = String(Math.round((storedNumber(stored) + step) * 1e9) / 1e9);
  QUVO3D.panel.oninput(field);
  if (isArmed()) startDisarm();
}

// With Ctrl (or Cmd) the arrows pan even while an object is selected.
function onArrow(event, arrow) {
  event.preventDefault();
  var item = state.selectedVid !== null ? QUVO3D.turnMemo.objectByVid(state.document, state.selectedVid) : null;
  if (item && item.visible !== false && !event.ctrlKey && !event.metaKey) {
    nudge(item, arrow, event.shiftKey);
    return;
  }
  var view = state.view;
  var dx = arrow.axis === 'x' ? arrow.sign * ARROW_PAN * state.width : 0;
  var dy = arrow.axis === 'y' ? arrow.sign * ARROW_PAN * state.height : 0;
  state.view = { scale: view.scale, originX: view.originX + dx, originY: view.originY + dy };
  paint();
}

function onKeyDown(event) {
  if (event.key === 'Control') state.ctrl = true;
  if (event.key === 'Meta') state.meta = true;
  var key = typeof event.key === 'string' ? event.key.toLowerCase() : '';
  if (state.drag && (key === 'x' || key === 'y' || key === 'z')) {
    state.axisKeys.add(key);
    state.drag.axis = lockFromKeys(state.drag);
    event.preventDefault();
    return;
  }
  var arrow = Object.prototype.hasOwnProperty.call(ARROWS, event.key) ? ARROWS[event.key] : null;
  // An arrow a control has used (the list's rows, the buttons of a row's head) moves nothing here.
  if (arrow && state.open && !state.drag && !event.defaultPrevented && !keepsKey(event)) onArrow(event, arrow);
}

function onKeyUp(event) {
  if (event.key === 'Control') state.ctrl = false;
  if (event.key === 'Meta') state.meta = false;
  if (!state.drag) {
    state.axisKeys.clear();
    return;
  }
  var key = typeof event.key === 'string' ? event.key.toLowerCase() : '';
  if (key !== 'x' && key !== 'y' && key !== 'z') return;
  state.axisKeys.delete(key);
  state.drag.axis = lockFromKeys(state.drag);
}

function install(editorState, canvas) {
  state = editorState;
  canvas.addEventListener('wheel', onWheel, { passive: false });
  canvas.addEventListener('mousedown', onMouseDown);
  canvas.addEventListener('mousemove', onMouseMove);
  canvas.addEventListener('mouseup', onMouseUp);
  canvas.addEventListener('mouseleave', onMouseLeave);
  canvas.addEventListener('click', onClick);
  canvas.addEventListener('contextmenu', onContextMenu);
  canvas.addEventListener('touchstart', onTouchStart, { passive: false });
  canvas.addEventListener('touchmove', onTouchMove, { passive: false });
  canvas.addEventListener('touchend', onTouchEnd);
  canvas.addEventListener('touchcancel', onTouchCancel);
  document.addEventListener('keydown', onKeyDown);
  document.addEventListener('keyup', onKeyUp);
  window.addEventListener('blur', function () {
    state.ctrl = false;
    state.meta = false;
  });
}

editor2d._input = { install: install, cancelDisarm: function () { if (state) cancelDisarm(); } };
