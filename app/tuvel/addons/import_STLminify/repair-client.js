// The page's side of the repair worker: one classic worker for the page, started at the first
// request with an "init" and kept for all later ones, requests matched to replies by id.
//
//   var client = QUVO3D.createRepairWorkerClient({ scriptUrl, initParams, budgetMs, onProgress });
//   client.request('decimate', { targetFaces: 100000 }).then(function (result) { ... });
//   client.exclusive(function (request) { ...several requests on one mesh... })
//
// The worker holds one mesh, so a reduction's requests must reach it with no other reduction's in
// between: `exclusive` runs one job at a time, the next after the last has settled. A request that
// takes longer than the budget ends the worker (it may be stuck in a collapse loop, and it answers
// in order, so nothing after it would ever come), fails every waiting request, and the next request
// starts a fresh worker. A worker error does the same. Progress messages (those without an id) go
// to `onProgress`.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});

function createRepairWorkerClient(options) {
  // The running worker's handle (quvo-workers.js): at most one runs, so a handle that runs is this.
  var worker = null;
  var starting = null;
  var pending = new Map();
  var nextId = 1;
  var queueTail = Promise.resolve();

  function stopWorker(error) {
    var ended = worker;
    worker = null;
    starting = null;
    if (ended) ended.end();
    var waiting = Array.from(pending.values());
    pending.clear();
    waiting.forEach(function (entry) { entry.fail(error); });
  }

  function onMessage(message) {
    if (!message || message.id === undefined || message.id === null) {
      if (message && message.type === 'progress' && options.onProgress) options.onProgress(message);
      return;
    }
    var entry = pending.get(message.id);
    if (!entry) return;
    pending.delete(message.id);
    if (message.error) entry.fail(new Error((message.error && message.error.message) || 'meshfix error'));
    else entry.succeed(message.result);
  }

  // Posts one message on the running worker and waits for its reply, within the budget. A worker
  // that was ended after it was handed out fails the request at once, as it fails the waiting ones.
  function post(target, method, params, buffer) {
    return new Promise(function (resolve, reject) {
      if (!target.isRunning()) {
        reject(new Error('meshfix worker terminated'));
        return;
      }
      var id = nextId++;
      var budgetMs = options.budgetMs && options.budgetMs();
      var cancelBudget = function () {};
      var entry = {
        succeed: function (result) { cancelBudget(); resolve(result); },
        fail: function (error) { cancelBudget(); reject(error); },
      };
      pending.set(id, entry);
      if (budgetMs > 0) {
        cancelBudget = target.after(budgetMs, function () {
          if (!pending.has(id)) return;
          var error = new Error('meshfix worker took longer than ' + Math.round(budgetMs / 1000) + ' s for "' + method + '"');
          error.timedOut = true;
          pending.delete(id);
          stopWorker(new Error('meshfix worker terminated'));
          reject(error);
        });
      }
      try {
        var message = { id: id, method: method, params: params || {} };
        if (buffer) {
          message.buffer = buffer;
          target.post(message, [buffer]);
        } else {
          target.post(message);
        }
      } catch (error) {
        pending.delete(id);
        entry.fail(error);
      }
    });
  }

  function start() {
    if (starting) return starting;
    var created;
    var startError = null;
    try {
      created = QUVO3D.workers.start({
        address: options.scriptUrl,
        onMessage: onMessage,
        onError: function (message) {
          startError = new Error('meshfix-worker error: ' + (message || 'unknown'));
          stopWorker(new Error('meshfix worker terminated'));
        },
      });
    } catch (error) {
      return Promise.reject(error);
    }
    worker = created;
    var begun = post(created, 'init', options.initParams).then(function () {
      return created;
    }, function (error) {
      if (worker === created) stopWorker(new Error('meshfix worker terminated'));
      throw startError || error;
    });
    starting = begun;
    return begun;
  }

  function request(method, params, buffer) {
    return start().then(function (running) {
      return post(running, method, params, buffer);
    });
  }

  function exclusive(job) {
    var run = queueTail.then(function () { return job(request); });
    queueTail = run.then(function () {}, function () {});
    return run;
  }

  return { request: request, exclusive: exclusive };
}

QUVO3D.createRepairWorkerClient = createRepairWorkerClient;
