// The row actions behind a row's "X" button: delete, copy and the three per-object exports (their
// menus are the export part's). `actionButtons` gives the sub-panel's anchors; every anchor runs one
// fixed statement with itself, and the action finds its row, tab and object from there.
//
// Delete is armed by a first click (the anchor turns red and remembers it in its `data-aktiv`) and
// done by the next one, however much later; rebuilding the row disarms it. The objects that used the
// deleted one are taken before the deletion takes the vid out of their references, and are built
// again afterwards. A copy is a deep copy with a new vid, named by `copyName`, appended to the
// document and shown as the top row, selected.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var panel = (QUVO3D.panel = QUVO3D.panel || {});
var object = panel.object;

var call = QUVO3D.utils.callIfFunction;
var VIEW_RESOLUTION = 32;

var ACTIONS = [
  { className: 'delete-btn', icon: 'delete', labelKey: 'actionDelete', fallback: 'DELETE', statement: 'QUVO3D.panel.ondelete(this)' },
  { className: 'copy-btn', icon: 'copy', labelKey: 'actionCopy', fallback: 'Copy', statement: 'QUVO3D.panel.oncopy(this)' },
  { className: 'export-stl-btn', icon: 'download', labelKey: 'actionExportStl', fallback: 'Export STL', statement: 'QUVO3D.panel.showStlExportMenu(this)', menu: 'stl' },
  { className: 'export-3mf-btn', icon: 'download', labelKey: 'actionExport3mf', fallback: 'Export 3MF', statement: 'QUVO3D.panel.show3mfExportMenu(this)', menu: '3mf' },
  { className: 'export-svg-btn', icon: 'download', labelKey: 'actionExportSvg', fallback: 'Export SVG', statement: 'QUVO3D.panel.showSvgExportMenu(this)', menu: 'svg' },
];

object.actionButtons = function () {
  return ACTIONS.map(function (action) {
    // The label is the anchor's last text node: the language switch relabels it there.
    var anchor = '<a class="x-action-btn ' + action.className + '" role="button" tabindex="0"' +
      (action.menu ? ' aria-haspopup="menu"' : '') + ' onclick="' + action.statement + '">' +
      QUVO3D.icon(action.icon) + QUVO3D.utils.escHtml(object.getParamLabel(action.labelKey, action.fallback)) + '</a>';
    return action.menu ? anchor + object.exportMenu(action.menu) : anchor;
  }).join('');
};

// What an action works on: the row's vid, the context record with its app, the tab's document and
// the object; null when any of them is missing.
object.actionScope = function (element) {
  var row = element ? element.closest('.item') : null;
  var vid = row ? row.getAttribute('data-vid') : null;
  var ctx = vid !== null ? QUVO3D.get(element) : null;
  var app = ctx ? QUVO3D.utils.getAppFromCtx(ctx) : null;
  var found = app ? object.elementObject(element, vid) : null;
  if (!found) return null;
  return { vid: vid, ctx: ctx, app: app, documentValue: found.documentValue, item: found.item };
};

function couplingMessage(ctx, extra) {
  var message = { app: ctx.app, tabid: ctx.tabid, apps: ctx.apps, tabs: ctx.tabs, tabnode: ctx.tabnode };
  Object.keys(extra).forEach(function (key) { message[key] = extra[key]; });
  return message;
}

panel.ondelete = function (anchor) {
  var scope = object.actionScope(anchor);
  if (!scope) return;
  if (anchor.getAttribute('data-aktiv') !== 'true') {
    // The page styles draw an armed anchor red.
    anchor.setAttribute('data-aktiv', 'true');
    return;
  }
  var connect = scope.app.prozessconnect || {};
  var dependents = object.findDependentObjects(scope.documentValue, scope.vid);
  QUVO3D.doc.deleteObject(scope.documentValue, scope.vid);
  object.refreshAllPickers(anchor);
  call(connect.editor && connect.editor.deleteobject, couplingMessage(scope.ctx, { vid: scope.vid }));
  dependents.forEach(function (vid) { call('QUVO3D.async.requestView', scope.documentValue, vid, VIEW_RESOLUTION); });
  call(connect.panel && connect.panel.deleteobject, anchor, scope.vid);
};

panel.oncopy = function (anchor) {
  var scope = object.actionScope(anchor);
  if (!scope) return;
  var copy = QUVO3D.utils.cloneWithNewVid(scope.item);
  copy.name = object.copyName(scope.documentValue, scope.item.name);
  QUVO3D.tabfile.addobject(scope.ctx, copy);
  object.addObjectToPanel(scope.ctx, copy);
  call('QUVO3D.threem.selectObject', copy.vid);
  // Centred even when the list does not follow the selection by itself: the copy is new.
  call('QUVO3D.ui.centerActiveInList', true);
  call('QUVO3D.editor2d.refresh', scope.documentValue);
  call('QUVO3D.async.requestView', scope.documentValue, copy.vid, VIEW_RESOLUTION);
  object.refreshAllPickers(scope.ctx);
};
