// The 3D view `QUVO3D.threem`: a three.js scene in `#three-container` with a perspective camera
// steered by the orbit controls, the ground, the lights and one view mesh per shown object. This
// file holds the view's shared state, `initialize`, the frame loop, resizing, pausing and the
// accessors; the parts of this element add the colour tables (palette), the image matcaps, the
// materials per render mode, the depth offsets of coinciding surfaces, the mesh registry, the
// ground, lights and themes (scenery), the camera's auto-rotation, the selection, picking and focus
// by pointer, and the auto-fit of the camera to the model.
//
// Documents are Z-up millimetres, the scene is Y-up: every view mesh is turned by (-90°, 0°, -90°)
// in X, Y, Z order, so a model point (x, y, z) stands at world (y, z, x).
//
// The view draws only when what it shows changed. Whoever changes it (a mesh, a material, the
// theme, the ground, a selection, the size, an animation's start; the orbit controls through their
// "change" event) calls `requestRender`, which marks the view dirty and asks for one animation
// frame. A frame steps what moves by itself (damping, focus and fly, auto-rotation, and the light
// rotation while lit materials show it), draws once when dirty, and asks for the next frame only
// while something still moves; an idle view asks for no frames at all. While the 2D editor covers
// the view it is paused: requests only mark it dirty, and `resume` draws. Depth offsets and the
// batches that are drawn (quvo-threem-batches.js) are brought up to date once per frame, just
// before drawing, however many meshes arrived or other changes asked for them since.
//
// While meshes stream in (a project of thousands of objects opening), frames come at the pace of
// their own cost: once a frame has drawn a stream of arrivals, the next one waits until twice that
// frame's time has passed, as long as the view queue still owes views, so that drawing takes at most a third of the page's thread and the rest
// goes to taking in the meshes. A frame's time runs from its start until the page's next task: it
// includes the browser's handing of the picture to its compositor, which on a software renderer
// can take longer than the drawing itself (and it may include tasks queued before, so the pause
// is at most a second). A single result, an edit's, is drawn with the next frame; the results of
// an edit that changes several objects are drawn together, with the frame after the last of them
// (for a bounded time, see quvo-async-viewqueue.js). The depth offsets of a stream's meshes are
// applied once it has ended (they only decide coinciding faces, and grouping thousands of meshes
// again for every frame of a stream would cost more than drawing).
//
// The drag-move overlay (`_dragMove`, the block that follows this one) and the view's own optional
// parts are called through `_optional`, and the view works without them:
//   _picking.install()        at initialize: pointer bookkeeping and the picking listeners
//   _autoFit.cancel()         a user camera move or `clear` drops a pending fit
//   _autoFit.meshArrived()    after every installed mesh
//   _dragMove.install()       at initialize: key tracking, pointer handlers and the overlay
//   _dragMove.isDragging(vid) true while that object is being dragged (its results are dropped)
//
// Members starting with "_" are shared between the parts of this element and are no interface for
// other modules. Page only; needs three.js and its orbit controls.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var threem = (QUVO3D.threem = QUVO3D.threem || {});
var THREE = window.THREE;

var FIELD_OF_VIEW = 75;
var NEAR_PLANE = 2;
var FAR_PLANE = 20000;
var CAMERA_START = [-60, 100, -50];
var MAX_PIXEL_RATIO = 2;
var FOCUS_MS = 500;
var FLY_MS = 1500;

// The state of the one view. Vectors of the animations are three.js vectors set by whoever starts
// them; times come from `now`.
var view = (threem._view = {
  container: null,
  scene: null,
  camera: null,
  renderer: null,
  controls: null,
  // vid → mesh in insertion order, "_preview_" for the preview mesh.
  meshes: new Map(),
  // Vids whose late results are dropped, until `clear`.
  dead: new Set(),
  selectedVid: null,
  priorityVid: null,
  paused: false,
  focus: { active: false, start: null, end: null, startTime: 0, duration: FOCUS_MS },
  fly: { active: false, startPos: null, endPos: null, startTarget: null, endTarget: null, startTime: 0, duration: FLY_MS },
  autoRotating: false,
  autoRotateStep: 0.000625,
  // The picture on the canvas is out of date.
  dirty: true,
  theme: 'light',
  renderMode: 'matcapauto',
  gridVisible: true,
  lightRotation: { mode: 'circular', speed: 0.005, phase: 0 },
  // {grid, frame, plate} and {hemisphere, rotating: [ten lights]}, made by initialize.
  ground: null,
  lights: null,
  now: function () { return window.performance.now(); },
});

// The uid of the preview mesh, which needs no object of the document.
threem._PREVIEW_VID = '_preview_';

// Calls a member of an optional part with at most one argument; null when the part or the member
// is not there. Called for every arriving mesh, so it makes no lists of arguments.
threem._optional = function (partName, member, argument) {
  var part = threem[partName];
  var fn = part ? part[member] : null;
  return typeof fn === 'function' ? fn(argument) : null;
};

// Shows a value in one of the options menu's selects, when the menu is there.
threem._selectValue = function (id, value) {
  var select = document.getElementById(id);
  if (select) select.value = value;
};

function sizeOf(container) {
  return { width: container.clientWidth, height: container.clientHeight };
}

// Without WebGL the page goes on without a 3D view rather than stopping its start-up. The canvas
// has its final size before its context exists, so the antialiased drawing buffer is made once:
// made at the default size and then resized, it is made twice, which costs a tenth of a second
// where the drawing runs in software.
function createRenderer(size) {
  try {
    var pixelRatio = Math.min(window.devicePixelRatio || 1, MAX_PIXEL_RATIO);
    var canvas = document.createElement('canvas');
    canvas.width = Math.floor(size.width * pixelRatio);
    canvas.height = Math.floor(size.height * pixelRatio);
    var renderer = new THREE.WebGLRenderer({ canvas: canvas, antialias: true, alpha: true, powerPreference: 'high-performance' });
    renderer.setPixelRatio(pixelRatio);
    renderer.setSize(size.width, size.height);
    renderer.toneMapping = THREE.NoToneMapping;
    renderer.toneMappingExposure = 0.5;
    return renderer;
  } catch (error) {
    console.error('The 3D view needs WebGL, which this browser does not offer:', error);
    return null;
  }
}

function createControls() {
  var controls = new THREE.OrbitControls(view.camera, view.renderer.domElement);
  controls.enableDamping = true;
  controls.dampingFactor = 0.05;
  controls.zoomSpeed = 2;
  controls.screenSpacePanning = false;
  controls.minDistance = 5;
  controls.maxDistance = 5000;
  controls.addEventListener('start', function () {
    threem._optional('_autoFit', 'cancel');
    view.fly.active = false;
  });
  controls.addEventListener('change', function () {
    threem.requestRender();
    QUVO3D.utils.callIfFunction(threem.recheckSight);
  });
  return controls;
}

// Eased progress 0..1 of an animation; it ends once its time is up.
function progress(animation, time) {
  var t = Math.min((time - animation.startTime) / animation.duration, 1);
  if (t >= 1) animation.active = false;
  return 1 - Math.pow(1 - t, 3);
}

// Steps the focus and fly animations; true when one of them moved the view.
function animate(time) {
  var focus = view.focus;
  var fly = view.fly;
  var moving = focus.active || fly.active;
  if (focus.active) view.controls.target.lerpVectors(focus.start, focus.end, progress(focus, time));
  if (fly.active) {
    var e = progress(fly, time);
    view.camera.position.lerpVectors(fly.startPos, fly.endPos, e);
    view.controls.target.lerpVectors(fly.startTarget, fly.endTarget, e);
    // The last steps of the flight are too small for the controls to tell a change.
    if (!fly.active) QUVO3D.utils.callIfFunction(threem.recheckSight);
  }
  return moving;
}

var VERTICAL = new THREE.Vector3(0, 1, 0);

function turnCamera() {
  if (!view.autoRotating) return false;
  var target = view.controls.target;
  var offset = view.camera.position.clone().sub(target).applyAxisAngle(VERTICAL, view.autoRotateStep);
  view.camera.position.copy(target).add(offset);
  return true;
}

// A frame that drew at least this many arrivals was part of a stream.
var STREAM_ARRIVALS = 8;
// While a stream goes on, the pause after a frame is this many times the frame's own time, and at
// most the longest pause.
var STREAM_PAUSE_FACTOR = 2;
var LONGEST_STREAM_PAUSE_MS = 1000;

// `arrivals`: meshes arrived since the last drawing; `drawnArrivals`: how many that drawing took
// in; `notBefore`: the page time before which a frame during a stream does not draw;
// `depthWaits`: the depth offsets wait for the stream's end.
var loop = { started: false, frameRequested: false, arrivals: 0, drawnArrivals: 0, notBefore: 0, drawnAt: 0, depthWaits: false };

// A message posted while a frame draws is taken once the browser has finished that frame's
// picture; made with the loop.
var afterDrawing = null;

function measureFramesAfterDrawing() {
  afterDrawing = new MessageChannel();
  afterDrawing.port1.onmessage = function () {
    var now = window.performance.now();
    loop.notBefore = now + Math.min(STREAM_PAUSE_FACTOR * (now - loop.drawnAt), LONGEST_STREAM_PAUSE_MS);
  };
}

function askForFrame() {
  if (!loop.started || loop.frameRequested || view.paused) return;
  loop.frameRequested = true;
  window.requestAnimationFrame(frame);
}

// A stream goes on while the view queue owes views. Once it owes none, what has arrived (the
// stream's last meshes, or an edit's right after a stream) is drawn with the next frame instead of
// waiting out the pause of a stream that has ended.
function streamGoesOn() {
  var queue = QUVO3D.async && QUVO3D.async.viewQueue;
  return !queue || typeof queue.owes !== 'function' || queue.owes();
}

function waitingForStream(time) {
  return (loop.arrivals > 0 || loop.depthWaits) && loop.drawnArrivals >= STREAM_ARRIVALS && time < loop.notBefore &&
    streamGoesOn();
}

// Meshes asked for together (an edit's object and what is built from it) are drawn in one frame,
// as long as the view queue holds them for the rest (quvo-async-viewqueue.js).
function waitingForTogether(time) {
  var queue = QUVO3D.async && QUVO3D.async.viewQueue;
  return loop.arrivals > 0 && !!queue && typeof queue.holdsFrame === 'function' && queue.holdsFrame(time);
}

// The controls' "change" (damping included) comes back here through `requestRender`.
function frame() {
  loop.frameRequested = false;
  if (view.paused) return;
  var begun = window.performance.now();
  if (waitingForStream(begun) || waitingForTogether(begun)) {
    askForFrame();
    return;
  }
  view.controls.update();
  var moving = animate(view.now());
  moving = threem._scenery.rotateLights() || moving;
  moving = turnCamera() || moving;
  if (moving) threem.requestRender();
  var streaming = loop.arrivals >= STREAM_ARRIVALS;
  if (!streaming) threem._depth.applyIfPending();
  loop.depthWaits = streaming && threem._depth.isPending();
  threem._batches.sync();
  if (!view.dirty) return;
  view.dirty = false;
  var plate = threem._plateCache.beforeFrame();
  view.renderer.render(view.scene, view.camera);
  threem._plateCache.afterFrame(plate);
  loop.drawnArrivals = loop.arrivals;
  loop.arrivals = 0;
  loop.drawnAt = begun;
  // Until the frame's time is known, no frame of a stream draws.
  loop.notBefore = Infinity;
  afterDrawing.port2.postMessage(null);
  // The frame after the stream's last applies the offsets and draws them.
  if (loop.depthWaits) threem.requestRender();
}

// Marks the picture out of date; the next animation frame draws it. Cheap: many calls before a
// frame draw once.
threem.requestRender = function () {
  view.dirty = true;
  askForFrame();
};

// A mesh arrived: drawn with the next frame, at the pace of a stream of arrivals.
threem._requestArrivalFrame = function () {
  loop.arrivals++;
  threem.requestRender();
};

// The loop's first frame compiles the scene's shaders and, with software rendering, holds the page
// for half a second or more; the browser runs it as soon as start-up ends, ahead of the messages
// that came meanwhile. So the loop is started from a message of its own, which queues behind them:
// outlines and views that the workers finished during start-up reach the page before that frame
// rather than after it. A message is not a timer, so a test's installed clock does not hold it.
function startLoopAfterWaitingMessages() {
  var turn = new MessageChannel();
  turn.port1.onmessage = function () {
    turn.port1.close();
    measureFramesAfterDrawing();
    loop.started = true;
    threem.requestRender();
  };
  turn.port2.postMessage(null);
}

// Once per page; a second call would build a second scene and is refused.
threem.initialize = function (container) {
  if (view.container || !container) return;
  var size = sizeOf(container);
  var renderer = createRenderer(size);
  if (!renderer) return;
  view.container = container;
  view.scene = new THREE.Scene();
  view.scene.background = new THREE.Color(0xffffff);
  view.camera = new THREE.PerspectiveCamera(FIELD_OF_VIEW, size.height > 0 ? size.width / size.height : 1, NEAR_PLANE, FAR_PLANE);
  view.camera.position.set(CAMERA_START[0], CAMERA_START[1], CAMERA_START[2]);
  view.camera.lookAt(0, 0, 0);
  view.renderer = renderer;
  container.appendChild(renderer.domElement);
  threem._materials.loadImageMatcaps();
  view.controls = createControls();
  renderer.domElement.addEventListener('click', function () { threem.stopCameraAutoRotate(); });
  threem._scenery.buildGround();
  threem._scenery.buildLights();
  threem._optional('_picking', 'install');
  threem._optional('_dragMove', 'install');
  window.addEventListener('resize', threem.handleResize);
  // A lost context comes back empty: draw again.
  renderer.domElement.addEventListener('webglcontextrestored', threem.requestRender);
  startLoopAfterWaitingMessages();
};

// A container without size (hidden behind the 2D editor) is left alone; the next real resize
// corrects the camera.
threem.handleResize = function () {
  if (!view.container) return;
  var size = sizeOf(view.container);
  if (size.width === 0 || size.height === 0) return;
  view.camera.aspect = size.width / size.height;
  view.camera.updateProjectionMatrix();
  view.renderer.setSize(size.width, size.height);
  threem.requestRender();
};

threem.pause = function () { view.paused = true; };
threem.resume = function () {
  view.paused = false;
  threem.requestRender();
};

threem.getContainer = function () { return view.container; };
threem.getScene = function () { return view.scene; };
threem.getCamera = function () { return view.camera; };
threem.getRenderer = function () { return view.renderer; };
threem.getObjectMap = function () { return view.meshes; };
