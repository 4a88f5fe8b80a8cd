// Page start-up in jsdom with every collaborator recorded: the exact order of `QUVO3D.init`, the
// Context record and tab, the first view requests and when they are left to an engine addon, the
// preview at start, the start document from the fragment with its messages and its once-only
// callback, the add-menu items, and the coupling table's view reactions.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { plain } from '../../support/page.mjs';
import { openStartWindow, settle, startUpEnded, COLLABORATORS } from './startup-window.mjs';

const VISIBLE_VIEWS = 19;

function paths(calls) {
  return calls.map((call) => call[0]);
}

async function started({ afterBlocks, ...options } = {}) {
  const session = await openStartWindow(options);
  const { window, calls } = session;
  if (afterBlocks) afterBlocks(window);
  const keptInit = window.QUVO3D.ui.init;
  window.QUVO3D.ui.init = function (...args) {
    calls.push(['QUVO3D.ui.init', ...args]);
    return keptInit.apply(this, args);
  };
  window.QUVO3D.init('app');
  await startUpEnded(window);
  return session;
}

test('start-up runs its steps in order and opens a copy of the template in tab1', async () => {
  const { window, calls } = await started();
  const { QUVO3D } = window;
  const order = paths(calls).filter((path) => path !== 'QUVO3D.async.requestView');
  assert.deepEqual(order, [
    'QUVO3D.ui.init', 'QUVO3D.ui.initTheme', 'QUVO3D.threem.initialize', 'QUVO3D.editor2d.initialize', 'QUVO3D.panel.init',
    'QUVO3D.menu.init', 'QUVO3D.threem.scheduleAutoFit', 'QUVO3D.editor2d.refresh', 'QUVO3D.pagecolorsetter.init',
    'QUVO3D.threem.applyRotationSpeedFromHash', 'QUVO3D.threem.applyRenderModeFromHash',
    'QUVO3D.threem.applyLightRotationFromHash', 'QUVO3D.ui.applyObjectOrderFromHash', 'QUVO3D.threem.applyGridFromHash',
    'QUVO3D.threem.applyCameraAutoRotateFromHash', 'QUVO3D.ui.applyPageColorSetterFromHash',
    'QUVO3D.ui.applyAutoCenterActiveFromHash',
  ]);
  const requests = calls.filter((call) => call[0] === 'QUVO3D.async.requestView');
  const firstAfterMenu = paths(calls).indexOf('QUVO3D.menu.init') + 1;
  assert.deepEqual(paths(calls).slice(firstAfterMenu, firstAfterMenu + VISIBLE_VIEWS), Array(VISIBLE_VIEWS).fill('QUVO3D.async.requestView'),
    'the view requests come after the menus and before the auto-fit');

  const file = QUVO3D.tabs.tab1.file;
  const template = window.QUVO3DtemplateJson;
  assert.notEqual(file, template, 'the open document is a copy');
  assert.deepEqual(plain(file), plain(template));
  assert.equal(QUVO3D.template.quvo, template, 'the delivered document is kept as it came');
  assert.equal(QUVO3D.apps.QUVO3D.filebase.objects, template.objects);
  assert.ok(requests.every((call) => call[1] === file), 'the views are those of the open document');
  assert.deepEqual(requests.map((call) => [call[2], call[3]]),
    plain(template.objects).filter((object) => object.visible !== false).map((object) => [object.vid, 32]),
    'every visible object, in document order, at 32');

  const container = window.document.getElementById('app');
  const ctx = { tabid: 'tab1', app: 'QUVO3D', tabs: 'QUVO3D.tabs', apps: 'QUVO3D.apps' };
  assert.deepEqual({ ...QUVO3D.currentCtx, tabnode: undefined }, { ...ctx, tabnode: undefined });
  assert.equal(QUVO3D.currentCtx.tabnode, container);
  assert.deepEqual(plain({ ...QUVO3D.get(container), tabnode: null }), { ...ctx, tabnode: null });
  const uiInit = calls.find((call) => call[0] === 'QUVO3D.ui.init');
  assert.deepEqual(uiInit.slice(1), [container, QUVO3D.apps.QUVO3D, file, 'editor']);
  const three = window.document.getElementById('three-container');
  assert.equal(calls.find((call) => call[0] === 'QUVO3D.threem.initialize')[1], three);
  assert.equal(calls.find((call) => call[0] === 'QUVO3D.panel.init')[1], QUVO3D.currentCtx);
  assert.equal(calls.find((call) => call[0] === 'QUVO3D.editor2d.refresh')[1], file);
  assert.equal(window.document.getElementById('appBrand').textContent, 'Neues Projekt');
  assert.deepEqual(window.alerts, []);
  assert.deepEqual(window.errors, []);
});

test('the first views are left to a registered engine addon and skipped in preview mode', async (t) => {
  const cases = [
    { name: 'no engine addon', registry: {}, views: VISIBLE_VIEWS, autoFit: 1 },
    ...['CSG_maniquvo', 'CSG_maniquvoinapp', 'CSG_cadcore', 'CSG_opencascadejs'].flatMap((engine) => ['loading', 'failed'].map((status) => (
      { name: `${engine} ${status}`, registry: { [engine]: { status, version: '1.0.0' } }, views: 0, autoFit: 0 }))),
    { name: 'another addon only', registry: { LANG_switch: { status: 'ready' } }, views: VISIBLE_VIEWS, autoFit: 1 },
    { name: 'preview mode already active', registry: {}, previewActive: true, views: 0, autoFit: 0 },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const { calls } = await started({
        before(window) {
          window.QUVO3Daddons = c.registry;
          if (c.previewActive) window.QUVO3D.panel.preview.isActive = true;
        },
      });
      assert.equal(calls.filter((call) => call[0] === 'QUVO3D.async.requestView').length, c.views);
      assert.equal(calls.filter((call) => call[0] === 'QUVO3D.threem.scheduleAutoFit').length, c.autoFit);
      assert.ok(paths(calls).includes('QUVO3D.ui.applyAutoCenterActiveFromHash'), 'start-up still runs to its end');
    });
  }
});

test('the preview marker of the fragment opens the preview mode after the menus and hides the top bar\'s buttons', async (t) => {
  const files = { 'https://app.local/preview-teil.zarni': JSON.stringify({ vid: 'v', name: 'Teil', objects: [{ vid: 'a', type: 'cube' }] }) };
  for (const fragment of ['#url=preview-teil.zarni&preview', '#preview', '#&preview=']) {
    await t.test(fragment, async () => {
      let flagAtPanelInit = null;
      let page = null;
      const { window, calls } = await started({
        before(window) { page = window; },
        fragment,
        files,
        answers: { 'QUVO3D.panel.init': () => { flagAtPanelInit = page.QUVO3D.panel.preview.autoOpenFromUrl; } },
      });
      assert.equal(flagAtPanelInit, true, 'the flag is set before the panel starts');
      assert.equal(window.QUVO3D.panel.preview.autoOpenFromUrl, false, 'and cleared once the mode is open');
      const order = paths(calls);
      assert.ok(order.indexOf('QUVO3D.menu.init') < order.indexOf('QUVO3D.panel.preview.toggle'));
      assert.ok(order.indexOf('QUVO3D.panel.preview.toggle') < order.indexOf('QUVO3D.async.requestView'));
      const buttons = [...window.document.querySelectorAll('#menubar button')];
      assert.equal(buttons.length, 2);
      assert.ok(buttons.every((button) => button.style.display === 'none'));
    });
  }
});

test('a fragment that only contains the word "preview" starts the editor as usual', async (t) => {
  const files = { 'https://app.local/preview-teil.zarni': JSON.stringify({ vid: 'v', name: 'Teil', objects: [{ vid: 'a', type: 'cube' }] }) };
  for (const fragment of ['#url=preview-teil.zarni', '#previews', '#preview=1']) {
    await t.test(fragment, async () => {
      const { window, calls } = await started({ fragment, files });
      assert.equal(window.QUVO3D.panel.preview.autoOpenFromUrl, undefined);
      assert.ok(!paths(calls).includes('QUVO3D.panel.preview.toggle'));
      const buttons = [...window.document.querySelectorAll('#menubar button')];
      assert.ok(buttons.every((button) => button.style.display === ''));
    });
  }
});

test('start-up stops quietly without its container or without a start document, and runs once per delivery', async (t) => {
  await t.test('missing container', async () => {
    const { window, calls } = await openStartWindow();
    window.QUVO3D.init('nowhere');
    await settle();
    assert.deepEqual(window.errors, ['Container not found: nowhere']);
    assert.deepEqual(calls, []);
  });
  await t.test('no start document', async () => {
    const { window, calls } = await started({ afterBlocks(window) { window.QUVO3DtemplateJson = undefined; } });
    assert.deepEqual(calls, []);
    assert.equal(window.document.getElementById('app').innerHTML, '');
  });
  await t.test('loaders that call back twice', async () => {
    const { window, calls } = await openStartWindow();
    const { QUVO3D } = window;
    const keptLocale = QUVO3D.locale.load;
    QUVO3D.locale.load = (callback) => { keptLocale(callback); callback(); };
    const keptTemplate = QUVO3D.template.load;
    QUVO3D.template.load = (callback) => { keptTemplate(callback); callback(window.QUVO3DtemplateJson); };
    QUVO3D.init('app');
    await startUpEnded(window);
    assert.equal(calls.filter((call) => call[0] === 'QUVO3D.panel.init').length, 1);
  });
});

const OWN_PROJECT = { vid: 'vidP', name: 'Eigenes Projekt', objects: [{ vid: 'o1', type: 'cube' }] };

test('the start document follows the fragment key url, with one message and the template on failure', async (t) => {
  const cases = [
    { name: 'no key', fragment: '', delivered: 'template', alerts: [], fetched: [], hash: '' },
    { name: 'an empty key', fragment: '#url=', delivered: 'template', alerts: [], fetched: [], hash: '#url=' },
    { name: 'an address of another origin', fragment: '#theme=dark&url=' + encodeURIComponent('https://elsewhere.example/p.zarni'),
      delivered: 'template', fetched: [], hash: '#theme=dark',
      alerts: ['URL nicht erlaubt (nur eigene Domain / lokale Dateien): https://elsewhere.example/p.zarni\nFallback auf Template.'] },
    { name: 'a script address', fragment: '#url=javascript%3Aalert(1)', delivered: 'template', fetched: [], hash: '',
      alerts: ['URL nicht erlaubt (nur eigene Domain / lokale Dateien): javascript:alert(1)\nFallback auf Template.'] },
    { name: 'a missing file of the own origin', fragment: '#url=fehlt.zarni', delivered: 'template', hash: '',
      fetched: ['https://app.local/fehlt.zarni'], alerts: ['Fehler beim Laden: HTTP 404\nFallback auf Template.'] },
    { name: 'the page answering for a missing file', fragment: '#url=fehlt.zarni', delivered: 'template', hash: '',
      files: { 'https://app.local/fehlt.zarni': '<!DOCTYPE html><html></html>' }, fetched: ['https://app.local/fehlt.zarni'],
      alerts: ['Fehler beim Laden: keine Projektdatei\nFallback auf Template.'] },
    { name: 'JSON that is no project', fragment: '#url=liste.json', delivered: 'template', hash: '',
      files: { 'https://app.local/liste.json': '[1, 2]' }, fetched: ['https://app.local/liste.json'],
      alerts: ['Fehler beim Laden: keine Projektdatei\nFallback auf Template.'] },
    { name: 'a network failure', fragment: '#url=teil.zarni', delivered: 'template', hash: '',
      files: { 'https://app.local/teil.zarni': new Error('offline') }, fetched: ['https://app.local/teil.zarni'],
      alerts: ['Fehler beim Laden: die Adresse ist nicht erreichbar\nFallback auf Template.'] },
    { name: 'a project of the own origin', fragment: '#url=teil.zarni', delivered: 'own', alerts: [], hash: '#url=teil.zarni',
      files: { 'https://app.local/teil.zarni': JSON.stringify(OWN_PROJECT) }, fetched: ['https://app.local/teil.zarni'] },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const { window } = await openStartWindow({ fragment: c.fragment, files: c.files });
      const delivered = [];
      window.QUVO3D.template.load((documentValue) => delivered.push(documentValue));
      await settle();
      assert.equal(delivered.length, 1);
      if (c.delivered === 'template') assert.equal(delivered[0], window.QUVO3DtemplateJson);
      else assert.deepEqual(plain(delivered[0]), OWN_PROJECT);
      assert.equal(window.QUVO3D.template.quvo, delivered[0]);
      assert.equal(window.QUVO3D.apps.QUVO3D.filebase.objects, delivered[0].objects);
      assert.equal(window.alerts.length, c.alerts.length);
      c.alerts.forEach((expected, index) => {
        if (expected instanceof RegExp) assert.match(window.alerts[index], expected);
        else assert.equal(window.alerts[index], expected);
      });
      assert.deepEqual(plain(window.fetched), c.fetched);
      assert.equal(window.location.hash, c.hash);
    });
  }
});

test('a failing callback of the start document runs once and is no load failure', async (t) => {
  const cases = [
    { name: 'built-in template', fragment: '', files: {} },
    { name: 'fetched project', fragment: '#url=teil.zarni', files: { 'https://app.local/teil.zarni': JSON.stringify(OWN_PROJECT) } },
    { name: 'fallback after a failed fetch', fragment: '#url=fehlt.zarni', files: {}, alerts: 1 },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const { window } = await openStartWindow({ fragment: c.fragment, files: c.files });
      let runs = 0;
      window.QUVO3D.template.load(() => {
        runs++;
        throw new Error('broken receiver');
      });
      await settle();
      assert.equal(runs, 1);
      assert.equal(window.alerts.length, c.alerts || 0, 'no load failure is reported for it');
      assert.equal(window.errors.length, 1);
      assert.match(window.errors[0], /^\[QUVO3D\.template\] .*broken receiver/);
    });
  }
});

test('without a template in the page a failed start address calls back with null', async () => {
  const { window } = await openStartWindow({ fragment: '#url=fehlt.zarni' });
  window.QUVO3DtemplateJson = undefined;
  const delivered = [];
  window.QUVO3D.template.load((documentValue) => delivered.push(documentValue));
  await settle();
  assert.deepEqual(delivered, [null]);
  assert.equal(window.QUVO3D.template.quvo, null);
});

test('add-menu items: one per type and variant of the defaults, in order', async () => {
  const { window } = await openStartWindow({ stubs: [] });
  const { QUVO3D } = window;
  assert.deepEqual(plain(QUVO3D.template.getAddMenuItems()), [], 'no profile, no items');
  QUVO3D.locale.data = { defaults: [
    { type: 'cube', name: 'Würfel' },
    { type: 'slicer', variant: 'PLA', menuLabel: 'Slicer PLA', name: 'Slicer' },
    { type: 'slicer', variant: 'PETG', name: 'Slicer PETG' },
    { type: 'cube', name: 'Würfel 2' },
    { type: 'fantasy' },
    { type: 'slicer', variant: '', name: 'Slicer ohne Variante' },
  ] };
  const items = plain(QUVO3D.template.getAddMenuItems());
  assert.deepEqual(items.map(({ type, variant, menuLabel }) => ({ type, variant, menuLabel })), [
    { type: 'cube', variant: '', menuLabel: 'Würfel' },
    { type: 'slicer', variant: 'PLA', menuLabel: 'Slicer PLA' },
    { type: 'slicer', variant: 'PETG', menuLabel: 'Slicer PETG' },
    { type: 'fantasy', variant: '', menuLabel: 'fantasy' },
    { type: 'slicer', variant: '', menuLabel: 'Slicer ohne Variante' },
  ]);
  assert.equal(items[0].icon, QUVO3D.icon('cube'));
  assert.equal(items[3].icon, '', 'a type without icon');
});

// ---- the coupling table ----

const DOC = {
  vid: 'd', name: 'Kopplung', objects: [
    { vid: 'p1', type: 'parameter', value: { value: 5 } },
    { vid: 'c1', type: 'cube' },
    { vid: 'u1', type: 'union' },
  ],
};

async function coupled() {
  const session = await openStartWindow({
    answers: {
      'QUVO3D.panel.object.findDependentObjects': (documentValue, vid) => (vid === 'c1' || vid === 'p1' ? ['u1'] : []),
      'QUVO3D.threem.getObject': (vid) => (vid === 'c1' ? {} : undefined),
    },
    stubs: [...COLLABORATORS, 'QUVO3D.panel.object.findDependentObjects', 'QUVO3D.threem.getObject'],
  });
  const { window } = session;
  const container = window.document.getElementById('app');
  for (const [name, value] of [['data-quvo3d-tab', 'tab1'], ['data-quvo3d-app', 'QUVO3D'], ['data-quvo3d-tabs', 'QUVO3D.tabs'],
    ['data-quvo3d-apps', 'QUVO3D.apps']]) container.setAttribute(name, value);
  window.QUVO3D.tabs = { tab1: { file: JSON.parse(JSON.stringify(DOC)) } };
  session.message = (extra) => ({ ...window.QUVO3D.get(container), ...extra });
  session.editor = window.QUVO3D.apps.QUVO3D.prozessconnect.editor;
  session.views = () => session.calls.filter((call) => !['QUVO3D.panel.object.findDependentObjects', 'QUVO3D.threem.getObject'].includes(call[0]))
    .map((call) => [call[0].replace(/^QUVO3D\./, ''), ...call.slice(1).map((arg) => (typeof arg === 'object' ? 'doc' : arg))]);
  return session;
}

test('a changed field reaches the views by the first rule that applies', async (t) => {
  const request = (vid) => ['async.requestView', 'doc', vid, 32];
  const refresh = ['editor2d.refresh', 'doc'];
  const cases = [
    { name: 'move', change: { vid: 'c1', key: 'move.x', value: '3' }, views: [request('c1'), request('u1'), refresh] },
    { name: 'rotate', change: { vid: 'c1', key: 'rotate.z', value: '=2*{{p1}}' }, views: [request('c1'), request('u1'), refresh] },
    { name: 'visible "false" hides without regenerating', change: { vid: 'c1', key: 'visible', value: 'false' },
      views: [['threem.setObjectVisibility', 'c1', false], refresh] },
    { name: 'visible true shows the mesh and regenerates only the object', change: { vid: 'c1', key: 'visible', value: true },
      views: [['threem.setObjectVisibility', 'c1', true], request('c1'), refresh] },
    { name: 'visible "true" without a mesh yet', change: { vid: 'u1', key: 'visible', value: 'true' }, views: [request('u1'), refresh] },
    { name: 'size', change: { vid: 'c1', key: 'size.x', value: '20' }, views: [request('c1'), request('u1'), refresh] },
    { name: 'color', change: { vid: 'c1', key: 'color.color', value: '#ff0000' }, views: [request('c1'), request('u1'), refresh] },
    { name: 'name refreshes only', change: { vid: 'c1', key: 'name', value: 'Neu' }, views: [refresh] },
    { name: 'a parameter\'s plain value runs its chain', change: { vid: 'p1', key: 'value.value', value: '7' },
      views: [['panel.object.regenerateParameterChain', 'doc', 'p1'], refresh] },
    { name: 'a parameter\'s Expression is requested with its dependants', change: { vid: 'p1', key: 'value.value', value: ' =3+4' },
      views: [request('p1'), request('u1'), refresh] },
    { name: 'any other field', change: { vid: 'u1', key: 'baseObjects', value: ['c1'] }, views: [request('u1'), refresh] },
    { name: 'a vid the document lacks', change: { vid: 'zz', key: 'move.x', value: '1' }, views: [] },
    { name: 'no vid', change: { key: 'move.x', value: '1' }, views: [] },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const session = await coupled();
      session.editor.updateobject(session.message(c.change));
      assert.deepEqual(session.views(), c.views);
    });
  }
});

test('added, deleted and selected objects reach the views', async (t) => {
  const cases = [
    { name: 'add', call: 'addobject', message: { object: { vid: 'n1', type: 'cube' } },
      views: [['async.requestView', 'doc', 'n1', 32], ['threem.selectObject', 'n1'], ['editor2d.refresh', 'doc']] },
    { name: 'add without an object', call: 'addobject', message: {}, views: [] },
    { name: 'delete', call: 'deleteobject', message: { vid: 'c1' },
      views: [['threem.markDead', 'c1'], ['async.viewQueue.forget', 'c1'], ['threem.removeObject', 'c1'], ['editor2d.refresh', 'doc']] },
    { name: 'select', call: 'selectobject', message: { vid: 'c1' }, views: [['threem.setObjectPriority', 'c1']] },
    { name: 'select without a vid', call: 'selectobject', message: {}, views: [] },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const session = await coupled();
      session.editor[c.call](session.message(c.message));
      assert.deepEqual(session.views(), c.views);
    });
  }
});

test('the table holds the panel\'s functions as they were when it was built, and the document write', async () => {
  const panelAdd = () => 'first';
  const { window } = await openStartWindow({ stubs: [], before(window) { window.QUVO3D.panel = { addobject: panelAdd }; } });
  const { QUVO3D } = window;
  QUVO3D.panel.addobject = () => 'replaced';
  const table = QUVO3D.apps.QUVO3D.prozessconnect;
  assert.equal(table.panel.addobject, panelAdd);
  assert.equal(table.panel.deleteobject, undefined);
  assert.equal(table.tabfile.updateobject, QUVO3D.tabfile.updateobject);
  assert.equal(QUVO3D.apps.QUVO3D.appname, 'ZARNI3D');
  assert.equal(QUVO3D.utils.callIfFunction(table.panel.deleteobject, null, 'x'), null, 'a missing member is skipped');
});
