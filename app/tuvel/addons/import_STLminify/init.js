// The large-mesh import addon "import_STLminify": takes over the page's STL preparation hook
// `QUVO3D.prepareStlAttachment`, through which every STL attachment passes before it enters the
// project. A large file (more base64 text than `sizeLimit` and more triangles than `triLimit`) is
// decimated to about `pmpTargetFaces` faces and repaired in the repair worker, and its content
// becomes the resulting binary STL, with a `_stlminify` record of what was done. Everything else,
// and every file whose reduction fails, passes unchanged: an import never fails because of this
// addon.
//
// The repair module's decimation limits mean what its decimater means: its aspect ratio is a
// triangle's longest edge over its height (at least about 1.15), so the configured 0.1, a lowest
// height-to-edge quality, goes to it as 10. Reductions run one after another through the one
// worker; one that takes longer than the time budget ends the worker and tells the user, and a
// long reduction shows its progress in the page's busy notice.

var ADDON_NAME = 'import_STLminify';
var VERSION = '2.0.0';
var MODULE_VERSION = '0.3.1';
var LOG_PREFIX = '[' + ADDON_NAME + '] ';
var WORKER_URL = './addons/import_STLminify/vendor/meshfix-wasm/worker.js';

var registry = (window.QUVO3Daddons = window.QUVO3Daddons || {});
if (registry[ADDON_NAME]) return;
var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var api = (QUVO3D.stlMinify = QUVO3D.stlMinify || {});
var record = (registry[ADDON_NAME] = { status: 'loading', version: VERSION, api: api });
var host = QUVO3D.addonHost;
if (!host) {
  record.status = 'no-core';
  return;
}

var config = {
  sizeLimit: 3145728,
  triLimit: 200000,
  pmpTargetFaces: 100000,
  pmpAspectRatio: 0.1,
  pmpNormalDeviation: 15,
  pmpHausdorffError: 0.1,
  repairWeldEpsilon: 1e-6,
  repairMinArea: 1e-10,
  repairMaxHoleEdges: 100,
  // The longest one worker request may take before the worker is ended.
  requestTimeoutMs: 180000,
};

function repairStepName(step) {
  var text = QUVO3D.locale.text;
  if (step === 'weld') return text('stl.weld', 'Punkte verschweissen');
  if (step === 'removeDegenerates') return text('stl.removeDegenerates', 'entartete Dreiecke entfernen');
  if (step === 'splitVertices') return text('stl.splitVertices', 'Punkte trennen');
  if (step === 'fillHoles') return text('stl.fillHoles', 'Löcher schliessen');
  if (step === 'fixNormals') return text('stl.fixNormals', 'Normalen ausrichten');
  return String(step);
}

var progressName = '';
// The page's busy notice of the reduction under way, or null.
var progress = null;

function showProgress(text) {
  var line = progressName ? QUVO3D.locale.text('stl.reducingNamed', 'STL „{name}“ wird verkleinert: {step}', { name: progressName, step: text }) :
    QUVO3D.locale.text('stl.reducing', 'STL wird verkleinert: {step}', { step: text });
  if (progress) progress.update(line);
  else if (QUVO3D.notice && typeof QUVO3D.notice.busy === 'function') progress = QUVO3D.notice.busy(line);
}

function hideProgress() {
  if (progress) progress.end();
  progress = null;
}

var client = QUVO3D.createRepairWorkerClient({
  scriptUrl: WORKER_URL,
  initParams: { coreUrl: 'meshfix-core.js', wasmUrl: 'meshfix-core.wasm' },
  budgetMs: function () { return Number(config.requestTimeoutMs) || 0; },
  onProgress: function (message) {
    showProgress(QUVO3D.locale.text('stl.repairStep', 'Reparatur, {step} ({index}/{total})',
      { step: repairStepName(message.step), index: message.stepIndex + 1, total: message.totalSteps }));
  },
});

// The decimation limits in the repair module's own terms.
function moduleAspectRatio(quality) {
  var value = Number(quality);
  if (!(value > 0)) return 0;
  return value < 1 ? 1 / value : value;
}

function requireNumber(value, message) {
  if (!value || typeof value.facesAfter !== 'number') throw new Error(message);
  return value;
}

// `label` names the file in the progress box.
function minifyAndRepair(data, label) {
  var source = ArrayBuffer.isView(data) ? new Uint8Array(data.buffer, data.byteOffset, data.byteLength) : new Uint8Array(data);
  var copy = new Uint8Array(source.length);
  copy.set(source);
  return client.exclusive(function (request) {
    var decimate, repair;
    progressName = label ? String(label) : '';
    showProgress(QUVO3D.locale.text('stl.analyse', 'Analyse (1/4)'));
    return request('analyze', { format: 'stl' }, copy.buffer).then(function () {
      showProgress(QUVO3D.locale.text('stl.simplify', 'Vereinfachen auf {faces} Flächen (2/4)', { faces: config.pmpTargetFaces }));
      return request('decimate', {
        targetFaces: config.pmpTargetFaces,
        aspectRatio: moduleAspectRatio(config.pmpAspectRatio),
        normalDeviation: config.pmpNormalDeviation,
        hausdorffError: config.pmpHausdorffError,
      });
    }).then(function (result) {
      decimate = requireNumber(result, 'meshfix decimate returned invalid result');
      showProgress(QUVO3D.locale.text('stl.repair', 'Reparatur (3/4)'));
      return request('repair', {
        weldEpsilon: config.repairWeldEpsilon,
        minArea: config.repairMinArea,
        maxHoleEdges: config.repairMaxHoleEdges,
      });
    }).then(function (result) {
      repair = requireNumber(result, 'meshfix repair returned invalid result');
      if (repair.facesAfter === 0) throw new Error('meshfix produced empty mesh');
      showProgress(QUVO3D.locale.text('stl.save', 'Speichern (4/4)'));
      return request('exportMesh', { format: 'stl' });
    }).then(function (result) {
      var buffer = result && result.buffer;
      if (Object.prototype.toString.call(buffer) !== '[object ArrayBuffer]' || buffer.byteLength === 0) throw new Error('meshfix exportMesh returned empty');
      return {
        bytes: new Uint8Array(buffer),
        summary: {
          decimate: decimate,
          repair: repair,
          verticesBefore: decimate.verticesBefore,
          facesBefore: decimate.facesBefore,
          verticesAfter: repair.verticesAfter,
          facesAfter: repair.facesAfter,
        },
      };
    });
  });
}

function recordReduction(attachment, count, summary, sizeBefore) {
  var decimate = summary.decimate, repair = summary.repair;
  attachment._stlminify = {
    reduced: true,
    before: count,
    after: repair.facesAfter,
    sizeBefore: sizeBefore,
    sizeAfter: attachment.content.length,
    engine: 'meshfix-wasm-pmp',
    version: MODULE_VERSION,
    decimate: {
      verticesBefore: decimate.verticesBefore,
      verticesAfter: decimate.verticesAfter,
      facesBefore: decimate.facesBefore,
      facesAfter: decimate.facesAfter,
      reachedTarget: decimate.reachedTarget,
      aspectRatio: config.pmpAspectRatio,
      normalDeviation: config.pmpNormalDeviation,
      hausdorffError: config.pmpHausdorffError,
    },
    repair: {
      engine: 'meshfix-wasm',
      version: MODULE_VERSION,
      applied: true,
      weld: repair.weld,
      removeDegenerates: repair.removeDegenerates === undefined ? null : repair.removeDegenerates,
      splitVertices: repair.splitVertices,
      fillHoles: repair.fillHoles,
      fixNormals: repair.fixNormals,
      facesBefore: decimate.facesAfter,
      facesAfter: repair.facesAfter,
    },
  };
}

function tellTimedOut(attachment) {
  var text = QUVO3D.locale.text('stl.tooSlow',
    'Das STL „{name}“ ist sehr gross und konnte nicht rechtzeitig verkleinert werden; es wurde unverändert übernommen.',
    { name: String(attachment.filename || '') });
  if (QUVO3D.notice && typeof QUVO3D.notice.show === 'function') QUVO3D.notice.show(text);
}

function applyReduction(attachment, count, outcome) {
  try {
    var sizeBefore = attachment.content.length;
    if (!(outcome.summary.facesAfter < count)) {
      console.warn(LOG_PREFIX + 'PMP decimate+repair hat nicht verkleinert (' + count + ' -> ' + outcome.summary.facesAfter + ' faces), STL unveraendert');
      return;
    }
    var content = QUVO3D.base64.fromBytes(outcome.bytes);
    var previous = attachment.content;
    attachment.content = content;
    try {
      recordReduction(attachment, count, outcome.summary, sizeBefore);
    } catch (error) {
      attachment.content = previous;
      throw error;
    }
    var decimate = outcome.summary.decimate;
    QUVO3D.log.info(LOG_PREFIX + 'PMP decimate+repair: ' + decimate.facesBefore + ' -> ' + decimate.facesAfter + ' (Ziel ' + config.pmpTargetFaces +
      ', reached=' + decimate.reachedTarget + ') -> ' + outcome.summary.repair.facesAfter + ' faces (' +
      Math.round(sizeBefore / 1024) + ' -> ' + Math.round(content.length / 1024) + ' KB base64) [meshfix-wasm-pmp]');
  } catch (error) {
    console.warn(LOG_PREFIX + 'encode fehlgeschlagen, STL unveraendert:', error && error.message);
  }
}

function prepareAttachment(attachment, options) {
  var optionLimit = options ? Number(options.triLimit) : NaN;
  var limit = optionLimit > 0 ? optionLimit : config.triLimit;
  var bytes, count;
  try {
    if (!attachment || attachment.filetype !== 'model/stl') return Promise.resolve(attachment);
    if (typeof attachment.content !== 'string' || !(attachment.content.length > config.sizeLimit)) return Promise.resolve(attachment);
    bytes = QUVO3D.base64.toBytes(attachment.content);
    count = api.countSTLTriangles(bytes);
    if (!(count > limit)) return Promise.resolve(attachment);
  } catch (error) {
    console.warn(LOG_PREFIX + 'preprocess fehlgeschlagen, STL unveraendert:', error && error.message);
    return Promise.resolve(attachment);
  }
  return minifyAndRepair(bytes, attachment.filename).then(function (outcome) {
    applyReduction(attachment, count, outcome);
  }, function (error) {
    console.warn(LOG_PREFIX + 'PMP pipeline fehlgeschlagen, STL unveraendert:', error && error.message);
    if (error && error.timedOut) tellTimedOut(attachment);
  }).then(function () {
    hideProgress();
    return attachment;
  });
}

api.version = VERSION;
api.config = config;
api.minifyAndRepair = minifyAndRepair;
api.prepareAttachment = prepareAttachment;

host.waitFor(function () {
  return typeof QUVO3D.prepareStlAttachment === 'function';
}, { intervalMs: 50, maxPolls: 201 }, function () {
  host.wrap(QUVO3D, 'prepareStlAttachment', 'stlMinify', function () { return prepareAttachment; });
  record.status = 'ready';
  QUVO3D.log.debug('import_STLminify ready (v' + VERSION + '): PMP-Decimate+Repair im Worker (meshfix-wasm)');
}, function () {
  record.status = 'standalone';
  QUVO3D.log.debug('import_STLminify standalone (v' + VERSION + '): Kern ohne QUVO3D-Hook');
});
