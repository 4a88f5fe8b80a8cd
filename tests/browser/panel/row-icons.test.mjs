// The icons of the rows' heads as a user sees them, in each of the three themes: the type icon and
// the eye (open, and shut once clicked) are painted in the head's text colour with the shapes of
// their drawings. Each is set against librsvg's raster of the same drawing: the screenshot's ink
// (how far each pixel has gone from the head's background towards the text colour) lies where the
// raster's opacity lies. A row names its icon's key only (rows share their icons' pictures); the
// drawings are read from the page's icon table, and the eye's are written out here.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openBrowser } from '../../support/browser.mjs';
import { readRgbaPng, rasterOpacity } from '../../support/svg-raster.mjs';
import { objectOf, projectOf, openProject, row } from './panel-page.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

const PROJECT = projectOf([
  objectOf('cube', 'vidCube', { name: 'Würfel' }),
  objectOf('sphere', 'vidBall', { name: 'Kugel' }),
]);

// [r, g, b] of a CSS colour text "rgb(…)" / "rgba(…)".
const channels = (text) => text.match(/[\d.]+/g).slice(0, 3).map(Number);

// Per pixel of the screenshot, how far it has gone from `ground` towards `ink` (0..1).
function inkOf(png, ground, ink) {
  const { width, height, rgba } = readRgbaPng(png);
  const span = ink.map((value, c) => value - ground[c]);
  const length = span.reduce((sum, value) => sum + value * value, 0);
  const share = new Float64Array(width * height);
  for (let i = 0; i < share.length; i++) {
    const along = span.reduce((sum, value, c) => sum + (rgba[4 * i + c] - ground[c]) * value, 0) / length;
    share[i] = Math.min(1, Math.max(0, along));
  }
  return { width, height, share };
}

// How well two pictures of opacity agree: the shared part of their ink against the whole of it.
function overlap(a, b) {
  let shared = 0;
  let either = 0;
  for (let i = 0; i < a.length; i++) {
    shared += Math.min(a[i], b[i]);
    either += Math.max(a[i], b[i]);
  }
  return either === 0 ? 0 : shared / either;
}

// The mark of a head part: its drawing (as the page paints it), the text colour and the background.
async function markOf(page, vid, part) {
  return page.evaluate(({ vid, part }) => {
    const holder = document.querySelector(`#elementList .item[data-vid="${vid}"] > .head ${part}`);
    const mark = holder.querySelector('.icon-mark');
    const key = mark.getAttribute('data-icon');
    let ground = holder;
    while (ground && /rgba\(0, 0, 0, 0\)|transparent/.test(getComputedStyle(ground).backgroundColor)) ground = ground.parentElement;
    return {
      key,
      drawing: QUVO3D.icon(key),
      color: getComputedStyle(mark).backgroundColor,
      ground: getComputedStyle(ground || document.body).backgroundColor,
    };
  }, { vid, part });
}

// The eye's drawing, as its markup holds it (a mark only names its key).
const EYE = {
  eyeOpen: '<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2"><path d="M1 12s4-8 11-8 11 8 11 8-4 8-11 8-11-8-11-8z"/><circle cx="12" cy="12" r="3"/></svg>',
  eyeShut: '<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2"><circle cx="12" cy="12" r="3"/></svg>',
};

// The drawing placed in a frame of whole pixels as the page paints its box: rows stand at fractions
// of a pixel, and their pictures are painted from the nearest whole one.
function placed(drawing, box, frame) {
  const inner = drawing.replace(/^<svg\b([^>]*)>/, (start, attributes) =>
    `<svg x="${Math.round(box.x) - frame.x}" y="${Math.round(box.y) - frame.y}" width="${box.width}" height="${box.height}"` +
    `${attributes.replace(/\s(width|height)="[^"]*"/g, '')}>`);
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${frame.width}" height="${frame.height}">${inner}</svg>`;
}

async function checkMark(page, vid, part, expectedKey, theme) {
  const mark = await markOf(page, vid, part);
  assert.equal(mark.key, expectedKey);
  const box = await row(page, vid).locator(`.head ${part} .icon-mark`).boundingBox();
  const x = Math.floor(box.x);
  const y = Math.floor(box.y);
  const frame = { x, y, width: Math.ceil(box.x + box.width) - x, height: Math.ceil(box.y + box.height) - y };
  const png = await page.screenshot({ clip: frame, animations: 'disabled', caret: 'hide' });
  const shot = inkOf(png, channels(mark.ground), channels(mark.color));
  const reference = rasterOpacity(placed(EYE[mark.key] || mark.drawing, box, frame), shot.width, shot.height);
  const agreement = overlap(shot.share, reference);
  const what = `${theme}: ${vid}'s ${mark.key} (${Math.round(box.width)}×${Math.round(box.height)} px, ink ${mark.color} on ${mark.ground})`;
  assert.ok(agreement > 0.75, `${what} agrees with its drawing by ${agreement.toFixed(2)}`);
}

for (const theme of ['light', 'gray', 'dark']) {
  test(`in the ${theme} theme the heads show their type icons and eyes in the text colour`, async () => {
    const page = await openProject(session, PROJECT, { fragment: `&theme=${theme}` });
    assert.equal(await page.evaluate(() => QUVO3D.ui.getTheme()), theme);
    await checkMark(page, 'vidCube', '.type-icon', 'cube', theme);
    await checkMark(page, 'vidBall', '.type-icon', 'sphere', theme);
    await checkMark(page, 'vidCube', '.visibility-icon', 'eyeOpen', theme);
    await row(page, 'vidCube').locator('.head .visibility-icon').click();
    await page.waitForFunction(() => document.querySelector('#elementList .item[data-vid="vidCube"] .visibility-icon').getAttribute('data-visible') === 'false');
    await checkMark(page, 'vidCube', '.visibility-icon', 'eyeShut', theme);
    await page.close();
  });
}
