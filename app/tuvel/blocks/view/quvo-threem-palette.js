// The 3D view's colour and light tables as plain data and pure functions (no scene, no three.js):
// the three themes with their background, ground and light colours, the colour wash that puts
// model colours into a theme's palette, the same wash on the 0..1 scale for vertex colours, the
// gradient stops of the procedural matcaps, and where a rotating light stands at a phase.
//
// The wash keeps dark colours readable on a light ground and mutes bright ones: each channel is
// scaled towards a theme-dependent grey. Both forms of it come from the one table of factors and
// offsets, so a model shown with material colours and one shown with vertex colours match.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var threem = (QUVO3D.threem = QUVO3D.threem || {});

var DEFAULT_THEME = 'light';
var DEFAULT_MODEL_COLOR = 0x3498db;

// `gridline` colours the grid's lines, `grid` the frame. The dark theme draws both in the accent
// colour and replaces the background by a gradient, so its first three entries only stand in.
var THEMES = {
  light: {
    background: 0xffffff, gridline: 0x2d5f00, grid: 0x2d5f00, plate: 0xe0e0e0,
    gridOpacity: 0.5, frameOpacity: 0.3, hemisphereGround: 0x2a2a30,
    wash: { factor: 0.75, offsets: [50.25, 51.25, 52.25] }, tint: { factor: 0.75, offsets: [0.19706, 0.20098, 0.2049] },
  },
  gray: {
    background: 0xe8e8ea, gridline: 0xbcbcc0, grid: 0xa0a0a4, plate: 0xd4d4d6,
    gridOpacity: 0.35, frameOpacity: 0.45, hemisphereGround: 0x3a3a42,
    wash: { factor: 0.5, offsets: [100.5, 102.5, 104.5] }, tint: { factor: 0.5, offsets: [0.39412, 0.40196, 0.4098] },
  },
  dark: {
    background: 0x000000, gridline: 0x3f7f00, grid: 0x3f7f00, plate: 0x000000,
    gridOpacity: 0.9, frameOpacity: 0.9, hemisphereGround: 0x1a1a20, usesAccent: true, gradientBackground: true,
    wash: { factor: 0.75, offsets: [42, 43.25, 45.25] }, tint: { factor: 0.75, offsets: [0.16471, 0.16961, 0.17745] },
  },
};

// The sphere shading drawn for the "matcapauto" mode, one per theme: a radial gradient from a small
// circle above the centre out to the rim, and a soft highlight up and left of the middle.
var PROCEDURAL_MATCAPS = {
  light: { stops: ['#ffffff', '#f0f1f3', '#c9cdd2', '#a6abb2'], highlightRadius: 56.32, highlight: 'rgba(255,255,255,0.9)' },
  gray: { stops: ['#ffffff', '#e8eaec', '#aeb4ba', '#7e858c'], highlightRadius: 56.32, highlight: 'rgba(255,255,255,0.9)' },
  dark: { stops: ['#f2f4f6', '#b9bec6', '#6a707a', '#3a3e46'], highlightRadius: 61.44, highlight: 'rgba(255,255,255,0.95)' },
};
var MATCAP_STOP_POSITIONS = [0, 0.35, 0.75, 1];

var ROTATING_LIGHT_RADIUS = 50;
var SPHERICAL_LIGHT_SWING = 15;

function themeName(name) {
  return Object.prototype.hasOwnProperty.call(THEMES, name) ? name : DEFAULT_THEME;
}

// A 24-bit colour in the theme's palette; channels are rounded half up.
function washColor(theme, color) {
  if (color === null || color === undefined) return color;
  var wash = THEMES[themeName(theme)].wash;
  var result = 0;
  for (var channel = 0; channel < 3; channel++) {
    var value = (color >> (16 - 8 * channel)) & 0xff;
    result = result * 256 + Math.floor(wash.factor * value + wash.offsets[channel] + 0.5);
  }
  return result;
}

// Vertex colours (r, g, b triples on the 0..1 scale) washed from `source` into `target`.
function tintVertexColors(theme, source, target) {
  var tint = THEMES[themeName(theme)].tint;
  for (var i = 0; i < source.length; i++) target[i] = source[i] * tint.factor + tint.offsets[i % 3];
  return target;
}

// Light i of the ten rotating ones at the given phase; "spherical" lets each swing up and down.
function rotatingLightPosition(baseAngle, baseY, phase, index, mode) {
  var angle = baseAngle + phase;
  var y = mode === 'spherical' ? baseY + SPHERICAL_LIGHT_SWING * Math.sin(2 * phase + index) : baseY;
  return [Math.cos(angle) * ROTATING_LIGHT_RADIUS, y, Math.sin(angle) * ROTATING_LIGHT_RADIUS];
}

threem._palette = {
  DEFAULT_MODEL_COLOR: DEFAULT_MODEL_COLOR,
  MATCAP_STOP_POSITIONS: MATCAP_STOP_POSITIONS,
  ROTATING_LIGHT_RADIUS: ROTATING_LIGHT_RADIUS,
  themeName: themeName,
  theme: function (name) { return THEMES[themeName(name)]; },
  proceduralMatcap: function (name) { return PROCEDURAL_MATCAPS[themeName(name)]; },
  washColor: washColor,
  tintVertexColors: tintVertexColors,
  rotatingLightPosition: rotatingLightPosition,
};
