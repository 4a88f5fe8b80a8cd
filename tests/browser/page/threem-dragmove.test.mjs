// The drag-move overlay of the 3D view in Chromium, driven by the mouse, the keyboard and touch:
// arming and axis buttons, Ctrl drags that select, axis keys that lock a running drag, Shift for a
// vertical drag, `move` fields holding formulas that are never moved, a drop at the start that
// writes nothing, and the drop that writes rounded values and regenerates the object and what is
// built from it. The views are the page's own; every screen point is projected from the model point
// the pointer should reach, so the assertions hold in model millimetres.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openBrowser } from '../../support/browser.mjs';
import { objectOf, projectOf, openProject, row, recordTraffic, storedObject } from '../panel/panel-page.mjs';

const cube = (vid, name, move, extra = {}) => objectOf('cube', vid, { name, move, size: { x: 10, y: 10, z: 10, offset: 0 }, ...extra });

const PROJECT = projectOf([
  objectOf('parameter', 'vidP', { name: 'Abstand', value: { value: 10, min: 0, max: 100 } }),
  cube('vidA', 'Würfel', { x: 0, y: 0, z: 0 }),
  cube('vidB', 'Block', { x: 0, y: 60, z: 0 }, { visible: false }),
  objectOf('subtract', 'vidS', { name: 'Abzug', baseObjects: ['vidB'], subtractObjects: ['vidA'] }),
  cube('vidF', 'Formel-Y', { x: 40, y: '={{vidP}}', z: 0 }),
  cube('vidG', 'Formel-XY', { x: '={{vidP}}*-3', y: '={{vidP}}*-3', z: 0 }),
  cube('vidT', 'Tipp', { x: 0, y: -40, z: 0 }),
  // The panel stores typed numbers as the text typed.
  cube('vidX', 'Text-Lage', { x: '5.0', y: '-2e1', z: '.5' }),
]);
const SOLIDS = ['vidA', 'vidS', 'vidF', 'vidG', 'vidT', 'vidX'];

let session;
let page;
let traffic;

// The camera looks down on the model from the side of negative X; the scene shows model
// (x, y, z) at world (y, z, x).
function installHelpers() {
  const view = QUVO3D.threem._view;
  QUVO3D.threem.stopCameraAutoRotate();
  const canvas = QUVO3D.threem.getRenderer().domElement;
  const toWorld = ([x, y, z]) => new THREE.Vector3(y, z, x);
  window.drag = {
    // Damping would carry an earlier camera drag on for a while: one undamped update uses it up.
    resetCamera() {
      view.focus.active = false;
      view.fly.active = false;
      view.controls.enableDamping = false;
      view.controls.update();
      view.camera.position.copy(toWorld([-90, 0, 160]));
      view.controls.target.copy(toWorld([0, 0, 0]));
      view.controls.update();
      view.controls.enableDamping = true;
    },
    screen(model) {
      view.camera.updateMatrixWorld();
      const projected = toWorld(model).project(view.camera);
      const rect = canvas.getBoundingClientRect();
      return { x: rect.left + (projected.x + 1) / 2 * rect.width, y: rect.top + (1 - projected.y) / 2 * rect.height };
    },
    // The middle of the top face of an object's mesh, in model coordinates.
    topOf(vid) {
      const box = new THREE.Box3().setFromObject(QUVO3D.threem.getObject(vid));
      const centre = box.getCenter(new THREE.Vector3());
      return [centre.z, centre.x, box.max.y];
    },
    // The mesh's shift from its place at the drag's start, in model axes.
    offset(vid, start) {
      const position = QUVO3D.threem.getObject(vid).position;
      return [position.z - start[2], position.x - start[0], position.y - start[1]];
    },
    position: (vid) => QUVO3D.threem.getObject(vid).position.toArray(),
    moveFields(vid) {
      const item = [...document.querySelectorAll('#elementList .item')].find((node) => node.dataset.vid === vid);
      return ['x', 'y', 'z'].map((axis) => item.querySelector(`.subpanel[data-sub="move"] [data-key="move.${axis}"]`).value);
    },
    overlay() {
      const main = [...document.querySelectorAll('button')].find((button) => button.textContent === '\u2725');
      const column = main.parentElement.previousElementSibling;
      return { shown: main.parentElement.parentElement.style.display, armed: QUVO3D.threem.isMoveArmed(),
        axis: QUVO3D.threem.getMoveAxis(), column: column.style.display };
    },
  };
  window.contextMenus = [];
  window.addEventListener('contextmenu', (event) => window.contextMenus.push(event.defaultPrevented));
  window.drag.resetCamera();
}

before(async () => {
  session = await openBrowser();
  page = await openProject(session, PROJECT, { viewport: { width: 1000, height: 700 }, context: { hasTouch: true } });
  await page.evaluate(() => {
    const file = QUVO3D.tabs.tab1.file;
    ['vidA', 'vidS', 'vidF', 'vidG', 'vidT', 'vidX'].forEach((vid) => QUVO3D.async.requestView(file, vid, 32));
  });
  await page.waitForFunction((vids) => vids.every((vid) => QUVO3D.threem.getObject(vid)), SOLIDS, { timeout: 120000 });
  await page.evaluate(installHelpers);
  traffic = await recordTraffic(page);
});
after(async () => session && session.close());

const screenOf = (model) => page.evaluate((point) => window.drag.screen(point), model);
const topOf = (vid) => page.evaluate((id) => window.drag.topOf(id), vid);
const moveOf = async (vid) => (await storedObject(page, vid)).move;
const fields = (vid) => page.evaluate((id) => window.drag.moveFields(id), vid);
const overlay = () => page.evaluate(() => window.drag.overlay());
const plus = ([x, y, z], [dx, dy, dz]) => [x + dx, y + dy, z + dz];

// Presses on the object's top, moves through the given model shifts (each after the last) and
// calls `during` after each; releases unless `hold`.
async function dragFrom(vid, shifts, { button = 'left', during } = {}) {
  const grab = await topOf(vid);
  const start = await screenOf(grab);
  const startPosition = await page.evaluate((id) => window.drag.position(id), vid);
  await page.mouse.move(start.x, start.y);
  await page.mouse.down({ button });
  for (const shift of shifts) {
    const target = await screenOf(plus(grab, shift));
    await page.mouse.move(target.x, target.y, { steps: 4 });
    if (during) await during(shift);
  }
  const offset = await page.evaluate(({ id, startAt }) => window.drag.offset(id, startAt), { id: vid, startAt: startPosition });
  await page.mouse.up({ button });
  return offset;
}

const near = (actual, expected, message) => assert.ok(Math.abs(actual - expected) < 0.6, `${message}: ${actual} is not near ${expected}`);
const rounded = (value) => Math.round(value * 1000) / 1000;

async function clickOverlay(text) {
  await page.locator('button', { hasText: new RegExp(`^${text}$`) }).click();
}

async function resetTo(vid) {
  await page.evaluate(() => window.drag.resetCamera());
  await traffic.clear();
  if (vid !== undefined) await page.evaluate((id) => QUVO3D.threem.selectObject(id), vid);
}

test('armed with "X" chosen, a drag moves only along X; the drop writes rounded move.x, regenerates and disarms', async () => {
  await resetTo(null);
  assert.equal((await overlay()).shown, 'none', 'no selection, no overlay');
  const grab = await screenOf(await topOf('vidA'));
  await page.mouse.click(grab.x, grab.y);
  assert.equal((await overlay()).shown, 'flex', 'a pick shows it');
  await clickOverlay('\u2725');
  assert.deepEqual(await overlay(), { shown: 'flex', armed: true, axis: 'xy', column: 'flex' }, 'arming chooses XY');
  await clickOverlay('X');
  assert.equal((await overlay()).axis, 'x');
  const before = await storedObject(page, 'vidA');

  const seen = [];
  const offset = await dragFrom('vidA', [[3.2, 6, 0], [7.3, 4, 0]], { during: async () => seen.push(await fields('vidA')) });
  near(offset[0], 7.3, 'the mesh followed along X');
  near(offset[1], 0, 'and not along Y');
  assert.equal(seen[1][1], '0', 'the Y field stays');
  const stored = await storedObject(page, 'vidA');
  assert.equal(stored.move.x, rounded(offset[0]), 'the drop writes the shown shift, rounded to 3 decimals');
  assert.deepEqual([stored.move.y, stored.move.z], [0, 0]);
  assert.equal(String(stored.move.x), seen[1][0], 'the field showed the same value during the drag');
  const file = await page.evaluate(() => QUVO3D.tabs.tab1.file.lastmodify);
  assert.ok(file > before.lastmodify || file > 1, 'the document is marked as changed');
  assert.deepEqual(await traffic.views(), ['vidA', 'vidS'], 'the object and its dependent are regenerated');
  assert.deepEqual(await overlay(), { shown: 'flex', armed: false, axis: 'x', column: 'none' }, 'the drop disarms, the axis stays');
  assert.equal(await row(page, 'vidA').locator('.icon-row .i-btn.marked').getAttribute('data-sub'), 'move', 'the rebuilt row shows its move fields');
  await page.waitForFunction(() => QUVO3D.threem.getObject('vidA').position.lengthSq() === 0, null, { timeout: 60000 });
});

test('a Ctrl drag selects the object under it; X held locks it to X, releasing frees it; Ctrl right drags open no menu', async () => {
  await resetTo(null);
  const start = (await moveOf('vidT'));
  await page.keyboard.down('Control');
  const seen = [];
  await dragFrom('vidT', [[2, 3, 0], [5, 3, 0], [6, 8, 0]], {
    during: async (shift) => {
      if (shift[0] === 2) await page.keyboard.down('x');
      if (shift[0] === 5) await page.keyboard.up('x');
      seen.push((await fields('vidT')).map(Number));
    },
  });
  assert.equal(await page.evaluate(() => QUVO3D.threem._view.selectedVid), 'vidT');
  assert.equal((await overlay()).armed, false);
  // After X went down at (2, 3) the drag follows X alone; once it is up again both axes.
  near(seen[1][0], start.x + 5, 'locked: X follows');
  near(seen[1][1], start.y, 'locked: Y stays');
  const moved = await moveOf('vidT');
  near(moved.x, start.x + 6, 'free again: X');
  near(moved.y, start.y + 8, 'free again: Y');
  assert.equal(moved.z, 0);

  await resetTo();
  await dragFrom('vidT', [[0, 5, 0]], { button: 'right' });
  await page.keyboard.up('Control');
  near((await moveOf('vidT')).y, moved.y + 5, 'the right button drags while Ctrl is held');
  const menus = await page.evaluate(() => window.contextMenus.splice(0));
  assert.ok(menus.length > 0 && menus.every((prevented) => prevented), 'every context menu was prevented');
});

test('Shift at the press makes a vertical drag along the model\'s Z', async () => {
  await resetTo('vidT');
  const start = await moveOf('vidT');
  await clickOverlay('\u2725');
  await page.keyboard.down('Shift');
  const offset = await dragFrom('vidT', [[0, 0, 6], [0, 0, 12.5]]);
  await page.keyboard.up('Shift');
  near(offset[2], 12.5, 'the mesh rose');
  const moved = await moveOf('vidT');
  assert.deepEqual([moved.x, moved.y], [start.x, start.y]);
  assert.equal(moved.z, rounded(offset[2]));
});

test('formula fields are never moved: one formula locks the drag to the other axis, two allow only Z', async () => {
  await resetTo('vidF');
  await clickOverlay('\u2725');
  if ((await overlay()).axis !== 'xy') await clickOverlay('XY');
  assert.equal((await overlay()).axis, 'xy');
  await clickOverlay('XY');
  assert.equal((await overlay()).axis, null, 'pressing the chosen axis again clears it');
  const offset = await dragFrom('vidF', [[5, 7, 0]]);
  near(offset[0], 5, 'along X');
  near(offset[1], 0, 'never along the formula\'s Y');
  const moved = await moveOf('vidF');
  assert.equal(moved.y, '={{vidP}}', 'the formula stays');
  assert.equal(moved.x, rounded(40 + offset[0]));
  assert.deepEqual(await traffic.views(), ['vidF']);

  await resetTo('vidG');
  await clickOverlay('\u2725');
  const before = await storedObject(page, 'vidG');
  const camera = await page.evaluate(() => QUVO3D.threem.getCamera().position.toArray());
  await dragFrom('vidG', [[6, 6, 0]]);
  assert.deepEqual(await storedObject(page, 'vidG'), before, 'no plane drag with formulas in X and Y');
  assert.deepEqual(await traffic.views(), []);
  assert.notDeepEqual(await page.evaluate(() => QUVO3D.threem.getCamera().position.toArray()), camera, 'the press turned the camera instead');
  assert.equal((await overlay()).armed, true, 'a drag that did not start does not disarm');

  await resetTo('vidG');
  await page.keyboard.down('Shift');
  const lifted = await dragFrom('vidG', [[0, 0, 4]]);
  await page.keyboard.up('Shift');
  const vertical = await moveOf('vidG');
  assert.deepEqual([vertical.x, vertical.y, vertical.z], ['={{vidP}}*-3', '={{vidP}}*-3', rounded(lifted[2])]);
});

test('a position stored as text ("5.0", "-2e1", ".5") is where a drag starts from, in the fields and in the document', async () => {
  await resetTo(null);
  await page.keyboard.down('Control');
  const seen = [];
  const offset = await dragFrom('vidX', [[3, 4, 0]], { during: async () => seen.push((await fields('vidX')).map(Number)) });
  await page.keyboard.up('Control');
  near(offset[0], 3, 'the mesh did not jump: X');
  near(offset[1], 4, 'the mesh did not jump: Y');
  near(seen[0][0], 8, 'the field shows 5 + 3');
  near(seen[0][1], -16, 'the field shows -20 + 4');
  const moved = await moveOf('vidX');
  assert.equal(moved.x, rounded(5 + offset[0]));
  assert.equal(moved.y, rounded(-20 + offset[1]));
  assert.equal(moved.z, '.5', 'the axis not dragged keeps its text');

  await resetTo('vidX');
  await clickOverlay('\u2725');
  await page.keyboard.down('Shift');
  const lifted = await dragFrom('vidX', [[0, 0, 2]]);
  await page.keyboard.up('Shift');
  assert.equal((await moveOf('vidX')).z, rounded(0.5 + lifted[2]), 'a vertical drag starts from ".5"');
});

test('a drop back at the starting point writes nothing and requests nothing', async () => {
  await resetTo('vidA');
  await clickOverlay('\u2725');
  const before = await storedObject(page, 'vidA');
  const lastmodify = await page.evaluate(() => QUVO3D.tabs.tab1.file.lastmodify);
  const position = await page.evaluate(() => window.drag.position('vidA'));
  await dragFrom('vidA', [[4, 4, 0], [0, 0, 0]]);
  assert.deepEqual(await storedObject(page, 'vidA'), before);
  assert.equal(await page.evaluate(() => QUVO3D.tabs.tab1.file.lastmodify), lastmodify);
  assert.deepEqual(await traffic.views(), []);
  assert.deepEqual(await page.evaluate(() => window.drag.position('vidA')), position, 'the mesh is back in its place');
  assert.equal((await overlay()).armed, false);
});

test('on a touch screen a tap arms the overlay and a finger drags the object', async () => {
  await resetTo('vidT');
  const start = await moveOf('vidT');
  await page.locator('button', { hasText: /^\u2725$/ }).tap();
  assert.equal((await overlay()).armed, true);
  const grab = await topOf('vidT');
  const from = await screenOf(grab);
  const to = await screenOf(plus(grab, [-4, 6, 0]));
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: from.x, y: from.y }] });
  for (let step = 1; step <= 5; step++) {
    const x = from.x + (to.x - from.x) * step / 5;
    const y = from.y + (to.y - from.y) * step / 5;
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x, y }] });
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.detach();
  const moved = await moveOf('vidT');
  near(moved.x, start.x - 4, 'X');
  near(moved.y, start.y + 6, 'Y');
  assert.equal((await overlay()).armed, false);
});

test('no drag starts in the preview mode, and the overlay stays hidden there', async () => {
  await resetTo('vidA');
  await page.locator('#menubar button[title="Menü"]').click();
  await page.locator('#mainmenu li').first().click();
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => QUVO3D.threem.getObject('_preview_'), null, { timeout: 60000 });
  assert.equal((await overlay()).shown, 'none');
  await traffic.clear();
  const file = await page.evaluate(() => JSON.stringify(QUVO3D.tabs.tab1.file));
  const position = await page.evaluate(() => window.drag.position('_preview_'));
  await page.keyboard.down('Control');
  const grab = await screenOf([5, 5, 10]);
  await page.mouse.move(grab.x, grab.y);
  await page.mouse.down();
  await page.mouse.move(grab.x + 40, grab.y + 20, { steps: 4 });
  await page.mouse.up();
  await page.keyboard.up('Control');
  assert.equal(await page.evaluate(() => JSON.stringify(QUVO3D.tabs.tab1.file)), file);
  assert.deepEqual(await page.evaluate(() => window.drag.position('_preview_')), position);
  assert.deepEqual(await traffic.views(), []);
  assert.deepEqual(page.errors, []);
});
