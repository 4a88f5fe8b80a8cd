// The object panel used with the keyboard alone in Chromium (no mouse after the page has loaded):
// Tab reaches a row's name, Enter opens the row; every kind of field takes its keys (a number by
// its steppers and by typing, a formula by the keypad, "=" making a number a formula, a formula's
// result and its copy, a Choice list, a toggle, a colour); the row
// actions act on Enter, delete only on its second one; the reference pickers and the attachment
// marks and pickers move by the arrows and choose on Space; the focus stays visible and finds its
// way back when a list is rebuilt under it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { openBrowser } from '../../support/browser.mjs';
import { pressUntil, expectFocus, focusDescription } from '../../support/keyboard.mjs';
import { objectOf, projectOf, openProject, storedObject } from './panel-page.mjs';
import { tetrahedronStl } from './attachment-files.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

const base64 = (data) => Buffer.from(data).toString('base64');
const FONT = fs.readFileSync(new URL('../../../third_party/dejavu/DejaVuSans-Bold-subset.ttf', import.meta.url));
const rowOf = (vid) => `#elementList .item[data-vid="${vid}"]`;
const storedDocument = (page) => page.evaluate(() => JSON.parse(JSON.stringify(QUVO3D.tabs.tab1.file)));

const PROJECT = projectOf([
  objectOf('parameter', 'vidP', { name: 'Breite', value: { value: 5, min: 0, max: 50 } }),
  objectOf('cube', 'vidF', { name: 'Formel', size: { x: '= {{vidP}} + 2', y: 3, z: 4, offset: 0 } }),
  objectOf('cube', 'vidA', { name: 'Klotz', size: { x: 10, y: 3, z: 4, offset: 0 } }),
  objectOf('cube', 'vidB', { name: 'Stein', visible: false }),
  objectOf('union', 'vidU', { name: 'Vereinigung', baseObjects: [] }),
  objectOf('text', 'vidT', { name: 'Schrift', fontVid: '' }),
  objectOf('svg', 'vidS', { name: 'Zeichnung' }),
], {
  attachments: [
    { vid: 'vidFont', filetype: 'font/ttf', filename: 'schrift.ttf', content: base64(FONT) },
    { vid: 'vidStl', filetype: 'model/stl', filename: 'teil.stl', content: base64(tetrahedronStl(5)) },
  ],
});

// Tab from the top of the page to the row's name; Enter opens the row.
async function openRow(page, vid) {
  await pressUntil(page, `${rowOf(vid)} .head .title`);
  await page.keyboard.press('Enter');
  await page.waitForFunction((selector) => document.querySelector(selector).classList.contains('active'), rowOf(vid));
}

// From inside an open row: the icon bar is one stop of the Tab order, its buttons are reached by the
// arrows, Enter opens the button's sub-panel.
async function openSubpanel(page, vid, key) {
  await pressUntil(page, `${rowOf(vid)} .icon-row .i-btn`);
  await pressUntil(page, `${rowOf(vid)} .icon-row .i-btn[data-sub="${key}"]`, { key: 'ArrowRight', limit: 12 });
  await page.keyboard.press('Enter');
  assert.equal(await page.locator(`${rowOf(vid)} .subpanel[data-sub="${key}"]`).isVisible(), true, `${key} is open`);
}

test('a row opens from its name, the pencil renames it; number fields step and take typed digits; the focus ring shows', async () => {
  const page = await openProject(session, PROJECT);
  await openRow(page, 'vidA');
  assert.equal(await page.locator(`${rowOf('vidA')} .subpanel[data-sub="size"]`).isVisible(), true, 'the size opens first');
  const ring = await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle);
  assert.equal(ring, 'solid', 'the focused name shows its ring');

  // The pencil opens the name field; Escape closes it again, with the typed name kept.
  await page.keyboard.press('Tab');
  await expectFocus(page, `${rowOf('vidA')} .head .edit-icon`, 'the pencil of the open row');
  await page.keyboard.press('Enter');
  await expectFocus(page, `${rowOf('vidA')} input[data-key="name"]`);
  await page.keyboard.type(' 2');
  await page.keyboard.press('Escape');
  await expectFocus(page, `${rowOf('vidA')} .head .edit-icon`);
  assert.equal((await storedObject(page, 'vidA')).name, 'Klotz 2');
  assert.equal(await page.textContent(`${rowOf('vidA')} .head .title`), 'Klotz 2');

  // The steppers of a field are one stop: Tab lands on "+10", the arrows reach "+".
  await pressUntil(page, `${rowOf('vidA')} [data-step]`);
  await expectFocus(page, `${rowOf('vidA')} .param:has(input[data-key="size.x"]) [data-step="10"]`, 'the "+10" stepper of size x');
  await page.keyboard.press('Enter');
  assert.equal((await storedObject(page, 'vidA')).size.x, 20);
  await pressUntil(page, '[data-step="1"]', { key: 'ArrowRight', limit: 4 });
  await page.keyboard.press(' ');
  await page.keyboard.press(' ');
  assert.equal((await storedObject(page, 'vidA')).size.x, 22);
  await page.keyboard.press('Shift+Tab');
  await expectFocus(page, `${rowOf('vidA')} input[data-key="size.x"]`, 'the field between its steppers');
  await page.keyboard.press('Control+A');
  await page.keyboard.type('42');
  assert.equal((await storedObject(page, 'vidA')).size.x, 42);
  // The next field's steppers are one stop before its input.
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  await expectFocus(page, `${rowOf('vidA')} .param:has(input[data-key="size.y"]) [data-step="10"]`);
  await page.keyboard.press('Tab');
  await expectFocus(page, `${rowOf('vidA')} input[data-key="size.y"]`, 'the next field (its steppers were one stop)');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a formula is edited on its keypad: Enter opens it, the arrows walk its keys, Escape closes it; "=" makes a number a formula', async () => {
  // The page's clock stands still: the result popup stays while the keys reach it.
  const page = await openProject(session, PROJECT, { clock: true });
  await openRow(page, 'vidF');
  await pressUntil(page, `${rowOf('vidF')} .expression-edit-div[data-key="size.x"]`);
  await page.keyboard.press('Enter');
  await page.locator(`${rowOf('vidF')} .expression-keypad`).waitFor();
  // After the line (and the chips in it) comes the keypad.
  await pressUntil(page, '.expression-keypad [role="button"]');
  await pressUntil(page, '.expression-keypad [data-keypad-key="7"]', { key: 'Home', limit: 1 });
  await page.keyboard.press('Enter');
  assert.equal((await storedObject(page, 'vidF')).size.x, '= {{vidP}} + 27');
  // Right of "9" lies the operator strip; the parameter list under it.
  await pressUntil(page, '.expression-keypad [data-keypad-key="*"]', { key: 'ArrowRight', limit: 6 });
  await page.keyboard.press(' ');
  await pressUntil(page, '.expression-keypad .keypad-params [data-vid="vidP"]', { key: 'ArrowDown', limit: 3 });
  await page.keyboard.press('Enter');
  assert.equal((await storedObject(page, 'vidF')).size.x, '= {{vidP}} + 27 * {{vidP}}');
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('.expression-keypad').count(), 0, 'Escape closes the keypad');
  await expectFocus(page, `${rowOf('vidF')} .expression-edit-div[data-key="size.x"]`, 'the formula line');

  // "=" in a number field makes it a formula, with the focus on its line and the keypad open.
  await pressUntil(page, `${rowOf('vidF')} input[data-key="size.y"]`);
  await page.keyboard.press('=');
  await expectFocus(page, `${rowOf('vidF')} .expression-edit-div[data-key="size.y"]`, 'the new formula line');
  await pressUntil(page, '.expression-keypad [data-keypad-key="7"]');
  await page.keyboard.press('Enter');
  assert.equal((await storedObject(page, 'vidF')).size.y, '= 37');
  // The formula's label shows the result, which copies the formula on Enter.
  await pressUntil(page, `${rowOf('vidF')} .param:has([data-key="size.y"]) label[role="button"]`, { key: 'Shift+Tab', limit: 30 });
  await page.keyboard.press('Enter');
  await expectFocus(page, '.expression-result-menu .expression-result-value', 'the shown result');
  assert.equal(await page.textContent('.expression-result-value'), '37');
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => QUVO3D.panel.object.expressionClipboard), '= 37');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a Choice list, a toggle and a colour take their own keys', async () => {
  const page = await openProject(session, PROJECT);
  await openRow(page, 'vidT');
  await openSubpanel(page, 'vidT', 'text');
  await pressUntil(page, `${rowOf('vidT')} select[data-key="text.align"]`);
  await page.keyboard.press('ArrowDown');
  assert.equal((await storedObject(page, 'vidT')).text.align, '|left|*center|right');

  await pressUntil(page, `${rowOf('vidS')} .head .title`, { key: 'Shift+Tab', limit: 40 });
  await page.keyboard.press('Enter');
  await openSubpanel(page, 'vidS', 'size');
  await pressUntil(page, `${rowOf('vidS')} input.toggle-input[data-key="size.keepRatio"]`);
  const before = (await storedObject(page, 'vidS')).size.keepRatio;
  await page.keyboard.press(' ');
  assert.equal((await storedObject(page, 'vidS')).size.keepRatio, !before);
  const ring = await page.evaluate(() => getComputedStyle(document.activeElement.closest('.toggle-switch-track')).outlineStyle);
  assert.equal(ring, 'solid', 'the track shows the focus of its hidden checkbox');

  await pressUntil(page, `${rowOf('vidS')} .head .color-icon`, { key: 'Shift+Tab', limit: 30 });
  await page.keyboard.press('Enter');
  await pressUntil(page, `${rowOf('vidS')} .colorinput input#hue`);
  const colour = (await storedObject(page, 'vidS')).color.color;
  await page.keyboard.press('ArrowRight');
  assert.notEqual((await storedObject(page, 'vidS')).color.color, colour, 'the hue slider commits');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('row actions: delete needs its second Enter, copy adds the top row, an export menu opens and closes', async () => {
  const page = await openProject(session, PROJECT);
  await openRow(page, 'vidA');
  await pressUntil(page, `${rowOf('vidA')} .icon-row .i-btn`);
  await expectFocus(page, '.i-btn[data-sub="X"]', 'the actions button, first of the bar');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Tab');
  await expectFocus(page, `${rowOf('vidA')} .x-action-btn.delete-btn`);
  await page.keyboard.press('Enter');
  assert.equal(await page.locator(rowOf('vidA')).count(), 1, 'armed, nothing deleted');
  assert.equal(await page.getAttribute(`${rowOf('vidA')} .delete-btn`, 'data-aktiv'), 'true');

  // The export anchor opens its menu on the first entry; Escape gives the focus back.
  await pressUntil(page, `${rowOf('vidA')} .x-action-btn.export-stl-btn`, { limit: 3 });
  await page.keyboard.press('Enter');
  await expectFocus(page, '#stlexportmenu li[data-resolution="64"]', 'the first resolution');
  assert.equal(await page.getAttribute(`${rowOf('vidA')} .export-stl-btn`, 'aria-expanded'), 'true');
  await page.keyboard.press('ArrowDown');
  await expectFocus(page, '#stlexportmenu li[data-resolution="128"]');
  await page.keyboard.press('Escape');
  await page.locator(`${rowOf('vidA')} #stlexportmenu`).waitFor({ state: 'hidden' });
  await page.waitForFunction(() => document.activeElement.matches('.export-stl-btn'));
  assert.equal(await page.getAttribute(`${rowOf('vidA')} .export-stl-btn`, 'aria-expanded'), 'false');

  await page.keyboard.press('Shift+Tab');
  await expectFocus(page, `${rowOf('vidA')} .x-action-btn.copy-btn`);
  await page.keyboard.press('Enter');
  const copyVid = await page.evaluate(() => document.querySelector('#elementList .item').getAttribute('data-vid'));
  assert.notEqual(copyVid, 'vidA', 'the copy is the top row');
  assert.equal((await storedObject(page, copyVid)).name, 'Klotz 8');
  await expectFocus(page, `${rowOf('vidA')} .head [role="button"]`, 'the copied row, whose actions closed');

  // The arm outlives the row's closing: back in the row, the next Enter on delete deletes.
  await pressUntil(page, `${rowOf('vidA')} .head .title`, { limit: 3 });
  await page.keyboard.press('Enter');
  await pressUntil(page, `${rowOf('vidA')} .x-action-btn.delete-btn`);
  await page.keyboard.press('Enter');
  assert.equal(await page.locator(rowOf('vidA')).count(), 0, 'the second Enter deletes');
  assert.ok(!(await storedDocument(page)).objects.some((item) => item.vid === 'vidA'));
  await expectFocus(page, '#elementList [role="button"]', 'a row of the list');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a reference picker moves by the arrows and chooses on Space; the focus stays on the chosen bar', async () => {
  const page = await openProject(session, PROJECT);
  await openRow(page, 'vidU');
  await openSubpanel(page, 'vidU', 'baseObjects');
  await pressUntil(page, `${rowOf('vidU')} .objbar`);
  const start = await page.evaluate(() => document.activeElement.getAttribute('data-chosenuid'));
  await pressUntil(page, `${rowOf('vidU')} .objbar[data-chosenuid="vidA"]`, { key: 'ArrowDown', limit: 8 });
  await page.keyboard.press(' ');
  assert.deepEqual((await storedObject(page, 'vidU')).baseObjects, ['vidA']);
  assert.equal((await storedObject(page, 'vidA')).visible, false, 'the chosen operand is hidden');
  await expectFocus(page, '.objbar[data-chosenuid="vidA"][aria-pressed="true"]', 'the chosen bar, rebuilt at the top');
  // The list is one stop: Tab leaves it.
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.classList.contains('objbar')), false, `started on ${start}`);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('attachments: the list moves by the arrows, three Enters delete, the font picker chooses on Enter', async () => {
  // The page's clock stands still, so that the three presses count as quick ones however slowly
  // the machine takes them.
  const page = await openProject(session, PROJECT, { clock: true });
  await pressUntil(page, '#attachments-list .attachment-download');
  await pressUntil(page, '#attachments-list .attachment-item[data-index="1"] .attachment-download', { key: 'ArrowDown', limit: 2 });
  const download = page.waitForEvent('download');
  await page.keyboard.press('Enter');
  assert.equal((await download).suggestedFilename(), 'teil.stl');
  await pressUntil(page, '#attachments-list .attachment-item[data-index="1"] .attachment-delete', { key: 'ArrowRight', limit: 3 });
  await page.keyboard.press('Enter');
  await page.keyboard.press('Enter');
  assert.equal((await storedDocument(page)).attachments.length, 2, 'two presses do not delete');
  await page.keyboard.press('Enter');
  assert.deepEqual((await storedDocument(page)).attachments.map((item) => item.filename), ['schrift.ttf']);

  await pressUntil(page, `${rowOf('vidT')} .head .title`, { key: 'Shift+Tab' });
  await page.keyboard.press('Enter');
  await openSubpanel(page, 'vidT', 'fontVid');
  await pressUntil(page, `${rowOf('vidT')} .attachment-multi-name`);
  await page.keyboard.press('Enter');
  assert.equal((await storedObject(page, 'vidT')).fontVid, 'vidFont');
  assert.notEqual(await focusDescription(page), 'the page itself', 'the focus stays in the rebuilt row');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the eye and the type icon hide and show by Enter and Space, and the open row stays open', async () => {
  const page = await openProject(session, PROJECT);
  await openRow(page, 'vidA');
  await pressUntil(page, `${rowOf('vidA')} .head .visibility-icon`, { key: 'Shift+Tab', limit: 4 });
  await page.keyboard.press('Enter');
  assert.equal((await storedObject(page, 'vidA')).visible, false);
  assert.equal(await page.getAttribute(`${rowOf('vidA')} .head .visibility-icon`, 'aria-pressed'), 'false');
  await pressUntil(page, `${rowOf('vidA')} .head .type-icon`);
  await page.keyboard.press(' ');
  assert.equal((await storedObject(page, 'vidA')).visible, true, 'the type icon toggles through the eye');
  assert.match(await page.getAttribute(rowOf('vidA'), 'class'), /\bactive\b/, 'a part of the head neither opens nor closes its row');
  assert.deepEqual(page.errors, []);
  await page.close();
});
