// The WebAssembly road of the geometry engine addon: views, outlines, the files of exports and the
// meshes of the mesh formats' files go to the engine worker while there is one, and everything else (the STL buffers, and all of it without
// a worker) runs on the page's own copy of the engine module. `QUVO3D.engineWasm.create(record, moduleLoad,
// wantModule)` gives the engine part of the generation functions (see engine-requests.js) plus
// `settleWorkerReply(message)` for the worker's build and outline replies, `workerDropped()` and
// `afterOwedViews(fn)`;
// `record` is the addon record, which holds the module, the helper module and the worker. The
// worker may be ready before the page's copy: work for the page's copy then calls `wantModule`
// (which starts loading it), waits for `moduleLoad` (a promise of it) and takes the fallback when
// that fails. Both are optional.
//
// The page keeps one pipeline, made again when the segment count changes; its colour switch keeps
// what the last caller set, so each operation sets the one it needs. Worker requests are matched to
// their replies by id; the views and outlines a dropped worker owes are made in the page (unless the
// addon builds the views again: see `workerDropped`). A document text goes to
// the worker once, with its outlines: later requests of the same text leave them out, and the
// worker uses the ones it holds. The page keeps its outlines for its own engine copy (exports,
// outlines) and for the next document state, so the worker is given block copies of their arrays,
// whose buffers it then owns.
//
// An export the worker does not answer within ten minutes is given up, and the user told so.
//
// A build that a bound of the engine ended comes back empty; the pipeline's `lastFailure` (or the
// worker reply's `failure`) then names the object and the bound, and the user is told. An empty view
// takes the object's last shape out of the view and marks its row; a view the engine fails on is
// told to the user, marked, and handed to the page's own evaluator.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});

var LOG_PREFIX = '[CSG_maniquvoinapp]';

// An export the worker has not answered after this long is given up: the user is told, and a late
// answer finds nothing to settle. Ten minutes, as long as the page's own worker grants long work.
var EXPORT_PATIENCE_MS = 600000;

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
  // The page's own road of each outline the worker still owes.
  var pendingOutlines = new Set();
  // The views the worker still owes: request id -> {vid, inPage (the page's road)}; and who waits
  // until it owes none.
  var owedViews = new Map();
  var waitingForViews = [];
  // The document text the worker holds, and the worker that holds it.
  var sentJson = null;
  var sentTo = null;
  // The worker that holds the ZIP library, and for each export the worker owes {inPage (the page's
  // road), patience (the timer that gives it up)}.
  var zipSentTo = null;
  var owedExports = new Map();

  function settleOwedExport(id) {
    var owed = owedExports.get(id);
    if (!owed) return null;
    owedExports.delete(id);
    clearTimeout(owed.patience);
    return owed;
  }

  // The page's pipeline at the segment count, holding the request's outlines.
  function pagePipeline(segments, request) {
    if (!pipeline || pipelineSegments !== segments) {
      var made = new record.Module.QuvoPipeline();
      made.setDefaultCircularSegments(segments);
      release(pipeline);
      pipeline = made;
      pipelineSegments = segments;
    }
    pipeline.setOutlines(request.outlines);
    return pipeline;
  }

  function checkedVid(vid) {
    var problem = requests.vidProblem(vid);
    if (problem) throw new Error(problem);
    return vid;
  }

  // Runs use(solid, failure) on the solid of one build with the given colour switch and frees it
  // after; an empty build gives no solid, and the failure that ended it, if a bound did.
  function withSolid(pipe, request, vid, wantColors, use) {
    pipe.setWantColors(wantColors);
    var solid = pipe.build(request.json, checkedVid(vid));
    try {
      var shown = solid && !solid.isEmpty() ? solid : null;
      var failure = shown ? null : pipe.lastFailure();
      if (!shown) requests.reportFailure(failure);
      return use(shown, failure);
    } finally {
      release(solid);
    }
  }

  // Posts {op, id} and `members` to the worker, with the document's text and outlines when the
  // worker does not hold them yet; `continuation` takes the reply. Returns the id.
  function postToWorker(worker, request, op, members, continuation) {
    var id = nextRequestId++;
    continuations.set(id, continuation);
    var fresh = sentTo !== worker || sentJson !== request.json;
    var message = { op: op, id: id };
    var transfer = [];
    if (fresh) {
      message.jsonStr = request.json;
      message.outlines = request.outlines.map(function (rings) {
        var copy = { coords: rings.coords.slice(), offsets: rings.offsets.slice() };
        transfer.push(copy.coords.buffer, copy.offsets.buffer);
        return copy;
      });
    }
    Object.keys(members).forEach(function (key) { message[key] = members[key]; });
    try {
      worker.postMessage(message, transfer);
    } catch (error) {
      continuations.delete(id);
      throw error;
    }
    if (fresh) {
      sentJson = request.json;
      sentTo = worker;
    }
    return id;
  }

  function viewInWorker(worker, request, vid, resolution, fallback) {
    var id = postToWorker(worker, request, 'build', { vid: vid, resolution: resolution, wantColors: requests.wantsColors(request, vid), aim: 'threem' }, function (reply) {
      viewAnswered(reply.id);
      requests.notifyDone(vid);
      if (reply.error) {
        console.error(LOG_PREFIX + ' worker build error:', reply.error);
        requests.engineViewFailed(request.document, vid, reply.error);
        fallback();
        return;
      }
      if (reply.empty) requests.reportFailure(reply.failure);
      if (reply.empty || !reply.meshGL) {
        requests.showEmptyView(vid, reply.failure);
        return;
      }
      try {
        results.deliverView(reply.meshGL, request.document, vid);
      } catch (error) {
        console.error(LOG_PREFIX + ' generate error:', error);
        requests.engineViewFailed(request.document, vid, error);
        fallback();
      }
    });
    owedViews.set(id, {
      vid: vid,
      inPage: function () {
        withPageModule(function () { generateInPage(request, vid, 'threem', resolution, fallback); }, fallback);
      },
    });
  }

  function viewAnswered(id) {
    owedViews.delete(id);
    if (owedViews.size > 0) return;
    var waiting = waitingForViews;
    waitingForViews = [];
    waiting.forEach(function (fn) { fn(); });
  }

  // Runs fn once the worker owes no views, at once when it owes none now.
  function afterOwedViews(fn) {
    if (owedViews.size === 0) fn();
    else waitingForViews.push(fn);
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
    var exportAim = aim === 'stl' || aim === '3mf';
    if (record.worker && exportAim && !(aim === '3mf' && vid === '_all_' && requests.partEntries(request.document).length === 0)) {
      exportInWorker(record.worker, request, vid, aim, resolution, fallback);
      return undefined;
    }
    if (record.worker && !exportAim) {
      viewInWorker(record.worker, request, vid, resolution, fallback);
      return undefined;
    }
    return withPageModule(function () {
      return generateInPage(request, vid, aim, resolution, fallback);
    }, fallback);
  }

  // The file's name: a whole-document 3MF is named after the model, everything else as the
  // engine's downloads are.
  function exportFileName(request, vid, aim) {
    if (aim === '3mf' && vid === '_all_') return request.name + '.3mf';
    return results.downloadBaseName(request.document, vid) + '.' + aim;
  }

  // The worker writes the file (see engine-worker.js); an engine build that throws there leaves the
  // export to the page's own generation, as one that throws in the page does. An export the
  // worker owes when it is dropped is made in the page.
  function exportInWorker(worker, request, vid, aim, resolution, fallback) {
    var inPage = function () {
      withPageModule(function () {
        try {
          generateInPage(request, vid, aim, resolution, fallback);
        } catch (error) {
          console.error(LOG_PREFIX + ' generate error:', error);
          fallback();
        }
      }, fallback);
    };
    var members = {
      aim: aim,
      vid: checkedVid(vid),
      segments: requests.segmentsFor(resolution),
      name: request.name,
      urlHelpers: record.helpersAddress,
    };
    if (zipSentTo !== worker) {
      var library = document.getElementById('jszip');
      members.zipLibrary = library ? library.textContent : '';
    }
    if (aim === '3mf' && vid === '_all_') {
      members.partsJson = requests.selfContainedJson(request);
      members.parts = requests.partEntries(request.document);
    }
    var id = postToWorker(worker, request, 'export', members, function (reply) {
      settleOwedExport(id);
      if (reply.error) {
        if (reply.engineFailed) {
          console.error(LOG_PREFIX + ' worker export error:', reply.error);
          fallback();
        } else {
          results.exportFailed(aim, vid, new Error(reply.error));
        }
        return;
      }
      if (reply.empty || !reply.file) {
        requests.reportFailure(reply.failure);
        requests.emptyExport(request.document, vid, aim, reply.failure);
        return;
      }
      results.warnOpenMesh(reply.closure);
      results.downloadExport(aim, vid, reply.file, exportFileName(request, vid, aim));
    });
    zipSentTo = worker;
    var patience = setTimeout(function () {
      if (!settleOwedExport(id)) return;
      continuations.delete(id);
      results.exportFailed(aim, vid, new Error(QUVO3D.locale.text('exports.engineSilent', 'die Geometrie-Engine hat nach {minutes} Minuten keine Datei geliefert.',
        { minutes: Math.round(EXPORT_PATIENCE_MS / 60000) })));
    }, EXPORT_PATIENCE_MS);
    owedExports.set(id, { inPage: inPage, patience: patience });
  }

  function generateInPage(request, vid, aim, resolution, fallback) {
    var pipe = pagePipeline(requests.segmentsFor(resolution), request);
    var helpers = record.quvomanifold;
    var name = exportFileName(request, vid, aim);
    var failed = function (error) { results.exportFailed(aim, vid, error); };
    if (aim === 'stl') {
      withSolid(pipe, request, vid, false, function (solid, failure) {
        if (solid) results.downloadExport(aim, vid, results.stlFromManifold(solid, helpers), name);
        else requests.emptyExport(request.document, vid, aim, failure);
      });
      return undefined;
    }
    if (aim === '3mf' && vid === '_all_') {
      var parts = requests.partEntries(request.document);
      if (parts.length === 0) return fallback();
      helpers.multiObject3MFBlob(record.Module, requests.selfContainedJson(request), parts, request.name, requests.segmentsFor(resolution)).then(function (blob) {
        results.downloadExport(aim, vid, blob, name);
      }).catch(failed);
      return undefined;
    }
    if (aim === '3mf') {
      var packaged;
      try {
        packaged = withSolid(pipe, request, vid, true, function (solid, failure) {
          if (!solid) {
            requests.emptyExport(request.document, vid, aim, failure);
            return null;
          }
          if (!helpers || typeof helpers.manifoldTo3MFBlob !== 'function') throw new Error('quvomanifold.js Helper nicht geladen.');
          // The model text is taken before the call returns, so the solid may be freed then.
          return helpers.manifoldTo3MFBlob(record.Module, solid, request.name);
        });
      } finally {
        pipe.setWantColors(false);
      }
      // An empty solid has ended the run already (above).
      if (!packaged) return undefined;
      packaged.then(function (blob) {
        results.downloadExport(aim, vid, blob, name);
      }).catch(failed);
      return undefined;
    }
    withSolid(pipe, request, vid, requests.wantsColors(request, vid), function (solid, failure) {
      if (solid) results.deliverView(results.manifoldMesh(solid), request.document, vid);
      else requests.showEmptyView(vid, failure);
    });
    requests.notifyDone(vid);
    return undefined;
  }

  function outlineFailed(vid, error) {
    console.warn(LOG_PREFIX + ' generateCAGs(' + vid + ') error:', error);
    return { vid: vid, cag: null };
  }

  function outlineInPage(request, vid, segments) {
    var pipe = pagePipeline(segments, request);
    var section = null;
    try {
      section = pipe.resolve2DCrossSection(request.json, checkedVid(vid));
      if (!section || section.isEmpty()) return { vid: vid, cag: null };
      return { vid: vid, cag: results.ringsToOutline(record.quvomanifold.crossSectionToPolygons(record.Module, section)) };
    } catch (error) {
      return outlineFailed(vid, error);
    } finally {
      release(section);
    }
  }

  // The outline made on the page's copy; a promise of it while that copy is still loading (an empty
  // entry when it never comes).
  function outlineOnPageCopy(request, vid, segments) {
    if (record.Module || !moduleLoad) return outlineInPage(request, vid, segments);
    return pageModuleLoad().then(function () {
      return outlineInPage(request, vid, segments);
    }, function () {
      return { vid: vid, cag: null };
    });
  }

  function pointsOfFlatRings(rings) {
    var list = [];
    for (var r = 0; r + 1 < rings.offsets.length; r++) {
      var points = [];
      for (var p = rings.offsets[r]; p < rings.offsets[r + 1]; p++) points.push([rings.coords[2 * p], rings.coords[2 * p + 1]]);
      list.push(points);
    }
    return list;
  }

  // A promise of the outline entry, made by the worker; an outline the worker fails on, or does not
  // answer before it is dropped, is made in the page.
  function outlineInWorker(worker, request, vid, segments) {
    return new Promise(function (settle) {
      var inPage = function () { settle(outlineOnPageCopy(request, vid, segments)); };
      var answer = function (reply) {
        // A reply that comes after the worker was dropped finds its outline made already.
        if (!pendingOutlines.delete(inPage)) return;
        if (reply.error) {
          console.warn(LOG_PREFIX + ' worker outline error:', reply.error);
          inPage();
        } else if (reply.empty || !reply.rings) {
          settle({ vid: vid, cag: null });
        } else {
          settle({ vid: vid, cag: results.ringsToOutline(pointsOfFlatRings(reply.rings)) });
        }
      };
      try {
        pendingOutlines.add(inPage);
        postToWorker(worker, request, 'outline', { vid: checkedVid(vid), segments: segments }, answer);
      } catch (error) {
        pendingOutlines.delete(inPage);
        settle(outlineFailed(vid, error));
      }
    });
  }

  // Outlines in the worker while there is one (a long text's outline takes the engine many
  // seconds), else in the page; a list, or a promise of it.
  function outlines(request, vids, segments) {
    var worker = record.worker;
    if (worker) return Promise.all(vids.map(function (vid) { return outlineInWorker(worker, request, vid, segments); }));
    if (record.Module || !moduleLoad) return vids.map(function (vid) { return outlineInPage(request, vid, segments); });
    return Promise.all(vids.map(function (vid) { return outlineOnPageCopy(request, vid, segments); }));
  }

  // The worker was dropped: what it still owes is made in the page, and a late reply of it is not
  // waited for. The views it owes are forgotten instead when `forgetViews` is set (the addon then
  // builds the open document's views again, and the start error a worker answers them with must not
  // send them to the page's own generation).
  function workerDropped(forgetViews) {
    Array.from(owedViews).forEach(function (owed) {
      continuations.delete(owed[0]);
      viewAnswered(owed[0]);
      if (forgetViews) requests.notifyDone(owed[1].vid);
      else owed[1].inPage();
    });
    var owedOutlines = Array.from(pendingOutlines);
    pendingOutlines.clear();
    owedOutlines.forEach(function (inPage) { inPage(); });
    Array.from(owedExports.keys()).forEach(function (id) {
      var owed = settleOwedExport(id);
      continuations.delete(id);
      owed.inPage();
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
    var pipe = pagePipeline(segments, request);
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

  // The meshes of the objects of a mesh file, each built by itself: by the worker while there is
  // one (a dropped worker's are built in the page), else on the page's copy.
  function partMeshes(request, vids, segments) {
    return new Promise(function (resolve, reject) {
      var inPage = function () {
        withPageModule(function () { resolve(meshesInPage(request, vids, segments)); }, function () {
          reject(new Error('Engine-Modul der Seite nicht geladen'));
        });
      };
      var worker = record.worker;
      if (!worker) {
        inPage();
        return;
      }
      var id = postToWorker(worker, request, 'export', { aim: 'meshes', vid: '_all_', vids: vids, segments: segments }, function (reply) {
        settleOwedExport(id);
        if (reply.error) {
          reject(new Error(reply.error));
          return;
        }
        resolve(reply.meshes.map(function (entry) {
          if (!entry.meshGL) requests.reportFailure(entry.failure);
          return { vid: entry.vid, mesh: entry.meshGL || null };
        }));
      });
      var patience = setTimeout(function () {
        if (!settleOwedExport(id)) return;
        continuations.delete(id);
        reject(new Error('keine Antwort der Geometrie-Engine'));
      }, EXPORT_PATIENCE_MS);
      owedExports.set(id, { inPage: inPage, patience: patience });
    });
  }

  function meshesInPage(request, vids, segments) {
    var pipe = pagePipeline(segments, request);
    pipe.setWantColors(false);
    return vids.map(function (vid) {
      var solid = pipe.build(request.json, vid);
      try {
        if (!solid.isEmpty()) return { vid: vid, mesh: results.manifoldMesh(solid) };
        requests.reportFailure(pipe.lastFailure());
        return { vid: vid, mesh: null };
      } finally {
        release(solid);
      }
    });
  }

  return { generate: generate, outlines: outlines, stlEntries: stlEntries, partMeshes: partMeshes, settleWorkerReply: settleWorkerReply,
    workerDropped: workerDropped, afterOwedViews: afterOwedViews };
}

QUVO3D.engineWasm = { create: create };
