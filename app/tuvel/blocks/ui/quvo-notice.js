// Messages to the user that must not stop the page: an object that could not be made, because it
// asks for more than a bound allows or because its computation took too long, and work that goes on
// meanwhile, such as an export being written. `QUVO3D.notice.show (text)` adds a line to one box in
// the top right corner (role "alert", closed by a click or a key); the same text twice shows once,
// and a long run of failures shows its first lines and the count of the others, so that a project of
// a thousand failing objects does not bury the page in boxes or stop it with a thousand dialogs.
//
// `QUVO3D.notice.busy (text)` adds a line that stays while the work it names goes on and gives a
// handle whose `end()` takes the line away again. While the box holds such lines it says so
// (`aria-busy` "true", `data-state` "busy"); a box holding busy lines only is closed by nothing but
// their ends, and goes with the last of them.
//
// Texts go in as text, never as markup.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});

// Not the id of this block's own script element, which the page keeps.
var BOX_ID = 'quvo-notice-box';
var MAX_LINES = 5;
var FAILURE_BACKGROUND = 'rgba(180,40,40,0.92)';
var BUSY_BACKGROUND = 'rgba(30,45,70,0.92)';

var lines = [];
// Busy lines in the order they came; each an object {text}, so that two equal texts end apart.
var busyLines = [];

function box() {
  var element = document.getElementById(BOX_ID);
  if (element) return element;
  element = document.createElement('div');
  element.id = BOX_ID;
  element.setAttribute('role', 'alert');
  element.title = 'Klicken zum Schliessen';
  element.style.cssText = 'position:fixed; top:8px; right:8px; max-width:40em; color:#fff; ' +
    'padding:6px 12px; border-radius:4px; font-family:sans-serif; font-size:12px; z-index:99999; cursor:pointer; ' +
    'box-shadow:0 2px 8px rgba(0,0,0,0.3); white-space:pre-line; overflow-wrap:anywhere;';
  // A click closes the messages; the lines of work still going on stay.
  element.addEventListener('click', function () {
    lines = [];
    render();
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

function render() {
  var existing = document.getElementById(BOX_ID);
  if (lines.length === 0 && busyLines.length === 0) {
    if (existing) existing.remove();
    return;
  }
  var element = existing || box();
  var shown = busyLines.map(function (line) { return line.text; }).concat(lines.slice(0, MAX_LINES));
  if (lines.length > MAX_LINES) shown.push(QUVO3D.locale.text('notices.more', '… und {count} weitere', { count: lines.length - MAX_LINES }));
  element.textContent = shown.join('\n');
  var busy = busyLines.length > 0;
  element.setAttribute('aria-busy', busy ? 'true' : 'false');
  element.setAttribute('data-state', busy ? 'busy' : 'message');
  element.style.background = lines.length > 0 ? FAILURE_BACKGROUND : BUSY_BACKGROUND;
}

function show(text) {
  var line = String(text);
  if (!document.body) return;
  if (!document.getElementById(BOX_ID)) lines = [];
  if (lines.indexOf(line) === -1) lines.push(line);
  render();
}

function busy(text) {
  var line = { text: String(text) };
  var ended = false;
  if (document.body) {
    if (!document.getElementById(BOX_ID)) lines = [];
    busyLines.push(line);
    render();
  }
  return {
    end: function () {
      if (ended) return;
      ended = true;
      var at = busyLines.indexOf(line);
      if (at === -1) return;
      busyLines.splice(at, 1);
      if (document.body) render();
    },
  };
}

QUVO3D.notice = { show: show, busy: busy };
