// The camera's fit to the whole model once a batch of meshes has arrived: `scheduleAutoFit` arms it
// after a document's views were requested. When the view queue owed views for the batch, the fit
// runs with the mesh that arrives once the queue owes none any more: with the batch's last view.
// Meshes that come without requests of the queue, or a last request that brings no mesh (an empty
// or failed build), leave it to a short debounce after the latest mesh, which goes on waiting while
// views are outstanding or nothing is shown yet; a deadline makes the fit run 8 s after it was
// armed at the latest, however long the meshes keep coming. A user who starts moving
// the camera, or a `clear`, disarms it without a fit.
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
// The view queue owed views since the fit was armed, so the batch's end can be told.
var batchKnown = false;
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
  threem.requestRender();
}

// Whether the view queue still owes views: a request waits, or one is in flight for another object
// than the one whose mesh is arriving (the page's own generation releases an object only after its
// mesh was delivered; the engine's road releases it before).
function viewsOutstanding(arrivingVid) {
  var queue = QUVO3D.async && QUVO3D.async.viewQueue;
  if (!queue) return false;
  if (queue.pending && queue.pending.size > 0) return true;
  var inFlight = queue.inFlight;
  if (!inFlight || inFlight.size === 0) return false;
  return inFlight.size > 1 || !inFlight.has(arrivingVid);
}

function fitNow() {
  var box = modelBox();
  disarm();
  if (box) flyTo(box);
}

function restartDebounce() {
  window.clearTimeout(debounceTimer);
  debounceTimer = window.setTimeout(onDebounce, DEBOUNCE_MS);
}

// Views of a document arrive one by one, and the first often takes longer than the debounce (a
// worker starting, a large object): while views are outstanding or nothing is shown yet, the wait
// goes on (the deadline holds).
function onDebounce() {
  debounceTimer = null;
  if (viewsOutstanding(null) || !modelBox()) restartDebounce();
  else fitNow();
}

threem._autoFit = {
  fitDistance: fitDistance,
  viewDirection: viewDirection,
  isArmed: function () { return armed; },
  cancel: disarm,
  meshArrived: function (vid) {
    if (!armed) return;
    if (vid === threem._PREVIEW_VID) return;
    if (viewsOutstanding(vid)) batchKnown = true;
    else if (batchKnown) {
      fitNow();
      return;
    }
    restartDebounce();
  },
};

threem.scheduleAutoFit = function () {
  if (!view.controls) return;
  armed = true;
  batchKnown = viewsOutstanding(null);
  window.clearTimeout(deadlineTimer);
  deadlineTimer = window.setTimeout(fitNow, DEADLINE_MS);
  restartDebounce();
};
