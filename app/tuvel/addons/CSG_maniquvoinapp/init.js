// The geometry engine addon "CSG_maniquvoinapp": moves the page's geometry work from its own
// evaluator to the mesh-boolean engine. At start it asks the desktop shell whether the external
// geometry tool answers ("maniquvo_probe"); then it fixes one mode for the page's life:
//
// - native mode: every engine operation runs the tool once ("maniquvo_run", engine-native.js). The
//   page's start-up does not wait for the probe: the tool's engine loads meanwhile (the program
//   starts it at launch), the page draws its layout, and the first views go to the tool as soon as
//   the probe has answered and start-up has ended;
// - WASM mode (a plain browser, a probe without ok or without an answer within 30 s, any failure of
//   the native attempt): the engine module is loaded into the page for exports and outlines and
//   into the engine worker for views (engine-wasm.js, engine-worker.js). The worker is started first, so that it loads and compiles
//   its copy while the page builds its layout, and the addon is ready as soon as the worker runs:
//   the worker keeps the builds it is given while its copy loads, so the first views are asked for
//   as soon as start-up has ended and built the moment the engine is there. In a plain browser
//   the page's start-up waits briefly until the worker runs, so that it loads its engine while
//   start-up builds the page. The page loads its own copy once the worker has taken the first
//   views; without a worker the addon is ready when that copy is.
//
// It wraps `QUVO3D.async.generate`, `generateCAGs`, `generateStlBuffers` and `writeFile` (the mesh
// formats' files) once, when it is parsed, through the addon host, keeping the wrapped functions as
// fall-backs (engine-requests.js); calls made while it starts (the 2D editor's first outlines, say)
// wait for the start instead of being built by the page's own generation and then again by the
// engine. Once ready it builds the views of the open document, which the page's start-up leaves to a
// registered engine addon, as far as no one has asked for them yet. A failed start marks the record
// "failed", shows an alert, leaves every call to the wrapped functions and builds those views with
// them.
//
// The record's `Module` is the page's engine module; in native mode its first read starts loading
// the module for callers that want the engine in the page all the same.

var ADDON_NAME = 'CSG_maniquvoinapp';
var VERSION = '0.1.5';
var LOG_PREFIX = '[' + ADDON_NAME + ']';
// The addon's wrap flag on the core functions it takes over (addon host).
var SHORT_NAME = 'maniquvoinapp';
var GENERATION_FUNCTIONS = ['generate', 'generateCAGs', 'generateStlBuffers', 'writeFile'];
var BASE_PATH = './addons/CSG_maniquvoinapp';
var CORE_TICK_MS = 50;
var CORE_MAX_TICKS = 601;
var VIEW_RESOLUTION = 32;

var registry = (window.QUVO3Daddons = window.QUVO3Daddons || {});
var record = {
  status: 'loading',
  version: VERSION,
  native: false,
  helpers: null,
  quvomanifold: null,
  // The helper module's address, which the engine worker imports to write the files of exports.
  helpersAddress: null,
  worker: null,
};
registry[ADDON_NAME] = record;

var moduleSlot = null;
// The engine worker's handle (quvo-workers.js); `record.worker` is its Worker while it serves views.
var engineWorker = null;
var engineModuleLoad = null;
var wasmEngine = null;
// Whether the worker has said that its engine is loaded.
var workerHasEngine = false;
// Settles once the views of the open document have first been asked for.
var askedFirstViews = null;
var firstViewsAsked = new Promise(function (resolve) { askedFirstViews = resolve; });
// Settles once the engine worker runs, or once there is no worker to wait for.
var workerRunning = null;
var workerRuns = new Promise(function (resolve) { workerRunning = resolve; });
// How long the page's start-up waits at most for the engine worker to run.
var START_HOLD_MS = 500;
// The shell bounds a run of the tool by minutes; a probe that has not answered within this much of
// the page's own time is a tool that hangs, and the page's own engine builds the views instead of
// leaving the model away. Time the page spends blocked (opening a large project) counts as one tick
// at most, so that an answer waiting behind such a block is never taken for none.
var PROBE_PATIENCE_MS = 30000;
var PATIENCE_TICK_MS = 1000;

function messageOf(error) {
  return window.QUVO3D.engineResults.messageOf(error);
}

function assetAddress(file) {
  return new URL(BASE_PATH + '/js/' + file + '?v=' + VERSION, self.location.href).href;
}

// Classic scripts reach ES modules only through import().
function importModule(address) {
  return import(address);
}

function loadEngineModule() {
  if (engineModuleLoad) return engineModuleLoad;
  engineModuleLoad = Promise.all([
    window.QUVO3D.engineWorker.loadEngineModuleFrom(assetAddress('maniquvo.js'), assetAddress('maniquvo.wasm'), function (address) {
      return fetch(address);
    }),
    importModule(BASE_PATH + '/js/quvomanifold.js?v=' + VERSION),
  ]).then(function (loaded) {
    var engine = loaded[0];
    if (typeof engine.setup === 'function') engine.setup();
    record.quvomanifold = loaded[1];
    return engine;
  });
  return engineModuleLoad;
}

Object.defineProperty(record, 'Module', {
  configurable: true,
  enumerable: false,
  get: function () {
    if (moduleSlot === null && record.native && !engineModuleLoad) {
      loadEngineModule().then(function (engine) {
        moduleSlot = engine;
      }, function (error) {
        QUVO3D.log.info(LOG_PREFIX + ' lazy WASM-Laden (CSG_mixed-Module-Zugriff) fehlgeschlagen: ' + messageOf(error));
      });
    }
    return moduleSlot;
  },
  set: function (value) {
    moduleSlot = value;
  },
});

function coreReady() {
  var core = window.QUVO3D;
  return core !== null && typeof core === 'object' && core.async !== null && typeof core.async === 'object' &&
    typeof core.async.generate === 'function' && !!core.addonHost && typeof core.addonHost.wrap === 'function' && threeInPage();
}

// The 3D library has run, or the page holds it for after the layout's frame: it runs then, before
// the 3D view is made and before any view is delivered (deliverView waits for the start-up's end).
function threeInPage() {
  var held = window.QUVO3D && window.QUVO3D.heldScripts;
  return typeof THREE !== 'undefined' || (!!held && typeof held.holds === 'function' && held.holds('three'));
}

// Resolves once the core's generation and the 3D library are there (in the page they are: the addon
// comes after the core, and the page holds the 3D library for after the layout's frame), or after
// about 30 s anyway.
function waitForCore() {
  if (coreReady()) return Promise.resolve();
  return new Promise(function (resolve) {
    var ticks = 0;
    var timer = setInterval(function () {
      ticks++;
      if (coreReady() || ticks >= CORE_MAX_TICKS) {
        clearInterval(timer);
        resolve();
      }
    }, CORE_TICK_MS);
  });
}

function checkCore() {
  if (!window.QUVO3D || !window.QUVO3D.async) throw new Error('QUVO3D nicht initialisiert');
  if (!window.QUVO3D.addonHost) throw new Error('QUVO3D.addonHost nicht verfuegbar');
  if (!threeInPage()) throw new Error('THREE.js nicht verfuegbar');
}

function shellInvoke() {
  var bridge = window.__RAVIK__;
  return bridge && bridge.core && typeof bridge.core.invoke === 'function' ? bridge.core.invoke.bind(bridge.core) : null;
}

// The open tab's document, or null while start-up has not opened it.
function openDocument() {
  var tabs = window.QUVO3D && window.QUVO3D.tabs;
  if (!tabs || typeof tabs !== 'object') return null;
  var node = document.querySelector('[data-quvo3d-tab]');
  var tabId = node && node.dataset.quvo3dTab;
  var tab = tabId ? tabs[tabId] : null;
  return tab && tab.file && Array.isArray(tab.file.objects) ? tab.file : null;
}

// The engine may be ready before start-up has opened the document; the views wait for it then,
// as long as the core wait would. Start-up opens the document and draws its layout, and makes the
// 3D view, the panel and the menus in the task after that frame. A road that answers views after
// the call that asks for them (`answersLater`: the tool, the worker) is asked at once when the
// document opens, so that it builds them meanwhile (the meshes wait for the 3D view, see
// engine-results.js); the page's own engine copy builds them at once and is asked once start-up has
// ended. `run(document)` goes on after the views were asked for, once start-up has ended. A mark of
// the mount element's tab, observed, and a poll find the document.
function whenDocumentOpen(run, askViews, answersLater) {
  var ticks = 0;
  var done = false;
  var observer = null;
  var timer = null;
  function attempt() {
    if (done) return;
    var documentValue = openDocument();
    if (documentValue || ticks++ >= CORE_MAX_TICKS) {
      done = true;
      if (observer) observer.disconnect();
      clearTimeout(timer);
      if (!documentValue) return;
      if (answersLater()) askViews(documentValue);
      afterStartUp(function () {
        if (!answersLater()) askViews(documentValue);
        run(documentValue);
      });
      return;
    }
    clearTimeout(timer);
    timer = setTimeout(attempt, CORE_TICK_MS);
  }
  attempt();
  if (done) return;
  if (typeof MutationObserver === 'function' && document.documentElement) {
    observer = new MutationObserver(function () { attempt(); });
    observer.observe(document.documentElement, { subtree: true, attributes: true, attributeFilter: ['data-quvo3d-tab'] });
  }
}

function afterStartUp(fn) {
  var startUp = window.QUVO3D.startUp;
  if (startUp && typeof startUp.whenDone === 'function') startUp.whenDone(fn);
  else fn();
}

// Asks the view queue for a view at resolution 32 of each object built on its own, which calls
// generate(document, vid, "threem", 32) and keeps the request until the engine answers, so that the
// 3D view can tell when the last view is in; returns the number of views asked for. A view the queue
// owes already is not asked for again: whoever opened the document may have asked for its views
// while the addon started (a project handed over at start is, see UI_openfile), and those calls wait
// for the start and then go to the engine. Asked again, every object would be built twice, and each
// second request, let out one per answer, would prepare the whole document anew and hold it until
// its run.
function requestViews(documentValue, onError) {
  var viewQueue = window.QUVO3D.async.viewQueue;
  var vids = window.QUVO3D.engineRequests.buildableObjects(documentValue)
    .map(function (object) { return object.vid; })
    .filter(function (vid) { return !viewQueue.owes(vid); });
  try {
    window.QUVO3D.async.requestViews(documentValue, vids, VIEW_RESOLUTION);
  } catch (error) {
    onError(error);
    return 0;
  }
  return vids.length;
}

// Whether the engine road answers views after the call that asks for them: the tool and the worker
// do, the page's own engine copy builds them at once.
function answersLater() {
  return record.native || !!record.worker;
}

function regenerateActiveTab() {
  var core = window.QUVO3D;
  if (typeof core.async.generate !== 'function') return;
  var count = 0;
  whenDocumentOpen(function (documentValue) {
    core.utils.callIfFunction(core.threem && core.threem.scheduleAutoFit);
    core.utils.callIfFunction(core.editor2d && core.editor2d.refresh, documentValue);
    var preview = core.panel && core.panel.preview;
    if (preview && preview.isActive === true && typeof preview.generatePreview === 'function') preview.generatePreview();
    if (count > 0) QUVO3D.log.debug(LOG_PREFIX + ' regeneriere ' + count + ' Objekte im aktiven Tab mit Manifold-Engine');
  }, function (documentValue) {
    count = requestViews(documentValue, function (error) {
      console.warn(LOG_PREFIX + ' regenerate failed:', error);
    });
    askedFirstViews();
  }, answersLater);
}

// The engine road the replacements take, filled in when the mode is fixed.
var engineRoad = {};
var replacementsInstalled = false;
var endStart = null;

// Takes the page's generation functions over once, through the addon host's wrap: the replacements
// keep the wrapped functions as their fall-back and run them while the addon is not ready (a failed
// start leaves the wrappers in place, passing every call on). Installed while the addon still
// starts, they hold every call until the start has ended (`startEnded`), so that nothing is built by
// the page's own generation first and by the engine again. A function the core does not offer
// (without a page road to wrap) is given the replacement alone.
function installReplacements(startEnded) {
  if (replacementsInstalled) return;
  replacementsInstalled = true;
  var queue = window.QUVO3D.async;
  var kept = {};
  var replacements = null;
  GENERATION_FUNCTIONS.forEach(function (member) {
    var wrapped = window.QUVO3D.addonHost.wrap(queue, member, SHORT_NAME, function (original) {
      kept[member] = original;
      return function () { return replacements[member].apply(this, arguments); };
    });
    if (!wrapped && typeof queue[member] !== 'function') {
      queue[member] = function () { return replacements[member].apply(this, arguments); };
    }
  });
  replacements = window.QUVO3D.engineRequests.replacements(kept, engineRoad, startEnded);
}

function installEarly() {
  if (!coreReady() || !window.QUVO3D.engineRequests) return;
  installReplacements(new Promise(function (resolve) { endStart = resolve; }));
}

function takeEngine(engine) {
  Object.assign(engineRoad, engine);
  installReplacements();
  if (endStart) endStart();
}

function installNative(invoke) {
  record.native = true;
  record.status = 'ready';
  takeEngine(window.QUVO3D.engineNative.create(invoke));
  regenerateActiveTab();
  QUVO3D.log.info(LOG_PREFIX + ' aktiv (native Subprozess-Engine, ersetzt csg.js-Worker).');
}

function installWasm() {
  record.status = 'ready';
  takeEngine(wasmEngine);
  regenerateActiveTab();
  QUVO3D.log.info(LOG_PREFIX + ' aktiv (Manifold-Engine im Web Worker, ersetzt csg.js-Worker).');
}

// A worker dropped before its engine was loaded has built none of the views it was given: they are
// built again once the page's copy is there (`onDropped`), so the worker's answers to them are not
// waited for.
function dropWorker(warning, detail, onDropped) {
  console.warn(LOG_PREFIX + ' ' + warning, detail);
  record.worker = null;
  if (wasmEngine) wasmEngine.workerDropped(!workerHasEngine);
  onDropped();
}

// Replies are taken from the worker's creation on, so that a start failure reported before the
// installation still drops the worker. The listener stays after the worker was dropped, so that
// replies still on their way reach their requests. Builds posted before the worker has its engine
// wait in the worker. `onReady` runs when the worker has its engine, `onDropped` when it is gone.
function startWorker(onReady, onDropped) {
  try {
    var running = window.QUVO3D.workers.start({
      source: window.QUVO3D.engineWorker.source(),
      onError: function (message, event) {
        workerRunning();
        dropWorker('worker error, threem faellt auf sync zurueck:', message || event, onDropped);
      },
      onMessage: function (data) {
        var message = data || {};
        workerRunning();
        if (message.op === 'init-error') dropWorker('worker init fehlgeschlagen, threem faellt auf sync zurueck:', message.error, onDropped);
        else if (message.op === 'ready') {
          workerHasEngine = true;
          onReady();
        }
        else if (message.op === 'build' || message.op === 'outline' || message.op === 'export') wasmEngine.settleWorkerReply(message);
      },
    });
    record.helpersAddress = assetAddress('quvomanifold.js');
    running.post({ op: 'init', urlJs: assetAddress('maniquvo.js'), urlWasm: assetAddress('maniquvo.wasm') });
    engineWorker = running;
    record.worker = running.worker;
  } catch (error) {
    workerRunning();
    console.warn(LOG_PREFIX + ' Worker konnte nicht erstellt werden, threem faellt auf sync zurueck:', error);
  }
}

// Start-up holds the page's thread for a good part of a second, and a worker made while the page is
// parsed begins only once that thread gives it a turn: begun after start-up, it would load its
// engine only then, and the first views would wait for it. So in a plain browser start-up waits
// until `ready` settles (the engine worker runs), at most START_HOLD_MS. The locale profile
// start-up loads first is fetched during the parse already (LANG_switch).
function holdStartUntil(ready) {
  var core = window.QUVO3D;
  if (!core || !core.addonHost || typeof core.addonHost.wrap !== 'function') return;
  core.addonHost.wrap(core, 'init', 'maniquvoinapp', function (kept) {
    return function () {
      var self = this;
      var args = arguments;
      var begun = false;
      function begin() {
        if (begun) return;
        begun = true;
        kept.apply(self, args);
      }
      ready.then(begin);
      setTimeout(begin, START_HOLD_MS);
    };
  });
}

// The calls held while the addon started go on, to the page's own functions now.
function releaseHeldCalls() {
  if (endStart) endStart();
}

function failStart(error) {
  workerRunning();
  // Both engine copies may report the same failed start.
  if (record.status === 'failed') return;
  record.status = 'failed';
  releaseHeldCalls();
  // A worker started beside a page module that failed to load serves nobody.
  if (record.worker) {
    engineWorker.end();
    record.worker = null;
  }
  try {
    window.QUVO3D.engineResults.showEngineAlert(messageOf(error));
  } catch (alertError) {
    // Without the alert the console line below still tells what failed.
  }
  console.error(LOG_PREFIX + ' konnte nicht geladen werden:', error);
  var core = window.QUVO3D;
  if (!core || !core.async || typeof core.async.generate !== 'function' || !core.engineRequests) return;
  whenDocumentOpen(function () {}, function (documentValue) {
    requestViews(documentValue, function () {});
  }, function () { return false; });
}

// The native attempt: an invoke function when the tool answered ok, else null (WASM mode follows).
// Calls `expired` once `ms` of the page's own time have passed; answers a function that cancels it.
function afterPageTime(ms, expired) {
  var left = ms;
  var last = Date.now();
  var timer = null;
  function tick() {
    var now = Date.now();
    left -= Math.min(now - last, PATIENCE_TICK_MS);
    last = now;
    if (left <= 0) expired();
    else timer = setTimeout(tick, PATIENCE_TICK_MS);
  }
  timer = setTimeout(tick, PATIENCE_TICK_MS);
  return function () { clearTimeout(timer); };
}

function probeNative(invoke) {
  var patience = null;
  var unanswered = new Promise(function (resolve, reject) {
    patience = afterPageTime(PROBE_PATIENCE_MS, function () { reject(new Error('keine Antwort nach ' + PROBE_PATIENCE_MS / 1000 + ' s')); });
  });
  return Promise.race([Promise.resolve().then(function () { return invoke('maniquvo_probe'); }), unanswered])
    .then(function (answer) {
      patience();
      return answer;
    }, function (error) {
      patience();
      throw error;
    })
    .then(function (answer) {
      var probe = JSON.parse(answer);
      if (!probe || typeof probe !== 'object' || !probe.ok) {
        QUVO3D.log.debug(LOG_PREFIX + ' probe ohne ok - WASM-Fallback.');
        return null;
      }
      return waitForCore().then(function () {
        checkCore();
        return invoke;
      });
    })
    .catch(function (error) {
      QUVO3D.log.debug(LOG_PREFIX + ' nativer Pfad nicht verfuegbar (' + messageOf(error) + ') - WASM-Fallback.');
      return null;
    });
}

// With a worker the addon is ready at once: views need only the worker's copy, which takes builds
// while it loads, and the page's other work waits in engine-wasm.js for the page's copy. Without a
// worker it is ready when the page's copy is. The page loads its copy once the worker has taken the
// first views, is gone, or some work needs the copy, so that loading it does not hold up the page's
// start. A worker that is gone before its engine was there leaves the views to the page's copy.
// A page copy that fails when no worker builds the views fails the start; one that fails beside a
// working worker leaves only that other work to the page.
function startWasm() {
  var wantPageCopy = null;
  var moduleLoad = new Promise(function (resolve) { wantPageCopy = resolve; }).then(loadEngineModule).then(function (engine) {
    record.Module = engine;
    return engine;
  });
  function install() {
    return waitForCore().then(function () {
      checkCore();
      installWasm();
    });
  }
  wasmEngine = window.QUVO3D.engineWasm.create(record, moduleLoad, wantPageCopy);
  // Loading the page's copy costs the page's thread a good part of a second, so it waits until the
  // worker has answered the first views.
  startWorker(function () {
    firstViewsAsked.then(function () { wasmEngine.afterOwedViews(wantPageCopy); });
  }, function () {
    wantPageCopy();
    if (!workerHasEngine) moduleLoad.then(regenerateActiveTab, failStart);
  });
  if (!record.worker) {
    wantPageCopy();
    return moduleLoad.then(install);
  }
  return install().then(function () {
    return moduleLoad.catch(function (error) {
      if (workerHasEngine || record.worker) console.error(LOG_PREFIX + ' Engine-Modul der Seite nicht geladen, Exporte und Umrisse ohne Engine:', error);
    });
  });
}

function start() {
  installEarly();
  // Ready by the time the open document's texts are asked for.
  if (window.QUVO3D.engineOutlineWorker) window.QUVO3D.engineOutlineWorker.start();
  var invoke = shellInvoke();
  if (!invoke) holdStartUntil(workerRuns);
  var attempt = invoke ? probeNative(invoke) : Promise.resolve(null);
  return attempt.then(function (nativeInvoke) {
    if (nativeInvoke) {
      installNative(nativeInvoke);
      return undefined;
    }
    return startWasm();
  }).catch(failStart);
}

start();
