// The geometry worker for real, in Chromium: built from the page's own script elements, it computes
// views, outlines, STL buffers and exports of a document (writing the export files itself); with an optional script missing it still
// starts; with a required one missing, or with a script that breaks the worker while it loads, the
// page computes everything itself. The 3D view is a recording stand-in.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { leaveOutStartupViews, openBrowser } from '../../support/browser.mjs';

let session;
before(async () => {
  session = await openBrowser();
});
after(async () => session && session.close());

// A binary STL of one triangle, as base64.
function triangleStl() {
  const bytes = Buffer.alloc(134);
  bytes.write('solid but binary', 0);
  bytes.writeUInt32LE(1, 80);
  [0, 0, 1, 0, 0, 0, 8, 0, 0, 0, 6, 0].forEach((value, i) => bytes.writeFloatLE(value, 84 + 4 * i));
  return bytes.toString('base64');
}

const DOCUMENT = {
  name: 'Probe',
  objects: [
    { vid: 'p', type: 'parameter', value: { value: '=4*5' } },
    { vid: 'box', type: 'cube', size: { x: '={{p}}', y: 10, z: 10 }, color: { color: '#ff000080' } },
    { vid: 'hole', type: 'cylinder', size: { diameter: 4, height: 10, segments: 8 }, move: { x: 5, y: 5, z: 0 }, visible: false },
    { vid: 'cut', type: 'subtract', baseObjects: ['box'], subtractObjects: ['hole'] },
    { vid: 'plate', type: 'rectangle', size: { x: 3, y: 4 } },
    { vid: 'mesh', type: 'polygons', attachmentVids: ['stl'] },
  ],
  attachments: [{ vid: 'stl', filetype: 'model/stl', filename: 't.stl', content: triangleStl() }],
};


// Opens the page, lets `prepare` change it before start-up (whose 2D editor already asks the queue
// for outlines, so the first worker is made then), and runs the queue over the document: every view,
// the outlines, the STL buffers and an STL and a 3MF export. `workers` are all the page made.
async function generateEverything(prepare) {
  const page = await session.newPage();
  const said = [];
  page.on('console', (message) => said.push(`${message.type()}: ${message.text()}`));
  await page.addInitScript((source) => {
    window.madeWorkers = [];
    const RealWorker = window.Worker;
    window.Worker = function (url) {
      window.madeWorkers.push(String(url).slice(0, 5));
      return new RealWorker(url);
    };
    // Listeners of the init script come before the page's own start-up listener.
    if (source) document.addEventListener('DOMContentLoaded', new Function(`return (${source});`)());
  }, prepare ? prepare.toString() : null);
  await leaveOutStartupViews(page);
  await page.goto(session.url + 'index.html');
  // Start-up opens its start document after the locale has loaded; the test's document comes after.
  await page.waitForFunction(() => window.QUVO3D && QUVO3D.currentCtx && QUVO3D.tabs && QUVO3D.tabs.tab1);
  const result = await page.evaluate(async (file) => {
    const workers = window.madeWorkers;
    const views = {};
    const doc = JSON.parse(JSON.stringify(file));
    QUVO3D.tabs.tab1 = { file: doc };
    QUVO3D.threem = {
      addCSGObject(vid, meshes, opacity) {
        const geometry = meshes.colorMesh.geometry;
        geometry.computeBoundingBox();
        const { min, max } = geometry.boundingBox;
        views[vid] = { triangles: geometry.index.count / 3, materials: meshes.colorMesh.material.length, opacity, bounds: [min.toArray(), max.toArray()] };
      },
      setErrorState(vid, error) { views[vid] = { error }; },
      clear() { QUVO3D.async.viewQueue.clear(); },
    };
    // Files written on the page thread; with a worker, the worker writes them.
    let writtenHere = 0;
    for (const [writers, name] of [[QUVO3D.watertight, 'stl'], [QUVO3D['3mf'], 'exportCSG']]) {
      const write = writers[name];
      writers[name] = (...args) => {
        writtenHere++;
        return write(...args);
      };
    }
    const downloads = [];
    HTMLAnchorElement.prototype.click = function () {
      downloads.push(fetch(this.href).then((r) => r.arrayBuffer()).then((b) => [this.download, b.byteLength, Array.from(new Uint8Array(b.slice(0, 2)))]));
    };
    QUVO3D.csg.generateAll(doc);
    const outlines = await new Promise((resolve) => QUVO3D.async.generateCAGs(doc, ['plate', 'box'], 32, resolve));
    const buffers = await new Promise((resolve) => QUVO3D.async.generateStlBuffers(doc, ['cut', 'mesh'], 64, null, resolve));
    QUVO3D.async.generate(doc, 'cut', 'stl', 64);
    QUVO3D.async.generate(doc, '_all_', '3mf', 64);
    const deadline = Date.now() + 20000;
    while ((Object.keys(views).length < 4 || downloads.length < 2) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 20));
    return {
      workers,
      views,
      outlines: outlines.map((o) => [o.vid, o.cag && o.cag.area()]),
      buffers: buffers.map((b) => [b.vid, b.stlBuffer && b.stlBuffer.byteLength, b.error]),
      downloads: await Promise.all(downloads),
      writtenHere,
    };
  }, DOCUMENT);
  await page.close();
  return { ...result, said };
}

function assertEverythingComputed(result) {
  assert.deepEqual(Object.keys(result.views).sort(), ['box', 'cut', 'mesh', 'plate']);
  assert.deepEqual(result.views.box, { triangles: 12, materials: 1, opacity: 128 / 255, bounds: [[0, 0, 0], [20, 10, 10]] });
  assert.deepEqual(result.views.cut.bounds, [[0, 0, 0], [20, 10, 10]]);
  assert.ok(result.views.cut.triangles > 12, 'the hole is cut');
  assert.deepEqual(result.views.plate.bounds.map((corner) => corner.map((v) => Math.round(v * 1000) / 1000)), [[0, 0, 0.05], [3, 4, 0.051]]);
  assert.deepEqual(result.views.mesh, { triangles: 1, materials: 1, opacity: 1, bounds: [[0, 0, 0], [8, 6, 0]] });
  assert.deepEqual(result.outlines, [['plate', 12], ['box', null]]);
  assert.equal(result.buffers.length, 2);
  assert.equal(result.buffers[1][1], 134);
  assert.ok(result.buffers[0][1] > 84 && (result.buffers[0][1] - 84) % 50 === 0);
  assert.deepEqual(result.downloads.map(([name]) => name).sort(), ['Probe.3mf', 'Probe.stl']);
  assert.deepEqual(result.downloads.find(([name]) => name.endsWith('.3mf'))[2], [0x50, 0x4b], 'a ZIP archive');
}

test('a worker built from the page\'s blocks computes views, outlines, STL buffers and exports', async () => {
  const result = await generateEverything();
  assert.deepEqual(result.workers, ['blob:']);
  assertEverythingComputed(result);
  assert.equal(result.writtenHere, 0, 'the worker repairs and writes the STL buffers and the exports');
  // SwiftShader's notes on reading back the 3D view's canvas are the browser's, not the page's.
  const pageWarnings = result.said.filter((line) => /^(error|warning):/.test(line) && !line.includes('Object not found') &&
    !line.includes('GL Driver Message'));
  assert.deepEqual(pageWarnings, []);
});

test('with an optional script missing the worker still starts', async () => {
  const result = await generateEverything(() => document.getElementById('polygon-clipping').remove());
  assert.deepEqual(result.workers, ['blob:']);
  assertEverythingComputed(result);
});

test('with a required script missing, or one that breaks the worker, the page computes everything', async (t) => {
  await t.test('missing', async () => {
    const result = await generateEverything(() => document.getElementById('stl-parser').remove());
    assert.deepEqual(result.workers, []);
    assert.ok(result.said.includes('warning: CSG Script tags not found - using sync fallback'));
    assertEverythingComputed(result);
    assert.equal(result.writtenHere, 4, 'two STL buffers, an STL and a 3MF written in the page');
  });
  await t.test('breaking the worker while it loads', async () => {
    const result = await generateEverything(() => {
      document.getElementById('parameter').textContent = 'throw new Error("kaputt beim Laden");';
    });
    assert.deepEqual(result.workers, ['blob:', 'blob:', 'blob:']);
    assert.equal(result.said.filter((line) => line.startsWith('error: [QUVO3D.async] CSG Worker-Crash:') && line.includes('kaputt beim Laden')).length, 3);
    assert.ok(result.said.some((line) => line.includes('CSG Worker startet nicht (3 Versuche)')));
    assertEverythingComputed(result);
  });
});
