// The assembled page's shell: the head in order (character set, viewport, title, the 64 × 64 icon,
// the no-translation hint, the five style sheets), and a body that holds only the mount element
// and the scripts.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import zlib from 'node:zlib';
import { JSDOM } from 'jsdom';
import { pageHtml } from '../../support/page.mjs';
import { iconPixels } from '../../../tools/make-page-icon.mjs';

const { document } = new JSDOM(pageHtml()).window;

test('the head holds the document settings, the icon and five style sheets in order', () => {
  const head = [...document.head.children];
  const describe = (element) => {
    if (element.tagName === 'META') return element.hasAttribute('charset') ? 'charset' : element.getAttribute('name');
    return element.tagName.toLowerCase() + (element.id ? '#' + element.id : '');
  };
  assert.deepEqual(head.map(describe), [
    'charset', 'viewport', 'title', 'link', 'google',
    'style#theme-styles', 'style#ui-styles', 'style#panel-styles', 'style#keypad-styles', 'style#colorinput-styles',
  ]);
  assert.equal(head[0].getAttribute('charset'), 'UTF-8');
  assert.equal(head[1].getAttribute('content'), 'width=device-width, initial-scale=1.0, maximum-scale=1.0, user-scalable=no, viewport-fit=cover');
  assert.equal(document.title, 'ZARNI3D');
  assert.equal(head[4].getAttribute('content'), 'notranslate');
  for (const style of head.slice(5)) assert.ok(style.textContent.trim().length > 0, style.id);
});

// The pixels of a PNG made by tools/make-page-icon.mjs (8-bit RGBA, no filter on any row).
function decodePng(bytes) {
  assert.equal(bytes.subarray(1, 4).toString('ascii'), 'PNG');
  let at = 8;
  let width = 0;
  let height = 0;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.subarray(at + 4, at + 8).toString('ascii');
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.deepEqual([body[8], body[9]], [8, 6], 'RGBA, 8 bits per channel');
    }
    if (type === 'IDAT') data.push(body);
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const rows = [];
  for (let y = 0; y < height; y++) {
    assert.equal(raw[y * (width * 4 + 1)], 0);
    rows.push(raw.subarray(y * (width * 4 + 1) + 1, (y + 1) * (width * 4 + 1)));
  }
  return { width, height, pixels: Buffer.concat(rows) };
}

test('the icon is a 64 × 64 PNG data address drawn by tools/make-page-icon.mjs', () => {
  const link = document.head.querySelector('link[rel="icon"]');
  const href = link.getAttribute('href');
  assert.match(href, /^data:image\/png;base64,/);
  const { width, height, pixels } = decodePng(Buffer.from(href.split(',')[1], 'base64'));
  assert.deepEqual([width, height], [64, 64]);
  assert.ok(pixels.equals(iconPixels()), 'the page carries the current drawing; run node tools/make-page-icon.mjs');
});

test('the body is not translated and holds only the mount element before its scripts', () => {
  assert.equal(document.body.getAttribute('translate'), 'no');
  const [mount, ...rest] = [...document.body.children];
  assert.equal(mount.outerHTML, '<div id="app"></div>');
  assert.ok(rest.length > 0);
  assert.deepEqual([...new Set(rest.map((element) => element.tagName))], ['SCRIPT']);
});
