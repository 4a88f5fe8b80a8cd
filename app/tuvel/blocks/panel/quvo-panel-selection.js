// Which rows are open. A row is "active" when selected and "lastactive" when it was the one before;
// both show their bodies, so two rows can be open at once. Selecting a row opens its most useful
// sub-panel (size, operands, value or move, whichever it has first), tells the views through the
// coupling table, and shows a flat object in the 2D editor (a solid closes the editor). At most one
// sub-panel of a row is open; its icon-bar button carries "marked".
//
// A row's body is made before the row opens (rows are built closed, see the row builder).
// Rows and sub-panels are found by comparing attributes, never by selectors built from a vid or key.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var panel = (QUVO3D.panel = QUVO3D.panel || {});
var object = panel.object;

var call = QUVO3D.utils.callIfFunction;
var PRIORITY_SUBPANELS = ['size', 'baseObjects', 'value', 'move'];

function childrenWithClass(list, className) {
  return Array.prototype.filter.call(list.children, function (child) { return child.classList.contains(className); });
}

function rowsOf(list) {
  return list ? childrenWithClass(list, 'item') : [];
}

// The icon-bar button or sub-panel of a row for a sub-panel key.
function byDataSub(elements, key) {
  for (var i = 0; i < elements.length; i++) {
    if (elements[i].getAttribute('data-sub') === key) return elements[i];
  }
  return null;
}

function barButtons(row) {
  return row.querySelectorAll('.icon-row .i-btn');
}

function subpanels(row) {
  return row.querySelectorAll('.subpanel[data-sub]');
}

// The row of a vid, with its body made (callers look up its fields and buttons), unless
// `withoutBody` is set.
object.findRow = function (root, vid, options) {
  object.completeRows(vid);
  var rows = (root || document).querySelectorAll('.item[data-vid]');
  for (var i = 0; i < rows.length; i++) {
    if (rows[i].getAttribute('data-vid') !== vid) continue;
    return options && options.withoutBody ? rows[i] : object.ensureRowBody(rows[i]);
  }
  return null;
};

object.findBarButton = function (row, key) {
  return row ? byDataSub(barButtons(object.ensureRowBody(row)), key) : null;
};

// The commit's and the formula editor's activation: the row becomes active without closing the
// sub-panels of either open row.
object.markRowActive = function (row) {
  if (!row || row.classList.contains('active')) return;
  object.ensureRowBody(row);
  var list = row.parentNode;
  rowsOf(list).forEach(function (other) { other.classList.remove('lastactive'); });
  rowsOf(list).forEach(function (other) {
    if (other.classList.contains('active')) {
      other.classList.remove('active');
      other.classList.add('lastactive');
    }
  });
  row.classList.add('active');
  call('QUVO3D.ui.centerActiveInList');
};

object.toggle = function (head) {
  var row = head ? object.ensureRowBody(head.closest('.item')) : null;
  if (!row) return;
  var rows = rowsOf(row.parentNode);
  rows.forEach(function (other) { other.classList.remove('lastactive'); });
  rows.forEach(function (other) {
    if (other.classList.contains('active')) {
      other.classList.remove('active');
      other.classList.add('lastactive');
    }
  });
  row.classList.add('active');
  object.openPrioritySubpanel(row);
  object.onselect(head);
  call('QUVO3D.ui.centerActiveInList');
};

object.togglesub = function (button) {
  var row = button ? button.closest('.item') : null;
  if (!row) return;
  Array.prototype.forEach.call(barButtons(row), function (other) { other.classList.remove('marked'); });
  Array.prototype.forEach.call(subpanels(row), function (sub) { sub.style.display = 'none'; });
  button.classList.add('marked');
  var sub = byDataSub(subpanels(row), button.getAttribute('data-sub'));
  if (!sub) return;
  sub.style.display = '';
  Array.prototype.forEach.call(sub.querySelectorAll('.icon-grid[data-filled="false"]'), object.fillIconGrid);
  var objectList = sub.querySelector('.objlist-container[id]');
  if (objectList) object.loadObjectList(objectList.id);
  var innercuts = sub.querySelector('.innercuts-container[id]');
  if (innercuts) object.loadInnercutsList(innercuts.id);
};

object.openPrioritySubpanel = function (row) {
  if (!row || row.querySelector('.icon-row .i-btn.marked')) return;
  for (var i = 0; i < PRIORITY_SUBPANELS.length; i++) {
    var button = object.findBarButton(row, PRIORITY_SUBPANELS[i]);
    if (button) {
      button.click();
      return;
    }
  }
};

object.onselect = function (element) {
  var ctx = QUVO3D.get(element);
  var holder = element ? element.closest('[data-vid]') : null;
  if (!ctx || !holder) return;
  var vid = holder.getAttribute('data-vid');
  var app = QUVO3D.utils.getAppFromCtx(ctx);
  var editor = app && app.prozessconnect ? app.prozessconnect.editor : null;
  if (editor) call(editor.selectobject, { app: ctx.app, tabid: ctx.tabid, apps: ctx.apps, tabs: ctx.tabs, vid: vid });

  var editor2d = QUVO3D.editor2d;
  if (!editor2d || typeof QUVO3D.is2DObjectType !== 'function') return;
  var documentValue = object.tabDocument(ctx);
  var item = documentValue ? object.findObject(documentValue, vid) : null;
  if (!item) return;
  var open = call('QUVO3D.editor2d.isOpen') === true;
  if (QUVO3D.is2DObjectType(item.type)) {
    call(open ? 'QUVO3D.editor2d.selectOnly' : 'QUVO3D.editor2d.open', documentValue, vid);
  } else if (open) {
    call('QUVO3D.editor2d.close');
  }
};

object.setActiveItem = function (vid, options) {
  var settings = options || {};
  var row = object.findRow(settings.root || document, vid);
  if (!row) return null;
  var rows = rowsOf(row.parentNode);
  rows.forEach(function (other) { other.classList.remove('lastactive'); });
  rows.forEach(function (other) {
    if (!other.classList.contains('active')) return;
    other.classList.remove('active');
    if (!settings.collapseOthers) other.classList.add('lastactive');
  });
  row.classList.add('active');
  return row;
};

panel.selectobject = function (message) {
  if (!message) return;
  var tabNode = object.tabNodeOf({ tabid: message.tabId });
  var list = tabNode ? tabNode.querySelector('#elementList') : null;
  var row = list ? object.findRow(list, message.vid) : null;
  if (!row || row.classList.contains('active')) return;
  var head = row.querySelector('.head');
  if (head) head.click();
};
