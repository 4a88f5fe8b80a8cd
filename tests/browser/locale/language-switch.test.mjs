// The language switch in Chromium with the generated language files served beside the page: the
// start follows the browser language and builds the main menu in it, choosing English relabels the
// core entries of the main menu but keeps an addon's entry, and the choice survives a reload.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { leaveOutStartupViews, openBrowser, waitForStart } from '../../support/browser.mjs';

let session;
before(async () => {
  session = await openBrowser();
});
after(async () => session && session.close());

// The page starts as it does for a user, but without the geometry work that this test does not look
// at; an entry of another addon joins the main menu right after the layout is built, the way addons
// that wrap `QUVO3D.ui.init` add theirs.
async function openPage(page, fragment = '') {
  if (!page.addsCacheEntry) await leaveOutStartupViews(page);
  if (!page.addsCacheEntry) await page.addInitScript(() => {
    document.addEventListener('DOMContentLoaded', () => {
      const keptInit = QUVO3D.ui.init;
      QUVO3D.ui.init = function () {
        keptInit.apply(this, arguments);
        document.querySelector('#mainmenu ul').insertAdjacentHTML('beforeend',
          '<li id="cache-entry"><span class="li-icon">◆</span><span class="li-text">App Cache</span></li>');
      };
    });
  });
  page.addsCacheEntry = true;
  await page.goto(session.url + 'index.html' + fragment);
  await waitForStart(page);
  await page.waitForSelector('#langswitch-item', { state: 'attached' });
}

const menuTexts = (page) => page.$$eval('#mainmenu li', (items) => items.map((item) => ({
  id: item.id, text: item.querySelector('.li-text').textContent, icon: item.querySelector('.li-icon').innerHTML.length > 0,
})));

test('relabelling after a language change keeps the entries that addons added', async () => {
  const page = await session.newPage({ locale: 'de-DE' });
  await openPage(page);
  assert.equal(await page.evaluate(() => QUVO3Daddons.LANG_switch.activeTag), 'de-de');
  assert.equal(await page.evaluate(() => QUVO3D.locale.data.mainMenu.preview), 'Vorschau');
  let entries = await menuTexts(page);
  assert.deepEqual(entries.map((entry) => entry.text),
    ['Vorschau', 'Umbenennen', 'Neu', 'Öffnen', 'Import ▶', 'Speichern', 'Export ▶', 'App Cache', 'Sprache ▶']);

  await page.evaluate(() => QUVO3Daddons.LANG_switch.select('en-en'));
  entries = await menuTexts(page);
  assert.deepEqual(entries.map((entry) => entry.text),
    ['Preview', 'Rename', 'New', 'Open', 'Import ▶', 'Save', 'Export ▶', 'App Cache', 'Language ▶']);
  assert.equal(entries[7].id, 'cache-entry');
  assert.ok(entries.every((entry) => entry.icon), 'every entry keeps its icon');
  assert.equal(await page.evaluate(() => localStorage.getItem('quvo3d.language')), 'en-en');

  await page.reload();
  await openPage(page);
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
      await openPage(page, '#locale=' + encodeURIComponent(c.address));
      assert.equal(await page.evaluate(() => QUVO3D.locale.data.profile), c.profile);
      assert.equal(await page.evaluate(() => QUVO3Daddons.LANG_switch.activeTag), c.activeTag);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }
});
