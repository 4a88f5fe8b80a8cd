// Reading a project file's text: `QUVO3D.projectText.read(text, options)` gives the document, or
// the reason why the text is none, in the user's words. Every road that turns a text into a project
// (opening, merging, a handed-over file, the remembered project, an address, a scanned code, a
// dropped or uploaded project) reads it here, so one fault is named alike on every road.
//
// The reasons: "empty" (nothing but blanks), "notText" (bytes of a picture, a program or another
// binary file: NUL or other control characters, or bytes that were no UTF-8), "damaged" (it starts
// as a project does, with "{", but breaks off or is spoiled further on: a save cut short, a copy
// broken on the way) and "notProject" (text of another kind, or JSON that is no document with an
// object list). Two more reasons name failures before there is a text: "unreadable" (the file could
// not be read) and "unreachable" (an address that gave no reply). Three name a project larger than
// the program opens (`QUVO3D.projectBound`): "tooLarge" (the file's size, checked before the text
// is parsed; a road that holds a file asks `sizeFailure` before it reads it), "tooManyObjects" (the
// object list) and "tooManyMerged" (the project an import would make); their texts name the figures.
// The parser's own message is engine-specific English; it goes to the console only (as `detail`).
// The texts are the user's language's (`QUVO3D.locale.text`), with German defaults.
//
// Pure logic: needs no page, and loads in Node.

var globalScope = typeof window !== 'undefined' ? window : typeof self !== 'undefined' ? self : globalThis;
var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});

var BOUND_REASONS = ['tooLarge', 'tooManyObjects', 'tooManyMerged'];
var REASONS = ['empty', 'notText', 'damaged', 'notProject', 'unreadable', 'unreachable'].concat(BOUND_REASONS);

// Control characters other than tab, line feed and carriage return, and the replacement character
// that a UTF-8 reader puts for bytes that are no UTF-8.
var NOT_TEXT = /[\u0000-\u0008\u000b\u000c\u000e-\u001f\u007f-\u009f\ufffd]/;

// An unknown reason reads as "notProject". `values` gives the figures of the bound's reasons.
function reasonText(reason, values) {
  var text = QUVO3D.locale.text;
  if (reason === 'tooLarge') return text('projectText.tooLarge', 'zu groß zum Öffnen: {size} MB, ZARNI3D öffnet Projekte bis {most} MB', values);
  if (reason === 'tooManyObjects') return text('projectText.tooManyObjects', 'zu groß zum Öffnen: {count} Objekte, ZARNI3D öffnet höchstens {most}', values);
  if (reason === 'tooManyMerged') {
    return text('projectText.tooManyMerged', 'zu groß zum Einfügen: zusammen mit dem offenen Projekt wären es {count} Objekte, ZARNI3D öffnet höchstens {most}', values);
  }
  if (reason === 'empty') return text('projectText.empty', 'die Datei ist leer');
  if (reason === 'notText') return text('projectText.notText', 'keine Textdatei');
  if (reason === 'damaged') return text('projectText.damaged', 'die Datei ist abgeschnitten oder beschädigt');
  if (reason === 'unreadable') return text('projectText.unreadable', 'die Datei konnte nicht gelesen werden');
  if (reason === 'unreachable') return text('projectText.unreachable', 'die Adresse ist nicht erreichbar');
  return text('projectText.notProject', 'keine Projektdatei');
}

// An Error whose message is the reason's text and whose `reason` is the reason.
function reasonError(reason, values) {
  var error = new Error(reasonText(reason, values));
  error.reason = reason;
  return error;
}

function failure(reason, detail, values) {
  var error = reasonError(reason, values);
  return { ok: false, reason: reason, text: error.message, error: error, detail: detail === undefined ? '' : String(detail) };
}

// The failure of a problem of the bound, or null for none.
function boundFailure(problem) {
  return problem ? failure(problem.reason, 'over the bound: ' + JSON.stringify(problem.values), problem.values) : null;
}

// The failure of a file of `bytes` that is too large to be read, or null.
function sizeFailure(bytes) {
  return boundFailure(QUVO3D.projectBound.sizeProblem(bytes));
}

// The failure of an import that would make the open project `target` too large, or null.
function mergeFailure(target, imported) {
  return boundFailure(QUVO3D.projectBound.mergeProblem(target, imported));
}

function isRecord(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

// Why a parsed value is no document the program opens (a failure), or null when it is one.
// `requireObjectList` also asks for a list of objects.
function check(value, options) {
  if (!isRecord(value)) return failure('notProject', 'the JSON value is no record');
  if (options && options.requireObjectList && !Array.isArray(value.objects)) {
    return failure('notProject', 'the record has no list "objects"');
  }
  var bound = QUVO3D.projectBound;
  return boundFailure(bound.countProblem(bound.objectCount(value)));
}

// {ok: true, document} or {ok: false, reason, text, error, detail}. A text that starts as a project
// does but does not parse is "damaged"; one that starts otherwise is "notText" or "notProject".
function read(text, options) {
  if (typeof text !== 'string') return failure('notText', 'the file gave no text');
  var tooLarge = sizeFailure(text.length);
  if (tooLarge) return tooLarge;
  var body = text.replace(/^\ufeff/, '');
  if (body.trim() === '') return failure('empty');
  var start = body.replace(/^\s+/, '').charAt(0);
  var value;
  try {
    value = JSON.parse(body);
  } catch (error) {
    var detail = error && error.message !== undefined ? error.message : String(error);
    if (start === '{') return failure('damaged', detail);
    return failure(NOT_TEXT.test(body) ? 'notText' : 'notProject', detail);
  }
  var problem = check(value, options);
  return problem || { ok: true, document: value };
}

QUVO3D.projectText = {
  REASONS: REASONS,
  BOUND_REASONS: BOUND_REASONS,
  reasonText: reasonText,
  reasonError: reasonError,
  sizeFailure: sizeFailure,
  mergeFailure: mergeFailure,
  check: check,
  read: read,
};
