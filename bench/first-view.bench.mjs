// The first full view of the built-in template, as a user waits for it, against the engine's own
// work for it:
//
//   Chromium   navigation to the page until the 3D view has received a view of every visible object
//              (the page's engine addon in its WebAssembly mode, the 3D view drawing what arrives)
//   desktop    launch of the program (its test build, under Xvfb) until the same, the engine addon
//              then in its mode with the geometry tool; with the launch's parts: launch to the
//              page's navigation, and from there to its first script, to the layout put into the
//              page (the parse and start-up's first steps), to the first frame that draws it and to
//              the engine addon's readiness (its probe of the geometry tool answered)
//   engine     the engine's build of those objects, one after another on the page's loaded engine
//              module at the view's 96 segments, each with its mesh
//
// Beside them, what each side spends before the page's own work can count: in Chromium the page's
// parse (navigation to domInteractive) and the same builds in a fresh worker of an empty page (the
// engine module loaded as the engine worker loads it, each object built once: a new worker compiles
// and optimises the engine's WebAssembly anew, so these are the engine worker's first views); on
// the desktop a bare WebKitGTK window's launch to its navigation (test-tools/bare-webview).
//
// Each is the median of five runs (the desktop's launches vary by a tenth of a second between
// runs). The last lines give each side's time over the engine's and the budget of 1.5 times the
// engine's time plus 1 s, and the desktop's against the bare window: its layout drawn within 0.3 s
// of the bare window's navigation, its last view within the bare window's launch plus 1.2 s.
import { openBrowser } from '../tests/support/browser.mjs';
import { execFile } from 'node:child_process';
import path from 'node:path';
import { promisify } from 'node:util';
import { BUILD_DIR, DesktopUser, PROBE_PROGRAM, startDisplay, waitFor } from '../tests/support/desktop.mjs';
import { medianOf, reportTimes } from './timing.mjs';
import { engineBuildTime } from './engine-build-time.mjs';

const RUNS = 5;
const VIEW_SEGMENTS = 96;

// Notes the first arrival of each object's view, relative to the navigation.
function recordViews() {
  window.benchViews = {};
  const watch = setInterval(() => {
    const view = window.QUVO3D && window.QUVO3D.threem;
    if (!view || typeof view.addCSGObject !== 'function') return;
    clearInterval(watch);
    const note = (vid) => {
      if (!(vid in benchViews)) benchViews[vid] = performance.now();
    };
    const add = view.addCSGObject;
    view.addCSGObject = function (vid) {
      note(vid);
      return add.apply(this, arguments);
    };
    // Views delivered before this poll had a turn count from now, when the page could first show them.
    if (view._view && view._view.meshes) view._view.meshes.forEach((mesh, vid) => note(vid));
  }, 5);
}

// The vids the first full view consists of: the open document's visible objects but parameters.
const expectedVids = () => QUVO3D.engineRequests.buildableObjects(QUVO3D.tabs.tab1.file).map((object) => object.vid);

const allArrived = (views, vids) => vids.every((vid) => vid in views);
const lastArrival = (views, vids) => Math.max(...vids.map((vid) => views[vid]));

async function chromiumRun(session) {
  // The view as a user sees it, the camera turning.
  const page = await session.newPage({ cameraTurns: true });
  try {
    await page.addInitScript(recordViews);
    await page.goto(session.url + 'index.html');
    await page.waitForFunction(() => window.QUVO3Daddons && QUVO3Daddons.CSG_maniquvoinapp && QUVO3Daddons.CSG_maniquvoinapp.status === 'ready', null, { timeout: 120000 });
    const vids = await page.evaluate(expectedVids);
    await page.waitForFunction(`(${allArrived})(benchViews, ${JSON.stringify(vids)})`, null, { timeout: 120000, polling: 100 });
    const last = await page.evaluate(`(${lastArrival})(benchViews, ${JSON.stringify(vids)})`);
    // The views may come from the worker before the page's own engine copy has loaded.
    await page.waitForFunction(() => QUVO3Daddons.CSG_maniquvoinapp.Module, null, { timeout: 120000 });
    return { page, vids, last };
  } catch (error) {
    await page.close();
    throw error;
  }
}

// What a fresh worker needs to build the objects as the engine worker does: the addresses the page
// loaded its engine module from, the loader both share, and the document as the engine reads it.
function freshWorkerInputs({ vids, segments }) {
  const loaded = performance.getEntriesByType('resource').map((entry) => entry.name);
  const address = (file) => loaded.find((name) => new URL(name).pathname.endsWith('/' + file));
  return {
    urlJs: address('maniquvo.js'),
    urlWasm: address('maniquvo.wasm'),
    loader: QUVO3D.engineWorker.loadEngineModuleFrom.toString(),
    json: JSON.stringify(QUVO3D.enginePreprocess.preprocessDocument(QUVO3D.tabs.tab1.file)),
    vids,
    segments,
  };
}

// Runs in an empty page: a worker loads the engine module and builds each object once; gives the
// load's and the builds' times.
function freshWorkerTimes(inputs) {
  const program = (scope) => {
    scope.onmessage = (event) => {
      const { urlJs, urlWasm, json, vids, segments } = event.data;
      const begun = performance.now();
      // The loader is placed before this program in the worker's script.
      loadEngineModuleFrom(urlJs, urlWasm, (address) => fetch(address)).then((engine) => {
        if (typeof engine.setup === 'function') engine.setup();
        const loaded = performance.now();
        const pipeline = new engine.QuvoPipeline();
        pipeline.setDefaultCircularSegments(segments);
        for (const vid of vids) {
          const solid = pipeline.build(json, vid);
          solid.getMesh();
          solid.delete();
        }
        pipeline.delete();
        scope.postMessage({ load: loaded - begun, build: performance.now() - loaded });
      }, (error) => scope.postMessage({ error: String(error) }));
    };
  };
  const source = '"use strict";\n' + inputs.loader + '\n(' + program + ')(self);\n';
  const worker = new Worker(URL.createObjectURL(new Blob([source], { type: 'application/javascript' })));
  return new Promise((resolve, reject) => {
    worker.onmessage = (event) => {
      worker.terminate();
      if (event.data.error) reject(new Error(event.data.error));
      else resolve(event.data);
    };
    worker.postMessage(inputs);
  });
}

async function freshWorkerRun(session, inputs) {
  const page = await session.newPage();
  try {
    await page.route(/\/fresh-worker\.html$/, (route) => route.fulfill({ contentType: 'text/html', body: '<!doctype html><title>fresh worker</title>' }));
    await page.goto(session.url + 'fresh-worker.html');
    return await page.evaluate(freshWorkerTimes, inputs);
  } finally {
    await page.close();
  }
}

// Launch of a bare WebKitGTK window to its page's navigation, on the bench's display.
async function bareWindowTime(display) {
  const user = new DesktopUser();
  try {
    const launchedAt = Date.now();
    const { stdout } = await promisify(execFile)(path.join(BUILD_DIR, 'test-tools', 'bare-webview'), [], { env: user.env(display), cwd: user.root, timeout: 60000 });
    return Number(stdout.trim()) - launchedAt;
  } finally {
    user.remove();
  }
}

const chromium = [];
const engine = [];
const parse = [];
const freshLoad = [];
const freshBuild = [];
let vids = [];
const session = await openBrowser();
try {
  for (let run = 0; run < RUNS; run++) {
    const result = await chromiumRun(session);
    chromium.push(result.last);
    vids = result.vids;
    parse.push(await result.page.evaluate(() => performance.getEntriesByType('navigation')[0].domInteractive));
    // Once warm, as a build in a running page would be.
    await result.page.evaluate(engineBuildTime, { vids, segments: VIEW_SEGMENTS });
    engine.push(await result.page.evaluate(engineBuildTime, { vids, segments: VIEW_SEGMENTS }));
    const inputs = await result.page.evaluate(freshWorkerInputs, { vids, segments: VIEW_SEGMENTS });
    await result.page.close();
    const fresh = await freshWorkerRun(session, inputs);
    freshLoad.push(fresh.load);
    freshBuild.push(fresh.build);
  }
} finally {
  await session.close();
}

const desktop = [];
// The parts of the desktop's time, each a list over the runs.
const desktopParts = { 'launch to navigation': [], 'navigation to the first script': [], 'navigation to the layout built': [],
  'navigation to the layout drawn': [],
  'navigation to the engine ready': [] };
const desktopLayoutDrawn = [];
const bareWindow = [];
const display = await startDisplay();
try {
  for (let run = 0; run < RUNS; run++) bareWindow.push(await bareWindowTime(display.display));
  for (let run = 0; run < RUNS; run++) {
    const user = new DesktopUser();
    const launchedAt = Date.now();
    const program = user.launch(PROBE_PROGRAM, [], { display: display.display });
    try {
      const report = await waitFor(() => user.reports().find((candidate) => candidate.views && allArrived(candidate.views, vids) &&
        candidate.layoutPainted !== undefined), { what: 'the first full view on the desktop' });
      desktop.push(report.timeOrigin + lastArrival(report.views, vids) - launchedAt);
      desktopParts['launch to navigation'].push(report.timeOrigin - launchedAt);
      desktopParts['navigation to the first script'].push(report.firstScript);
      desktopParts['navigation to the layout built'].push(report.layoutBuilt);
      desktopParts['navigation to the layout drawn'].push(report.layoutPainted);
      desktopLayoutDrawn.push(report.timeOrigin + report.layoutPainted - launchedAt);
      desktopParts['navigation to the engine ready'].push(report.engineReady);
    } finally {
      await program.stop();
      user.remove();
    }
  }
} finally {
  await display.close();
}

console.log(`the template's first full view: ${vids.length} objects`);
reportTimes('engine: the objects built one after another at 96 segments', engine);
reportTimes('Chromium: navigation to the last view', chromium);
reportTimes('desktop: launch to the last view', desktop);
for (const [part, times] of Object.entries(desktopParts)) reportTimes(`desktop: ${part}`, times);
reportTimes('Chromium: navigation to the end of the page\'s parse', parse);
reportTimes('Chromium: a fresh worker loading the engine module', freshLoad);
reportTimes('Chromium: a fresh worker\'s first builds of the objects', freshBuild);
reportTimes('desktop: a bare WebKitGTK window, launch to navigation', bareWindow);
const engineMedian = medianOf(engine);
const budget = 1.5 * engineMedian + 1000;
for (const [side, times] of [['Chromium', chromium], ['desktop', desktop]]) {
  const median = medianOf(times);
  console.log(`${side}: ${(median / engineMedian).toFixed(1)} times the engine's time, ${(median - budget).toFixed(0)} ms ${median <= budget ? 'within' : 'over'} the budget of ${budget.toFixed(0)} ms`);
}
const bareMedian = medianOf(bareWindow);
const drawnMedian = medianOf(desktopLayoutDrawn);
console.log(`desktop: layout drawn ${(drawnMedian - bareMedian).toFixed(0)} ms after the bare window's navigation, ` +
  `${drawnMedian - bareMedian <= 300 ? 'within' : 'over'} the goal of 300 ms`);
const lastMedian = medianOf(desktop);
console.log(`desktop: last view ${(lastMedian - bareMedian).toFixed(0)} ms after the bare window's launch to navigation, ` +
  `${lastMedian - bareMedian <= 1200 ? 'within' : 'over'} the goal of 1200 ms`);
