// The QR export as a user does it: "QR-Code" clicked in the export menu shows the project as a code
// on the screen, which an independent decoder (jsQR) reads from the overlay's canvas as it is; the
// modules are sharp squares; a click or Escape closes it; the menu offers the code only when it fits
// the window.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import jsQR from 'jsqr';
import { openBrowser } from '../../support/browser.mjs';
import { projectOf, openProject } from '../menu/menu-page.mjs';
import { SMALL, qrEncoder, largestProject, exportEntries, showCode, rootText } from './qr-page.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

test('the code on screen holds the project, in sharp square modules, and closes on a click or Escape', async () => {
  const page = await openProject(session, SMALL);
  const pixels = await showCode(page);
  const read = jsQR(pixels.data, pixels.width, pixels.height);
  assert.ok(read, 'the overlay is read at its full size');
  assert.equal(read.data, await rootText(page));
  // 1440 x 900: (900 - 48) / (S + 8) pixels per module, and the outer corner of a finder is dark.
  const moduleSize = Math.floor(852 / (read.version * 4 + 25));
  assert.equal(pixels.width, moduleSize * (read.version * 4 + 25));
  const corner = (4 * moduleSize * pixels.width + 4 * moduleSize) * 4;
  assert.deepEqual([...pixels.data.subarray(corner, corner + 3)], [0, 0, 0], 'no rounded corners');
  assert.equal(await page.textContent('.quvo-qr-overlay div'), 'Klein');
  assert.equal(await page.locator('#mainmenu').isVisible(), false);

  await page.evaluate(() => {
    window.keysSeen = 0;
    document.addEventListener('keydown', () => { window.keysSeen++; });
  });
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('.quvo-qr-overlay').count(), 0);
  assert.equal(await page.evaluate(() => window.keysSeen), 0, 'Escape stops at the overlay');
  await page.keyboard.press('a');
  assert.equal(await page.evaluate(() => window.keysSeen), 1, 'and its listener is gone with it');

  await showCode(page);
  await page.mouse.click(20, 20);
  assert.equal(await page.locator('.quvo-qr-overlay').count(), 0);
  assert.equal(await page.locator('#mainmenu').isVisible(), false);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the menu offers the code only when it fits the window with modules of 3 pixels', async () => {
  const large = largestProject();
  assert.equal(qrEncoder.versionForBytes(Buffer.byteLength(JSON.stringify(large))), 40);
  const tooLarge = { ...large, name: 'Gross'.repeat(20) };
  for (const [name, project, viewport, offered] of [
    ['version 40 at 603 pixels', large, { width: 800, height: 603 }, true],
    ['version 40 at 602 pixels', large, { width: 602, height: 800 }, false],
    ['version 1 in a small window', projectOf([], { name: 'a' }), { width: 400, height: 300 }, true],
    ['more than 2953 bytes', tooLarge, { width: 1440, height: 900 }, false],
  ]) {
    const page = await openProject(session, project, { viewport });
    assert.equal((await exportEntries(page)).includes('QR-Code'), offered, name);
    await page.close();
  }
});
