// The remembered project in Chromium, used as a user does: an edit typed into a field is stored the
// moment the page is left and comes back at the next start, which does not write it again; a
// project named by the fragment wins over it; the main-menu entry "Letzte Dateien ▶" lists the
// history with escaped names and opens an entry by a click, whatever characters its vid holds; and a
// storage too full for the project is told to the user once, in the user's words.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openBrowser } from '../../support/browser.mjs';
import {
  newPersistencePage, start, restart, stored, writes, objectOf, projectOf, row, field, collectAlerts, waitFor,
  rowVids, openDocument, MENU_BUTTON, PROJECT_KEY, HISTORY_KEY,
} from './persistence-page.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

const PROJECT = projectOf([objectOf('cube', 'vidA', { size: { x: 10, y: 10, z: 10 } }), objectOf('sphere', 'vidB')]);
// Only the page's leaving saves, unless a test sets its own interval.
const NO_TICKS = { QUVO3D_rememberfileIntervalMs: 3600000 };

async function typeSizeX(page, vid, text) {
  await row(page, vid).locator('.head .title').click();
  await field(page, vid, 'size.x').click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type(text);
}

async function openHistoryMenu(page) {
  await page.click(MENU_BUTTON);
  await page.click('#mainmenu li[data-rememberfile-entry]');
  return page.$$eval('#wydropdown li', (items) => items.map((item) => ({ text: item.textContent, bold: item.querySelector('b') !== null })));
}

test('an edit is stored as the page is left and comes back at the next start, which writes nothing', async () => {
  const page = await newPersistencePage(session, { settings: NO_TICKS, project: PROJECT });
  await start(page, session, { fromFixture: true });
  await typeSizeX(page, 'vidA', '42');
  assert.deepEqual(await writes(page), [], 'no tick ran');

  await restart(page, session);
  const remembered = await stored(page, PROJECT_KEY);
  assert.equal(remembered.objects[0].size.x, 42);
  assert.deepEqual((await stored(page, HISTORY_KEY)).map((entry) => [entry.vid, entry.name]), [['vidDocument', 'Testprojekt']]);
  assert.deepEqual(await page.evaluate(() => [QUVO3D.template.quvo.objects[0].size.x, QUVO3D.tabs.tab1.file.objects[0].size.x]), [42, 42]);
  assert.deepEqual(await rowVids(page), ['vidB', 'vidA']);
  assert.equal(await page.textContent('#appBrand'), 'Testprojekt');

  // Restored and left unchanged: leaving again writes nothing.
  const text = await page.evaluate((key) => localStorage.getItem(key), PROJECT_KEY);
  await restart(page, session);
  assert.equal(await page.evaluate((key) => localStorage.getItem(key), PROJECT_KEY), text);
  assert.deepEqual(await writes(page), []);
  await page.evaluate(() => window.dispatchEvent(new PageTransitionEvent('pagehide')));
  assert.deepEqual(await writes(page), [], 'an unchanged restored project is not written again');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the autosave tick stores edits on its interval; the fragment\'s project wins over the remembered one', async () => {
  const page = await newPersistencePage(session, { settings: { QUVO3D_rememberfileIntervalMs: 100 }, project: PROJECT });
  await start(page, session);
  await waitFor(async () => (await stored(page, PROJECT_KEY)) !== null, 'the first tick');
  const template = await stored(page, PROJECT_KEY);
  assert.equal(template.name, await page.evaluate(() => QUVO3D.tabs.tab1.file.name), 'the first tick stores the template');

  await restart(page, session, { fromFixture: true });
  assert.deepEqual(await rowVids(page), ['vidB', 'vidA'], 'the fragment names the project: no restore');
  await typeSizeX(page, 'vidA', '17');
  await waitFor(async () => (await stored(page, PROJECT_KEY)).objects[0].size.x === 17, 'the tick after the edit');
  assert.equal((await stored(page, HISTORY_KEY))[0].file.objects[0].size.x, 17);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the history menu lists names as text, opens entries by a click, and a hostile vid runs nothing', async () => {
  const hostile = "x\\');alert(1);window.__pwned=1;//";
  const fett = projectOf([objectOf('cylinder', 'vidZylinder')], { vid: hostile, name: '<b>fett</b>' });
  const saved = new Date(2026, 2, 5, 14, 7).getTime();
  const history = [
    { vid: hostile, name: '<b>fett</b>', saved, file: fett },
    { vid: 'vidOhneDatei', name: 'ohne Datei', saved },
    { vid: 'vidLeer', name: '', saved: 0, file: projectOf([], { vid: 'vidLeer', name: '' }) },
  ];
  const page = await newPersistencePage(session, { settings: NO_TICKS, seed: { [HISTORY_KEY]: JSON.stringify(history) }, project: PROJECT });
  const alerts = collectAlerts(page);
  await start(page, session, { fromFixture: true });

  const zero = await page.evaluate(() => { const d = new Date(0); return [d.getDate(), d.getMonth() + 1, d.getHours(), d.getMinutes()]; });
  const two = (n) => String(n).padStart(2, '0');
  assert.deepEqual(await openHistoryMenu(page), [
    { text: '<b>fett</b> · 05.03. 14:07', bold: false },
    { text: `zarni3d · ${two(zero[0])}.${two(zero[1])}. ${two(zero[2])}:${two(zero[3])}`, bold: false },
  ]);
  await page.click('#wydropdown li:nth-child(1)');
  assert.deepEqual(await rowVids(page), ['vidZylinder']);
  assert.equal(await page.textContent('#appBrand'), '<b>fett</b>');
  assert.equal((await openDocument(page)).vid, hostile);
  assert.equal(await page.locator('#mainmenu').isVisible(), false);
  assert.deepEqual([alerts, await page.evaluate(() => window.__pwned)], [[], undefined]);
  assert.deepEqual((await stored(page, HISTORY_KEY)).map((entry) => entry.vid), [hostile, 'vidOhneDatei', 'vidLeer'],
    'opening alone changes no storage');

  // Leaving stores the opened project and puts it in front, once.
  await restart(page, session);
  assert.deepEqual((await stored(page, HISTORY_KEY)).map((entry) => entry.vid), [hostile, 'vidOhneDatei', 'vidLeer']);
  assert.equal((await stored(page, PROJECT_KEY)).vid, hostile);
  assert.deepEqual(await rowVids(page), ['vidZylinder']);
  assert.deepEqual(page.errors, []);
  await page.close();

  const empty = await newPersistencePage(session, { settings: NO_TICKS });
  await start(empty, session);
  assert.deepEqual(await openHistoryMenu(empty), [{ text: '(leer)', bold: false }]);
  const before = await openDocument(empty);
  await empty.click('#wydropdown li');
  assert.deepEqual(await openDocument(empty), before, 'the empty item does nothing');
  assert.deepEqual(empty.errors, []);
  await empty.close();
});

test('a storage that refuses the project is told to the user once, until a write succeeds again', async () => {
  const page = await newPersistencePage(session, { settings: { QUVO3D_rememberfileIntervalMs: 50 }, project: PROJECT });
  await page.addInitScript(() => {
    window.storageFull = true;
    const setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = function (key, value) {
      if (window.storageFull && String(key).startsWith('quvo3d.rememberfile')) throw new DOMException('Speicher voll', 'QuotaExceededError');
      return setItem.call(this, key, value);
    };
  });
  const infos = [];
  page.on('console', (message) => { if (message.type() === 'info') infos.push(message.text()); });
  await start(page, session, { fromFixture: true });
  const failures = () => infos.filter((text) => text === '[UI_rememberfile] Speichern fehlgeschlagen (Speicher voll)').length;
  await waitFor(async () => failures() >= 5, 'several failing ticks');
  const notice = page.locator('#quvo-notice-box');
  assert.match(await notice.textContent(), /^„Testprojekt“ ist zu groß für den Speicher des Programms und wird nicht mehr von selbst gesichert\. Bitte als Datei speichern/);
  await notice.locator('.quvo-notice-close').click();
  const seen = failures();
  await waitFor(async () => failures() >= seen + 5, 'more failing ticks');
  assert.equal(await notice.count(), 0, 'closed by the user, and not shown again while the failure lasts');

  await page.evaluate(() => { window.storageFull = false; });
  await waitFor(async () => (await stored(page, PROJECT_KEY)) !== null, 'the write once there is room');
  await page.evaluate(() => { window.storageFull = true; });
  await typeSizeX(page, 'vidA', '5');
  await waitFor(async () => (await notice.count()) === 1, 'the notice of the new failure');
  assert.deepEqual(page.errors, []);
  await page.close();
});
