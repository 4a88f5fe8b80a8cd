// The 2D editor with the keyboard alone in Chromium: a flat object is selected by Enter on its row's
// name, which opens the editor with it; the arrows then nudge it through the panel. Form controls
// and arrow groups keep their arrows while the editor is open: a Choice list changes its choice, a
// number field its number, the row's icon bar its focus, and the object stays where it is.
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
const PROJECT = projectOf([
  objectOf('rectangle', 'vidA', { name: 'Platte', move: { x: 10, y: 0, rotate: 0 }, size: { x: 20, y: 10, corners: 0 } }),
  objectOf('text', 'vidT', { name: 'Schrift', move: { x: 0, y: 40, rotate: 0 }, fontVid: '' }),
]);

test('Enter on a flat row selects it in the editor; the arrows nudge it; fields, lists and the icon bar keep theirs', async () => {
  const page = await openProject(session, PROJECT);
  await pressUntil(page, `${rowOf('vidA')} .head .title`);
  await page.keyboard.press('Enter');
  await waitForOutlines(page, ['vidA']);
  assert.equal((await state(page)).selectedVid, 'vidA');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Shift+ArrowUp');
  assert.deepEqual((await storedObject(page, 'vidA')).move, { x: 11, y: 10, rotate: 0 });

  // The icon bar's arrows move the focus, not the object.
  await pressUntil(page, `${rowOf('vidA')} .icon-row .i-btn`);
  await page.keyboard.press('ArrowRight');
  await expectFocus(page, `${rowOf('vidA')} .icon-row .i-btn:nth-child(2)`, 'the bar\'s second button');
  // A number field steps its own number.
  await pressUntil(page, `${rowOf('vidA')} input[data-key="size.x"]`);
  await page.keyboard.press('ArrowUp');
  assert.equal((await storedObject(page, 'vidA')).size.x, 21);
  assert.deepEqual((await storedObject(page, 'vidA')).move, { x: 11, y: 10, rotate: 0 }, 'not nudged');

  // The text is flat too: its row selects it, its alignment list takes the arrows.
  await pressUntil(page, `${rowOf('vidT')} .head .title`, { key: 'Shift+Tab' });
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => QUVO3D.editor2d._state.selectedVid === 'vidT');
  await pressUntil(page, `${rowOf('vidT')} .icon-row .i-btn`);
  await pressUntil(page, `${rowOf('vidT')} .icon-row .i-btn[data-sub="text"]`, { key: 'ArrowRight', limit: 10 });
  await page.keyboard.press('Enter');
  await pressUntil(page, `${rowOf('vidT')} select[data-key="text.align"]`);
  await page.keyboard.press('ArrowDown');
  const text = await storedObject(page, 'vidT');
  assert.equal(text.text.align, '|left|*center|right', 'the list changed its choice');
  assert.deepEqual(text.move, { x: 0, y: 40, rotate: 0 }, 'and the selected object stayed');
  assert.equal((await state(page)).open, true);
  assert.deepEqual(page.errors, []);
  await page.close();
});
