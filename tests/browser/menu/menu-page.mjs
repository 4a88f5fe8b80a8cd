// Pages for the menus' browser tests: the panel tests' page with a project of the test's own, and
// the top bar's buttons and main-menu entries as a user reaches them.
import { openProject as openPanelProject } from '../panel/panel-page.mjs';

export { objectOf, projectOf, recordTraffic } from '../panel/panel-page.mjs';

// The top bar's buttons, whatever language their tooltips speak.
export const MENU_BUTTON = '#menubar button[data-text-title="ui.menu"]';
export const ADD_BUTTON = '#menubar button[data-text-title="ui.add"]';
// The main menu's entries by position; their texts follow the language.
export const ENTRY = { rename: 2, new: 3, open: 4, import: 5, save: 6, export: 7 };

// On a machine shared with other builds a step may take far longer than usual; a step that is
// merely slow must not fail.
export async function openProject(...args) {
  const page = await openPanelProject(...args);
  page.setDefaultTimeout(120000);
  return page;
}

export async function openMenuEntry(page, entry) {
  await page.click(MENU_BUTTON);
  await page.click(`#mainmenu > ul > li:nth-child(${entry})`);
}

export const openDocument = (page) => page.evaluate(() => JSON.parse(JSON.stringify(QUVO3D.tabs.tab1.file)));
export const rowVids = (page) => page.$$eval('#elementList .item', (rows) => rows.map((row) => row.getAttribute('data-vid')));

// The messages of the alerts the page shows from now on, each accepted.
export function collectAlerts(page) {
  const alerts = [];
  page.on('dialog', (dialog) => { alerts.push(dialog.message()); dialog.accept(); });
  return alerts;
}

export async function waitFor(condition, what, timeoutMs = 120000) {
  const deadline = Date.now() + timeoutMs;
  while (!(await condition())) {
    if (Date.now() > deadline) throw new Error(`gave up waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}
