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
// Requests that belong together but go out over several tasks (the views of a large project) share
// the values of their first turn: `hold(document)` keeps what is kept for the document beyond the
// end of the turn, while its state stays the same and no write drops it, until the function it
// returns is called.
//
// `QUVO3D.turnMemo.objectByVid(document, vid)` is the first object with that vid. Results of a
// project's views arrive one per task, each asking for its object, so this index outlives the turn:
// it keeps each vid's position in the list and checks on every hit that the object there still
// carries the vid. A list that was replaced, grew, shrank or was written to (the state above) is
// indexed afresh; an object replaced in place is found at its position; a vid that is not found,
// or no longer at its position, is looked up in a fresh index once per turn. So n requests in n
// tasks cost n lookups instead of n scans.
//
// Part of the helper element "quvo-utils", so it also loads in the geometry worker: it defines
// functions only and touches no page state.

var globalScope = typeof window !== 'undefined' ? window : self;
var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});

// document -> {state, values: Map(name -> value)}
var memo = new Map();
var clearScheduled = false;
// document -> number of holds
var held = new Map();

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
    Array.from(memo.keys()).forEach(function (documentValue) {
      if (!held.has(documentValue)) memo.delete(documentValue);
    });
  });
}

function hold(documentValue) {
  held.set(documentValue, (held.get(documentValue) || 0) + 1);
  var released = false;
  return function release() {
    if (released) return;
    released = true;
    var count = held.get(documentValue) - 1;
    if (count > 0) held.set(documentValue, count);
    else held.delete(documentValue);
    scheduleClear();
  };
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

// document -> {objects (the list indexed), state, positions: Map(vid -> position)}
var indexes = new WeakMap();

function listOf(documentValue) {
  return Array.isArray(documentValue.objects) ? documentValue.objects : [];
}

function freshIndex(documentValue) {
  var objects = listOf(documentValue);
  var positions = new Map();
  for (var i = 0; i < objects.length; i++) {
    var object = objects[i];
    if (object && !positions.has(object.vid)) positions.set(object.vid, i);
  }
  var index = { objects: objects, state: stateOf(documentValue), positions: positions };
  indexes.set(documentValue, index);
  return index;
}

function currentIndex(documentValue) {
  var index = indexes.get(documentValue);
  if (index && index.objects === listOf(documentValue) && index.state === stateOf(documentValue)) return index;
  return freshIndex(documentValue);
}

// The object at the vid's indexed position when it still carries the vid, else undefined.
function objectAt(index, vid) {
  var position = index.positions.get(vid);
  if (position === undefined) return undefined;
  var object = index.objects[position];
  return object && object.vid === vid ? object : undefined;
}

function objectByVid(documentValue, vid) {
  if (!documentValue || typeof documentValue !== 'object') return null;
  var found = objectAt(currentIndex(documentValue), vid);
  if (found === undefined) found = objectAt(get(documentValue, 'objectIndex', freshIndex), vid);
  return found === undefined ? null : found;
}

function forget(documentValue) {
  memo.delete(documentValue);
  indexes.delete(documentValue);
}

QUVO3D.turnMemo = { get: get, hold: hold, objectByVid: objectByVid, forget: forget };
