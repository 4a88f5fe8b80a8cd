// How an object's colour text becomes the colour and opacity it is shown in, `QUVO3D.colorText`.
// The evaluator paints solids with it, the generation queue and the geometry engine addon hand the
// 3D view its opacity and colour, and the view reads its preview and accent colours with it, so a
// colour looks the same whichever road built the mesh.
//
// A colour text is "#" (optional) and 3, 6 or 8 hexadecimal digits: red, green, blue and alpha, the
// 3-digit form with each digit doubled, the 6-digit form at full alpha. `look(value)` gives
// {color: 24-bit number or null, opacity: 0..1}:
// - a colour whose alpha is above 0: its red, green and blue, opacity alpha / 255;
// - an alpha of 00: no colour of its own (null), opacity 0: the colours of what the object is made
//   of show, and then fully (`shownOpacity`); an alpha pair that is no hexadecimal number gives no
//   colour of its own at opacity 1;
// - any other value (a text of another length, a name such as "blue", a number): opaque white.
// An object without a colour record or colour value has no colour of its own (`objectLook`).
//
// This block also runs inside the page's workers: it defines functions only and touches nothing
// while it loads.

var globalScope = typeof window !== 'undefined' ? window : self;
var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});

var WHITE = 0xffffff;

function hexPair(text, at) {
  var pair = text.substring(at, at + 2);
  return /^[0-9a-fA-F]{2}$/.test(pair) ? parseInt(pair, 16) : NaN;
}

// The eight digits of a colour text of 3, 6 or 8 characters after its first "#", else null.
function fullDigits(text) {
  var digits = text.replace('#', '');
  if (digits.length === 3) digits = digits.charAt(0) + digits.charAt(0) + digits.charAt(1) + digits.charAt(1) + digits.charAt(2) + digits.charAt(2);
  if (digits.length === 6) digits += 'ff';
  return digits.length === 8 ? digits : null;
}

function look(value) {
  var digits = typeof value === 'string' ? fullDigits(value) : null;
  if (digits === null) return { color: WHITE, opacity: 1 };
  var alpha = hexPair(digits, 6);
  if (isNaN(alpha)) return { color: null, opacity: 1 };
  if (alpha === 0) return { color: null, opacity: 0 };
  var red = hexPair(digits, 0);
  var green = hexPair(digits, 2);
  var blue = hexPair(digits, 4);
  if (isNaN(red) || isNaN(green) || isNaN(blue)) return { color: WHITE, opacity: 1 };
  return { color: (red << 16) | (green << 8) | blue, opacity: alpha / 255 };
}

function objectLook(object) {
  var record = object && object.color;
  if (!record || typeof record !== 'object' || record.color === undefined || record.color === null) return { color: null, opacity: 1 };
  return look(record.color);
}

// The opacity a mesh is shown at: a fully transparent colour lets the mesh's own colours show.
function shownOpacity(opacity, hasOwnColours) {
  return opacity === 0 && hasOwnColours ? 1 : opacity;
}

// The red, green and blue of a colour text as a 24-bit number, its alpha left aside; null for a text
// that is no colour text.
function rgb(value) {
  var digits = typeof value === 'string' ? fullDigits(value.trim()) : null;
  if (digits === null) return null;
  var red = hexPair(digits, 0);
  var green = hexPair(digits, 2);
  var blue = hexPair(digits, 4);
  return isNaN(red) || isNaN(green) || isNaN(blue) ? null : (red << 16) | (green << 8) | blue;
}

// [r, g, b, a] from 0 to 1 of a look with a colour of its own, as the CSG library stores colours.
function fractions(shade) {
  var color = shade.color;
  return [((color >> 16) & 0xff) / 255, ((color >> 8) & 0xff) / 255, (color & 0xff) / 255, shade.opacity];
}

QUVO3D.colorText = {
  look: look,
  objectLook: objectLook,
  shownOpacity: shownOpacity,
  rgb: rgb,
  fractions: fractions,
};
