// The touch number pad in Chromium on a touch screen: a double tap on a number field opens it, taps
// on its keys type into the field and commit every complete number at once, closing settles the
// field, the click a browser sends after a tap does not press a key twice, and each field's values
// reach its own owner. A tap beside the pad, Escape, or the focus moved on from the keyboard close it
// as its close key does, and no key reaches the field afterwards. On a wide window double taps do
// nothing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openBrowser } from '../../support/browser.mjs';
import { objectOf, projectOf, openProject, row, storedObject, recordTraffic } from './panel-page.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

const TABLET = { width: 800, height: 900 };
const PROJECT = projectOf([
  objectOf('parameter', 'vidP', { name: 'Anzahl', value: { value: 0, min: 0, max: 100 } }),
  objectOf('parameter', 'vidQ', { name: 'Fünf', value: { value: 5, min: 0, max: 100 } }),
]);

const valueField = (page, vid) => row(page, vid).locator('input.obj-input[data-key="value.value"]');
const display = (page) => page.locator('.numpad-display');
const storedValue = (page, vid) => storedObject(page, vid).then((o) => o.value.value);

async function centre(locator) {
  await locator.scrollIntoViewIfNeeded();
  const box = await locator.boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

async function tap(page, locator, dx = 0) {
  const point = await centre(locator);
  await page.touchscreen.tap(point.x + dx, point.y);
}

async function tapKeys(page, ...keys) {
  for (const key of keys) await tap(page, page.locator(`.numpad-key[data-key="${key}"]`));
}

async function openRow(page, vid) {
  await tap(page, row(page, vid).locator('.head .title'));
  await valueField(page, vid).waitFor();
}

async function doubleTap(page, field) {
  await page.clock.fastForward(1000);
  await tap(page, field);
  await tap(page, field);
  await display(page).waitFor();
}

test('typing by touch commits each complete number; the trailing point shows but is not committed', async () => {
  const page = await openProject(session, PROJECT, { viewport: TABLET, touch: true, clock: true });
  const traffic = await recordTraffic(page);
  await openRow(page, 'vidP');
  const field = valueField(page, 'vidP');
  assert.equal(await field.getAttribute('readonly'), '', 'number fields are read-only on a touch screen');
  await doubleTap(page, field);
  assert.equal(await display(page).textContent(), '0');
  assert.deepEqual(await page.locator('.numpad-key').allTextContents(),
    ['7', '8', '9', '←', '4', '5', '6', 'C', '1', '2', '3', '+/-', '.', '0', 'OK', '✕']);

  await traffic.clear();
  const shown = [];
  for (const key of ['1', '2', '.', '5']) {
    await tapKeys(page, key);
    shown.push(await display(page).textContent());
  }
  assert.deepEqual(shown, ['1', '12', '12.', '12.5']);
  assert.deepEqual((await traffic.changes()).map((change) => change.value), ['1', '12', '12.5']);
  assert.strictEqual(await storedValue(page, 'vidP'), 12.5);

  await tapKeys(page, 'ok');
  assert.equal(await page.locator('.numpad-backdrop').count(), 0);
  assert.equal(await field.inputValue(), '12.5');
  assert.strictEqual(await storedValue(page, 'vidP'), 12.5);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the second tap opens the pad only within 350 ms and 24 px of the first', async () => {
  const page = await openProject(session, PROJECT, { viewport: TABLET, touch: true, clock: true });
  await openRow(page, 'vidQ');
  const field = valueField(page, 'vidQ');
  const open = () => page.locator('.numpad-backdrop').count();

  await page.clock.fastForward(1000);
  await tap(page, field);
  await page.clock.fastForward(350);
  await tap(page, field);
  assert.equal(await open(), 0, '350 ms apart');
  await page.clock.fastForward(349);
  await tap(page, field);
  assert.equal(await open(), 1, 'a third tap 349 ms after the second pairs with it');
  // A tap on the dimmed page closes the pad and leaves the field as it was.
  await page.touchscreen.tap(400, 20);
  assert.equal(await open(), 0);
  assert.equal(await field.inputValue(), '5');

  await page.clock.fastForward(1000);
  await tap(page, field, -24);
  await tap(page, field, 0);
  assert.equal(await open(), 0, '24 px apart');
  await tap(page, field, 23);
  assert.equal(await open(), 1, '23 px apart');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('keys on their edges: a lone point, the sign, clear, and the click after a tap', async () => {
  const page = await openProject(session, PROJECT, { viewport: TABLET, touch: true, clock: true });
  const traffic = await recordTraffic(page);
  await openRow(page, 'vidQ');
  const field = valueField(page, 'vidQ');

  await doubleTap(page, field);
  await tapKeys(page, 'sign');
  assert.equal(await display(page).textContent(), '-5');
  assert.strictEqual(await storedValue(page, 'vidQ'), -5, '+/- on 5 commits -5');
  await tapKeys(page, 'clear');
  assert.equal(await display(page).textContent(), '0', 'an empty buffer shows 0');
  await tapKeys(page, 'sign');
  assert.equal(await display(page).textContent(), '-');
  await tapKeys(page, 'ok');
  assert.equal(await field.inputValue(), '-5', 'clear and OK leave the last committed value');
  assert.strictEqual(await storedValue(page, 'vidQ'), -5);

  await doubleTap(page, field);
  await tapKeys(page, 'clear', '.');
  assert.equal(await display(page).textContent(), '0.');
  await traffic.clear();
  await tapKeys(page, 'close');
  assert.equal(await field.inputValue(), '0', 'closing on "0." writes 0');
  assert.deepEqual((await traffic.changes()).map((change) => change.value), ['0']);
  assert.strictEqual(await storedValue(page, 'vidQ'), 0);

  await doubleTap(page, field);
  await tapKeys(page, '7');
  const seven = page.locator('.numpad-key[data-key="7"]');
  const point = await centre(seven);
  await page.mouse.click(point.x, point.y);
  assert.equal(await display(page).textContent(), '7', 'a click right after a tap is the tap itself');
  await page.clock.fastForward(600);
  await page.mouse.click(point.x, point.y);
  assert.equal(await display(page).textContent(), '77', 'a click 600 ms later presses the key');
  await tapKeys(page, 'ok');
  assert.strictEqual(await storedValue(page, 'vidQ'), 77);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("values go to the field's own owner: the preview, a part value, or the panel's commit", async () => {
  const page = await openProject(session, PROJECT, { viewport: TABLET, touch: true, clock: true });
  await page.evaluate(() => {
    window.received = [];
    QUVO3D.panel.preview = Object.assign(QUVO3D.panel.preview || {}, {
      onSliderChange: (input) => window.received.push(['preview', input.value]),
    });
    QUVO3D.panel.object.updatePartvalue = (input) => window.received.push(['partvalue', input.value]);
    for (const handler of ['QUVO3D.panel.preview.onSliderChange(this)', 'QUVO3D.panel.object.updatePartvalue(this)']) {
      const input = document.createElement('input');
      input.type = 'number';
      input.readOnly = true;
      input.value = '1';
      input.className = 'owner-probe';
      input.setAttribute('oninput', handler);
      input.setAttribute('ontouchend', 'QUVO3D.numpad.handleTouchEnd(this, event)');
      input.style.cssText = 'position:fixed;left:20px;width:120px;height:40px;top:' + (20 + 60 * document.querySelectorAll('.owner-probe').length) + 'px';
      document.body.appendChild(input);
    }
  });
  const probes = page.locator('.owner-probe');
  for (let i = 0; i < 2; i++) {
    await doubleTap(page, probes.nth(i));
    await tapKeys(page, '4', 'ok');
  }
  assert.deepEqual(await page.evaluate(() => window.received), [['preview', '14'], ['partvalue', '14']]);
  assert.equal((await storedObject(page, 'vidP')).value.value, 0, 'the document is not touched');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('on a wide window a double tap leaves the field alone', async () => {
  const page = await openProject(session, PROJECT, { touch: true, clock: true });
  await openRow(page, 'vidQ');
  const field = valueField(page, 'vidQ');
  assert.equal(await field.getAttribute('readonly'), null);
  await page.clock.fastForward(1000);
  await tap(page, field);
  await tap(page, field);
  assert.equal(await page.locator('.numpad-backdrop').count(), 0);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the pad closes once the user leaves it: a tap beside it, Escape, or Tab to a control behind it', async () => {
  const page = await openProject(session, PROJECT, { viewport: TABLET, touch: true, clock: true });
  await openRow(page, 'vidP');
  const field = valueField(page, 'vidP');
  const backdrop = page.locator('.numpad-backdrop');
  for (const leave of ['tap beside', 'Escape', 'Tab']) {
    await doubleTap(page, field);
    await tapKeys(page, 'clear', '4', '.');
    if (leave === 'tap beside') await page.touchscreen.tap(10, 10);
    else await page.keyboard.press(leave);
    assert.equal(await backdrop.count(), 0, `${leave} closes the pad`);
    assert.equal(await field.inputValue(), '4', `${leave}: the field holds the settled value`);
    assert.strictEqual(await storedValue(page, 'vidP'), 4);
    // Keys after the pad has gone do not reach the field it served.
    await page.keyboard.press('7');
    assert.strictEqual(await storedValue(page, 'vidP'), 4);
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});
