// The colour widget used for every colour field of the page: four sliders (lightness, hue, alpha and
// grey, the inverse of saturation) that write a hexadecimal colour into a hidden text field, which
// then reports the change through the caller's callback statement.
//
// `QUVO3D.colorinput.generate` writes the widget's markup, `QUVO3D.colorinput` (the function itself)
// is the handler of its controls, and `colorToHex` / `hexToColor` convert between colour texts and
// colour records {h 0-360, l 0-100, s 0-100, a 0-1} (whole numbers but for alpha, so a colour that
// passes through the widget is quantised to whole HSL steps). The widget writes "#" and six
// lower-case digits at full alpha, eight below it; it reads 3, 4, 6 and 8 digits.
//
// The controls of a widget carry the same ids in every widget of the page ("hex", "light", "hue",
// "alpha", "grey"), so every lookup is made inside the widget's own element. Texts inserted into the
// markup are escaped; slider backgrounds are built from numbers only.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});

var FALLBACK_COLOR = Object.freeze({ h: 0, l: 0, s: 0, a: 1 });
var SECTORS = [[0, 1, 2], [1, 0, 2], [2, 0, 1], [2, 1, 0], [1, 2, 0], [0, 2, 1]];

function hexByte(value) {
  var text = Math.round(255 * value).toString(16);
  return text.length < 2 ? '0' + text : text;
}

function colorToHex(h, l, a, s) {
  if (s === undefined) s = 100;
  var hue = h / 360;
  var lightness = l / 100;
  var saturation = s / 100;
  var chroma = (1 - Math.abs(2 * lightness - 1)) * saturation;
  var x = chroma * (1 - Math.abs(((6 * hue) % 2) - 1));
  var m = lightness - chroma / 2;
  // Each sector is (red, green, blue) as indices into [chroma, x, 0].
  var parts = [chroma, x, 0];
  var sector = SECTORS[((Math.floor(6 * hue) % 6) + 6) % 6];
  var text = '#' + hexByte(parts[sector[0]] + m) + hexByte(parts[sector[1]] + m) + hexByte(parts[sector[2]] + m);
  return a < 1 ? text + hexByte(a) : text;
}

function hexToColor(text) {
  if (typeof text !== 'string') return Object.assign({}, FALLBACK_COLOR);
  var digits = text.replace('#', '').toLowerCase();
  if (!/^[0-9a-f]*$/.test(digits)) return Object.assign({}, FALLBACK_COLOR);
  if (digits.length === 3 || digits.length === 4) {
    digits = digits.replace(/./g, function (digit) { return digit + digit; });
  } else if (digits.length !== 6 && digits.length !== 8) {
    return Object.assign({}, FALLBACK_COLOR);
  }
  var r = parseInt(digits.substr(0, 2), 16) / 255;
  var g = parseInt(digits.substr(2, 2), 16) / 255;
  var b = parseInt(digits.substr(4, 2), 16) / 255;
  var a = digits.length === 8 ? parseInt(digits.substr(6, 2), 16) / 255 : 1;
  var max = Math.max(r, g, b);
  var min = Math.min(r, g, b);
  var lightness = (max + min) / 2;
  var hue = 0;
  var saturation = 0;
  if (max !== min) {
    var d = max - min;
    if (max === r) hue = (g - b) / d + (g < b ? 6 : 0);
    else if (max === g) hue = (b - r) / d + 2;
    else hue = (r - g) / d + 4;
    hue /= 6;
    saturation = lightness > 0 && lightness < 1 ? d / (1 - Math.abs(2 * lightness - 1)) : 0;
  }
  return { h: Math.round(360 * hue), l: Math.round(100 * lightness), s: Math.round(100 * saturation), a: a };
}

// Slider backgrounds that depend on the colour; the hue slider's rainbow never changes.
function lightBackground(color) {
  return 'linear-gradient(-90deg, transparent 0%, white 5%, hsl(' + color.h + ', ' + color.s + '%, 50%) 50%, black 95%, transparent 100%)';
}

function alphaBackground(color) {
  return 'linear-gradient(90deg, transparent 0%, hsl(' + color.h + ', ' + color.s + '%, ' + color.l + '%) 95%, hsl(' + color.h + ', 100%, ' + color.l + '%) 100%)';
}

function greyBackground(color) {
  return 'linear-gradient(90deg, hsl(' + color.h + ', 100%, ' + color.l + '%) 0%, grey 88%, transparent 100%)';
}

var HUE_BACKGROUND = 'linear-gradient(90deg, transparent, red, yellow, lime, cyan, blue, magenta, red, transparent)';

// The sliders' names, for the keyboard and screen readers (the widget shows no text of its own).
var SLIDER_NAMES = { light: 'Helligkeit', hue: 'Farbton', alpha: 'Deckkraft', grey: 'Grau' };

function slider(id, max, value, background) {
  return '<input type="range" id="' + id + '" aria-label="' + SLIDER_NAMES[id] + '" min="0" max="' + max + '" value="' + value + '" style="background: ' +
    background + ';" oninput="QUVO3D.colorinput(this);">';
}

function generate(key, colorText, label, vid, callback) {
  if (callback === undefined) callback = 'QUVO3D.panel.oninput(this);';
  var esc = QUVO3D.utils.escHtml;
  var color = hexToColor(colorText);
  return '<div class="colorinput">' +
    '<label data-label="' + esc(key) + '">' + esc(label) + '</label>' +
    '<input type="text" id="hex" data-key="' + esc(key) + '" data-vid="' + esc(vid) + '" value="' + esc(colorText) +
    '" oninput="' + esc('QUVO3D.colorinput(this);' + callback) + '" onclick="' + esc(callback) + '">' +
    slider('light', 100, color.l, lightBackground(color)) +
    slider('hue', 360, color.h, HUE_BACKGROUND) +
    slider('alpha', 100, Math.round(100 * color.a), alphaBackground(color)) +
    slider('grey', 100, 100 - color.s, greyBackground(color)) +
    '</div>';
}

// The chip in an object row's head that shows the colour field this widget edits.
function rowSwatch(widget, key) {
  var row = widget.closest('.item');
  if (!row || key.indexOf('color.') === -1) return null;
  var chip = row.querySelector('[data-color]');
  return chip && chip.getAttribute('data-color') === key.replace('color.', '') ? chip : null;
}

function colorinput(element) {
  var widget = element && element.closest ? element.closest('.colorinput') : null;
  if (!widget) return;
  var hex = widget.querySelector('#hex');
  var light = widget.querySelector('#light');
  var alpha = widget.querySelector('#alpha');
  var grey = widget.querySelector('#grey');
  var hue = widget.querySelector('#hue');
  if (!hex || !light || !alpha || !grey || !hue) return;
  var color = element === hex ? hexToColor(hex.value) : {
    h: Number(hue.value),
    l: Number(light.value),
    s: 100 - Number(grey.value),
    a: Number(alpha.value) / 100,
  };
  var text = colorToHex(color.h, color.l, color.a, color.s);
  hex.value = text;
  light.style.background = lightBackground(color);
  alpha.style.background = alphaBackground(color);
  grey.style.background = greyBackground(color);
  hex.click();
  var swatch = rowSwatch(widget, hex.getAttribute('data-key') || '');
  if (swatch) swatch.style.background = text;
}

colorinput.generate = generate;
colorinput.colorToHex = colorToHex;
colorinput.hexToColor = hexToColor;
QUVO3D.colorinput = colorinput;
