// The object list from the keyboard: a tree whose items are the rows, one stop of the Tab order.
// One row holds the stop (tabindex 0; the others have none, so that a click into a row's body
// focuses nothing new): the row last focused, or the row that became active while the focus was
// elsewhere. Its ring shows on its head. On a row, ↑ and ↓ move to the row above and below, Home
// and End to the first and last row, typed letters to the next row whose name starts with them;
// Enter, Space or → open a closed row and Enter, Space or ← close an open one; → on an open row
// reaches the buttons of its head (eye, type icon, pencil, colour chip), between which ← and →
// move, ← from the first going back to the row; Delete arms the row's delete action and a second
// Delete deletes. Inside an open row Tab walks its fields and Escape goes back to the row.
//
// Tab from the list goes to what follows it and Shift+Tab to what precedes it, and coming back the
// focus lands on the stop's row: while the Tab key moves the focus, the bodies of the open rows
// other than the one the focus is in are inert, so that the browser's own Tab order passes them.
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

var inertBodies = [];

function releaseBodies() {
  inertBodies.forEach(function (body) { body.inert = false; });
  inertBodies = [];
}

// While Tab moves the focus the open rows' bodies are inert but for the row the focus is in; the
// focus coming from outside then lands on the stop's row, and it leaves the list from a row or its
// body straight to what follows or precedes the list.
document.addEventListener('keydown', function (event) {
  if (event.key !== 'Tab' || event.altKey || event.ctrlKey || event.metaKey) return;
  var list = document.getElementById(LIST_ID);
  if (!list || list.getAttribute('role') !== 'tree') return;
  var own = listOf(event.target) === list ? rowHolding(list, event.target) : null;
  if (!own) {
    var active = activeRow(list);
    if (active && active !== activeWhenLeft) setStop(list, active);
  }
  releaseBodies();
  Array.prototype.forEach.call(list.querySelectorAll(':scope > .item.active > .body, :scope > .item.lastactive > .body'), function (body) {
    if (body.parentElement === own) return;
    body.inert = true;
    inertBodies.push(body);
  });
  if (inertBodies.length > 0) window.setTimeout(releaseBodies, 0);
}, true);

document.addEventListener('focusin', function (event) {
  releaseBodies();
  var list = listOf(event.target);
  if (!list) return;
  var row = rowHolding(list, event.target);
  if (!row) return;
  setStop(list, row);
  if (row === event.target) describe(row);
});

document.addEventListener('focusout', function (event) {
  var list = listOf(event.target);
  if (list && !listOf(event.relatedTarget)) activeWhenLeft = activeRow(list);
});
