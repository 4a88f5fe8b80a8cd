// The drag-move overlay of the 3D view: a main button "✥" that arms dragging and a column of axis
// buttons ("Z", "Y", "X", "XY") at the lower left of the view. While armed, or while Ctrl or Cmd
// is held, a drag on an object moves its view mesh live along the model's own axes and shows the
// new coordinates in the row's move fields; the drop writes the rounded `move` values into the
// document and has the object and everything built from it generated again. Every armed drag
// moves once: the drop disarms.
//
// A plane drag follows the model's horizontal plane at the grab point; Shift at the press (or the
// chosen axis "Z") makes a vertical drag on a plane that faces the camera. X, Y and Z held during a
// plane drag lock it to one axis. A `move` field that holds a formula (a text starting with "=") is
// never moved: a drag that could move nothing else does not start, and the mesh does not follow the
// pointer along such an axis either. Base values come from the solved document, so an object placed
// by formulas moves from where it is shown.
//
// Every press that starts no drag stays an ordinary camera gesture of the orbit controls. Results
// of the generation queue for the dragged object are refused while the drag runs (`isDragging`),
// so the mesh under the pointer is never replaced. The 2D editor steers its own drags by the same
// arming and axis choice (`isMoveArmed`, `getMoveAxis`, `setMoveUi2DMode`).

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var threem = (QUVO3D.threem = QUVO3D.threem || {});
var THREE = window.THREE;
var view = threem._view;
var call = QUVO3D.utils.callIfFunction;

var PREVIEW_VID = threem._PREVIEW_VID;
var AXES = ['z', 'y', 'x', 'xy'];
var MAIN_SIZE = 56;
var AXIS_SIZE = 46;
var IDLE_BACKGROUND = 'rgba(0,0,0,0.45)';
var CHOSEN_BACKGROUND = 'var(--ui-accent, #0071e3)';
var MIN_MOVE = 1e-6;
var MIN_PLANE_NORMAL_SQ = 1e-12;
var VIEW_RESOLUTION = 32;
var PRIMARY_BUTTON = 0;
var SECONDARY_BUTTON = 2;

var overlay = { root: null, axisColumn: null, mainButton: null, axisButtons: {} };
var armed = false;
var chosenAxis = null;
var heldAxes = new Set();
var held = { control: false, meta: false, shift: false };
var drag = null;

// ---- the overlay ----

function styleButton(button, size) {
  button.type = 'button';
  // The class gives the button its keyboard focus ring (the page styles).
  button.className = 'move-overlay-btn';
  button.style.cssText = 'width:' + size + 'px;height:' + size + 'px;border-radius:50%;' +
    'border:1px solid rgba(255,255,255,0.35);background:' + IDLE_BACKGROUND + ';color:#fff;' +
    'font-size:' + Math.round(size / 2.6) + 'px;font-weight:700;font-family:inherit;display:flex;' +
    'align-items:center;justify-content:center;padding:0;cursor:pointer;touch-action:none;' +
    '-webkit-tap-highlight-color:transparent;-webkit-touch-callout:none;-webkit-user-select:none;user-select:none;';
}

function onlyThisButton(event) {
  event.preventDefault();
  event.stopPropagation();
}

function paintAxes() {
  AXES.forEach(function (axis) {
    overlay.axisButtons[axis].style.background = axis === chosenAxis ? CHOSEN_BACKGROUND : IDLE_BACKGROUND;
  });
}

function setArmed(on) {
  armed = !!on;
  if (!overlay.root) return;
  overlay.mainButton.style.background = armed ? CHOSEN_BACKGROUND : IDLE_BACKGROUND;
  overlay.axisColumn.style.display = armed ? 'flex' : 'none';
  if (armed && chosenAxis === null) {
    chosenAxis = 'xy';
    paintAxes();
  }
}

function chooseAxis(axis) {
  chosenAxis = chosenAxis === axis ? null : axis;
  paintAxes();
}

function positionedParent(container) {
  var parent = container.parentElement || container;
  var position = 'static';
  try {
    position = window.getComputedStyle(parent).position;
  } catch (error) {
    position = 'static';
  }
  if (position === 'static' || !position) parent.style.position = 'relative';
  return parent;
}

function buildOverlay(container) {
  var root = document.createElement('div');
  root.style.cssText = 'position:absolute;left:14px;bottom:14px;display:none;flex-direction:column;' +
    'align-items:flex-start;gap:10px;z-index:1000;';
  var column = document.createElement('div');
  column.style.cssText = 'display:none;flex-direction:column;gap:8px;';
  AXES.forEach(function (axis) {
    var button = document.createElement('button');
    styleButton(button, AXIS_SIZE);
    button.textContent = axis.toUpperCase();
    button.setAttribute('data-axis', axis);
    button.addEventListener('pointerdown', function (event) {
      onlyThisButton(event);
      chooseAxis(axis);
    });
    overlay.axisButtons[axis] = button;
    column.appendChild(button);
  });
  var mainRow = document.createElement('div');
  mainRow.style.cssText = 'display:flex;align-items:center;gap:10px;';
  var main = document.createElement('button');
  styleButton(main, MAIN_SIZE);
  main.textContent = '\u2725';
  main.addEventListener('pointerdown', function (event) {
    onlyThisButton(event);
    setArmed(!armed);
  });
  mainRow.appendChild(main);
  root.appendChild(column);
  root.appendChild(mainRow);
  positionedParent(container).appendChild(root);
  overlay.root = root;
  overlay.axisColumn = column;
  overlay.mainButton = main;
}

function previewActive() {
  var preview = QUVO3D.panel && QUVO3D.panel.preview;
  return !!(preview && preview.isActive === true);
}

threem.updateMoveUi = function () {
  if (!overlay.root) return;
  var selected = view.selectedVid;
  var editorSelection = call('QUVO3D.editor2d.isOpen') === true && !!call('QUVO3D.editor2d.getSelectedVid');
  var shown = !previewActive() && ((!!selected && selected !== PREVIEW_VID) || editorSelection);
  overlay.root.style.display = shown ? 'flex' : 'none';
  if (!shown) setArmed(false);
};

threem.isMoveArmed = function () { return armed; };
threem.getMoveAxis = function () { return chosenAxis; };
threem.setMoveArmed = function (on) { setArmed(on); };

threem.setMoveUi2DMode = function (on) {
  if (!overlay.root) return;
  overlay.axisButtons.z.style.display = on ? 'none' : '';
  if (on && chosenAxis === 'z') {
    chosenAxis = null;
    paintAxes();
  }
};

// ---- keys ----

function keyLock() {
  if (heldAxes.has('x')) return 'x';
  return heldAxes.has('y') || heldAxes.has('z') ? 'y' : null;
}

function relock() {
  if (drag && !drag.zMode) drag.axisLock = keyLock();
}

var MODIFIERS = { Control: 'control', Meta: 'meta', Shift: 'shift' };

function onKey(event, down) {
  var key = typeof event.key === 'string' ? event.key.toLowerCase() : '';
  if (key === 'x' || key === 'y' || key === 'z') {
    if (down) heldAxes.add(key);
    else heldAxes.delete(key);
    relock();
    if (down && drag) event.preventDefault();
    return;
  }
  var modifier = MODIFIERS[event.key];
  if (!modifier) return;
  held[modifier] = down;
  // A held Cmd swallows the other keys' releases.
  if (modifier === 'meta' && !down) {
    heldAxes.clear();
    held.shift = false;
    relock();
  }
}

function forgetKeys() {
  heldAxes.clear();
  held.control = false;
  held.meta = false;
  held.shift = false;
}

// ---- the drag ----

function isFormula(value) {
  return typeof value === 'string' && value.trim().charAt(0) === '=';
}

function tabNodeOfView() {
  return view.container ? view.container.closest('[data-quvo3d-tab]') : null;
}

function findObject(file, vid) {
  var objects = file && Array.isArray(file.objects) ? file.objects : [];
  for (var i = 0; i < objects.length; i++) {
    if (objects[i] && objects[i].vid === vid) return objects[i];
  }
  return null;
}

function baseValues(file, vid) {
  try {
    var copy = JSON.parse(JSON.stringify(file));
    var parameter = QUVO3D.parameter;
    var solved = parameter && typeof parameter.solveAllObjects === 'function' ? parameter.solveAllObjects(copy) : copy;
    var move = (findObject(solved, vid) || {}).move || {};
    var read = parameter.readNumber;
    return { x: read(move.x), y: read(move.y), z: read(move.z) };
  } catch (error) {
    return { x: 0, y: 0, z: 0 };
  }
}

// The object's row with its body (its move fields).
function rowOf(tabNode, vid) {
  var list = tabNode ? tabNode.querySelector('#elementList') : null;
  return (list && call('QUVO3D.panel.object.findRow', list, vid)) || null;
}

function openMoveFields(row) {
  var button = row ? row.querySelector('.icon-row .i-btn[data-sub="move"]') : null;
  if (button) call('QUVO3D.panel.object.togglesub', button);
}

function writeField(row, axis, value) {
  var input = row ? row.querySelector('.subpanel[data-sub="move"] [data-key="move.' + axis + '"]') : null;
  if (input) input.value = String(Math.round(value * 1000) / 1000);
}

function modelAxis(mesh, x, y, z) {
  return new THREE.Vector3(x, y, z).applyQuaternion(mesh.quaternion).normalize();
}

// The object under the pointer: the selected one when the pointer is on it, else the nearest shown
// object, which is then selected as a click would.
function grabbedAt(event) {
  var ray = threem._picking.rayAt(event.clientX, event.clientY);
  if (!ray) return null;
  var selected = view.selectedVid ? view.meshes.get(view.selectedVid) : null;
  if (selected && selected.visible) {
    var own = ray.intersectObject(selected, false);
    if (own.length > 0) return { mesh: selected, uid: view.selectedVid, point: own[0].point.clone() };
  }
  var hits = threem._picking.hitsAt(event.clientX, event.clientY);
  for (var i = 0; i < hits.length; i++) {
    var uid = hits[i].object.userData.uid;
    if (uid && uid !== PREVIEW_VID && view.meshes.get(uid)) {
      threem._selection.select(uid, true);
      return { mesh: view.meshes.get(uid), uid: uid, point: hits[i].point.clone() };
    }
  }
  return null;
}

function dragPlane(grab, zMode, kzW) {
  var normal = kzW.clone();
  if (zMode) {
    normal = grab.point.clone().sub(view.camera.position);
    normal.addScaledVector(kzW, -normal.dot(kzW));
    if (normal.lengthSq() < MIN_PLANE_NORMAL_SQ) normal.set(1, 0, 0);
    else normal.normalize();
  }
  return new THREE.Plane().setFromNormalAndCoplanarPoint(normal, grab.point);
}

function accepts(event, commandHeld) {
  if (event.button === PRIMARY_BUTTON || event.pointerType === 'touch') return true;
  return event.button === SECONDARY_BUTTON && commandHeld;
}

function blockContextMenu(event) {
  event.preventDefault();
}

function onPointerDown(event) {
  if (drag) return;
  var commandHeld = event.ctrlKey || event.metaKey || held.control || held.meta;
  if (!accepts(event, commandHeld) || !(armed || commandHeld)) return;
  if (view.selectedVid === PREVIEW_VID || previewActive()) return;
  var grab = grabbedAt(event);
  if (!grab) return;
  var mesh = grab.mesh;
  var kxW = modelAxis(mesh, 1, 0, 0);
  var kyW = modelAxis(mesh, 0, 1, 0);
  var kzW = modelAxis(mesh, 0, 0, 1);
  var zMode = event.shiftKey || held.shift || (armed && chosenAxis === 'z');
  var lock = null;
  if (!zMode) lock = armed ? (chosenAxis === 'x' || chosenAxis === 'y' ? chosenAxis : null) : keyLock();

  var tabNode = tabNodeOfView();
  var tab = tabNode && QUVO3D.tabs ? QUVO3D.tabs[tabNode.getAttribute('data-quvo3d-tab')] : null;
  var file = tab ? tab.file : null;
  var item = findObject(file, grab.uid);
  if (!item) return;
  var move = item.move || {};
  var formula = { x: isFormula(move.x), y: isFormula(move.y), z: isFormula(move.z) };
  if (zMode) {
    if (formula.z) return;
  } else if (lock === 'x' ? formula.x : lock === 'y' ? formula.y : formula.x && formula.y) {
    return;
  } else if (lock === null && formula.x) {
    lock = 'y';
  } else if (lock === null && formula.y) {
    lock = 'x';
  }
  var base = baseValues(file, grab.uid);
  var row = rowOf(tabNode, grab.uid);
  openMoveFields(row);

  var canvas = view.renderer.domElement;
  drag = {
    mesh: mesh, uid: grab.uid, kxW: kxW, kyW: kyW, kzW: kzW, plane: dragPlane(grab, zMode, kzW), zMode: zMode,
    axisLock: lock, grabWorld: grab.point, startPos: mesh.position.clone(), wasAutoRotate: view.autoRotating,
    pointerId: event.pointerId, tabnode: tabNode, file: file, obj: item,
    exprX: formula.x, exprY: formula.y, exprZ: formula.z, baseX: base.x, baseY: base.y, baseZ: base.z,
    item: row, contextBlocker: blockContextMenu,
  };
  // The dragged mesh is drawn by itself while it follows the pointer.
  threem._batches.touch(grab.uid);
  if (drag.wasAutoRotate) threem.stopCameraAutoRotate();
  view.controls.enabled = false;
  try {
    canvas.setPointerCapture(event.pointerId);
  } catch (error) {
    // Capture only keeps a drag that leaves the canvas; without it the drag still works.
  }
  canvas.style.cursor = zMode ? 'ns-resize' : 'move';
  event.preventDefault();
  canvas.addEventListener('contextmenu', blockContextMenu, { once: true });
}

function onPointerMove(event) {
  if (!drag || event.pointerId !== drag.pointerId) return;
  var ray = threem._picking.rayAt(event.clientX, event.clientY);
  var point = ray ? ray.ray.intersectPlane(drag.plane, new THREE.Vector3()) : null;
  if (!point) return;
  var n = point.sub(drag.grabWorld);
  var position = drag.startPos.clone();
  if (drag.zMode) {
    var e = n.dot(drag.kzW);
    drag.mesh.position.copy(position.addScaledVector(drag.kzW, e));
    writeField(drag.item, 'z', drag.baseZ + e);
  } else {
    var dx = drag.axisLock === 'y' || drag.exprX ? 0 : n.dot(drag.kxW);
    var dy = drag.axisLock === 'x' || drag.exprY ? 0 : n.dot(drag.kyW);
    drag.mesh.position.copy(position.addScaledVector(drag.kxW, dx).addScaledVector(drag.kyW, dy));
    if (!drag.exprX) writeField(drag.item, 'x', drag.baseX + dx);
    if (!drag.exprY) writeField(drag.item, 'y', drag.baseY + dy);
  }
  threem.requestRender();
  event.preventDefault();
}

function rounded(value) {
  return Math.round(value * 1000) / 1000;
}

function regenerate(file, vid) {
  try {
    QUVO3D.async.requestView(file, vid, VIEW_RESOLUTION);
    var dependents = call('QUVO3D.panel.object.findDependentObjects', file, vid) || [];
    dependents.forEach(function (dependent) { QUVO3D.async.requestView(file, dependent, VIEW_RESOLUTION); });
  } catch (error) {
    console.error('[QUVO3D] drag-move regeneration failed:', error);
  }
}

function refreshPanel(state) {
  if (!state.tabnode) return;
  call('QUVO3D.panel.refresh', {
    app: state.tabnode.getAttribute('data-quvo3d-app'),
    tabid: state.tabnode.getAttribute('data-quvo3d-tab'),
    tabs: state.tabnode.getAttribute('data-quvo3d-tabs'),
    tabnode: state.tabnode,
  });
  openMoveFields(rowOf(state.tabnode, state.uid));
}

function endDrag(state) {
  var canvas = view.renderer.domElement;
  if (armed) setArmed(false);
  canvas.removeEventListener('contextmenu', state.contextBlocker, { once: true });
  try {
    canvas.releasePointerCapture(state.pointerId);
  } catch (error) {
    // Already released.
  }
  canvas.style.cursor = '';
  if (state.wasAutoRotate) threem.startCameraAutoRotate();
  if (!view.autoRotating) view.controls.enabled = true;
}

function onPointerUp(event) {
  if (!drag || event.pointerId !== drag.pointerId) return;
  var state = drag;
  drag = null;
  endDrag(state);
  // Back in its batch when put back; drawn where it was dropped until its new mesh comes.
  threem._batches.touch(state.uid);
  var d = state.mesh.position.clone().sub(state.startPos);
  var dx = d.dot(state.kxW);
  var dy = d.dot(state.kyW);
  var dz = d.dot(state.kzW);
  var moved = state.zMode ? Math.abs(dz) >= MIN_MOVE : Math.abs(dx) >= MIN_MOVE || Math.abs(dy) >= MIN_MOVE;
  if (!moved || !state.file || !state.obj) {
    state.mesh.position.copy(state.startPos);
    threem.requestRender();
    return;
  }
  var item = state.obj;
  if (!item.move || typeof item.move !== 'object') item.move = {};
  if (state.zMode) {
    if (!state.exprZ) item.move.z = rounded(state.baseZ + dz);
  } else {
    if (!state.exprX) item.move.x = rounded(state.baseX + dx);
    if (!state.exprY) item.move.y = rounded(state.baseY + dy);
  }
  state.file.lastmodify = Date.now();
  regenerate(state.file, state.uid);
  call('QUVO3D.editor2d.refresh', state.file);
  refreshPanel(state);
}

threem._dragMove = {
  isDragging: function (vid) { return !!drag && drag.uid === vid; },
  install: function () {
    buildOverlay(view.container);
    document.addEventListener('keydown', function (event) { onKey(event, true); });
    document.addEventListener('keyup', function (event) { onKey(event, false); });
    window.addEventListener('blur', forgetKeys);
    var canvas = view.renderer.domElement;
    canvas.addEventListener('pointerdown', onPointerDown);
    canvas.addEventListener('pointermove', onPointerMove);
    canvas.addEventListener('pointerup', onPointerUp);
    canvas.addEventListener('pointercancel', onPointerUp);
  },
};
