// How the page starts its Web Workers, `QUVO3D.workers`: the geometry worker, the engine addon's
// engine, outline and file workers and the repair worker are all made, heard, timed and ended here;
// each owner keeps its own rules on top (when to recycle, how long a reply may take, what a failure
// means for the work it owes).
//
//   var running = QUVO3D.workers.start({ address | source, onMessage, onError, onMessageError });
//   running.post(message, transfer);
//   var cancel = running.after(ms, fn);   // fn runs only if the worker still runs then
//   running.end();                        // terminates it; nothing of it is heard any more
//
// `start` throws when the page has no Web Workers or the worker cannot be made. `source` is a script
// text, run from a blob address of its own; `address` is a script address (or a blob address an
// owner keeps for all its workers). `onMessage (data, event)` hears each reply. `onError (message,
// event)` hears a worker that failed to load or threw (`message` is the event's, or null); the
// event is cancelled, so that it does not go on to the page as an uncaught error: every owner
// reports the failure itself. `onMessageError (event)` hears a reply that could not be read. Once a
// worker has been ended, whatever it still sends is not heard, and its pending `after` calls do not
// run: an owner never has to ask whether a reply comes from the worker it runs now.
//
// `restartable(make)` keeps at most one worker for an owner that starts a fresh one after ending the
// last: `ensure()` gives the running one, or makes one with `make()` (which gives a started worker,
// or null when none can be had), `current()` gives the running one or null, and `end()` ends it, so
// that the next `ensure()` makes a fresh one. A worker ended by its own `end()` is gone for the
// keeper too.
//
// Nothing here touches the document, so Node loads this block with a stand-in `Worker`.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});

function supported() {
  return typeof Worker !== 'undefined';
}

function scriptAddress(source) {
  return URL.createObjectURL(new Blob([source], { type: 'application/javascript' }));
}

function start(options) {
  if (!supported()) throw new Error('Web Workers are not supported');
  var worker = new Worker(options.address !== undefined ? options.address : scriptAddress(options.source));
  var running = true;
  var timers = new Set();
  var handle = {
    worker: worker,
    isRunning: function () {
      return running;
    },
    post: function (message, transfer) {
      if (transfer) worker.postMessage(message, transfer);
      else worker.postMessage(message);
    },
    after: function (ms, fn) {
      var timer = setTimeout(function () {
        timers.delete(timer);
        fn();
      }, ms);
      timers.add(timer);
      return function () {
        clearTimeout(timer);
        timers.delete(timer);
      };
    },
    // True when this call ended the worker, false when it had ended before. Its time-outs are
    // cleared rather than left to find it ended, so that they hold nothing of their owner's.
    end: function () {
      if (!running) return false;
      running = false;
      timers.forEach(function (timer) { clearTimeout(timer); });
      timers.clear();
      try {
        worker.terminate();
      } catch (ignored) {
        // A worker that cannot be terminated is no longer heard all the same, which is all an owner needs.
      }
      return true;
    },
  };
  worker.onmessage = function (event) {
    if (running && options.onMessage) options.onMessage(event.data, event);
  };
  worker.onerror = function (event) {
    if (!running) return;
    if (event && typeof event.preventDefault === 'function') event.preventDefault();
    if (options.onError) options.onError((event && event.message) || null, event);
  };
  worker.onmessageerror = function (event) {
    if (running && options.onMessageError) options.onMessageError(event);
  };
  return handle;
}

function restartable(make) {
  var kept = null;
  function current() {
    return kept && kept.isRunning() ? kept : null;
  }
  return {
    current: current,
    ensure: function () {
      if (!current()) kept = make();
      return kept;
    },
    end: function () {
      var ended = kept;
      kept = null;
      return ended ? ended.end() : false;
    },
  };
}

QUVO3D.workers = {
  supported: supported,
  scriptAddress: scriptAddress,
  start: start,
  restartable: restartable,
};
