// An edit that changes several objects is drawn in one frame, typed in a size field as a user types
// it, in the page with its engine addon (views in the engine worker): the operand's mesh comes back
// first and waits for the mesh of what is built from it, so the view never shows the new operand
// beside the old boolean and the edit costs one frame rather than two. The hold is bounded: a
// boolean that takes long lets the operand be drawn alone meanwhile. The boolean's answer is held
// back at the worker's reply, so that it comes several frames after the operand's on any machine;
// where the test looks at one frame for both, the hold is stretched beyond the test's own steps, which
// take longer than the hold on a busy machine.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openBrowser } from '../../support/browser.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

const object = (vid, type, extra) => ({ vid, type, name: vid, visible: true, color: { color: '#8ab4f8ff' },
  move: { x: 0, y: 0, z: 0 }, rotate: { x: 0, y: 0, z: 0 }, lastmodify: 1, ...extra });

const PROJECT = {
  vid: 'editFrames', fileformat: 'quvo3d', name: 'Kanten', visible: true, attachments: [],
  objects: [
    object('kept', 'cube', { size: { x: 30, y: 30, z: 10, offset: 0 } }),
    object('hole', 'cylinder', { size: { diameter: 12, height: 30, segments: 0 }, move: { x: 15, y: 15, z: -5 } }),
    object('cut', 'subtract', { baseObjects: ['kept'], subtractObjects: ['hole'] }),
    object('member', 'cylinder', { size: { diameter: 6, height: 8, segments: 0 }, move: { x: -80, y: 0, z: 0 } }),
    object('pattern', 'grid', { baseObjects: ['member'], grid: { rows: 3, columns: 3, x: 10, y: 10 } }),
  ],
};

// Notes each mesh the view receives with the renderer's draws so far, counts the draws, and holds
// the engine worker's reply for `held.vid` until `releaseHeld()`.
function watchEdits() {
  const view = QUVO3D.threem;
  const renderer = view.getRenderer();
  const draw = renderer.render;
  window.draws = 0;
  // Only a drawing on the screen is a frame of the view: the view also draws into textures of its own.
  renderer.render = function () {
    if (renderer.getRenderTarget() === null) window.draws++;
    return draw.apply(this, arguments);
  };
  window.arrivals = [];
  window.lastDelivery = null;
  const add = view.addCSGObject;
  view.addCSGObject = function (vid) {
    arrivals.push({ vid, draws: window.draws });
    window.lastDelivery = [...arguments];
    return add.apply(this, arguments);
  };
  const worker = QUVO3Daddons.CSG_maniquvoinapp.worker;
  const deliver = worker.onmessage;
  window.held = { vid: null, events: [] };
  worker.onmessage = function (event) {
    if (event.data && event.data.op === 'build' && event.data.vid === held.vid) held.events.push(event);
    else deliver.call(this, event);
  };
  window.releaseHeld = () => {
    held.vid = null;
    held.events.splice(0).forEach((event) => deliver.call(worker, event));
  };
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
  window.frames = async (count) => {
    for (let i = 0; i < count; i++) await frame();
  };
  // Until the view has drawn what it was asked to (a frame after a stream of meshes, the project's
  // opening, may wait a while) and ten frames in a row drew nothing.
  window.settle = async () => {
    for (let quiet = 0, count = 0; quiet < 10 || view._view.dirty; count++) {
      if (count > 600) throw new Error('the view keeps drawing');
      const before = window.draws;
      await frame();
      quiet = window.draws === before ? quiet + 1 : 0;
    }
  };
}

async function openProject({ holdMs } = {}) {
  const page = await session.newPage();
  await page.goto(session.url + 'index.html');
  await page.waitForFunction(() => window.QUVO3Daddons && QUVO3Daddons.CSG_maniquvoinapp.status === 'ready' &&
    QUVO3Daddons.CSG_maniquvoinapp.worker && QUVO3D.startUp.isDone(), null, { timeout: 120000 });
  await page.evaluate((project) => QUVO3D.project.open(project), PROJECT);
  await page.waitForFunction(() => QUVO3D.threem.getObjectMap().size >= 5 && !QUVO3D.async.viewQueue.owes(), null, { timeout: 120000, polling: 100 });
  await page.evaluate(watchEdits);
  if (holdMs) await page.evaluate((ms) => { QUVO3D.async.viewQueue.TOGETHER_MS = ms; }, holdMs);
  return page;
}

// Opens the object's row and types one digit into its first size field, the dependent's reply held.
async function typeDigit(page, vid, dependent) {
  const row = page.locator(`#elementList .item[data-vid="${vid}"]`);
  await row.locator('.head .title').click();
  const field = row.locator('input[data-key^="size."]').first();
  await field.click();
  await page.keyboard.press('Control+A');
  await page.evaluate(() => settle());
  await page.evaluate((held) => { window.held.vid = held; arrivals.length = 0; }, dependent);
  await page.keyboard.press('4');
  await page.waitForFunction((typed) => arrivals.some((entry) => entry.vid === typed), vid, { timeout: 60000 });
  await page.waitForFunction((held) => window.held.events.length > 0, dependent, { timeout: 60000 });
}

const CASES = [
  { name: 'a subtraction\'s operand', vid: 'hole', dependent: 'cut' },
  { name: 'a grid\'s member', vid: 'member', dependent: 'pattern' },
];

test('the objects an edit changes come into the view in one frame', async (t) => {
  const page = await openProject({ holdMs: 120000 });
  for (const { name, vid, dependent } of CASES) {
    await t.test(name, async () => {
      await typeDigit(page, vid, dependent);
      await page.evaluate(() => frames(3));
      const meanwhile = await page.evaluate((typed) => draws - arrivals.find((entry) => entry.vid === typed).draws, vid);
      assert.equal(meanwhile, 0, 'the operand waits for the object built from it');
      await page.evaluate(() => releaseHeld());
      await page.waitForFunction((held) => arrivals.some((entry) => entry.vid === held), dependent, { timeout: 60000 });
      await page.evaluate(() => settle());
      const drawn = await page.evaluate(() => ({ arrivals: arrivals.map((entry) => [entry.vid, entry.draws]), draws }));
      const [typedAt, dependentAt] = [vid, dependent].map((which) => drawn.arrivals.find(([arrived]) => arrived === which)[1]);
      assert.equal(typedAt, dependentAt, 'no frame drew between the two meshes');
      assert.ok(drawn.draws > dependentAt, 'both are drawn');
    });
  }
});

test('a boolean that takes long lets the view draw its operand meanwhile', async () => {
  const page = await openProject();
  await typeDigit(page, 'hole', 'cut');
  // Held until the view has drawn the operand alone: the hold ends by itself.
  await page.waitForFunction(() => draws > arrivals.find((entry) => entry.vid === 'hole').draws, null, { timeout: 20000 });
  await page.evaluate(() => releaseHeld());
  await page.waitForFunction(() => arrivals.some((entry) => entry.vid === 'cut'), null, { timeout: 60000 });
  await page.evaluate(() => settle());
  const shown = await page.evaluate(() => [...QUVO3D.threem.getObjectMap().keys()].sort());
  assert.deepEqual(shown, ['cut', 'hole', 'kept', 'member', 'pattern']);
  assert.ok(await page.evaluate(() => draws > arrivals.find((entry) => entry.vid === 'cut').draws), 'the boolean is drawn when it comes');
});

// A frame that drew a stream of meshes holds the next ones back for twice its time; once the view
// queue owes nothing, that pause is over: a mesh that comes right after a stream (the first edit
// after a project opened) is drawn with the next frame. Frames are made slow, as on a software
// renderer, so that the pause would span many frames.
test('a mesh that comes right after a stream is drawn with the next frame', async () => {
  const page = await openProject();
  await page.evaluate(() => QUVO3D.async.requestView(QUVO3D.tabs.tab1.file, 'kept', 32));
  await page.waitForFunction(() => lastDelivery !== null && !QUVO3D.async.viewQueue.owes(), null, { timeout: 60000 });
  const framesUntilDrawn = await page.evaluate(async () => {
    const view = QUVO3D.threem;
    const renderer = view.getRenderer();
    const draw = renderer.render;
    renderer.render = function () {
      const until = performance.now() + 300;
      while (performance.now() < until);
      return draw.apply(this, arguments);
    };
    const [, meshes, opacity] = lastDelivery;
    for (let i = 0; i < 12; i++) view.addCSGObject('kept', meshes, opacity);
    const drawnBefore = draws;
    while (draws === drawnBefore) await frames(1);
    await new Promise((resolve) => setTimeout(resolve, 0));
    const streamDrawn = draws;
    view.addCSGObject('kept', meshes, opacity);
    let count = 0;
    while (draws === streamDrawn && count < 200) {
      await frames(1);
      count++;
    }
    renderer.render = draw;
    return count;
  });
  assert.equal(await page.evaluate(() => QUVO3D.async.viewQueue.owes()), false);
  assert.ok(framesUntilDrawn <= 2, `drawn ${framesUntilDrawn} frames after it came`);
});
