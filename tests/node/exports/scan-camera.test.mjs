// The QR scan addon's decisions that need no camera: the part of a frame it analyses (the centred
// square at the camera's own resolution, scaled down only beyond a bound), and the camera probe that
// decides whether the import menu offers the scan, for each way a browser answers.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { REPO_DIR, loadBlocksInWindow, plain } from '../../support/page.mjs';
import { wrapBlock } from '../../../tools/assemble-page.mjs';

const ADDON_SOURCE = wrapBlock(fs.readFileSync(path.join(REPO_DIR, 'app/tuvel/addons/scan_qr/init.js'), 'utf8'));

test('a frame is analysed in its centred square, at its own resolution up to 1080 pixels', async () => {
  const window = await loadBlocksInWindow(['scan-qr-frame']);
  const region = (width, height) => plain(window.QUVO3D.qrScanFrame.analysedRegion(width, height));
  for (const [width, height, expected] of [
    [1920, 1080, { x: 420, y: 0, side: 1080, width: 1080, height: 1080 }],
    [1280, 720, { x: 280, y: 0, side: 720, width: 720, height: 720 }],
    [320, 240, { x: 40, y: 0, side: 240, width: 240, height: 240 }],
    [1080, 1920, { x: 0, y: 420, side: 1080, width: 1080, height: 1080 }],
    [3840, 2160, { x: 840, y: 0, side: 2160, width: 1080, height: 1080 }],
    [641, 480, { x: 80, y: 0, side: 480, width: 480, height: 480 }],
    [1, 1, { x: 0, y: 0, side: 1, width: 1, height: 1 }],
    [0, 480, null],
    [640, 0, null],
  ]) {
    assert.deepEqual(region(width, height), expected, `${width} x ${height}`);
  }
});

// The addon in a window whose camera interface is `mediaDevices` (undefined: none at all).
async function probed({ secure = true, mediaDevices }) {
  const window = await loadBlocksInWindow(['quvo-utils', 'quvo-addonhost', 'scan-qr-frame'], {
    beforeBlocks(window) {
      Object.defineProperty(window, 'isSecureContext', { value: secure, configurable: true });
      Object.defineProperty(window.navigator, 'mediaDevices', { value: mediaDevices, configurable: true });
      window.jsQR = () => null;
    },
  });
  const QUVO3D = window.QUVO3D;
  QUVO3D.doc = {};
  QUVO3D.ui = { dropdown: (anchor, lists) => { window.shown = lists[0].map((entry) => entry.key); } };
  QUVO3D.menu = { importMenu: () => QUVO3D.ui.dropdown(null, [[{ key: 'STL' }]]) };
  window.eval(ADDON_SOURCE);
  const record = window.QUVO3Daddons.scan_qr;
  assert.equal(record.status, 'loading');
  assert.equal(record.hasCamera, null);
  QUVO3D.menu.importMenu();
  assert.deepEqual(plain(window.shown), ['STL'], 'no entry before the probe has answered');
  while (record.status === 'loading') await new Promise((resolve) => setTimeout(resolve, 5));
  QUVO3D.menu.importMenu();
  return { hasCamera: record.hasCamera, entries: plain(window.shown), jsQRLeft: 'jsQR' in window };
}

const camera = { kind: 'videoinput', deviceId: 'c' };
const microphone = { kind: 'audioinput', deviceId: 'm' };
const devices = (enumerateDevices) => ({ getUserMedia() {}, ...(enumerateDevices ? { enumerateDevices } : {}) });

test('the camera probe decides the import menu entry', async (t) => {
  for (const [name, setting, expected] of [
    ['a camera in the device list', { mediaDevices: devices(async () => [microphone, camera]) }, true],
    ['an empty device list (no permission yet)', { mediaDevices: devices(async () => []) }, true],
    ['devices but no camera', { mediaDevices: devices(async () => [microphone]) }, false],
    ['a failed enumeration', { mediaDevices: devices(async () => { throw new Error('nein'); }) }, true],
    ['no enumeration at all', { mediaDevices: devices(null) }, true],
    ['an enumeration that throws at once', { mediaDevices: devices(() => { throw new Error('kaputt'); }) }, false],
    ['no camera interface', { mediaDevices: undefined }, false],
    ['an interface without getUserMedia', { mediaDevices: { enumerateDevices: async () => [camera] } }, false],
    ['a page that is no secure context', { secure: false, mediaDevices: devices(async () => [camera]) }, false],
  ]) {
    await t.test(name, async () => {
      const result = await probed(setting);
      assert.equal(result.hasCamera, expected);
      assert.deepEqual(result.entries, expected ? ['STL', 'QR-Code scannen'] : ['STL']);
      assert.equal(result.jsQRLeft, false, 'the library global is taken away');
    });
  }
});

test('closing the view while the camera is still being asked for releases the late stream at once', async (t) => {
  for (const [name, closeView] of [
    ['Escape', (window) => window.document.dispatchEvent(new window.KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))],
    ['a click', (window) => window.document.querySelector('.quvo-qr-scan').click()],
  ]) {
    await t.test(name, async () => {
      let grant;
      const stopped = [];
      const stream = { getTracks: () => [{ stop: () => stopped.push('video') }] };
      const window = await loadBlocksInWindow(['quvo-utils', 'quvo-addonhost', 'scan-qr-frame'], {
        beforeBlocks(window) {
          Object.defineProperty(window.navigator, 'mediaDevices', {
            value: { getUserMedia: () => new Promise((resolve) => { grant = resolve; }), enumerateDevices: async () => [] },
            configurable: true,
          });
          window.jsQR = () => null;
        },
      });
      Object.assign(window.QUVO3D, { doc: {}, menu: {}, ui: { dropdown() {} } });
      window.eval(ADDON_SOURCE);
      window.QUVO3D.menu.importQR(window.document.body);
      assert.equal(window.document.querySelectorAll('.quvo-qr-scan').length, 1);
      let reachedPage = false;
      window.document.addEventListener('keydown', () => { reachedPage = true; });
      closeView(window);
      assert.equal(window.document.querySelectorAll('.quvo-qr-scan').length, 0);
      assert.equal(reachedPage, false, 'the key stays with the view');
      grant(stream);
      await new Promise((resolve) => setTimeout(resolve, 0));
      assert.deepEqual(stopped, ['video']);
    });
  }
});
