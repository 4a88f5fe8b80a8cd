// The native road of the geometry engine addon: each engine operation is one run of the external
// geometry tool through the page command "maniquvo_run" ({op, payloadJson}), whose answer is one
// JSON text. `QUVO3D.engineNative.create(invoke)` gives the engine part of the generation
// functions (see engine-requests.js); `invoke` is the shell bridge's `core.invoke`. An answer that a
// bound of the engine emptied names the object and the bound in `failure`, and the user is told, as
// on the WebAssembly road; views that come out empty or fail are shown as on that road.
//
// Payload members are written in a fixed order, which the tool may rely on: build {jsonStr, vid,
// segments, wantColors}, build_xml {jsonStr, vid, segments, name}, multi_xml {partsJson, parts, segments},
// cross_section {jsonStr, vid, segments}. The tool is handed text only, so the document's text
// carries the text and SVG rings itself. A request for one object carries only the part of the
// document that object's build reads (object-scope.js), and the runs wait their turn in the tool
// queue (tool-queue.js), which makes each payload only when its run starts; a view asked for
// under a document that is no longer open is dropped there.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});

var LOG_PREFIX = '[CSG_maniquvoinapp]';

function create(invoke) {
  var results = QUVO3D.engineResults;
  var requests = QUVO3D.engineRequests;
  var queue = QUVO3D.engineToolQueue.create(invoke);

  // The answer text of one run; `payload` makes the payload when the run starts.
  function runEngineText(op, payload, urgent) {
    return queue.run(op, payload, urgent !== false);
  }

  function runEngineOp(op, payload, urgent) {
    return runEngineText(op, payload, urgent).then(function (text) { return text === null ? null : JSON.parse(text); });
  }

  function scopeJson(request, vid) {
    return QUVO3D.engineScope.scopeText(request, vid);
  }

  function viewQueueGeneration() {
    var viewQueue = QUVO3D.async && QUVO3D.async.viewQueue;
    return viewQueue ? viewQueue.generation : undefined;
  }

  // The binary STL of an export, decoded and written off the page's thread (native-file-worker.js);
  // an answer that a bound of the engine emptied tells the user which, as a build's does.
  function stlExport(request, vid, segments) {
    return runEngineText('build', function () { return { jsonStr: scopeJson(request, vid), vid: vid, segments: segments, wantColors: false }; })
      .then(function (text) { return QUVO3D.engineNativeFiles.stl(String(text)); })
      .then(function (made) {
        if (!made.file) requests.reportFailure(made.failure);
        return made;
      });
  }

  // The 3MF package around the tool's model text, read and packed off the page's thread; a bound
  // that emptied the build is told to the user, and an answer without model text fails the export.
  function threeMfExport(op, payload) {
    return runEngineText(op, payload)
      .then(function (text) { return QUVO3D.engineNativeFiles.threeMf(String(text)); })
      .then(function (made) {
        requests.reportFailure(made.failure);
        return made.file;
      }, function (error) {
        requests.reportFailure(error && error.failure);
        throw error;
      });
  }

  // The decoded build answer; an empty one that a bound of the engine ended tells the user which. A
  // view (`asView`) waits behind what the user waits for, and is dropped (null) when the document it
  // was asked for is no longer open by the time its run starts.
  function build(request, vid, segments, wantColors, asView) {
    var generation = viewQueueGeneration();
    return runEngineOp('build', function () {
      if (asView && viewQueueGeneration() !== generation) return null;
      return { jsonStr: scopeJson(request, vid), vid: vid, segments: segments, wantColors: wantColors };
    }, !asView).then(function (answer) {
      if (answer === null) return null;
      if (answer && answer.empty === true) requests.reportFailure(answer.failure);
      return results.decodeBuildResult(answer);
    });
  }

  function generate(request, vid, aim, resolution, fallback) {
    var segments = requests.segmentsFor(resolution);
    var failed = function (error) { results.exportFailed(aim, vid, error); };
    if (aim === 'stl') {
      stlExport(request, vid, segments).then(function (made) {
        if (made.file) results.downloadExport(aim, vid, made.file, results.downloadBaseName(request.document, vid) + '.stl');
        else requests.emptyExport(request.document, vid, aim, made.failure);
      }).catch(function (error) {
        console.error(LOG_PREFIX + ' native stl error:', error);
        fallback();
      });
      return undefined;
    }
    if (aim === '3mf' && vid === '_all_') {
      var parts = requests.partEntries(request.document);
      if (parts.length === 0) return fallback();
      threeMfExport('multi_xml', function () { return { partsJson: requests.selfContainedJson(request), parts: parts, segments: segments }; }).then(function (blob) {
        results.downloadExport(aim, vid, blob, request.name + '.3mf');
      }).catch(failed);
      return undefined;
    }
    if (aim === '3mf') {
      threeMfExport('build_xml', function () { return { jsonStr: scopeJson(request, vid), vid: vid, segments: segments, name: request.name }; })
        .then(function (blob) {
          results.downloadExport(aim, vid, blob, results.downloadBaseName(request.document, vid) + '.3mf');
        }).catch(failed);
      return undefined;
    }
    build(request, vid, segments, requests.wantsColors(request, vid), true).then(function (result) {
      // A dropped view's place in the view queue went with the queue's clearing.
      if (result === null) return;
      requests.notifyDone(vid);
      if (results.hasTriangles(result)) results.deliverView(result, request.document, vid);
      else requests.showEmptyView(vid, result && result.failure);
    }).catch(function (error) {
      console.error(LOG_PREFIX + ' native build error:', error);
      requests.notifyDone(vid);
      requests.engineViewFailed(request.document, vid, error);
      fallback();
    });
    return undefined;
  }

  function outlines(request, vids, segments) {
    return Promise.all(vids.map(function (vid) {
      return runEngineOp('cross_section', function () { return { jsonStr: scopeJson(request, vid), vid: vid, segments: segments }; }).then(function (answer) {
        if (!answer || answer.empty === true || !Array.isArray(answer.rings)) return { vid: vid, cag: null };
        var rings = answer.rings.map(results.ringPoints).filter(Boolean);
        return { vid: vid, cag: results.ringsToOutline(rings) };
      }).catch(function (error) {
        console.warn(LOG_PREFIX + ' generateCAGs(' + vid + ') error:', error);
        return { vid: vid, cag: null };
      });
    }));
  }

  function stlEntries(request, vids, segments) {
    return vids.map(function (vid) {
      return build(request, vid, segments, false).then(function (result) {
        return results.hasTriangles(result) ? results.stlBytes(results.buildResultMesh(result)).buffer : null;
      }).catch(function () {
        return null;
      }).then(function (buffer) {
        return { vid: vid, stlBuffer: buffer, error: buffer ? null : 'empty' };
      });
    });
  }

  function partMeshes(request, vids, segments) {
    return Promise.all(vids.map(function (vid) {
      return build(request, vid, segments, false).then(function (result) {
        return { vid: vid, mesh: results.hasTriangles(result) ? results.buildResultMesh(result) : null };
      });
    }));
  }

  return { generate: generate, outlines: outlines, stlEntries: stlEntries, partMeshes: partMeshes };
}

QUVO3D.engineNative = { create: create };
