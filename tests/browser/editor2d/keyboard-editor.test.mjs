// The 2D editor with the keyboard alone in Chromium: a flat object is selected by Enter on its row,
// which opens the editor with it; the editor's canvas is then a stop of the Tab order, where the
// arrows nudge the selection through the panel, Ctrl with an arrow pans, N and Shift+N select the
// next and the previous flat object, + and − zoom and 0 fits the view, so that a text moved far off
// the canvas comes back into sight. Form controls, arrow groups and the list's rows keep their
// arrows while the editor is open: a Choice list changes its choice, a number field its number, the
// row's icon bar its focus, and the object stays where it is.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openBrowser } from '../../support/browser.mjs';
import { pressUntil, expectFocus } from '../../support/keyboard.mjs';
import { objectOf, projectOf, openProject, storedObject } from '../panel/panel-page.mjs';
import { state, waitForOutlines } from './editor-page.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

const rowOf = (vid) => `#elementList .item[data-vid="${vid}"]`;
const CANVAS = '#editor2d-canvas';
const PROJECT = projectOf([
  objectOf('rectangle', 'vidA', { name: 'Platte', move: { x: 10, y: 0, rotate: 0 }, size: { x: 20, y: 10, corners: 0 } }),
  objectOf('text', 'vidT', { name: 'Schrift', move: { x: 0, y: 40, rotate: 0 }, fontVid: '' }),
]);

// Whether the outline of the object lies wholly inside the canvas.
const inSight = (page, vid) => page.evaluate((id) => {
  const s = QUVO3D.editor2d._state;
  const box = QUVO3D.editor2d._outlines.boundsOf([s.outlines.get(id).cag]);
  const seen = QUVO3D.editor2d._view.worldWindow(s.view, s.width, s.height);
  return box.minX >= seen.minX && box.maxX <= seen.maxX && box.minY >= seen.minY && box.maxY <= seen.maxY;
}, vid);

// From inside the object's open row: the icon bar by Tab, its button by the arrows, its sub-panel by
// Enter, the field by Tab.
async function toField(page, vid, sub, key) {
  await pressUntil(page, `${rowOf(vid)} .icon-row .i-btn`);
  await pressUntil(page, `${rowOf(vid)} .icon-row .i-btn[data-sub="${sub}"]`, { key: 'ArrowRight', limit: 10 });
  await page.keyboard.press('Enter');
  await pressUntil(page, `${rowOf(vid)} [data-key="${key}"]`);
}

test('on the editor\'s canvas the arrows nudge, Ctrl pans, N selects the next object, + and − zoom, 0 fits a text moved off the canvas', async () => {
  const page = await openProject(session, PROJECT);
  await pressUntil(page, '#elementList [role="treeitem"]');
  await pressUntil(page, rowOf('vidA'), { key: 'ArrowDown', limit: 2 });
  await page.keyboard.press('Enter');
  await waitForOutlines(page, ['vidA', 'vidT']);
  assert.equal((await state(page)).selectedVid, 'vidA');
  // The canvas stands before the panel in the Tab order.
  await pressUntil(page, CANVAS, { key: 'Shift+Tab', limit: 4 });
  assert.equal(await page.locator('#editor2d-keys').isVisible(), true, 'the keys are told while the canvas has the focus');
  assert.match(await page.textContent('#editor2d-keys'), /0: einpassen/);
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Shift+ArrowUp');
  assert.deepEqual((await storedObject(page, 'vidA')).move, { x: 11, y: 10, rotate: 0 });
  const before = (await state(page)).view;
  await page.keyboard.press('Control+ArrowLeft');
  const panned = (await state(page)).view;
  assert.ok(panned.originX < before.originX, 'Ctrl+← pans');
  assert.deepEqual((await storedObject(page, 'vidA')).move, { x: 11, y: 10, rotate: 0 }, 'and moves nothing');

  await page.keyboard.press('n');
  await page.waitForFunction(() => QUVO3D.editor2d._state.selectedVid === 'vidT');
  assert.match(await page.getAttribute(rowOf('vidT'), 'class'), /\bactive\b/, 'the next object\'s row is selected');
  await page.keyboard.press('Shift+N');
  await page.waitForFunction(() => QUVO3D.editor2d._state.selectedVid === 'vidA');
  await page.keyboard.press('+');
  assert.ok(Math.abs((await state(page)).view.scale - panned.scale * 1.25) < 1e-9, '+ zooms in');
  await page.keyboard.press('-');
  assert.ok(Math.abs((await state(page)).view.scale - panned.scale) < 1e-9, '− zooms out again');
  await expectFocus(page, CANVAS, 'the canvas keeps the focus');

  // The text goes far off to the right by its move field; 0 on the canvas brings it back.
  await page.keyboard.press('n');
  await page.waitForFunction(() => QUVO3D.editor2d._state.selectedVid === 'vidT');
  await pressUntil(page, rowOf('vidT'), { limit: 4 });
  await toField(page, 'vidT', 'move', 'move.x');
  await page.keyboard.press('Control+A');
  await page.keyboard.type('3000');
  assert.equal((await storedObject(page, 'vidT')).move.x, 3000);
  await page.waitForFunction(() => {
    const s = QUVO3D.editor2d._state;
    const cag = s.outlines.get('vidT') && s.outlines.get('vidT').cag;
    return !s.loading && !s.reloadTimer && cag && QUVO3D.editor2d._outlines.boundsOf([cag]).minX > 2000;
  });
  assert.equal(await inSight(page, 'vidT'), false, 'the text is out of sight');
  await pressUntil(page, CANVAS, { key: 'Shift+Tab', limit: 30 });
  await page.keyboard.press('0');
  assert.equal(await inSight(page, 'vidT'), true, 'fitted, the text is in sight');
  assert.equal(await inSight(page, 'vidA'), true, 'and so is the rectangle');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('while the editor is open the list\'s rows, fields, lists and the icon bar keep their arrows', async () => {
  const page = await openProject(session, PROJECT);
  await pressUntil(page, '#elementList [role="treeitem"]');
  await pressUntil(page, rowOf('vidA'), { key: 'ArrowDown', limit: 2 });
  await page.keyboard.press('Enter');
  await waitForOutlines(page, ['vidA']);
  const moved = (await storedObject(page, 'vidA')).move;
  await page.keyboard.press('ArrowUp');
  await expectFocus(page, rowOf('vidT'), 'the row above');
  await page.keyboard.press('ArrowDown');

  // The icon bar's arrows move the focus, not the object.
  await pressUntil(page, `${rowOf('vidA')} .icon-row .i-btn`);
  await page.keyboard.press('ArrowRight');
  await expectFocus(page, `${rowOf('vidA')} .icon-row .i-btn:nth-child(2)`, 'the bar\'s second button');
  // A number field steps its own number.
  await pressUntil(page, `${rowOf('vidA')} input[data-key="size.x"]`);
  await page.keyboard.press('ArrowUp');
  assert.equal((await storedObject(page, 'vidA')).size.x, 21);
  assert.deepEqual((await storedObject(page, 'vidA')).move, moved, 'not nudged');

  // The text is flat too: its row selects it, its alignment list takes the arrows.
  await page.keyboard.press('Escape');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => QUVO3D.editor2d._state.selectedVid === 'vidT');
  await toField(page, 'vidT', 'text', 'text.align');
  await page.keyboard.press('ArrowDown');
  const text = await storedObject(page, 'vidT');
  assert.equal(text.text.align, '|left|*center|right', 'the list changed its choice');
  assert.deepEqual(text.move, { x: 0, y: 40, rotate: 0 }, 'and the selected object stayed');
  assert.equal((await state(page)).open, true);
  assert.deepEqual(page.errors, []);
  await page.close();
});
