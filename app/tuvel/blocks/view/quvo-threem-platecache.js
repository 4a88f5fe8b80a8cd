// The ground plate's shading, kept while the view stands still. The plate is the one large surface
// drawn with the lit standard material, and its shading under the view's twelve directional lights
// is most of a frame where the drawing runs in software (about 30 of 38 ms for a few objects on
// this project's machines), so an edit waited for it although the plate did not change. What the
// plate's shader gives a pixel depends on the camera, the lights, the plate's own material and
// the size of the drawing buffer only, not on the models it is blended over. So once these have
// stayed the same for a moment (BUILD_DELAY_MS after the last frame that drew the plate itself), the
// plate's shader output is drawn once into a texture of the drawing buffer's size, in half floats
// (finer than the eight bits per channel that reach the screen); as long as none of them changes,
// the frames that follow draw the plate with a shader that copies the texel under each pixel: the
// same geometry, depth test, blending and colours. While the view moves, each frame shades the
// plate as before. A browser whose WebGL cannot draw into float textures keeps drawing the plate
// itself.
//
// The texture is drawn with the plate four times its size on its own plane, so that pixels on the
// plate's antialiased edge, whose centres lie just outside it, find the shading the plate itself
// would have given them.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var threem = (QUVO3D.threem = QUVO3D.threem || {});
var THREE = window.THREE;
var view = threem._view;

var BUILD_DELAY_MS = 120;
var WIDENING = 4;

var COPY_VERTEX = 'void main() { gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0); }';
var COPY_FRAGMENT = 'uniform sampler2D shading; uniform vec2 bufferSize;\n' +
  'void main() { gl_FragColor = texture2D(shading, gl_FragCoord.xy / bufferSize); }';

// `usable`: whether this WebGL can draw into half floats (asked once); `target`: the texture's
// render target; `key`: the state it was drawn for (stateKey); `copy`: the material that copies it;
// `timer`: the pending build; `framesFromCache`: frames that drew the plate by copying.
var cache = { usable: null, target: null, key: null, copy: null, timer: null, framesFromCache: 0 };

function usable() {
  if (cache.usable === null) {
    var renderer = view.renderer;
    cache.usable = !!renderer && renderer.capabilities.isWebGL2 && renderer.extensions.has('EXT_color_buffer_float');
  }
  return cache.usable;
}

function pushColor(key, color) {
  key.push(color.r, color.g, color.b);
}

// Everything the plate's shader output depends on: the camera apart, the rest as a list of numbers.
function stateKey() {
  var plate = view.ground.plate;
  var material = plate.material;
  var camera = view.camera;
  var size = view.renderer.getDrawingBufferSize(new THREE.Vector2());
  var rest = [size.x, size.y, material.version, material.opacity, material.metalness, material.roughness, material.side];
  pushColor(rest, material.color);
  pushColor(rest, material.emissive);
  rest.push.apply(rest, plate.matrixWorld.elements);
  rest.push.apply(rest, camera.projectionMatrix.elements);
  view.lights.all.forEach(function (light) {
    rest.push(light.visible ? 1 : 0, light.intensity);
    pushColor(rest, light.color);
    rest.push.apply(rest, light.position.toArray());
    if (light.target) rest.push.apply(rest, light.target.position.toArray());
    if (light.groundColor) pushColor(rest, light.groundColor);
  });
  return { rest: rest, position: camera.position.clone(), quaternion: camera.quaternion.clone() };
}

// The orbit controls' own measure of a camera that has not moved: their damping goes on moving it
// by less than that for many frames after they have stopped drawing, and the picture does not
// change by a pixel.
var CAMERA_EPS = 0.000001;

function sameState(a, b) {
  if (!a || !b || a.rest.length !== b.rest.length) return false;
  for (var i = 0; i < a.rest.length; i++) if (a.rest[i] !== b.rest[i]) return false;
  return a.position.distanceToSquared(b.position) <= CAMERA_EPS && 8 * (1 - Math.abs(a.quaternion.dot(b.quaternion))) <= CAMERA_EPS;
}

function copyMaterial(plateMaterial) {
  if (!cache.copy) {
    cache.copy = new THREE.ShaderMaterial({
      uniforms: { shading: { value: null }, bufferSize: { value: new THREE.Vector2() } },
      vertexShader: COPY_VERTEX,
      fragmentShader: COPY_FRAGMENT,
    });
  }
  var copy = cache.copy;
  copy.uniforms.shading.value = cache.target.texture;
  copy.uniforms.bufferSize.value.set(cache.target.width, cache.target.height);
  copy.transparent = plateMaterial.transparent;
  copy.blending = plateMaterial.blending;
  copy.premultipliedAlpha = plateMaterial.premultipliedAlpha;
  copy.side = plateMaterial.side;
  copy.depthTest = plateMaterial.depthTest;
  copy.depthWrite = plateMaterial.depthWrite;
  return copy;
}

function renderTarget(width, height) {
  if (!cache.target) {
    cache.target = new THREE.WebGLRenderTarget(width, height, {
      type: THREE.HalfFloatType, format: THREE.RGBAFormat, minFilter: THREE.NearestFilter, magFilter: THREE.NearestFilter,
      depthBuffer: false, stencilBuffer: false, generateMipmaps: false,
    });
  } else if (cache.target.width !== width || cache.target.height !== height) {
    cache.target.setSize(width, height);
  }
  return cache.target;
}

// Draws the plate's shader output alone, unblended, with the scene's lights.
function build(key) {
  var renderer = view.renderer;
  var scene = view.scene;
  var plate = view.ground.plate;
  var size = renderer.getDrawingBufferSize(new THREE.Vector2());
  var target = renderTarget(size.x, size.y);
  var hidden = [];
  scene.children.forEach(function (child) {
    if (child.isLight || child === plate || !child.visible) return;
    child.visible = false;
    hidden.push(child);
  });
  var background = scene.background;
  var blending = plate.material.blending;
  scene.background = null;
  plate.material.blending = THREE.NoBlending;
  plate.scale.set(WIDENING, WIDENING, 1);
  var previousTarget = renderer.getRenderTarget();
  try {
    renderer.setRenderTarget(target);
    renderer.render(scene, view.camera);
    cache.key = key;
  } finally {
    renderer.setRenderTarget(previousTarget);
    plate.scale.set(1, 1, 1);
    plate.updateMatrixWorld();
    plate.material.blending = blending;
    scene.background = background;
    hidden.forEach(function (child) { child.visible = true; });
  }
}

// Views still owed (a project being opened, say) bring frames and often a camera flight soon: the
// frame after the last of them asks again.
function viewsOwed() {
  var queue = QUVO3D.async && QUVO3D.async.viewQueue;
  return !!queue && typeof queue.owes === 'function' && queue.owes();
}

function scheduleBuild(key) {
  window.clearTimeout(cache.timer);
  cache.timer = window.setTimeout(function () {
    cache.timer = null;
    if (view.paused || !plateShown() || viewsOwed()) return;
    var now = stateKey();
    if (sameState(now, key)) build(now);
  }, BUILD_DELAY_MS);
}

function plateShown() {
  return !!view.ground && view.ground.plate.visible && !!view.lights && usable();
}

// Called by the loop right before it draws: the plate copies the kept shading when that was drawn
// for the state of this frame. Returns what `afterFrame` needs.
function beforeFrame() {
  if (!plateShown()) return null;
  var plate = view.ground.plate;
  plate.updateMatrixWorld();
  var key = stateKey();
  if (!sameState(key, cache.key)) return { key: key, material: null };
  var material = plate.material;
  plate.material = copyMaterial(material);
  cache.framesFromCache += 1;
  return { key: key, material: material };
}

// Called by the loop right after it drew: the plate gets its own material back, and a frame that
// shaded the plate itself asks for the shading to be kept once the view has stood still.
function afterFrame(frame) {
  if (!frame) return;
  if (frame.material) {
    view.ground.plate.material = frame.material;
    return;
  }
  scheduleBuild(frame.key);
}

threem._plateCache = {
  beforeFrame: beforeFrame,
  afterFrame: afterFrame,
  // For tests: how many frames drew the plate from the kept shading.
  framesFromCache: function () { return cache.framesFromCache; },
};
