// The camera's fit to the whole model once a batch of meshes has arrived: `scheduleAutoFit` arms it
// after a document's views were requested; every mesh that arrives while it is armed restarts a
// short debounce, so the fit runs 400 ms after the last mesh of the batch, and a deadline makes it
// run 8 s after it was armed at the latest, however long the meshes keep coming. While nothing is
// shown yet or views are still being generated, the debounce does not end the wait. A user who
// starts moving the camera, or a `clear`, disarms it without a fit.
//
// The fit flies the camera, keeping its direction towards the target, to the distance at which the
// sphere around the union of all visible meshes' boxes fills the narrower field of view (a little
// closer, by the factor 0.9), looking at the box's centre. A model too large for the orbit
// controls' maximum distance raises that maximum; it never shrinks.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var threem = (QUVO3D.threem = QUVO3D.threem || {});
var THREE = window.THREE;
var view = threem._view;

var DEBOUNCE_MS = 400;
var DEADLINE_MS = 8000;
var DISTANCE_FACTOR = 0.9;
var MAX_DISTANCE_GROWTH = 1.05;
var FALLBACK_DIRECTION = [-0.5, 0.8, -0.5];
var MIN_RADIUS = 1;

// The camera distance that shows a sphere of the radius whole in a perspective view of the vertical
// field of view (degrees) and aspect, no nearer than `minDistance`; and the controls' maximum
// distance afterwards.
function fitDistance(radius, verticalFovDegrees, aspect, minDistance, maxDistance) {
  var vertical = THREE.MathUtils.degToRad(verticalFovDegrees);
  var horizontal = 2 * Math.atan(Math.tan(vertical / 2) * aspect);
  var r = Math.max(radius, MIN_RADIUS);
  var distance = DISTANCE_FACTOR * Math.max(r / Math.sin(vertical / 2), r / Math.sin(horizontal / 2));
  distance = Math.max(distance, minDistance);
  return { distance: distance, maxDistance: distance > maxDistance ? MAX_DISTANCE_GROWTH * distance : maxDistance };
}

// The unit direction from the target to the camera; a camera on its target looks from above.
function viewDirection(offset) {
  var x = offset[0], y = offset[1], z = offset[2];
  if (x * x + y * y + z * z < 1e-6) {
    x = FALLBACK_DIRECTION[0];
    y = FALLBACK_DIRECTION[1];
    z = FALLBACK_DIRECTION[2];
  }
  var length = Math.hypot(x, y, z);
  return [x / length, y / length, z / length];
}

var armed = false;
var debounceTimer = null;
var deadlineTimer = null;

function disarm() {
  armed = false;
  window.clearTimeout(debounceTimer);
  window.clearTimeout(deadlineTimer);
  debounceTimer = deadlineTimer = null;
}

// The world box around every shown object mesh, without the preview; null when there is none.
function modelBox() {
  var union = new THREE.Box3();
  view.meshes.forEach(function (mesh, vid) {
    if (vid === threem._PREVIEW_VID || mesh.visible === false) return;
    mesh.updateMatrixWorld(true);
    var box = new THREE.Box3().setFromObject(mesh);
    if (!box.isEmpty()) union.union(box);
  });
  return union.isEmpty() ? null : union;
}

function flyTo(box) {
  var centre = box.getCenter(new THREE.Vector3());
  var radius = box.getSize(new THREE.Vector3()).length() / 2;
  var controls = view.controls;
  var sized = fitDistance(radius, view.camera.fov, view.camera.aspect, controls.minDistance, controls.maxDistance);
  controls.maxDistance = sized.maxDistance;
  var direction = new THREE.Vector3().fromArray(viewDirection(view.camera.position.clone().sub(controls.target).toArray()));
  var fly = view.fly;
  fly.startPos = view.camera.position.clone();
  fly.endPos = centre.clone().addScaledVector(direction, sized.distance);
  fly.startTarget = controls.target.clone();
  fly.endTarget = centre;
  fly.startTime = view.now();
  fly.active = true;
  view.focus.active = false;
}

// Views of a document arrive one by one, and the first often takes longer than the debounce (a
// worker starting, a large object): a quiet debounce while nothing is shown yet, or while the view
// queue still waits for views, is no end of the batch, so the fit waits on (the deadline holds).
function viewsOutstanding() {
  var queue = QUVO3D.async && QUVO3D.async.viewQueue;
  return !!(queue && queue.inFlight && queue.inFlight.size > 0);
}

function onDebounce() {
  debounceTimer = null;
  var box = viewsOutstanding() ? null : modelBox();
  if (!box) return;
  disarm();
  flyTo(box);
}

function onDeadline() {
  var box = modelBox();
  disarm();
  if (box) flyTo(box);
}

function restartDebounce() {
  window.clearTimeout(debounceTimer);
  debounceTimer = window.setTimeout(onDebounce, DEBOUNCE_MS);
}

threem._autoFit = {
  fitDistance: fitDistance,
  viewDirection: viewDirection,
  isArmed: function () { return armed; },
  cancel: disarm,
  meshArrived: function () {
    if (armed) restartDebounce();
  },
};

threem.scheduleAutoFit = function () {
  if (!view.controls) return;
  armed = true;
  window.clearTimeout(deadlineTimer);
  deadlineTimer = window.setTimeout(onDeadline, DEADLINE_MS);
  restartDebounce();
};
