// Large projects opened as a user opens them, in Chromium with the whole page and its geometry
// engine addon: the project comes through the fragment key `url`, start-up opens it and the engine
// builds every view. For 1,000, 4,000, 16,000 and 20,000 cubes, a text of 100,000 characters, an SVG
// drawing of 20,000 shapes, a chain of 10,000 parameters each using the one before (with one cube
// whose size uses the last), a chain of 10,000 objects each built from the one before, and a cube
// whose name is 10 MB long, it prints the time from the page's start to the last view and the
// longest block of the page's thread (its longest task), whose goals are growth in proportion to the
// number of objects and no block over 1 s; the longest block after the page's own start-up (once the
// first request for the project is made) is given apart, since start-up costs the same for every
// project.
//
// The 3D view notes the arrival of each mesh before it takes it in, and no frame is drawn: drawing on
// the software renderer of these machines takes a few hundred milliseconds per frame and would
// measure that renderer, not the page.
import { openBrowser } from '../tests/support/browser.mjs';

const LIMIT_MS = 15 * 60 * 1000;

function cubes(count) {
  const objects = [];
  for (let i = 0; i < count; i++) {
    objects.push({ vid: 'c' + i, type: 'cube', name: 'Würfel ' + i, visible: true, color: { color: '#3498dbff' },
      size: { x: 4, y: 4, z: 4 }, move: { x: (i % 100) * 6, y: Math.floor(i / 100) * 6, z: 0 }, rotate: { x: 0, y: 0, z: 0 } });
  }
  return { name: count + ' Würfel', vid: 'vidBench', fileformat: 'quvo3d', visible: true, objects, attachments: [] };
}

function longText(characters) {
  const words = [];
  for (let length = 0; length < characters; length += 6) words.push(length % 60 === 54 ? 'Zeile\n' : 'Hallo ');
  const content = words.join('').slice(0, characters);
  return { name: 'Langer Text', vid: 'vidBench', fileformat: 'quvo3d', visible: true, attachments: [],
    objects: [{ vid: 't', type: 'text', name: 'Text', visible: true, color: { color: '#e67e22ff' }, text: { content, fontSize: 5 }, size: { z: 1 } }] };
}

function manyShapes(count) {
  const shapes = [];
  for (let i = 0; i < count; i++) shapes.push(`<rect x="${(i % 200) * 5}" y="${Math.floor(i / 200) * 5}" width="3" height="3"/>`);
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1000 500">${shapes.join('')}</svg>`;
  return { name: 'Große Zeichnung', vid: 'vidBench', fileformat: 'quvo3d', visible: true,
    attachments: [{ vid: 'svg1', filetype: 'image/svg+xml', filename: 'raster.svg', content: Buffer.from(svg).toString('base64') }],
    objects: [{ vid: 's', type: 'svg', name: 'Zeichnung', visible: true, svgVid: 'svg1', color: { color: '#27ae60ff' }, size: { x: 200, y: 100, z: 1 } }] };
}

// Parameter i is parameter i - 1 plus one; the cube's width is the last one's value.
function parameterChain(count) {
  const objects = [];
  for (let i = 0; i < count; i++) {
    objects.push({ vid: 'p' + i, type: 'parameter', name: 'P' + i, visible: true, value: { value: i === 0 ? 1 : `={{p${i - 1}}}+1`, min: 0, max: count * 2 },
      info: { icon: 'parameter', inputstyle: 'number', isimportant: 0 } });
  }
  objects.push({ vid: 'c', type: 'cube', name: 'Würfel', visible: true, color: { color: '#3498dbff' },
    size: { x: `={{p${count - 1}}}/${count}`, y: 4, z: 4 }, move: { x: 0, y: 0, z: 0 }, rotate: { x: 0, y: 0, z: 0 } });
  return { name: 'Parameterkette', vid: 'vidBench', fileformat: 'quvo3d', visible: true, objects, attachments: [] };
}

// A cube, then unions each of which holds the object before it, moved a little.
function objectChain(count) {
  const objects = [{ vid: 'o0', type: 'cube', name: 'Anfang', visible: true, color: { color: '#3498dbff' },
    size: { x: 4, y: 4, z: 4 }, move: { x: 0, y: 0, z: 0 }, rotate: { x: 0, y: 0, z: 0 } }];
  for (let i = 1; i < count; i++) {
    objects.push({ vid: 'o' + i, type: 'union', name: 'Glied ' + i, visible: true, color: { color: '#3498dbff' }, baseObjects: ['o' + (i - 1)],
      move: { x: 0.01, y: 0, z: 0 }, rotate: { x: 0, y: 0, z: 0 } });
  }
  return { name: 'Objektkette', vid: 'vidBench', fileformat: 'quvo3d', visible: true, objects, attachments: [] };
}

function longName(characters) {
  const project = cubes(1);
  project.objects[0].name = 'Würfel '.repeat(Math.ceil(characters / 7)).slice(0, characters);
  return project;
}

const CASES = [
  { name: '1,000 cubes', project: () => cubes(1000) },
  { name: '4,000 cubes', project: () => cubes(4000) },
  { name: '16,000 cubes', project: () => cubes(16000) },
  { name: '20,000 cubes', project: () => cubes(20000) },
  { name: 'a text of 100,000 characters', project: () => longText(100000) },
  { name: 'an SVG drawing of 20,000 shapes', project: () => manyShapes(20000) },
  { name: 'a chain of 10,000 parameters', project: () => parameterChain(10000), views: 1 },
  { name: 'a chain of 10,000 objects', project: () => objectChain(10000) },
  { name: 'a name of 10 MB', project: () => longName(10 * 1024 * 1024) },
];

// `views`: how many views the project shows (parameters have none); all of its objects by default.
async function openProject(session, project, views = project.objects.length) {
  const page = await session.newPage();
  await page.addInitScript(() => {
    window.requestAnimationFrame = () => 0;
    window.benchTasks = [];
    window.benchFirstRequest = Infinity;
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.benchTasks.push({ start: entry.startTime, end: entry.startTime + entry.duration });
    }).observe({ type: 'longtask', buffered: true });
    // The request preparation's first line marks the first request for the project.
    const info = console.info;
    console.info = function (...args) {
      if (window.benchFirstRequest === Infinity && String(args[0]).includes('preprocessEngraving:')) window.benchFirstRequest = performance.now();
      return info.apply(this, args);
    };
    window.benchViews = new Map();
    document.addEventListener('DOMContentLoaded', () => {
      const view = window.QUVO3D.threem;
      const add = view.addCSGObject;
      const fail = view.setErrorState;
      view.addCSGObject = function (vid) { window.benchViews.set(vid, performance.now()); return add.apply(this, arguments); };
      view.setErrorState = function (vid, error) {
        window.benchViews.set(vid, performance.now());
        console.error('bench view failed', vid, error);
        return fail.apply(this, arguments);
      };
    }, { capture: true });
  });
  const text = JSON.stringify(project);
  await page.route(/\/bench\.zarni$/, (route) => route.fulfill({ status: 200, contentType: 'application/json', body: text }));
  await page.goto(session.url + 'index.html#url=bench.zarni');
  const expected = views;
  await page.waitForFunction((count) => window.benchViews.size >= count, expected, { timeout: LIMIT_MS, polling: 200 });
  // A last long task may still be reported after the view arrived.
  await page.waitForTimeout(500);
  const result = await page.evaluate(() => {
    const longest = (tasks) => tasks.reduce((most, task) => Math.max(most, task.end - task.start), 0);
    return {
      lastView: Math.max(...window.benchViews.values()),
      longest: longest(window.benchTasks),
      longestAfterStart: longest(window.benchTasks.filter((task) => task.end > window.benchFirstRequest)),
    };
  });
  await page.context().close();
  return result;
}

const session = await openBrowser();
try {
  // `node bench/large-projects.bench.mjs text` runs only the cases whose names hold "text".
  const only = process.argv[2];
  for (const c of CASES.filter((item) => !only || item.name.includes(only))) {
    const project = c.project();
    const { lastView, longest, longestAfterStart } = await openProject(session, project, c.views);
    console.log(`${c.name}: last view ${(lastView / 1000).toFixed(2)} s after the page's start; longest page-thread block ` +
      `${longest.toFixed(0)} ms, after start-up ${longestAfterStart.toFixed(0)} ms`);
  }
} finally {
  await session.close();
}
