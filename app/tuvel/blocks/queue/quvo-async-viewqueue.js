// The view queue `QUVO3D.async.viewQueue`: coalesces requests for fresh 3D views per object. One
// request per object is in flight and at most one waits behind it, replaced by every newer one, so
// dragging a slider or typing digits costs at most two evaluations per object, the last with the
// newest document. A stall guard releases an object whose request never reports back.
//
// `generation` counts the clearings of the queue (every document change clears it); results that
// were requested under an older generation belong to a document that is no longer open.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var asyncNs = (QUVO3D.async = QUVO3D.async || {});

var DEFAULT_RESOLUTION = 32;

var viewQueue = {
  inFlight: new Set(),
  pending: new Map(),
  stall: new Map(),
  STALL_MS: 15000,
  generation: 0,
};

function dispatch(vid, file, resolution) {
  viewQueue.inFlight.add(vid);
  viewQueue.stall.set(vid, setTimeout(function () {
    console.warn('[QUVO3D.async] Stall-Guard fuer ' + vid + ' - Generierung gilt als abgeschlossen.');
    viewQueue.notifyDone(vid);
  }, viewQueue.STALL_MS));
  try {
    QUVO3D.async.generate(file, vid, 'threem', resolution);
  } catch (error) {
    console.error('[QUVO3D.async] requestView dispatch error:', error);
    viewQueue.notifyDone(vid);
  }
}

viewQueue.notifyDone = function (vid) {
  if (!viewQueue.inFlight.has(vid) && !viewQueue.pending.has(vid)) return;
  clearTimeout(viewQueue.stall.get(vid));
  viewQueue.stall.delete(vid);
  viewQueue.inFlight.delete(vid);
  var next = viewQueue.pending.get(vid);
  if (next) {
    viewQueue.pending.delete(vid);
    dispatch(vid, next.file, next.resolution);
  }
};

viewQueue.forget = function (vid) {
  viewQueue.pending.delete(vid);
};

viewQueue.clear = function () {
  viewQueue.pending.clear();
  viewQueue.stall.forEach(function (timer) { clearTimeout(timer); });
  viewQueue.stall.clear();
  viewQueue.inFlight.clear();
  viewQueue.generation++;
};

asyncNs.viewQueue = viewQueue;

asyncNs.requestView = function (file, vid, resolution) {
  var segments = resolution || DEFAULT_RESOLUTION;
  if (viewQueue.inFlight.has(vid) || viewQueue.pending.has(vid)) {
    viewQueue.pending.set(vid, { file: file, resolution: segments });
    return;
  }
  dispatch(vid, file, segments);
};
