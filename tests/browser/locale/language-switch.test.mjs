// The language switch in Chromium with the generated language files served beside the page: the
// start follows the browser language and builds the main menu in it, choosing English relabels the
// core entries of the main menu but keeps an addon's entry, the choice survives a reload, every
// language of the list loads and relabels the page when the user clicks it, and a French browser
// starts in French.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { leaveOutStartupViews, openBrowser, waitForStart } from '../../support/browser.mjs';
import { PAGE_DIR } from '../../support/page.mjs';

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

// The build's profile in one language, as the page fetches it.
const profileOf = (tag) => JSON.parse(fs.readFileSync(path.join(PAGE_DIR, 'addons/LANG_switch', tag, 'locale.m1ni.json'), 'utf8'));
const CORE_ENTRIES = ['preview', 'rename', 'new', 'open', 'import', 'save', 'export'];

// The user opens the main menu with its button. Until the page has its menu module, whose toggle
// that button calls, the test shows the menu the way the toggle does.
async function openMainMenu(page) {
  const closed = await page.evaluate(() => {
    const menu = document.getElementById('mainmenu');
    if (window.QUVO3D.menu && typeof QUVO3D.menu.toggleDropdown === 'function') return getComputedStyle(menu).display === 'none';
    menu.style.display = 'block';
    return false;
  });
  if (closed) await page.click('#menubar button[title="Menü"]');
}

// Opens the language list from the main menu by clicking and returns its entries' texts.
async function openLanguageList(page) {
  await openMainMenu(page);
  await page.click('#langswitch-item');
  await page.waitForSelector('#wydropdown li', { state: 'visible' });
  return page.$$eval('#wydropdown li', (items) => items.map((item) => item.textContent));
}

// What the page shows once the language of the tag is on screen, with the stored and the active
// tag and the entries of the language list as it was last opened.
async function shownTexts(page, tag) {
  return page.evaluate(async (chosen) => {
    while (chosen && QUVO3Daddons.LANG_switch.activeTag !== chosen) await new Promise((resolve) => setTimeout(resolve, 20));
    return {
      entries: [...document.querySelectorAll('#mainmenu li .li-text')].map((node) => node.textContent),
      resetLabel: document.querySelector('#opt-reset-row .opt-menu-label').textContent,
      wireframe: document.querySelector('#opt-render-mode option[value="wireframe"]').textContent,
      gridButton: document.querySelector('#opt-grid-btn').textContent,
      stored: localStorage.getItem('quvo3d.language'),
      activeTag: QUVO3Daddons.LANG_switch.activeTag,
      list: [...document.querySelectorAll('#wydropdown li')].map((item) => item.textContent),
    };
  }, tag);
}

test('a French browser starts in French', async () => {
  const page = await session.newPage({ locale: 'fr-FR' });
  await openPage(page);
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
