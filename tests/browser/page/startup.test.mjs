// Page start-up in Chromium, served as `make run` serves it: the page boots without console errors
// into the full layout, leaves the first views to the geometry engine addon, which builds the
// template's visible objects (without the addon start-up asks for them itself, and a registered
// engine addon of any status stops that), opens a project named in the fragment or falls back to
// the template with one message; and the shell's list menu, rename and desktop test as a user meets
// them. After a normal boot the template's visible objects arrive in the 3D view through the
// engine. A screenshot of the started page is kept with the test output.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { openBrowser, waitForStart, withoutEngineAddon } from '../../support/browser.mjs';
import { REPO_DIR, testOutputPath } from '../../support/page.mjs';

const CONTRACT_IDS = ['app', 'elementList', 'three-container', 'mainmenu', 'appBrand', 'menubar', 'addmenu', 'addmenu-items',
  'docnav-bar', 'attachments-panel', 'attachments-list', 'preview-list', 'pagecolorsetter', 'pagecolorsetter-list',
  'wydropdown', 'opt-dropdown'];
const VISIBLE_TEMPLATE_OBJECTS = 19;

// The members of QUVO3D that the page's scripts call by name ("call('QUVO3D.async.requestView')"):
// the helper does nothing when its target is missing, so a renamed member would fall silent.
function membersCalledByName() {
  const targets = new Set();
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const file = path.join(dir, entry.name);
      if (entry.isDirectory()) { if (entry.name !== 'vendor') walk(file); } else if (entry.name.endsWith('.js')) {
        for (const match of fs.readFileSync(file, 'utf8').matchAll(/\b(?:call|callIfFunction)\('(QUVO3D\.[\w.]*\w)'/g)) targets.add(match[1]);
      }
    }
  };
  walk(path.join(REPO_DIR, 'app/tuvel'));
  return [...targets].sort();
}

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

// Records the view requests and auto-fits of start-up, in front of the generation queue and the 3D
// view when the page has them (they still run), in their place when it has not. Those the engine
// addon makes once its start has settled (its regeneration of the open tab) are not start-up's.
// The addon's regeneration line is a debug line, so the debug setting is on.
function recordViews() {
  window.localStorage.setItem('quvo3d.debug', '1');
  window.viewRequests = [];
  window.autoFits = 0;
  const byStartUp = () => {
    const addon = window.QUVO3Daddons && window.QUVO3Daddons.CSG_maniquvoinapp;
    return !addon || (addon.status !== 'ready' && addon.status !== 'failed');
  };
  // The 3D view's module is one of the scripts the page holds for after the layout's frame.
  const countAutoFits = () => {
    const view = (QUVO3D.threem = QUVO3D.threem || {});
    const keptFit = view.scheduleAutoFit;
    view.scheduleAutoFit = function () {
      if (byStartUp()) window.autoFits++;
      return typeof keptFit === 'function' ? keptFit.apply(this, arguments) : undefined;
    };
  };
  document.addEventListener('DOMContentLoaded', () => {
    const queue = (QUVO3D.async = QUVO3D.async || {});
    const keptRequest = queue.requestView;
    queue.requestView = function (documentValue, vid, resolution) {
      if (byStartUp()) window.viewRequests.push([vid, resolution]);
      return typeof keptRequest === 'function' ? keptRequest.apply(this, arguments) : undefined;
    };
    const held = QUVO3D.heldScripts;
    const runHeld = held.run;
    held.run = function () {
      runHeld.apply(this, arguments);
      countAutoFits();
    };
  });
}

async function startPage({ fragment = '', registry, routes = {}, withoutEngine = false } = {}) {
  const page = await session.newPage();
  page.said = [];
  page.on('console', (message) => page.said.push(message.text()));
  if (withoutEngine) {
    await page.route(session.url + 'index.html', async (route) => {
      const response = await route.fetch();
      await route.fulfill({ response, body: withoutEngineAddon(await response.text()) });
    });
  }
  page.alerts = [];
  page.on('dialog', (dialog) => { page.alerts.push(dialog.message()); dialog.accept(); });
  page.requests = [];
  page.on('request', (request) => page.requests.push(request.url()));
  for (const [address, body] of Object.entries(routes)) {
    await page.route(session.url + address, (route) => route.fulfill({ contentType: 'application/json', body }));
  }
  if (registry) await page.addInitScript((registry) => { window.QUVO3Daddons = registry; }, registry);
  await page.addInitScript(recordViews);
  await page.goto(session.url + 'index.html' + fragment);
  await waitForStart(page);
  return page;
}

const regenerated = (count) => `[CSG_maniquvoinapp] regeneriere ${count} Objekte im aktiven Tab mit Manifold-Engine`;

// Waits until the page has said the line (console messages arrive a little after the page said them).
async function said(page, line) {
  for (let waited = 0; !page.said.includes(line); waited += 100) {
    if (waited > 60000) assert.fail(`the page did not say "${line}" but ${JSON.stringify(page.said)}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

const opened = (page) => page.evaluate(() => ({
  name: document.getElementById('appBrand').textContent,
  vid: QUVO3D.tabs.tab1.file.vid,
  isTemplate: QUVO3D.template.quvo === window.QUVO3DtemplateJson,
  hash: window.location.hash,
  views: window.viewRequests,
  autoFits: window.autoFits,
}));

test('the page boots into the full layout without console errors and the engine addon builds the template\'s visible objects', async () => {
  const page = await startPage();
  await page.waitForSelector('#langswitch-item', { state: 'attached' });
  const seen = await page.evaluate((ids) => ({
    missing: ids.filter((id) => !document.getElementById(id)),
    classes: ['right-pane', 'panel-links'].map((name) => document.getElementsByClassName(name).length),
    menu: [...document.querySelectorAll('#mainmenu ul > li')].map((item) => item.id || item.getAttribute('onclick')),
    tabNode: ['data-quvo3d-tab', 'data-quvo3d-app', 'data-quvo3d-tabs', 'data-quvo3d-apps']
      .map((name) => document.getElementById('app').getAttribute(name)),
    source: {
      emptyMount: QUVO3D_HTML_SOURCE.includes('<div id="app"></div>'),
      addons: QUVO3D_HTML_SOURCE.includes('<!--addon-start-->\n<!-- locale profile: m1ni -->'),
    },
    settings: [window.QUVO3D_defaultLocaleProfile, window.QUVO3D_buildName],
    visible: window.QUVO3DtemplateJson.objects.filter((object) => object.visible !== false).map((object) => object.vid),
  }), CONTRACT_IDS);
  assert.deepEqual(seen.missing, []);
  // The link-hiding addon removes the footer links as soon as they are built.
  assert.deepEqual(seen.classes, [1, 0]);
  assert.deepEqual(seen.menu, ['QUVO3D.panel.preview.toggle();', 'QUVO3D.ui.toggleRename();', 'QUVO3D.menu.newFile(this);',
    'QUVO3D.menu.openFile(this);', 'QUVO3D.menu.importMenu(this);', 'QUVO3D.menu.saveAs(this);',
    'QUVO3D.menu.exportMenu(this);', 'QUVO3Daddons.UI_rememberfile.historyMenu(this);', 'langswitch-item']);
  assert.deepEqual(seen.tabNode, ['tab1', 'QUVO3D', 'QUVO3D.tabs', 'QUVO3D.apps']);
  assert.deepEqual(seen.source, { emptyMount: true, addons: true }, 'the page source is taken before start-up');
  assert.deepEqual(seen.settings, ['m1ni', 'tuvel']);

  const state = await opened(page);
  assert.equal(state.isTemplate, true);
  assert.equal(state.name, 'Neues Projekt');
  assert.equal(seen.visible.length, VISIBLE_TEMPLATE_OBJECTS);
  assert.deepEqual([state.views, state.autoFits], [[], 0], 'start-up leaves the first views to the engine addon');
  await said(page, regenerated(VISIBLE_TEMPLATE_OBJECTS));
  assert.deepEqual(await page.evaluate(() => [QUVO3Daddons.CSG_maniquvoinapp.status, QUVO3Daddons.CSG_maniquvoinapp.native]), ['ready', false]);
  const targets = membersCalledByName();
  assert.ok(targets.length > 50, 'the scripts call members by name');
  const notFunctions = await page.evaluate((names) => names.filter((name) => typeof name.split('.').reduce(
    (node, part) => (node === null || node === undefined ? undefined : node[part]), window) !== 'function'), targets);
  assert.deepEqual(notFunctions, [], 'every member called by name is a function once the page has started');
  assert.deepEqual(page.alerts, []);
  assert.deepEqual(page.errors, []);
  await page.screenshot({ path: testOutputPath('startup-page.png') });
  await page.context().close();
});

// The libraries and the addon held in the page (written inert) must not cost the first frame, and
// must all be there, once, for what follows it: the views, the panel, the QR scan's menu entry.
test('held scripts run once after the layout is drawn, before the views; the page source keeps them held', async () => {
  const page = await session.newPage();
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(String(error)));
  await page.addInitScript(() => {
    // window.opentype is the element of that id until the library runs.
    const heldGlobals = () => [typeof window.THREE, typeof (window.QUVO3D || {}).threem, typeof (window.opentype || {}).parse,
      typeof window.polygonClipping, typeof (window.QUVO3Daddons || {}).scan_qr];
    const watch = new MutationObserver(() => {
      if (!document.querySelector('#app > .app')) return;
      watch.disconnect();
      window.atLayout = heldGlobals();
      requestAnimationFrame(() => { window.atLayoutFrame = heldGlobals(); });
    });
    watch.observe(document, { childList: true, subtree: true });
    // The 3D view's module is held too: its start is wrapped once it is there, from the moment
    // start-up runs what the page holds.
    document.addEventListener('DOMContentLoaded', () => {
      const held = QUVO3D.heldScripts;
      const runHeld = held.run;
      held.run = function () {
        window.atHeldRun = heldGlobals();
        runHeld.apply(this, arguments);
        const view = QUVO3D.threem;
        const initialize = view.initialize;
        view.initialize = function () { window.atViews = heldGlobals(); return initialize.apply(this, arguments); };
      };
    });
  });
  await page.goto(session.url + 'index.html');
  await waitForStart(page);
  const seen = await page.evaluate(() => {
    const held = [...document.querySelectorAll('script[data-after-layout]')];
    const copies = held.map((script) => [...document.scripts].filter((other) => other !== script && other.text === script.text).length);
    return {
      atLayout: window.atLayout,
      atLayoutFrame: window.atLayoutFrame,
      atHeldRun: window.atHeldRun,
      atViews: window.atViews,
      held: held.map((script) => [script.id, script.type]),
      copies,
      copyIds: [...document.scripts].filter((script) => !script.hasAttribute('data-after-layout') && held.some((h) => h.text === script.text)).map((script) => script.id),
      inSource: held.filter((script) => script.id).map((script) => QUVO3D_HTML_SOURCE.includes(`<script type="text/plain" id="${script.id}" data-after-layout="">`)),
      qrEntry: typeof QUVO3Daddons.scan_qr.decode,
    };
  });
  const none = ['undefined', 'undefined', 'undefined', 'undefined', 'undefined'];
  assert.deepEqual(seen.atLayout, none, 'nothing held has run when the layout goes in');
  assert.deepEqual(seen.atLayoutFrame, none, 'nor in the frame that draws it');
  assert.deepEqual(seen.atHeldRun, none, 'nor until start-up runs them');
  assert.deepEqual(seen.atViews, ['object', 'object', 'function', 'object', 'object'], 'all have run before the views are made');
  const heldIds = ['polygon-clipping', 'opentype', 'three', 'three-orbitcontrols', 'quvo-three-csg', 'quvo-threem',
    'quvo-threem-dragmove', 'jsqr', 'scan-qr-frame', ''];
  assert.deepEqual(seen.held, heldIds.map((id) => [id, 'text/plain']));
  assert.deepEqual(seen.copies, heldIds.map(() => 1), 'each held script ran once');
  assert.deepEqual(seen.copyIds, heldIds.map(() => ''), 'the running copies carry no id of their own');
  assert.deepEqual(seen.inSource, heldIds.filter(Boolean).map(() => true), 'the page source, and so the HTML export, keeps them held');
  assert.equal(seen.qrEntry, 'function');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('after a normal boot the template\'s visible objects reach the 3D view through the engine, each as one mesh in the scene', async () => {
  const page = await startPage();
  // The engine worker builds the template's objects one after another; under a busy machine that
  // takes a while.
  await page.waitForFunction((count) => QUVO3D.threem.getObjectMap().size >= count, VISIBLE_TEMPLATE_OBJECTS, { timeout: 240000, polling: 250 });
  const seen = await page.evaluate(() => {
    const meshes = QUVO3D.threem.getObjectMap();
    const scene = QUVO3D.threem.getScene();
    return {
      shown: [...meshes.keys()].sort(),
      visible: window.QUVO3DtemplateJson.objects.filter((object) => object.visible !== false).map((object) => object.vid).sort(),
      inScene: [...meshes.values()].filter((mesh) => mesh.parent === scene && mesh.userData.uid).length,
      triangles: [...meshes.values()].every((mesh) => mesh.geometry.getAttribute('position').count > 0),
      worker: QUVO3Daddons.CSG_maniquvoinapp.worker instanceof Worker,
    };
  });
  assert.equal(seen.shown.length, VISIBLE_TEMPLATE_OBJECTS);
  assert.deepEqual(seen.shown, seen.visible);
  assert.equal(seen.inScene, VISIBLE_TEMPLATE_OBJECTS);
  assert.equal(seen.triangles, true);
  assert.equal(seen.worker, true, 'the views came from the engine worker');
  assert.deepEqual(page.errors, []);
  await page.screenshot({ path: testOutputPath('startup-template-in-view.png') });
  await page.context().close();
});

test('without the engine addon start-up asks for the template\'s visible objects; one registered with any status stops that', async (t) => {
  await t.test('none', async () => {
    const page = await startPage({ withoutEngine: true });
    const state = await opened(page);
    const visible = await page.evaluate(() => window.QUVO3DtemplateJson.objects.filter((object) => object.visible !== false).map((object) => object.vid));
    assert.deepEqual([state.views, state.autoFits], [visible.map((vid) => [vid, 32]), 1]);
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });
  for (const status of ['failed', 'loading']) {
    await t.test(status, async () => {
      const page = await startPage({ withoutEngine: true, registry: { CSG_maniquvoinapp: { status, version: '1.0.0' } } });
      const state = await opened(page);
      assert.deepEqual([state.views, state.autoFits], [[], 0]);
      assert.equal(state.isTemplate, true);
      assert.deepEqual(page.errors, []);
      await page.context().close();
    });
  }
});

test('the fragment key url: a foreign address gives one message and the template, an own project opens', async (t) => {
  const project = { vid: 'vidP1', name: 'Mein Teil', objects: [{ vid: 'a', type: 'cube', visible: true }, { vid: 'b', type: 'cube', visible: false }] };
  const cases = [
    { name: 'another origin', fragment: '#theme=gray&url=' + encodeURIComponent('https://elsewhere.example/p.zarni'),
      alerts: ['URL nicht erlaubt (nur eigene Domain / lokale Dateien): https://elsewhere.example/p.zarni\nFallback auf Template.'],
      template: true, hash: '#theme=gray', noErrors: true },
    { name: 'a missing file of the own origin', fragment: '#url=fehlt.zarni',
      alerts: ['Fehler beim Laden: HTTP 404\nFallback auf Template.'], template: true, hash: '' },
    { name: 'a project of the own origin', fragment: '#url=mein-teil.zarni', routes: { 'mein-teil.zarni': JSON.stringify(project) },
      alerts: [], template: false, hash: '#url=mein-teil.zarni', opens: 'Mein Teil', regenerated: 1, noErrors: true },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const page = await startPage({ fragment: c.fragment, routes: c.routes });
      const state = await opened(page);
      assert.deepEqual(page.alerts, c.alerts);
      assert.equal(state.isTemplate, c.template);
      assert.equal(state.name, c.opens || 'Neues Projekt');
      assert.equal(state.hash, c.hash);
      assert.deepEqual(state.views, []);
      await said(page, regenerated(c.regenerated || VISIBLE_TEMPLATE_OBJECTS));
      assert.ok(!page.requests.some((address) => address.includes('elsewhere.example')), 'nothing is fetched from elsewhere');
      if (c.noErrors) assert.deepEqual(page.errors, []);
      await page.context().close();
    });
  }
});

test('the list menu runs an item\'s statement or function with the item and hides itself', async () => {
  const page = await startPage();
  const seen = await page.evaluate(async () => {
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    window.ran = [];
    const anchor = document.getElementById('appBrand');
    QUVO3D.ui.dropdown(anchor, [[
      { key: 'Eins', value: 'window.ran.push(this.textContent);' },
      { text: 'Zwei', action() { window.ran.push('fn:' + this.textContent); } },
      { key: 'Drei', value: 'window.ran.push("x\\"><img src=q onerror=window.ran.push(7)>");' },
    ]]);
    await frame();
    const menu = document.getElementById('wydropdown');
    const rect = menu.getBoundingClientRect();
    const anchorRect = anchor.getBoundingClientRect();
    const placed = { below: rect.top >= anchorRect.bottom, left: Math.round(rect.left) === Math.round(Math.max(6, anchorRect.left)) };
    const items = menu.querySelectorAll('li');
    items[0].click();
    const hiddenAfterClick = menu.style.display;
    items[1].click();
    items[2].click();
    await frame();
    document.body.click();
    await new Promise((resolve) => setTimeout(resolve, 0));
    return { placed, hiddenAfterClick, ran: window.ran, images: menu.querySelectorAll('img').length, open: !!menu._floatingHandle };
  });
  assert.deepEqual(seen, {
    placed: { below: true, left: true }, hiddenAfterClick: 'none', ran: ['Eins', 'fn:Zwei', 'x"><img src=q onerror=window.ran.push(7)>'],
    images: 0, open: false,
  });
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('rename makes the name field editable with the caret at its end, and fixed again', async () => {
  const page = await startPage();
  const seen = await page.evaluate(() => {
    const field = document.getElementById('appBrand');
    QUVO3D.ui.toggleRename();
    const selection = window.getSelection();
    const editing = { editable: field.contentEditable, focused: document.activeElement === field, collapsed: selection.isCollapsed,
      atEnd: selection.anchorNode === field && selection.anchorOffset === field.childNodes.length };
    QUVO3D.ui.toggleRename();
    return { editing, after: field.contentEditable };
  });
  assert.deepEqual(seen, { editing: { editable: 'true', focused: true, collapsed: true, atEnd: true }, after: 'false' });
  await page.context().close();
});

test('the desktop test: mobile browsers, and touch or coarse pointers up to 1024 px, are no desktop', async (t) => {
  const cases = [
    { name: 'desktop window', viewport: { width: 1440, height: 900 }, expected: true },
    { name: 'touch laptop 1025 px wide', viewport: { width: 1025, height: 800 }, hasTouch: true, expected: true },
    { name: 'touch laptop 1024 px wide', viewport: { width: 1024, height: 800 }, hasTouch: true, expected: false },
    { name: 'narrow window with a mouse', viewport: { width: 800, height: 600 }, expected: true },
    { name: 'Android browser on a wide screen', viewport: { width: 1440, height: 900 },
      userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36',
      expected: false },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const { name, expected, ...options } = c;
      const page = await session.newPage(options);
      await page.goto(session.url + 'index.html');
      await waitForStart(page);
      assert.equal(await page.evaluate(() => QUVO3D.ui.isdestop()), expected);
      await page.context().close();
    });
  }
});
