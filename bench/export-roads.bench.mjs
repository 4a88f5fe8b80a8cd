// Every whole-project export of the template, through the page and with the same writer in Node.
// Through the page (Chromium, the geometry engine in place as a plain browser has it): from the
// call that the export menu's entry makes to the file's download, and the page thread's longest
// stall meanwhile (a 10 ms timer's longest gap), beside the longest stall of a quiet stretch of the
// same page just before, which the export's own share stands out against. Beside each export, in
// the same page and run, the engine's own build of the objects the file holds at the export's
// resolution (the page's copy of the engine, nothing else running) and the writer's own time on
// those meshes; the ratio printed is (export - writer) / build, which should stay within 1.5. In
// Node: the writer alone, the engine's STL and 3MF on the same request text the page sends its
// engine worker, and the mesh formats' writer on the page's own evaluator (the road without the
// engine). Prints medians.
import JSZip from 'jszip';
import { medianOf, medianTime, reportTimes } from './timing.mjs';
import { openBrowser, waitForStart } from '../tests/support/browser.mjs';
import { PAGE_EXPORT_BLOCKS, loadBlocksHere, templateDocument } from '../tests/support/page.mjs';
import { engineAddonWindow, loadEngine, pipelineOf } from '../tests/support/engine.mjs';
import { importQuvomanifold } from '../tests/node/engine/page-module.mjs';

const PAGE_RUNS = 2;
const NODE_RUNS = 3;
// Exports ask for resolution 64: three times that as the engine's circular segments.
const SEGMENTS = 192;
const EXPORTS = [
  { label: 'STL', call: 'exportSTL' },
  { label: '3MF', call: 'export3MF' },
  { label: 'OBJ', call: 'exportMeshOBJ' },
  { label: 'PLY', call: 'exportMeshPLY' },
  { label: 'AMF', call: 'exportMeshAMF' },
];

// Runs in the page before its scripts: downloads are noted with their time instead of being made.
function noteDownloads() {
  window.downloadTimes = [];
  HTMLAnchorElement.prototype.click = function () {
    downloadTimes.push(performance.now());
  };
}

// In the page: {build, writer} in ms of the engine building what the export's file holds at the
// export's segments on the page's thread, and of writing the file from those meshes. The STL is the
// union of the whole document; a 3MF part is built with its colours, and its writer's time is the
// rest of the engine's model text and the package; the mesh formats build each object by itself.
function measureEngineDirectly() {
  window.engineDirect = async (label, segments) => {
    const record = QUVO3Daddons.CSG_maniquvoinapp;
    const results = QUVO3D.engineResults;
    const file = QUVO3D.tabs.tab1.file;
    const prep = QUVO3D.enginePreprocess;
    const working = prep.preprocessDocument(JSON.parse(JSON.stringify(file)));
    const text = prep.requestText(working);
    const pipeline = new record.Module.QuvoPipeline();
    pipeline.setDefaultCircularSegments(segments);
    pipeline.setOutlines(text.outlines);
    const built = (vids, colours) => {
      pipeline.setWantColors(colours);
      return vids.map((vid) => {
        const solid = pipeline.build(text.json, vid);
        const mesh = solid.isEmpty() ? null : results.manifoldMesh(solid);
        solid.delete();
        return { vid, mesh };
      });
    };
    try {
      let start = performance.now();
      if (label === 'STL') {
        const [{ mesh }] = built(['_all_'], false);
        const build = performance.now() - start;
        start = performance.now();
        record.quvomanifold.analyzeMeshClosure(mesh);
        results.stlBytes(mesh);
        return { build, writer: performance.now() - start };
      }
      if (label === '3MF') {
        const parts = QUVO3D.engineRequests.partEntries(working);
        built(parts.map((part) => part[0]), true);
        const build = performance.now() - start;
        start = performance.now();
        await record.quvomanifold.multiObject3MFBlob(record.Module, prep.selfContainedText(working), parts, 'model', segments);
        return { build, writer: Math.max(0, performance.now() - start - build) };
      }
      const meshes = built(QUVO3D.meshFiles.exportedObjects(working).map((object) => object.vid), false);
      const build = performance.now() - start;
      start = performance.now();
      await QUVO3D.fileWriters.mesh(QUVO3D.parameter.solveAllObjects(file), { format: label.toLowerCase(), version: '1.0.0', meshes });
      return { build, writer: performance.now() - start };
    } finally {
      pipeline.delete();
    }
  };
}

// In the page: the longest gap of a 10 ms timer while `until` has not settled.
function watchStalls() {
  window.longestStall = (until) => new Promise((resolve) => {
    let last = performance.now();
    let longest = 0;
    const timer = setInterval(() => {
      const now = performance.now();
      longest = Math.max(longest, now - last);
      last = now;
    }, 10);
    until.then(() => {
      clearInterval(timer);
      resolve(longest);
    });
  });
}

async function throughThePage() {
  const session = await openBrowser();
  const results = {};
  try {
    const page = await session.newPage();
    await page.addInitScript(noteDownloads);
    await page.addInitScript(watchStalls);
    await page.addInitScript(measureEngineDirectly);
    await page.goto(session.url + 'index.html');
    await waitForStart(page);
    await page.waitForFunction(() => {
      const record = QUVO3Daddons.CSG_maniquvoinapp;
      return record.status === 'ready' && !!record.Module &&
        QUVO3D.threem.getObjectMap().size === QUVO3D.engineRequests.buildableObjects(QUVO3D.tabs.tab1.file).length;
    }, null, { timeout: 300000 });
    for (const { label, call } of EXPORTS) {
      results[label] = { total: [], stall: [], quiet: [], build: [], writer: [], ratio: [] };
      for (let run = 0; run < PAGE_RUNS; run++) {
        const measured = await page.evaluate(async ({ name, label, segments }) => {
          const quiet = await longestStall(new Promise((resolve) => setTimeout(resolve, 1000)));
          const count = downloadTimes.length;
          const start = performance.now();
          const done = new Promise((resolve) => {
            const poll = setInterval(() => {
              if (downloadTimes.length > count) {
                clearInterval(poll);
                resolve();
              }
            }, 5);
          });
          const stall = longestStall(done);
          QUVO3D.doc[name]();
          await done;
          const total = downloadTimes[count] - start;
          const direct = await engineDirect(label, segments);
          return { total, stall: await stall, quiet, ...direct, ratio: (total - direct.writer) / direct.build };
        }, { name: call, label, segments: SEGMENTS });
        Object.keys(measured).forEach((key) => results[label][key].push(measured[key]));
      }
    }
  } finally {
    await session.close();
  }
  return results;
}

async function inNode() {
  const template = templateDocument();
  const engine = await loadEngine();
  const helpers = await importQuvomanifold();
  globalThis.JSZip = JSZip;
  const window = await engineAddonWindow();
  const prep = window.QUVO3D.enginePreprocess;
  const working = prep.preprocessDocument(window.JSON.parse(JSON.stringify(template)));
  const text = prep.requestText(working);
  const selfContained = prep.selfContainedText(working);
  const parts = JSON.parse(JSON.stringify(window.QUVO3D.engineRequests.partEntries(working)));
  const results = {};

  const pipeline = pipelineOf(engine, { segments: SEGMENTS, wantColors: false });
  pipeline.setOutlines(text.outlines);
  results.STL = medianTime(NODE_RUNS, () => {
    const solid = pipeline.build(text.json, '_all_');
    window.QUVO3D.engineResults.stlBytes(window.QUVO3D.engineResults.manifoldMesh(solid));
    solid.delete();
  });
  const times = [];
  for (let run = 0; run < NODE_RUNS; run++) {
    const start = performance.now();
    await helpers.multiObject3MFBlob(engine, selfContained, parts, 'model', SEGMENTS);
    times.push(performance.now() - start);
  }
  results['3MF'] = medianOf(times);

  globalThis.window = globalThis;
  const QUVO3D = loadBlocksHere([...PAGE_EXPORT_BLOCKS, 'export-mesh-formats', 'export-mesh-files']);
  const solved = QUVO3D.utils.resolveDropdowns(QUVO3D.parameter.solveAllObjects(template));
  for (const format of ['obj', 'ply', 'amf']) {
    const runs = [];
    for (let run = 0; run < NODE_RUNS; run++) {
      const start = performance.now();
      await QUVO3D.fileWriters.mesh(solved, { format, version: '1.0.0' });
      runs.push(performance.now() - start);
    }
    results[format.toUpperCase()] = medianOf(runs);
  }
  return results;
}

const page = await throughThePage();
const node = await inNode();
for (const { label } of EXPORTS) {
  reportTimes(`${label} through the page, click to download`, page[label].total);
  reportTimes(`${label} through the page, longest page-thread stall meanwhile`, page[label].stall);
  reportTimes(`${label} through the page, longest stall of a quiet second before`, page[label].quiet);
  reportTimes(`${label} in the same page, the engine's build of its objects at export resolution`, page[label].build);
  reportTimes(`${label} in the same page, the writer's own time on those meshes`, page[label].writer);
  console.log(`${label}: (export - writer) / engine build = ${medianOf(page[label].ratio).toFixed(2)} (median of ${page[label].ratio.length} runs; within 1.5 is the aim)`);
  console.log(`${label} in Node, the writer alone: median ${node[label].toFixed(1)} ms over ${NODE_RUNS} runs`);
  console.log(`${label}: the page takes ${(medianOf(page[label].total) / node[label]).toFixed(2)} times the Node time`);
}
