// Large projects opened as a user opens them, in Chromium with the whole page and its geometry
// engine addon, the 3D view drawing what arrives: the project comes through the fragment key `url`,
// start-up opens it and the engine builds every view. For 5,000, 16,000 and 20,000 cubes, a text of
// 100,000 characters, an SVG drawing of 20,000 shapes, a chain of 10,000 parameters each using the
// one before (with one cube whose size uses the last), a chain of 10,000 objects each built from
// the one before, and a cube whose name is 10 MB long, it prints, measured in one run:
//
//   last mesh    the time from the first request for the project to the first frame drawn after
//                the last view arrived (the view's last mesh shown), and the same over the engine's
//                own build of those objects (each with its mesh, one after another on the page's
//                loaded engine module at the view's segment count): the goal is at most 2
//   block        the longest block of the page's thread after start-up (its longest task, and the
//                longest gap of a 50 ms timer), whose goal is none over 0.5 s
//   frames       how many frames were drawn from the first request to the last mesh, and the most
//                draw calls one of them made: a frame's cost must not grow with the number of
//                objects one draw call each
//
// and at the end the growth from 5,000 to 20,000 cubes: the time to the last mesh per object at
// 20,000 over that at 5,000, whose goal is about 1 (linear).
import { openBrowser } from '../tests/support/browser.mjs';
import { engineBuildTime } from './engine-build-time.mjs';

const LIMIT_MS = 15 * 60 * 1000;
const VIEW_SEGMENTS = 96;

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
  { name: '5,000 cubes', project: () => cubes(5000) },
  { name: '16,000 cubes', project: () => cubes(16000) },
  { name: '20,000 cubes', project: () => cubes(20000) },
  { name: 'a text of 100,000 characters', project: () => longText(100000) },
  { name: 'an SVG drawing of 20,000 shapes', project: () => manyShapes(20000) },
  { name: 'a chain of 10,000 parameters', project: () => parameterChain(10000), views: 1 },
  { name: 'a chain of 10,000 objects', project: () => objectChain(10000) },
  { name: 'a name of 10 MB', project: () => longName(10 * 1024 * 1024) },
];

// Runs in the page before its scripts: notes long tasks, the gaps of a 50 ms timer, the first
// request for the project, each view's arrival and each frame the 3D view draws.
function recordRun() {
  window.benchTasks = [];
  window.benchGaps = [];
  window.benchFirstRequest = Infinity;
  window.benchViews = new Map();
  window.benchFrames = [];
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.benchTasks.push({ start: entry.startTime, end: entry.startTime + entry.duration });
  }).observe({ type: 'longtask', buffered: true });
  let tick = performance.now();
  setInterval(() => {
    const now = performance.now();
    window.benchGaps.push({ end: now, gap: now - tick });
    tick = now;
  }, 50);
  document.addEventListener('DOMContentLoaded', () => {
    // The first view asked for marks the first request for the project.
    const queue = window.QUVO3D.async;
    for (const name of ['requestView', 'requestViews']) {
      const ask = queue[name];
      queue[name] = function () {
        if (window.benchFirstRequest === Infinity) window.benchFirstRequest = performance.now();
        return ask.apply(this, arguments);
      };
    }
    const view = window.QUVO3D.threem;
    const add = view.addCSGObject;
    const fail = view.setErrorState;
    view.addCSGObject = function (vid) { window.benchViews.set(vid, performance.now()); return add.apply(this, arguments); };
    view.setErrorState = function (vid, error) {
      window.benchViews.set(vid, performance.now());
      console.error('bench view failed', vid, error);
      return fail.apply(this, arguments);
    };
    const initialize = view.initialize;
    view.initialize = function () {
      const result = initialize.apply(this, arguments);
      const renderer = view.getRenderer();
      if (renderer) {
        const render = renderer.render;
        // Only a drawing on the screen is a frame: the view also draws into textures of its own.
        renderer.render = function () {
          const onScreen = renderer.getRenderTarget() === null;
          const outcome = render.apply(this, arguments);
          if (onScreen) window.benchFrames.push({ end: performance.now(), calls: renderer.info.render.calls });
          return outcome;
        };
      }
      return result;
    };
  }, { capture: true });
}

// `views`: how many views the project shows (parameters have none); all of its objects by default.
async function openProject(session, project, views = project.objects.length) {
  // The camera stands still, as a user's click on the view leaves it: a turning camera draws every
  // frame, and what is measured is the drawing of arriving meshes.
  const page = await session.newPage();
  await page.addInitScript(recordRun);
  const text = JSON.stringify(project);
  await page.route(/\/bench\.zarni$/, (route) => route.fulfill({ status: 200, contentType: 'application/json', body: text }));
  await page.goto(session.url + 'index.html#url=bench.zarni');
  await page.waitForFunction((count) => window.benchViews.size >= count, views, { timeout: LIMIT_MS, polling: 200 });
  // The frame that shows the last view, and a last long task that may still be reported.
  await page.waitForFunction(() => window.benchFrames.some((frame) => frame.end >= Math.max(...window.benchViews.values())), null, { timeout: 60000, polling: 100 });
  await page.waitForTimeout(500);
  const result = await page.evaluate(() => {
    const lastView = Math.max(...window.benchViews.values());
    const start = window.benchFirstRequest;
    const shown = window.benchFrames.find((frame) => frame.end >= lastView).end;
    const streamFrames = window.benchFrames.filter((frame) => frame.end > start && frame.end <= shown);
    const longest = (tasks) => tasks.reduce((most, task) => Math.max(most, task.end - task.start), 0);
    return {
      lastView: lastView - start,
      shown: shown - start,
      longest: longest(window.benchTasks),
      longestAfterStart: longest(window.benchTasks.filter((task) => task.end > start)),
      longestGap: window.benchGaps.filter((gap) => gap.end > start && gap.end <= shown + 500).reduce((most, gap) => Math.max(most, gap.gap), 0),
      frames: streamFrames.length,
      mostCalls: streamFrames.reduce((most, frame) => Math.max(most, frame.calls), 0),
    };
  });
  await page.waitForFunction(() => QUVO3Daddons.CSG_maniquvoinapp.Module, null, { timeout: 120000 });
  // Once warm, as a build in a running page would be.
  await page.evaluate(engineBuildTime, { segments: VIEW_SEGMENTS });
  result.engine = await page.evaluate(engineBuildTime, { segments: VIEW_SEGMENTS });
  await page.context().close();
  return result;
}

const session = await openBrowser();
const shownPerObject = {};
try {
  // `node bench/large-projects.bench.mjs text` runs only the cases whose names hold "text".
  const only = process.argv[2];
  for (const c of CASES.filter((item) => !only || item.name.includes(only))) {
    const project = c.project();
    const r = await openProject(session, project, c.views);
    shownPerObject[c.name] = r.shown / project.objects.length;
    console.log(`${c.name}: last mesh ${(r.shown / 1000).toFixed(2)} s after the first request (last view ${(r.lastView / 1000).toFixed(2)} s), ` +
      `engine's build ${(r.engine / 1000).toFixed(2)} s, ratio ${(r.shown / r.engine).toFixed(2)}; longest page-thread block ` +
      `${r.longest.toFixed(0)} ms, after start-up ${r.longestAfterStart.toFixed(0)} ms (50 ms timer's longest gap ${r.longestGap.toFixed(0)} ms); ` +
      `${r.frames} frames drawn, at most ${r.mostCalls} draw calls in one`);
  }
} finally {
  await session.close();
}
const [small, large] = [shownPerObject['5,000 cubes'], shownPerObject['20,000 cubes']];
if (small && large) console.log(`growth from 5,000 to 20,000 cubes: time to the last mesh per object ×${(large / small).toFixed(2)}`);
