// Every whole-project export of the template, through the page and with the same writer in Node.
// Through the page (Chromium, the geometry engine in place as a plain browser has it): from the
// call that the export menu's entry makes to the file's download, and the page thread's longest
// stall meanwhile (a 10 ms timer's longest gap), beside the longest stall of a quiet stretch of the
// same page just before, which the export's own share stands out against. In Node: the writer
// alone, the engine's STL and 3MF on the same request text the page sends its engine worker, and
// the mesh formats' writer on the page's own evaluator. Prints medians.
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
    await page.goto(session.url + 'index.html');
    await waitForStart(page);
    await page.waitForFunction(() => {
      const record = QUVO3Daddons.CSG_maniquvoinapp;
      return record.status === 'ready' && !!record.Module &&
        QUVO3D.threem.getObjectMap().size === QUVO3D.engineRequests.buildableObjects(QUVO3D.tabs.tab1.file).length;
    }, null, { timeout: 300000 });
    for (const { label, call } of EXPORTS) {
      results[label] = { total: [], stall: [], quiet: [] };
      for (let run = 0; run < PAGE_RUNS; run++) {
        const measured = await page.evaluate(async (name) => {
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
          return { total: downloadTimes[count] - start, stall: await stall, quiet };
        }, call);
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
    await helpers.multiObject3MFBlob(engine, selfContained, parts, 'model');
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
  console.log(`${label} in Node, the writer alone: median ${node[label].toFixed(1)} ms over ${NODE_RUNS} runs`);
  console.log(`${label}: the page takes ${(medianOf(page[label].total) / node[label]).toFixed(2)} times the Node time`);
}
