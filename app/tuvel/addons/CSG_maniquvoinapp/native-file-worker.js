// The file worker of the geometry engine addon's native mode: the geometry tool answers an STL
// export with the mesh as base64 text and a 3MF export with the model's XML, and decoding and
// writing the binary STL of a large model, or reading the answer and packing the XML into its ZIP,
// would hold the page's thread for seconds. `QUVO3D.engineNativeFiles.stl (answerText)` and
// `.threeMf (answerText)` give promises of {file (a blob), failure (the bound that emptied the build,
// when one did)}; the STL's `file` is null when the answer holds no triangle, and either fails when
// the answer is no mesh or holds no model text (the failure it names, if any, in the error's
// `failure`). The work goes to a classic Web Worker made from the texts of the writer functions of
// engine-results.js, the page's helpers (their base64 reader) and its ZIP library, started at the
// first export; without workers, or after the worker failed, the same functions run in the page.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});

// The worker's handle (quvo-workers.js) once it runs.
var worker = null;
var unavailable = false;
var nextId = 1;
// id -> {resolve, reject, kind, answerText}
var waiting = new Map();

function failureOf(answer) {
  return answer && answer.failure ? answer.failure : null;
}

// The file of one answer, written with `writer`'s functions: engine-results.js in the page, their
// copies beside this function in the worker's script.
function stlFileOfAnswer(answerText, writer, makeBlob) {
  var answer = JSON.parse(answerText);
  var failure = failureOf(answer);
  if (!writer.hasTriangles(answer)) return { file: null, failure: failure };
  var bytes = writer.stlBytes(writer.buildResultMesh(writer.decodeBuildResult(answer)));
  return { file: makeBlob(bytes), failure: failure };
}

function threeMfFileOfAnswer(answerText, writer) {
  var answer = JSON.parse(answerText);
  var failure = failureOf(answer);
  if (!answer || typeof answer.xml !== 'string' || answer.xml === '') {
    var error = new Error('leeres 3MF-XML');
    error.failure = failure;
    throw error;
  }
  return writer.zip3MF(answer.xml).then(function (file) { return { file: file, failure: failure }; });
}

function fileOfAnswer(kind, answerText, writer) {
  if (kind === '3mf') return threeMfFileOfAnswer(answerText, writer);
  return stlFileOfAnswer(answerText, writer, function (bytes) { return new Blob([bytes], { type: 'application/sla' }); });
}

function nativeFileWorkerProgram(scope) {
  var writer = { hasTriangles: hasTriangles, stlBytes: stlBytes, buildResultMesh: buildResultMesh, decodeBuildResult: decodeBuildResult, zip3MF: zip3MF };
  scope.onmessage = function (event) {
    var request = event.data;
    Promise.resolve().then(function () {
      return fileOfAnswer(request.kind, request.answerText, writer);
    }).then(function (made) {
      scope.postMessage({ id: request.id, file: made.file, failure: made.failure });
    }, function (error) {
      scope.postMessage({ id: request.id, error: (error && error.message) || String(error), failure: (error && error.failure) || null });
    });
  };
}

function inPage(kind, answerText) {
  return Promise.resolve().then(function () { return fileOfAnswer(kind, answerText, QUVO3D.engineResults); });
}

function source() {
  var results = QUVO3D.engineResults;
  // The helpers' block brings the base64 reader of the tool's mesh arrays.
  var texts = ['quvo-utils', 'jszip'].map(function (id) {
    var element = document.getElementById(id);
    return element ? element.textContent : '';
  });
  var functions = [results.hasTriangles, results.wordBytes, results.decodeBuildResult, results.buildResultMesh, results.zip3MF,
    failureOf, stlFileOfAnswer, threeMfFileOfAnswer, fileOfAnswer].concat(results.stlWriter);
  return texts.join('\n;\n') + '\n;\n' +
    'var CONTENT_TYPES = ' + JSON.stringify(results.threeMfPackageParts.contentTypes) + ';\n' +
    'var RELATIONSHIPS = ' + JSON.stringify(results.threeMfPackageParts.relationships) + ';\n' +
    functions.map(function (fn) { return fn.toString(); }).join('\n') +
    '\n(' + nativeFileWorkerProgram.toString() + ')(self);\n';
}

function settle(entry, made) {
  made.then(entry.resolve, entry.reject);
}

// The worker failed: what it owes is written in the page, and so is everything after.
function giveUp(reason) {
  console.warn('[CSG_maniquvoinapp] Datei-Worker nicht verfuegbar, Exportdateien werden im Fenster geschrieben:', reason);
  unavailable = true;
  if (worker) worker.end();
  worker = null;
  var owed = Array.from(waiting.values());
  waiting.clear();
  owed.forEach(function (entry) { settle(entry, inPage(entry.kind, entry.answerText)); });
}

function ensureWorker() {
  if (worker || unavailable) return worker;
  if (!QUVO3D.workers.supported()) {
    unavailable = true;
    return null;
  }
  try {
    worker = QUVO3D.workers.start({
      source: source(),
      onMessage: function (data) {
        var reply = data || {};
        var entry = waiting.get(reply.id);
        if (!entry) return;
        waiting.delete(reply.id);
        if (reply.error) {
          var error = new Error(reply.error);
          error.failure = reply.failure;
          entry.reject(error);
        } else {
          entry.resolve({ file: reply.file, failure: reply.failure });
        }
      },
      onError: function (message) {
        giveUp(message || 'Worker-Fehler');
      },
    });
  } catch (error) {
    giveUp(error);
    return null;
  }
  return worker;
}

function write(kind, answerText) {
  var target = ensureWorker();
  if (!target) return inPage(kind, answerText);
  return new Promise(function (resolve, reject) {
    var id = nextId++;
    waiting.set(id, { resolve: resolve, reject: reject, kind: kind, answerText: answerText });
    target.post({ id: id, kind: kind, answerText: answerText });
  });
}

QUVO3D.engineNativeFiles = {
  stl: function (answerText) { return write('stl', answerText); },
  threeMf: function (answerText) { return write('3mf', answerText); },
};
