// The rows of the object list by vid, for callers that look rows up once per arriving result (the
// build marks: one look per view of a project of many thousand objects), where a walk over every
// row each time would grow with the square of the project.
//
// `QUVO3D.panel.object.listRowsOf(list, vid)` gives the rows among the list's children that carry
// the vid, in list order. The index of a list is made on the first look and made again on the first
// look after its children changed: a mutation observer of the list's children says so, and its
// pending records are taken at each look, so a row added or replaced in the same task is found.
// What happens inside a row (a body made, a mark added) leaves the index as it is.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var panel = (QUVO3D.panel = QUVO3D.panel || {});
var object = panel.object;

// list -> {observer, rows: Map(vid -> [row]) or null when it must be made again}
var indexes = new WeakMap();

function indexRows(list) {
  var rows = new Map();
  var children = list.children;
  for (var i = 0; i < children.length; i++) {
    var vid = children[i].getAttribute('data-vid');
    if (vid === null || !children[i].classList.contains('item')) continue;
    if (!rows.has(vid)) rows.set(vid, []);
    rows.get(vid).push(children[i]);
  }
  return rows;
}

function indexOf(list) {
  var index = indexes.get(list);
  if (!index) {
    index = { observer: null, rows: null };
    index.observer = new MutationObserver(function () { index.rows = null; });
    index.observer.observe(list, { childList: true });
    indexes.set(list, index);
  }
  if (index.observer.takeRecords().length > 0) index.rows = null;
  if (!index.rows) index.rows = indexRows(list);
  return index;
}

object.listRowsOf = function (list, vid) {
  if (!list) return [];
  return (indexOf(list).rows.get(vid) || []).slice();
};
