// The view materials of the 3D view: one material (or one per opacity group) built for each mesh
// from its stored colour, opacity and vertex-colour flag in the current render mode and theme, the
// textures the matcap modes need, the vertex-colour re-tint of a theme, and the render mode with its
// fragment key `rendermode`.
//
// Textures are made once and shared by every material: the two image matcaps (loaded from the
// page's data addresses by `initialize`), one procedural matcap per theme and the dark theme's
// background gradient, each drawn on first use. A mode whose image is not ready, or never becomes
// ready, shows the standard material instead.
//
// A rebuild uses only what `addCSGObject` stored on the mesh, so a preview colour or a selection
// highlight is not carried over: the mesh shows its own colours until it is generated again.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var threem = (QUVO3D.threem = QUVO3D.threem || {});
var THREE = window.THREE;
var view = threem._view;
var palette = threem._palette;

var MODES = QUVO3D.hash.keys.rendermode;
var WHITE = 0xffffff;
var PROCEDURAL_SIZE = 256;
// The procedural gradient runs from a small circle above the centre out past the rim; all in
// fractions of the canvas.
var INNER_CIRCLE = [0.5, 0.38, 0.08];
var OUTER_CIRCLE = [0.5, 0.5, 0.62];
var HIGHLIGHT_CENTRE = [0.38, 0.34];
var DARK_GRADIENT = ['#1c1c20', '#0a0a0c'];

// The image matcaps; `modes` are the render modes whose materials change once the image is ready.
var IMAGES = {
  matcap: {
    modes: ['matcap', 'matcapauto'], texture: null, ready: false,
    warning: 'MatCap texture health check failed - using fallback material',
    error: 'Failed to load MatCap image from base64',
  },
  matcaplight: {
    modes: ['matcaplight', 'matcapauto'], texture: null, ready: false,
    warning: 'Light MatCap texture health check failed - using fallback material',
    error: 'Failed to load Light MatCap image from base64',
  },
};

var procedural = {};
var darkBackground = null;

function canvasOf(width, height) {
  var canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  return canvas;
}

function proceduralMatcap(theme) {
  var name = palette.themeName(theme);
  if (procedural[name]) return procedural[name];
  var look = palette.proceduralMatcap(name);
  var size = PROCEDURAL_SIZE;
  var canvas = canvasOf(size, size);
  var context = canvas.getContext('2d');
  var body = context.createRadialGradient(INNER_CIRCLE[0] * size, INNER_CIRCLE[1] * size, INNER_CIRCLE[2] * size,
    OUTER_CIRCLE[0] * size, OUTER_CIRCLE[1] * size, OUTER_CIRCLE[2] * size);
  look.stops.forEach(function (color, i) { body.addColorStop(palette.MATCAP_STOP_POSITIONS[i], color); });
  context.fillStyle = body;
  context.fillRect(0, 0, size, size);
  var x = HIGHLIGHT_CENTRE[0] * size;
  var y = HIGHLIGHT_CENTRE[1] * size;
  var highlight = context.createRadialGradient(x, y, 0, x, y, look.highlightRadius);
  highlight.addColorStop(0, look.highlight);
  highlight.addColorStop(1, 'rgba(255,255,255,0)');
  context.fillStyle = highlight;
  context.fillRect(0, 0, size, size);
  procedural[name] = new THREE.CanvasTexture(canvas);
  return procedural[name];
}

function darkBackgroundTexture() {
  if (darkBackground) return darkBackground;
  var canvas = canvasOf(2, 256);
  var context = canvas.getContext('2d');
  var gradient = context.createLinearGradient(0, 0, 0, canvas.height);
  gradient.addColorStop(0, DARK_GRADIENT[0]);
  gradient.addColorStop(1, DARK_GRADIENT[1]);
  context.fillStyle = gradient;
  context.fillRect(0, 0, canvas.width, canvas.height);
  darkBackground = new THREE.CanvasTexture(canvas);
  return darkBackground;
}

// The matcap texture of a mode, or null where the mode draws with the standard material.
function matcapOf(mode) {
  if (mode === 'matcapauto') return proceduralMatcap(view.theme);
  var image = mode === 'matcap' || mode === 'matcaplight' ? IMAGES[mode] : null;
  return image && image.ready ? image.texture : null;
}

function viewMaterial(color, opacity, vertexColored) {
  var settings = {
    color: vertexColored ? WHITE : palette.washColor(view.theme, color === null || color === undefined ? palette.DEFAULT_MODEL_COLOR : color),
    transparent: opacity < 1,
    opacity: opacity,
  };
  if (view.renderMode === 'wireframe') {
    settings.wireframe = true;
    return new THREE.MeshBasicMaterial(settings);
  }
  settings.vertexColors = vertexColored;
  var matcap = matcapOf(view.renderMode);
  if (matcap) {
    settings.matcap = matcap;
    return new THREE.MeshMatcapMaterial(settings);
  }
  settings.metalness = 0.3;
  settings.roughness = 0.7;
  return new THREE.MeshStandardMaterial(settings);
}

function hasVertexColors(mesh) {
  return !!(mesh.geometry && mesh.geometry.getAttribute('color'));
}

function materialList(mesh) {
  if (Array.isArray(mesh.material)) return mesh.material;
  return mesh.material ? [mesh.material] : [];
}

// The material(s) for a mesh from what `addCSGObject` stored in its userData.
function materialsFor(mesh) {
  var data = mesh.userData;
  var groups = data.originalGroupOpacities;
  if (Array.isArray(groups) && groups.length > 1) {
    return groups.map(function (opacity) { return viewMaterial(data.originalColor, opacity, true); });
  }
  return viewMaterial(data.originalColor, data.originalOpacity === undefined ? 1 : data.originalOpacity, hasVertexColors(mesh));
}

function rebuildAll() {
  view.meshes.forEach(function (mesh) {
    if (mesh.userData.originalColor === undefined) return;
    var old = materialList(mesh);
    mesh.material = materialsFor(mesh);
    old.forEach(function (material) { material.dispose(); });
  });
  threem._batches.touchAll();
  threem._depth.request();
}

// The render mode draws models with the standard material, the only one of them that lights change.
function modelsAreLit() {
  return view.renderMode !== 'wireframe' && !matcapOf(view.renderMode);
}

// Vertex colours washed for the current theme, always from the colours the mesh came with.
function retint(mesh) {
  var colors = mesh.geometry && mesh.geometry.getAttribute('color');
  if (!colors) return;
  var data = mesh.userData;
  if (!data.originalVertexColors) data.originalVertexColors = colors.array.slice();
  palette.tintVertexColors(view.theme, data.originalVertexColors, colors.array);
  colors.needsUpdate = true;
  threem._batches.touch(data.uid);
}

function loadImage(name) {
  var entry = IMAGES[name];
  var image = new window.Image();
  image.onload = function () {
    if (!(image.width > 0 && image.height > 0)) {
      console.warn(entry.warning);
      return;
    }
    entry.texture = new THREE.Texture(image);
    entry.texture.needsUpdate = true;
    entry.ready = true;
    if (entry.modes.indexOf(view.renderMode) !== -1) rebuildAll();
  };
  image.onerror = function () { console.error(entry.error); };
  image.src = threem._matcapImages[name];
}

threem._materials = {
  materialsFor: materialsFor,
  materialList: materialList,
  retint: retint,
  rebuildAll: rebuildAll,
  modelsAreLit: modelsAreLit,
  darkBackground: darkBackgroundTexture,
  loadImageMatcaps: function () {
    loadImage('matcap');
    loadImage('matcaplight');
  },
};

threem.setRenderMode = function (mode) {
  view.renderMode = mode;
  rebuildAll();
  QUVO3D.hash.set('rendermode', mode);
};

threem.applyRenderModeFromHash = function () {
  var mode = QUVO3D.hash.get('rendermode');
  if (MODES.indexOf(mode) === -1) return;
  view.renderMode = mode;
  threem._selectValue('opt-render-mode', mode);
  rebuildAll();
};

threem.getRenderMode = function () { return view.renderMode; };
threem.getMatcapTexture = function () { return IMAGES.matcap.texture; };
threem.isMatcapReady = function () { return IMAGES.matcap.ready; };
