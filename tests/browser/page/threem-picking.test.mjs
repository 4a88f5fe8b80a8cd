// Picking, selection and focus in the 3D view, driven by Chromium's real mouse and touch input:
// clicks select the solid under the pointer and tell the panel (a stub panel records what it is
// told), repeated clicks on a stack cycle through it, a camera drag picks nothing, and a double
// click, a right click or a double tap turn the view towards the point under the pointer.
//
// The fixture scene is seen from a camera on the world Z axis at height 20, looking along −Z: a
// "front" and a "back" cube stand one behind the other on that axis, a "side" cube to the right,
// and an "under" cube below the ground plate. The page's clock of the view (`view.now`) is the
// test's, so suppression and double-tap times are exact. Assertions are on scene state.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { leaveOutStartupViews, openBrowser, waitForStart } from '../../support/browser.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

// Model centres (Z-up) of the fixture cubes; the view shows (x, y, z) at world (y, z, x).
const CUBES = { front: [30, 0, 20], back: [0, 0, 20], side: [0, 30, 20], under: [20, 0, -10] };
const CUBE_SIZE = 10;

function installScene({ cubes, size }) {
  const view = QUVO3D.threem._view;
  window.clock = 100000;
  view.now = () => window.clock;
  window.panelCalls = [];
  QUVO3D.panel = QUVO3D.panel || {};
  QUVO3D.panel.selectobject = (message) => window.panelCalls.push(message);
  QUVO3D.threem.stopCameraAutoRotate();
  QUVO3D.tabs.tab1.file = { name: 'Stack', objects: Object.keys(cubes).map((vid) => ({ vid, type: 'cube' })) };
  QUVO3D.threem.clear();
  for (const [vid, centre] of Object.entries(cubes)) {
    QUVO3D.threem.addCSGObject(vid, THREE.CSG.fromCSG(CSG.cube({ center: centre, radius: size / 2 }).setColor([0.2, 0.6, 0.86, 1])), 1);
  }
  const canvas = QUVO3D.threem.getRenderer().domElement;
  window.scene = {
    // Back to the starting camera, with no animation running.
    reset() {
      view.focus.active = false;
      view.fly.active = false;
      view.camera.position.set(0, 20, 100);
      view.controls.target.set(0, 20, 0);
      view.controls.update();
    },
    // The client position of a world point.
    screen(world) {
      // The camera may have moved since the last frame was drawn.
      view.camera.updateMatrixWorld();
      const projected = new THREE.Vector3(...world).project(view.camera);
      const rect = canvas.getBoundingClientRect();
      return { x: rect.left + (projected.x + 1) / 2 * rect.width, y: rect.top + (1 - projected.y) / 2 * rect.height };
    },
    model: (x, y, z) => [y, z, x],
    // A point of the view off every object: only sky behind it.
    corner() {
      const rect = canvas.getBoundingClientRect();
      return { x: rect.left + 10, y: rect.top + 10 };
    },
    state() {
      const emissive = (vid) => {
        const mesh = QUVO3D.threem.getObject(vid);
        const material = Array.isArray(mesh.material) ? mesh.material[0] : mesh.material;
        return material.emissive ? material.emissive.getHex() : null;
      };
      const round = (vector) => vector.toArray().map((value) => Math.round(value) + 0);
      return {
        selected: view.selectedVid,
        told: window.panelCalls.splice(0),
        emissive: Object.fromEntries(Object.keys(window.cubes).map((vid) => [vid, emissive(vid)])),
        focus: view.focus.end ? { active: view.focus.active, end: round(view.focus.end) } : null,
      };
    },
  };
  window.cubes = cubes;
  window.scene.reset();
}

// A small window: SwiftShader draws every frame in software, and input events wait for frames.
async function openScene(contextOptions = {}) {
  const page = await session.newPage({ viewport: { width: 900, height: 600 }, ...contextOptions });
  await leaveOutStartupViews(page);
  await page.goto(session.url + 'index.html#autorotate=0');
  await waitForStart(page);
  await page.evaluate(installScene, { cubes: CUBES, size: CUBE_SIZE });
  // The client position of a cube's centre.
  page.at = (vid) => page.evaluate(([x, y, z]) => window.scene.screen(window.scene.model(x, y, z)), CUBES[vid]);
  page.state = () => page.evaluate(() => window.scene.state());
  page.corner = () => page.evaluate(() => window.scene.corner());
  return page;
}

const told = (vid) => ({ tabId: 'tab1', vid });

test('a click selects the solid under the pointer and tells the panel; clicks on a stack cycle through its front two', async () => {
  const page = await openScene();
  await page.evaluate(() => QUVO3D.threem.setRenderMode('standard'));
  const stack = await page.at('front');
  const side = await page.at('side');
  const steps = [];
  for (const [name, position] of [['front', stack], ['behind it', stack], ['front again', stack], ['side', side]]) {
    await page.mouse.click(position.x, position.y);
    steps.push([name, await page.state()]);
  }
  const unlit = { front: 0, back: 0, side: 0, under: 0 };
  const lit = (vid) => ({ ...unlit, [vid]: 0x333333 });
  assert.deepEqual(steps.map(([name, s]) => [name, s.selected, s.told, s.emissive]), [
    ['front', 'front', [told('front')], lit('front')],
    ['behind it', 'back', [told('back')], lit('back')],
    ['front again', 'front', [told('front')], lit('front')],
    ['side', 'side', [told('side')], lit('side')],
  ]);

  // A hidden mesh is looked through; empty space (the ground only, or nothing at all) deselects in
  // the view and tells the panel nothing.
  await page.evaluate(() => QUVO3D.threem.setObjectVisibility('front', false));
  await page.mouse.click(stack.x, stack.y);
  const throughHidden = await page.state();
  assert.deepEqual([throughHidden.selected, throughHidden.told], ['back', [told('back')]]);
  const ground = await page.evaluate(() => window.scene.screen([0, 0, 60]));
  for (const [name, position] of [['ground', ground], ['sky', await page.corner()]]) {
    await page.mouse.click(side.x, side.y);
    await page.mouse.click(position.x, position.y);
    const empty = await page.state();
    assert.deepEqual([empty.selected, empty.told, empty.emissive], [null, [told('side')], unlit], name);
  }

  // The panel selecting leaves the panel alone; a rebuilt material starts without the highlight.
  const followed = await page.evaluate(() => {
    QUVO3D.threem.selectObject('side');
    const selected = window.scene.state();
    QUVO3D.threem.setRenderMode('standard');
    const rebuilt = window.scene.state().emissive.side;
    // The matcap materials have no emissive colour: no highlight there.
    QUVO3D.threem.setRenderMode('matcapauto');
    QUVO3D.threem.selectObject('back');
    return { selected, rebuilt, matcap: window.scene.state().emissive.back };
  });
  assert.deepEqual([followed.selected.selected, followed.selected.told, followed.selected.emissive.side, followed.rebuilt, followed.matcap],
    ['side', [], 0x333333, 0, null]);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('the click that ends a camera drag, and clicks for 500 ms after it, pick nothing', async () => {
  const page = await openScene();
  const stack = await page.at('front');
  const drag = async (dx) => {
    await page.mouse.move(stack.x, stack.y);
    await page.mouse.down();
    await page.mouse.move(stack.x + dx, stack.y, { steps: 3 });
    await page.mouse.up();
  };
  const seen = [];
  await drag(6);
  seen.push(['6 px drag', await page.state()]);
  await page.evaluate(() => { window.clock += 499; });
  await page.mouse.click(stack.x, stack.y);
  seen.push(['click 499 ms later', await page.state()]);
  await page.evaluate(() => { window.clock += 2; });
  await page.mouse.click(stack.x, stack.y);
  seen.push(['click 501 ms later', await page.state()]);
  await page.evaluate(() => { window.clock += 1000; });
  // A press that moves 5 px is still a click.
  await drag(5);
  seen.push(['5 px drag', await page.state()]);
  assert.deepEqual(seen.map(([name, s]) => [name, s.selected, s.told]), [
    ['6 px drag', null, []],
    ['click 499 ms later', null, []],
    ['click 501 ms later', 'front', [told('front')]],
    ['5 px drag', 'back', [told('back')]],
  ]);
  await page.context().close();
});

test('a double click and a right click turn the view to the point under the pointer, or to the origin off the objects', async () => {
  const page = await openScene();
  const stack = await page.at('front');
  const under = await page.at('under');
  const corner = await page.corner();
  // The front cube's face towards the camera is at world z = 35.
  const frontFace = [0, 20, 35];
  const cases = [
    // Its two clicks pick twice: the front cube, then the one behind it.
    { name: 'double click on the stack', act: () => page.mouse.dblclick(stack.x, stack.y), end: frontFace, selected: 'back' },
    { name: 'right click on the stack', act: () => page.mouse.click(stack.x, stack.y, { button: 'right' }), end: frontFace, selected: null },
    { name: 'right click where the plate lies in front of a cube', act: () => page.mouse.click(under.x, under.y, { button: 'right' }), end: [0, 0, 0], selected: null },
    { name: 'double click into empty space', act: () => page.mouse.dblclick(corner.x, corner.y), end: [0, 0, 0], selected: null },
  ];
  const restart = () => page.evaluate(() => {
    window.scene.reset();
    QUVO3D.threem._view.focus.end = null;
    QUVO3D.threem._view.selectedVid = null;
  });
  for (const c of cases) {
    await restart();
    await c.act();
    const state = await page.state();
    assert.deepEqual([state.focus, state.selected], [{ active: true, end: c.end }, c.selected], c.name);
  }

  // The target eases to the point in 500 ms; the camera stays where it is and turns.
  await restart();
  await page.mouse.click(stack.x, stack.y, { button: 'right' });
  const focused = await page.evaluate(async () => {
    window.clock += 600;
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const view = QUVO3D.threem._view;
    const round = (vector) => vector.toArray().map((value) => Math.round(value * 100) / 100 + 0);
    return { active: view.focus.active, target: round(view.controls.target), camera: round(view.camera.position) };
  });
  assert.equal(focused.active, false);
  assert.deepEqual(focused.camera, [0, 20, 100]);
  assert.ok(focused.target.every((value, i) => Math.abs(value - frontFace[i]) < 0.5), `the target reached the face: ${focused.target}`);

  // While the camera turns by itself the controls are off and a right click starts no orbit, so
  // nothing else ends a fit still flying: the focus does, or the fly would carry the target away.
  await restart();
  await page.evaluate(() => {
    const view = QUVO3D.threem._view;
    QUVO3D.threem.startCameraAutoRotate();
    view.autoRotateStep = 0;
    view.fly = { active: true, startPos: view.camera.position.clone(), endPos: view.camera.position.clone(),
      startTarget: view.controls.target.clone(), endTarget: new THREE.Vector3(50, 0, 0), startTime: window.clock, duration: 1500 };
  });
  await page.mouse.click(stack.x, stack.y, { button: 'right' });
  const flyEnded = await page.evaluate(() => {
    const view = QUVO3D.threem._view;
    QUVO3D.threem.stopCameraAutoRotate();
    return [view.fly.active, view.focus.active];
  });
  assert.deepEqual(flyEnded, [false, true]);

  // A right press that moves 6 px pans; it is no focus.
  await restart();
  await page.mouse.move(stack.x, stack.y);
  await page.mouse.down({ button: 'right' });
  await page.mouse.move(stack.x + 6, stack.y);
  await page.mouse.up({ button: 'right' });
  assert.equal((await page.state()).focus, null);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a tap picks; a second tap within 300 ms on the same object focuses, on another object it selects that one', async () => {
  const page = await openScene({ hasTouch: true });
  const stack = await page.at('front');
  const side = await page.at('side');
  const steps = [];
  const tap = async (name, position, laterMs) => {
    await page.evaluate((ms) => { window.clock += ms; }, laterMs);
    await page.touchscreen.tap(position.x, position.y);
    steps.push([name, await page.state()]);
  };
  await tap('tap on the stack', stack, 0);
  await tap('again 250 ms later', stack, 250);
  await tap('once more, a fresh first tap', stack, 250);
  await tap('on the side cube 250 ms later', side, 250);
  await tap('on the stack 400 ms later', stack, 400);
  assert.deepEqual(steps.map(([name, s]) => [name, s.selected, s.told, s.focus && s.focus.end]), [
    ['tap on the stack', 'front', [told('front')], null],
    ['again 250 ms later', 'front', [], [0, 20, 35]],
    // The double tap used up the last tap, so this one picks: the one behind the selected front.
    ['once more, a fresh first tap', 'back', [told('back')], [0, 20, 35]],
    ['on the side cube 250 ms later', 'side', [told('side')], [0, 20, 35]],
    ['on the stack 400 ms later', 'front', [told('front')], [0, 20, 35]],
  ]);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
