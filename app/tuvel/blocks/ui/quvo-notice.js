// The one owner of the page's notices, the messages that must not stop the page: an object that could
// not be made, a file that was not imported, work that goes on meanwhile (an export being written, a
// large mesh being reduced). Every module raises them here; none draws a box of its own.
//
// - `QUVO3D.notice.show (text)`: a message that stays until the user dismisses it (its close button,
//   or an Escape that no open menu or keypad took for itself). The same text twice shows once, and a long run of failures shows its first lines and
//   the count of the others, so that a project of a thousand failing objects does not bury the page.
// - `QUVO3D.notice.info (text)`: information that leaves by itself after a few seconds.
// - `QUVO3D.notice.busy (text)`: a line that stays while the work it names goes on; its handle's
//   `update (text)` says how far the work is and `end ()` takes the line away. While the box holds
//   such lines it says so (`aria-busy` "true", `data-state` "busy"); busy lines are closed by nothing
//   but their ends.
//
// The notices stand in one box in the lower right corner of the 3D view's pane, never over the panel
// column with its top bar, its menus and the row being edited, and the box lets every click through
// to what lies under it but its close button. The work going on and the information are announced
// as a status, the messages as an alert. Texts go in as text, never as markup.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});

// Not the id of this block's own script element, which the page keeps.
var BOX_ID = 'quvo-notice-box';
var MAX_LINES = 5;
var INFO_MS = 6000;
var CROSS = '<svg viewBox="0 0 16 16" width="12" height="12" aria-hidden="true" focusable="false">' +
  '<path d="M3 3l10 10M13 3L3 13" stroke="currentColor" stroke-width="2" stroke-linecap="round"/></svg>';

// Messages to dismiss, in the order they came.
var messages = [];
// Information lines: {text, timer}.
var infos = [];
// Busy lines in the order they came; each an object {text}, so that two equal texts end apart.
var busyLines = [];

function hasDismissable() {
  return messages.length > 0 || infos.length > 0;
}

// The 3D view's pane once the layout is built; before it the page itself.
function home() {
  return document.querySelector('.left-pane') || document.body;
}

function group(className, role) {
  var element = document.createElement('span');
  element.className = className;
  element.setAttribute('role', role);
  return element;
}

function box() {
  var element = document.getElementById(BOX_ID);
  if (element) return element;
  element = document.createElement('div');
  element.id = BOX_ID;
  element.className = 'quvo-notice';
  element.appendChild(group('quvo-notice-status', 'status'));
  element.appendChild(group('quvo-notice-alert', 'alert'));
  var close = document.createElement('button');
  close.type = 'button';
  close.className = 'quvo-notice-close';
  close.setAttribute('aria-label', QUVO3D.locale.text('notices.close', 'Meldungen schliessen'));
  close.setAttribute('data-text-label', 'notices.close');
  close.innerHTML = CROSS;
  close.addEventListener('click', dismiss);
  element.appendChild(close);
  return element;
}

function setLines(element, texts) {
  element.textContent = texts.join('\n');
}

function render() {
  var existing = document.getElementById(BOX_ID);
  if (!hasDismissable() && busyLines.length === 0) {
    if (existing) existing.remove();
    return;
  }
  if (!document.body) return;
  var element = existing || box();
  var parent = home();
  if (element.parentNode !== parent) parent.appendChild(element);
  element.setAttribute('data-home', parent === document.body ? 'page' : 'view');
  var status = element.querySelector('.quvo-notice-status');
  var alert = element.querySelector('.quvo-notice-alert');
  setLines(status, busyLines.map(function (line) { return line.text; }).concat(infos.map(function (line) { return line.text; })));
  var shown = messages.slice(0, MAX_LINES);
  if (messages.length > MAX_LINES) shown.push(QUVO3D.locale.text('notices.more', '… und {count} weitere', { count: messages.length - MAX_LINES }));
  setLines(alert, shown);
  // The two groups read as one list of lines, the work going on first.
  var separator = status.nextSibling !== alert ? status.nextSibling : null;
  var both = status.textContent !== '' && alert.textContent !== '';
  if (both && !separator) element.insertBefore(document.createTextNode('\n'), alert);
  if (!both && separator) separator.remove();
  var busy = busyLines.length > 0;
  element.setAttribute('aria-busy', busy ? 'true' : 'false');
  element.setAttribute('data-state', busy ? 'busy' : 'message');
  element.setAttribute('data-kind', messages.length > 0 ? 'failure' : 'information');
  element.querySelector('.quvo-notice-close').hidden = !hasDismissable();
}

function dismiss() {
  infos.forEach(function (line) { window.clearTimeout(line.timer); });
  infos = [];
  messages = [];
  render();
}

// A box the user closed starts afresh with the next notice.
function startAfresh() {
  if (!document.getElementById(BOX_ID)) {
    messages = [];
    infos = [];
  }
}

function show(text) {
  var line = String(text);
  if (!document.body) return;
  startAfresh();
  if (messages.indexOf(line) === -1) messages.push(line);
  render();
}

function info(text) {
  var line = String(text);
  if (!document.body) return;
  startAfresh();
  var entry = null;
  for (var i = 0; i < infos.length && !entry; i++) {
    if (infos[i].text === line) entry = infos[i];
  }
  if (entry) window.clearTimeout(entry.timer);
  else infos.push((entry = { text: line, timer: null }));
  entry.timer = window.setTimeout(function () {
    var at = infos.indexOf(entry);
    if (at === -1) return;
    infos.splice(at, 1);
    render();
  }, INFO_MS);
  render();
}

function busy(text) {
  var line = { text: String(text) };
  var ended = false;
  if (document.body) {
    startAfresh();
    busyLines.push(line);
    render();
  }
  return {
    update: function (next) {
      if (ended) return;
      line.text = String(next);
      if (document.body && busyLines.indexOf(line) !== -1) render();
    },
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

// Escape dismisses the messages wherever the focus is, unless a control used the key for itself.
document.addEventListener('keydown', function (event) {
  if (event.key !== 'Escape' || event.defaultPrevented || !hasDismissable()) return;
  if (document.getElementById(BOX_ID)) dismiss();
});

QUVO3D.notice = {
  show: show,
  info: info,
  busy: busy,
  dismiss: dismiss,
  // Whether a message is shown that Escape dismisses.
  dismissable: hasDismissable,
  // Moves the box into the layout once the layout has been built (notices can come before it).
  place: render,
  INFO_MS: INFO_MS,
};
