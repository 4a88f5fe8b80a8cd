// What the 3D view does with the pointer besides orbiting: a click or tap picks the object under it
// (cycling through stacked objects), a double click, a right click or a double tap turns the view
// towards the point under it, and the click that ends a camera drag picks nothing.
//
// A ray from the camera through the pointer meets the scene's children; a hit counts only when its
// object and all its ancestors are visible, and hits come nearest first. Picking looks only at
// objects that carry a vid (`userData.uid`), so the ground never blocks a pick; focusing stops at the
// ground too and then turns to the origin.
//
// Touches are handled apart from the mouse: their default action is prevented, so the browser makes
// no mouse clicks of them, and a tap picks (or, as the second of a double tap, focuses) by itself.
// Pointer events of all kinds still feed the drag suppression. A press counts only when it began on
// the view, so a right click or a drag elsewhere on the page leaves the view alone.
//
// The rules (which of a stack to pick, what a double tap is, when a release was a drag) are pure
// functions of this part; the listeners only gather positions, hits and times.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var threem = (QUVO3D.threem = QUVO3D.threem || {});
var THREE = window.THREE;
var view = threem._view;

var DRAG_PX = 5;
var CLICK_SUPPRESS_MS = 500;
var DOUBLE_TAP_MS = 300;
var DOUBLE_TAP_PX = 20;
var PRIMARY_BUTTON = 0;
var SECONDARY_BUTTON = 2;

// The vids of the hit objects, nearest first, each once.
function uidsOfHits(hits) {
  var uids = [];
  hits.forEach(function (hit) {
    var uid = hit.object.userData.uid;
    if (uid && uids.indexOf(uid) === -1) uids.push(uid);
  });
  return uids;
}

// The nearest object, unless it is already selected and something lies behind it: then the one
// behind, so that repeated clicks on a stack alternate between its two front objects. Null for none.
function stackChoice(uids, selectedVid) {
  if (uids.length === 0) return null;
  return uids[0] === selectedVid && uids.length > 1 ? uids[1] : uids[0];
}

// Whether a tap ({time, x, y, uid}) completes a double tap with the last one (time 0: none): soon
// enough, close enough, and on the same object or on none both times.
function isDoubleTap(last, tap) {
  if (!last || last.time === 0) return false;
  return tap.time - last.time < DOUBLE_TAP_MS &&
    Math.hypot(tap.x - last.x, tap.y - last.y) < DOUBLE_TAP_PX &&
    (last.uid || null) === (tap.uid || null);
}

// What a pointer release means: "drag" (a primary-button press that moved more than 5 px, after
// which clicks are ignored for a while), "focus" (a secondary-button click) or nothing.
function releaseKind(button, distance) {
  if (button === PRIMARY_BUTTON && distance > DRAG_PX) return 'drag';
  if (button === SECONDARY_BUTTON && distance <= DRAG_PX) return 'focus';
  return null;
}

var raycaster = new THREE.Raycaster();
// The objects' own meshes are on the pick layer (the drawn batches are not hit by rays); the
// ground is on the default layer.
raycaster.layers.enable(threem._batches.PICK_LAYER);
var pointer = new THREE.Vector2();
// Positions of the presses that began on the view, by pointer.
var presses = new Map();
var suppressClicksUntil = 0;
var lastTap = { time: 0, x: 0, y: 0, uid: null };

function shownWithAncestors(object) {
  for (var node = object; node; node = node.parent) {
    if (node.visible === false) return false;
  }
  return true;
}

// The ray from the camera through a client position, or null while the view has no size.
function rayAt(clientX, clientY) {
  var rect = view.renderer.domElement.getBoundingClientRect();
  if (!(rect.width > 0 && rect.height > 0)) return null;
  pointer.set((clientX - rect.left) / rect.width * 2 - 1, -(clientY - rect.top) / rect.height * 2 + 1);
  raycaster.setFromCamera(pointer, view.camera);
  return raycaster;
}

// The counted hits under a client position, nearest first.
function hitsAt(clientX, clientY) {
  var ray = rayAt(clientX, clientY);
  if (!ray) return [];
  return ray.intersectObjects(view.scene.children, true).filter(function (hit) { return shownWithAncestors(hit.object); });
}

function isGround(object) {
  var ground = view.ground;
  if (!ground) return false;
  for (var node = object; node; node = node.parent) {
    if (node === ground.grid || node === ground.frame || node === ground.plate) return true;
  }
  return false;
}

// The point to turn to: the first object or ground hit decides; the ground, or no hit, means the
// origin.
function focusPoint(hits) {
  for (var i = 0; i < hits.length; i++) {
    if (isGround(hits[i].object)) break;
    if (hits[i].object.userData.uid) return hits[i].point.clone();
  }
  return new THREE.Vector3(0, 0, 0);
}

// The camera stays where it is and turns towards the new target. A fit still flying would carry
// the target away again, so it ends here.
function focusOn(hits) {
  var focus = view.focus;
  focus.start = view.controls.target.clone();
  focus.end = focusPoint(hits);
  focus.startTime = view.now();
  focus.active = true;
  view.fly.active = false;
  threem.requestRender();
}

function pickFrom(hits) {
  threem._selection.select(stackChoice(uidsOfHits(hits), view.selectedVid), true);
}

function clicksIgnored() {
  return view.now() < suppressClicksUntil;
}

function onPointerDown(event) {
  presses.set(event.pointerId, { x: event.clientX, y: event.clientY });
}

function onPointerUp(event) {
  var press = presses.get(event.pointerId);
  if (!press) return;
  presses.delete(event.pointerId);
  var kind = releaseKind(event.button, Math.hypot(event.clientX - press.x, event.clientY - press.y));
  if (kind === 'drag') suppressClicksUntil = view.now() + CLICK_SUPPRESS_MS;
  else if (kind === 'focus') focusOn(hitsAt(event.clientX, event.clientY));
}

function onPointerCancel(event) {
  presses.delete(event.pointerId);
}

function onClick(event) {
  if (!clicksIgnored()) pickFrom(hitsAt(event.clientX, event.clientY));
}

function onDoubleClick(event) {
  if (!clicksIgnored()) focusOn(hitsAt(event.clientX, event.clientY));
}

function onTouchStart(event) {
  event.preventDefault();
}

function onTouchEnd(event) {
  event.preventDefault();
  if (event.changedTouches.length !== 1) return;
  var touch = event.changedTouches[0];
  var hits = hitsAt(touch.clientX, touch.clientY);
  var uids = uidsOfHits(hits);
  var tap = { time: view.now(), x: touch.clientX, y: touch.clientY, uid: uids.length > 0 ? uids[0] : null };
  if (isDoubleTap(lastTap, tap)) {
    focusOn(hits);
    lastTap.time = 0;
    return;
  }
  threem.stopCameraAutoRotate();
  lastTap = tap;
  if (!clicksIgnored()) pickFrom(hits);
}

threem._picking = {
  uidsOfHits: uidsOfHits,
  stackChoice: stackChoice,
  isDoubleTap: isDoubleTap,
  releaseKind: releaseKind,
  rayAt: rayAt,
  hitsAt: hitsAt,
  install: function () {
    var canvas = view.renderer.domElement;
    canvas.addEventListener('pointerdown', onPointerDown);
    // A drag may end outside the view; it still is a drag.
    window.addEventListener('pointerup', onPointerUp);
    window.addEventListener('pointercancel', onPointerCancel);
    canvas.addEventListener('click', onClick);
    canvas.addEventListener('dblclick', onDoubleClick);
    canvas.addEventListener('touchstart', onTouchStart, { passive: false });
    canvas.addEventListener('touchend', onTouchEnd, { passive: false });
  },
};
