// The object panel used with the keyboard alone in Chromium (no mouse after the page has loaded):
// the list is one stop of the Tab order, walked by the arrows and by typed names, a row opens and
// closes by Enter and the arrows, and from page load a handful of keys open a row in the middle of
// the template, type a size, delete the row and add a cube; inside an open row Tab walks its fields
// and Escape goes back to its head. Every kind of field takes its keys (a number by its steppers and
// by typing, a formula by the keypad, "=" making a number a formula, a formula's result and its
// copy, a Choice list, a toggle, a colour); the row actions act on Enter, delete only on its second
// one; the reference pickers and the attachment marks and pickers move by the arrows and choose on
// Space; the focus stays visible and finds its way back when a list is rebuilt under it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { openBrowser, leaveOutStartupViews, waitForStart } from '../../support/browser.mjs';
import { pressUntil, expectFocus, focusDescription, countingKeys } from '../../support/keyboard.mjs';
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

const isOpen = (page, vid) => page.evaluate((selector) => {
  const row = document.querySelector(selector);
  return row.classList.contains('active') || row.classList.contains('lastactive');
}, rowOf(vid));

// From wherever the focus is: to the list (Tab, or Shift+Tab from below it), down or up the rows to
// the row's head; Enter opens the row.
async function openRow(page, vid, { key = 'Tab', arrow = 'ArrowDown' } = {}) {
  if (!(await page.evaluate(() => document.activeElement.matches('#elementList [role="treeitem"]')))) {
    await pressUntil(page, '#elementList [role="treeitem"]', { key });
  }
  if (!(await page.evaluate((selector) => document.activeElement.matches(selector), rowOf(vid)))) {
    await pressUntil(page, rowOf(vid), { key: arrow, limit: 12 });
  }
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

// "Kreis 14 Copy", in the middle of the template's 28 rows.
const TEMPLATE_CIRCLE = 'vid1786984412894_u8rpf8o23';
const ADD_BUTTON = '#menubar button[data-text-title="ui.add"]';
const followsList = (page) => page.evaluate(() => Boolean(document.getElementById('elementList').compareDocumentPosition(document.activeElement) &
  Node.DOCUMENT_POSITION_FOLLOWING) && !document.activeElement.closest('#elementList'));

test('from page load a handful of keys open a row in the middle of the template, type its size, delete it and add a cube', async () => {
  const page = await session.newPage();
  await leaveOutStartupViews(page);
  await page.goto(`${session.url}index.html`);
  await waitForStart(page);
  const keys = countingKeys(page);
  await keys.until('#elementList [role="treeitem"]');
  await keys.type('k');
  await expectFocus(page, rowOf(TEMPLATE_CIRCLE), 'the first row whose name starts with "k"');
  await keys.press('Enter');
  await page.waitForFunction((selector) => document.querySelector(selector).classList.contains('active'), rowOf(TEMPLATE_CIRCLE));
  await keys.until(`${rowOf(TEMPLATE_CIRCLE)} input[data-key="size.diameter"]`);
  await keys.press('Control+A');
  await keys.type('25');
  assert.equal((await storedObject(page, TEMPLATE_CIRCLE)).size.diameter, 25);
  await keys.press('Escape');
  await expectFocus(page, rowOf(TEMPLATE_CIRCLE), 'the row\'s head');
  await keys.press('Delete');
  await expectFocus(page, `${rowOf(TEMPLATE_CIRCLE)} .delete-btn[data-aktiv="true"]`, 'the armed delete action');
  await keys.press('Delete');
  assert.equal(await page.locator(rowOf(TEMPLATE_CIRCLE)).count(), 0);
  assert.ok(!(await storedDocument(page)).objects.some((item) => item.vid === TEMPLATE_CIRCLE));
  await expectFocus(page, '#elementList [role="treeitem"]', 'the row that took its place');
  await keys.press('Shift+Tab');
  await expectFocus(page, ADD_BUTTON, 'the add button, before the list');
  await keys.press('Enter');
  await keys.press('ArrowRight');
  await expectFocus(page, '.addmenu-submenu[data-category="3d-basis"] li[data-type="cube"]', 'the cube, first of its category');
  await keys.press('Enter');
  const objects = (await storedDocument(page)).objects;
  assert.equal(objects.length, 28);
  assert.equal(objects[objects.length - 1].type, 'cube');
  assert.ok(keys.count <= 20, `${keys.count} keys`);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the list is one Tab stop: the arrows, Home, End and typed names walk it, Enter and the arrows open and close rows', async () => {
  const page = await openProject(session, PROJECT);
  await pressUntil(page, '#elementList [role="treeitem"]');
  await expectFocus(page, rowOf('vidS'), 'the top row');
  assert.equal(await page.getAttribute(rowOf('vidS'), 'aria-label'), 'Zeichnung, SVG', 'its name and type are told');
  for (const [key, vid] of [['ArrowDown', 'vidT'], ['End', 'vidP'], ['ArrowUp', 'vidF'], ['Home', 'vidS'], ['s', 'vidT'], ['s', 'vidB']]) {
    await page.keyboard.press(key);
    await expectFocus(page, rowOf(vid), `${vid} after ${key}`);
  }
  // Enter opens and closes; → opens and ← closes.
  for (const [key, open] of [['Enter', true], ['Enter', false], ['ArrowRight', true], ['ArrowLeft', false]]) {
    await page.keyboard.press(key);
    assert.equal(await isOpen(page, 'vidB'), open, `${key} leaves the row ${open ? 'open' : 'closed'}`);
    assert.equal(await page.getAttribute(rowOf('vidB'), 'aria-expanded'), String(open));
  }
  // Tab leaves the list for what follows it; Shift+Tab comes back to the same row.
  await page.keyboard.press('Tab');
  assert.ok(await followsList(page), `Tab goes past the list to ${await focusDescription(page)}`);
  await page.keyboard.press('Shift+Tab');
  await expectFocus(page, rowOf('vidB'), 'the row the list was left from');

  // Two rows open: Tab walks the fields of the row it is in and then leaves the list, past the other
  // open row; Escape in a field goes back to the row's head; → reaches the head's buttons.
  await page.keyboard.press('Enter');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('Enter');
  assert.deepEqual([await isOpen(page, 'vidU'), await isOpen(page, 'vidB')], [true, true]);
  await page.keyboard.press('Tab');
  await expectFocus(page, `${rowOf('vidU')} .icon-row .i-btn`, 'the icon bar, first stop in the row');
  await page.keyboard.press('Escape');
  await expectFocus(page, rowOf('vidU'));
  await pressUntil(page, ':not(#elementList *)', { limit: 12 });
  assert.ok(await followsList(page), `the open row below is passed: ${await focusDescription(page)}`);
  await page.keyboard.press('Shift+Tab');
  await expectFocus(page, rowOf('vidU'), 'back on the row\'s head, not in the fields of the rows');
  await page.keyboard.press('ArrowRight');
  await expectFocus(page, `${rowOf('vidU')} .head .visibility-icon`);
  await page.keyboard.press('ArrowLeft');
  await expectFocus(page, rowOf('vidU'));
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a row opens from its name, the pencil renames it; number fields step and take typed digits; the focus ring shows', async () => {
  const page = await openProject(session, PROJECT);
  await openRow(page, 'vidA');
  assert.equal(await page.locator(`${rowOf('vidA')} .subpanel[data-sub="size"]`).isVisible(), true, 'the size opens first');
  const ring = await page.evaluate(() => getComputedStyle(document.activeElement.querySelector('.head')).outlineStyle);
  assert.equal(ring, 'solid', 'the focused row shows its ring on its head');

  // The pencil is a button of the open row's head, reached by →; it opens the name field, and
  // Escape closes it again, with the typed name kept.
  await pressUntil(page, `${rowOf('vidA')} .head .edit-icon`, { key: 'ArrowRight', limit: 3 });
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

  await page.keyboard.press('Escape');
  await openRow(page, 'vidS', { arrow: 'ArrowUp' });
  await openSubpanel(page, 'vidS', 'size');
  await pressUntil(page, `${rowOf('vidS')} input.toggle-input[data-key="size.keepRatio"]`);
  const before = (await storedObject(page, 'vidS')).size.keepRatio;
  await page.keyboard.press(' ');
  assert.equal((await storedObject(page, 'vidS')).size.keepRatio, !before);
  const ring = await page.evaluate(() => getComputedStyle(document.activeElement.closest('.toggle-switch-track')).outlineStyle);
  assert.equal(ring, 'solid', 'the track shows the focus of its hidden checkbox');

  await page.keyboard.press('Escape');
  await pressUntil(page, `${rowOf('vidS')} .head .color-icon`, { key: 'ArrowRight', limit: 4 });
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
  await expectFocus(page, rowOf('vidA'), 'the copied row, whose actions closed');

  // The arm outlives the row's closing: back in the row, the next Enter on delete deletes.
  await page.keyboard.press('Enter');
  await pressUntil(page, `${rowOf('vidA')} .x-action-btn.delete-btn`);
  await page.keyboard.press('Enter');
  assert.equal(await page.locator(rowOf('vidA')).count(), 0, 'the second Enter deletes');
  assert.ok(!(await storedDocument(page)).objects.some((item) => item.vid === 'vidA'));
  await expectFocus(page, '#elementList [role="treeitem"]', 'a row of the list');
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

  await openRow(page, 'vidT', { key: 'Shift+Tab' });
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
  await page.keyboard.press('ArrowRight');
  await expectFocus(page, `${rowOf('vidA')} .head .visibility-icon`, 'the eye, first button of the head');
  await page.keyboard.press('Enter');
  assert.equal((await storedObject(page, 'vidA')).visible, false);
  assert.equal(await page.getAttribute(`${rowOf('vidA')} .head .visibility-icon`, 'aria-pressed'), 'false');
  await page.keyboard.press('ArrowRight');
  await expectFocus(page, `${rowOf('vidA')} .head .type-icon`);
  await page.keyboard.press(' ');
  assert.equal((await storedObject(page, 'vidA')).visible, true, 'the type icon toggles through the eye');
  assert.match(await page.getAttribute(rowOf('vidA'), 'class'), /\bactive\b/, 'a part of the head neither opens nor closes its row');
  assert.deepEqual(page.errors, []);
  await page.close();
});
