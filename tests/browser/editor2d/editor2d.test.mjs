// The 2D editor in Chromium, used with the mouse, the keyboard and touches, and checked by pixel
// probes of its canvas: opening a flat object's row shows its outline fitted with the origin, right
// clicks and double taps close it, the wheel and pinches zoom about the pointer, a burst of edits
// loads outlines once, guides are pulled from the rulers, snapped, moved and deleted, drags snap to
// guides and write rounded moves, and arrow keys nudge through the object panel.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { openBrowser } from '../../support/browser.mjs';
import { openProject as openProjectPage, objectOf, projectOf, row, field, storedObject, recordTraffic } from '../panel/panel-page.mjs';
import { state, openInEditor, waitForOutlines, toScreen, toWorld, pixelWhere, pixelAt, canvasVisible } from './editor-page.mjs';

const session = await openBrowser();
after(() => session.close());

// The project, in the light theme: the start theme follows the hour, and the dark one darkens the
// fills the probes read.
async function openProject(...args) {
  const page = await openProjectPage(...args);
  await page.evaluate(() => QUVO3D.ui.applyTheme('light'));
  return page;
}

const RED = [255, 85, 85, 255];
const ACTIVE_GUIDE = [200, 0, 200, 255];

// A rectangle 20 × 10 with its lower left corner at (40.3456, 30), so that its left edge is a vertex
// at x = 40.3456 and its right edge lies at 60.3456.
const rectangle = (members = {}) => objectOf('rectangle', 'vidRect', { move: { x: 40.3456, y: 30, rotate: 0 }, size: { x: 20, y: 10, corners: 0 }, ...members });
const solid = () => objectOf('cube', 'vidCube');

const near = (actual, expected, tolerance) => actual.every((value, i) => Math.abs(value - expected[i]) <= tolerance);
const isRed = (pixel) => near(pixel, RED, 2);
const pixelOf = (view, x, y) => {
  const screen = toScreen(view, x, y);
  return { x: Math.round(screen.x), y: Math.round(screen.y) };
};
const documentStamp = (page) => page.evaluate(() => QUVO3D.tabs.tab1.file.lastmodify);
const storedGuides = (page) => page.evaluate(() => JSON.parse(JSON.stringify(QUVO3D.tabs.tab1.file.guides || null)));
const activeRows = (page) => page.locator('#elementList .item.active').evaluateAll((rows) => rows.map((r) => r.dataset.vid));

// Steps the paused clock in single milliseconds until no outline load runs: the queue starts its
// next job on a zero timer, which the paused clock holds. Answers how many of the clock's
// milliseconds ago the load finished (a reply may arrive inside a step), NaN when none ran.
async function finishLoadOnPausedClock(page, timeoutMs = 60000) {
  await page.evaluate(() => {
    const state = QUVO3D.editor2d._state;
    if (Object.getOwnPropertyDescriptor(state, 'loading').get) return;
    let loading = state.loading;
    Object.defineProperty(state, 'loading', {
      get: () => loading,
      set: (value) => {
        if (loading && !value) window.loadFinishedAt = Date.now();
        loading = value;
      },
    });
  });
  const giveUpAt = Date.now() + timeoutMs;
  while (await page.evaluate(() => QUVO3D.editor2d._state.loading)) {
    if (Date.now() > giveUpAt) throw new Error('the outline load did not finish');
    await page.clock.runFor(1);
  }
  return page.evaluate(() => Date.now() - window.loadFinishedAt);
}

// Arms the 3D view's move overlay as a user does: a click on its ✥ button, then on the axis.
async function armOverlay(page, axis) {
  await page.getByRole('button', { name: '\u2725' }).click();
  await page.locator(`button[data-axis="${axis}"]`).click();
}
const overlayArmed = (page) => page.evaluate(() => QUVO3D.threem.isMoveArmed());

async function drag(page, from, to, { steps = 3, before } = {}) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps });
  if (before) await before();
  await page.mouse.up();
}

test('a flat object opens fitted with the origin; right clicks close the editor only on empty space without Ctrl', async () => {
  const page = await openProject(session, projectOf([rectangle(), solid()]));
  const { view, width, height } = await openInEditor(page, 'vidRect');
  assert.deepEqual(await canvasVisible(page), { canvas: 'block', view: 'none' });
  // Bounds 0..60.3456 by 0..40 with the origin, 60 px margins.
  const origin = toScreen(view, 0, 0);
  const corner = toScreen(view, 60.3456, 40);
  assert.ok(Math.abs(origin.x - 60) < 1e-6 && Math.abs(corner.x - (width - 60)) < 1e-6, `horizontal fit ${origin.x} ${corner.x}`);
  assert.ok(Math.abs((origin.y + corner.y) / 2 - height / 2) < 1e-6, 'vertically centred');
  const inside = pixelOf(view, 50, 35);
  assert.ok(isRed(await pixelAt(page, inside.x, inside.y)), 'the rectangle is filled in its colour');
  assert.ok(!isRed(await pixelAt(page, inside.x, Math.round(toScreen(view, 0, 42).y))), 'and only there');

  const empty = pixelOf(view, 20, 20);
  await page.keyboard.down('Control');
  await page.mouse.click(empty.x, empty.y, { button: 'right' });
  await page.keyboard.up('Control');
  assert.equal((await state(page)).open, true, 'a Ctrl right click does not close');
  await page.mouse.click(inside.x, inside.y, { button: 'right' });
  assert.equal((await state(page)).open, true, 'a right click on an object does not close');
  await page.mouse.click(empty.x, empty.y, { button: 'right' });
  assert.equal((await state(page)).open, false, 'a right click on empty space closes');
  assert.deepEqual(await canvasVisible(page), { canvas: 'none', view: '' });
  assert.equal((await state(page)).selectedVid, null);

  // Reopening shows the same view at once; selecting a solid closes it again.
  await row(page, 'vidRect').locator('.head .title').click();
  assert.deepEqual((await state(page)).view, view);
  await row(page, 'vidCube').locator('.head .title').click();
  assert.equal((await state(page)).open, false);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the wheel zooms about the cursor up to the limits; a drag pans and its click keeps the selection; a click on empty space deselects', async () => {
  const page = await openProject(session, projectOf([rectangle()]));
  let { view } = await openInEditor(page, 'vidRect');
  // Just inside the right edge: zooming in there pushes the edge outwards under a probe beyond it.
  const cursor = { x: Math.round(toScreen(view, 60.3456, 35).x) - 3, y: Math.round(toScreen(view, 0, 35).y) };
  const beyond = { x: cursor.x + 5, y: cursor.y };
  assert.ok(!isRed(await pixelAt(page, beyond.x, beyond.y)));
  const under = toWorld(view, cursor.x, cursor.y);
  await page.mouse.move(cursor.x, cursor.y);
  const startScale = view.scale;
  for (let i = 0; i < 12; i++) await page.mouse.wheel(0, -100);
  await page.waitForFunction((scale) => QUVO3D.editor2d._state.view.scale > scale * 3.1, startScale);
  view = (await state(page)).view;
  assert.ok(Math.abs(view.scale - startScale * 1.1 ** 12) < 1e-9, 'each notch zooms by 1.1');
  const still = toWorld(view, cursor.x, cursor.y);
  assert.ok(Math.abs(still.x - under.x) < 1e-9 && Math.abs(still.y - under.y) < 1e-9, 'the point under the cursor stays');
  assert.ok(isRed(await pixelAt(page, cursor.x, cursor.y)) && isRed(await pixelAt(page, beyond.x, beyond.y)), 'the edge moved out past the probe');

  for (let i = 0; i < 50; i++) await page.mouse.wheel(0, -100);
  await page.waitForFunction(() => QUVO3D.editor2d._state.view.scale === 50);
  for (let i = 0; i < 90; i++) await page.mouse.wheel(0, 100);
  await page.waitForFunction(() => QUVO3D.editor2d._state.view.scale === 0.05);
  view = (await state(page)).view;
  const kept = toWorld(view, cursor.x, cursor.y);
  assert.ok(Math.abs(kept.x - under.x) < 1e-6 && Math.abs(kept.y - under.y) < 1e-6, 'also at the limits');

  await drag(page, { x: 400, y: 300 }, { x: 430, y: 320 });
  const panned = (await state(page)).view;
  assert.deepEqual([panned.originX - view.originX, panned.originY - view.originY], [30, 20]);
  assert.equal((await state(page)).selectedVid, 'vidRect', "the pan's click does not deselect");
  assert.deepEqual(await activeRows(page), ['vidRect']);
  await page.mouse.click(400, 300);
  assert.equal((await state(page)).selectedVid, null, 'a click on empty space deselects');
  assert.deepEqual(await activeRows(page), []);
  assert.equal((await state(page)).open, true, 'and the editor stays open');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('ten edits in a burst load the outlines once, 250 ms after the last; an edit during a load loads once more', async () => {
  const page = await openProject(session, projectOf([rectangle()]), { clock: true });
  // The editor's load at start-up must be through, or the opening load waits behind it.
  await finishLoadOnPausedClock(page);
  await row(page, 'vidRect').locator('.head .title').click();
  await page.evaluate(() => {
    window.outlineRequests = 0;
    const queue = QUVO3D.async;
    const generate = (window.pageGenerateCAGs = queue.generateCAGs);
    queue.generateCAGs = function () {
      window.outlineRequests++;
      return generate.apply(this, arguments);
    };
  });
  await page.clock.runFor(1);
  const requests = () => page.evaluate(() => window.outlineRequests);
  assert.equal(await requests(), 1, 'opening loads at once');
  await waitForOutlines(page, ['vidRect']);

  const traffic = await recordTraffic(page);
  await field(page, 'vidRect', 'size.x').click();
  await page.keyboard.press('Control+A');
  for (const key of ['1', '5', 'Backspace', '2', 'Backspace', '8', 'Backspace', '4', 'Backspace', '6']) await page.keyboard.press(key);
  assert.deepEqual((await traffic.changes()).map((change) => change.value), ['1', '15', '1', '12', '1', '18', '1', '14', '1', '16'], 'every key committed');
  await page.clock.runFor(249);
  assert.equal(await requests(), 1, 'nothing before the delay has passed');
  await page.clock.runFor(1);
  assert.equal(await requests(), 2, 'one load for the burst');
  await waitForOutlines(page, ['vidRect']);
  await page.clock.runFor(1000);
  assert.equal(await requests(), 2);
  const { view } = await state(page);
  const beyondNewEdge = pixelOf(view, 58, 35);
  assert.ok(!isRed(await pixelAt(page, beyondNewEdge.x, beyondNewEdge.y)), 'the narrower outline is drawn');
  assert.ok(isRed(await pixelAt(page, pixelOf(view, 55, 35).x, beyondNewEdge.y)));

  // Held answers: an edit while a load runs is not lost and adds exactly one load.
  await page.evaluate(() => {
    window.heldAnswers = [];
    QUVO3D.async.generateCAGs = function (file, vids, resolution, callback) {
      window.heldAnswers.push(() => window.pageGenerateCAGs.call(this, file, vids, resolution, callback));
      window.outlineRequests++;
    };
  });
  await page.keyboard.press('5');
  await page.clock.runFor(250);
  assert.equal(await requests(), 3);
  await page.keyboard.press('Backspace');
  await page.keyboard.press('6');
  await page.clock.runFor(1000);
  assert.equal(await requests(), 3, 'no second load while one runs');
  await page.evaluate(() => window.heldAnswers.shift()());
  // The follow-up's delay starts when the held load is through.
  const sinceFinish = await finishLoadOnPausedClock(page);
  await page.clock.runFor(249 - sinceFinish);
  assert.equal(await requests(), 3);
  await page.clock.runFor(1);
  assert.equal(await requests(), 4, 'the edit during the load loads once after it');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('while the editor is closed edits load no outlines; opening loads them at once and shows the edited shape', async () => {
  const page = await openProject(session, projectOf([rectangle(), solid()]), { clock: true });
  await finishLoadOnPausedClock(page);
  await row(page, 'vidRect').locator('.head .title').click();
  await page.clock.runFor(1);
  await waitForOutlines(page, ['vidRect']);
  await row(page, 'vidCube').locator('.head .title').click();
  assert.equal((await state(page)).open, false, 'a solid closes the editor');
  await page.evaluate(() => {
    window.outlineRequests = 0;
    const generate = QUVO3D.async.generateCAGs;
    QUVO3D.async.generateCAGs = function () {
      window.outlineRequests++;
      return generate.apply(this, arguments);
    };
    // The rectangle narrows while nobody looks at it, as a formula of another object would make it.
    QUVO3D.tabs.tab1.file.objects[0].size.x = 10;
  });
  await field(page, 'vidCube', 'size.x').click();
  await page.keyboard.press('Control+A');
  for (const key of ['1', '5']) await page.keyboard.press(key);
  await page.clock.runFor(1000);
  const requests = () => page.evaluate(() => window.outlineRequests);
  assert.equal(await requests(), 0, 'no load for a closed editor');
  await row(page, 'vidRect').locator('.head .title').click();
  await page.clock.runFor(1);
  assert.equal(await requests(), 1, 'opening loads at once');
  await waitForOutlines(page, ['vidRect']);
  const { view } = await state(page);
  assert.ok(!isRed(await pixelAt(page, pixelOf(view, 55, 35).x, pixelOf(view, 55, 35).y)), 'the narrowed outline is drawn');
  assert.ok(isRed(await pixelAt(page, pixelOf(view, 45, 35).x, pixelOf(view, 45, 35).y)));
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('guides are pulled from the rulers, rounded or snapped to a vertex, moved, and deleted on the ruler', async () => {
  const page = await openProject(session, projectOf([rectangle()]));
  const { view, height } = await openInEditor(page, 'vidRect');
  const midY = Math.round(height / 2);
  const stamp = await documentStamp(page);

  // From the left ruler to x ≈ 12.04 and ≈ 22.07 (the mouse moves in whole pixels).
  const whole = pixelWhere(view, 'x', toScreen(view, 11.96, 0).x, (x) => Math.abs(x - 12) <= 0.045);
  await drag(page, { x: 10, y: midY }, { x: whole.pixel, y: midY }, {
    before: async () => {
      assert.ok(near(await pixelAt(page, whole.pixel, 200), ACTIVE_GUIDE, 1), 'the new guide is drawn in the active colour');
      assert.equal(await page.evaluate(() => QUVO3D.editor2d._state.guideDrag.pos), 12);
    },
  });
  assert.deepEqual(await storedGuides(page), [{ axis: 'x', pos: 12 }], `released at ${whole.world}`);
  assert.notEqual(await documentStamp(page), stamp);
  const resting = await pixelAt(page, whole.pixel, 200);
  assert.ok(resting[0] > 150 && resting[2] > 150 && resting[1] > 20 && resting[1] < 80 && resting[3] < 230, `a resting guide is drawn in its colour: ${resting}`);

  const tenth = pixelWhere(view, 'x', toScreen(view, 22.06, 0).x, (x) => x > 22.055 && x < 22.145);
  await drag(page, { x: 10, y: midY }, { x: tenth.pixel, y: midY });
  // 2..6 px left of the rectangle's left edge at 40.3456.
  const vertex = pixelWhere(view, 'x', toScreen(view, 40.3456, 0).x - 6, (x) => (40.3456 - x) * view.scale >= 2);
  await drag(page, { x: 10, y: midY }, { x: vertex.pixel, y: midY });
  assert.deepEqual(await storedGuides(page), [{ axis: 'x', pos: 12 }, { axis: 'x', pos: 22.1 }, { axis: 'x', pos: 40.346 }]);

  // The cursor tells a guide under the pointer.
  await page.mouse.move(tenth.pixel + 2, 300);
  assert.equal(await page.evaluate(() => document.getElementById('editor2d-canvas').style.cursor), 'col-resize');
  await page.mouse.move(tenth.pixel + 40, 300);
  assert.equal(await page.evaluate(() => document.getElementById('editor2d-canvas').style.cursor), 'default');

  // Moving the guide at 12 to about 14 keeps the selection: the release's click is not a click on
  // empty space.
  const fourteen = pixelWhere(view, 'x', toScreen(view, 13.96, 0).x, (x) => Math.abs(x - 14) <= 0.045);
  await drag(page, { x: whole.pixel + 1, y: 300 }, { x: fourteen.pixel, y: 300 }, {
    before: async () => assert.equal(await page.evaluate(() => QUVO3D.editor2d._state.guideDrag.pos), 14),
  });
  assert.deepEqual((await storedGuides(page))[0], { axis: 'x', pos: 14 });
  assert.equal((await state(page)).selectedVid, 'vidRect');
  assert.deepEqual(await activeRows(page), ['vidRect']);

  // Dragged back onto the ruler the guide at 22.1 goes.
  await drag(page, { x: tenth.pixel, y: 300 }, { x: 8, y: 300 });
  assert.deepEqual(await storedGuides(page), [{ axis: 'x', pos: 14 }, { axis: 'x', pos: 40.346 }]);
  assert.ok(!near(await pixelAt(page, tenth.pixel, 200), [200, 40, 200, 191], 60), 'and is no longer drawn');

  // A new guide dropped back on its ruler is not made, and the document is not stamped.
  const before = await documentStamp(page);
  await drag(page, { x: 500, y: height - 10 }, { x: 520, y: height - 5 });
  assert.equal(await documentStamp(page), before);
  assert.equal((await storedGuides(page)).length, 2);
  // The bottom ruler makes horizontal guides.
  const y15 = pixelWhere(view, 'y', toScreen(view, 0, 15.04).y, (y) => Math.abs(y - 15) <= 0.045);
  await drag(page, { x: 500, y: height - 10 }, { x: 500, y: y15.pixel });
  assert.deepEqual((await storedGuides(page))[2], { axis: 'y', pos: 15 });
  assert.equal((await state(page)).selectedVid, 'vidRect');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a Ctrl drag snaps the edge onto a guide, writes the rounded move and regenerates; the release keeps the selection', async () => {
  const union = objectOf('union', 'vidUnion', { baseObjects: ['vidRect'] });
  const page = await openProject(session, projectOf([rectangle(), union], { guides: [{ axis: 'x', pos: 62 }] }));
  const { view } = await openInEditor(page, 'vidRect');
  const traffic = await recordTraffic(page);
  const stamp = await documentStamp(page);
  const start = pixelOf(view, 50, 35);
  // The right edge ends 5 px (± half a pixel) short of the guide.
  const shift = Math.round((62 - 60.3456) * view.scale - 5);
  const guideX = Math.round(toScreen(view, 62, 0).x);
  await page.keyboard.down('Control');
  await drag(page, start, { x: start.x + shift, y: start.y }, {
    before: async () => {
      assert.ok(near(await pixelAt(page, guideX, 100), ACTIVE_GUIDE, 1), 'the guide snapped to is drawn active');
      assert.ok(isRed(await pixelAt(page, guideX - 2, start.y)), 'the edge lies on the guide');
      assert.ok(!isRed(await pixelAt(page, guideX + 2, start.y)));
      assert.equal(await field(page, 'vidRect', 'move.x').inputValue(), '42', 'the row shows the live move');
      assert.deepEqual(await traffic.views(), [], 'nothing is generated while dragging');
    },
  });
  await page.keyboard.up('Control');
  const stored = await storedObject(page, 'vidRect');
  assert.deepEqual(stored.move, { x: 42, y: 30, rotate: 0 });
  assert.notEqual(await documentStamp(page), stamp);
  assert.deepEqual((await traffic.views()).sort(), ['vidRect', 'vidUnion']);
  assert.equal((await state(page)).selectedVid, 'vidRect', 'the click after the drop does not deselect');
  assert.deepEqual(await activeRows(page), ['vidRect']);
  assert.equal(await row(page, 'vidRect').locator('.icon-row .i-btn.marked').getAttribute('data-sub'), 'move', 'the move sub-panel is open');
  assert.equal(await field(page, 'vidRect', 'move.x').inputValue(), '42');
  await waitForOutlines(page, ['vidRect']);
  assert.ok(isRed(await pixelAt(page, guideX - 2, start.y)), 'the reloaded outline lies at the new place');
  assert.ok(!isRed(await pixelAt(page, pixelOf(view, 42, 35).x, start.y)));

  // Without Ctrl and without the overlay a press on the object pans.
  await drag(page, start, { x: start.x + 40, y: start.y });
  assert.deepEqual((await storedObject(page, 'vidRect')).move, { x: 42, y: 30, rotate: 0 });
  assert.equal((await state(page)).view.originX, view.originX + 40);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("with the overlay's axis y a drag moves only in y, an expression coordinate is never written, and the overlay stays armed 2 s after a drop", async () => {
  const free = rectangle();
  const bound = objectOf('rectangle', 'vidBound', { move: { x: '=5', y: -20, rotate: 0 }, size: { x: 10, y: 10, corners: 0 } });
  const page = await openProject(session, projectOf([free, bound]));
  const { view } = await openInEditor(page, 'vidRect', ['vidRect', 'vidBound']);
  await armOverlay(page, 'y');
  const start = pixelOf(view, 50, 35);
  // The pointer ends beside the object, which only moved up: the release's click is on empty space.
  await drag(page, start, { x: start.x + 200, y: start.y - 30 });
  const moved = (await storedObject(page, 'vidRect')).move;
  assert.equal(moved.x, 40.346, 'x is locked (and written to 3 decimals)');
  assert.equal(moved.y, Math.round(1000 * (30 + 30 / view.scale)) / 1000);
  assert.equal(await overlayArmed(page), true, 'still armed right after the drop');
  assert.equal((await state(page)).selectedVid, 'vidRect', 'and the object stays selected');

  // The second drag within 2 s needs no re-arming; with X held it moves along x only.
  await page.locator('button[data-axis="xy"]').click();
  const next = pixelOf(view, 5 + 5, -15);
  await page.mouse.move(next.x, next.y);
  await page.mouse.down();
  await page.mouse.move(next.x + 25, next.y - 25, { steps: 2 });
  assert.equal(await field(page, 'vidBound', 'move.x').inputValue(), '=5', 'the expression field is left alone');
  await page.mouse.up();
  const boundMove = (await storedObject(page, 'vidBound')).move;
  assert.equal(boundMove.x, '=5');
  assert.equal(boundMove.y, Math.round(1000 * (-20 + 25 / view.scale)) / 1000);
  assert.equal((await state(page)).selectedVid, 'vidBound', 'the drag selected what it moved');

  // Holding X locks a free drag to x.
  await waitForOutlines(page, ['vidRect', 'vidBound']);
  const before = (await storedObject(page, 'vidRect')).move;
  const grip = pixelOf(view, 50, before.y + 5);
  await page.mouse.move(grip.x, grip.y);
  await page.mouse.down();
  await page.keyboard.down('x');
  await page.mouse.move(grip.x + 20, grip.y - 20, { steps: 2 });
  await page.mouse.up();
  await page.keyboard.up('x');
  assert.deepEqual((await storedObject(page, 'vidRect')).move, { x: Math.round(1000 * (before.x + 20 / view.scale)) / 1000, y: before.y, rotate: 0 });
  await page.waitForFunction(() => QUVO3D.threem.isMoveArmed() === false, null, { timeout: 5000 });
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a position stored as text is where a drag and a nudge start from', async () => {
  // The panel stores typed numbers as the text typed; the outline is drawn from them as numbers.
  const typed = objectOf('rectangle', 'vidTyped', { move: { x: '5.0', y: '-1e1', rotate: 0 }, size: { x: 20, y: 10, corners: 0 } });
  const page = await openProject(session, projectOf([typed]));
  const { view } = await openInEditor(page, 'vidTyped');
  const start = pixelOf(view, 15, -5);
  await page.keyboard.down('Control');
  await drag(page, start, { x: start.x + 30, y: start.y - 20 });
  await page.keyboard.up('Control');
  assert.deepEqual((await storedObject(page, 'vidTyped')).move,
    { x: Math.round(1000 * (5 + 30 / view.scale)) / 1000, y: Math.round(1000 * (-10 + 20 / view.scale)) / 1000, rotate: 0 });

  await page.evaluate(() => { QUVO3D.tabs.tab1.file.objects[0].move.x = '.5'; });
  await waitForOutlines(page, ['vidTyped']);
  await page.keyboard.press('ArrowRight');
  assert.equal((await storedObject(page, 'vidTyped')).move.x, 1.5, 'the nudge adds to ".5"');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('arrow keys nudge the selected object through the panel, or pan the drawing without a selection', async () => {
  const plain = objectOf('rectangle', 'vidA', { move: { x: 10, y: 0, rotate: 0 }, size: { x: 20, y: 10, corners: 0 } });
  const bound = objectOf('rectangle', 'vidB', { move: { x: '=5', y: 40, rotate: 0 }, size: { x: 10, y: 10, corners: 0 } });
  const page = await openProject(session, projectOf([plain, bound]));
  await openInEditor(page, 'vidA', ['vidA', 'vidB']);
  const traffic = await recordTraffic(page);
  await page.keyboard.press('Shift+ArrowRight');
  await page.keyboard.press('ArrowDown');
  assert.deepEqual(await traffic.changes(), [{ vid: 'vidA', key: 'move.x', value: '20' }, { vid: 'vidA', key: 'move.y', value: '-1' }]);
  assert.deepEqual((await storedObject(page, 'vidA')).move, { x: 20, y: -1, rotate: 0 });
  assert.equal(await field(page, 'vidA', 'move.x').inputValue(), '20');
  assert.ok((await traffic.views()).includes('vidA'), "the panel's commit regenerates");

  await row(page, 'vidB').locator('.head .title').click();
  await traffic.clear();
  await page.keyboard.press('ArrowRight');
  assert.deepEqual(await traffic.changes(), [], 'an expression coordinate is not nudged');
  await page.keyboard.press('ArrowUp');
  assert.deepEqual(await traffic.changes(), [{ vid: 'vidB', key: 'move.y', value: '41' }]);

  // The overlay's axis x leaves up and down alone and keeps it armed for 2 s from the nudge.
  await row(page, 'vidA').locator('.head .title').click();
  await armOverlay(page, 'x');
  await traffic.clear();
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('ArrowLeft');
  assert.deepEqual(await traffic.changes(), [{ vid: 'vidA', key: 'move.x', value: '19' }]);
  await page.waitForFunction(() => QUVO3D.threem.isMoveArmed() === false, null, { timeout: 5000 });
  await waitForOutlines(page, ['vidA', 'vidB']);

  await traffic.clear();
  // A click on empty space deselects; then ArrowUp moves the drawing down by a tenth of the height.
  const { view, height } = await state(page);
  await page.mouse.click(700, 100);
  assert.equal((await state(page)).selectedVid, null);
  const probe = pixelOf(view, 25, 4);
  const colorAt = await pixelAt(page, probe.x, probe.y);
  await page.keyboard.press('ArrowUp');
  const after = (await state(page)).view;
  assert.equal(after.originY - view.originY, height / 10);
  assert.equal(after.originX, view.originX);
  assert.deepEqual(await pixelAt(page, probe.x, probe.y + height / 10), colorAt, 'the drawing moved down');
  assert.deepEqual(await traffic.changes(), []);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('touch: two taps on empty space close the editor, taps on an object do not; a finger pulls a guide and pans, two fingers zoom', async () => {
  const page = await openProject(session, projectOf([rectangle()]), { touch: true });
  const { view, height } = await openInEditor(page, 'vidRect');
  const cdp = await page.context().newCDPSession(page);
  const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points.map(([x, y], id) => ({ x, y, id })) });

  const onObject = pixelOf(view, 50, 35);
  await page.touchscreen.tap(onObject.x, onObject.y);
  await page.touchscreen.tap(onObject.x, onObject.y);
  assert.equal((await state(page)).open, true, 'taps on an object do not close');
  // A far second tap is a first tap of its own.
  await page.touchscreen.tap(300, 300);
  await page.touchscreen.tap(340, 300);
  assert.equal((await state(page)).open, true);

  // A finger pulls a vertical guide from the left ruler.
  const whole = pixelWhere(view, 'x', toScreen(view, 11.96, 0).x, (x) => Math.abs(x - 12) <= 0.045);
  await touch('touchStart', [[10, Math.round(height / 2)]]);
  await touch('touchMove', [[whole.pixel - 20, 400]]);
  await touch('touchMove', [[whole.pixel, 400]]);
  await touch('touchEnd', []);
  assert.deepEqual(await storedGuides(page), [{ axis: 'x', pos: 12 }]);

  // One finger pans; two fingers zoom about their first midpoint.
  await touch('touchStart', [[500, 500]]);
  await touch('touchMove', [[520, 470]]);
  await touch('touchMove', [[560, 460]]);
  await touch('touchEnd', []);
  const panned = (await state(page)).view;
  assert.deepEqual([panned.originX - view.originX, panned.originY - view.originY], [60, -40]);
  const under = toWorld(panned, 600, 400);
  await touch('touchStart', [[550, 400]]);
  await touch('touchStart', [[550, 400], [650, 400]]);
  await touch('touchMove', [[500, 400], [700, 400]]);
  await touch('touchMove', [[450, 400], [750, 400]]);
  await touch('touchEnd', [[450, 400]]);
  await touch('touchEnd', []);
  const zoomed = (await state(page)).view;
  assert.ok(Math.abs(zoomed.scale - panned.scale * 3) < 1e-9, `pinched to three times: ${zoomed.scale / panned.scale}`);
  const kept = toWorld(zoomed, 600, 400);
  assert.ok(Math.abs(kept.x - under.x) < 1e-9 && Math.abs(kept.y - under.y) < 1e-9, 'the midpoint stays');
  assert.equal((await state(page)).open, true, 'neither pan nor pinch counts as a tap');

  await page.touchscreen.tap(300, 300);
  await page.touchscreen.tap(308, 306);
  assert.equal((await state(page)).open, false, 'a double tap on empty space closes');
  assert.deepEqual(await canvasVisible(page), { canvas: 'none', view: '' });
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('failed outlines of circles and rectangles are drawn from their numbers, others not; the dark look darkens fills', async () => {
  const circle = objectOf('circle', 'vidCircle', { move: { x: -30, y: 10, rotate: 0 }, size: { diameter: 10 }, color: { color: '#3498db' } });
  const text = objectOf('text', 'vidText', { move: { x: 0, y: 40, z: 0 } });
  const page = await openProject(session, projectOf([rectangle(), circle, text]));
  await page.evaluate(() => {
    QUVO3D.async.generateCAGs = (file, vids, resolution, callback) => callback(vids.map((vid) => ({ vid, cag: null })));
  });
  const { view } = await openInEditor(page, 'vidRect', ['vidRect', 'vidCircle']);
  assert.deepEqual((await state(page)).outlines.sort(), ['vidCircle', 'vidRect'], 'the text has no stand-in');
  const centre = pixelOf(view, -30, 10);
  assert.deepEqual(await pixelAt(page, centre.x, centre.y), [0x34, 0x98, 0xdb, 255]);
  assert.notDeepEqual(await pixelAt(page, pixelOf(view, -30, 16).x, pixelOf(view, -30, 16).y), [0x34, 0x98, 0xdb, 255], 'beyond its radius');
  assert.ok(isRed(await pixelAt(page, pixelOf(view, 50, 35).x, pixelOf(view, 50, 35).y)), 'the rectangle from its size');
  // A stand-in outline cannot be hit: a click there deselects.
  await page.mouse.click(centre.x, centre.y);
  assert.equal((await state(page)).selectedVid, null);

  await page.evaluate(() => {
    document.body.classList.add('dark-mode');
    QUVO3D.editor2d.redraw();
  });
  assert.deepEqual(await pixelAt(page, centre.x, centre.y), [0x2c, 0x81, 0xba, 255]);
  assert.deepEqual(page.errors, []);
  await page.close();
});
