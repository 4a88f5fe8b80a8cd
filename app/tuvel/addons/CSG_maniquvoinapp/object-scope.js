// What the geometry tool is handed for the build of one object: a document that holds only what that
// build reads, `QUVO3D.engineScope.scopeText(request, vid)`. Opening a project asks for every
// object's view at once, and a request that carried the whole project for each of them would make
// the memory and the work of the page, the shell and the tool grow with the number of objects times
// the project's size; the view of one of 5,000 cubes needs that cube alone.
//
// The scope keeps the document's own members and, of its lists, in their order: every object whose
// vid the build can reach, and every attachment such an object names. What an object reaches is
// read from every text in it, at any depth, as the engine may read it: the text itself, an
// expression's body ("=" and the blanks after it left out), each option of a choice list ("|" between
// options, "*" before the chosen one) and the vid of each placeholder ("{{vid}}", "{{vid|digits}}"),
// then from the objects so reached, and so on. Reading more than the engine follows costs only a
// few more objects; nested projects are attachments and go whole. All records of a vid go, so the
// first stays the first.
//
// The engine stacks flat objects by their place among the document's flat objects; a flat object of
// the scope carries that place as `_flatLayer` (on a copy of its record), so its plate lies where
// it lies in the whole document. The text and SVG rings of the working document are written into
// the text, as the tool is handed text only. "_all_" is the whole document.
//
// The request of a document state (engine-requests.js) keeps the index of its lists and the names of
// each object, so the views of n objects cost time in proportion to what their builds read.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});

var PLACEHOLDER = /\{\{([^}]+)\}\}/g;
var EXPRESSION_START = /^=[ \t\n\r]*/;

function isText(value) {
  return typeof value === 'string' && value !== '';
}

function listOf(documentValue, key) {
  return documentValue && Array.isArray(documentValue[key]) ? documentValue[key] : [];
}

// Every name a text may stand for, as described above.
function namesInText(text, add) {
  add(text);
  if (text.charAt(0) === '=') add(text.replace(EXPRESSION_START, ''));
  if (text.indexOf('|') !== -1) {
    text.split('|').forEach(function (option) { add(option.charAt(0) === '*' ? option.slice(1) : option); });
  }
  if (text.indexOf('{{') === -1) return;
  var match;
  PLACEHOLDER.lastIndex = 0;
  while ((match = PLACEHOLDER.exec(text)) !== null) add(match[1].split('|')[0]);
}

// The names an object's texts may stand for. Typed arrays (rings, grey grids) hold no text.
function namesIn(value, add) {
  if (typeof value === 'string') namesInText(value, add);
  else if (Array.isArray(value)) value.forEach(function (item) { namesIn(item, add); });
  else if (value && typeof value === 'object' && !ArrayBuffer.isView(value)) {
    Object.keys(value).forEach(function (key) { namesIn(value[key], add); });
  }
}

// The index of a working document: the records of each vid in list order, the attachments of each
// vid, each object's place among the flat objects before it, and each object's names (made when
// first asked for).
function indexOf(working) {
  var objects = listOf(working, 'objects');
  var byVid = new Map();
  var flatBefore = new Map();
  var flatCount = 0;
  objects.forEach(function (object, position) {
    if (!object || typeof object !== 'object') return;
    var vid = object.vid;
    if (!byVid.has(vid)) byVid.set(vid, []);
    byVid.get(vid).push(position);
    if (!isText(vid)) return;
    if (!flatBefore.has(vid)) flatBefore.set(vid, flatCount);
    if (QUVO3D.is2DObjectType(object.type)) flatCount++;
  });
  var attachments = new Map();
  listOf(working, 'attachments').forEach(function (attachment, position) {
    if (!attachment || typeof attachment !== 'object') return;
    if (!attachments.has(attachment.vid)) attachments.set(attachment.vid, []);
    attachments.get(attachment.vid).push(position);
  });
  return { byVid: byVid, flatBefore: flatBefore, attachments: attachments, names: new WeakMap() };
}

function namesOf(index, object) {
  var names = index.names.get(object);
  if (!names) {
    names = new Set();
    namesIn(object, function (name) { if (name !== '') names.add(name); });
    index.names.set(object, names);
  }
  return names;
}

// The places of the objects and attachments the build of `vid` reads, each list in order.
function reachedPlaces(working, index, vid) {
  var objects = listOf(working, 'objects');
  var objectPlaces = new Set();
  var attachmentPlaces = new Set();
  var seen = new Set([vid]);
  var queue = [vid];
  for (var i = 0; i < queue.length; i++) {
    (index.byVid.get(queue[i]) || []).forEach(function (position) {
      if (objectPlaces.has(position)) return;
      objectPlaces.add(position);
      namesOf(index, objects[position]).forEach(function (name) {
        (index.attachments.get(name) || []).forEach(function (place) { attachmentPlaces.add(place); });
        if (!seen.has(name) && index.byVid.has(name)) {
          seen.add(name);
          queue.push(name);
        }
      });
    });
  }
  var ascending = function (a, b) { return a - b; };
  return { objects: Array.from(objectPlaces).sort(ascending), attachments: Array.from(attachmentPlaces).sort(ascending) };
}

// The scope of `vid` as a document; its flat objects are copies that carry `_flatLayer`.
function scopeOf(working, index, vid) {
  var objects = listOf(working, 'objects');
  var attachments = listOf(working, 'attachments');
  var places = reachedPlaces(working, index, vid);
  var scope = {};
  Object.keys(working).forEach(function (key) {
    if (key !== 'objects' && key !== 'attachments') scope[key] = working[key];
  });
  var firstOfVid = new Set();
  scope.objects = places.objects.map(function (position) {
    var object = objects[position];
    var first = isText(object.vid) && !firstOfVid.has(object.vid);
    if (first) firstOfVid.add(object.vid);
    if (!first || !QUVO3D.is2DObjectType(object.type)) return object;
    return Object.assign({}, object, { _flatLayer: index.flatBefore.get(object.vid) });
  });
  scope.attachments = places.attachments.map(function (position) { return attachments[position]; });
  return scope;
}

// The text of the scope of `vid` in the request's working document, with its rings written out; the
// whole document's for "_all_".
function scopeText(request, vid) {
  var prep = QUVO3D.enginePreprocess;
  var working = request.document;
  if (vid === '_all_') return prep.selfContainedText(working);
  if (!request.scopeIndex) request.scopeIndex = indexOf(working);
  return prep.selfContainedText(scopeOf(working, request.scopeIndex, vid));
}

QUVO3D.engineScope = { scopeText: scopeText };
