// The page's notices in Chromium, as a user meets them: an import that fails says so in the corner of
// the 3D view, never over the panel's top bar, its menus or the row being edited; the click the user
// meant for "≡" right after opens the main menu, and a click where the notice stands reaches the view
// under it. The message is announced as an alert and stays until its close button or Escape
// dismisses it. (The kinds of notices and their lifetimes: tests/node/ui/notices.test.mjs.)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openBrowser } from '../../support/browser.mjs';
import { objectOf, projectOf, openProject, row, field } from '../panel/panel-page.mjs';
import { MENU_BUTTON, ADD_BUTTON, ENTRY, openMenuEntry, waitFor } from '../menu/menu-page.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

const REFUSAL = '„kaputt.stl“ wurde nicht importiert (die STL-Datei enthält keine lesbaren Dreiecke).';

const noticeBox = (page) => page.locator('#quvo-notice-box');

// The element under the centre of a locator's box, as the pointer would hit it there: whether it
// lies inside that locator's element.
async function hitsItself(page, locator) {
  const box = await locator.boundingBox();
  const handle = await locator.elementHandle();
  return page.evaluate(([element, x, y]) => element.contains(document.elementFromPoint(x, y)),
    [handle, box.x + box.width / 2, box.y + box.height / 2]);
}

function overlaps(a, b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

async function importStl(page, name, text) {
  const chooser = page.waitForEvent('filechooser');
  await openMenuEntry(page, ENTRY.import);
  await page.click('#wydropdown li:nth-child(1)');
  await (await chooser).setFiles({ name, mimeType: 'application/octet-stream', buffer: Buffer.from(text) });
}

test('a failed import\'s notice leaves the top bar, the menus and the edited row free; "≡" opens at the first click', async () => {
  const page = await openProject(session, projectOf([objectOf('cube', 'vidA', { name: 'Würfel' })]));
  // The row is being edited when the notice comes.
  await row(page, 'vidA').locator('.head .title').click();
  const sizeX = field(page, 'vidA', 'size.x');
  await sizeX.click();
  await importStl(page, 'kaputt.stl', 'Hallo, das ist keine STL-Datei.');
  await waitFor(async () => (await noticeBox(page).count()) === 1, 'the notice');
  assert.equal(await noticeBox(page).locator('[role="alert"]').textContent(), REFUSAL, 'announced as an alert');

  // "≡" right after: the click opens the main menu, and the notice stays.
  await page.click(MENU_BUTTON);
  await page.locator('#mainmenu').waitFor({ state: 'visible' });
  assert.equal(await page.evaluate(() => Boolean(document.getElementById('mainmenu')._floatingHandle)), true);
  assert.equal(await noticeBox(page).count(), 1, 'a message stays until it is dismissed');

  const notice = await noticeBox(page).boundingBox();
  const pane = await page.locator('.right-pane').boundingBox();
  assert.ok(!overlaps(notice, pane), 'the notice stands beside the panel column, in the 3D view');
  const controls = [page.locator(MENU_BUTTON), page.locator(ADD_BUTTON), sizeX, ...await page.locator('#mainmenu > ul > li').all()];
  for (const control of controls) assert.equal(await hitsItself(page, control), true, 'each control takes its own click');
  await page.click(MENU_BUTTON);
  await page.click(ADD_BUTTON);
  await page.locator('#addmenu').waitFor({ state: 'visible' });
  for (const item of await page.locator('#addmenu li:visible').all()) assert.equal(await hitsItself(page, item), true);
  await page.keyboard.press('Escape');

  // The notice lets the click through to the 3D view beneath; only its close button is its own.
  const under = await page.evaluate(({ x, y }) => document.elementFromPoint(x, y).closest('#three-container') !== null,
    { x: notice.x + notice.width / 2, y: notice.y + notice.height / 2 });
  assert.equal(under, true, 'the view takes the click where the notice stands');
  await noticeBox(page).locator('.quvo-notice-close').click();
  assert.equal(await noticeBox(page).count(), 0, 'the close button dismisses it');

  // Escape dismisses a message too, wherever the focus is.
  await importStl(page, 'kaputt.stl', 'noch immer keine STL-Datei');
  await waitFor(async () => (await noticeBox(page).count()) === 1, 'the second notice');
  await sizeX.click();
  await page.keyboard.press('Escape');
  assert.equal(await noticeBox(page).count(), 0, 'Escape dismisses it');
  assert.deepEqual(page.errors, []);
  await page.close();
});
