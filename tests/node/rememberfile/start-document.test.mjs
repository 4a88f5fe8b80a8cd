// The remembered project as the page's start document, in a jsdom window with the core's start-up
// pieces: a stored project is delivered in place of the template without views or sanitising; a
// fragment that names a project, a stored value that is no project, and a storage that refuses all
// give the normal start (the broken value removed); and a file handed over by the shell wins over the
// remembered project, since the open-file addon wraps the start outside it. A stored value or a
// history entry that is no project is named in a notice.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { REPO_DIR, loadBlocksInWindow, plain } from '../../support/page.mjs';
import { wrapBlock } from '../../../tools/assemble-page.mjs';
import { QuotaStorage } from '../../support/quota-storage.mjs';

const addon = (file) => wrapBlock(fs.readFileSync(path.join(REPO_DIR, 'app/tuvel/addons', file), 'utf8'));
const ADDONS = { history: addon('UI_rememberfile/remember-history.js'), store: addon('UI_rememberfile/remember-store.js'), remember: addon('UI_rememberfile/init.js'), openfile: addon('UI_openfile/init.js') };
const TEMPLATE = { name: 'Vorlage', objects: [{ vid: 't1', type: 'cube' }] };
const REMEMBERED = { vid: 'vidR', name: 'Gemerkt', lastmodify: 3, objects: [{ vid: 'r1', type: 'plate', size: { faseBottomOuter: 1 } }] };
const KEY = 'quvo3d.rememberfile.tuvel';

async function openPage({ storage = new QuotaStorage(), url, handOver } = {}) {
  const window = await loadBlocksInWindow(['quvo-utils', 'quvo-addonhost', 'quvo-hash', 'quvo-project', 'quvo-startup'], {
    url,
    beforeBlocks(window) {
      window.QUVO3DtemplateJson = TEMPLATE;
      window.QUVO3D_buildName = 'tuvel';
      Object.defineProperty(window, 'localStorage', { get: () => storage, configurable: true });
      window.infos = [];
      window.console.info = (text) => window.infos.push(text);
      if (handOver) {
        let pending = handOver;
        window.__RAVIK__ = {
          core: { invoke: () => { const reply = pending; pending = null; return Promise.resolve(reply); } },
          event: { listen: () => Promise.resolve(() => {}) },
        };
      }
    },
  });
  const views = [];
  window.QUVO3D.apps = { QUVO3D: {} };
  window.QUVO3D.csg = { generateAll: (file) => views.push(file) };
  window.eval(ADDONS.history);
  window.eval(ADDONS.store);
  window.eval(ADDONS.remember);
  if (handOver) window.eval(ADDONS.openfile);
  return { window, storage, views };
}

function startUp(window) {
  const delivered = [];
  window.QUVO3D.template.load((documentValue) => delivered.push(plain(documentValue)));
  return delivered;
}

test('a stored project is the start document, delivered as stored', async () => {
  const storage = new QuotaStorage();
  storage.setItem(KEY, JSON.stringify(REMEMBERED));
  const { window, views } = await openPage({ storage });
  assert.equal(window.QUVO3Daddons.UI_rememberfile.status, 'ready');
  assert.deepEqual(startUp(window), [REMEMBERED], 'not sanitised');
  assert.equal(window.QUVO3D.template.quvo.name, 'Gemerkt');
  assert.equal(window.QUVO3D.apps.QUVO3D.filebase.objects, window.QUVO3D.template.quvo.objects);
  assert.deepEqual(views, [], 'no views are requested here');
  // The restore is the start's one line; the addon's readiness is a debug detail.
  assert.deepEqual(window.infos, ['[UI_rememberfile] Stand aus localStorage wiederhergestellt (1 Objekte)']);
  window.close();
});

test('the normal start follows a fragment address, a broken stored value and a refusing storage', async () => {
  const refusing = { getItem() { throw new Error('aus'); }, setItem() { throw new Error('aus'); }, removeItem() { throw new Error('aus'); } };
  const cases = [
    { what: 'no project key', stored: null, delivered: TEMPLATE, left: null },
    { what: 'a fragment address', stored: JSON.stringify(REMEMBERED), url: 'https://app.local/index.html#url=', delivered: TEMPLATE, left: JSON.stringify(REMEMBERED), address: true },
    { what: 'no JSON', stored: '{kaputt', delivered: TEMPLATE, left: null, reason: 'die Datei ist abgeschnitten oder beschädigt' },
    { what: 'a cut-off save', stored: JSON.stringify(REMEMBERED).slice(0, 40), delivered: TEMPLATE, left: null, reason: 'die Datei ist abgeschnitten oder beschädigt' },
    { what: 'no object list', stored: '{"objects":{}}', delivered: TEMPLATE, left: null, reason: 'keine Projektdatei' },
    { what: 'a list', stored: '[]', delivered: TEMPLATE, left: null, reason: 'keine Projektdatei' },
    { what: 'a storage that refuses', storage: refusing, delivered: TEMPLATE },
  ];
  for (const c of cases) {
    const storage = c.storage || new QuotaStorage();
    if (c.stored !== null && c.stored !== undefined) storage.setItem(KEY, c.stored);
    // An address whose fetch the test does not serve: the template's loader then falls back itself.
    const url = c.address ? 'https://app.local/index.html#url=projekt.zarni' : c.url;
    const { window } = await openPage({ storage, url });
    const notices = [];
    window.QUVO3D.notice = { show: (text) => notices.push(text) };
    if (c.address) {
      window.alert = () => {};
      window.fetch = () => Promise.resolve({ ok: true, text: () => Promise.resolve(JSON.stringify({ name: 'Adresse', objects: [] })) });
    }
    const delivered = startUp(window);
    if (c.address) {
      await new Promise((resolve) => setTimeout(resolve, 20));
      assert.deepEqual(delivered, [{ name: 'Adresse', objects: [] }], c.what);
    } else {
      assert.deepEqual(delivered, [c.delivered], c.what);
    }
    if (c.left !== undefined) assert.equal(storage.getItem(KEY), c.left, c.what);
    assert.deepEqual(notices, c.reason ? [`Der zuletzt gespeicherte Stand konnte nicht wiederhergestellt werden (${c.reason}).`] : [], c.what);
    window.close();
  }
});

test('a file handed over by the shell wins over the remembered project', async () => {
  const storage = new QuotaStorage();
  storage.setItem(KEY, JSON.stringify(REMEMBERED));
  const { window } = await openPage({ storage, handOver: { name: 'neu.zarni', text: '{"objects":[]}' } });
  await new Promise((resolve) => setTimeout(resolve, 20));
  assert.deepEqual(startUp(window), [{ objects: [], name: 'neu' }]);
  assert.equal(storage.getItem(KEY), JSON.stringify(REMEMBERED), 'left for the autosave to replace');
  window.close();

  const without = await openPage({ storage, handOver: { name: 'kaputt.zarni', text: 'nein' } });
  without.window.alert = () => {};
  await new Promise((resolve) => setTimeout(resolve, 20));
  assert.deepEqual(startUp(without.window), [REMEMBERED], 'without a valid file the remembered project follows');
  without.window.close();
});

test('a history entry that holds no project is refused with a notice, and the open project stays', async () => {
  const storage = new QuotaStorage();
  storage.setItem('quvo3d.rememberfile.history.tuvel', JSON.stringify([{ vid: 'vidH', name: 'Alt', saved: 1, file: { vid: 'vidH', name: 'Alt' } }]));
  const { window } = await openPage({ storage });
  startUp(window);
  const notices = [];
  window.QUVO3D.notice = { show: (text) => notices.push(text) };
  window.QUVO3D.tabs = { tab1: { file: REMEMBERED } };
  const before = window.QUVO3D.tabs.tab1;
  window.QUVO3Daddons.UI_rememberfile.loadHistory('vidH');
  assert.deepEqual(notices, ['„Alt“ konnte nicht geöffnet werden (keine Projektdatei).']);
  assert.equal(window.QUVO3D.tabs.tab1, before);
  window.close();
});
