// What surrounds the models in the 3D view: the ground (a 10 mm grid, a 300 mm frame and a plate
// just below the model's z = 0), the lights with the optional rotation of ten of them, and the
// themes that recolour background, ground, lights and models. Also the fragment keys `lights` and
// `grid` with their setters and appliers.
//
// The grid helpers are drawn in white vertex colours and tinted by their material colour, so a
// theme recolours them by one colour each. In the dark theme grid and frame take the page's accent
// colour, read from the root element's `--ui-accent`, which the page colour setter may change.
// Only the standard material and the plate react to light; matcap and wireframe materials ignore it.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var threem = (QUVO3D.threem = QUVO3D.threem || {});
var THREE = window.THREE;
var view = threem._view;
var palette = threem._palette;

var LIGHT_MODES = QUVO3D.hash.keys.lights;
var GROUND_HEIGHT = -0.01;
var PLATE_HEIGHT = -0.02;
var ROTATING_LIGHT_HEIGHTS = [55, 0];
var ROTATING_LIGHTS_PER_RING = 5;
var ROTATING_LIGHT_STEP = Math.PI / 3;
var DEFAULT_LIGHT_SPEED = 0.005;

function accentColor() {
  return QUVO3D.colorText.rgb(window.getComputedStyle(document.documentElement).getPropertyValue('--ui-accent'));
}

// The colour of grid or frame lines in a theme; the dark theme's accent, when it can be read.
function lineColor(row, key) {
  var accent = row.usesAccent ? accentColor() : null;
  return accent === null ? row[key] : accent;
}

function lineHelper(size, divisions, color, opacity) {
  var helper = new THREE.GridHelper(size, divisions, 0xffffff, 0xffffff);
  helper.material.color.setHex(color);
  helper.material.transparent = true;
  helper.material.opacity = opacity;
  helper.material.depthWrite = false;
  helper.position.y = GROUND_HEIGHT;
  return helper;
}

function buildGround() {
  var row = palette.theme(view.theme);
  var color = lineColor(row, 'gridline');
  var opacity = row.usesAccent ? 0.9 : 0.3;
  var plate = new THREE.Mesh(new THREE.PlaneGeometry(250, 250), new THREE.MeshStandardMaterial({
    color: 0xe0e0e0, metalness: 0.4, roughness: 0.4, transparent: true, opacity: 0.4, side: THREE.DoubleSide, depthWrite: false,
  }));
  plate.rotation.x = -Math.PI / 2;
  plate.position.y = PLATE_HEIGHT;
  view.ground = { grid: lineHelper(180, 18, color, opacity), frame: lineHelper(300, 1, color, opacity), plate: plate };
  showGround(view.gridVisible);
  view.scene.add(view.ground.grid, view.ground.frame, view.ground.plate);
}

function showGround(visible) {
  if (!view.ground) return;
  view.ground.grid.visible = visible;
  view.ground.frame.visible = visible;
  view.ground.plate.visible = visible;
}

function directional(color, intensity, position) {
  var light = new THREE.DirectionalLight(color, intensity);
  light.position.set(position[0], position[1], position[2]);
  return light;
}

function buildLights() {
  var scene = view.scene;
  var hemisphere = new THREE.HemisphereLight(0xffffbb, 0x080820, 0.8);
  hemisphere.position.set(0, 200, 0);
  var fixed = [new THREE.AmbientLight(0xffffff, 0.8), hemisphere,
    directional(0xffeedd, 0.5, [51, 52, 53]), directional(0xddddff, 0.5, [-8, 55, 10])];
  scene.add.apply(scene, fixed);
  var rotating = [];
  ROTATING_LIGHT_HEIGHTS.forEach(function (height) {
    for (var k = 0; k < ROTATING_LIGHTS_PER_RING; k++) {
      var angle = k * ROTATING_LIGHT_STEP;
      var light = directional(0xffeedd, 0.4, palette.rotatingLightPosition(angle, height, 0, 0, 'circular'));
      light.userData.baseAngle = angle;
      light.userData.baseY = height;
      scene.add(light, light.target);
      rotating.push(light);
    }
  });
  view.lights = { hemisphere: hemisphere, rotating: rotating, all: fixed.concat(rotating) };
}

// Whether the rotating lights change the picture: a shown model in a lit render mode, or the shown
// plate in the "spherical" mode. The "circular" mode keeps every light's height, so the flat plate
// gets the same light at every phase but for a faint sheen, which is not worth a drawing per frame.
function lightsShow() {
  if (view.lightRotation.mode === 'spherical' && view.ground && view.ground.plate.visible) return true;
  if (!threem._materials.modelsAreLit()) return false;
  var shown = false;
  view.meshes.forEach(function (mesh) { shown = shown || mesh.visible !== false; });
  return shown;
}

// One step of the light rotation, taken only where it shows; true when the lights moved.
function rotateLights() {
  var rotation = view.lightRotation;
  if (rotation.mode === 'off' || !view.lights || !lightsShow()) return false;
  rotation.phase += rotation.speed;
  view.lights.rotating.forEach(function (light, i) {
    var at = palette.rotatingLightPosition(light.userData.baseAngle, light.userData.baseY, rotation.phase, i, rotation.mode);
    light.position.set(at[0], at[1], at[2]);
  });
  return true;
}

function recolorScene(row) {
  view.scene.background = row.gradientBackground ? threem._materials.darkBackground() : new THREE.Color(row.background);
  var ground = view.ground;
  ground.grid.material.color.setHex(lineColor(row, 'gridline'));
  ground.grid.material.opacity = row.gridOpacity;
  ground.frame.material.color.setHex(lineColor(row, 'grid'));
  ground.frame.material.opacity = row.frameOpacity;
  ground.frame.material.transparent = true;
  var plate = ground.plate.material;
  plate.color.setHex(row.plate);
  plate.opacity = 0.15;
  plate.metalness = 0.1;
  plate.roughness = 0.9;
  view.lights.hemisphere.color.setHex(0xffffff);
  view.lights.hemisphere.groundColor.setHex(row.hemisphereGround);
}

threem._scenery = {
  buildGround: buildGround,
  buildLights: buildLights,
  rotateLights: rotateLights,
};

// "gray" and "dark" choose those themes, anything else the light one.
threem.setThemeColors = function (name) {
  view.theme = palette.themeName(name);
  if (!view.scene) return;
  recolorScene(palette.theme(view.theme));
  threem.requestRender();
  view.meshes.forEach(threem._materials.retint);
  threem._materials.rebuildAll();
};

threem.setLightRotation = function (mode, speed) {
  view.lightRotation.mode = mode || 'circular';
  view.lightRotation.speed = Number(speed) || DEFAULT_LIGHT_SPEED;
  QUVO3D.hash.set('lights', view.lightRotation.mode);
  threem.requestRender();
};

threem.applyLightRotationFromHash = function () {
  var mode = QUVO3D.hash.get('lights');
  if (LIGHT_MODES.indexOf(mode) === -1) return;
  view.lightRotation.mode = mode;
  threem._selectValue('opt-light-rotation', mode);
  threem.requestRender();
};

threem.getLightRotation = function () {
  return { mode: view.lightRotation.mode, speed: view.lightRotation.speed };
};

threem.setGridVisible = function (visible) {
  view.gridVisible = !!visible;
  showGround(view.gridVisible);
  threem.requestRender();
  QUVO3D.hash.set('grid', view.gridVisible ? '1' : '0');
};

threem.showGrid = function () { threem.setGridVisible(true); };
threem.hideGrid = function () { threem.setGridVisible(false); };
threem.toggleGrid = function () { threem.setGridVisible(!view.gridVisible); };

threem.applyGridFromHash = function () {
  var value = QUVO3D.hash.get('grid');
  if (value === '0') threem.hideGrid();
  else if (value === '1') threem.showGrid();
};
