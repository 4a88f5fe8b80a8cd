// The floating menu placer in a real browser: placement below or above its anchor, clamping to the
// viewport, and the clicks and keys that close it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { leaveOutStartupViews, openBrowser } from '../../support/browser.mjs';

let session;
let page;

before(async () => {
  session = await openBrowser();
  page = await session.newPage({ viewport: { width: 800, height: 600 } });
  await leaveOutStartupViews(page);
  await page.goto(session.url + 'index.html');
});
after(async () => session && session.close());

// Places a 100 x 80 menu (or the given width) beside a 40 x 20 anchor at (left, top).
async function openMenu({ left, top, width = 100, placement }) {
  return page.evaluate(async ({ left, top, width, placement }) => {
    document.querySelectorAll('.fixture').forEach((node) => node.remove());
    const anchor = document.createElement('button');
    anchor.className = 'fixture';
    anchor.id = 'anchor';
    anchor.style.cssText = `position:fixed;left:${left}px;top:${top}px;width:40px;height:20px;padding:0;border:0`;
    const menu = document.createElement('div');
    menu.className = 'fixture';
    menu.id = 'menu';
    menu.style.cssText = `width:${width}px;height:80px;display:none`;
    document.body.append(anchor, menu);
    window.closedCount = 0;
    window.handle = QUVO3D.utils.openFloatingMenu(menu, anchor, { placement, onClose: () => window.closedCount++ });
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const rect = menu.getBoundingClientRect();
    return { left: rect.left, top: rect.top, width: rect.width, display: getComputedStyle(menu).display };
  }, { left, top, width, placement });
}

test('placement follows the anchor and stays inside the viewport', async (t) => {
  const cases = [
    { name: 'below the anchor', at: { left: 100, top: 100 }, expect: { left: 100, top: 124 } },
    { name: 'flips above near the bottom edge', at: { left: 100, top: 560 }, expect: { left: 100, top: 476 } },
    { name: 'sticks to the bottom pad when neither fits', at: { left: 100, top: 60, width: 100 }, menuHeight: 80, expect: { left: 100, top: 84 } },
    { name: 'aligned with the anchor\'s right edge', at: { left: 300, top: 100, placement: 'below-end' }, expect: { left: 240, top: 124 } },
    { name: 'centred', at: { left: 300, top: 100, placement: 'below-center' }, expect: { left: 270, top: 124 } },
    { name: 'above', at: { left: 300, top: 300, placement: 'above-center' }, expect: { left: 270, top: 216 } },
    { name: 'clamped at the right edge', at: { left: 760, top: 100 }, expect: { left: 694, top: 124 } },
    { name: 'clamped at the left edge', at: { left: 0, top: 100, placement: 'below-center' }, expect: { left: 6, top: 124 } },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const rect = await openMenu(c.at);
      assert.equal(rect.display, 'block');
      assert.equal(rect.left, c.expect.left);
      assert.equal(rect.top, c.expect.top);
      await page.evaluate(() => window.handle.close());
    });
  }
});

test('a menu with no room above or below sticks to the bottom pad', async () => {
  await page.setViewportSize({ width: 800, height: 120 });
  const rect = await openMenu({ left: 100, top: 60 });
  assert.equal(rect.top, 34); // 120 - 6 - 80
  await page.evaluate(() => window.handle.close());
  await page.setViewportSize({ width: 800, height: 600 });
});

test('a menu wider than the viewport is narrowed to it less the pads', async () => {
  const rect = await openMenu({ left: 100, top: 100, width: 1000 });
  assert.equal(rect.width, 788);
  assert.equal(rect.left, 6);
  await page.evaluate(() => window.handle.close());
});

test('the opening click does not close it; an outside click and Escape do, once', async () => {
  // Opened from the anchor's own click handler: that same click must not count as outside.
  await page.evaluate(() => {
    document.querySelectorAll('.fixture').forEach((node) => node.remove());
    const anchor = document.createElement('button');
    anchor.className = 'fixture';
    anchor.id = 'anchor';
    anchor.textContent = 'open';
    anchor.style.cssText = 'position:fixed;left:100px;top:100px;width:40px;height:20px';
    const menu = document.createElement('div');
    menu.className = 'fixture';
    menu.id = 'menu';
    menu.style.cssText = 'width:100px;height:80px;display:none';
    document.body.append(anchor, menu);
    window.closedCount = 0;
    anchor.addEventListener('click', () => {
      window.handle = QUVO3D.utils.openFloatingMenu(menu, anchor, { onClose: () => window.closedCount++ });
    });
  });
  await page.click('#anchor');
  await page.waitForTimeout(50);
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('menu')).display), 'block');
  await page.click('#menu');
  await page.waitForTimeout(50);
  assert.equal(await page.evaluate(() => window.closedCount), 0, 'a click inside keeps it open');
  await page.mouse.click(600, 500);
  await page.waitForTimeout(50);
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('menu')).display), 'none');
  assert.equal(await page.evaluate(() => window.closedCount), 1);

  await openMenu({ left: 100, top: 100 });
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => window.closedCount), 1);
  await page.evaluate(() => window.handle.close());
  assert.equal(await page.evaluate(() => window.closedCount), 1, 'close runs once');
});

test('a menu whose anchor leaves the page closes at its next placement', async () => {
  await openMenu({ left: 100, top: 100 });
  await page.evaluate(async () => {
    document.getElementById('anchor').remove();
    window.handle.reposition();
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  });
  assert.equal(await page.evaluate(() => window.closedCount), 1);
  assert.equal(page.errors.length, 0, page.errors.join('\n'));
});
