// The colour widget and the page colour setter in Chromium: sliders and typed colours write the
// widget's own colour form and report it, the row's colour chip follows, and the setter applies
// fragment colours at start (only real colours) and replaces the fragment by its ten pairs.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { leaveOutStartupViews, openBrowser, waitForStart } from '../../support/browser.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

async function openPage(fragment = '') {
  const page = await session.newPage({ viewport: { width: 1200, height: 800 } });
  page.requests = [];
  page.on('request', (request) => page.requests.push(request.url()));
  await leaveOutStartupViews(page);
  await page.goto(session.url + 'index.html' + fragment);
  await waitForStart(page);
  return page;
}

// A widget in an object row whose callback records every value it is handed.
async function rowWithWidget(page, colour) {
  await page.evaluate((colour) => {
    window.reported = [];
    document.getElementById('app').innerHTML = `<ul id="elementList"><li class="item active" data-vid="v1">
      <div class="head"><div class="color-icon" data-color="color" style="background:${colour}"></div></div>
      <div class="body">${QUVO3D.colorinput.generate('color.color', colour, 'Farbe', 'v1', 'window.reported.push(this.value);')}</div>
    </li></ul>`;
  }, colour);
}

// Sets a slider (or types into the hex field) and fires its input event as a user's change would.
function change(page, id, value) {
  return page.evaluate(({ id, value }) => {
    const control = document.querySelector('.colorinput #' + id);
    control.value = value;
    control.dispatchEvent(new Event('input', { bubbles: true }));
    const widget = control.closest('.colorinput');
    const read = (name) => widget.querySelector('#' + name);
    return {
      hex: read('hex').value,
      reported: window.reported.slice(),
      sliders: ['light', 'hue', 'alpha', 'grey'].map((name) => Number(read(name).value)),
      lightBackground: read('light').style.background,
      chip: document.querySelector('.color-icon').style.background,
    };
  }, { id, value });
}

test('moving a slider writes the colour, reports it and recolours the row\'s chip', async () => {
  const page = await openPage();
  await rowWithWidget(page, '#123456');
  const seen = await change(page, 'light', '60');
  const expected = await page.evaluate(() => QUVO3D.colorinput.colorToHex(210, 60, 1, 65));
  assert.equal(seen.hex, expected);
  assert.deepEqual(seen.reported, [expected], 'the hex field\'s click runs the callback once');
  assert.match(seen.lightBackground, /hsl\(210, 65%, 50%\)|rgb\(/);
  assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('.color-icon')).backgroundColor),
    await page.evaluate((hex) => { const probe = document.createElement('i'); probe.style.color = hex; document.body.append(probe); return getComputedStyle(probe).color; }, expected));
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('alpha below 100 adds an alpha byte; grey at 100 gives a grey of the lightness', async () => {
  const page = await openPage();
  await rowWithWidget(page, '#0071e3');
  assert.equal((await change(page, 'alpha', '50')).hex, '#0073e680');
  assert.equal((await change(page, 'alpha', '100')).hex, '#0073e6');
  const grey = await change(page, 'grey', '100');
  assert.equal(grey.hex, '#737373', 'lightness 45 without saturation');
  await page.context().close();
});

test('a typed colour comes back in the widget\'s form without moving the sliders', async () => {
  const page = await openPage();
  await rowWithWidget(page, '#0071e3');
  const seen = await change(page, 'hex', '#ABC');
  const expected = await page.evaluate(() => { const c = QUVO3D.colorinput.hexToColor('#abc'); return QUVO3D.colorinput.colorToHex(c.h, c.l, c.a, c.s); });
  assert.equal(seen.hex, expected);
  assert.deepEqual(seen.sliders, [45, 210, 100, 0], 'the sliders keep the colour they were built with');
  // The handler's click reports once, then the field's own input handler reports again.
  assert.deepEqual(seen.reported, [expected, expected]);
  await page.context().close();
});

test('outside an object row the widget reports and touches no chip', async () => {
  const page = await openPage();
  await page.evaluate(() => {
    window.reported = [];
    document.getElementById('app').innerHTML = `<div class="color-icon" data-color="color"></div>` +
      QUVO3D.colorinput.generate('color.color', '#ff0000', '', 'v2', 'window.reported.push(this.value);');
  });
  const seen = await change(page, 'hue', '120');
  assert.equal(seen.hex, '#00ff00');
  assert.equal(seen.chip, '');
  await page.context().close();
});

test('the page colour setter lists the ten theme colours and rewrites the whole fragment', async () => {
  const page = await openPage('#theme=dark&url=projekt.zarni&preview');
  const items = await page.evaluate(() => {
    document.getElementById('app').innerHTML = '<div id="pagecolorsetter-list"></div>';
    QUVO3D.pagecolorsetter.init();
    return [...document.querySelectorAll('.pagecolorsetter-item')].map((item) => ({
      label: item.querySelector('.pagecolorsetter-label').textContent,
      key: item.querySelector('#hex').getAttribute('data-key'),
      value: item.querySelector('#hex').value,
    }));
  });
  assert.equal(items.length, 10);
  assert.deepEqual(items[0], { label: 'ui bg left', key: '--ui-bg-left', value: '#fff' });
  assert.deepEqual(items.map((item) => item.key.slice(2)), await page.evaluate(() => [...QUVO3D.hash.pageColorKeys]));

  const fragment = await page.evaluate(() => {
    const hue = document.querySelector('#hex[data-key="--ui-accent"]').closest('.colorinput').querySelector('#hue');
    hue.value = '0';
    hue.dispatchEvent(new Event('input', { bubbles: true }));
    return {
      hash: window.location.hash,
      root: document.documentElement.style.getPropertyValue('--ui-accent'),
      theme: QUVO3D.hash.get('theme'),
    };
  });
  assert.equal(fragment.root, '#e60000');
  assert.equal(fragment.theme, null, 'every other key is gone');
  assert.equal(fragment.hash, '#ui-bg-left=%23fff&ui-bg-right=%23fff&ui-border=%23d2d2d7&ui-accent=%23e60000&text-color=%231d1d1f' +
    '&bg-body=%23ffffff&element-bg=%23f7fafc&input-bg=%23ffffff&icon-bg=%236bcdef&icon-bg-sub=%23e3f4fa');
  await page.context().close();
});

test('at start the setter applies the fragment\'s colours, and only real colours', async () => {
  const evil = 'url(http://127.0.0.2:9/leak.png)';
  const page = await openPage('#ui-accent=%23ff0000&text-color=rgb(1%2C%202%2C%203)&ui-border=' + encodeURIComponent(evil) +
    '&bg-body=%E0%A4%A&theme=light&ui-bg-left=&element-bg=red=blue&unknown-var=%23123456');
  const root = await page.evaluate(() => {
    QUVO3D.pagecolorsetter.init();
    const style = document.documentElement.style;
    return Object.fromEntries(['--ui-accent', '--text-color', '--ui-border', '--bg-body', '--ui-bg-left', '--element-bg', '--unknown-var', '--theme']
      .map((name) => [name, style.getPropertyValue(name)]));
  });
  assert.deepEqual(root, {
    '--ui-accent': '#ff0000', '--text-color': 'rgb(1, 2, 3)', '--ui-border': '', '--bg-body': '', '--ui-bg-left': '',
    '--element-bg': 'red', '--unknown-var': '', '--theme': '',
  });
  // The light theme shows the fragment's colours; the refused address is never fetched.
  assert.equal(await page.evaluate(() => getComputedStyle(document.body).color), 'rgb(1, 2, 3)');
  assert.ok(!page.requests.some((url) => url.includes('leak.png')));
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
