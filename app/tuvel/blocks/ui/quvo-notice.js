// Messages to the user that must not stop the page: an object that could not be made, because it
// asks for more than a bound allows or because its computation took too long. `QUVO3D.notice.show
// (text)` adds a line to one box in the top right corner (role "alert", closed by a click or a key); the
// same text twice shows once, and a long run of failures shows its first lines and the count of the
// others, so that a project of a thousand failing objects does not bury the page in boxes or stop
// it with a thousand dialogs.
//
// Texts go in as text, never as markup.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});

// Not the id of this block's own script element, which the page keeps.
var BOX_ID = 'quvo-notice-box';
var MAX_LINES = 5;

var lines = [];

function box() {
  var element = document.getElementById(BOX_ID);
  if (element) return element;
  element = document.createElement('div');
  element.id = BOX_ID;
  element.setAttribute('role', 'alert');
  element.title = 'Klicken zum Schliessen';
  element.style.cssText = 'position:fixed; top:8px; right:8px; max-width:40em; background:rgba(180,40,40,0.92); color:#fff; ' +
    'padding:6px 12px; border-radius:4px; font-family:sans-serif; font-size:12px; z-index:99999; cursor:pointer; ' +
    'box-shadow:0 2px 8px rgba(0,0,0,0.3); white-space:pre-line; overflow-wrap:anywhere;';
  element.addEventListener('click', function () {
    element.remove();
    lines = [];
  });
  // From the keyboard the box is a stop of the Tab order that Enter, Space or Escape close.
  element.tabIndex = 0;
  element.addEventListener('keydown', function (event) {
    if (event.key !== 'Enter' && event.key !== ' ' && event.key !== 'Escape') return;
    event.preventDefault();
    element.click();
  });
  document.body.appendChild(element);
  return element;
}

function render(element) {
  var shown = lines.slice(0, MAX_LINES);
  if (lines.length > MAX_LINES) shown.push('… und ' + (lines.length - MAX_LINES) + ' weitere');
  element.textContent = shown.join('\n');
}

function show(text) {
  var line = String(text);
  if (!document.body) return;
  if (!document.getElementById(BOX_ID)) lines = [];
  if (lines.indexOf(line) === -1) lines.push(line);
  render(box());
}

QUVO3D.notice = { show: show };
