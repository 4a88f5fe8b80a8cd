// The object list from the keyboard: a tree whose items are the rows, one stop of the Tab order.
// One row holds the stop (tabindex 0; the others have none, so that a click into a row's body
// focuses nothing new): the row last focused, or the row that became active while the focus was
// elsewhere. Its ring shows on its head. On a row, ↑ and ↓ move to the row above and below, Home
// and End to the first and last row, typed letters to the next row whose name starts with them;
// Enter, Space or → open a closed row and Enter, Space or ← close an open one; → on an open row
// reaches the buttons of its head (eye, type icon, pencil, colour chip), between which ← and →
// move, ← from the first going back to the row; Delete arms the row's delete action and a second
// Delete deletes. Inside an open row Tab walks its fields and Escape goes back to the row (once a
// message on the screen is dismissed, which Escape does first). A click on a row's head puts the
// focus nowhere in the list, so that the arrows stay the page's.
//
// Tab from the list goes to what follows it and Shift+Tab to what precedes it, and coming back the
// focus lands on the stop's row (see the Tab order below).
//
// Nothing here costs anything per row: the listeners belong to the document, and a row is named
// (its object's name and type) and told open or closed when it takes the focus. Rows the list has
// not made yet are made by the first key press (see the panel), before these keys look for them.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var panel = (QUVO3D.panel = QUVO3D.panel || {});
var object = panel.object;

var call = QUVO3D.utils.callIfFunction;
var LIST_ID = 'elementList';
var PARTS = '.visibility-icon, .type-icon, .edit-icon, .color-icon';
// Letters typed within this time make one search text.
var TYPE_AHEAD_MS = 1000;

// list -> the row holding the list's tab stop
var stops = new WeakMap();
// The active row when the focus last left the list.
var activeWhenLeft = null;
var typed = { text: '', time: -Infinity };

function listOf(element) {
  var list = element && element.nodeType === 1 ? element.closest('#' + LIST_ID) : null;
  return list && list.getAttribute('role') === 'tree' ? list : null;
}

function isRow(element) {
  return Boolean(element) && element.nodeType === 1 && element.classList.contains('item') && element.firstElementChild !== null &&
    element.firstElementChild.classList.contains('head');
}

function headOf(row) {
  return row.firstElementChild;
}

// A row of the list itself (the focus target of the tree), not an element inside one.
function isListRow(list, element) {
  return isRow(element) && element.parentElement === list;
}

// The row of the list that holds the element, or null.
function rowHolding(list, element) {
  for (var node = element; node && node !== list; node = node.parentElement) {
    if (node.parentElement === list) return isRow(node) ? node : null;
  }
  return null;
}

function isOpen(row) {
  return row.classList.contains('active') || row.classList.contains('lastactive');
}

function activeRow(list) {
  var row = list.querySelector(':scope > .item.active');
  return row && isRow(row) ? row : null;
}

function sibling(row, forward) {
  var next = forward ? row.nextElementSibling : row.previousElementSibling;
  while (next && !isRow(next)) next = forward ? next.nextElementSibling : next.previousElementSibling;
  return next;
}

function endRow(list, last) {
  var row = last ? list.lastElementChild : list.firstElementChild;
  return row && !isRow(row) ? sibling(row, !last) : row;
}

function setStop(list, row) {
  var old = stops.get(list);
  if (old === row) return;
  if (old) old.removeAttribute('tabindex');
  row.setAttribute('tabindex', '0');
  stops.set(list, row);
}

// After the rows were built again: the stop goes to the active row, else to the row of the same
// object as before, else to the first row.
object.settleTabStop = function (list) {
  if (!list) return;
  var old = stops.get(list);
  if (old && old.parentElement === list) return;
  stops.delete(list);
  var row = activeRow(list);
  if (!row && old) row = object.listRowsOf(list, old.getAttribute('data-vid'))[0] || null;
  if (!row) row = endRow(list, false);
  if (row) setStop(list, row);
};

// What a screen reader says of a row: the object's name and its type, and whether it is open.
function describe(row) {
  var title = headOf(row).querySelector('.title');
  var name = title ? title.textContent : '';
  var type = object.getTypeLabel(row.getAttribute('data-type') || '');
  row.setAttribute('aria-label', name !== '' ? name + ', ' + type : type);
  row.setAttribute('aria-expanded', String(isOpen(row)));
}

function focusRow(list, row) {
  describe(row);
  setStop(list, row);
  row.focus({ preventScroll: true });
  call('QUVO3D.ui.revealInList', headOf(row));
}

// ---- opening, closing, the head's buttons ----

function openRow(row) {
  object.toggle(headOf(row));
  describe(row);
}

function closeRow(row) {
  row.classList.remove('active');
  row.classList.remove('lastactive');
  describe(row);
}

function headParts(head) {
  return Array.prototype.filter.call(head.querySelectorAll(PARTS), function (part) {
    return part.getClientRects().length > 0;
  });
}

// Arms the row's delete action with the focus on it, or, when it is armed and has the focus,
// deletes; then the focus goes to the row that took the deleted one's place.
function deleteKey(list, row, target) {
  var anchor = object.findRow(list, row.getAttribute('data-vid')).querySelector('.x-action-buttons .delete-btn');
  if (!anchor) return;
  if (target !== anchor) {
    if (!isOpen(row)) openRow(row);
    var button = object.findBarButton(row, 'X');
    if (button) object.togglesub(button);
    anchor.focus({ preventScroll: true });
    if (anchor.getAttribute('data-aktiv') !== 'true') anchor.click();
    call('QUVO3D.ui.revealInList', anchor);
    return;
  }
  var index = Array.prototype.indexOf.call(list.children, row);
  anchor.click();
  if (row.isConnected) return;
  object.completeRows();
  var next = list.children[Math.min(index, list.children.length - 1)] || null;
  if (next && !isRow(next)) next = sibling(next, false) || sibling(next, true);
  if (next) focusRow(list, next);
}

// The next row from `row` on (after it, when `skipOwn`), going round, whose name starts with the
// text; null when none does.
function rowNamed(list, row, text, skipOwn) {
  var wanted = text.toLocaleLowerCase();
  var start = skipOwn ? sibling(row, true) || endRow(list, false) : row;
  var candidate = start;
  do {
    var title = headOf(candidate).querySelector('.title');
    if (title && title.textContent.toLocaleLowerCase().indexOf(wanted) === 0) return candidate;
    candidate = sibling(candidate, true) || endRow(list, false);
  } while (candidate && candidate !== start);
  return null;
}

function typeAhead(list, row, event) {
  var again = event.timeStamp - typed.time < TYPE_AHEAD_MS;
  typed.text = again ? typed.text + event.key : event.key;
  typed.time = event.timeStamp;
  // One letter typed again walks the rows of that letter; more letters refine the current one.
  var repeated = typed.text.length > 1 && typed.text.split('').every(function (letter) { return letter === event.key; });
  var found = rowNamed(list, row, repeated ? event.key : typed.text, !again || repeated);
  if (found) focusRow(list, found);
}

// ---- the keys ----

function onRowKey(list, row, event) {
  var head = headOf(row);
  var target = null;
  switch (event.key) {
    case 'ArrowDown': target = sibling(row, true); break;
    case 'ArrowUp': target = sibling(row, false); break;
    case 'Home': target = endRow(list, false); break;
    case 'End': target = endRow(list, true); break;
    case 'ArrowRight':
      if (!isOpen(row)) openRow(row);
      else if (headParts(head).length > 0) headParts(head)[0].focus();
      break;
    case 'ArrowLeft':
      if (isOpen(row)) closeRow(row);
      break;
    case 'Enter':
    case ' ':
      if (event.repeat) break;
      if (isOpen(row)) closeRow(row);
      else openRow(row);
      break;
    case 'Delete':
      deleteKey(list, row, row);
      break;
    default:
      if (event.key.length !== 1) return false;
      typeAhead(list, row, event);
  }
  if (target) focusRow(list, target);
  return true;
}

function onPartKey(list, part, event) {
  var row = part.parentElement.parentElement;
  var parts = headParts(headOf(row));
  var at = parts.indexOf(part);
  var target = null;
  switch (event.key) {
    case 'ArrowRight': target = parts[at + 1] || null; break;
    case 'ArrowLeft': target = at > 0 ? parts[at - 1] : row; break;
    case 'Home': target = parts[0]; break;
    case 'End': target = parts[parts.length - 1]; break;
    case 'ArrowDown':
    case 'ArrowUp': target = sibling(row, event.key === 'ArrowDown'); break;
    case 'Escape': target = row; break;
    case 'Delete': deleteKey(list, row, part); break;
    default: return false;
  }
  if (target && isListRow(list, target)) focusRow(list, target);
  else if (target) target.focus();
  return true;
}

document.addEventListener('keydown', function (event) {
  if (event.defaultPrevented || event.altKey || event.ctrlKey || event.metaKey) return;
  // A message on the screen takes Escape first: it goes, and the focus stays.
  if (event.key === 'Escape' && call('QUVO3D.notice.dismissable')) return;
  var target = event.target;
  var list = listOf(target);
  if (!list) return;
  var handled = false;
  // Shift goes with typed capitals only: Shift+Tab and the like are the browser's.
  var plain = !event.shiftKey || event.key.length === 1;
  if (isListRow(list, target) && plain) {
    handled = onRowKey(list, target, event);
  } else if (target.matches(PARTS) && target.parentElement.classList.contains('head') &&
      isListRow(list, target.parentElement.parentElement) && plain) {
    handled = onPartKey(list, target, event);
  } else if (event.key === 'Escape' || (event.key === 'Delete' && target.matches('.x-action-buttons .delete-btn'))) {
    var row = rowHolding(list, target);
    if (!row) return;
    if (event.key === 'Escape') focusRow(list, row);
    else deleteKey(list, row, target);
    handled = true;
  }
  if (handled) event.preventDefault();
});

// ---- the Tab order ----
//
// Tab across the list's bounds is moved here, not by the browser: the browser looks for the next
// control through every element of the list, and in a list of many thousands of rows, most of them
// not laid out while out of sight, that search holds the page for seconds. So the focus coming from
// outside lands on the stop's row, and it leaves the list from a row or its body straight to what
// follows or precedes the list; within a row, and between controls outside the list, the browser
// moves it. With no focus anywhere (after a click on no control, or at the start) a Tab goes from
// the place last pressed or left, or from the page's start or end.

var TABBABLE = 'a[href], button, input, select, textarea, summary, iframe, [tabindex], [contenteditable]';
// The place a Tab goes from when no control has the focus: the element last pressed or left (but
// not the control a press takes the focus from, nor a press the page kept for itself).
var lastPlace = null;
var pressing = false;

function tabbable(element) {
  if (!element.matches(TABBABLE) || element.tabIndex < 0 || element.matches(':disabled, input[type="hidden"]')) return false;
  if (element.isContentEditable === false && element.matches('[contenteditable]') && !element.hasAttribute('tabindex')) return false;
  if (element.closest('[inert]')) return false;
  return element.checkVisibility ? element.checkVisibility({ visibilityProperty: true }) : element.getClientRects().length > 0;
}

// The element after (before) the node in the document's order; after: past the node's own
// content when `skipInside`.
function nextElement(node, skipInside) {
  if (!skipInside && node.firstElementChild) return node.firstElementChild;
  for (; node; node = node.parentElement) {
    if (node.nextElementSibling) return node.nextElementSibling;
  }
  return null;
}

function previousElement(node) {
  var previous = node.previousElementSibling;
  if (!previous) return node.parentElement;
  while (previous.lastElementChild) previous = previous.lastElementChild;
  return previous;
}

// The first control after (before) `from` that Tab reaches, the list standing for its stop: the
// list itself when that comes first; null when there is none. From the list, its content is passed.
function seek(list, from, forward) {
  var node = forward ? nextElement(from, from === list) : previousElement(from);
  while (node) {
    if (node === list || (!forward && list.contains(node))) return endRow(list, false) ? list : seek(list, list, forward);
    if (tabbable(node)) return node;
    node = forward ? nextElement(node, false) : previousElement(node);
  }
  return null;
}

// The last control of the page that Shift+Tab reaches, the list standing for its stop.
function seekFromEnd(list) {
  var edge = document.documentElement;
  while (edge.lastElementChild) edge = edge.lastElementChild;
  if (list.contains(edge)) return list;
  return tabbable(edge) ? edge : seek(list, edge, false);
}

// The controls of the row that Tab reaches, in order: the row itself and its body's fields.
function rowControls(row) {
  return [row].concat(Array.prototype.filter.call(row.querySelectorAll(TABBABLE), tabbable));
}

// Where Tab goes from `from` inside the row: a control of the row (the browser's to move to), or
// past the list's bound.
function tabFromRow(list, row, from, forward) {
  var controls = rowControls(row);
  var at = -1;
  for (var i = 0; i < controls.length; i++) {
    var place = controls[i] === from ? 0 : from.compareDocumentPosition(controls[i]);
    if (place === 0 || (place & Node.DOCUMENT_POSITION_PRECEDING)) at = i;
  }
  var own = controls[forward ? at + 1 : (controls[at] === from ? at - 1 : at)];
  return own ? { control: own } : { control: seek(list, list, forward), across: true };
}

function enterList(list) {
  var active = activeRow(list);
  if (active && active !== activeWhenLeft) setStop(list, active);
  object.settleTabStop(list);
  var row = stops.get(list);
  if (row) focusRow(list, row);
}

function focusControl(list, control) {
  if (control === list) enterList(list);
  else if (isListRow(list, control)) focusRow(list, control);
  else control.focus();
}

document.addEventListener('keydown', function (event) {
  if (event.key !== 'Tab' || event.defaultPrevented || event.altKey || event.ctrlKey || event.metaKey) return;
  var list = document.getElementById(LIST_ID);
  if (!list || list.getAttribute('role') !== 'tree') return;
  var forward = !event.shiftKey;
  var focused = document.activeElement;
  var nowhere = !focused || focused === document.body || focused === document.documentElement;
  var from = nowhere ? (lastPlace && lastPlace.isConnected ? lastPlace : null) : focused;
  var row = from && listOf(from) === list ? rowHolding(list, from) : null;
  if (!row && from && list.contains(from)) return;
  var goal;
  if (row) {
    var step = tabFromRow(list, row, from, forward);
    // Within the row the browser moves the focus, but from no focus at all it might search the page.
    if (!step.across && !nowhere) return;
    goal = step.control;
  } else if (from) {
    goal = seek(list, from, forward);
    if (goal !== list && !nowhere) return;
  } else {
    goal = forward ? seek(list, document.documentElement, true) : seekFromEnd(list);
  }
  // From no focus past the last (before the first) control the Tab goes round, as the browser's
  // own search from the page's start (end) would.
  if (!goal && nowhere && from) goal = forward ? seek(list, document.documentElement, true) : seekFromEnd(list);
  if (!goal) return;
  event.preventDefault();
  focusControl(list, goal);
}, true);

document.addEventListener('focusin', function (event) {
  var list = listOf(event.target);
  if (!list) return;
  var row = rowHolding(list, event.target);
  if (!row) return;
  setStop(list, row);
  if (row === event.target) describe(row);
});

document.addEventListener('pointerdown', function () {
  pressing = true;
  window.setTimeout(function () { pressing = false; }, 0);
}, true);

// A press the page keeps for itself (a keypad's keys) moves the place as little as the focus.
window.addEventListener('mousedown', function (event) {
  if (!event.defaultPrevented) lastPlace = event.target;
});

// A press of the pointer on a row's head leaves the keyboard's focus with the page, not on the
// row: the arrows then nudge in the 2D editor the object that the click selected, as they do after
// a click on its outline.
document.addEventListener('mousedown', function (event) {
  var list = listOf(event.target);
  var row = list ? rowHolding(list, event.target) : null;
  if (!row || !headOf(row).contains(event.target)) return;
  event.preventDefault();
  var active = document.activeElement;
  if (active && active !== document.body && typeof active.blur === 'function') active.blur();
  lastPlace = event.target;
});

document.addEventListener('focusout', function (event) {
  if (!pressing) lastPlace = event.target;
  var list = listOf(event.target);
  if (list && !listOf(event.relatedTarget)) activeWhenLeft = activeRow(list);
});
