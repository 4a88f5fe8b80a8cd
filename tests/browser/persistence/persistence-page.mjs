// Pages for the tests of what the page keeps in local storage: a page of its own browser context
// (so its storage starts empty and survives reloads), with settings and storage contents put in
// place before the page's scripts run, and the page's writes to the storage recorded.
import { leaveOutStartupViews, waitForStart } from '../../support/browser.mjs';

export { objectOf, projectOf, row, field } from '../panel/panel-page.mjs';
export { collectAlerts, waitFor, openMenuEntry, rowVids, openDocument, MENU_BUTTON, ADD_BUTTON, ENTRY } from '../menu/menu-page.mjs';

export const PROJECT_KEY = 'quvo3d.rememberfile.tuvel';
export const HISTORY_KEY = 'quvo3d.rememberfile.history.tuvel';
export const CACHE_KEY = 'quvo3d.appcache';

// `settings`: window globals; `seed`: storage items written once, before the first start of the
// context. `project`: served as fixture.zarni. Every write is recorded in `window.storageWrites`.
export async function newPersistencePage(session, { settings = {}, seed = {}, project, clock = false } = {}) {
  const page = await session.newPage();
  page.setDefaultTimeout(120000);
  if (clock) await page.clock.install();
  await page.addInitScript(([globals, items]) => {
    // The blank page between two starts has no storage.
    if (location.protocol === 'about:') return;
    Object.assign(window, globals);
    if (!sessionStorage.getItem('seeded')) {
      sessionStorage.setItem('seeded', '1');
      Object.entries(items).forEach(([key, value]) => localStorage.setItem(key, value));
    }
    window.storageWrites = [];
    const setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = function (key, value) {
      if (this === window.localStorage) window.storageWrites.push(key);
      return setItem.call(this, key, value);
    };
  }, [settings, seed]);
  await leaveOutStartupViews(page);
  if (project) {
    await page.route(/\/fixture\.zarni$/, (route) => route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(project) }));
  }
  return page;
}

// Loads the page, with the project of the fixture when `fromFixture`, and waits for its start.
export async function start(page, session, { fromFixture = false } = {}) {
  await page.goto(session.url + 'index.html' + (fromFixture ? '#url=fixture.zarni' : ''));
  await waitForStart(page);
}

// Leaves the page (its "pagehide" runs) and starts it again.
export async function restart(page, session, options) {
  await page.goto('about:blank');
  await start(page, session, options);
}

export const stored = (page, key) => page.evaluate((name) => JSON.parse(localStorage.getItem(name)), key);
export const writes = (page) => page.evaluate(() => window.storageWrites.slice());
