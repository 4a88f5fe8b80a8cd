// The engine module in a real browser, loaded the two ways the engine addon loads it: imported by
// the page, and imported by a classic worker started from a Blob; in both the factory gets the
// fetched wasm bytes and a locateFile, and the pipeline builds a document.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openBrowser } from '../../support/browser.mjs';

let session;
let page;

before(async () => {
  session = await openBrowser();
  page = await session.newPage();
  await page.goto(session.url + 'index.html');
});
after(async () => session && session.close());

const DOCUMENT = JSON.stringify({
  objects: [
    { vid: 'box', type: 'cube', size: 10, color: { color: '#ff0000' } },
    { vid: 'hole', type: 'cylinder', size: { diameter: 4, height: 10, segments: 8 }, move: { x: 5, y: 5 } },
    { vid: 'cut', type: 'subtract', baseObjects: ['box'], subtractObjects: ['hole'] },
  ],
});

// The load as the engine addon does it, then one coloured build; runs in the page or a worker.
const LOAD_AND_BUILD = `async (base, json) => {
  const urlJs = new URL('addons/CSG_maniquvoinapp/js/maniquvo.js?v=1', base).href;
  const urlWasm = new URL('addons/CSG_maniquvoinapp/js/maniquvo.wasm?v=1', base).href;
  const { default: Maniquvo } = await import(urlJs);
  const response = await fetch(urlWasm);
  const engine = await Maniquvo({ wasmBinary: await response.arrayBuffer(), locateFile: (name) => (name.includes('.wasm') ? urlWasm : name) });
  engine.setup();
  const pipeline = new engine.QuvoPipeline();
  pipeline.setDefaultCircularSegments(24);
  pipeline.setWantColors(true);
  const solid = pipeline.build(json, 'cut');
  const mesh = solid.getMesh();
  const facts = { volume: Math.round(solid.volume() * 1000) / 1000, numProp: mesh.numProp, red: mesh.vertProperties[3] };
  solid.delete();
  return facts;
}`;

// The box less an octagonal hole of radius 2 through its 10 mm.
const EXPECTED = { volume: Math.round((1000 - 4 * 2 * 2 * Math.sin(Math.PI / 4) * 10) * 1000) / 1000, numProp: 6, red: 1 };

test('the page imports the module and builds with it', async () => {
  const facts = await page.evaluate(`(${LOAD_AND_BUILD})(location.href, ${JSON.stringify(DOCUMENT)})`);
  assert.deepEqual(facts, EXPECTED);
  assert.deepEqual(page.errors, []);
});

test('a classic worker from a Blob imports the module and builds with it', async () => {
  const workerSource = `self.onmessage = async (event) => {
    try {
      self.postMessage(await (${LOAD_AND_BUILD})(event.data.base, event.data.json));
    } catch (error) {
      self.postMessage({ error: String(error) });
    }
  };`;
  const facts = await page.evaluate(`new Promise((resolve, reject) => {
    const source = ${JSON.stringify(workerSource)};
    const worker = new Worker(URL.createObjectURL(new Blob([source], { type: 'application/javascript' })));
    worker.onmessage = (event) => resolve(event.data);
    worker.onerror = (event) => reject(new Error(event.message));
    worker.postMessage({ base: location.href, json: ${JSON.stringify(DOCUMENT)} });
  })`);
  assert.deepEqual(facts, EXPECTED);
});
