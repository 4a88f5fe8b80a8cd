// The two list requests of the generation queue: `QUVO3D.async.generateCAGs`, the outlines of flat
// objects for the 2D editor and the SVG export, in one worker request; and
// `QUVO3D.async.generateStlBuffers`, the binary STL bytes of several objects, one worker request
// each (the worker writes the files), with progress. Neither is retried; every requested vid is answered, with null or an error
// where it failed, also when the worker ends before it replied.
//
// `QUVO3D.async.writeFile (document, writer, options, done)` has a file written from the solved
// document by a writer of `QUVO3D.fileWriters` (the mesh formats' bundle, say), in the worker like
// every other file, or in the page without one; `done (error, written)` gets the writer's {blob,
// name}. Not retried either.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var asyncNs = (QUVO3D.async = QUVO3D.async || {});

var OUTLINE_RESOLUTION = 32;
var STL_RESOLUTION = 64;
var messageOf = function (error) {
  return asyncNs._delivery.messageOf(error);
};

function outlineHere(solved, vid, resolution) {
  try {
    var outline = QUVO3D.csgOps(solved, vid, resolution, '2d');
    return outline instanceof CAG && outline.sides.length > 0 ? outline : null;
  } catch (error) {
    return null;
  }
}

function rebuiltOutline(cagData) {
  if (!cagData) return null;
  try {
    return CAG.fromCompactBinary(cagData);
  } catch (error) {
    return null;
  }
}

asyncNs.generateCAGs = function (file, vids, resolution, callback) {
  if (!Array.isArray(vids) || vids.length === 0) {
    QUVO3D.utils.callIfFunction(callback, []);
    return;
  }
  var solved = asyncNs._delivery.solvedCopy(file);
  var segments = resolution || OUTLINE_RESOLUTION;
  asyncNs._jobs.enqueue(function () {
    if (!asyncNs._worker.ensure()) {
      QUVO3D.utils.callIfFunction(callback, vids.map(function (vid) { return { vid: vid, cag: outlineHere(solved, vid, segments) }; }));
      return;
    }
    asyncNs._worker.request({ op: 'cag-list', file: solved, vids: vids, resolution: segments }, function (data) {
      if (data.error) {
        // Leaving the page ends the worker under its open requests; that is no failure to report.
        if (!asyncNs._worker.leaving()) console.error('CAG Worker Error:', data.error);
        QUVO3D.utils.callIfFunction(callback, []);
        return;
      }
      QUVO3D.utils.callIfFunction(callback, vids.map(function (vid, index) {
        var result = data.results[index];
        return { vid: vid, cag: rebuiltOutline(result && result.cagData) };
      }));
    }, false);
  });
};


asyncNs.generateStlBuffers = function (file, vids, resolution, progress, done) {
  if (!Array.isArray(vids) || vids.length === 0) {
    QUVO3D.utils.callIfFunction(done, []);
    return;
  }
  var solved = asyncNs._delivery.solvedCopy(file);
  var segments = resolution || STL_RESOLUTION;
  var results = vids.map(function (vid) { return { vid: vid, stlBuffer: null, error: null }; });
  var filled = vids.map(function () { return false; });
  var finished = 0;

  function finish(index, buffer, error) {
    if (filled[index]) return;
    filled[index] = true;
    results[index].stlBuffer = buffer;
    results[index].error = error;
    finished++;
    QUVO3D.utils.callIfFunction(progress, vids[index], finished, vids.length);
    if (finished === vids.length) QUVO3D.utils.callIfFunction(done, results);
  }

  // `stl` gives the binary STL as a blob: written by the worker, or here.
  function finishWithBytes(index, stl) {
    try {
      stl().arrayBuffer().then(function (buffer) {
        finish(index, buffer, null);
      }, function (error) {
        finish(index, null, messageOf(error));
      });
    } catch (error) {
      finish(index, null, messageOf(error));
    }
  }

  vids.forEach(function (vid, index) {
    asyncNs._jobs.enqueue(function () {
      if (!asyncNs._worker.ensure()) {
        finishWithBytes(index, function () { return QUVO3D.watertight.stl(QUVO3D.csgFromCAG(QUVO3D.csgOps(solved, vid, segments))); });
        return;
      }
      asyncNs._worker.request({ file: solved, vid: vid, aim: 'stl', resolution: segments }, function (data) {
        asyncNs._worker.countSolid(data);
        if (data.error) finish(index, null, data.error);
        else if (data.writeError) finish(index, null, data.writeError);
        else finishWithBytes(index, function () { return data.file; });
      }, true);
    });
  });
};

asyncNs.writeFile = function (file, writer, options, done) {
  var solved;
  try {
    solved = asyncNs._delivery.solvedCopy(file);
  } catch (error) {
    done(error, null);
    return;
  }
  asyncNs._jobs.enqueue(function () {
    if (!asyncNs._worker.ensure()) {
      var write = QUVO3D.fileWriters && QUVO3D.fileWriters[writer];
      Promise.resolve().then(function () {
        if (typeof write !== 'function') throw new Error('Kein Dateischreiber "' + writer + '"');
        return write(solved, options);
      }).then(function (written) { done(null, written); }, function (error) { done(error, null); });
      return;
    }
    asyncNs._worker.request({ op: 'write', file: solved, writer: writer, options: options }, function (data) {
      // A writer evaluates the whole document: the next job starts on a fresh worker.
      asyncNs._worker.markHeavy();
      if (data.error) done(new Error(data.error), null);
      else done(null, data.written);
    }, true);
  });
};
