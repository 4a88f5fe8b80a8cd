// The project document as a file: `QUVO3D.project` knows which object keys hold vids of other
// objects or of attachments, writes the text and the file name of a saved ".zarni" file, and runs the
// open-document sequence, the one road by which every loader replaces the open project.
//
// A document is held, saved and evaluated as the same JSON object, key for key; nothing here checks
// a version or a schema. Collaborators that the sequence calls (3D view, generation queue, object
// panel, nested-project navigation) are reached through the namespace at call time and skipped when
// absent.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});

// Keys that hold vids of other objects of the same document.
var LIST_REFERENCE_KEYS = Object.freeze([
  'baseObjects', 'subtractObjects', 'intersectObjects', 'union', 'subtract', 'intersect',
  'outcut', 'bottom', 'top', 'plates', 'drehteile',
]);
var SINGLE_REFERENCE_KEYS = Object.freeze([
  'outershell', 'drillbit', 'drillbitInner', 'drillbitChamfer', 'drillbitThread', 'toolbit', 'slicer',
]);
// Its elements are a vid or a record {vid, depth}.
var INNERCUT_KEY = 'innercuts';
// Keys that hold vids of attachments.
var ATTACHMENT_LINK_KEYS = Object.freeze(['attachmentVid', 'attachmentVids', 'fontVid', 'svgVid', 'imageVid']);

function innercutVid(element) {
  if (typeof element === 'string') return element;
  return element && typeof element === 'object' && typeof element.vid === 'string' ? element.vid : null;
}

// Every vid an object names through its reference keys, in key order, each once.
function referencedVids(object) {
  var vids = [];
  function add(vid) {
    if (typeof vid === 'string' && vid !== '' && vids.indexOf(vid) === -1) vids.push(vid);
  }
  if (!object || typeof object !== 'object') return vids;
  LIST_REFERENCE_KEYS.forEach(function (key) {
    if (Array.isArray(object[key])) object[key].forEach(add);
  });
  SINGLE_REFERENCE_KEYS.forEach(function (key) { add(object[key]); });
  if (Array.isArray(object[INNERCUT_KEY])) object[INNERCUT_KEY].forEach(function (element) { add(innercutVid(element)); });
  return vids;
}

function savedText(documentValue) {
  return JSON.stringify(documentValue, null, 2);
}

function savedFileName(documentValue) {
  var name = documentValue && typeof documentValue.name === 'string' ? documentValue.name : '';
  return (name === '' ? 'zarni3d' : name) + '.zarni';
}

function tabContext(tabnode) {
  if (tabnode && typeof QUVO3D.get === 'function') {
    var found = QUVO3D.get(tabnode);
    if (found) return found;
  }
  return QUVO3D.currentCtx || null;
}

// Why a parsed value cannot be a project (an Error whose message is the reason in the user's
// words), or null when it can.
function structureProblem(documentValue, requireObjectList) {
  var problem = QUVO3D.projectText.check(documentValue, { requireObjectList: requireObjectList });
  return problem ? problem.error : null;
}

// The failure of a project text as the loaders report it: the parser's own text goes to the
// console, the plain reason is the result.
function refused(result) {
  if (result.detail) console.warn('[QUVO3D.project] no project: ' + result.detail);
  return { ok: false, reason: result.reason, error: result.error };
}

// Replaces the open project. `source` is the file's text (or an already parsed document).
// Options: `sanitize` (default true) runs the clean-up of retired fields; `requireObjectList` refuses
// a document whose `objects` is not a list; `panel` (default true) builds the object panel at the
// end (a new empty project needs none); `tabnode` is the element that carries the tab attributes
// (default: the page's tab). Returns {ok: true, document} or {ok: false, reason, error} with a
// reason of `QUVO3D.projectText` and the error whose message says it; the loader shows its own
// message with that text, and the open project stays as it was.
function open(source, options) {
  options = options || {};
  var checkOptions = { requireObjectList: options.requireObjectList };
  var read = typeof source === 'string' ? QUVO3D.projectText.read(source, checkOptions)
    : QUVO3D.projectText.check(source, checkOptions) || { ok: true, document: source };
  if (!read.ok) return refused(read);
  var documentValue = read.document;
  var utils = QUVO3D.utils;
  if (options.sanitize !== false) utils.sanitizeFile(documentValue);
  utils.callIfFunction(QUVO3D.docnav && QUVO3D.docnav.reset);

  var ctx = tabContext(options.tabnode);
  QUVO3D.tabs = QUVO3D.tabs || {};
  QUVO3D.tabs.tab1 = { file: documentValue };

  var brand = document.getElementById('appBrand');
  if (brand) {
    brand.setAttribute('data-vid', documentValue.vid === undefined ? '' : String(documentValue.vid));
    brand.textContent = documentValue.name === undefined ? '' : String(documentValue.name);
  }
  var tabnode = ctx && ctx.tabnode ? ctx.tabnode : document;
  var list = tabnode.querySelector('#elementList');
  if (list) list.innerHTML = '';

  utils.callIfFunction(QUVO3D.threem && QUVO3D.threem.clear);
  utils.callIfFunction(QUVO3D.csg && QUVO3D.csg.generateAll, documentValue);
  if (ctx && options.panel !== false) utils.callIfFunction(QUVO3D.panel && QUVO3D.panel.init, ctx);
  return { ok: true, document: documentValue };
}

// Fetches the project at an address (already checked by the caller) and resolves with the parsed
// document; an HTTP failure, a reply that is no project text, one too large to open and a document
// without an object list reject, all but the first with the reason in the user's words.
function fetchProject(address) {
  return Promise.resolve()
    .then(function () { return window.fetch(address); })
    .catch(function (error) {
      console.warn('[QUVO3D.project] no reply from ' + address + ':', error);
      throw QUVO3D.projectText.reasonError('unreachable');
    })
    .then(function (response) {
      if (!response.ok) throw new Error('HTTP ' + response.status);
      // A reply that says its length is refused by it before its text is taken in.
      var length = response.headers && response.headers.get('content-length');
      var tooLarge = length ? QUVO3D.projectText.sizeFailure(Number(length)) : null;
      if (tooLarge) throw tooLarge.error;
      return response.text();
    })
    .then(function (body) {
      var read = QUVO3D.projectText.read(body, { requireObjectList: true });
      if (!read.ok) throw refused(read).error;
      return read.document;
    });
}

// Offers a text as a download through a link that is never put into the page (the desktop shell's
// save dialog takes its click over); the blob's address is released once the download started.
function download(text, type, name) {
  var url = URL.createObjectURL(new Blob([text], { type: type }));
  var link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.click();
  URL.revokeObjectURL(url);
}

QUVO3D.project = {
  LIST_REFERENCE_KEYS: LIST_REFERENCE_KEYS,
  SINGLE_REFERENCE_KEYS: SINGLE_REFERENCE_KEYS,
  INNERCUT_KEY: INNERCUT_KEY,
  ATTACHMENT_LINK_KEYS: ATTACHMENT_LINK_KEYS,
  innercutVid: innercutVid,
  referencedVids: referencedVids,
  savedText: savedText,
  savedFileName: savedFileName,
  structureProblem: structureProblem,
  open: open,
  fetch: fetchProject,
  download: download,
};
