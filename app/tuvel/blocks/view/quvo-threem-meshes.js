// The mesh registry of the 3D view: `addCSGObject` installs the coloured mesh that the generation
// queue (or the geometry engine) made for an object, replacing the one before; `removeObject`,
// `markDead`, `getObject`, `setObjectVisibility`, `clear`, `setEmptyState` and `setErrorState`
// complete it.
//
// The view shows what the files hold: an object whose build came out empty, or failed, loses the
// mesh of its last build (the export would not hold that shape any more), and its row in the panel
// says why (quvo-panel-buildmarks.js); so does the row of an object built where the camera does not
// see it, outside the view or larger than all it can show. Whether the camera sees a mesh is not
// asked while the camera is about to move by itself (an auto-fit armed, a fit's flight under way):
// the fit brings the model into sight, and a mark made before it would be wrong once it has flown.
// Opening a project of thousands of objects would also mark, and then unmark, row after row, and
// each mark lays the long list out again. Those meshes are looked at once the camera has come to
// rest: at the flight's end, or at the user's first move of it.
//
// Results arrive whenever a worker answers, often late: one for an object that was deleted, is not
// part of the open document any more, or is being dragged is dropped without a message. A mesh's
// geometry and materials are disposed the moment it leaves the registry or is replaced, so GPU
// memory does not grow with regenerations. The incoming materials are replaced by view materials;
// what they are made from (colour, opacity, opacity groups) stays in the mesh's userData, so that a
// change of theme or render mode can build them again.
//
// The registry's meshes are what picking, selection, drag-move and the auto-fit work with; what the
// frame draws are batches of their triangles (quvo-threem-batches.js), so every change of what a
// mesh shows touches its vid there. Arrivals ask for a frame at the pace of a stream of them.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var threem = (QUVO3D.threem = QUVO3D.threem || {});
var THREE = window.THREE;
var view = threem._view;
var palette = threem._palette;

var PREVIEW_VID = threem._PREVIEW_VID;
var QUARTER_TURN = Math.PI / 2;

function currentDocument() {
  if (!QUVO3D.tabs) return null;
  var ctx = QUVO3D.currentCtx;
  var tab = QUVO3D.tabs[(ctx && ctx.tabid) || 'tab1'];
  return tab && tab.file ? tab.file : null;
}

function accepts(vid) {
  if (threem._optional('_dragMove', 'isDragging', vid) === true || view.dead.has(vid)) return false;
  return vid === PREVIEW_VID || QUVO3D.turnMemo.objectByVid(currentDocument(), vid) !== null;
}

function discard(mesh) {
  threem._batches.touch(mesh.userData.uid);
  view.scene.remove(mesh);
  if (mesh.geometry) mesh.geometry.dispose();
  threem._materials.materialList(mesh).forEach(function (material) { material.dispose(); });
}

// What the view materials are built from: the base colour and opacity, and for a vertex-coloured
// mesh with several materials the opacity of each group.
function recordLook(mesh, opacity) {
  var colors = mesh.geometry && mesh.geometry.getAttribute('color');
  var incoming = threem._materials.materialList(mesh);
  var color = palette.DEFAULT_MODEL_COLOR;
  var alpha = opacity === undefined ? 1 : opacity;
  if (colors) {
    if (colors.count > 0) color = new THREE.Color(colors.getX(0), colors.getY(0), colors.getZ(0)).getHex();
  } else if (incoming[0]) {
    if (incoming[0].color) color = incoming[0].color.getHex();
    if (typeof incoming[0].opacity === 'number') alpha = incoming[0].opacity;
  }
  mesh.userData.originalColor = color;
  mesh.userData.originalOpacity = alpha;
  if (colors && incoming.length > 1) {
    mesh.userData.originalGroupOpacities = incoming.map(function (material) { return material.opacity; });
  }
}

// The preview shows the preview's chosen colour instead of the vertex colours.
function paintPreview(mesh) {
  var color = QUVO3D.colorText.rgb(mesh.userData.previewColor);
  if (color === null) return;
  var washed = palette.washColor(view.theme, color);
  threem._materials.materialList(mesh).forEach(function (material) {
    material.color.setHex(washed);
    material.vertexColors = false;
    material.needsUpdate = true;
  });
  threem._batches.touch(mesh.userData.uid);
}

function marks() {
  var panel = QUVO3D.panel;
  return panel && panel.buildMarks ? panel.buildMarks : null;
}

// Only an object meant to make a body is marked: a parameter or a settings record (slicer, printer,
// tools, jobs, manufacturer) makes none by nature, whichever road asked for its view.
function mark(vid, kind, text) {
  var rows = marks();
  if (!rows || vid === PREVIEW_VID) return;
  var item = QUVO3D.turnMemo.objectByVid(currentDocument(), vid);
  if (item && QUVO3D.isRecordType(item.type)) return;
  rows.set(vid, kind, text);
}

function unmark(vid) {
  var rows = marks();
  if (rows) rows.clear(vid);
}

function triangleCount(mesh) {
  var geometry = mesh.geometry;
  if (!geometry) return 0;
  if (geometry.index) return geometry.index.count / 3;
  var position = geometry.getAttribute && geometry.getAttribute('position');
  return position ? position.count / 3 : 0;
}

// The camera's view volume, made again only when the camera moved or changed its lens: thousands
// of meshes arriving in a row share one.
var sight = { frustum: new THREE.Frustum(), matrix: new THREE.Matrix4(), made: false };

function cameraFrustum(camera) {
  camera.updateMatrixWorld();
  var matrix = new THREE.Matrix4().multiplyMatrices(camera.projectionMatrix, camera.matrixWorldInverse);
  if (!sight.made || !matrix.equals(sight.matrix)) {
    sight.matrix.copy(matrix);
    sight.frustum.setFromProjectionMatrix(matrix);
    sight.made = true;
  }
  return sight.frustum;
}

// Whether the camera is about to move by itself, so that its present sight says nothing.
function cameraWillMove() {
  return threem._optional('_autoFit', 'isArmed') === true || view.fly.active;
}

// The vids of meshes that arrived while the camera was about to move, not yet looked at.
var sightHeld = new Set();

// What keeps the camera from showing a mesh: null when it is in sight, or when the camera is about
// to move (`held` then names the mesh for later). A mesh larger than all the view can show is that
// wherever the camera goes.
function outOfSight(mesh, held) {
  var camera = view.camera;
  if (!camera) return null;
  var box = new THREE.Box3().setFromObject(mesh);
  if (box.isEmpty()) return null;
  var size = box.getSize(new THREE.Vector3());
  var extent = Math.max(size.x, size.y, size.z);
  if (extent > camera.far) return QUVO3D.locale.text('marks.tooLarge', 'größer als alles, was die Ansicht zeigen kann ({size} mm)', { size: Math.round(extent) });
  if (held && cameraWillMove()) {
    sightHeld.add(held);
    return null;
  }
  return cameraFrustum(camera).intersectsBox(box) ? null : QUVO3D.locale.text('marks.outOfView', 'liegt außerhalb der Ansicht');
}

threem.addCSGObject = function (vid, meshes, opacity) {
  if (!view.scene || !accepts(vid)) return;
  var previous = view.meshes.get(vid);
  if (previous) {
    discard(previous);
    view.meshes.delete(vid);
    threem._depth.meshesChanged(true);
  }
  var mesh = meshes && meshes.colorMesh;
  if (!mesh) return;
  if (triangleCount(mesh) === 0) {
    if (mesh.geometry) mesh.geometry.dispose();
    threem._materials.materialList(mesh).forEach(function (material) { material.dispose(); });
    threem.setEmptyState(vid);
    return;
  }
  mesh.userData.uid = vid;
  recordLook(mesh, opacity);
  var incoming = threem._materials.materialList(mesh);
  mesh.material = threem._materials.materialsFor(mesh);
  incoming.forEach(function (material) { material.dispose(); });
  view.scene.add(mesh);
  mesh.rotation.set(-QUARTER_TURN, 0, -QUARTER_TURN);
  view.meshes.set(vid, mesh);
  threem._materials.retint(mesh);
  threem._batches.touch(vid);
  threem._depth.meshesChanged(true);
  threem._optional('_autoFit', 'meshArrived', vid);
  if (mesh.userData.previewColor) paintPreview(mesh);
  sightHeld.delete(vid);
  var unseen = outOfSight(mesh, vid);
  if (unseen) mark(vid, 'outside', unseen);
  else unmark(vid);
};

threem.removeObject = function (vid) {
  var mesh = view.meshes.get(vid);
  if (!mesh) return;
  discard(mesh);
  view.meshes.delete(vid);
  if (view.priorityVid === vid) view.priorityVid = null;
  threem._depth.meshesChanged();
};

threem.markDead = function (vid) {
  if (vid) view.dead.add(vid);
};

threem.getObject = function (vid) {
  return view.meshes.get(vid);
};

threem.setObjectVisibility = function (vid, visible) {
  var mesh = view.meshes.get(vid);
  if (!mesh) return;
  mesh.visible = !!visible;
  threem._batches.touch(vid);
  threem.requestRender();
};

threem.clear = function () {
  QUVO3D.utils.callIfFunction('QUVO3D.panel.buildMarks.clearAll');
  sightHeld.clear();
  view.meshes.forEach(discard);
  view.meshes.clear();
  threem._batches.reset();
  view.selectedVid = null;
  view.priorityVid = null;
  threem._depth.reset();
  view.dead.clear();
  QUVO3D.utils.callIfFunction('QUVO3D.async.viewQueue.clear');
  threem._optional('_autoFit', 'cancel');
  QUVO3D.utils.callIfFunction(threem.updateMoveUi);
};

// After the camera moved: the rows of objects that have come into sight lose their mark. Moving the
// camera away marks nothing: that is the user's own doing. Once the camera has come to rest after
// moving by itself, the meshes that arrived meanwhile are looked at as arrivals are.
threem.recheckSight = function () {
  var rows = marks();
  if (!rows) return;
  view.meshes.forEach(function (mesh, vid) {
    var current = rows.get(vid);
    if (current && current.kind === 'outside' && outOfSight(mesh) === null) rows.clear(vid);
  });
  if (sightHeld.size === 0 || cameraWillMove()) return;
  var held = sightHeld;
  sightHeld = new Set();
  held.forEach(function (vid) {
    var mesh = view.meshes.get(vid);
    var unseen = mesh ? outOfSight(mesh) : null;
    if (unseen) mark(vid, 'outside', unseen);
  });
};

// The object's build gave nothing: its last mesh goes, and its row says so.
threem.setEmptyState = function (vid) {
  if (!accepts(vid)) return;
  threem.removeObject(vid);
  mark(vid, 'empty', QUVO3D.locale.text('marks.noBody', 'das Objekt ergibt keinen Körper und fehlt in den Exporten'));
};

// The object could not be built: its last mesh goes, and its row gives the reason. The notice that
// names the object is the caller's, which knows the road the build took.
threem.setErrorState = function (vid, error) {
  console.error('Error for object ' + vid + ':', error);
  if (!accepts(vid)) return;
  threem.removeObject(vid);
  mark(vid, 'failed', error === undefined || error === null || error === '' ? QUVO3D.locale.text('marks.unknownError', 'unbekannter Fehler') : String(error));
};
