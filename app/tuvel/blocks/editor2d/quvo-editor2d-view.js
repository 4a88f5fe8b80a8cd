// The 2D editor's view transform as pure arithmetic: world millimetres (y up) to canvas pixels
// (y down) and back, the nice steps of the grid and the rulers, fitting a bounding box into the
// canvas, and zooming about a fixed screen point (wheel and pinch). A view is {scale, originX,
// originY}: screen x = world x × scale + originX, screen y = originY − world y × scale.
//
// Nothing here touches the page; the editor keeps one view and replaces it with the results.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var editor2d = (QUVO3D.editor2d = QUVO3D.editor2d || {});

var MIN_SCALE = 0.05;
var MAX_SCALE = 50;
var FIT_MARGIN = 60;
var EMPTY_BOUNDS = { minX: -100, maxX: 100, minY: -100, maxY: 100 };
var STEP_FACTORS = [1, 2, 5, 10];

function toScreen(view, x, y) {
  return { x: x * view.scale + view.originX, y: view.originY - y * view.scale };
}

function toWorld(view, x, y) {
  return { x: (x - view.originX) / view.scale, y: (view.originY - y) / view.scale };
}

// The smallest 1, 2, 5 or 10 times a power of ten that is at least `minPixels` on screen. The
// comparison allows for the rounding of the power itself (10^-1 is not exactly a tenth).
function niceStep(minPixels, scale) {
  var wanted = minPixels / scale;
  var power = Math.pow(10, Math.floor(Math.log10(wanted)));
  for (var i = 0; i < STEP_FACTORS.length; i++) {
    var step = STEP_FACTORS[i] * power;
    if (step >= wanted * (1 - 1e-12)) return step;
  }
  return 10 * power;
}

function clampScale(scale) {
  return Math.min(MAX_SCALE, Math.max(MIN_SCALE, scale));
}

// Bounds (or null for none) fitted into a canvas of width × height with a margin on every side;
// bounds are widened to hold the origin, so the axes are always in sight. The fit may leave the
// zoom range: a huge or tiny drawing is still shown whole.
function fit(bounds, width, height) {
  var box = EMPTY_BOUNDS;
  if (bounds) {
    box = {
      minX: Math.min(bounds.minX, 0), maxX: Math.max(bounds.maxX, 0),
      minY: Math.min(bounds.minY, 0), maxY: Math.max(bounds.maxY, 0),
    };
  }
  var spanX = box.maxX - box.minX || 1;
  var spanY = box.maxY - box.minY || 1;
  var scale = Math.min((width - 2 * FIT_MARGIN) / spanX, (height - 2 * FIT_MARGIN) / spanY);
  return {
    scale: scale,
    originX: FIT_MARGIN + (width - 2 * FIT_MARGIN - spanX * scale) / 2 - box.minX * scale,
    originY: height / 2 + (box.maxY + box.minY) / 2 * scale,
  };
}

// The view at a new scale (clamped) with the world point under screen point (sx, sy) kept there.
function zoomAbout(view, sx, sy, wantedScale) {
  var scale = clampScale(wantedScale);
  return {
    scale: scale,
    originX: sx - (sx - view.originX) / view.scale * scale,
    originY: sy - (sy - view.originY) / view.scale * scale,
  };
}

function wheelFactor(deltaY) {
  if (deltaY < 0) return 1.1;
  if (deltaY > 0) return 0.9;
  return 1;
}

// The visible world window of a canvas of width × height.
function worldWindow(view, width, height) {
  return {
    minX: -view.originX / view.scale, maxX: (width - view.originX) / view.scale,
    minY: (view.originY - height) / view.scale, maxY: view.originY / view.scale,
  };
}

// A value as the rulers and guide labels write it: at most 3 decimals, never "-0".
function formatLength(value) {
  var rounded = Math.round(value * 1000) / 1000;
  return String(rounded === 0 ? 0 : rounded);
}

editor2d._view = {
  toScreen: toScreen, toWorld: toWorld, niceStep: niceStep, fit: fit,
  zoomAbout: zoomAbout, wheelFactor: wheelFactor, worldWindow: worldWindow, formatLength: formatLength,
};
