// A typed value as a user waits for it, in Chromium and on the desktop: from the key pressed in an
// object's size field to the end of the frame that draws the last of the objects the value changes
// (the object and everything made from it), against the engine's own build of those objects with
// the value the key made. The page runs its engine addon in its WebAssembly mode (views in the
// engine worker); its yardstick is the page's loaded engine module building the objects one after
// another at the view's 96 segments. The desktop program (its test build, under Xvfb) runs in its
// mode with the geometry tool, typed into with xdotool, its page noting keys and drawn meshes into
// its probe reports (tests/desktop/probe/probe.js); its engine is the tool's, so its yardstick is
// the tool's build of the changed objects (the requests the page sends for them, on a running
// resident engine) less the tool's answer to a probe, what a request costs before any building. The lines name the Chromium
// engine's time beside it. On both sides the camera stands still once the page has started, as the
// test harnesses have it: a turning camera draws every frame, and a typed value is then drawn with
// the turning frame that follows its mesh.
//
// The cases: a cube's size; an operand's size of a subtraction (the operand and the subtraction
// change); a text's height (its row opens the 2D editor over the 3D view, so what is drawn is the
// editor's outline of it); the size of a grid's member (the member and the grid). Each field gets
// a value typed digit by digit, each key a figure: its wait less the engine's time for the value it
// made (a grid of thin members builds many times faster than one whose members overlap). The lines
// give, for each side and case, the median wait, the median engine time and the median of the keys'
// figures, and for each side the median over the cases, against the goal of 50 ms.
import { openBrowser } from '../tests/support/browser.mjs';
import { DesktopUser, PROBE_PROGRAM, startDisplay, waitFor, xInput } from '../tests/support/desktop.mjs';
import { runTool } from '../tests/node/cli/requests.mjs';
import { medianOf } from './timing.mjs';
import { engineBuildTime } from './engine-build-time.mjs';

const VIEW_SEGMENTS = 96;
const TYPED = ['24', '31', '27', '36', '22'];
// The field's value after each key: the first digit replaces the selected value.
const KEY_VALUES = TYPED.flatMap((value) => [...value].map((digit, index) => Number(value.slice(0, index + 1))));
const DISTINCT_VALUES = [...new Set(KEY_VALUES)];

function benchDocument() {
  const base = (vid, type, extra) => ({ vid, type, name: vid, visible: true, color: { color: '#8ab4f8ff' },
    move: { x: 0, y: 0, z: 0 }, rotate: { x: 0, y: 0, z: 0 }, lastmodify: 1, ...extra });
  const text = JSON.parse(JSON.stringify(QUVO3D.locale.getDefaultForType('text')));
  Object.assign(text, { vid: 'benchText', name: 'benchText', visible: true, move: { x: 0, y: 60, z: 0 } });
  return {
    vid: 'benchDocument', fileformat: 'quvo3d', name: 'Bench', visible: true, attachments: [],
    objects: [
      base('benchCube', 'cube', { size: { x: 20, y: 20, z: 20, offset: 0 } }),
      base('benchKept', 'cube', { size: { x: 30, y: 30, z: 10, offset: 0 }, move: { x: 50, y: 0, z: 0 } }),
      base('benchHole', 'cylinder', { size: { diameter: 12, height: 30, segments: 0 }, move: { x: 65, y: 15, z: -5 } }),
      base('benchSubtract', 'subtract', { baseObjects: ['benchKept'], subtractObjects: ['benchHole'] }),
      text,
      base('benchMember', 'cylinder', { size: { diameter: 6, height: 8, segments: 0 }, move: { x: -80, y: 0, z: 0 } }),
      base('benchGrid', 'grid', { baseObjects: ['benchMember'], grid: { rows: 4, columns: 4, x: 10, y: 10 } }),
    ],
  };
}

// The vid whose field is typed into, and its field.
const CASES = [
  { name: 'a cube', vid: 'benchCube' },
  { name: 'a subtraction\'s operand', vid: 'benchHole' },
  { name: 'a text', vid: 'benchText' },
  { name: 'a grid\'s member', vid: 'benchMember' },
];

// Notes every key and every mesh the 3D view receives, with the end of the frame in which the view
// first drew after it came: the view may keep a mesh for a later frame (a stream of arrivals is drawn
// at a pace, the meshes of one edit together), so the frame after the arrival need not draw it. The
// outlines the 2D editor paints count as drawn objects as well, with the end of the frame after the
// paint.
function recordDrawing() {
  window.benchKeys = [];
  window.benchDrawn = [];
  document.addEventListener('keydown', () => benchKeys.push(performance.now()), true);
  const watch = setInterval(() => {
    const view = window.QUVO3D && QUVO3D.threem;
    if (!view || typeof view.addCSGObject !== 'function' || typeof view.getRenderer !== 'function' || !view.getRenderer()) return;
    clearInterval(watch);
    const add = view.addCSGObject;
    view.addCSGObject = function (vid) {
      benchDrawn.push({ vid, arrived: performance.now(), drawn: null });
      return add.apply(this, arguments);
    };
    // A flat object's row opens the 2D editor over the 3D view, which then draws nothing: what the
    // user sees of a typed text is its outline, painted when the editor's load brings it.
    const outlines = QUVO3D.async.generateCAGs;
    QUVO3D.async.generateCAGs = function (documentValue, vids, resolution, callback) {
      const receive = typeof callback === 'function' ? callback : resolution;
      const answered = function () {
        const result = receive.apply(this, arguments);
        const painted = vids.map((vid) => ({ vid, arrived: performance.now(), drawn: null }));
        benchDrawn.push(...painted);
        requestAnimationFrame(() => {
          const drawn = new MessageChannel();
          drawn.port1.onmessage = () => { painted.forEach((entry) => { entry.drawn = performance.now(); }); };
          drawn.port2.postMessage(null);
        });
        return result;
      };
      return typeof callback === 'function' ? outlines.call(this, documentValue, vids, resolution, answered) : outlines.call(this, documentValue, vids, answered);
    };
    const renderer = view.getRenderer();
    const render = renderer.render;
    // Only a drawing on the screen draws the meshes: the view also draws into textures of its own.
    renderer.render = function () {
      if (renderer.getRenderTarget() !== null) return render.apply(this, arguments);
      const begun = performance.now();
      const waiting = benchDrawn.filter((entry) => entry.drawn === null && entry.arrived < begun);
      // Taken once the browser has finished the frame's picture.
      const drawn = new MessageChannel();
      drawn.port1.onmessage = () => {
        const end = performance.now();
        waiting.forEach((entry) => { entry.drawn = end; });
      };
      drawn.port2.postMessage(null);
      return render.apply(this, arguments);
    };
  }, 5);
}

// Resolves once the 3D view has drawn no frame for half a second.
function viewAtRest() {
  const renderer = QUVO3D.threem.getRenderer();
  return new Promise((resolve) => {
    let frames = renderer.info.render.frame;
    let quietSince = performance.now();
    const look = () => {
      if (renderer.info.render.frame !== frames) {
        frames = renderer.info.render.frame;
        quietSince = performance.now();
      }
      if (performance.now() - quietSince >= 500) resolve();
      else requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
  });
}

// The payloads of the tool's builds of `vids` of a document as the page asks for their views: the
// document prepared as the engine addon prepares it, cut to what each object's build reads.
function toolPayloads({ vids, segments, documentValue }) {
  const working = QUVO3D.enginePreprocess.preprocessDocument(documentValue);
  return vids.map((vid) => JSON.stringify({ jsonStr: QUVO3D.engineScope.scopeText({ document: working }, vid), vid, segments,
    wantColors: false }));
}

// A copy of the document whose object `vid` has the field `key` (a dotted path, as the list's
// fields name theirs) set to `value`.
function withField(documentValue, { vid, key, value }) {
  const changed = structuredClone(documentValue);
  const path = key.split('.');
  let holder = changed.objects.find((object) => object.vid === vid);
  for (const name of path.slice(0, -1)) holder = holder[name];
  holder[path[path.length - 1]] = value;
  return changed;
}

function changedVids(vid) {
  const file = QUVO3D.tabs.tab1.file;
  return [vid, ...QUVO3D.panel.object.findDependentObjects(file, vid)];
}

// The end of the frame that drew the last changed object after the key, or null while one is owed.
function drawnAfterKey({ vids, key }) {
  let last = 0;
  for (const vid of vids) {
    const entry = benchDrawn.find((candidate) => candidate.vid === vid && candidate.arrived > key && candidate.drawn !== null);
    if (!entry) return null;
    last = Math.max(last, entry.drawn);
  }
  return last;
}

const allShown = (count) => QUVO3D.threem.getObjectMap().size >= count && QUVO3D.async.viewQueue.inFlight.size === 0 &&
  QUVO3D.async.viewQueue.pending.size === 0;

const GOAL_MS = 50;

async function chromiumSide() {
  const figures = [];
  let documentValue = null;
  const session = await openBrowser();
  try {
    const page = await session.newPage();
    await page.addInitScript(recordDrawing);
    await page.goto(session.url + 'index.html');
    await page.waitForFunction(() => window.QUVO3Daddons && QUVO3Daddons.CSG_maniquvoinapp.status === 'ready' && QUVO3D.startUp.isDone(), null, { timeout: 120000 });
    documentValue = await page.evaluate(`(${benchDocument})()`);
    await page.evaluate((project) => QUVO3D.project.open(project), documentValue);
    const shown = await page.evaluate(() => QUVO3D.engineRequests.buildableObjects(QUVO3D.tabs.tab1.file).length);
    await page.waitForFunction(allShown, shown, { timeout: 120000, polling: 100 });
    await page.waitForFunction(() => !!QUVO3Daddons.CSG_maniquvoinapp.Module, null, { timeout: 120000 });
    // Typing begins once the view has drawn what it holds and has come to rest, as a user begins
    // once the opened project stands still: no frame for half a second.
    await page.waitForFunction(() => benchDrawn.every((entry) => entry.drawn !== null), null, { timeout: 120000, polling: 100 });
    await page.evaluate(viewAtRest);
    for (const { name, vid } of CASES) {
      const vids = await page.evaluate(changedVids, vid);
      const row = page.locator(`#elementList .item[data-vid="${vid}"]`);
      await row.locator('.head .title').click();
      const field = row.locator('input[data-key^="size."]').first();
      const waits = [];
      for (const value of TYPED) {
        await field.click();
        await page.keyboard.press('Control+A');
        for (const digit of value) {
          await page.keyboard.press(digit);
          const key = await page.evaluate(() => benchKeys[benchKeys.length - 1]);
          const drawn = await page.waitForFunction(drawnAfterKey, { vids, key }, { timeout: 60000, polling: 'raf' });
          waits.push((await drawn.jsonValue()) - key);
        }
      }
      const fieldKey = await field.getAttribute('data-key');
      const typedInto = await page.evaluate(() => QUVO3D.tabs.tab1.file);
      const engines = {};
      const payloads = {};
      for (const value of DISTINCT_VALUES) {
        const build = { vids, segments: VIEW_SEGMENTS, documentValue: withField(typedInto, { vid, key: fieldKey, value }) };
        await page.evaluate(engineBuildTime, build);
        const times = [];
        for (let run = 0; run < 3; run++) times.push(await page.evaluate(engineBuildTime, build));
        engines[value] = medianOf(times);
        payloads[value] = await page.evaluate(toolPayloads, build);
      }
      figures.push({ name, vid, vids, waits, engines, payloads });
    }
  } finally {
    await session.close();
  }
  return { figures, documentValue };
}

// The report of the desktop program's main page once `ready` accepts it.
const mainPage = (user, ready, what) => waitFor(() => user.reports().find((report) => report.origin === 'ravik://localhost' &&
  report.loaded && report.drawn && ready(report)), { interval: 20, timeout: 120000, what });

// The same cases typed into the desktop program with the bench's document open, as a user types
// them with the keyboard after a click in the field.
async function desktopSide(documentValue, chromiumFigures) {
  const figures = [];
  const display = await startDisplay();
  const user = new DesktopUser();
  let program = null;
  try {
    const file = user.writeFile('werk.zarni', JSON.stringify(documentValue));
    program = user.launch(PROBE_PROGRAM, [file], { display: display.display, env: { QUVO_PROBE_EDIT_TIMES: '1', QUVO_PROBE_STILL_CAMERA: '1' } });
    const allVids = [...new Set(chromiumFigures.flatMap(({ vids }) => vids))];
    await mainPage(user, (report) => allVids.every((vid) => vid in report.views) && report.view && report.view.places.rows &&
      report.drawn.every((entry) => entry.drawn !== null), 'the bench\'s document drawn on the desktop');
    // As on the Chromium side, typing begins once the opened project stands still; the probe does
    // not report the view's frames, so the bench gives the camera's flight to it time to end.
    await new Promise((resolve) => setTimeout(resolve, 1500));
    const x = xInput(display.display);
    const [mainWindow] = await x.windows();
    const origin = await x.origin(mainWindow);
    await x.focus(mainWindow);
    for (const { name, vid, vids, engines: chromiumEngines } of chromiumFigures) {
      const place = (which, timeout) => waitFor(() => {
        const shown = user.reports().find((report) => report.origin === 'ravik://localhost' && report.loaded && report.view);
        const row = shown && shown.view.places.rows && shown.view.places.rows[vid];
        return row && row[which];
      }, { interval: 20, timeout, what: `the ${which} of row ${vid}` });
      // A click that comes while the list is busy may leave the row closed: the user clicks again.
      let field = null;
      for (let click = 0; click < 3 && !field; click++) {
        await x.click(origin, await place('title', 60000));
        field = await place('size', 5000).catch(() => null);
      }
      if (!field) throw new Error(`the row of ${vid} does not open`);
      const waits = [];
      for (const value of TYPED) {
        await x.click(origin, field);
        await x.key('ctrl+a');
        for (const digit of value) {
          const keysOf = (report) => report.keys || [];
          const before = keysOf(await mainPage(user, () => true, 'the page')).length;
          await x.key(digit);
          const pressed = await mainPage(user, (report) => keysOf(report).length > before, `the key ${digit}`);
          const key = pressed.keys[pressed.keys.length - 1];
          const drawn = await mainPage(user, (report) => vids.every((changed) => report.drawn.some((entry) => entry.vid === changed &&
            entry.arrived > key && entry.drawn !== null)), `the drawing of ${vids.join(', ')}`);
          const last = Math.max(...vids.map((changed) => drawn.drawn.find((entry) => entry.vid === changed && entry.arrived > key && entry.drawn !== null).drawn));
          waits.push(last - key);
        }
      }
      figures.push({ name, vid, vids, waits, chromiumEngines });
    }
  } finally {
    if (program) await program.stop();
    await display.close();
    user.remove();
  }
  return figures;
}

// The tool's time for a request, in ms: the median of seven runs after `unmeasured` ones. The
// resident engine's workers (the first request of this process starts them) each compile the code
// of a request as they meet it, and the program's have met it by the time the user types.
async function toolTime(op, payload, unmeasured = 3) {
  const times = [];
  for (let run = 0; run < unmeasured + 7; run++) {
    const start = performance.now();
    const { code, stderr } = await runTool([op], payload);
    if (code !== 0) throw new Error(`the tool's ${op} failed: ${stderr}`);
    if (run >= unmeasured) times.push(performance.now() - start);
  }
  return medianOf(times);
}

// The desktop's engine times of each case, by typed value: the longest of the tool's builds of the
// changed objects, less its probe. A request builds its object with everything it is made of, so in
// these cases the build of the object made from the others is the build of them all (and the page
// sends the requests at once).
async function toolEngineTimes(chromiumFigures) {
  const engines = {};
  for (const { payloads } of chromiumFigures) {
    for (const payload of payloads[DISTINCT_VALUES[0]]) await toolTime('build', payload, 10);
  }
  for (const { vid, payloads } of chromiumFigures) {
    engines[vid] = {};
    const probe = await toolTime('probe', '{}', 10);
    for (const value of DISTINCT_VALUES) {
      let longest = 0;
      for (const payload of payloads[value]) longest = Math.max(longest, await toolTime('build', payload));
      engines[vid][value] = Math.max(0, longest - probe);
    }
  }
  return engines;
}

// The median over a case's keys of each key's wait beyond the engine's time for its value.
const beyondOf = (waits, engines) => medianOf(waits.map((wait, index) => wait - engines[KEY_VALUES[index]]));

function report(side, figures) {
  for (const figure of figures) {
    const { name, vids, waits, engines, chromiumEngines } = figure;
    figure.beyond = beyondOf(waits, engines);
    const engine = medianOf(KEY_VALUES.map((value) => engines[value]));
    const besides = chromiumEngines ? `, the Chromium page's ${medianOf(KEY_VALUES.map((value) => chromiumEngines[value])).toFixed(1)} ms ` +
      `(${beyondOf(waits, chromiumEngines).toFixed(1)} ms beyond it)` : '';
    console.log(`${side}, ${name} (${vids.length} objects change): key to drawn median ${medianOf(waits).toFixed(1)} ms over ${waits.length} keys; ` +
      `engine median ${engine.toFixed(1)} ms${besides}; ${figure.beyond.toFixed(1)} ms beyond the engine, ` +
      `${figure.beyond <= GOAL_MS ? 'within' : 'over'} the goal of ${GOAL_MS} ms`);
  }
  const beyond = medianOf(figures.map((figure) => figure.beyond));
  console.log(`${side}: median over the cases ${beyond.toFixed(1)} ms beyond the engine's time, ${beyond <= GOAL_MS ? 'within' : 'over'} the goal of ${GOAL_MS} ms`);
}

const chromium = await chromiumSide();
const desktop = await desktopSide(chromium.documentValue, chromium.figures);
const toolEngines = await toolEngineTimes(chromium.figures);
report('Chromium', chromium.figures);
report('desktop', desktop.map((figure) => ({ ...figure, engines: toolEngines[figure.vid] })));
