// The repair worker: a classic worker script that holds the mesh-fix module and one MeshAnalyzer
// and answers one request at a time, strictly in arrival order. A request is {id, method, params,
// buffer}; the reply is {id, result} or {id, error: {message}}. Only "init" waits (for the module
// to load); every other method runs to completion before the next message is looked at. During
// "repair" the worker also posts progress messages {type: "progress", requestId, step, stepIndex,
// totalSteps}. Input files live in the module's memory file system only for one request.
//
// The build copies this script beside the module it loads, into the page's
// addons/import_STLminify/vendor/meshfix-wasm/ as worker.js, where the repair addon starts it.
/* global importScripts, createMeshFixCore */
'use strict';

var core = null;
var analyzer = null;

var REPAIR_STEPS = ['weld', 'removeDegenerates', 'splitVertices', 'fillHoles', 'fixNormals'];

function given(value) {
  return value !== undefined && value !== null;
}

function param(params, key, fallback) {
  return params && given(params[key]) ? params[key] : fallback;
}

function failure(fallback) {
  var message = analyzer ? analyzer.getLastError() : '';
  return new Error(message || fallback);
}

function requireAnalyzer() {
  if (!analyzer) throw new Error('Not initialized: call init first');
  return analyzer;
}

function requireMesh() {
  if (!requireAnalyzer().isLoaded()) throw new Error('No mesh loaded');
  return analyzer;
}

function release() {
  if (analyzer) analyzer.delete();
  analyzer = null;
  core = null;
}

// The file is removed whatever happens to the request, so no request leaves data behind.
function withFile(path, use) {
  try {
    return use(path);
  } finally {
    if (core && core.FS.analyzePath(path).exists) core.FS.unlink(path);
  }
}

function loadBuffer(params, buffer) {
  requireAnalyzer();
  var path = '/tmp/input.' + param(params, 'format', 'stl');
  var bytes = buffer instanceof ArrayBuffer ? new Uint8Array(buffer) : new Uint8Array(buffer || 0);
  withFile(path, function () {
    core.FS.writeFile(path, bytes);
    if (!analyzer.loadFromFile(path)) throw failure('Failed to load mesh');
  });
}

function loadShape(params) {
  if (!requireAnalyzer().loadTestShape(String(param(params, 'name', '')))) throw failure('Failed to create test shape');
}

function fileResult(path, write, fallback) {
  return withFile(path, function () {
    if (!write(path)) throw failure(fallback);
    var bytes = core.FS.readFile(path);
    return { buffer: bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) };
  });
}

function decimationTarget(params, vertexCount) {
  var targets = ['targetVertices', 'targetFaces', 'targetRatio'].filter(function (key) {
    return given(params[key]);
  });
  if (targets.length !== 1) throw new Error('Exactly one of targetVertices, targetFaces, or targetRatio must be provided');
  if (given(params.targetVertices)) return Number(params.targetVertices);
  if (given(params.targetFaces)) return Math.ceil((Number(params.targetFaces) + 4) / 2);
  var ratio = Number(params.targetRatio);
  if (!(ratio > 0 && ratio < 1)) throw new Error('targetRatio must be in (0, 1)');
  return Math.max(4, Math.round(vertexCount * ratio));
}

var methods = {
  init: function (params) {
    release();
    var wasmUrl = param(params, 'wasmUrl', null);
    importScripts(param(params, 'coreUrl', 'meshfix-core.js'));
    var options = {};
    if (wasmUrl) {
      options.locateFile = function (file, prefix) {
        return /\.wasm$/.test(file) ? wasmUrl : prefix + file;
      };
    }
    return createMeshFixCore(options).then(function (module) {
      core = module;
      analyzer = new module.MeshAnalyzer();
      return true;
    });
  },
  analyze: function (params, buffer) {
    loadBuffer(params, buffer);
    return analyzer.getStats();
  },
  analyzeDetailed: function (params, buffer) {
    loadBuffer(params, buffer);
    return { analysis: analyzer.getAnalysis(), colorsDropped: analyzer.colorsDropped() };
  },
  analyzeTestShape: function (params) {
    loadShape(params);
    return analyzer.getStats();
  },
  analyzeTestShapeDetailed: function (params) {
    loadShape(params);
    return analyzer.getAnalysis();
  },
  weldVertices: function (params) {
    return requireMesh().weldVertices(param(params, 'epsilon', 1e-6));
  },
  removeDegenerates: function (params) {
    return requireMesh().removeDegenerates(param(params, 'minArea', 1e-10));
  },
  fixNormals: function () {
    return requireMesh().fixNormals();
  },
  fillHoles: function (params) {
    return requireMesh().fillHoles(param(params, 'maxEdges', 100));
  },
  splitVertices: function () {
    return requireMesh().splitVertices();
  },
  repair: function (params, buffer, id) {
    var mesh = requireMesh();
    var progress = function (index) {
      self.postMessage({ type: 'progress', requestId: id, step: REPAIR_STEPS[index], stepIndex: index, totalSteps: REPAIR_STEPS.length });
    };
    var verticesBefore = mesh.getVertexCount();
    var facesBefore = mesh.getFaceCount();
    progress(0);
    var weld = mesh.weldVertices(param(params, 'weldEpsilon', 1e-6));
    // Deleting faces from a closed surface would tear holes into it, so only open meshes lose
    // their thin and duplicate faces.
    var watertight = mesh.getAnalysis().isWatertight;
    progress(1);
    var removeDegenerates = watertight ? null : mesh.removeDegenerates(param(params, 'minArea', 1e-10));
    progress(2);
    var splitVertices = mesh.splitVertices();
    progress(3);
    var fillHoles = mesh.fillHoles(param(params, 'maxHoleEdges', 100));
    progress(4);
    var fixNormals = mesh.fixNormals();
    return {
      weld: weld,
      removeDegenerates: removeDegenerates,
      splitVertices: splitVertices,
      fillHoles: fillHoles,
      fixNormals: fixNormals,
      verticesBefore: verticesBefore,
      verticesAfter: mesh.getVertexCount(),
      facesBefore: facesBefore,
      facesAfter: mesh.getFaceCount()
    };
  },
  reanalyze: function () {
    return { analysis: requireMesh().getAnalysis(), colorsDropped: analyzer.colorsDropped() };
  },
  scale: function (params) {
    if (!requireMesh().scale(Number(param(params, 'factor', 0)))) throw failure('Failed to scale mesh');
    return true;
  },
  decimate: function (params) {
    var mesh = requireMesh();
    var verticesBefore = mesh.getVertexCount();
    var target = decimationTarget(params || {}, verticesBefore);
    var result = mesh.decimate(target, param(params, 'aspectRatio', 0), param(params, 'normalDeviation', 0), param(params, 'hausdorffError', 0));
    if (!result.success) throw failure('Failed to decimate mesh');
    return {
      verticesBefore: result.verticesBefore,
      verticesAfter: result.verticesAfter,
      facesBefore: result.facesBefore,
      facesAfter: result.facesAfter,
      reachedTarget: result.verticesAfter <= target
    };
  },
  colorsDropped: function () {
    return requireAnalyzer().colorsDropped();
  },
  toRenderData: function () {
    var mesh = requireMesh();
    return fileResult('/tmp/render.bin', function (path) { return mesh.writeRenderData(path); }, 'Failed to write render data');
  },
  exportMesh: function (params) {
    var mesh = requireMesh();
    return fileResult('/tmp/export.' + param(params, 'format', 'stl'), function (path) { return mesh.exportMesh(path); }, 'Failed to export mesh');
  },
  dispose: function () {
    release();
    return null;
  }
};

function reply(id, result) {
  var transfer = result && result.buffer instanceof ArrayBuffer ? [result.buffer] : [];
  self.postMessage({ id: id, result: result }, transfer);
}

function replyError(id, error) {
  var message = error && error.message ? error.message : String(error);
  self.postMessage({ id: id, error: { message: message } });
}

function handle(data) {
  var id = data.id;
  try {
    var method = Object.prototype.hasOwnProperty.call(methods, data.method) ? methods[data.method] : null;
    if (!method) throw new Error('Unknown method: ' + data.method);
    var result = method(data.params || {}, data.buffer, id);
    if (result && typeof result.then === 'function') {
      return result.then(function (value) { reply(id, value); }, function (error) { replyError(id, error); });
    }
    reply(id, result);
  } catch (error) {
    replyError(id, error);
  }
  return null;
}

// Messages that arrive while "init" loads the module wait for it, so that replies keep the order
// of the requests. `queue` is the end of the waiting line, null when nothing waits.
var queue = null;

function enqueue(promise) {
  var tail = promise.then(function () {
    if (queue === tail) queue = null;
  });
  return tail;
}

self.onmessage = function (event) {
  var data = event.data || {};
  if (queue) {
    queue = enqueue(queue.then(function () { return handle(data); }));
    return;
  }
  var pending = handle(data);
  if (pending) queue = enqueue(pending);
};
