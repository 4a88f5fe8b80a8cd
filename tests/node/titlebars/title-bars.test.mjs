// The title-bar and link-hiding addons in a jsdom window with a faked user agent and a fake shell:
// which environment gets which bar and the cursor rule, the bars' content and label, what their
// controls call, the close button in full screen, the footer links removed wherever they appear,
// and a second run of the scripts adding nothing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { REPO_DIR, loadBlocksInWindow, plain } from '../../support/page.mjs';
import { wrapBlock } from '../../../tools/assemble-page.mjs';

const addonFile = (file) => wrapBlock(fs.readFileSync(path.join(REPO_DIR, 'app/tuvel/addons', file), 'utf8'));
// In page order.
const SCRIPTS = ['UI_wintitlebar/bar-parts.js', 'UI_wintitlebar/init.js', 'UI_hidelinks/init.js', 'UI_andtitlebar/init.js'].map(addonFile);
const WINDOWS = 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Edg/120.0';
const LINUX = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)';
const ANDROID = 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Mobile';
const ICON = 'data:image/png;base64,iVBORw0KGgo=';
const settle = async () => {
  for (let i = 0; i < 5; i++) await new Promise((resolve) => setImmediate(resolve));
};

async function openPage({ userAgent = LINUX, withShell = true, buildName = 'tuvel', icon = ICON, windowFails = false, invoke } = {}) {
  const calls = [];
  const errors = [];
  const shell = {
    core: {
      invoke: invoke || ((name, args) => {
        calls.push([name, args]);
        return Promise.resolve(null);
      }),
    },
    window: {
      getCurrentWindow() {
        if (windowFails) throw new Error('kein Fenster');
        const call = (name) => () => {
          calls.push([name]);
          return Promise.reject(new Error('refused'));
        };
        return { close: call('close'), minimize: call('minimize'), toggleMaximize: call('toggleMaximize'), startDragging: call('startDragging') };
      },
    },
  };
  const head = icon === null ? '' : `<link rel="icon" type="image/png" href="${icon}">`;
  const window = await loadBlocksInWindow([], {
    html: `<!DOCTYPE html><html><head>${head}</head><body><div class="panel"><div class="panel-links"><a>Hersteller</a></div></div></body></html>`,
    beforeBlocks(w) {
      Object.defineProperty(w.navigator, 'userAgent', { value: userAgent, configurable: true });
      if (buildName !== null) w.QUVO3D_buildName = buildName;
      w.console.error = (...parts) => errors.push(parts.map(String).join(' '));
      if (withShell) w.__RAVIK__ = shell;
    },
  });
  const runScripts = () => SCRIPTS.forEach((source) => window.eval(source));
  runScripts();
  const document = window.document;
  const statuses = () => Object.fromEntries(['UI_wintitlebar', 'UI_hidelinks', 'UI_andtitlebar'].map((name) => [name, window.QUVO3Daddons[name].status]));
  return { window, document, calls, errors, statuses, runScripts };
}

test('each environment gets its own bar and cursor rule', async (t) => {
  const cases = [
    { what: 'a plain browser', withShell: false, statuses: ['inactive', 'inactive'], cursor: false, bars: [] },
    { what: 'the shell on Windows', userAgent: WINDOWS, statuses: ['active', 'inactive'], cursor: true, bars: ['quvo-wintitlebar'] },
    { what: 'the shell on Linux', userAgent: LINUX, statuses: ['inactive', 'inactive'], cursor: true, bars: [] },
    { what: 'the shell on Android', userAgent: ANDROID, statuses: ['inactive', 'active'], cursor: false, bars: ['quvo-andtitlebar'] },
    { what: 'Windows without a current window', userAgent: WINDOWS, windowFails: true, statuses: ['inactive', 'inactive'], cursor: true, bars: [] },
  ];
  for (const c of cases) {
    await t.test(c.what, async () => {
      const page = await openPage(c);
      assert.deepEqual(page.statuses(), { UI_wintitlebar: c.statuses[0], UI_hidelinks: 'active', UI_andtitlebar: c.statuses[1] });
      const cursor = page.document.getElementById('quvo-wintitlebar-cursor');
      assert.equal(!!cursor, c.cursor);
      if (cursor) {
        assert.equal(cursor.parentNode, page.document.head);
        assert.equal(cursor.textContent, 'body :not(input):not(textarea):not([contenteditable]){cursor:default!important}');
      }
      assert.deepEqual([...page.document.querySelectorAll('[id$="titlebar"]')].map((bar) => bar.id), c.bars);
      assert.equal(page.document.querySelectorAll('.panel-links').length, 0, 'the footer links are gone everywhere');
    });
  }
});

const content = (bar) => [...bar.children].map((child) => ({
  tag: child.tagName.toLowerCase(),
  className: child.className,
  title: child.title,
  text: child.textContent,
  image: child.querySelector('img') ? child.querySelector('img').getAttribute('src') : null,
}));

test('the Windows bar: its controls, label and icon', async (t) => {
  const page = await openPage({ userAgent: WINDOWS });
  const bar = page.document.getElementById('quvo-wintitlebar');
  assert.equal(bar.parentNode, page.document.body);
  assert.equal(bar.previousElementSibling.tagName, 'STYLE', 'its style sheet comes just before it');
  assert.match(bar.previousElementSibling.textContent, /#quvo-wintitlebar\{position:fixed;top:0;left:0;height:28px;width:calc\(100% - clamp\(320px,32vw,430px\)\);z-index:9998;/);
  assert.deepEqual(content(bar), [
    { tag: 'button', className: 'quvo-wt-close', title: 'Schließen', text: '✕', image: null },
    { tag: 'button', className: 'quvo-wt-icon', title: 'Minimieren', text: '', image: ICON },
    { tag: 'button', className: 'quvo-wt-name', title: 'Vollbild umschalten', text: 'ZARNI3D tuvel', image: null },
    { tag: 'div', className: 'quvo-wt-drag', title: '', text: '', image: null },
  ]);
  const image = bar.querySelector('img');
  assert.deepEqual([image.alt, image.width, image.height, image.draggable], ['', 16, 16, false]);

  await t.test('labels of other builds', async () => {
    for (const [buildName, label] of [['web', 'ZARNI3D'], [null, 'ZARNI3D'], ['', 'ZARNI3D'], ['pro', 'ZARNI3D pro']]) {
      const other = await openPage({ userAgent: WINDOWS, buildName });
      assert.equal(other.document.querySelector('.quvo-wt-name').textContent, label, String(buildName));
    }
  });
  await t.test('a page without an icon', async () => {
    for (const userAgent of [WINDOWS, ANDROID]) {
      const other = await openPage({ userAgent, icon: null });
      assert.equal(other.document.querySelector('[class$="-icon"]').textContent, '–');
    }
    const empty = await openPage({ userAgent: WINDOWS, icon: '' });
    assert.equal(empty.document.querySelector('.quvo-wt-icon').textContent, '–');
  });
});

test('the Windows bar\'s controls call the window, and their failures stay quiet', async () => {
  const page = await openPage({ userAgent: WINDOWS });
  const { window, document } = page;
  const press = (element, init) => element.dispatchEvent(new window.MouseEvent('mousedown', { bubbles: true, cancelable: true, ...init }));
  document.querySelector('.quvo-wt-close').click();
  document.querySelector('.quvo-wt-icon').click();
  const drag = document.querySelector('.quvo-wt-drag');
  const notPrevented = press(drag, { button: 0, detail: 1 });
  press(drag, { button: 0, detail: 2 });
  press(drag, { button: 1, detail: 1 });
  press(drag, { button: 2, detail: 1 });
  await settle();
  assert.deepEqual(page.calls, [['close'], ['minimize'], ['startDragging'], ['toggleMaximize']]);
  assert.equal(notPrevented, false, 'a drag selects no text');
  assert.deepEqual(page.errors, []);
});

test('the name button switches full screen, and the close button hides meanwhile', async (t) => {
  await t.test('through the page\'s own switch', async () => {
    const page = await openPage({ userAgent: WINDOWS });
    let toggles = 0;
    page.window.QUVO3D.ui = { toggleFullscreen: () => toggles++ };
    page.document.querySelector('.quvo-wt-name').click();
    assert.equal(toggles, 1);
  });
  await t.test('through the document when the page has none', async () => {
    const page = await openPage({ userAgent: WINDOWS });
    const { window, document } = page;
    let element = null;
    Object.defineProperty(document, 'fullscreenElement', { get: () => element, configurable: true });
    const requests = [];
    document.documentElement.requestFullscreen = () => {
      requests.push('enter');
      return Promise.reject(new Error('not allowed'));
    };
    document.exitFullscreen = () => {
      requests.push('exit');
      return Promise.resolve();
    };
    const name = document.querySelector('.quvo-wt-name');
    const close = document.querySelector('.quvo-wt-close');
    name.click();
    await settle();
    element = document.documentElement;
    document.dispatchEvent(new window.Event('fullscreenchange'));
    assert.equal(close.style.display, 'none');
    name.click();
    element = null;
    document.dispatchEvent(new window.Event('fullscreenchange'));
    assert.equal(close.style.display, '');
    assert.deepEqual(requests, ['enter', 'exit']);
    await settle();
  });
});

test('the Android bar calls the program\'s commands and logs their failures', async () => {
  let fail = false;
  const calls = [];
  const page = await openPage({
    userAgent: ANDROID,
    invoke: (name, args) => {
      calls.push([name, args]);
      if (fail === 'throw') throw new Error('weg');
      return fail ? Promise.reject('nicht da') : Promise.resolve(false);
    },
  });
  const bar = page.document.getElementById('quvo-andtitlebar');
  assert.deepEqual(content(bar), [
    { tag: 'button', className: 'quvo-at-icon', title: 'Minimieren', text: '', image: ICON },
    { tag: 'button', className: 'quvo-at-name', title: 'Split-Screen umschalten', text: 'ZARNI3D tuvel', image: null },
  ]);
  const style = bar.previousElementSibling.textContent;
  assert.match(style, /#quvo-andtitlebar\{[^}]*pointer-events:none\}/);
  assert.match(style, /#quvo-andtitlebar button:active\{/);
  assert.doesNotMatch(style, /:hover|quvo-at-close|drag/);
  page.document.querySelector('.quvo-at-icon').click();
  fail = true;
  page.document.querySelector('.quvo-at-name').click();
  fail = 'throw';
  page.document.querySelector('.quvo-at-icon').click();
  await settle();
  assert.deepEqual(plain(calls), [['android_app_to_background', {}], ['android_toggle_split_screen', {}], ['android_app_to_background', {}]]);
  // The throw is logged at once, the rejection when it arrives.
  assert.deepEqual(page.errors, ['[UI_andtitlebar] android_app_to_background: Error: weg', '[UI_andtitlebar] android_toggle_split_screen: nicht da']);
});

test('footer links inserted later are removed at once, at any depth', async () => {
  const page = await openPage({ withShell: false });
  const { document } = page;
  const panel = document.querySelector('.panel');
  const links = () => document.querySelectorAll('.panel-links').length;
  const alone = document.createElement('div');
  alone.className = 'panel-links';
  panel.appendChild(alone);
  const tree = document.createElement('section');
  tree.innerHTML = '<div><p>Text</p><div class="x panel-links"><a>1</a></div></div><div class="panel-links"></div>';
  panel.appendChild(tree);
  panel.appendChild(document.createTextNode('nur Text'));
  await settle();
  assert.equal(links(), 0);
  assert.equal(tree.querySelector('p').textContent, 'Text', 'the rest of an inserted subtree stays');
  assert.match(panel.textContent, /nur Text/);
});

test('a second run of the scripts adds nothing', async () => {
  for (const userAgent of [WINDOWS, ANDROID]) {
    const page = await openPage({ userAgent });
    const observer = page.window.QUVO3Daddons.UI_hidelinks._observer;
    assert.ok(observer);
    page.runScripts();
    assert.equal(page.document.querySelectorAll('[id$="titlebar"]').length, 1);
    assert.equal(page.document.querySelectorAll('#quvo-wintitlebar-cursor').length, userAgent === WINDOWS ? 1 : 0);
    assert.equal(page.document.querySelectorAll('style').length, userAgent === WINDOWS ? 2 : 1);
    assert.equal(page.window.QUVO3Daddons.UI_hidelinks._observer, observer);
    assert.equal(page.statuses()[userAgent === WINDOWS ? 'UI_wintitlebar' : 'UI_andtitlebar'], 'active');
  }
});
