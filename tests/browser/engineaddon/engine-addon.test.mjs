// The geometry engine addon in Chromium, in its WASM mode as a plain browser meets it: it loads the
// engine into the page and into the engine worker and becomes ready; STL and 3MF exports and the
// outlines of a flat object come from the engine; a worker that cannot start is dropped and the page
// builds the views itself; an engine that cannot load leaves the page's own generation in place
// with an alert; the first views wait neither for the page's engine copy nor for a text's outline,
// and are asked of the worker while it still loads its engine; start-up waits for the worker to run.
// With a stand-in desktop shell the first views go to the tool, each object's once.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openBrowser, waitForStart } from '../../support/browser.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

// Downloads are caught at the anchor's click, with the blob's bytes read at once (the addon revokes
// its address soon after).
function catchDownloads() {
  window.downloads = [];
  HTMLAnchorElement.prototype.click = function () {
    const name = this.download;
    window.downloads.push(fetch(this.href).then((response) => response.arrayBuffer())
      .then((bytes) => ({ name, bytes: Array.from(new Uint8Array(bytes)) })));
  };
}

// The engine worker is told to load its wasm from `address` instead of the page's.
function pointWorkerTo(address) {
  const post = Worker.prototype.postMessage;
  Worker.prototype.postMessage = function (message, ...rest) {
    if (message && message.op === 'init') message = { ...message, urlWasm: new URL(address, location.href).href };
    return post.call(this, message, ...rest);
  };
}

// `wasmMissing`: every fetch of the engine's wasm is answered 404; `workerWasm`: the worker loads
// its wasm from that address. Returns once the start has settled: failed, or ready with the page's
// own engine copy loaded (the worker's may be ready first).
async function startPage({ wasmMissing = false, workerWasm } = {}) {
  const page = await session.newPage();
  page.said = [];
  page.on('console', (message) => page.said.push(`${message.type()}: ${message.text()}`));
  if (wasmMissing) await page.route('**/maniquvo.wasm?v=0.1.5', (route) => route.fulfill({ status: 404, body: 'nicht da' }));
  if (workerWasm) await page.addInitScript(pointWorkerTo, workerWasm);
  await page.addInitScript(catchDownloads);
  await page.goto(session.url + 'index.html');
  await waitForStart(page);
  await page.waitForFunction(() => {
    const record = QUVO3Daddons.CSG_maniquvoinapp;
    return record.status === 'failed' || (record.status === 'ready' && !!record.Module);
  }, null, { timeout: 60000 });
  return page;
}

const engineState = (page) => page.evaluate(() => {
  const record = QUVO3Daddons.CSG_maniquvoinapp;
  return { status: record.status, native: record.native, worker: record.worker instanceof Worker, module: !!record.Module,
    helpers: typeof (record.quvomanifold && record.quvomanifold.analyzeMeshClosure) };
});

const FLAT = { vid: 'docF', name: 'Flach', objects: [
  { vid: 'r', type: 'rectangle', size: { x: 40, y: 20 } },
  { vid: 'cube', type: 'cube', size: 10, color: { color: '#00ff00' } },
] };

test('in a plain browser the addon runs the engine in the page and the worker: exports and outlines come from it', async () => {
  const page = await startPage();
  assert.deepEqual(await engineState(page), { status: 'ready', native: false, worker: true, module: true, helpers: 'function' });
  assert.ok(page.said.includes('info: [CSG_maniquvoinapp] aktiv (Manifold-Engine im Web Worker, ersetzt csg.js-Worker).'));
  assert.ok(!page.said.some((line) => line.includes('nativer Pfad') || line.includes('probe ohne ok')), 'no probe without the shell');

  const seen = await page.evaluate(async (flat) => {
    QUVO3D.tabs.tab1 = { file: flat };
    QUVO3D.async.generate(flat, '_all_', 'stl', 64);
    QUVO3D.async.generate(flat, '_all_', '3mf', 64);
    const outlines = [];
    QUVO3D.async.generateCAGs(flat, ['r', 'cube'], (list) => outlines.push(list));
    // The 3MF package is zipped after the call has returned.
    while (window.downloads.length < 2) await new Promise((resolve) => setTimeout(resolve, 20));
    const files = await Promise.all(window.downloads);
    const stl = new DataView(new Uint8Array(files[0].bytes).buffer);
    const zip = await JSZip.loadAsync(new Uint8Array(files[1].bytes));
    const model = await zip.file('3D/3dmodel.model').async('string');
    const [list] = outlines;
    const xs = list[0].cag.sides.map((side) => side.vertex0.pos.x);
    return {
      names: files.map((file) => file.name),
      stlTriangles: stl.getUint32(80, true),
      stlSize: files[0].bytes.length,
      parts: Object.keys(zip.files),
      objects: (model.match(/<object /g) || []).length,
      outlineVids: list.map((entry) => entry.vid),
      outline: { isCag: list[0].cag instanceof CAG, sides: list[0].cag.sides.length, minX: Math.min(...xs), maxX: Math.max(...xs), area: list[0].cag.area() },
      solidOutline: list[1].cag,
    };
  }, FLAT);
  assert.deepEqual(seen.names, ['Flach.stl', 'Flach.3mf']);
  assert.ok(seen.stlTriangles >= 12);
  assert.equal(seen.stlSize, 84 + 50 * seen.stlTriangles);
  assert.deepEqual(seen.parts, ['[Content_Types].xml', '_rels/.rels', '3D/3dmodel.model']);
  assert.ok(seen.objects >= 2, 'one object per part');
  assert.deepEqual(seen.outlineVids, ['r', 'cube']);
  assert.deepEqual(seen.outline, { isCag: true, sides: 4, minX: 0, maxX: 40, area: 800 });
  assert.equal(seen.solidOutline, null, 'a solid has no flat outline');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a worker that cannot start is dropped, and the page builds the views with its own engine copy', async () => {
  const page = await startPage({ workerWasm: 'addons/CSG_maniquvoinapp/js/nirgends.wasm' });
  await page.waitForFunction(() => QUVO3Daddons.CSG_maniquvoinapp.worker === null);
  assert.deepEqual(await engineState(page), { status: 'ready', native: false, worker: false, module: true, helpers: 'function' });
  assert.ok(page.said.some((line) => line.startsWith('warning: [CSG_maniquvoinapp] worker init fehlgeschlagen, threem faellt auf sync zurueck:') &&
    line.endsWith('HTTP 404 fuer ' + session.url + 'addons/CSG_maniquvoinapp/js/nirgends.wasm')));
  // The first views, which went to the worker before it failed, are built by the page's engine copy,
  // not by the page's own generation.
  const visible = await page.evaluate(() => QUVO3D.engineRequests.buildableObjects(QUVO3D.tabs.tab1.file).length);
  await page.waitForFunction((count) => QUVO3D.threem.getObjectMap().size === count, visible, { timeout: 120000 });
  assert.equal(page.said.filter((line) => line.includes('worker build error')).length, 0);
  const shown = await page.evaluate(() => {
    const file = { vid: 'docW', name: 'W', objects: [{ vid: 'w', type: 'cube', size: 10, color: { color: '#ff0000' } }] };
    QUVO3D.tabs.tab1 = { file };
    QUVO3D.threem.clear();
    QUVO3D.async.generate(file, 'w', 'threem', 32);
    // Without a worker the build and its delivery happen before the call returns.
    const mesh = QUVO3D.threem.getObjectMap().get('w');
    return mesh ? mesh.geometry.getAttribute('position').count : 0;
  });
  assert.equal(shown, 36, 'a cube of 12 flat-shaded triangles');
  await page.context().close();
});

test('an engine that cannot load marks the addon failed, alerts, and leaves the views to the page', async () => {
  const page = await startPage({ wasmMissing: true });
  const address = session.url + 'addons/CSG_maniquvoinapp/js/maniquvo.wasm?v=0.1.5';
  assert.equal((await engineState(page)).status, 'failed');
  assert.equal(await page.locator('[role="alert"]').textContent(), 'CSG_maniquvo: HTTP 404 fuer ' + address);
  // The page's own generation builds the template's visible objects.
  await page.waitForFunction(() => QUVO3D.threem.getObjectMap().size > 0, null, { timeout: 120000 });
  await page.locator('#quvo-notice-box .quvo-notice-close').click();
  assert.equal(await page.locator('[role="alert"]:not(:empty)').count(), 0);
  await page.context().close();
});

test('a long text is laid out by the outline worker, not in the page, while the other views are built; its view and outline arrive from the engine worker', async () => {
  const page = await startPage();
  const seen = await page.evaluate(async () => {
    const inPage = [];
    const textToCAG = QUVO3D.engrave.textToCAG;
    QUVO3D.engrave.textToCAG = function (object, ...rest) {
      inPage.push(object.vid);
      return textToCAG.call(this, object, ...rest);
    };
    const shown = [];
    // The template's own views may still arrive; only the project's count.
    QUVO3D.threem.addCSGObject = (vid) => { if (vid === 't' || vid === 'w') shown.push(vid); };
    const project = { vid: 'docT', name: 'Text', objects: [
      { vid: 't', type: 'text', text: { content: 'Hallo Welt '.repeat(40), fontSize: 5 }, size: { z: 1 } },
      { vid: 'w', type: 'cube', size: 2 },
    ] };
    QUVO3D.tabs.tab1 = { file: project };
    // What the page hands the engine worker with the document.
    const worker = QUVO3Daddons.CSG_maniquvoinapp.worker;
    const post = worker.postMessage;
    let handed = null;
    worker.postMessage = function (message, transfer) {
      if (message.jsonStr && message.vid === 't') {
        handed = { json: message.jsonStr.length, place: JSON.parse(message.jsonStr).objects[0]._polygons,
          kinds: message.outlines.map((rings) => [rings.coords.constructor.name, rings.offsets.constructor.name]),
          points: message.outlines.map((rings) => rings.coords.length / 2), transferred: (transfer || []).length };
      }
      return post.call(this, message, transfer);
    };
    let returned = false;
    QUVO3D.async.generate(project, 't', 'threem', 32);
    QUVO3D.async.generate(project, 'w', 'threem', 32);
    returned = true;
    const atReturn = shown.length;
    while (shown.length < 2) await new Promise((resolve) => setTimeout(resolve, 20));
    // Another view of the unchanged text takes the kept rings at once.
    QUVO3D.async.generate(project, 't', 'threem', 32);
    while (shown.length < 3) await new Promise((resolve) => setTimeout(resolve, 20));
    // The 2D editor's outline of the text comes from the worker too, not from the page's engine copy
    // (which loads once the worker has taken the first views).
    while (!QUVO3Daddons.CSG_maniquvoinapp.Module) await new Promise((resolve) => setTimeout(resolve, 20));
    const prototype = QUVO3Daddons.CSG_maniquvoinapp.Module.QuvoPipeline.prototype;
    const resolve2D = prototype.resolve2DCrossSection;
    let outlinedInPage = 0;
    prototype.resolve2DCrossSection = function (...args) {
      outlinedInPage++;
      return resolve2D.apply(this, args);
    };
    const [outline] = await new Promise((resolve) => QUVO3D.async.generateCAGs(project, ['t'], 32, resolve));
    prototype.resolve2DCrossSection = resolve2D;
    return { returned, atReturn, shown, inPage, handed, outlinedInPage, outlineSides: outline.cag.sides.length };
  });
  assert.deepEqual([seen.returned, seen.atReturn, seen.inPage], [true, 0, []], 'the calls return at once and the page lays out nothing');
  assert.deepEqual(seen.shown, ['w', 't', 't'], 'the cube is not held up by the text\'s outline');
  // The rings go beside the document's text as typed arrays whose buffers move to the worker.
  const { json, place, kinds, points, transferred } = seen.handed;
  assert.deepEqual([place, kinds, transferred], [{ outline: 0 }, [['Float64Array', 'Uint32Array']], 2]);
  assert.ok(points[0] > 1000 && json < 2000, `${points[0]} points beside a text of ${json} characters`);
  assert.equal(seen.outlinedInPage, 0);
  assert.ok(seen.outlineSides > 1000, `${seen.outlineSides} sides`);
});

// Holds the page's own fetch of the engine's wasm until `releaseEngine()`; the worker fetches its
// copy itself.
function holdPageEngine() {
  const pageFetch = window.fetch;
  let release;
  const released = new Promise((resolve) => { release = resolve; });
  window.releaseEngine = release;
  window.fetch = function (address, ...rest) {
    if (String(address).includes('maniquvo.wasm')) return released.then(() => pageFetch.call(this, address, ...rest));
    return pageFetch.call(this, address, ...rest);
  };
}

test('the first views come from the worker while the page\'s engine copy still loads; an export is written by the worker without that copy', async () => {
  const page = await session.newPage();
  await page.addInitScript(holdPageEngine);
  await page.addInitScript(catchDownloads);
  await page.goto(session.url + 'index.html');
  await waitForStart(page);
  const visible = await page.evaluate(() => QUVO3D.engineRequests.buildableObjects(QUVO3D.tabs.tab1.file).length);
  await page.waitForFunction((count) => QUVO3D.threem.getObjectMap().size === count, visible, { timeout: 120000 });
  const { status, worker, module } = await engineState(page);
  assert.deepEqual({ status, worker, module }, { status: 'ready', worker: true, module: false });
  const download = await page.evaluate(async () => {
    const cube = QUVO3D.tabs.tab1.file.objects.find((object) => object.type === 'cube');
    QUVO3D.async.generate(QUVO3D.tabs.tab1.file, cube.vid, 'stl', 64);
    while (window.downloads.length === 0) await new Promise((resolve) => setTimeout(resolve, 20));
    const [file] = await Promise.all(window.downloads);
    const pageCopy = !!QUVO3Daddons.CSG_maniquvoinapp.Module;
    window.releaseEngine();
    return { pageCopy, name: file.name, triangles: new DataView(new Uint8Array(file.bytes).buffer).getUint32(80, true) };
  });
  assert.deepEqual([download.pageCopy, download.name, download.triangles], [false, 'Würfel 1.stl', 12]);
  await page.waitForFunction(() => !!QUVO3Daddons.CSG_maniquvoinapp.Module, null, { timeout: 120000 });
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

// Notes in `engineLog` the start and the builds the page posts to the engine worker, the worker's
// build replies and its "ready", and when the page fetches its own copy of the engine's wasm, in
// that order; `viewBuiltAtFirstBuild` tells whether start-up had built the 3D view by the first
// build.
function logEngineTraffic() {
  window.engineLog = [];
  const post = Worker.prototype.postMessage;
  Worker.prototype.postMessage = function (message, ...rest) {
    if (message && (message.op === 'init' || message.op === 'build')) {
      engineLog.push('post ' + message.op);
      if (message.op === 'build' && !('viewBuiltAtFirstBuild' in window)) window.viewBuiltAtFirstBuild = !!(QUVO3D.threem && QUVO3D.threem.getRenderer && QUVO3D.threem.getRenderer());
      if (message.op === 'init') {
        this.addEventListener('message', (event) => {
          const op = event.data && event.data.op;
          if (op === 'build' || op === 'ready') engineLog.push('answer ' + op);
        });
      }
    }
    return post.call(this, message, ...rest);
  };
  const pageFetch = window.fetch;
  window.fetch = function (address, ...rest) {
    if (String(address).includes('maniquvo.wasm')) engineLog.push('page copy');
    return pageFetch.call(this, address, ...rest);
  };
}

test('the first views are asked of the worker before the layout is built, while its engine still loads; the page loads its copy once they are answered', async () => {
  const page = await session.newPage();
  let releaseWasm;
  const wasmHeld = new Promise((resolve) => { releaseWasm = resolve; });
  await page.route('**/maniquvo.wasm?v=0.1.5', async (route) => {
    await wasmHeld;
    await route.continue();
  });
  await page.addInitScript(logEngineTraffic);
  await page.goto(session.url + 'index.html');
  await waitForStart(page);
  const visible = await page.evaluate(() => QUVO3D.engineRequests.buildableObjects(QUVO3D.tabs.tab1.file).length);
  await page.waitForFunction((count) => engineLog.filter((entry) => entry === 'post build').length === count, visible, { timeout: 60000 });
  assert.deepEqual(await page.evaluate(() => ({ status: QUVO3Daddons.CSG_maniquvoinapp.status, shown: QUVO3D.threem.getObjectMap().size, log: engineLog.filter((entry) => entry !== 'post build') })),
    { status: 'ready', shown: 0, log: ['post init'] }, 'the worker has not loaded its engine yet');
  assert.equal(await page.evaluate(() => window.viewBuiltAtFirstBuild), false, 'asked for before start-up builds the layout and the 3D view');
  releaseWasm();
  await page.waitForFunction((count) => QUVO3D.threem.getObjectMap().size === count, visible, { timeout: 120000 });
  await page.waitForFunction(() => !!QUVO3Daddons.CSG_maniquvoinapp.Module, null, { timeout: 60000 });
  const log = await page.evaluate(() => engineLog.filter((entry) => entry !== 'post build'));
  assert.deepEqual(log.filter((entry) => entry !== 'answer ready'), ['post init', ...new Array(visible).fill('answer build'), 'page copy']);
  assert.ok(log.indexOf('answer ready') > log.lastIndexOf('answer build'), '"ready" follows the answers to the builds it held');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

// Notes in `startOrder` when the engine worker first answers and when start-up opens the document
// (it marks the mount element); `swallowInit` keeps the worker from ever being told to start.
function noteStartOrder(swallowInit) {
  window.startOrder = [];
  // Heard before the addon hears it, which may run start-up at once.
  window.Worker = class extends window.Worker {
    constructor(...args) {
      super(...args);
      this.addEventListener('message', (event) => { if (event.data && event.data.op === 'started') startOrder.push('worker runs'); });
    }
  };
  const post = Worker.prototype.postMessage;
  Worker.prototype.postMessage = function (message, ...rest) {
    if (swallowInit && message && message.op === 'init') return undefined;
    return post.call(this, message, ...rest);
  };
  new MutationObserver(() => {
    const mount = document.getElementById('app');
    if (mount && mount.hasAttribute('data-quvo3d-tab') && !startOrder.includes('start-up')) startOrder.push('start-up');
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-quvo3d-tab'] });
}

test('start-up waits until the engine worker runs, so that the worker loads its engine meanwhile; a worker that never runs holds it only briefly', async () => {
  for (const swallowInit of [false, true]) {
    const page = await session.newPage();
    await page.addInitScript(noteStartOrder, swallowInit);
    await page.goto(session.url + 'index.html');
    await waitForStart(page);
    assert.deepEqual(await page.evaluate(() => startOrder), swallowInit ? ['start-up'] : ['worker runs', 'start-up']);
    if (!swallowInit) {
      const visible = await page.evaluate(() => QUVO3D.engineRequests.buildableObjects(QUVO3D.tabs.tab1.file).length);
      await page.waitForFunction((count) => QUVO3D.threem.getObjectMap().size === count, visible, { timeout: 120000 });
    }
    assert.deepEqual(page.errors, []);
    await page.context().close();
  }
});

// A stand-in desktop shell: its tool's probe answers ok after `probeDelay` ms (never when null),
// and each view build it is asked for notes its vid in `toolBuilds`. `startOrder` gets the probe's
// answer and start-up's opening of the document. `handedOver` (optional) is a project the shell
// hands to the page at start, as for a file opened with the program.
function standInShell({ probeDelay, handedOver = null }) {
  window.startOrder = [];
  window.toolBuilds = [];
  let waitingFile = handedOver && { name: 'werk.zarni', text: JSON.stringify(handedOver) };
  window.__RAVIK__ = {
    core: {
      invoke(command, args) {
        if (command === 'quvo_take_opened_file') {
          const file = waitingFile;
          waitingFile = null;
          return Promise.resolve(file);
        }
        if (command === 'maniquvo_probe') {
          if (probeDelay === null) return new Promise(() => {});
          return new Promise((resolve) => setTimeout(() => {
            startOrder.push('probe answered');
            resolve('{"ok":true}');
          }, probeDelay));
        }
        if (command !== 'maniquvo_run') return Promise.reject('kein solcher Befehl');
        if (args.op === 'build') toolBuilds.push(JSON.parse(args.payloadJson).vid);
        return Promise.resolve('{"empty":true}');
      },
    },
  };
  new MutationObserver(() => {
    const mount = document.getElementById('app');
    if (mount && mount.hasAttribute('data-quvo3d-tab') && !startOrder.includes('start-up')) startOrder.push('start-up');
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-quvo3d-tab'] });
}

// The notice box's busy line that says the model is coming, or null.
const modelComingSign = () => {
  const box = document.getElementById('quvo-notice-box');
  return box && box.getAttribute('aria-busy') === 'true' ? box.textContent : null;
};

test('with the desktop shell start-up draws the page and says the model is coming without waiting for the probe; the first views reach the tool once it has answered, or the page\'s engine when it never does, and the sign goes once they are in', async () => {
  for (const probeDelay of [300, null]) {
    const page = await session.newPage();
    await page.addInitScript(standInShell, { probeDelay });
    await page.goto(session.url + 'index.html');
    await waitForStart(page);
    if (probeDelay === null) {
      assert.deepEqual(await page.evaluate(() => [startOrder, toolBuilds.length, QUVO3Daddons.CSG_maniquvoinapp.status]), [['start-up'], 0, 'loading']);
      assert.equal(await page.evaluate(modelComingSign), 'Das Modell wird geladen …');
      // A tool that hangs does not keep the model away: after a bound the page's own engine builds it.
      await page.waitForFunction(() => QUVO3Daddons.CSG_maniquvoinapp.status === 'ready', null, { timeout: 60000 });
      assert.equal(await page.evaluate(() => QUVO3Daddons.CSG_maniquvoinapp.native), false);
      await page.waitForFunction(`!(${modelComingSign})()`, null, { timeout: 60000 });
      assert.equal(await page.evaluate(() => toolBuilds.length), 0);
    } else {
      const visible = await page.evaluate(() => QUVO3D.engineRequests.buildableObjects(QUVO3D.tabs.tab1.file).length);
      await page.waitForFunction((count) => toolBuilds.length >= count, visible, { timeout: 60000 });
      // The tool's views are in: the sign has gone.
      await page.waitForFunction(`!(${modelComingSign})()`);
    }
    await page.context().close();
  }
});

test('a project handed over at start is built once per object when the tool\'s probe answers a moment after the start', async () => {
  const handedOver = { vid: 'docH', name: 'Übergeben', objects: ['a', 'b', 'c'].map((vid) => ({ vid, type: 'cube', size: 5 })), attachments: [] };
  const page = await session.newPage();
  await page.addInitScript(standInShell, { probeDelay: 1000, handedOver });
  await page.goto(session.url + 'index.html');
  await waitForStart(page);
  assert.equal(await page.evaluate(() => QUVO3D.tabs.tab1.file.name), 'Übergeben');
  await page.waitForFunction(() => toolBuilds.length > 0 && !QUVO3D.async.viewQueue.owes(), null, { timeout: 60000 });
  assert.deepEqual(await page.evaluate(() => toolBuilds.slice().sort()), ['a', 'b', 'c']);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('without Web Workers the page\'s engine copy builds the first views once start-up has built the 3D view', async () => {
  const page = await session.newPage();
  await page.addInitScript(() => { delete window.Worker; });
  await page.goto(session.url + 'index.html');
  await waitForStart(page);
  await page.waitForFunction(() => QUVO3Daddons.CSG_maniquvoinapp.status === 'ready' && !!QUVO3Daddons.CSG_maniquvoinapp.Module, null, { timeout: 60000 });
  const visible = await page.evaluate(() => QUVO3D.engineRequests.buildableObjects(QUVO3D.tabs.tab1.file).length);
  await page.waitForFunction((count) => QUVO3D.threem.getObjectMap().size === count, visible, { timeout: 120000 });
  assert.equal(await page.evaluate(() => QUVO3Daddons.CSG_maniquvoinapp.worker), null);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
