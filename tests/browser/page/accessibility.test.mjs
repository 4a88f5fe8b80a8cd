// axe-core over the main screens of the page in each of the three themes: the template with a row
// open, each menu open (main, import, export, add, options), a formula's keypad, the 2D editor, a
// notice and the preview. No finding of serious or critical impact may stand (contrast below WCAG 2.1 AA, a
// control without a name, a control inside a control, ...), and every control that takes the
// keyboard's focus shows a ring of at least 2 px with a contrast of at least 3:1 against the colours
// next to it, read from the computed styles (see tests/support/focus-ring.mjs). The screens are
// reached as a user reaches them, with clicks and keys. The first screen is checked whole; each
// further one where it differs from the first (the menu, the row, the pane it opened), which keeps
// the runs short.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import { openBrowser, leaveOutStartupViews, waitForStart } from '../../support/browser.mjs';
import { ringFaults } from '../../support/focus-ring.mjs';

const require = createRequire(import.meta.url);
const AXE_SOURCE = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
const BLOCKING = ['serious', 'critical'];
// The bottom bar's links and the top bar's buttons stand on the curves that pictures draw in the
// icon colour.
const GROUNDS = [{ within: '#bottombar a[role="button"]', color: '--icon-bg' }, { within: '#menubar .icon-btn', color: '--icon-bg' }];

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

// The findings of serious or critical impact in the parts of the page that the selectors name (the
// whole page without), one line each.
async function findings(page, scope) {
  const violations = await page.evaluate(async (selectors) => {
    const context = selectors ? { include: selectors.map((selector) => [selector]) } : document;
    const result = await window.axe.run(context, { resultTypes: ['violations'] });
    return result.violations.map((violation) => ({
      id: violation.id,
      impact: violation.impact,
      nodes: violation.nodes.map((node) => node.target.join(' ') + ': ' + node.failureSummary.replace(/\s+/g, ' ')),
    }));
  }, scope || null);
  return violations.filter((violation) => BLOCKING.includes(violation.impact))
    .flatMap((violation) => violation.nodes.map((node) => `${violation.id} (${violation.impact}) ${node}`));
}

const TEMPLATE_CUBE = 'vid1786983898876_wd26m68f3';
const TEMPLATE_RECTANGLE = 'vid1786984298283_3016h3r7k';
const rowOf = (vid) => `#elementList .item[data-vid="${vid}"]`;

// The import or export menu, opened from its entry of the main menu.
function subMenu(kind) {
  return {
    name: `the ${kind} menu`,
    scope: ['#wydropdown'],
    reach: async (page) => {
      await page.click('#menubar button[title="Menü"]');
      await page.click(`#mainmenu li[onclick*="${kind}Menu"]`);
    },
    // The first Escape closes the submenu, the second the main menu.
    leave: async (page) => {
      await page.keyboard.press('Escape');
      await page.keyboard.press('Escape');
    },
  };
}

// Each screen is reached from the one before it; `leave` undoes what only that screen needs.
const SCREENS = [
  { name: 'a row open', reach: (page) => page.click(`${rowOf(TEMPLATE_CUBE)} .head .title`) },
  { name: 'the main menu', scope: ['#menubar'], reach: (page) => page.click('#menubar button[title="Menü"]'), leave: (page) => page.keyboard.press('Escape') },
  subMenu('import'),
  subMenu('export'),
  { name: 'the add menu', scope: ['#addmenu'], reach: (page) => page.click('#menubar button[title="Element hinzufügen"]'), leave: (page) => page.keyboard.press('Escape') },
  { name: 'the options menu', scope: ['#bottombar'], reach: (page) => page.click('#bottombar a[onclick*="toggleOptMenu"]'), leave: (page) => page.keyboard.press('Escape') },
  {
    name: 'a formula keypad',
    scope: ['.expression-keypad', `${rowOf(TEMPLATE_CUBE)} .subpanel[data-sub="size"]`],
    reach: async (page) => {
      await page.dblclick(`${rowOf(TEMPLATE_CUBE)} .param:has([data-key="size.x"]) label`);
      await page.locator('.expression-keypad').waitFor();
    },
  },
  {
    name: 'the 2D editor',
    scope: ['.left-pane', rowOf(TEMPLATE_RECTANGLE)],
    reach: async (page) => {
      await page.click(`${rowOf(TEMPLATE_RECTANGLE)} .head .title`);
      await page.waitForFunction(() => QUVO3D.editor2d._state.open && !QUVO3D.editor2d._state.loading);
    },
  },
  {
    name: 'a notice',
    scope: ['#quvo-notice-box'],
    reach: async (page) => {
      const chooser = page.waitForEvent('filechooser');
      await page.click('#menubar button[title="Menü"]');
      await page.click('#mainmenu li[onclick*="importMenu"]');
      await page.click('#wydropdown li:nth-child(1)');
      await (await chooser).setFiles({ name: 'leer.stl', mimeType: 'application/octet-stream', buffer: Buffer.from('keine STL') });
      await page.locator('#quvo-notice-box').waitFor();
    },
    leave: (page) => page.click('#quvo-notice-box .quvo-notice-close'),
  },
  {
    name: 'the preview',
    scope: ['#preview-panel', '#menubar'],
    reach: async (page) => {
      await page.click('#menubar button[title="Menü"]');
      await page.click('#mainmenu li[onclick*="preview.toggle"]');
      await page.locator('#preview-list').waitFor();
    },
  },
];

for (const theme of ['light', 'gray', 'dark']) {
  test(`the ${theme} theme has no serious or critical finding and a focus ring that shows on any main screen`, async () => {
    const page = await session.newPage();
    await leaveOutStartupViews(page);
    await page.goto(`${session.url}index.html#theme=${theme}`);
    await waitForStart(page);
    await page.addScriptTag({ content: AXE_SOURCE });
    const found = [];
    for (const screen of SCREENS) {
      await screen.reach(page);
      for (const line of await findings(page, screen.scope)) found.push(`${screen.name}: ${line}`);
      for (const line of await ringFaults(page, screen.scope, { grounds: GROUNDS })) found.push(`${screen.name}: ${line}`);
      if (screen.leave) await screen.leave(page);
    }
    assert.equal(await page.evaluate(() => QUVO3D.ui.getTheme()), theme);
    assert.deepEqual(found, []);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}
