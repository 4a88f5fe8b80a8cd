// The WebAssembly road of the geometry engine addon: views go to the engine worker while there is
// one, and everything else (exports, outlines, views without a worker) runs on the page's own copy
// of the engine module. `QUVO3D.engineWasm.create(record, moduleLoad, wantModule)` gives the engine
// part of the generation functions (see engine-requests.js) plus `settleWorkerReply(message)` for
// the worker's build replies; `record` is the addon record, which holds the module, the helper
// module and the worker. The worker may be ready before the page's copy: work for the page's copy
// then calls `wantModule` (which starts loading it), waits for `moduleLoad` (a promise of it) and
// takes the fallback when that fails. Both are optional.
//
// The page keeps one pipeline, made again when the segment count changes; its colour switch keeps
// what the last caller set, so each operation sets the one it needs. Worker requests are matched to
// their replies by id; the requests of a worker that was dropped stay open, and the view queue's
// stall guard releases their objects. A document text goes to the worker once: later builds of the
// same text leave it out, and the worker uses the one it holds.
//
// A build that a bound of the engine ended comes back empty; the pipeline's `lastFailure` (or the
// worker reply's `failure`) then names the object and the bound, and the user is told.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});

var LOG_PREFIX = '[CSG_maniquvoinapp]';

function release(engineObject) {
  if (engineObject && typeof engineObject.delete === 'function') engineObject.delete();
}

function create(record, moduleLoad, wantModule) {
  var results = QUVO3D.engineResults;
  var requests = QUVO3D.engineRequests;
  var pipeline = null;
  var pipelineSegments = 0;
  var nextRequestId = 1;
  var continuations = new Map();
  // The document text the worker holds, and the worker that holds it.
  var sentJson = null;
  var sentTo = null;

  function pagePipeline(segments) {
    if (!pipeline || pipelineSegments !== segments) {
      var made = new record.Module.QuvoPipeline();
      made.setDefaultCircularSegments(segments);
      release(pipeline);
      pipeline = made;
      pipelineSegments = segments;
    }
    return pipeline;
  }

  function checkedVid(vid) {
    var problem = requests.vidProblem(vid);
    if (problem) throw new Error(problem);
    return vid;
  }

  // Runs use(solid) on the solid of one build with the given colour switch and frees it after.
  function withSolid(pipe, request, vid, wantColors, use) {
    pipe.setWantColors(wantColors);
    var solid = pipe.build(request.json, checkedVid(vid));
    try {
      var shown = solid && !solid.isEmpty() ? solid : null;
      if (!shown) requests.reportFailure(pipe.lastFailure());
      return use(shown);
    } finally {
      release(solid);
    }
  }

  function viewInWorker(worker, request, vid, resolution, fallback) {
    var id = nextRequestId++;
    continuations.set(id, function (reply) {
      requests.notifyDone(vid);
      if (reply.error) {
        console.error(LOG_PREFIX + ' worker build error:', reply.error);
        fallback();
        return;
      }
      if (reply.empty) requests.reportFailure(reply.failure);
      if (reply.empty || !reply.meshGL) return;
      try {
        results.deliverView(reply.meshGL, request.document, vid);
      } catch (error) {
        console.error(LOG_PREFIX + ' generate error:', error);
        fallback();
      }
    });
    var message = { op: 'build', id: id, jsonStr: request.json, vid: vid, resolution: resolution,
      wantColors: requests.wantsColors(request, vid), aim: 'threem' };
    var fresh = sentTo !== worker || sentJson !== request.json;
    if (!fresh) delete message.jsonStr;
    try {
      worker.postMessage(message);
    } catch (error) {
      continuations.delete(id);
      throw error;
    }
    if (fresh) {
      sentJson = request.json;
      sentTo = worker;
    }
  }

  // Runs run() now when the page's copy is there (its errors go to the caller), else once it is
  // (its errors, and a copy that never comes, end in `fallback`).
  function pageModuleLoad() {
    if (typeof wantModule === 'function') wantModule();
    return moduleLoad;
  }

  function withPageModule(run, fallback) {
    if (record.Module || !moduleLoad) return run();
    pageModuleLoad().then(function () {
      try {
        run();
      } catch (error) {
        console.error(LOG_PREFIX + ' generate error:', error);
        fallback();
      }
    }, function () {
      fallback();
    });
    return undefined;
  }

  function generate(request, vid, aim, resolution, fallback) {
    if (record.worker && aim !== 'stl' && aim !== '3mf') {
      viewInWorker(record.worker, request, vid, resolution, fallback);
      return undefined;
    }
    return withPageModule(function () {
      return generateInPage(request, vid, aim, resolution, fallback);
    }, fallback);
  }

  function generateInPage(request, vid, aim, resolution, fallback) {
    var pipe = pagePipeline(requests.segmentsFor(resolution));
    var helpers = record.quvomanifold;
    if (aim === 'stl') {
      withSolid(pipe, request, vid, false, function (solid) {
        if (solid) results.downloadBlob(results.stlFromManifold(solid, helpers), results.downloadBaseName(request.document, vid) + '.stl');
      });
      return undefined;
    }
    if (aim === '3mf' && vid === '_all_') {
      var parts = requests.partEntries(request.document);
      if (parts.length === 0) return fallback();
      helpers.multiObject3MFBlob(record.Module, request.json, parts, request.name).then(function (blob) {
        results.downloadBlob(blob, request.name + '.3mf');
      }).catch(function (error) {
        console.error(LOG_PREFIX + ' 3MF-Multi-Object-Fehler:', error);
      });
      return undefined;
    }
    if (aim === '3mf') {
      var packaged;
      try {
        packaged = withSolid(pipe, request, vid, true, function (solid) {
          if (!solid) return null;
          if (!helpers || typeof helpers.manifoldTo3MFBlob !== 'function') throw new Error('quvomanifold.js Helper nicht geladen.');
          // The model text is taken before the call returns, so the solid may be freed then.
          return helpers.manifoldTo3MFBlob(record.Module, solid, request.name);
        });
      } finally {
        pipe.setWantColors(false);
      }
      if (packaged) {
        packaged.then(function (blob) {
          results.downloadBlob(blob, results.downloadBaseName(request.document, vid) + '.3mf');
        }).catch(function (error) {
          console.error(LOG_PREFIX + ' 3MF-Export fehlgeschlagen:', error);
        });
      }
      return undefined;
    }
    withSolid(pipe, request, vid, requests.wantsColors(request, vid), function (solid) {
      if (solid) results.deliverView(results.manifoldMesh(solid), request.document, vid);
    });
    requests.notifyDone(vid);
    return undefined;
  }

  function outlines(request, vids, segments) {
    if (record.Module || !moduleLoad) return outlinesInPage(request, vids, segments);
    return pageModuleLoad().then(function () {
      return outlinesInPage(request, vids, segments);
    }, function () {
      return [];
    });
  }

  function outlinesInPage(request, vids, segments) {
    var pipe = pagePipeline(segments);
    return vids.map(function (vid) {
      var section = null;
      try {
        section = pipe.resolve2DCrossSection(request.json, checkedVid(vid));
        if (!section || section.isEmpty()) return { vid: vid, cag: null };
        return { vid: vid, cag: results.ringsToOutline(record.quvomanifold.crossSectionToPolygons(record.Module, section)) };
      } catch (error) {
        console.warn(LOG_PREFIX + ' generateCAGs(' + vid + ') error:', error);
        return { vid: vid, cag: null };
      } finally {
        release(section);
      }
    });
  }

  function stlEntries(request, vids, segments) {
    if (record.Module || !moduleLoad) return stlEntriesInPage(request, vids, segments);
    var entries = pageModuleLoad().then(function () {
      return stlEntriesInPage(request, vids, segments);
    });
    return vids.map(function (vid, index) {
      return entries.then(function (list) {
        return list[index];
      }, function (error) {
        return { vid: vid, stlBuffer: null, error: String(results.messageOf(error)) };
      });
    });
  }

  function stlEntriesInPage(request, vids, segments) {
    var pipe = pagePipeline(segments);
    var built = vids.map(function (vid) {
      try {
        return withSolid(pipe, request, vid, false, function (solid) {
          return solid ? { vid: vid, blob: results.stlFromManifold(solid, record.quvomanifold), error: null } : { vid: vid, blob: null, error: 'empty' };
        });
      } catch (error) {
        return { vid: vid, blob: null, error: String(results.messageOf(error)) };
      }
    });
    return built.map(function (entry) {
      var bytes = entry.blob ? entry.blob.arrayBuffer().catch(function () { return null; }) : Promise.resolve(null);
      return bytes.then(function (buffer) { return { vid: entry.vid, stlBuffer: buffer, error: entry.error }; });
    });
  }

  function settleWorkerReply(reply) {
    var continuation = continuations.get(reply.id);
    if (!continuation) return;
    continuations.delete(reply.id);
    continuation(reply);
  }

  return { generate: generate, outlines: outlines, stlEntries: stlEntries, settleWorkerReply: settleWorkerReply };
}

QUVO3D.engineWasm = { create: create };
