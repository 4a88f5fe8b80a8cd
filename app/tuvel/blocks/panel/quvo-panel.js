// The object panel `QUVO3D.panel`: the open document of a tab as the list `#elementList`, one row per
// object, newest first. The list keeps no state beyond its elements and the rows it has still to
// make (below): `init` and `refresh` rebuild it whole from the document (refresh keeps only which
// row was active), rows closed and their bodies made when first opened or looked up (see the row
// builder); `addobject` puts one new row on top, `deleteobject` rebuilds the rows after a deletion,
// keeping the open ones open, and `updateobject` writes a value into a row's field. After a rebuild
// the 3D view learns the document order (it decides which of two coinciding faces shows).
//
// The rows are built by `panel.object.generate` (row builder), selected by the functions of the
// selection part, and commit through `panel.oninput`; the parts of this block follow this file.
//
// A rebuild makes the first FIRST_ROWS rows (the top of the list, which is what the user sees) at
// once and the rest in the following tasks, ROWS_PER_TASK at a time, so that opening a project of
// tens of thousands of objects does not hold the page for seconds. Every object is completed from
// its defaults at once all the same (the stored document does not depend on how far the rows are).
// Rows not made yet are made at once (`panel.object.completeRows`) when a row is looked up (up to
// that row) and when the user presses a key or lets go of a pointer anywhere (all of them); the
// build marks and the views need no row, since a row is made from the document and the marks as
// they are when it is made.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var panel = (QUVO3D.panel = QUVO3D.panel || {});
panel.object = panel.object || {};

var call = QUVO3D.utils.callIfFunction;

// The tab node of a context record: its own, else the element carrying its tab id.
function tabNodeOf(ctx) {
  if (!ctx) return null;
  if (ctx.tabnode) return ctx.tabnode;
  var nodes = document.querySelectorAll('[data-quvo3d-tab]');
  for (var i = 0; i < nodes.length; i++) {
    if (nodes[i].getAttribute('data-quvo3d-tab') === ctx.tabid) return nodes[i];
  }
  return null;
}

// The open document of a context record's tab, when it has an object list.
function documentOf(ctx) {
  var tab = ctx ? QUVO3D.utils.getTabFromCtx(ctx) : null;
  return tab && tab.file && Array.isArray(tab.file.objects) ? tab.file : null;
}

// What an element of a row edits: its context record, the tab's document and the object named by
// the element's `data-vid` (or the given vid); null when any of them is missing.
function elementObject(element, vid) {
  var ctx = element ? QUVO3D.get(element) : null;
  var documentValue = ctx && ctx.tabnode ? documentOf(ctx) : null;
  var item = documentValue ? panel.object.findObject(documentValue, vid === undefined ? element.getAttribute('data-vid') : vid) : null;
  return item ? { ctx: ctx, documentValue: documentValue, item: item } : null;
}

panel.object.tabNodeOf = tabNodeOf;
panel.object.tabDocument = documentOf;
panel.object.elementObject = elementObject;

var FIRST_ROWS = 500;
var ROWS_PER_TASK = 1000;

// The rows of the last rebuild still to be made: {list, objects, next (the index of the next object,
// counting down), rows (the closed-row builder), timer}, or null.
var unbuilt = null;

// Makes up to `count` more rows, and stops after the row of `untilVid` when one is given.
function buildRows(job, count, untilVid) {
  var fragment = document.createDocumentFragment();
  var found = false;
  for (var made = 0; job.next >= 0 && made < count && !found; job.next--) {
    var item = job.objects[job.next];
    var row = job.rows.row(item);
    if (row) {
      fragment.appendChild(row);
      made++;
      found = untilVid !== undefined && item.vid === untilVid;
    }
  }
  job.list.appendChild(fragment);
  if (job.next < 0 && unbuilt === job) unbuilt = null;
}

function buildLater(job) {
  job.timer = window.setTimeout(function () {
    if (unbuilt !== job) return;
    buildRows(job, ROWS_PER_TASK);
    if (unbuilt === job) buildLater(job);
  }, 0);
}

function dropUnbuilt() {
  if (unbuilt) window.clearTimeout(unbuilt.timer);
  unbuilt = null;
}

// Makes the rows not made yet, or (with a vid) those up to that vid's row; the rest follow as planned.
panel.object.completeRows = function (untilVid) {
  var job = unbuilt;
  if (!job) return;
  window.clearTimeout(job.timer);
  buildRows(job, Infinity, typeof untilVid === 'string' ? untilVid : undefined);
  if (unbuilt === job) buildLater(job);
};

function completeAllRows() {
  panel.object.completeRows();
}

// A press is let go first: the rows made now push down what lies below the list (the attachments),
// and at the press's start that would move the control from under the pointer before the click.
document.addEventListener('pointerup', completeAllRows, true);
document.addEventListener('keydown', completeAllRows, true);

// Builds the rows and replaces the list's content; returns false when there was nothing to build.
function rebuild(ctx) {
  var tabNode = tabNodeOf(ctx);
  var list = tabNode ? tabNode.querySelector('#elementList') : null;
  if (!list) return false;
  panel.object.initColorClipboard(list);
  panel.object.initHeadClicks(list);
  var documentValue = documentOf(ctx);
  if (!documentValue) return false;
  // The floating parts of the old rows (a chip's menu of parameters, a formula's result) go with them.
  Array.prototype.forEach.call(document.querySelectorAll('.expression-context-menu'), function (menu) {
    call('QUVO3D.panel.object.closeContextMenu', menu);
  });
  call('QUVO3D.panel.object.hideExpressionResult');
  dropUnbuilt();
  var rows = new panel.object.generate.ClosedRows();
  documentValue.objects.forEach(function (item) { rows.complete(item); });
  list.textContent = '';
  var job = { list: list, objects: documentValue.objects.slice(), next: documentValue.objects.length - 1, rows: rows, timer: null };
  unbuilt = job;
  buildRows(job, FIRST_ROWS);
  if (unbuilt === job) buildLater(job);
  panel.object.settleTabStop(list);
  call('QUVO3D.threem.setDepthOrder', documentValue.objects.map(function (item) { return item ? item.vid : undefined; }));
  return list;
}

panel.init = function (ctx) {
  panel.object.initNumberCommaNormalization();
  panel.object.initNumberFieldRecovery();
  var list = rebuild(ctx);
  if (!list) return;
  call('QUVO3D.panel.object.initExpressionInputs', list, { activate: false });
  call('QUVO3D.panel.attachments.init', ctx);
  call('QUVO3D.docnav.renderBar');
};

panel.refresh = function (ctx) {
  var tabNode = tabNodeOf(ctx);
  var active = tabNode ? tabNode.querySelector('#elementList .item.active') : null;
  var activeVid = active ? active.getAttribute('data-vid') : null;
  var list = rebuild(ctx);
  if (!list) return;
  if (activeVid !== null) {
    var row = panel.object.findRow(list, activeVid);
    if (row) row.classList.add('active');
  }
  call('QUVO3D.panel.object.initExpressionInputs', list, { activate: false });
  call('QUVO3D.panel.attachments.refresh', ctx);
  call('QUVO3D.docnav.renderBar');
  window.requestAnimationFrame(function () { call('QUVO3D.ui.centerActiveInList'); });
};

function insertRow(list, ctx, item) {
  var holder = document.createElement('ul');
  holder.innerHTML = panel.object.generate(item, ctx);
  var row = holder.firstElementChild;
  if (!row) return;
  panel.object.initHeadClicks(list);
  list.insertBefore(row, list.firstElementChild);
  panel.object.settleTabStop(list);
  panel.object.setActiveItem(item.vid, { root: list, collapseOthers: true });
  panel.object.openPrioritySubpanel(row);
  var head = row.querySelector('.head');
  if (head) panel.object.onselect(head);
  call('QUVO3D.ui.centerActiveInList');
  call('QUVO3D.panel.object.initExpressionInputs', row);
}

panel.object.addObjectToPanel = function (ctx, item) {
  var tabNode = tabNodeOf(ctx);
  var list = tabNode ? tabNode.querySelector('#elementList') : null;
  if (list && item) insertRow(list, ctx, item);
};

panel.addobject = function (element, item) {
  panel.object.addObjectToPanel(QUVO3D.get(element), item);
};

// Which rows are open and which sub-panel each shows: [{vid, state ("active" or "lastactive"),
// sub}].
function openRows(list) {
  return Array.prototype.filter.call(list.children, function (row) {
    return row.classList.contains('active') || row.classList.contains('lastactive');
  }).map(function (row) {
    var marked = row.querySelector('.icon-row .i-btn.marked');
    return { vid: row.getAttribute('data-vid'), state: row.classList.contains('active') ? 'active' : 'lastactive',
      sub: marked ? marked.getAttribute('data-sub') : null };
  });
}

// A deletion changes other objects too (their references, and the formulas that named a deleted
// parameter now hold its value), so every row is built again from the document: no formula line,
// chip or keypad may still offer the deleted vid. The rows that were open stay open on the same
// sub-panels.
panel.deleteobject = function (element, vid) {
  var ctx = QUVO3D.get(element);
  var tabNode = tabNodeOf(ctx);
  var list = tabNode ? tabNode.querySelector('#elementList') : null;
  if (!list) return;
  var open = openRows(list).filter(function (entry) { return entry.vid !== vid; });
  var rebuilt = rebuild(ctx);
  if (!rebuilt) return;
  open.forEach(function (entry) {
    var row = panel.object.findRow(rebuilt, entry.vid);
    if (!row) return;
    row.classList.add(entry.state);
    var button = entry.sub !== null ? panel.object.findBarButton(row, entry.sub) : null;
    if (button) panel.object.togglesub(button);
  });
  call('QUVO3D.panel.object.initExpressionInputs', rebuilt, { activate: false });
  call('QUVO3D.panel.attachments.refresh', ctx);
};

panel.updateobject = function (message) {
  if (!message) return;
  var tabNode = tabNodeOf({ tabid: message.tabId });
  var pane = tabNode ? tabNode.querySelector('.right-pane') : null;
  if (!pane) return;
  // The row's fields are there once it has its body.
  panel.object.findRow(pane, message.vid);
  var holders = pane.querySelectorAll('[data-vid]');
  for (var i = 0; i < holders.length; i++) {
    if (holders[i].getAttribute('data-vid') !== message.vid) continue;
    var fields = holders[i].querySelectorAll('[data-key]');
    for (var j = 0; j < fields.length; j++) {
      if (fields[j].getAttribute('data-key') !== message.key) continue;
      if (fields[j].value !== undefined) {
        fields[j].value = message.value;
      } else {
        fields[j].textContent = message.value;
      }
      return;
    }
  }
};
