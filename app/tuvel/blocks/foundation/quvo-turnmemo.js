// What the requests of one regeneration share: opening or regenerating a project asks for the view
// of every object in one go, and each request needs the same solved copy, the same engine text and
// the same lookups of the same document. `QUVO3D.turnMemo.get(document, name, compute)` computes
// such a value once and hands the same value to every later request of the same turn of the page's
// event loop, as long as the document's state is unchanged; the next turn computes afresh, so an edit
// made later is always seen.
//
// The state of a document is its `lastmodify` stamp (every field write and added object sets it) with
// the lengths of its object and attachment lists, and the field writer `QUVO3D.tabfile` drops what
// is kept for a document it writes to (`forget`), so that two edits within one millisecond are told
// apart as well. Any other change within one turn that changes none of these is not seen by requests
// of the same turn, which is why nothing is kept beyond it.
//
// `QUVO3D.turnMemo.objectByVid(document, vid)` is the first object with that vid, from an index that
// is built once per turn and state, so that n requests cost n lookups instead of n scans.
//
// Part of the helper element "quvo-utils", so it also loads in the geometry worker: it defines
// functions only and touches no page state.

var globalScope = typeof window !== 'undefined' ? window : self;
var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});

// document -> {state, values: Map(name -> value)}
var memo = new Map();
var clearScheduled = false;

function listLength(value) {
  return Array.isArray(value) ? value.length : -1;
}

function stateOf(documentValue) {
  return String(documentValue.lastmodify) + '|' + listLength(documentValue.objects) + '|' + listLength(documentValue.attachments);
}

function scheduleClear() {
  if (clearScheduled) return;
  clearScheduled = true;
  Promise.resolve().then(function () {
    clearScheduled = false;
    memo.clear();
  });
}

function get(documentValue, name, compute) {
  if (!documentValue || typeof documentValue !== 'object') return compute(documentValue);
  var state = stateOf(documentValue);
  var entry = memo.get(documentValue);
  if (!entry || entry.state !== state) {
    entry = { state: state, values: new Map() };
    memo.set(documentValue, entry);
    scheduleClear();
  }
  if (!entry.values.has(name)) entry.values.set(name, compute(documentValue));
  return entry.values.get(name);
}

function indexOf(documentValue) {
  var index = new Map();
  var objects = Array.isArray(documentValue.objects) ? documentValue.objects : [];
  for (var i = 0; i < objects.length; i++) {
    var object = objects[i];
    if (object && !index.has(object.vid)) index.set(object.vid, object);
  }
  return index;
}

function objectByVid(documentValue, vid) {
  if (!documentValue || typeof documentValue !== 'object') return null;
  var found = get(documentValue, 'objectIndex', indexOf).get(vid);
  return found === undefined ? null : found;
}

function forget(documentValue) {
  memo.delete(documentValue);
}

QUVO3D.turnMemo = { get: get, objectByVid: objectByVid, forget: forget };
