// The page's style sheets in Chromium: the panel width clamp at three window sizes, the portrait
// layout, the themes against custom properties on the root element, and that nothing animates, on
// the page's own layout with fixture rows in the object list. A screenshot per theme is kept with
// the test output.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { leaveOutStartupViews, openBrowser, waitForStart } from '../../support/browser.mjs';
import { testOutputPath } from '../../support/page.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

// Fills the object list with fourteen rows, the first active and the second last active.
function fillObjectList() {
  const row = (n, active) => `<li class="item${active ? ' ' + active : ''}" data-vid="v${n}" data-type="cube">
      <div class="head"><div class="visibility-icon">${QUVO3D.icon('visible')}</div><div class="type-icon">${QUVO3D.icon('cube')}</div>
      <div class="title">Würfel ${n}</div><div class="edit-icon">${QUVO3D.icon('sketch')}</div>
      <div class="color-icon" data-color="color" style="background:#5ffa05ff"></div></div>
      <div class="body"><div class="body-inner"><div class="main-params"><div class="param label-left"><label>Name</label>
      <input type="text" class="input param-input" value="Würfel ${n}"></div></div>
      <div class="icon-row"><button class="i-btn x-btn">${QUVO3D.icon('close')}</button><button class="i-btn marked">${QUVO3D.icon('scaley')}</button>
      <button class="i-btn">${QUVO3D.icon('move')}</button><button class="i-btn">${QUVO3D.icon('color')}</button></div>
      <div class="sub-params"><div class="subpanel" data-sub="size">
      <div class="param label-left"><span class="param-icon">${QUVO3D.icon('x')}</span>
      <div class="obj-input-buttons-left"><span>+10</span><span>-10</span></div><input type="number" class="input param-input obj-input" value="20">
      <div class="obj-input-buttons"><span>+</span><span>-</span></div></div>
      <div class="param label-left bool-input-container"><label class="bool-label-row"><span class="bool-label-text">${QUVO3D.icon('keepRatio')}</span>
      <div class="toggle-switch-track"><input type="checkbox" class="toggle-input" checked><span class="toggle-switch-thumb"></span></div></label></div>
      </div><div class="subpanel" data-sub="color">${QUVO3D.colorinput.generate('color.color', '#5ffa05ff', 'Farbe', 'v' + n)}</div>
      </div></div></div></li>`;
  document.getElementById('elementList').innerHTML =
    `${row(3, 'active')}${row(2, 'lastactive')}${Array.from({ length: 12 }, (_, i) => row(i + 4)).join('')}`;
}

async function openAt(width, height) {
  const page = await session.newPage({ viewport: { width, height } });
  await leaveOutStartupViews(page);
  await page.goto(session.url + 'index.html');
  await waitForStart(page);
  // The start theme depends on the hour; the styles are measured in the light theme.
  await page.evaluate(() => QUVO3D.ui.applyTheme('light'));
  await page.evaluate(fillObjectList);
  return page;
}

function boxes() {
  const box = (selector) => {
    const rect = document.querySelector(selector).getBoundingClientRect();
    return { left: rect.left, top: rect.top, width: rect.width, height: rect.height };
  };
  return { left: box('.left-pane'), right: box('.right-pane'), bottombar: box('#bottombar') };
}

test('the panel is 32 % of the window between 320 and 430 px, 40 % in landscape windows up to 1100 px', async (t) => {
  const cases = [
    { width: 1440, height: 900, panel: 430 },
    { width: 1200, height: 800, panel: 384 },
    { width: 900, height: 600, panel: 360 },
    { width: 700, height: 500, panel: 320 },
  ];
  for (const c of cases) {
    await t.test(`${c.width} × ${c.height}`, async () => {
      const page = await openAt(c.width, c.height);
      const { left, right, bottombar } = await page.evaluate(boxes);
      assert.equal(right.width, c.panel);
      assert.equal(right.left, c.width - c.panel, 'the panel sits at the right edge');
      assert.equal(left.width, c.width - c.panel, 'the 3D pane takes the rest');
      assert.equal(left.height, c.height);
      assert.equal(bottombar.width, c.panel, 'the bottom bar has the panel\'s width');
      assert.equal(bottombar.top + bottombar.height, c.height, 'and sits at the window\'s bottom');
      assert.deepEqual(page.errors, []);
      await page.context().close();
    });
  }
});

test('in portrait the 3D pane is a square on top, the panel below, and the page scrolls', async () => {
  const page = await openAt(390, 844);
  const { left, right, bottombar } = await page.evaluate(boxes);
  assert.deepEqual([left.left, left.top, left.width, left.height], [0, 0, 390, 390]);
  assert.equal(right.width, 390);
  assert.equal(right.top, 390);
  assert.ok(bottombar.width >= 390);
  const app = await page.evaluate(() => {
    const element = document.querySelector('.app');
    const before = element.scrollTop;
    element.scrollTop = 500;
    return { clientHeight: element.clientHeight, scrollHeight: element.scrollHeight, before, after: element.scrollTop,
      glow: getComputedStyle(document.querySelector('.right-pane')).boxShadow,
      iconBg: getComputedStyle(document.body).getPropertyValue('--icon-bg').trim() };
  });
  assert.equal(app.clientHeight, 844);
  assert.ok(app.scrollHeight > 844, 'the content is taller than the window');
  assert.equal(app.before, 0);
  assert.equal(app.after, 500, 'it scrolls vertically');
  assert.equal(app.iconBg, '#6bcdef');
  assert.match(app.glow, /^rgb\(107, 205, 239\) 0px 0px 5px/, 'the glow is drawn in --icon-bg');
  await page.screenshot({ path: testOutputPath('page-styles-portrait.png') });
  await page.context().close();
});

test('themes: the body classes win over custom properties on the root element', async (t) => {
  const page = await openAt(1200, 800);
  const accent = (theme) => page.evaluate((theme) => {
    document.body.classList.toggle('gray-mode', theme === 'gray');
    document.body.classList.toggle('dark-mode', theme === 'dark');
    document.documentElement.style.setProperty('--ui-accent', '#ff0000');
    const row = getComputedStyle(document.querySelector('.item.active'));
    return {
      root: getComputedStyle(document.documentElement).getPropertyValue('--ui-accent').trim(),
      bar: row.borderLeftColor,
      text: getComputedStyle(document.body).color,
    };
  }, theme);
  const cases = [
    { theme: 'light', bar: 'rgb(255, 0, 0)', text: 'rgb(29, 29, 31)' },
    { theme: 'gray', bar: 'rgb(0, 113, 227)', text: 'rgb(44, 44, 46)' },
    { theme: 'dark', bar: 'rgba(10, 255, 173, 0.49)', text: 'rgb(229, 229, 231)' },
  ];
  for (const c of cases) {
    await t.test(c.theme, async () => {
      const seen = await accent(c.theme);
      assert.equal(seen.root, '#ff0000', 'the 3D view still reads the root element\'s value');
      assert.equal(seen.bar, c.bar);
      assert.equal(seen.text, c.text);
      await page.evaluate(() => document.documentElement.style.removeProperty('--ui-accent'));
      await page.screenshot({ path: testOutputPath(`page-styles-${c.theme}.png`) });
    });
  }
  await page.context().close();
});

test('nothing animates: declared transitions and animations are switched off', async () => {
  const page = await openAt(1200, 800);
  const seen = await page.evaluate(() => {
    const flash = document.querySelector('.item.active .color-icon');
    flash.classList.add('quvo3d-color-flash');
    const thumb = getComputedStyle(document.querySelector('.toggle-switch-thumb'));
    const flashStyle = getComputedStyle(flash);
    return { animation: flashStyle.animationName, thumbTransition: thumb.transitionDuration, thumbLeft: thumb.left,
      animations: document.getAnimations().length };
  });
  assert.equal(seen.animation, 'none');
  assert.equal(seen.thumbTransition, '0s');
  assert.equal(seen.thumbLeft, '74px', 'a checked toggle shows its thumb at the right end at once');
  assert.equal(seen.animations, 0);
  await page.context().close();
});
