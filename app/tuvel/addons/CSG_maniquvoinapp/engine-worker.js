// The engine worker of the geometry engine addon's WASM mode: a classic Web Worker, started from a
// Blob of `QUVO3D.engineWorker.source()`, that loads its own copy of the engine module and builds
// meshes for the 3D view, so that view builds do not hold up the page. It knows nothing of the page:
// requests carry the document as JSON text.
//
// Messages in: {op "init", urlJs, urlWasm} once, then {op "build", id, jsonStr, outlines, vid,
// resolution, wantColors}, `outlines` the flat rings that the text names (see preprocess.js).
// Messages out: {op "started"} as soon as the worker runs and has taken "init" (a worker started
// while the page is parsed begins only when the page's thread gives it a turn, which the page
// waits for, see init.js); {op "ready"} after a successful start; {op "init-error", error}; per build
// {op "build", id, vid} with `empty` true (and `failure`, the bound that ended it, when one did),
// with `meshGL` {numTri, numProp, vertProperties, triVerts, flipWinding, view} (`view` the view
// geometry's arrays of `viewArrays` in engine-results.js, made here so that the page does not spend
// seconds on a long text's millions of triangles; all arrays transferred), or with `error`. Builds
// that arrive while the module loads wait and are answered, in order, before "ready"; after a
// failed start every build is answered with the start's error. A build that fails gets its own
// error reply and leaves the worker ready for the next one.
//
// {op "outline", id, jsonStr, outlines, vid, segments} asks for the outline of a flat object (the
// 2D editor's): the reply {op "outline", id, vid} has `empty` true, `rings` (flat rings {coords,
// offsets}, both buffers transferred) or `error`; it waits and fails like a build. A long text's
// outline takes many seconds, which the page would otherwise spend.
//
// {op "export", id, aim ("stl" or "3mf"), vid, resolution, name, urlHelpers, zipLibrary} writes the
// file of an export: the binary STL of the solid, or the 3MF package of the solid or (vid "_all_",
// with `partsJson` and `parts`) of every part of the document, with the page's own writers (the
// helper module at `urlHelpers`, the STL writer of engine-results.js) and the ZIP library, whose
// text comes with the first export that needs it. The reply {op "export", id, vid} carries `file`
// (a blob) and, for STL, `closure` (the open and T-edges the helper counted); `empty` with
// `failure` like a build; or `error`, with `engineFailed` when the engine's build itself threw.
// Writing a large model and packing it takes seconds, which the page's thread must not spend. It
// waits and fails like a build. With `aim` "meshes" it builds each of `vids` by itself at
// `segments` for the mesh formats' files, which the page writes: the reply carries `meshes`, per
// vid {vid, meshGL} (arrays transferred) or {vid, empty, failure}.
//
// A build without `jsonStr` uses the text and the outlines of the last build that had one: the page
// sends a document once for all the objects of a regeneration, and the engine's pipeline then
// parses it once (the same text object every time).
//
// The worker frees each solid after its reply and a pipeline when it replaces it.
//
// The program is one function whose text becomes the worker's script, so it uses nothing from
// around it but the functions placed before it there (`loadEngineModuleFrom`, `viewArrays` and the
// STL writer's functions); `scope` is the worker's global.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});

// Loads one copy of the engine module: its loader by import() (classic scripts reach ES modules only
// that way) and its wasm by `fetchBytes`, so the page and the worker start the engine alike. It is
// also part of the worker's script, so it uses nothing from around it. The wasm is fetched while
// the loader is imported, which saves a round trip; a failed import is still the error reported,
// as when the fetch came after it.
function loadEngineModuleFrom(urlJs, urlWasm, fetchBytes) {
  var bytes = Promise.resolve().then(function () { return fetchBytes(urlWasm); }).then(function (response) {
    if (!response.ok) throw new Error('HTTP ' + response.status + ' fuer ' + urlWasm);
    return response.arrayBuffer();
  });
  // Read below once the import has succeeded; a failed import leaves this failure unread.
  bytes.catch(function () {});
  return import(urlJs).then(function (loader) {
    return bytes.then(function (wasmBinary) {
      return loader.default({
        wasmBinary: wasmBinary,
        locateFile: function (name) { return name.indexOf('.wasm') !== -1 ? urlWasm : name; },
      });
    });
  });
}

function engineWorkerProgram(scope) {
  var RESOLUTION_MULTIPLIER = 3;
  var Module = null;
  var initialized = false;
  var initFailed = null;
  var pendingBuilds = [];
  var currentPipe = null;
  var heldJson = null;
  var heldOutlines = [];

  function messageOf(error) {
    return error && error.message ? error.message : String(error);
  }

  function release(engineObject) {
    if (engineObject && typeof engineObject.delete === 'function') engineObject.delete();
  }

  // The pipeline at the request's segment count: `segments` as given, else the resolution's.
  function getPipe(request) {
    var effective = request.segments || (request.resolution || 64) * RESOLUTION_MULTIPLIER;
    if (!currentPipe || currentPipe._segments !== effective) {
      var made = new Module.QuvoPipeline();
      made.setDefaultCircularSegments(effective);
      made._segments = effective;
      release(currentPipe);
      currentPipe = made;
    }
    return currentPipe;
  }

  // The pipeline for a request on the document held, with its outlines.
  function pipeFor(request) {
    if (typeof request.vid !== 'string') throw new Error('Die Objekt-ID ' + JSON.stringify(request.vid) + ' ist kein Text.');
    if (typeof heldJson !== 'string') throw new Error('Kein Dokument fuer diesen Auftrag.');
    var pipe = getPipe(request);
    pipe.setOutlines(heldOutlines);
    return pipe;
  }

  // The rings of an outline as flat rings {coords, offsets}; rings of fewer than three points are
  // left out, as the page's helper leaves them out.
  function flatRingsOf(section) {
    var lists = Module._crossSectionToPolygons(section);
    var rings = [];
    var total = 0;
    try {
      for (var r = 0; r < lists.size(); r++) {
        var list = lists.get(r);
        try {
          var count = list.size() - (list.size() % 2);
          if (count < 6) continue;
          var ring = new Float64Array(count);
          for (var i = 0; i < count; i++) ring[i] = list.get(i);
          rings.push(ring);
          total += count;
        } finally {
          list.delete();
        }
      }
    } finally {
      lists.delete();
    }
    var coords = new Float64Array(total);
    var offsets = new Uint32Array(rings.length + 1);
    rings.forEach(function (ring, index) {
      coords.set(ring, 2 * offsets[index]);
      offsets[index + 1] = offsets[index] + ring.length / 2;
    });
    return { coords: coords, offsets: offsets };
  }

  function outlineReply(request) {
    var section = pipeFor(request).resolve2DCrossSection(heldJson, request.vid);
    try {
      var reply = { op: 'outline', id: request.id, vid: request.vid };
      if (section.isEmpty()) {
        reply.empty = true;
        return { reply: reply, transfer: [] };
      }
      reply.rings = flatRingsOf(section);
      return { reply: reply, transfer: [reply.rings.coords.buffer, reply.rings.offsets.buffer] };
    } finally {
      release(section);
    }
  }

  function buildReply(request) {
    var pipe = pipeFor(request);
    pipe.setWantColors(request.wantColors === true);
    var solid = pipe.build(heldJson, request.vid);
    try {
      if (solid.isEmpty()) {
        var empty = { op: 'build', id: request.id, vid: request.vid, empty: true };
        var failure = pipe.lastFailure();
        if (failure) empty.failure = failure;
        return { reply: empty, transfer: [] };
      }
      var mesh = solid.getMesh();
      var transfer = [];
      if (mesh.vertProperties) transfer.push(mesh.vertProperties.buffer);
      if (mesh.triVerts) transfer.push(mesh.triVerts.buffer);
      var meshGL = {
        numTri: mesh.numTri,
        numProp: mesh.numProp,
        vertProperties: mesh.vertProperties,
        triVerts: mesh.triVerts,
        flipWinding: typeof solid.volume === 'function' && solid.volume() < 0,
      };
      meshGL.view = viewArrays(meshGL);
      [meshGL.view.positions, meshGL.view.normals, meshGL.view.colors].forEach(function (array) {
        if (array) transfer.push(array.buffer);
      });
      return { reply: { op: 'build', id: request.id, vid: request.vid, meshGL: meshGL }, transfer: transfer };
    } finally {
      release(solid);
    }
  }

  var helpersLoad = null;

  // The helper module and the ZIP library, loaded at the first export that needs them.
  function exportTools(request) {
    if (typeof request.zipLibrary === 'string' && typeof scope.JSZip === 'undefined') (0, scope.eval)(request.zipLibrary);
    if (!helpersLoad) helpersLoad = import(request.urlHelpers);
    return helpersLoad;
  }

  // The solid of an export's build, or an empty reply; the caller frees the solid.
  function exportSolid(request, wantColors) {
    var pipe = pipeFor(request);
    pipe.setWantColors(wantColors);
    var solid;
    try {
      solid = pipe.build(heldJson, request.vid);
    } catch (error) {
      error.engineFailed = true;
      throw error;
    }
    if (!solid.isEmpty()) return { solid: solid };
    release(solid);
    var empty = { op: 'export', id: request.id, vid: request.vid, empty: true };
    var failure = pipe.lastFailure();
    if (failure) empty.failure = failure;
    return { empty: empty };
  }

  function stlExport(request, helpers) {
    var built = exportSolid(request, false);
    if (built.empty) return built.empty;
    try {
      var mesh = manifoldMesh(built.solid);
      var closure = null;
      try {
        closure = helpers.analyzeMeshClosure(mesh);
      } catch (error) {
        // The check only advises; the file is written without it.
      }
      var file = new scope.Blob([stlBytes(mesh)], { type: 'application/sla' });
      return { op: 'export', id: request.id, vid: request.vid, file: file, closure: closure };
    } finally {
      release(built.solid);
    }
  }

  function threeMfExport(request, helpers) {
    if (request.vid === '_all_') return helpers.multiObject3MFBlob(Module, request.partsJson, request.parts, request.name, request.segments);
    var built = exportSolid(request, true);
    if (built.empty) return built.empty;
    try {
      // The model text is taken before the call returns, so the solid may be freed then.
      return helpers.manifoldTo3MFBlob(Module, built.solid, request.name);
    } finally {
      release(built.solid);
    }
  }

  function processExport(request) {
    var written = exportTools(request).then(function (helpers) {
      return request.aim === 'stl' ? stlExport(request, helpers) : threeMfExport(request, helpers);
    });
    written.then(function (made) {
      var reply = made instanceof scope.Blob ? { op: 'export', id: request.id, vid: request.vid, file: made } : made;
      scope.postMessage(reply);
    }, function (error) {
      var reply = { op: 'export', id: request.id, vid: request.vid, error: messageOf(error) };
      if (error && error.engineFailed) reply.engineFailed = true;
      scope.postMessage(reply);
    });
  }

  // The meshes of the objects of a mesh file, each built by itself: {vid, meshGL} or {vid, empty,
  // failure}; all arrays transferred.
  function meshesReply(request) {
    var meshes = [];
    var transfer = [];
    request.vids.forEach(function (vid) {
      var pipe = pipeFor({ vid: vid, segments: request.segments });
      pipe.setWantColors(false);
      var solid = pipe.build(heldJson, vid);
      try {
        if (solid.isEmpty()) {
          meshes.push({ vid: vid, empty: true, failure: pipe.lastFailure() || null });
          return;
        }
        var mesh = solid.getMesh();
        transfer.push(mesh.vertProperties.buffer, mesh.triVerts.buffer);
        meshes.push({ vid: vid, meshGL: { numTri: mesh.numTri, numProp: mesh.numProp, vertProperties: mesh.vertProperties, triVerts: mesh.triVerts,
          flipWinding: solid.volume() < 0 } });
      } finally {
        release(solid);
      }
    });
    return { reply: { op: 'export', id: request.id, vid: request.vid, meshes: meshes }, transfer: transfer };
  }

  function processBuild(request) {
    if (typeof request.jsonStr === 'string') {
      heldJson = request.jsonStr;
      heldOutlines = Array.isArray(request.outlines) ? request.outlines : [];
    }
    if (request.op === 'export' && request.aim !== 'meshes') {
      processExport(request);
      return;
    }
    try {
      var built = request.op === 'outline' ? outlineReply(request) : request.op === 'export' ? meshesReply(request) : buildReply(request);
      scope.postMessage(built.reply, built.transfer);
    } catch (error) {
      scope.postMessage({ op: request.op, id: request.id, vid: request.vid, error: messageOf(error) });
    }
  }

  function answerWithStartError(request) {
    scope.postMessage({ op: request.op, id: request.id, vid: request.vid, error: initFailed });
  }

  // The builds held during the start are worked off one per task: the page receives a worker's
  // messages only once the task that posted them has ended, so a reply posted in one long loop
  // would wait for the last build. Builds that come meanwhile join the end of the held ones, so
  // replies still leave in the order of the requests, and "ready" follows the last of them.
  function workOffHeldBuilds() {
    var turns = new scope.MessageChannel();
    turns.port1.onmessage = function () {
      if (pendingBuilds.length > 0) processBuild(pendingBuilds.shift());
      if (pendingBuilds.length > 0) {
        turns.port2.postMessage(null);
        return;
      }
      turns.port1.close();
      initialized = true;
      scope.postMessage({ op: 'ready' });
    };
    turns.port2.postMessage(null);
  }

  function start(message) {
    return loadEngineModuleFrom(message.urlJs, message.urlWasm, function (address) {
      return scope.fetch(address);
    }).then(function (loaded) {
      Module = loaded;
      if (typeof Module.setup === 'function') Module.setup();
      workOffHeldBuilds();
    }).catch(function (error) {
      initFailed = messageOf(error);
      scope.postMessage({ op: 'init-error', error: initFailed });
      while (pendingBuilds.length > 0) answerWithStartError(pendingBuilds.shift());
    });
  }

  scope.addEventListener('message', function (event) {
    var message = event.data || {};
    if (message.op === 'init') {
      scope.postMessage({ op: 'started' });
      start(message);
    } else if (message.op === 'build' || message.op === 'outline' || message.op === 'export') {
      if (initFailed !== null) answerWithStartError(message);
      else if (!initialized) pendingBuilds.push(message);
      else processBuild(message);
    }
  });
}

QUVO3D.engineWorker = {
  program: engineWorkerProgram,
  loadEngineModuleFrom: loadEngineModuleFrom,
  source: function () {
    var results = QUVO3D.engineResults;
    var helpers = [loadEngineModuleFrom, results.viewArrays].concat(results.stlWriter);
    return '"use strict";\n' + helpers.map(function (fn) { return fn.toString(); }).join('\n') +
      '\n(' + engineWorkerProgram.toString() + ')(self);\n';
  },
};
