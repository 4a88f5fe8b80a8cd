// The project document as a file: reference keys, the saved text and name, and the open-document
// sequence that every loader runs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadBlocksInWindow, plain } from '../../support/page.mjs';

const PAGE = `<!DOCTYPE html><body><div id="app" data-quvo3d-tab="tab1" data-quvo3d-app="QUVO3D"
  data-quvo3d-tabs="QUVO3D.tabs" data-quvo3d-apps="QUVO3D.apps"><span id="appBrand">Alt</span>
  <div id="elementList"><div class="item">row</div></div></div></body>`;

async function page() {
  const window = await loadBlocksInWindow(['quvo-utils', 'quvo-project'], { html: PAGE });
  const calls = [];
  const QUVO3D = window.QUVO3D;
  QUVO3D.docnav = { reset: () => calls.push('docnav.reset') };
  QUVO3D.threem = { clear: () => calls.push('threem.clear') };
  QUVO3D.csg = { generateAll: (documentValue) => calls.push(['generateAll', documentValue.vid]) };
  QUVO3D.panel = { init: (ctx) => calls.push(['panel.init', ctx.tabid, ctx.tabnode.id]) };
  QUVO3D.tabs = { tab1: { file: { vid: 'vidOld', objects: [] } } };
  return { window, QUVO3D, calls };
}

test('the open-document sequence replaces the project in its order', async () => {
  const { window, QUVO3D, calls } = await page();
  const oldRecord = QUVO3D.tabs.tab1;
  const text = JSON.stringify({
    vid: 'vidNew', name: 'Boot', objects: [{ vid: 'p', type: 'plate', size: { x: 1, faseBottomOuter: 1 } }],
  });
  const result = QUVO3D.project.open(text, { tabnode: window.document.getElementById('app') });
  assert.equal(result.ok, true);
  assert.notStrictEqual(QUVO3D.tabs.tab1, oldRecord, 'a new tab record, so holders of the old one keep the old project');
  assert.strictEqual(QUVO3D.tabs.tab1.file, result.document);
  assert.deepEqual(plain(result.document.objects[0].size), { x: 1 });
  const brand = window.document.getElementById('appBrand');
  assert.equal(brand.getAttribute('data-vid'), 'vidNew');
  assert.equal(brand.textContent, 'Boot');
  assert.equal(window.document.getElementById('elementList').children.length, 0);
  assert.deepEqual(plain(calls), [
    'docnav.reset', 'threem.clear', ['generateAll', 'vidNew'], ['panel.init', 'tab1', 'app'],
  ]);
});

test('a failed load keeps the open project', async (t) => {
  const cases = [
    { name: 'text that is no JSON', source: '{"vid": ', options: {}, reason: 'damaged' },
    { name: 'JSON that is no object', source: '[1, 2]', options: {}, reason: 'notProject' },
    { name: 'no object list where one is required', source: '{"vid": "x"}', options: { requireObjectList: true }, reason: 'notProject' },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const { QUVO3D, calls } = await page();
      const before = QUVO3D.tabs.tab1;
      const result = QUVO3D.project.open(c.source, c.options);
      assert.equal(result.ok, false);
      assert.equal(result.reason, c.reason);
      assert.ok(result.error instanceof Error || result.error instanceof SyntaxError || result.error);
      assert.strictEqual(QUVO3D.tabs.tab1, before);
      assert.deepEqual(calls, []);
    });
  }
});

test('the clean-up can be skipped, as the address loader does', async () => {
  const { QUVO3D } = await page();
  const documentValue = { vid: 'v', objects: [{ type: 'plate', size: { faseBottomInner: 2 } }] };
  QUVO3D.project.open(documentValue, { sanitize: false });
  assert.deepEqual(plain(QUVO3D.tabs.tab1.file.objects[0].size), { faseBottomInner: 2 });
});

test('the saved text keeps key order, indents by two and writes characters as they are', async () => {
  const { QUVO3D } = await page();
  const documentValue = {
    vid: 'vid1', lastmodify: 1700000000000, fileformat: 'quvo3d', name: 'Ä/ö "x"\n', visible: true,
    objects: [{ vid: 'a', type: 'cube', size: { x: 0.1, tiny: 1e-7, huge: 1e21, big: 123456789012 } }],
    attachments: [{ vid: 'n', filetype: 'quvo', filename: 'n.zarni', content: { vid: 'inner', objects: [] } }],
  };
  documentValue.guides = [{ axis: 'x', pos: 5 }];
  const text = QUVO3D.project.savedText(documentValue);
  assert.deepEqual(Object.keys(JSON.parse(text)), ['vid', 'lastmodify', 'fileformat', 'name', 'visible', 'objects', 'attachments', 'guides']);
  assert.match(text, /^\{\n  "vid": "vid1",\n  "lastmodify": 1700000000000,/);
  assert.ok(text.includes('"name": "Ä/ö \\"x\\"\\n"'));
  assert.ok(text.includes('"x": 0.1') && text.includes('"tiny": 1e-7') && text.includes('"huge": 1e+21') && text.includes('"big": 123456789012'));
  assert.ok(text.includes('"content": {\n'), 'a nested project is an object, not text');
  assert.equal(QUVO3D.project.savedFileName({ name: 'Boot' }), 'Boot.zarni');
  assert.equal(QUVO3D.project.savedFileName({ name: '' }), 'zarni3d.zarni');
  assert.equal(QUVO3D.project.savedFileName({}), 'zarni3d.zarni');
});

test('references are read through exactly the reference keys, inner cuts in both forms', async () => {
  const { QUVO3D } = await page();
  const object = {
    baseObjects: ['a', 'b'], subtractObjects: ['c'], drillbit: 'd', toolbit: null, slicer: '',
    innercuts: ['e', { vid: 'f', depth: 2 }, { depth: 3 }, 7], attachmentVid: 'att', fontVid: 'font', other: 'x',
  };
  assert.deepEqual(plain(QUVO3D.project.referencedVids(object)), ['a', 'b', 'c', 'd', 'e', 'f']);
  assert.equal(QUVO3D.project.innercutVid({ vid: 'g', depth: 1 }), 'g');
  assert.equal(QUVO3D.project.innercutVid('h'), 'h');
});
