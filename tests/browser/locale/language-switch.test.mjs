// The language switch in Chromium with the generated language files served beside the page: the
// start follows the browser language and builds the main menu in it, choosing English relabels the
// core entries of the main menu but keeps an addon's entry, the choice survives a reload, and a
// French browser starts in French, and the auto-centre button keeps saying its state; the texts the
// program adds of its own (tooltips, pick lists, row marks, notices) follow the chosen language.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openBrowser } from '../../support/browser.mjs';
import { CORE_ENTRIES, MENU_BUTTON, openLanguageList, openPage, profileOf, shownTexts } from './switch-page.mjs';
import { objectOf, projectOf, row } from '../panel/panel-page.mjs';

let session;
before(async () => {
  session = await openBrowser();
});
after(async () => session && session.close());

const menuTexts = (page) => page.$$eval('#mainmenu li', (items) => items.map((item) => ({
  id: item.id, text: item.querySelector('.li-text').textContent, icon: item.querySelector('.li-icon').innerHTML.length > 0,
})));

test('relabelling after a language change keeps the entries that addons added', async () => {
  const page = await session.newPage({ locale: 'de-DE' });
  await openPage(session, page);
  assert.equal(await page.evaluate(() => QUVO3Daddons.LANG_switch.activeTag), 'de-de');
  assert.equal(await page.evaluate(() => QUVO3D.locale.data.mainMenu.preview), 'Vorschau');
  let entries = await menuTexts(page);
  assert.deepEqual(entries.map((entry) => entry.text),
    ['Vorschau', 'Umbenennen', 'Neu', 'Öffnen', 'Import ▶', 'Speichern', 'Export ▶', 'Letzte Dateien ▶', 'App Cache', 'Sprache ▶']);

  await page.evaluate(() => QUVO3Daddons.LANG_switch.select('en-en'));
  entries = await menuTexts(page);
  assert.deepEqual(entries.map((entry) => entry.text),
    ['Preview', 'Rename', 'New', 'Open', 'Import ▶', 'Save', 'Export ▶', 'Letzte Dateien ▶', 'App Cache', 'Language ▶']);
  assert.equal(entries[8].id, 'cache-entry');
  assert.ok(entries.every((entry) => entry.icon), 'every entry keeps its icon');
  assert.equal(await page.evaluate(() => localStorage.getItem('quvo3d.language')), 'en-en');

  await page.reload();
  await openPage(session, page);
  assert.equal(await page.evaluate(() => QUVO3Daddons.LANG_switch.activeTag), 'en-en', 'the stored choice wins over the browser');
  assert.equal(await page.$eval('#langswitch-item .li-text', (node) => node.textContent), 'Language ▶');
  assert.deepEqual(page.errors, []);
});

test('a profile address in the fragment is loaded when it is the page\'s own', async (t) => {
  const cases = [
    { name: 'own origin', address: 'addons/LANG_switch/en-en/locale.3d-kids.json', profile: '3d-kids', activeTag: null },
    { name: 'another origin', address: 'https://elsewhere.example/locale.json', profile: 'm1ni', activeTag: 'de-de' },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const page = await session.newPage({ locale: 'de-DE' });
      await openPage(session, page, '#locale=' + encodeURIComponent(c.address));
      assert.equal(await page.evaluate(() => QUVO3D.locale.data.profile), c.profile);
      assert.equal(await page.evaluate(() => QUVO3Daddons.LANG_switch.activeTag), c.activeTag);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }
});

test('a French browser starts in French', async () => {
  const page = await session.newPage({ locale: 'fr-FR' });
  await openPage(session, page);
  const french = profileOf('fr-fr');
  const shown = await shownTexts(page, null);
  assert.equal(shown.activeTag, 'fr-fr');
  assert.equal(shown.stored, null);
  assert.deepEqual(shown.entries.slice(0, 7), CORE_ENTRIES.map((key) => french.mainMenu[key]));
  assert.equal(shown.entries[0], 'Aperçu');
  assert.equal(shown.resetLabel, french.optMenu.resetLabel);
  assert.equal(shown.entries.at(-1), 'Language ▶');
  const list = await openLanguageList(page);
  assert.equal(list[0], '✓ Default (Français)', 'nothing is stored: the browser language is the default');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('after a language change the auto-centre button still says whether it is on', async () => {
  const page = await session.newPage({ locale: 'de-DE' });
  await openPage(session, page);
  const button = page.locator('#opt-autocenter-btn');
  await page.locator('#bottombar a[onclick*="toggleOptMenu"]').click();
  await button.click();
  assert.equal(await button.textContent(), 'Aus');
  await page.keyboard.press('Escape');

  await openLanguageList(page);
  await page.locator('#wydropdown li', { hasText: 'English' }).click();
  await shownTexts(page, 'en-en');
  assert.equal(await button.textContent(), profileOf('en-en').optMenu.autoCenterActiveOff);
  await page.locator('#bottombar a[onclick*="toggleOptMenu"]').click();
  await button.click();
  assert.equal(await button.textContent(), profileOf('en-en').optMenu.autoCenterActiveOn);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the program\'s own texts speak the chosen language', async () => {
  const page = await session.newPage();
  const project = projectOf([
    objectOf('cube', 'vidB', { name: 'Block', visible: false }),
    objectOf('cube', 'vidH', { name: 'Loch', visible: false, size: { x: 100, y: 100, z: 100, offset: 0 }, move: { x: -50, y: -50, z: -50 } }),
    objectOf('subtract', 'vidS', { name: 'Abzug', baseObjects: ['vidB'], subtractObjects: ['vidH'] }),
    objectOf('fdm', 'vidD', { name: 'Drucker', slicer: '' }),
  ]);
  await page.route(/\/fixture\.zarni$/, (route) => route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(project) }));
  await openPage(session, page, '#url=fixture.zarni');
  assert.equal(await page.getAttribute(MENU_BUTTON, 'title'), 'Menü');

  const list = await openLanguageList(page);
  await page.locator('#wydropdown li').nth(list.findIndex((text) => text.endsWith('English'))).click();
  await shownTexts(page, 'en-en');
  assert.equal(await page.getAttribute(MENU_BUTTON, 'title'), 'Menu');
  assert.equal(await page.getAttribute(MENU_BUTTON, 'aria-label'), 'Menu');
  assert.equal(await page.getAttribute('#menubar button[data-text-title="ui.add"]', 'title'), 'Add element');
  assert.equal(await page.getAttribute('#opt-dropdown', 'aria-label'), 'Settings');

  // A printer without a slicer to choose; a subtraction of everything, whose build is empty and
  // which the export names.
  await row(page, 'vidD').locator('.head .title').click();
  await row(page, 'vidD').locator('.i-btn[data-sub="slicer"]').click();
  assert.equal(await row(page, 'vidD').locator('.subpanel[data-sub="slicer"] .objlist-empty').textContent(),
    `Nothing to choose: this list takes only “${profileOf('en-en').objectTypes.slicer.label}”.`);
  await page.evaluate(() => QUVO3D.async.requestView(QUVO3D.tabs.tab1.file, 'vidS', 32));
  await page.waitForFunction(() => document.querySelector('#elementList .item[data-vid="vidS"] > .build-mark'), null, { timeout: 120000 });
  assert.equal(await row(page, 'vidS').locator(':scope > .build-mark').textContent(),
    '⚠ Empty: the object makes no solid and is missing from the exports');
  await page.click(MENU_BUTTON);
  await page.click('#mainmenu > ul > li:nth-child(7)');
  await page.click('#wydropdown li:has-text("STL")');
  await page.waitForFunction(() => /no file was written/.test(document.getElementById('quvo-notice-box').textContent), null, { timeout: 120000 });
  assert.deepEqual((await page.locator('#quvo-notice-box').textContent()).split('\n'),
    ['Missing from the export: “Abzug” (empty)', '“Testprojekt” makes no solid; no file was written.']);
  assert.deepEqual(page.errors, []);
  await page.close();
});
