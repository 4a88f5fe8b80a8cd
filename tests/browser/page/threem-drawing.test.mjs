// The 3D view draws only when what it shows changed, counted at the renderer in Chromium: an idle
// view with lights turning in a matcap mode draws nothing; every kind of change draws, and the view
// is idle again once the change has settled; what moves by itself (damping after a drag, the focus
// animation, auto-rotation, lights on a lit model) draws on every frame until it stops.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { leaveOutStartupViews, openBrowser, waitForStart } from '../../support/browser.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

// Counts the renderer's draws; `drawsOver(n)` gives the draws during the next n animation frames,
// `settle()` waits for ten frames in a row without a draw and gives the draws until then.
function countDraws() {
  const renderer = QUVO3D.threem.getRenderer();
  const draw = renderer.render;
  window.draws = 0;
  // Only a drawing on the screen is a frame of the view: the view also draws into textures of its own.
  renderer.render = function () {
    if (renderer.getRenderTarget() === null) window.draws++;
    return draw.apply(this, arguments);
  };
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
  window.drawsOver = async (frames) => {
    const start = window.draws;
    for (let i = 0; i < frames; i++) await frame();
    return window.draws - start;
  };
  window.settle = async () => {
    const start = window.draws;
    for (let quiet = 0, frames = 0; quiet < 10; frames++) {
      if (frames > 600) throw new Error('the view keeps drawing');
      const before = window.draws;
      await frame();
      quiet = window.draws === before ? quiet + 1 : 0;
    }
    return window.draws - start;
  };
  window.cube = (center, size = 10) => THREE.CSG.fromCSG(CSG.cube({ center, radius: size / 2 }).setColor([0.2, 0.6, 0.86, 1]));
}

async function openView() {
  const page = await session.newPage();
  await leaveOutStartupViews(page);
  await page.goto(session.url + 'index.html#autorotate=0');
  await waitForStart(page);
  await page.waitForFunction(() => QUVO3D.threem.isMatcapReady() && QUVO3D.threem.getRenderer());
  await page.evaluate(() => {
    QUVO3D.ui.applyTheme('light');
    QUVO3D.tabs.tab1.file = { name: 'Zeichnen', objects: [{ vid: 'a', type: 'cube' }, { vid: 'b', type: 'cube' }] };
  });
  await page.evaluate(countDraws);
  return page;
}

const inPage = (fn, arg) => (page) => page.evaluate(fn, arg);

test('an idle view draws nothing; each change draws and the view is idle again afterwards', async () => {
  const page = await openView();
  const canvas = await page.locator('#three-container canvas').boundingBox();
  const middle = { x: canvas.x + canvas.width / 2, y: canvas.y + canvas.height / 2 };
  await page.evaluate(() => settle());
  const idle = await page.evaluate(() => drawsOver(60));
  assert.equal(idle, 0, 'idle with the lights turning in the matcap mode');

  // Each change, as the one who makes it does it. After a drag the damping draws on every frame
  // (counted in frames; the focus and the flight run for a time, which a loaded machine may pass
  // before the count begins).
  const changes = [
    { name: 'a mesh added', act: inPage(() => QUVO3D.threem.addCSGObject('a', cube([0, 0, 5]), 1)) },
    { name: 'a second mesh', act: inPage(() => QUVO3D.threem.addCSGObject('b', cube([30, 0, 5]), 1)) },
    { name: 'a mesh replaced', act: inPage(() => QUVO3D.threem.addCSGObject('b', cube([30, 0, 5], 20), 1)) },
    { name: 'a mesh hidden', act: inPage(() => QUVO3D.threem.setObjectVisibility('b', false)) },
    { name: 'a mesh shown', act: inPage(() => QUVO3D.threem.setObjectVisibility('b', true)) },
    { name: 'a mesh removed by an empty result', act: inPage(() => QUVO3D.threem.addCSGObject('b', { colorMesh: null }, 1)) },
    { name: 'a mesh removed', act: inPage(() => QUVO3D.threem.removeObject('a')) },
    { name: 'a mesh back', act: inPage(() => QUVO3D.threem.addCSGObject('a', cube([0, 0, 5]), 1)) },
    { name: 'the priority object', act: inPage(() => QUVO3D.threem.setObjectPriority('a')) },
    { name: 'the render mode', act: inPage(() => QUVO3D.threem.setRenderMode('wireframe')) },
    { name: 'the render mode back', act: inPage(() => QUVO3D.threem.setRenderMode('matcapauto')) },
    { name: 'the theme', act: inPage(() => QUVO3D.ui.applyTheme('dark')) },
    { name: 'the grid', act: inPage(() => QUVO3D.threem.toggleGrid()) },
    { name: 'a selection', act: inPage(() => QUVO3D.threem.selectObject('a')) },
    { name: 'the window size', act: (p) => p.setViewportSize({ width: 1300, height: 860 }) },
    { name: 'a camera drag, with its damping', moving: true, act: async (p) => {
      await p.mouse.move(middle.x, middle.y);
      await p.mouse.down();
      for (let step = 1; step <= 5; step++) await p.mouse.move(middle.x + 12 * step, middle.y + 4 * step);
      await p.mouse.up();
    } },
    { name: 'a zoom by the wheel', act: async (p) => {
      await p.mouse.move(middle.x, middle.y);
      await p.mouse.wheel(0, 200);
    } },
    { name: 'a focus by double click', act: (p) => p.mouse.dblclick(middle.x + 40, middle.y + 40) },
    { name: 'the auto-fit\'s flight', act: async (p) => {
      await p.evaluate(() => QUVO3D.threem.scheduleAutoFit());
      await p.waitForFunction(() => QUVO3D.threem._view.fly.active);
    } },
  ];
  const seen = [];
  for (const change of changes) {
    const before = await page.evaluate(() => window.draws);
    await change.act(page);
    // Right after a change that moves, the next frames each draw; afterwards it settles.
    const next = change.moving ? await page.evaluate(() => drawsOver(3)) : null;
    await page.evaluate(() => settle());
    const drawn = await page.evaluate(() => window.draws);
    const after = await page.evaluate(() => drawsOver(20));
    seen.push({ name: change.name, drew: drawn > before, movingDrawsEachFrame: next === null || next === 3, idleAfter: after === 0 });
  }
  assert.deepEqual(seen, changes.map((change) => ({ name: change.name, drew: true, movingDrawsEachFrame: true, idleAfter: true })));
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('auto-rotation and lights on a lit model draw every frame until they stop; paused, the view draws on resume', async () => {
  const page = await openView();
  const seen = await page.evaluate(async () => {
    const steps = {};
    QUVO3D.threem.addCSGObject('a', cube([0, 0, 5]), 1);
    await settle();
    QUVO3D.threem.toggleCameraAutoRotate();
    steps.rotating = await drawsOver(10);
    QUVO3D.threem.toggleCameraAutoRotate();
    await settle();
    steps.stopped = await drawsOver(20);
    QUVO3D.threem.setRenderMode('standard');
    await drawsOver(2);
    steps.litLights = await drawsOver(10);
    QUVO3D.threem.setLightRotation('off');
    await settle();
    steps.lightsOff = await drawsOver(20);
    QUVO3D.threem.pause();
    QUVO3D.threem.addCSGObject('a', cube([0, 0, 5], 20), 1);
    steps.paused = await drawsOver(10);
    QUVO3D.threem.resume();
    steps.resumed = await settle();
    return steps;
  });
  assert.deepEqual(seen, { rotating: 10, stopped: 0, litLights: 10, lightsOff: 0, paused: 0, resumed: 1 });
  assert.deepEqual(page.errors, []);
  await page.close();
});
