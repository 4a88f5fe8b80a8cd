// The STL file worker of the geometry engine addon's native mode: the geometry tool answers an STL
// export with the mesh as base64 text, and decoding it and writing the binary STL of a large model
// would hold the page's thread for a good part of a second. `QUVO3D.engineStlFileWorker.write
// (answerText)` gives a promise of {file (a blob of type "application/sla"), failure (the bound
// that emptied the build, when one did)}, `file` null when the answer holds no triangle; it fails
// when the answer is no mesh. The work goes to a classic Web Worker made from the texts of the
// writer functions of engine-results.js, started at the first export; without workers, or after
// the worker failed, the same functions run in the page.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});

var worker = null;
var unavailable = false;
var nextId = 1;
// id -> {resolve, reject, answerText}
var waiting = new Map();

// The file of one answer, written with `writer`'s functions: engine-results.js in the page, their
// copies beside this function in the worker's script.
function stlFileOfAnswer(answerText, writer, makeBlob) {
  var answer = JSON.parse(answerText);
  var failure = answer && answer.failure ? answer.failure : null;
  if (!writer.hasTriangles(answer)) return { file: null, failure: failure };
  var bytes = writer.stlBytes(writer.buildResultMesh(writer.decodeBuildResult(answer)));
  return { file: makeBlob(bytes), failure: failure };
}

function stlBlob(bytes) {
  return new Blob([bytes], { type: 'application/sla' });
}

function stlFileWorkerProgram(scope) {
  var writer = { hasTriangles: hasTriangles, stlBytes: stlBytes, buildResultMesh: buildResultMesh, decodeBuildResult: decodeBuildResult };
  scope.onmessage = function (event) {
    var request = event.data;
    try {
      var made = stlFileOfAnswer(request.answerText, writer, stlBlob);
      scope.postMessage({ id: request.id, file: made.file, failure: made.failure });
    } catch (error) {
      scope.postMessage({ id: request.id, error: (error && error.message) || String(error) });
    }
  };
}

function inPage(answerText) {
  return stlFileOfAnswer(answerText, QUVO3D.engineResults, stlBlob);
}

function source() {
  var results = QUVO3D.engineResults;
  var functions = [results.hasTriangles, results.wordBytes, results.decodeBuildResult, results.buildResultMesh, stlFileOfAnswer, stlBlob]
    .concat(results.stlWriter);
  return '"use strict";\n' + functions.map(function (fn) { return fn.toString(); }).join('\n') +
    '\n(' + stlFileWorkerProgram.toString() + ')(self);\n';
}

// The worker failed: what it owes is written in the page, and so is everything after.
function giveUp(reason) {
  console.warn('[CSG_maniquvoinapp] STL-Datei-Worker nicht verfuegbar, STL wird im Fenster geschrieben:', reason);
  unavailable = true;
  if (worker) worker.terminate();
  worker = null;
  var owed = Array.from(waiting.values());
  waiting.clear();
  owed.forEach(function (entry) {
    try {
      entry.resolve(inPage(entry.answerText));
    } catch (error) {
      entry.reject(error);
    }
  });
}

function ensureWorker() {
  if (worker || unavailable) return worker;
  if (typeof Worker === 'undefined') {
    unavailable = true;
    return null;
  }
  try {
    worker = new Worker(URL.createObjectURL(new Blob([source()], { type: 'application/javascript' })));
  } catch (error) {
    giveUp(error);
    return null;
  }
  worker.onmessage = function (event) {
    var reply = event.data || {};
    var entry = waiting.get(reply.id);
    if (!entry) return;
    waiting.delete(reply.id);
    if (reply.error) entry.reject(new Error(reply.error));
    else entry.resolve({ file: reply.file, failure: reply.failure });
  };
  worker.onerror = function (event) {
    if (event && typeof event.preventDefault === 'function') event.preventDefault();
    giveUp((event && event.message) || 'Worker-Fehler');
  };
  return worker;
}

function write(answerText) {
  var target = ensureWorker();
  if (!target) return Promise.resolve().then(function () { return inPage(answerText); });
  return new Promise(function (resolve, reject) {
    var id = nextId++;
    waiting.set(id, { resolve: resolve, reject: reject, answerText: answerText });
    target.postMessage({ id: id, answerText: answerText });
  });
}

QUVO3D.engineStlFileWorker = { write: write };
