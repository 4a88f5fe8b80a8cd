// The three page themes and the rules that choose between them, without touching the page: the
// theme a local hour starts with, the cycle of the theme button, the button's text, and which value
// of the fragment key `theme` counts. The options menu (quvo-ui-options.js) shows what these decide.
//
// By the hour: gray from 09:00 to 16:59, light from 06:00 to 08:59 and from 17:00 to 19:59, dark
// from 20:00 to 05:59. The button cycles light → gray → dark → light and names the theme that its
// next press selects, in fixed German texts.

var globalScope = typeof window !== 'undefined' ? window : self;
var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});
var ui = (QUVO3D.ui = QUVO3D.ui || {});

var NAMES = Object.freeze(['light', 'gray', 'dark']);
var NEXT_PRESS_LABELS = Object.freeze({ light: 'Grau', gray: 'Dunkel', dark: 'Hell' });

function isName(value) {
  return NAMES.indexOf(value) !== -1;
}

// An hour outside 0 … 23 or not a whole number reads as the hour of that many hours after midnight.
function forHour(hour) {
  var h = ((Math.floor(Number(hour)) % 24) + 24) % 24;
  if (h >= 9 && h < 17) return 'gray';
  if (h >= 6 && h < 20) return 'light';
  return 'dark';
}

// Unknown names count as light, which is what the page shows for them.
function next(name) {
  var index = NAMES.indexOf(name);
  return NAMES[((index === -1 ? 0 : index) + 1) % NAMES.length];
}

function nextPressLabel(name) {
  return NEXT_PRESS_LABELS[isName(name) ? name : 'light'];
}

// The start theme: the fragment's value when it names a theme, else the hour's.
function atStart(fragmentValue, hour) {
  return isName(fragmentValue) ? fragmentValue : forHour(hour);
}

ui.themes = Object.freeze({
  names: NAMES,
  isName: isName,
  forHour: forHour,
  next: next,
  nextPressLabel: nextPressLabel,
  atStart: atStart,
});
