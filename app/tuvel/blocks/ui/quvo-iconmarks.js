// Icons that stand many times over on the page (the eye and the type icon of every row of the object
// list, tens of thousands of rows) as marks: `QUVO3D.iconMark(key, drawing)` answers the markup of
// an empty span whose picture is the drawing, painted in the current text colour through a CSS mask.
// An inline SVG costs the web engine an element tree of its own per copy (some 80 MB for the two
// icons of 5,000 row heads); a mark is one element, and all marks of a key share one picture: the
// drawing becomes one rule of one style sheet the first time its key is asked for.
//
// `drawing` is SVG markup, by default the key's icon of the icon table (QUVO3D.icon); a key with no
// drawing answers "". Keys name the rule's attribute, so only keys of the page's own (the table's,
// the eye's states) should be given; a document's text (an object's type, say) goes through the
// table first, which knows none but its own.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});

var SVG_NAMESPACE = 'http://www.w3.org/2000/svg';
var MARK_RULE = '.icon-mark{display:inline-block;width:20px;height:20px;flex:none;background-color:currentColor;' +
  '-webkit-mask:no-repeat center/contain;mask:no-repeat center/contain}';

var sheet = null;
var drawn = new Set();

function markSheet() {
  if (sheet) return sheet;
  var style = document.createElement('style');
  style.id = 'quvo-icon-marks';
  document.head.appendChild(style);
  sheet = style.sheet;
  sheet.insertRule(MARK_RULE, 0);
  return sheet;
}

// The drawing as a picture's address: standalone SVG needs its namespace.
function pictureAddress(drawing) {
  var standalone = /^<svg\b[^>]*\sxmlns=/.test(drawing) ? drawing : drawing.replace(/^<svg\b/, '<svg xmlns="' + SVG_NAMESPACE + '"');
  return 'data:image/svg+xml,' + encodeURIComponent(standalone);
}

function addRule(key, drawing) {
  var address = 'url("' + pictureAddress(drawing) + '")';
  var target = markSheet();
  target.insertRule('.icon-mark[data-icon="' + CSS.escape(key) + '"]{-webkit-mask-image:' + address + ';mask-image:' + address + '}',
    target.cssRules.length);
}

QUVO3D.iconMark = function (key, drawing) {
  if (typeof key !== 'string' || key === '') return '';
  var picture = typeof drawing === 'string' ? drawing : QUVO3D.icon(key);
  if (picture === '') return '';
  if (!drawn.has(key)) {
    addRule(key, picture);
    drawn.add(key);
  }
  return '<span class="icon-mark" data-icon="' + QUVO3D.utils.escHtml(key) + '" aria-hidden="true"></span>';
};
