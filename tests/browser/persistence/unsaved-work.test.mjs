// Unsaved work is never lost, used as a user does: an edit typed two nested projects deep (entered
// by clicks on the attachments' names) comes back at the next start; a project with unsaved edits
// that is replaced, by opening the saved file of the same project or by New, stays in "Letzte
// Dateien" as a state of its own, which the incoming project's autosave does not overwrite, and a
// click on it brings the edits back.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openBrowser } from '../../support/browser.mjs';
import {
  newPersistencePage, start, restart, stored, objectOf, projectOf, row, field, collectAlerts, waitFor, openMenuEntry,
  MENU_BUTTON, HISTORY_KEY, ENTRY,
} from './persistence-page.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

const inner = projectOf([objectOf('cube', 'vidInnerCube', { size: { x: 10, y: 10, z: 10 } })], { vid: 'vidInner', name: 'Innen' });
const middle = projectOf([objectOf('sphere', 'vidMiddleSphere')], {
  vid: 'vidMiddle', name: 'Mitte',
  attachments: [{ vid: 'vidAttInner', filetype: 'quvo', filename: 'innen.zarni', content: inner }],
});
const PROJECT = projectOf([objectOf('cube', 'vidRootCube', { size: { x: 20, y: 20, z: 20 } })], {
  attachments: [{ vid: 'vidAttMiddle', filetype: 'quvo', filename: 'mitte.zarni', content: middle }],
});
// Only the page's leaving stores, unless a step asks for a tick.
const NO_TICKS = { QUVO3D_rememberfileIntervalMs: 3600000 };

async function enterNested(page, filename) {
  await page.locator('#attachments-list .attachment-name.is-quvo', { hasText: filename }).click();
  await waitFor(async () => (await page.textContent('#appBrand')) === filename, `the nested project ${filename}`);
}

async function typeSizeX(page, vid, text) {
  await row(page, vid).locator('.head .title').click();
  await field(page, vid, 'size.x').click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type(text);
}

const innerSizeX = (page) => page.evaluate(() => {
  const root = QUVO3D.docnav.getRootFile();
  return root.attachments[0].content.attachments[0].content.objects[0].size.x;
});

async function historyItems(page) {
  await page.click(MENU_BUTTON);
  await page.click('#mainmenu li[data-rememberfile-entry]');
  return page.$$eval('#wydropdown li', (items) => items.map((item) => item.textContent));
}

test('an edit two levels deep is stored; replaced unsaved work stays in "Letzte Dateien" and opens again', async () => {
  const page = await newPersistencePage(session, { settings: NO_TICKS, project: PROJECT });
  const alerts = collectAlerts(page);
  await start(page, session, { fromFixture: true });
  // Stored once, so that the next leaving writes only what the autosave finds changed.
  await restart(page, session);
  await enterNested(page, 'mitte.zarni');
  await enterNested(page, 'innen.zarni');
  await typeSizeX(page, 'vidInnerCube', '42');

  await restart(page, session);
  assert.equal(await innerSizeX(page), 42, 'the nested edit was stored and restored');
  await enterNested(page, 'mitte.zarni');
  await enterNested(page, 'innen.zarni');
  await row(page, 'vidInnerCube').locator('.head .title').click();
  assert.equal(await field(page, 'vidInnerCube', 'size.x').inputValue(), '42');

  // Open the saved file of the same project over an unsaved edit.
  await typeSizeX(page, 'vidInnerCube', '43');
  const chooser = page.waitForEvent('filechooser');
  await openMenuEntry(page, ENTRY.open);
  await (await chooser).setFiles({ name: 'Testprojekt.zarni', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(PROJECT)) });
  await waitFor(async () => (await innerSizeX(page)) === 10, 'the opened file');
  // Its autosave runs as the page is left, and leaves the unsaved state where it was.
  await restart(page, session);
  const entries = await stored(page, HISTORY_KEY);
  assert.deepEqual(entries.map((entry) => [entry.vid, typeof entry.left]), [['vidDocument', 'undefined'], ['vidDocument', 'number']]);
  assert.equal(entries[1].file.attachments[0].content.attachments[0].content.objects[0].size.x, 43);
  const items = await historyItems(page);
  assert.equal(items.length, 2);
  assert.match(items[1], /^Testprojekt · verlassen \d\d\.\d\d\. \d\d:\d\d$/);
  await page.click('#wydropdown li:nth-child(2)');
  await waitFor(async () => (await innerSizeX(page)) === 43, 'the left state opened again');
  assert.equal(await page.textContent('#appBrand'), 'Testprojekt');
  assert.deepEqual((await stored(page, HISTORY_KEY)).map((entry) => [entry.vid, typeof entry.left]), [['vidDocument', 'undefined']],
    'opened again, it is the stored open project and its entry goes');

  // New over an unsaved edit of the root.
  await typeSizeX(page, 'vidRootCube', '77');
  await openMenuEntry(page, ENTRY.new);
  assert.equal(await page.textContent('#appBrand'), 'Neues Projekt');
  const afterNew = await historyItems(page);
  assert.match(afterNew[0], /^Testprojekt · verlassen /);
  await page.click('#wydropdown li:nth-child(1)');
  await waitFor(async () => (await page.textContent('#appBrand')) === 'Testprojekt', 'the left state');
  await row(page, 'vidRootCube').locator('.head .title').click();
  assert.equal(await field(page, 'vidRootCube', 'size.x').inputValue(), '77');
  assert.equal(await innerSizeX(page), 43);
  assert.deepEqual([alerts, page.errors], [[], []]);
  await page.close();
});
