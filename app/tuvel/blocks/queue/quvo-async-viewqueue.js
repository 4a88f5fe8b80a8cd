// The view queue `QUVO3D.async.viewQueue`: coalesces requests for fresh 3D views per object. One
// request per object is in flight and at most one waits behind it, replaced by every newer one, so
// dragging a slider or typing digits costs at most two evaluations per object, the last with the
// newest document. A stall guard releases an object whose request never reports back.
//
// `generation` counts the clearings of the queue (every document change clears it); results that
// were requested under an older generation belong to a document that is no longer open.
//
// `requestViews (file, vids, resolution)` asks for the views of many objects at once, as opening a
// project does: the first VIEWS_AT_ONCE go out at once, the rest in the following tasks, each
// task sending for at most SLICE_MS (a road whose requests cost more sends fewer per task), so that
// tens of thousands of requests do not hold the page in one task. Until it goes out a request waits in `pending` like one behind a request in flight: the
// queue owes its view (the camera's fit waits for it), a newer request for the object replaces it,
// and a clearing forgets it. The requests that go out later share what the first ones prepared for
// the document (`QUVO3D.turnMemo.hold`), as requests of one task do.
//
// The views asked for in one turn of the page belong together: an edit asks for its object and for
// everything built from it at once. Their results come back one by one, each in a task of its own,
// and a frame drawn between them would cost the last one a second frame (on a software renderer a
// frame takes a tenth of a second and more) and show a new operand beside its old boolean
// meanwhile. So while views of that turn are still owed, `holdsFrame (now)` tells the 3D view to
// keep the ones that have arrived for its next frame, for at most `TOGETHER_MS` after they were asked
// for: a slow boolean then lets the view show its quicker operands. Turns that follow one another
// while a hold lasts keep its end, so quick typing cannot hold the view for longer.
//
// `watch (fn)` has fn told of what the queue owes: fn("asked") after views were asked for, fn("done")
// after a view was answered, fn("cleared") after a clearing; `owes ()` says whether a view is owed,
// `owes (vid)` whether that object's is.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var asyncNs = (QUVO3D.async = QUVO3D.async || {});

var DEFAULT_RESOLUTION = 32;
var VIEWS_AT_ONCE = 500;
var SLICE_MS = 40;

var viewQueue = {
  inFlight: new Set(),
  pending: new Map(),
  stall: new Map(),
  STALL_MS: 15000,
  TOGETHER_MS: 250,
  generation: 0,
};

var watchers = [];

function tell(what) {
  watchers.forEach(function (fn) { fn(what); });
}

viewQueue.watch = function (fn) {
  watchers.push(fn);
};

viewQueue.owes = function (vid) {
  if (arguments.length > 0) return owesView(vid);
  return viewQueue.inFlight.size > 0 || viewQueue.pending.size > 0;
};

function owesView(vid) {
  return viewQueue.inFlight.has(vid) || viewQueue.pending.has(vid);
}

// The views asked for in the newest turn that asked for any: {vids, until, open (the turn goes on)}.
var together = null;

function askedTogether(vid) {
  if (together && together.open) {
    together.vids.push(vid);
    return;
  }
  var now = performance.now();
  var holding = together !== null && now < together.until && together.vids.some(owesView);
  var turn = { vids: [vid], until: holding ? together.until : now + viewQueue.TOGETHER_MS, open: true };
  together = turn;
  Promise.resolve().then(function () { turn.open = false; });
}

viewQueue.holdsFrame = function (now) {
  if (together === null || together.vids.length < 2) return false;
  if (now < together.until && together.vids.some(owesView)) return true;
  if (!together.open) together = null;
  return false;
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
  tell('done');
};

viewQueue.forget = function (vid) {
  viewQueue.pending.delete(vid);
  tell('done');
};

// The vids of `requestViews` that have not gone out yet, in order, the timer of the next task, and
// the releases of the documents held for them.
var later = [];
var laterTimer = null;
var laterHolds = [];

function endLater() {
  later = [];
  clearTimeout(laterTimer);
  laterTimer = null;
  var holds = laterHolds;
  laterHolds = [];
  holds.forEach(function (release) { release(); });
}

viewQueue.clear = function () {
  endLater();
  together = null;
  viewQueue.pending.clear();
  viewQueue.stall.forEach(function (timer) { clearTimeout(timer); });
  viewQueue.stall.clear();
  viewQueue.inFlight.clear();
  viewQueue.generation++;
  tell('cleared');
};

asyncNs.viewQueue = viewQueue;

function ask(file, vid, segments) {
  if (owesView(vid)) viewQueue.pending.set(vid, { file: file, resolution: segments });
  else dispatch(vid, file, segments);
}

asyncNs.requestView = function (file, vid, resolution) {
  askedTogether(vid);
  ask(file, vid, resolution || DEFAULT_RESOLUTION);
  tell('asked');
};

function sendLater() {
  laterTimer = null;
  var until = performance.now() + SLICE_MS;
  var sent = 0;
  while (sent < later.length && (sent === 0 || performance.now() < until)) {
    var vid = later[sent++];
    var request = viewQueue.pending.get(vid);
    if (!request || viewQueue.inFlight.has(vid)) continue;
    viewQueue.pending.delete(vid);
    dispatch(vid, request.file, request.resolution);
  }
  later.splice(0, sent);
  if (later.length > 0) laterTimer = setTimeout(sendLater, 0);
  else endLater();
}

asyncNs.requestViews = function (file, vids, resolution) {
  var segments = resolution || DEFAULT_RESOLUTION;
  vids.forEach(function (vid, index) {
    if (index < VIEWS_AT_ONCE) {
      asyncNs.requestView(file, vid, segments);
      return;
    }
    viewQueue.pending.set(vid, { file: file, resolution: segments });
    later.push(vid);
  });
  if (vids.length > VIEWS_AT_ONCE) laterHolds.push(QUVO3D.turnMemo.hold(file));
  if (later.length > 0 && laterTimer === null) laterTimer = setTimeout(sendLater, 0);
  tell('asked');
};
