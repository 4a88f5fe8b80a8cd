// Medians of the object panel in Chromium: the time of a whole list build (`panel.init`, with the
// style and layout it causes) and the list's DOM size for documents of 1,000, 4,000 and 16,000
// objects (per object too, which stays flat while the build grows linearly: rows are built closed and
// a row's body is made when it first opens); the latency from a key pressed in a size field to the view request of
// its object in a document of 200; and from a click on a row head to the end of the selection in a
// document of 1000.
//
// The documents mix the profile's defaults of a few common types (solids, a boolean, a parameter, a
// flat outline with its copy fields), so rows carry their usual sub-panels.
import { leaveOutStartupViews, openBrowser, waitForStart } from '../tests/support/browser.mjs';
import { medianOf } from './timing.mjs';

const TYPES = ['cube', 'cylinder', 'sphere', 'union', 'parameter', 'merge2d', 'text', 'plate'];
const RUNS = 7;

function installDocument(count, types) {
  const defaults = types.map((type) => QUVO3D.locale.getDefaultForType(type));
  const objects = [];
  for (let i = 0; i < count; i++) {
    const object = JSON.parse(JSON.stringify(defaults[i % defaults.length]));
    object.vid = 'vidBench' + i;
    object.name = object.name + ' ' + i;
    if (Array.isArray(object.baseObjects) && i > 0) object.baseObjects = ['vidBench' + (i - 1)];
    objects.push(object);
  }
  QUVO3D.tabs.tab1 = { file: { vid: 'vidBenchDoc', fileformat: 'quvo3d', name: 'Bench', objects, attachments: [] } };
}

async function initFigures(page, count, runs) {
  return page.evaluate(({ count, types, runs }) => {
    window.installBenchDocument(count, types);
    const times = [];
    const list = document.getElementById('elementList');
    for (let i = 0; i < runs; i++) {
      const start = performance.now();
      QUVO3D.panel.init(QUVO3D.currentCtx);
      // The rows past the top of the list follow in later tasks; the figure is the whole list's.
      QUVO3D.panel.object.completeRows();
      list.lastElementChild.getBoundingClientRect();
      times.push(performance.now() - start);
    }
    return { times, elements: list.getElementsByTagName('*').length, characters: list.innerHTML.length };
  }, { count, types: TYPES, runs });
}

async function keystrokeLatency(page) {
  await page.evaluate(({ types }) => {
    window.installBenchDocument(200, types);
    QUVO3D.panel.init(QUVO3D.currentCtx);
    window.latencies = [];
    let pressed = 0;
    document.addEventListener('keydown', () => { pressed = performance.now(); }, true);
    // The figure ends at the request; the geometry it would start is not part of it.
    QUVO3D.async.requestView = function () {
      if (pressed) window.latencies.push(performance.now() - pressed);
      pressed = 0;
    };
  }, { types: TYPES });
  const row = page.locator('#elementList .item[data-vid="vidBench96"]');
  await row.locator('.head .title').click();
  await row.locator('input[data-key="size.x"]').click();
  for (let i = 0; i < 21; i++) await page.keyboard.press(String(i % 10));
  return page.evaluate(() => window.latencies);
}

async function selectionLatency(page) {
  await page.evaluate(({ types }) => {
    window.installBenchDocument(1000, types);
    QUVO3D.panel.init(QUVO3D.currentCtx);
    window.selections = [];
    let clicked = 0;
    document.addEventListener('click', () => { clicked = performance.now(); }, true);
    document.addEventListener('click', () => { if (clicked) window.selections.push(performance.now() - clicked); clicked = 0; });
  }, { types: TYPES });
  for (const index of [10, 500, 990, 250, 750, 3, 600]) {
    await page.locator(`#elementList .item[data-vid="vidBench${index}"] .head .title`).click();
  }
  return page.evaluate(() => window.selections);
}

const session = await openBrowser();
try {
  const page = await session.newPage();
  await leaveOutStartupViews(page);
  await page.goto(session.url + 'index.html');
  await waitForStart(page);
  await page.evaluate(`window.installBenchDocument = ${installDocument.toString()};`);
  for (const count of [1000, 4000, 16000]) {
    const { times, elements, characters } = await initFigures(page, count, count > 4000 ? 3 : RUNS);
    const median = medianOf(times);
    console.log(`panel.init, ${count} objects: median ${median.toFixed(1)} ms (${(median / count).toFixed(3)} ms per object) over ${times.length} runs; ` +
      `${elements} elements (${(elements / count).toFixed(1)} per object), ${(characters / 1024).toFixed(0)} KiB of markup`);
  }
  const keys = await keystrokeLatency(page);
  console.log(`key to view request, 200 objects: median ${medianOf(keys).toFixed(2)} ms over ${keys.length} keys`);
  const clicks = await selectionLatency(page);
  console.log(`click to selection, 1000 objects: median ${medianOf(clicks).toFixed(2)} ms over ${clicks.length} clicks`);
} finally {
  await session.close();
}
