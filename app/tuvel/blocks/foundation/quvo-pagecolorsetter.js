// The page colour setter `QUVO3D.pagecolorsetter`: one colour widget per theme colour, listed in the
// element `pagecolorsetter-list`. A change sets that colour as a custom property on the root element
// and writes all ten colours into the address fragment, which then holds nothing else (any other
// fragment key is dropped by that write). At start `init` takes the colours back from the fragment.
//
// The properties live on the root element, where the light theme defines them; the gray and dark
// themes define their own values on the body, so there they win for the page content.
//
// A colour from the fragment comes from outside the page: it is set only when it reads as a CSS
// colour (a hexadecimal colour, a colour word or a colour function of numbers), never as any other
// value, so a crafted address cannot make the page load an image from elsewhere.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});

var VARIABLES = Object.freeze({
  '--ui-bg-left': '#fff',
  '--ui-bg-right': '#fff',
  '--ui-border': '#d2d2d7',
  '--ui-accent': '#0071e3',
  '--text-color': '#1d1d1f',
  '--bg-body': '#ffffff',
  '--element-bg': '#f7fafc',
  '--input-bg': '#ffffff',
  '--icon-bg': '#6bcdef',
  '--icon-bg-sub': '#e3f4fa',
});

var COLOR_FORM = /^(#[0-9a-f]{3,8}|[a-z]+|(rgba?|hsla?|hwb|lab|lch|oklab|oklch)\([0-9a-z.,%\s\/+-]*\))$/i;

function isCssColor(text) {
  if (!COLOR_FORM.test(text)) return false;
  var css = window.CSS;
  return !(css && typeof css.supports === 'function') || css.supports('color', text);
}

function isKnownVariable(name) {
  return Object.prototype.hasOwnProperty.call(VARIABLES, name);
}

function rootStyle() {
  return document.documentElement.style;
}

function decode(text) {
  try {
    return decodeURIComponent(text);
  } catch (error) {
    return null;
  }
}

// Pieces of the fragment text (without "#") are key=value pairs; a value ends at a second "=".
function applyFragment(text) {
  text.split('&').forEach(function (piece) {
    var parts = piece.split('=');
    if (parts.length < 2 || parts[0] === '' || parts[1] === '') return;
    var key = decode(parts[0]);
    var value = decode(parts[1]);
    if (key === null || value === null) return;
    var name = '--' + key;
    if (isKnownVariable(name) && isCssColor(value.trim())) rootStyle().setProperty(name, value.trim());
  });
}

function labelOf(name) {
  return name.replace(/^--/, '').replace(/-/g, ' ');
}

QUVO3D.pagecolorsetter = {
  vars: VARIABLES,

  init: function () {
    if (window.location.hash.length > 1) applyFragment(window.location.hash.substring(1));
    QUVO3D.pagecolorsetter.generate();
  },

  generate: function () {
    var list = document.getElementById('pagecolorsetter-list');
    if (!list || !QUVO3D.colorinput) return;
    list.innerHTML = Object.keys(VARIABLES).map(function (name) {
      return '<div class="pagecolorsetter-item"><span class="pagecolorsetter-label">' +
        QUVO3D.utils.escHtml(labelOf(name)) + '</span>' +
        QUVO3D.colorinput.generate(name, VARIABLES[name], '', 'pagecolorsetter', 'QUVO3D.pagecolorsetter.onchange(this);') +
        '</div>';
    }).join('');
  },

  onchange: function (hexField) {
    var name = hexField && hexField.getAttribute('data-key');
    if (!isKnownVariable(name) || !isCssColor(hexField.value)) return;
    rootStyle().setProperty(name, hexField.value);
    var computed = window.getComputedStyle(document.documentElement);
    window.location.hash = Object.keys(VARIABLES).map(function (variable) {
      return variable.replace(/^--/, '') + '=' + encodeURIComponent(computed.getPropertyValue(variable).trim());
    }).join('&');
  },
};
