// The options menu of the bottom bar in Chromium, used with the mouse and keyboard: the start theme
// by the hour and by the fragment, the theme button's cycle, the auto-centring switch and its
// fragment key, the colour setter, full screen with the view's resize after each change, the reset
// of all options, and the centring of the active row in the object list.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openBrowser } from '../../support/browser.mjs';
import { objectOf, projectOf, openProject, row } from '../panel/panel-page.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

const PROJECT = projectOf([objectOf('cube', 'vidA'), objectOf('sphere', 'vidB')]);
const UTC = { timezoneId: 'UTC' };
const at = (hourMinute) => new Date(`2026-03-02T${hourMinute}:00Z`);

const fragment = (page) => page.evaluate(() => window.location.hash);
const text = (page, id) => page.locator(`#${id}`).textContent();
const theme = (page) => page.evaluate(() => QUVO3D.ui.getTheme());
// The profile's texts of the auto-centre button.
const centreTexts = (page) => page.evaluate(() => ({
  on: QUVO3D.ui.localeText('optMenu.autoCenterActiveOn', 'An'), off: QUVO3D.ui.localeText('optMenu.autoCenterActiveOff', 'Aus'),
}));

async function openOptions(page) {
  await page.locator('#bottombar a[onclick*="toggleOptMenu"]').click();
  await page.locator('#opt-dropdown').waitFor({ state: 'visible' });
}

test('the start theme comes from the hour unless the fragment names one', async (t) => {
  // Every hour's theme is a table of the Node tests; here the page's own clock and fragment.
  const cases = [
    { time: '08:59', theme: 'light' }, { time: '20:00', key: 'gray', theme: 'gray' }, { time: '12:00', key: 'blue', theme: 'gray' },
    { time: '05:59', key: 'dark', theme: 'dark' },
  ];
  for (const c of cases) {
    await t.test(`${c.time}${c.key ? ` with theme=${c.key}` : ''}`, async () => {
      const page = await openProject(session, PROJECT, { time: at(c.time), context: UTC, fragment: c.key ? `&theme=${c.key}` : '' });
      assert.equal(await theme(page), c.theme);
      const classes = await page.evaluate(() => [...document.body.classList].filter((name) => name.endsWith('-mode')));
      assert.deepEqual(classes, { light: [], gray: ['gray-mode'], dark: ['dark-mode'] }[c.theme]);
      assert.equal(await page.evaluate(() => QUVO3D.threem._view.theme), c.theme, 'the 3D view follows');
      assert.equal(await text(page, 'opt-theme-btn'), { light: 'Grau', gray: 'Dunkel', dark: 'Hell' }[c.theme]);
      assert.equal(await text(page, 'theme-toggle-btn'), 'ZARNI3D');
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }
});

test('three presses of the theme button return to light and keep it in the fragment; Escape closes the menu', async () => {
  const page = await openProject(session, PROJECT, { time: at('07:30'), context: UTC });
  await openOptions(page);
  const seen = [];
  for (let press = 0; press < 3; press++) {
    await page.locator('#opt-theme-btn').click();
    seen.push([await theme(page), await text(page, 'opt-theme-btn')]);
  }
  assert.deepEqual(seen, [['gray', 'Dunkel'], ['dark', 'Hell'], ['light', 'Grau']]);
  assert.equal(await page.evaluate(() => QUVO3D.hash.get('theme')), 'light');
  await page.keyboard.press('Escape');
  await page.locator('#opt-dropdown').waitFor({ state: 'hidden' });
  await page.locator('#theme-toggle-btn').click();
  assert.equal(await theme(page), 'gray', 'the bottom bar\'s brand link is a theme button too');
  assert.equal(await page.evaluate(() => QUVO3D.hash.get('theme')), 'gray');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('auto-centring starts off only for the key "0", without writing the fragment; its button switches and keeps it', async (t) => {
  for (const [key, on] of [['0', false], ['ja', true]]) {
    await t.test(`autocenterActive=${key}`, async () => {
      const start = key === null ? '' : `&autocenterActive=${key}`;
      const page = await openProject(session, PROJECT, { fragment: start });
      const texts = await centreTexts(page);
      assert.equal(await page.evaluate(() => QUVO3D.ui.autoCenterActive), on);
      assert.equal(await text(page, 'opt-autocenter-btn'), on ? texts.on : texts.off);
      assert.equal(await fragment(page), `#url=fixture.zarni${start}`, 'the start wrote nothing');
      await openOptions(page);
      await page.locator('#opt-autocenter-btn').click();
      assert.equal(await page.evaluate(() => QUVO3D.ui.autoCenterActive), !on);
      assert.equal(await text(page, 'opt-autocenter-btn'), on ? texts.off : texts.on);
      assert.equal(await page.evaluate(() => QUVO3D.hash.get('autocenterActive')), on ? '0' : '1');
      await page.close();
    });
  }
});

test('the colour setter button shows and hides the setter; the key "1" shows it at start', async () => {
  const page = await openProject(session, PROJECT);
  const shown = () => page.locator('#pagecolorsetter').isVisible();
  assert.equal(await shown(), false);
  await openOptions(page);
  await page.locator('#opt-pagecolorsetter-btn').click();
  assert.equal(await shown(), true);
  assert.equal(await text(page, 'opt-pagecolorsetter-btn'), 'An');
  assert.equal(await page.evaluate(() => QUVO3D.hash.get('pagecolorsetter')), '1');
  await page.locator('#opt-pagecolorsetter-btn').click();
  assert.equal(await shown(), false);
  assert.equal(await text(page, 'opt-pagecolorsetter-btn'), 'Aus');
  assert.equal(await page.evaluate(() => QUVO3D.hash.get('pagecolorsetter')), '0');
  await page.close();

  const started = await openProject(session, PROJECT, { fragment: '&pagecolorsetter=1' });
  assert.equal(await started.locator('#pagecolorsetter').isVisible(), true);
  assert.equal(await text(started, 'opt-pagecolorsetter-btn'), 'An');
  await started.close();
});

test('the reset brings every option back, empties the fragment, refreshes the panel and keeps auto-centring', async () => {
  const start = '&theme=dark&rendermode=wireframe&lights=off&grid=0&autorotate=1&rotationspeed=10&order=oldest' +
    '&pagecolorsetter=1&autocenterActive=0';
  const page = await openProject(session, PROJECT, { time: at('12:00'), context: UTC, fragment: start });
  const state = () => page.evaluate(() => {
    const view = QUVO3D.threem._view;
    const value = (id) => document.getElementById(id).value;
    return {
      theme: QUVO3D.ui.getTheme(), renderMode: view.renderMode, renderSelect: value('opt-render-mode'),
      lights: view.lightRotation.mode, grid: view.gridVisible, rotating: view.autoRotating,
      rotateButton: document.getElementById('opt-camera-rotate-btn').textContent, speed: value('opt-camera-rotate-speed'),
      order: QUVO3D.ui.objectOrder, orderSelect: value('opt-object-order'),
      colorSetter: document.getElementById('pagecolorsetter').style.display,
      colorButton: document.getElementById('opt-pagecolorsetter-btn').textContent,
      autoCenter: QUVO3D.ui.autoCenterActive, autoCenterButton: document.getElementById('opt-autocenter-btn').textContent,
    };
  });
  assert.deepEqual(await state(), {
    theme: 'dark', renderMode: 'wireframe', renderSelect: 'wireframe', lights: 'off', grid: false, rotating: true,
    rotateButton: 'Stop', speed: '10', order: 'oldest', orderSelect: 'oldest', colorSetter: 'block', colorButton: 'An',
    autoCenter: false, autoCenterButton: (await centreTexts(page)).off,
  }, 'the fragment was applied at start');
  await page.evaluate(() => { document.querySelector('#elementList .item').dataset.before = 'yes'; });

  await openOptions(page);
  await page.locator('#opt-reset-row button').click();
  assert.equal(await fragment(page), '');
  assert.deepEqual(await state(), {
    theme: 'gray', renderMode: 'matcapauto', renderSelect: 'matcapauto', lights: 'circular', grid: true, rotating: false,
    rotateButton: 'Start', speed: '6', order: 'newest', orderSelect: 'newest', colorSetter: 'none', colorButton: 'Aus',
    autoCenter: false, autoCenterButton: (await centreTexts(page)).off,
  });
  assert.equal(await page.locator('#elementList .item[data-before]').count(), 0, 'the rows were built anew');
  assert.deepEqual(await page.locator('#elementList .item').evaluateAll((rows) => rows.map((item) => item.dataset.vid)), ['vidB', 'vidA']);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the full-screen button enters and leaves full screen and resizes the view 100 ms after each change', async () => {
  const page = await openProject(session, PROJECT);
  await page.evaluate(() => {
    window.resizes = [];
    window.changes = [];
    const kept = QUVO3D.threem.handleResize;
    QUVO3D.threem.handleResize = function () {
      window.resizes.push(performance.now());
      return kept.apply(this, arguments);
    };
    document.addEventListener('fullscreenchange', () => window.changes.push(performance.now()));
  });
  await openOptions(page);
  for (const entered of [true, false]) {
    const count = entered ? 1 : 2;
    await page.locator('#opt-fullscreen-btn').click({ noWaitAfter: true });
    await page.waitForFunction((n) => window.resizes.length >= n && window.changes.length >= n, count);
    assert.equal(await page.evaluate(() => document.fullscreenElement !== null), entered);
    const { resizes, changes } = await page.evaluate(() => ({ resizes: window.resizes.slice(), changes: window.changes.slice() }));
    assert.ok(resizes[count - 1] - changes[count - 1] >= 99, 'the resize waits 100 ms after the change');
    if (!entered) break;
    if (!(await page.locator('#opt-fullscreen-btn').isVisible())) await openOptions(page);
  }
  await page.waitForTimeout(300);
  assert.equal(await page.evaluate(() => window.resizes.length), 2, 'one resize per change, no listener left over');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('an opened row is centred in the list\'s visible band, and not while centring is off', async () => {
  const cubes = Array.from({ length: 16 }, (_, index) => objectOf('cube', `vid${String(index).padStart(2, '0')}`, { name: `Würfel ${index}` }));
  const page = await openProject(session, projectOf(cubes), { viewport: { width: 1200, height: 600 } });
  const placement = (vid) => page.evaluate((id) => {
    const scroller = document.querySelector('.right-pane .scroll');
    const box = scroller.getBoundingClientRect();
    const header = document.querySelector('.menuback-wrap').getBoundingClientRect();
    const bottom = document.getElementById('bottombar').getBoundingClientRect();
    const top = Math.max(box.top, header.bottom);
    const end = Math.min(box.bottom, bottom.top);
    const rect = document.querySelector(`#elementList .item[data-vid="${id}"]`).getBoundingClientRect();
    return { offset: rect.top + rect.height / 2 - (top + end) / 2, scrollTop: scroller.scrollTop };
  }, vid);
  const settled = async () => {
    let last = null;
    for (;;) {
      await page.waitForTimeout(250);
      const now = await page.evaluate(() => document.querySelector('.right-pane .scroll').scrollTop);
      if (now === last) return;
      last = now;
    }
  };

  await row(page, 'vid04').locator('.head .title').click();
  await settled();
  assert.ok(Math.abs((await placement('vid04')).offset) <= 2, 'the row stands in the middle of the band');

  await openOptions(page);
  await page.locator('#opt-autocenter-btn').click();
  await page.keyboard.press('Escape');
  await row(page, 'vid08').locator('.head .title').scrollIntoViewIfNeeded();
  const before = (await placement('vid08')).scrollTop;
  await row(page, 'vid08').locator('.head .title').click();
  await settled();
  assert.equal((await placement('vid08')).scrollTop, before, 'with centring off the list stays');
  assert.deepEqual(page.errors, []);
  await page.close();
});
