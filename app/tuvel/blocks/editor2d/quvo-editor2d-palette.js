// The 2D editor's colours: the fixed colours of grid, axes, guides, rulers and labels in the light
// and the dark look, and the darkening of object colours in the dark look (each channel times 0.85),
// applied to hexadecimal colour texts only; any other colour text is drawn as it is.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var editor2d = (QUVO3D.editor2d = QUVO3D.editor2d || {});

var DARKEN = 0.85;
var HEX_COLOR = /^#([0-9a-fA-F]{3}|[0-9a-fA-F]{6}|[0-9a-fA-F]{8})$/;

var COLORS = {
  light: {
    guide: 'rgba(200,40,200,0.75)', activeGuide: '#c800c8', label: 'rgba(200,40,200,0.82)',
    rulerBackground: '#f4f4f4', rulerBorder: '#c3c3c6', tick: '#9a9a9e', text: '#55555a', marker: 'rgba(255,120,0,0.9)',
  },
  dark: {
    guide: 'rgba(214,96,214,0.75)', activeGuide: '#e87ae8', label: 'rgba(160,40,160,0.85)',
    rulerBackground: '#1c1c1e', rulerBorder: '#3a3a3d', tick: '#8e8e93', text: '#b0b0b5', marker: 'rgba(255,149,0,0.9)',
  },
};

var FIXED = {
  grid: 'rgba(128,128,128,0.15)', xAxis: 'rgba(0, 180, 0, 0.85)', yAxis: 'rgba(0, 100, 230, 0.85)',
  outline: 'rgba(0,0,0,0.4)', flash: 'rgba(255, 200, 0, 0.9)', labelText: '#fff', defaultFill: '#888888',
};

function channelHex(value) {
  var scaled = Math.min(255, Math.max(0, Math.floor(value * DARKEN + 0.5)));
  return (scaled < 16 ? '0' : '') + scaled.toString(16);
}

function darkenColor(color) {
  var match = typeof color === 'string' ? HEX_COLOR.exec(color) : null;
  if (!match) return color;
  var digits = match[1];
  if (digits.length === 3) digits = digits.replace(/./g, function (digit) { return digit + digit; });
  var result = '#';
  for (var i = 0; i < 6; i += 2) result += channelHex(parseInt(digits.substr(i, 2), 16));
  return result + digits.substr(6);
}

function colorsFor(dark) {
  return dark ? COLORS.dark : COLORS.light;
}

editor2d._palette = { FIXED: FIXED, colorsFor: colorsFor, darkenColor: darkenColor };
