// The QR scan as users do it: one shows a project as a code (the export menu's "QR-Code"), another
// holds a camera to it, clicks "QR-Code scannen" in the import menu and the project opens. The
// camera is Chromium's fake capture device playing a picture of the overlay's canvas: in a 4K frame,
// which the scanner crops and scales down, for the largest version. Texts that are no project are
// refused and the open project stays; a refused camera shows its message until a click; without a
// camera the menu has no entry.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import jsQR from 'jsqr';
import { openBrowser } from '../../support/browser.mjs';
import { FAKE_CAMERA_ARGS, writeFrame } from '../../support/fake-camera.mjs';
import { symbolPixels } from '../../support/qr-pixels.mjs';
import { openProject, openMenuEntry, openDocument, rowVids, collectAlerts, waitFor, ENTRY } from '../menu/menu-page.mjs';
import { SMALL, qrEncoder, largestProject, showCode, rootText } from './qr-page.mjs';

const SCAN_VIEW = '.quvo-qr-scan';

let session;
let cameraSession;
before(async () => {
  session = await openBrowser();
  cameraSession = await openBrowser({ args: FAKE_CAMERA_ARGS });
});
after(async () => {
  if (session) await session.close();
  if (cameraSession) await cameraSession.close();
});

// Opens a page with the project `open` whose camera shows `picture` in a frame of `frame` pixels,
// each picture pixel `scale` camera pixels, and clicks the scan entry.
async function scanWith(picture, { frame = { width: 640, height: 480 }, scale = 1, open = SMALL } = {}) {
  writeFrame(frame, picture, scale);
  const page = await openProject(cameraSession, open);
  await page.context().grantPermissions(['camera']);
  const alerts = collectAlerts(page);
  await page.waitForFunction(() => QUVO3Daddons.scan_qr.status === 'ready');
  await openMenuEntry(page, ENTRY.import);
  assert.equal(await page.locator('#wydropdown li').last().textContent(), 'QR-Code scannen');
  await page.click('#wydropdown li:text-is("QR-Code scannen")');
  return { page, alerts };
}

test('a camera held to the largest code opens its project', async () => {
  const shown = await openProject(session, largestProject());
  const pixels = await showCode(shown);
  const expected = await rootText(shown);
  assert.equal(jsQR(pixels.data, pixels.width, pixels.height).version, 40);
  await shown.close();

  // A 4K camera sees the code at twice the screen's size: the scanner analyses the middle 2160
  // pixels at 1080.
  const { page, alerts } = await scanWith(pixels, { frame: { width: 3840, height: 2160 }, scale: 2 });
  await waitFor(async () => (await page.textContent('#appBrand')) === 'Gross', 'the scanned project');
  assert.equal(await page.locator(SCAN_VIEW).count(), 0, 'the view closes');
  assert.equal(JSON.stringify(await openDocument(page)), expected);
  await waitFor(async () => (await rowVids(page)).length === 2, 'the rebuilt rows');
  assert.deepEqual(await rowVids(page), ['vidP', 'vidA']);
  assert.deepEqual(alerts, []);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a scanned text that is no project is refused and the open project stays', async (t) => {
  for (const [name, text, reason] of [
    ['a web address', 'https://example.org/teil', 'keine Projektdatei'],
    ['a record without objects', '{"name":"Fremd"}', 'keine Projektdatei'],
    ['a list', '[{"objects":[]}]', 'keine Projektdatei'],
    ['a project cut short', '{"name":"Teil","objects":[{"vid":', 'die Datei ist abgeschnitten oder beschädigt'],
  ]) {
    await t.test(name, async () => {
      const symbol = qrEncoder.encode(new TextEncoder().encode(text));
      const { page, alerts } = await scanWith(symbolPixels(symbol, 6));
      const before = await rootText(page);
      await waitFor(async () => alerts.length > 0, 'the alert');
      assert.equal(alerts[0], `Der gescannte QR-Code enthaelt kein gueltiges Projekt (${reason}).`);
      assert.equal(await page.locator(SCAN_VIEW).count(), 0);
      assert.equal(await rootText(page), before);
      assert.equal(await page.textContent('#appBrand'), 'Klein');
      await page.close();
    });
  }
});

test('a refused camera shows why and waits for a click; without a camera there is no entry', async () => {
  // The camera shows a white picture; its permission is never granted.
  writeFrame({ width: 640, height: 480 }, { data: new Uint8ClampedArray(4).fill(255), width: 1, height: 1 });
  const page = await openProject(cameraSession, SMALL);
  await page.waitForFunction(() => QUVO3Daddons.scan_qr.status === 'ready');
  await openMenuEntry(page, ENTRY.import);
  await page.click('#wydropdown li:text-is("QR-Code scannen")');
  const hint = page.locator(`${SCAN_VIEW} div`);
  await waitFor(async () => (await hint.textContent()) !== 'QR-Code in die Kamera halten - klicken oder ESC bricht ab', 'the refusal');
  assert.equal(await hint.textContent(), 'Kamerazugriff verweigert - klicken zum Schliessen.');
  assert.equal(await page.locator(`${SCAN_VIEW} video`).isVisible(), false);
  await page.mouse.click(700, 400);
  assert.equal(await page.locator(SCAN_VIEW).count(), 0);
  await page.close();

  // A device that has a microphone but no camera.
  const microphoneOnly = {
    url: session.url,
    async newPage(options) {
      const created = await session.newPage(options);
      await created.addInitScript(() => {
        navigator.mediaDevices.enumerateDevices = async () => [{ kind: 'audioinput', deviceId: 'm', label: '', groupId: '' }];
      });
      return created;
    },
  };
  const plain = await openProject(microphoneOnly, SMALL);
  await plain.waitForFunction(() => QUVO3Daddons.scan_qr.status === 'ready');
  await openMenuEntry(plain, ENTRY.import);
  const entries = await plain.$$eval('#wydropdown li', (items) => items.map((item) => item.textContent));
  assert.deepEqual(entries.slice(0, 3), ['STL', 'ZARNI', 'SVG']);
  assert.equal(entries.length, 4, 'the core\'s entries only');
  await plain.close();
});
