// The page of the language switch tests in Chromium: started as a user starts it but without
// the geometry work these tests do not look at, with an entry of another addon in the main menu;
// the main menu and the language list opened by clicking; the texts the page shows after a
// language change; the build's profile files the page fetches.
import fs from 'node:fs';
import path from 'node:path';
import { leaveOutStartupViews, waitForStart } from '../../support/browser.mjs';
import { PAGE_DIR } from '../../support/page.mjs';

// The page starts as it does for a user, but without the geometry work that this test does not look
// at; an entry of another addon joins the main menu right after the layout is built, the way addons
// that wrap `QUVO3D.ui.init` add theirs.
export async function openPage(session, page, fragment = '') {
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

// The build's profile in one language, as the page fetches it.
export const profileOf = (tag) => JSON.parse(fs.readFileSync(path.join(PAGE_DIR, 'addons/LANG_switch', tag, 'locale.m1ni.json'), 'utf8'));
export const CORE_ENTRIES = ['preview', 'rename', 'new', 'open', 'import', 'save', 'export'];

// The top bar's menu button, whatever language its tooltip speaks.
export const MENU_BUTTON = '#menubar button[data-text-title="ui.menu"]';

// The user opens the main menu with its button. Until the page has its menu module, whose toggle
// that button calls, the test shows the menu the way the toggle does.
export async function openMainMenu(page) {
  const closed = await page.evaluate(() => {
    const menu = document.getElementById('mainmenu');
    if (window.QUVO3D.menu && typeof QUVO3D.menu.toggleDropdown === 'function') return getComputedStyle(menu).display === 'none';
    menu.style.display = 'block';
    return false;
  });
  if (closed) await page.click(MENU_BUTTON);
}

// Opens the language list from the main menu by clicking and returns its entries' texts.
export async function openLanguageList(page) {
  await openMainMenu(page);
  await page.click('#langswitch-item');
  await page.waitForSelector('#wydropdown li', { state: 'visible' });
  return page.$$eval('#wydropdown li', (items) => items.map((item) => item.textContent));
}

// What the page shows once the language of the tag is on screen and stored (or after 30 s), with the stored
// and the active tag and the entries of the language list as it was last opened.
export async function shownTexts(page, tag) {
  return page.evaluate(async (chosen) => {
    const until = Date.now() + 30000;
    const shown = () => QUVO3Daddons.LANG_switch.activeTag === chosen && localStorage.getItem('quvo3d.language') === chosen;
    while (chosen && !shown() && Date.now() < until) {
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    return {
      entries: [...document.querySelectorAll('#mainmenu li .li-text')].map((node) => node.textContent),
      resetLabel: document.querySelector('#opt-reset-row .opt-menu-label').textContent,
      wireframe: document.querySelector('#opt-render-mode option[value="wireframe"]').textContent,
      gridButton: document.querySelector('#opt-grid-btn').textContent,
      tooltips: ['ui.menu', 'ui.add'].map((key) => document.querySelector(`#menubar button[data-text-title="${key}"]`).title),
      stored: localStorage.getItem('quvo3d.language'),
      activeTag: QUVO3Daddons.LANG_switch.activeTag,
      list: [...document.querySelectorAll('#wydropdown li')].map((item) => item.textContent),
    };
  }, tag);
}
