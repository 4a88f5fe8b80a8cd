// Medians of the generation queue with its real geometry worker, in Chromium: from generateAll to
// the last view of a document (the built-in template once the evaluator knows all of its types, a
// fixture document of known types until then), one edit of the first object shown until its new
// view, a burst of 20 edits of that object until its last view, the whole-document STL export at 64 segments, and reading a
// binary STL of 100,000 triangles. The 3D view is a stand-in that only notes the arrival of meshes.
import { leaveOutStartupViews, openBrowser } from '../tests/support/browser.mjs';
import { reportTimes } from './timing.mjs';

const FIXTURE = {
  name: 'Benchmark',
  objects: [
    { vid: 'w', type: 'parameter', value: { value: 60 } },
    { vid: 'base', type: 'cube', size: { x: '={{w}}', y: 40, z: 5 }, color: { color: '#fbbea2' }, visible: false },
    { vid: 'hole', type: 'cylinder', size: { diameter: 4, height: 7 }, move: { x: 5, y: 5, z: -1 }, visible: false },
    { vid: 'holes', type: 'rectangularGrid', baseObjects: ['hole'], grid: { rows: 3, columns: 4, x: 12, y: 12 }, visible: false },
    { vid: 'plate', type: 'subtract', baseObjects: ['base'], subtractObjects: ['holes'], color: { color: '#3498db' } },
    { vid: 'tower', type: 'cylinder', size: { diameter: 12, height: 30 }, move: { x: 80, y: 20, z: 0 } },
    { vid: 'roof', type: 'cone', size: { diameter: 16, height: 10 }, move: { x: 80, y: 20, z: 30 } },
    { vid: 'ball', type: 'sphere', size: { diameter: 14 }, move: { x: 110, y: 20, z: 7 } },
    { vid: 'bar', type: 'cube', size: { x: 20, y: 2, z: 2 }, visible: false },
    { vid: 'star', type: 'radialArray', baseObjects: ['bar'], grid: { count: 9, angle: 360, height: 0 }, move: { x: 30, y: 80, z: 0 } },
    { vid: 'a', type: 'cube', size: { x: 10, y: 10, z: 10 }, move: { x: 0, y: 110, z: 0 }, visible: false },
    { vid: 'b', type: 'sphere', size: { diameter: 13 }, move: { x: 5, y: 115, z: 5 }, visible: false },
    { vid: 'cap', type: 'intersect', baseObjects: ['a'], intersectObjects: ['b'] },
    { vid: 'frame', type: 'rectangle', size: { x: 30, y: 20, corners: 2 }, move: { x: 60, y: 70 } },
    { vid: 'dot', type: 'circle', size: { diameter: 6 }, move: { x: 75, y: 80 } },
    { vid: 'window', type: 'merge2d', union: ['frame'], subtract: ['dot'] },
  ],
};

// A strip of 100,000 slightly tilted triangles, as binary STL in base64.
function stlOf100kTriangles() {
  const count = 100000;
  const bytes = Buffer.alloc(84 + 50 * count);
  bytes.write('benchmark strip', 0);
  bytes.writeUInt32LE(count, 80);
  for (let i = 0; i < count; i++) {
    const x = Math.floor(i / 2) * 0.01;
    const corners = i % 2 === 0 ? [x, 0, 0, x + 0.01, 0, 0, x, 1, 0.001 * (i % 7)] : [x + 0.01, 0, 0, x + 0.01, 1, 0, x, 1, 0.001 * (i % 7)];
    [0, 0, 1, ...corners].forEach((value, k) => bytes.writeFloatLE(value, 84 + 50 * i + 4 * k));
  }
  return bytes.toString('base64');
}

const session = await openBrowser();
try {
  const page = await session.newPage();
  await leaveOutStartupViews(page);
  await page.goto(session.url + 'index.html');
  await page.waitForFunction(() => window.QUVO3D && QUVO3D.currentCtx && QUVO3D.tabs && QUVO3D.tabs.tab1);
  // The recording view, the download stand-in, and the choice of document.
  const documentName = await page.evaluate((fixture) => {
    window.benchViews = [];
    window.benchDownloads = [];
    QUVO3D.threem = {
      addCSGObject(vid) { benchViews.push({ vid, at: performance.now() }); },
      setErrorState(vid, error) { console.error('bench view failed', vid, error); },
      clear() { QUVO3D.async.viewQueue.clear(); },
    };
    HTMLAnchorElement.prototype.click = function () { benchDownloads.push({ name: this.download, at: performance.now() }); };
    window.waitFor = async (test) => {
      while (!test()) await new Promise((resolve) => setTimeout(resolve, 1));
    };
    const template = window.QUVO3DtemplateJson;
    const warn = console.warn;
    let unknown = false;
    console.warn = (...args) => { if (String(args[0]).includes(' - Unknown type: ')) unknown = true; };
    try {
      const solved = QUVO3D.parameter.solveAllObjects(template);
      solved.objects.forEach((object) => { try { QUVO3D.csgOps(solved, object.vid, 8); } catch (error) { unknown = true; } });
    } finally {
      console.warn = warn;
    }
    window.benchDocument = unknown ? fixture : JSON.parse(JSON.stringify(template));
    QUVO3D.tabs.tab1 = { file: benchDocument };
    return unknown ? 'fixture document (the template has types the evaluator does not know yet)' : 'built-in template';
  }, FIXTURE);
  console.log(`document: ${documentName}`);

  const generateAll = await page.evaluate(async () => {
    const times = [];
    const expected = benchDocument.objects.filter((o) => o.visible !== false && o.type !== 'parameter').length;
    for (let run = 0; run < 5; run++) {
      QUVO3D.async.terminate();
      benchViews.length = 0;
      const start = performance.now();
      QUVO3D.csg.generateAll(benchDocument);
      await waitFor(() => new Set(benchViews.map((v) => v.vid)).size === expected);
      times.push(benchViews[benchViews.length - 1].at - start);
    }
    return times;
  });
  reportTimes(`generateAll to the last view, fresh worker (${documentName.split(' (')[0]})`, generateAll);

  const oneEdit = await page.evaluate(async () => {
    window.benchTarget = benchDocument.objects.find((o) => o.visible !== false && o.type !== 'parameter');
    const target = benchTarget;
    const times = [];
    for (let run = 0; run < 10; run++) {
      target.move = Object.assign({}, target.move, { z: run % 2 });
      benchViews.length = 0;
      const start = performance.now();
      QUVO3D.async.requestView(benchDocument, target.vid, 32);
      await waitFor(() => benchViews.length === 1);
      times.push(benchViews[0].at - start);
    }
    return times;
  });
  reportTimes('one edit to its new view', oneEdit);

  const burst = await page.evaluate(async () => {
    const target = benchTarget;
    const times = [];
    for (let run = 0; run < 5; run++) {
      benchViews.length = 0;
      const start = performance.now();
      for (let edit = 1; edit <= 20; edit++) {
        target.move = Object.assign({}, target.move, { z: edit });
        QUVO3D.async.requestView(benchDocument, target.vid, 32);
      }
      await waitFor(() => QUVO3D.async.viewQueue.inFlight.size === 0 && benchViews.length > 0);
      times.push(benchViews[benchViews.length - 1].at - start);
    }
    return times;
  });
  reportTimes('a burst of 20 edits of one object to its last view', burst);

  const exportAll = await page.evaluate(async () => {
    const times = [];
    for (let run = 0; run < 5; run++) {
      benchDownloads.length = 0;
      const start = performance.now();
      QUVO3D.async.generate(benchDocument, '_all_', 'stl', 64);
      await waitFor(() => benchDownloads.length === 1);
      times.push(benchDownloads[0].at - start);
    }
    return times;
  });
  reportTimes('"_all_" STL export at 64 segments', exportAll);

  const parse = await page.evaluate((base64) => {
    const times = [];
    let polygons = 0;
    for (let run = 0; run < 5; run++) {
      const start = performance.now();
      polygons = QUVO3D.parseStlFromBase64(base64).polygons.length;
      times.push(performance.now() - start);
    }
    if (polygons !== 100000) throw new Error(`read ${polygons} triangles`);
    return times;
  }, stlOf100kTriangles());
  reportTimes('reading a binary STL of 100,000 triangles (base64) in the page', parse);
  if (page.errors.length > 0) console.log('page errors:', page.errors.join('\n'));
} finally {
  await session.close();
}
