// The native road of the geometry engine addon: each engine operation is one run of the external
// geometry tool through the page command "maniquvo_run" ({op, payloadJson}), whose answer is one
// JSON text. `QUVO3D.engineNative.create(invoke)` gives the engine part of the generation
// functions (see engine-requests.js); `invoke` is the shell bridge's `core.invoke`. An answer that a
// bound of the engine emptied names the object and the bound in `failure`, and the user is told, as
// on the WebAssembly road; views that come out empty or fail are shown as on that road.
//
// Payload members are written in a fixed order, which the tool may rely on: build {jsonStr, vid,
// segments, wantColors}, build_xml {jsonStr, vid, segments, name}, multi_xml {partsJson, parts},
// cross_section {jsonStr, vid, segments}. The tool is handed text only, so the document's text
// carries the text and SVG rings itself.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});

var LOG_PREFIX = '[CSG_maniquvoinapp]';

function create(invoke) {
  var results = QUVO3D.engineResults;
  var requests = QUVO3D.engineRequests;

  // The tool is asked at once rather than in a later microtask: views asked for during start-up then
  // reach it while start-up still runs, and it builds them meanwhile. A call that throws gives a
  // rejected answer all the same.
  function runEngineText(op, payload) {
    try {
      return Promise.resolve(invoke('maniquvo_run', { op: op, payloadJson: JSON.stringify(payload) }));
    } catch (error) {
      return Promise.reject(error);
    }
  }

  function runEngineOp(op, payload) {
    return runEngineText(op, payload).then(function (text) { return JSON.parse(text); });
  }

  // The binary STL of an export, decoded and written off the page's thread (native-file-worker.js);
  // an answer that a bound of the engine emptied tells the user which, as a build's does.
  function stlExport(request, vid, segments) {
    return runEngineText('build', { jsonStr: requests.selfContainedJson(request), vid: vid, segments: segments, wantColors: false })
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

  // The decoded build answer; an empty one that a bound of the engine ended tells the user which.
  function build(request, vid, segments, wantColors) {
    return runEngineOp('build', { jsonStr: requests.selfContainedJson(request), vid: vid, segments: segments, wantColors: wantColors })
      .then(function (answer) {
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
      threeMfExport('multi_xml', { partsJson: requests.selfContainedJson(request), parts: parts }).then(function (blob) {
        results.downloadExport(aim, vid, blob, request.name + '.3mf');
      }).catch(failed);
      return undefined;
    }
    if (aim === '3mf') {
      threeMfExport('build_xml', { jsonStr: requests.selfContainedJson(request), vid: vid, segments: segments, name: request.name })
        .then(function (blob) {
          results.downloadExport(aim, vid, blob, results.downloadBaseName(request.document, vid) + '.3mf');
        }).catch(failed);
      return undefined;
    }
    build(request, vid, segments, requests.wantsColors(request, vid)).then(function (result) {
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
      return runEngineOp('cross_section', { jsonStr: requests.selfContainedJson(request), vid: vid, segments: segments }).then(function (answer) {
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

  return { generate: generate, outlines: outlines, stlEntries: stlEntries };
}

QUVO3D.engineNative = { create: create };
