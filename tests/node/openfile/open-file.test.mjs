// The open-file addon in a jsdom window with the core's utilities, addon host, project sequence and
// start-document holder, and a stubbed shell bridge: a file waiting at start becomes the start
// document, files arriving later replace the open project, broken files are refused with their
// alerts, the Android road reads the file in chunks, and each file opens exactly once.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { REPO_DIR, loadBlocksInWindow, plain } from '../../support/page.mjs';
import { wrapBlock } from '../../../tools/assemble-page.mjs';

const ADDON_SOURCE = wrapBlock(fs.readFileSync(path.join(REPO_DIR, 'app/tuvel/addons/UI_openfile/init.js'), 'utf8'));
const TEMPLATE = { name: 'Vorlage', objects: [{ vid: 't1', type: 'cube' }] };
const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A bridge whose commands answer from `answers` (a function of the arguments, or a value); every
// call is recorded.
function stubBridge(answers) {
  const calls = [];
  const listeners = {};
  return {
    calls,
    emit(name, payload) { (listeners[name] || []).forEach((handler) => handler({ event: name, id: 1, payload })); },
    core: {
      invoke(command, args) {
        calls.push({ command, args });
        const answer = answers[command];
        if (answer === undefined) return Promise.resolve(null);
        return Promise.resolve().then(() => (typeof answer === 'function' ? answer(args) : answer));
      },
    },
    event: {
      listen(name, handler) {
        (listeners[name] = listeners[name] || []).push(handler);
        return Promise.resolve(() => {});
      },
    },
  };
}

async function openPage({ answers = {}, userAgent, settings = {}, withBridge = true } = {}) {
  const bridge = stubBridge(answers);
  const window = await loadBlocksInWindow(['quvo-utils', 'quvo-addonhost', 'quvo-project', 'quvo-startup'], {
    html: '<!DOCTYPE html><body><nav id="mainmenu"></nav><div id="app"><span id="appBrand"></span><ul id="elementList"><li>alt</li></ul></div></body>',
    beforeBlocks(window) {
      if (userAgent) Object.defineProperty(window.navigator, 'userAgent', { value: userAgent, configurable: true });
      window.TextDecoder = TextDecoder;
      window.QUVO3DtemplateJson = TEMPLATE;
      window.alerts = [];
      window.alert = (text) => window.alerts.push(text);
      window.infos = [];
      window.console.info = (text) => window.infos.push(text);
      window.errors = [];
      window.console.error = (...args) => window.errors.push(args.map(String).join(' '));
      Object.assign(window, settings);
      if (withBridge) window.__RAVIK__ = bridge;
    },
  });
  const QUVO3D = window.QUVO3D;
  const seen = { generated: [], cleared: 0, navReset: 0, panels: 0 };
  QUVO3D.apps = QUVO3D.apps || { QUVO3D: {} };
  QUVO3D.csg = { generateAll: (file) => seen.generated.push(file) };
  QUVO3D.threem = { clear: () => { seen.cleared++; } };
  QUVO3D.docnav = { reset: () => { seen.navReset++; } };
  QUVO3D.panel = { init: () => { seen.panels++; } };
  window.eval(ADDON_SOURCE);
  return { window, QUVO3D, bridge, seen, record: window.QUVO3Daddons.UI_openfile };
}

// What the page's start-up does with its start document; answers what was delivered a moment
// later (the boot waits for the shell's answer to its first ask).
async function startUp(window) {
  const QUVO3D = window.QUVO3D;
  const delivered = [];
  QUVO3D.template.load((documentValue) => {
    delivered.push(documentValue);
    QUVO3D.tabs = { tab1: { file: JSON.parse(JSON.stringify(documentValue)) } };
    QUVO3D.currentCtx = { tabid: 'tab1', tabnode: window.document.getElementById('app') };
  });
  await wait(20);
  return delivered;
}

// Hands out `file` once, as the shell does.
function handOutOnce(file) {
  let pending = file;
  return () => {
    const reply = pending;
    pending = null;
    return reply;
  };
}

test('no shell bridge leaves the addon inert', async () => {
  const { window, record, QUVO3D } = await openPage({ withBridge: false });
  assert.equal(record.status, 'inactive');
  assert.equal(record.loadZarniText, undefined);
  assert.equal(QUVO3D.template.load._openfileWrapped, undefined);
  window.close();
});

test('a file waiting at start becomes the start document, named after its file', async () => {
  const project = { objects: [{ vid: 'a', type: 'cube' }] };
  const { window, QUVO3D, bridge, seen, record } = await openPage({
    answers: { quvo_take_opened_file: handOutOnce({ name: 'C:\\Projekte\\Haus.ZARNI', text: JSON.stringify(project) }) },
  });
  assert.equal(record.status, 'active');
  assert.equal(record.version, '1.2.0');
  assert.equal(QUVO3D.template.load._openfileWrapped, true);
  await wait(20);
  const delivered = await startUp(window);
  assert.deepEqual(plain(delivered), [{ objects: project.objects, name: 'Haus' }]);
  assert.equal(QUVO3D.template.quvo.name, 'Haus');
  assert.equal(QUVO3D.apps.QUVO3D.filebase.objects, QUVO3D.template.quvo.objects);
  assert.deepEqual(seen.generated, [QUVO3D.template.quvo], 'the views are requested once');
  await wait(600);
  assert.equal(seen.generated.length, 1, 'the start document is not opened a second time');
  assert.equal(window.document.getElementById('mainmenu').style.display, '', 'the start keeps the main menu');
  assert.deepEqual(plain(bridge.calls[0]), { command: 'quvo_take_opened_file', args: {} });
  assert.ok(bridge.calls.length >= 2, 'the desktop keeps polling');
  assert.deepEqual(window.alerts, []);
  window.close();
});

test('start-up waits for the shell\'s first answer, unless the shell said no file waits: a file it answers late is the start document; a silent shell gives the normal start', async () => {
  const project = { name: 'Spät', objects: [{ vid: 'a', type: 'cube' }] };
  let answerFirst;
  const late = new Promise((resolve) => { answerFirst = resolve; });
  const handOut = handOutOnce({ name: 'spaet.zarni', text: JSON.stringify(project) });
  const { window, QUVO3D, seen } = await openPage({ answers: { quvo_take_opened_file: () => late.then(handOut) } });
  const delivered = await startUp(window);
  assert.deepEqual(delivered, [], 'nothing is delivered before the shell has answered');
  answerFirst();
  await wait(20);
  assert.deepEqual(plain(delivered), [project]);
  assert.equal(QUVO3D.template.quvo.name, 'Spät');
  await wait(600);
  assert.equal(seen.generated.length, 1, 'opened once, as the start document');
  window.close();

  const silent = await openPage({ answers: { quvo_take_opened_file: () => new Promise(() => {}) } });
  const normalStart = await startUp(silent.window);
  assert.deepEqual(normalStart, []);
  await wait(3100);
  assert.deepEqual(plain(normalStart), [TEMPLATE], 'a shell that never answers holds the start a few seconds at most');
  silent.window.close();

  // The main window of a launch without a file: the shell said so as it made the window, so the
  // start does not wait for its answer, and a file that a later launch hands over replaces the
  // project the page started with.
  const unhanded = await openPage({ answers: { quvo_take_opened_file: () => new Promise(() => {}) }, settings: { QUVO3D_noHandedFile: true } });
  assert.deepEqual(plain(await startUp(unhanded.window)), [TEMPLATE], 'the normal start at once');
  unhanded.bridge.emit('quvo:open-file', { name: 'spaeter.zarni', text: '{"name":"Später","objects":[]}' });
  assert.equal(unhanded.QUVO3D.tabs.tab1.file.name, 'Später');
  assert.deepEqual(unhanded.window.alerts, []);
  unhanded.window.close();
});

test('a file that arrives during start-up waits for it; a broken one gives the normal start', async () => {
  const { window, QUVO3D, bridge, seen } = await openPage();
  bridge.emit('quvo:open-file', { name: 'kaputt.zarni', text: '{"name":"x"}' });
  bridge.emit('quvo:open-file', { name: 'ohne-text.zarni' });
  bridge.emit('quvo:open-file', { name: 'gut.zarni', text: '{"name":"Gut","objects":[]}' });
  await wait(300);
  assert.equal(QUVO3D.tabs, undefined, 'nothing opens before the start-up');
  const delivered = await startUp(window);
  assert.deepEqual(plain(delivered), [{ name: 'Gut', objects: [] }]);
  assert.deepEqual(window.alerts, ['„kaputt.zarni“ ist keine gültige ZARNI-Datei (keine Projektdatei).']);
  assert.equal(seen.generated.length, 1);
  window.close();

  const normal = await openPage();
  normal.bridge.emit('quvo:open-file', { name: 'a.zarni', text: 'nicht json' });
  // Cut off: the same reason as for a file that arrives later.
  normal.bridge.emit('quvo:open-file', { name: 'b.zarni', text: '{"objects": [' });
  const normalStart = await startUp(normal.window);
  assert.deepEqual(plain(normalStart), [TEMPLATE]);
  assert.deepEqual(normal.window.alerts, ['„a.zarni“ ist keine gültige ZARNI-Datei (keine Projektdatei).',
    '„b.zarni“ ist keine gültige ZARNI-Datei (die Datei ist abgeschnitten oder beschädigt).']);
  assert.equal(normal.seen.generated.length, 0, 'the normal start leaves the views to the page');
  normal.window.close();
});

test('files arriving after the start replace the open project, or are refused with their alert', async () => {
  const { window, QUVO3D, bridge, seen } = await openPage();
  await startUp(window);
  const cases = [
    { name: 'kaputt.zarni', text: '{"objects": [', reason: 'die Datei ist abgeschnitten oder beschädigt' },
    { name: 'liste.zarni', text: '[1,2]', reason: 'keine Projektdatei' },
    { name: 'zahl.zarni', text: '{"objects": 3}', reason: 'keine Projektdatei' },
    { name: 'leer.zarni', text: '\n', reason: 'die Datei ist leer' },
  ];
  for (const entry of cases) {
    bridge.emit('quvo:open-file', { name: entry.name, text: entry.text });
    assert.equal(window.alerts.pop(), `„${entry.name}“ ist keine gültige ZARNI-Datei (${entry.reason}).`);
    assert.equal(QUVO3D.tabs.tab1.file.name, 'Vorlage', `${entry.name}: the open project stays`);
  }
  assert.equal(seen.generated.length, 0);

  bridge.emit('quvo:open-file', { name: '', text: '{"vid":"v9","objects":[{"vid":"b"}]}' });
  bridge.emit('quvo:open-file', { name: 'zwei.zarni', text: '{"name":"<b>Zwei</b>","vid":"v2","objects":[]}' });
  assert.equal(QUVO3D.tabs.tab1.file.name, '<b>Zwei</b>', 'the last file stays open');
  assert.deepEqual(seen.generated.map((file) => file.name), ['zarni3d', '<b>Zwei</b>']);
  const brand = window.document.getElementById('appBrand');
  assert.equal(brand.textContent, '<b>Zwei</b>', 'the name is shown as text');
  assert.equal(brand.children.length, 0);
  assert.equal(brand.getAttribute('data-vid'), 'v2');
  assert.equal(window.document.getElementById('elementList').children.length, 0);
  assert.equal(window.document.getElementById('mainmenu').style.display, 'none');
  assert.equal(seen.navReset, 2);
  assert.equal(seen.panels, 2);
  assert.deepEqual(window.infos, [
    '[UI_openfile] geladen: "zarni3d.zarni" (1 Objekte)',
    '[UI_openfile] geladen: "zwei.zarni" (0 Objekte)',
  ]);
  assert.deepEqual(window.alerts, []);

  QUVO3D.panel.init = () => { throw new Error('Panel kaputt'); };
  bridge.emit('quvo:open-file', { name: 'drei.zarni', text: '{"objects":[]}' });
  assert.deepEqual(window.alerts, ['„drei.zarni“ konnte nicht geöffnet werden: Panel kaputt']);
  assert.match(window.errors.pop(), /^\[UI_openfile\] Laden von "drei\.zarni" fehlgeschlagen: Error: Panel kaputt/);
  window.close();
});

// A record with `levels` levels of records and lists: the project record around lists nested inside
// one another.
const nestedProject = (levels) => `{"objects":[],"x":${'['.repeat(levels - 1)}${']'.repeat(levels - 1)}}`;
const TOO_DEEP = /^„tief\.zarni“ ist keine gültige ZARNI-Datei \(zu tief verschachtelt: mehr als 1000 Ebenen\)\.$/;

test('a project nested too deeply is refused with its message, at the start and later', async () => {
  const { window, QUVO3D, bridge, seen } = await openPage();
  bridge.emit('quvo:open-file', { name: 'tief.zarni', text: nestedProject(100000) });
  const delivered = await startUp(window);
  assert.deepEqual(plain(delivered), [TEMPLATE], 'the normal start follows');
  assert.equal(window.alerts.length, 1);
  assert.match(window.alerts.pop(), TOO_DEEP);
  assert.equal(seen.generated.length, 0);

  for (const levels of [100000, 1001]) {
    bridge.emit('quvo:open-file', { name: 'tief.zarni', text: nestedProject(levels) });
    assert.match(window.alerts.pop(), TOO_DEEP, `${levels} levels`);
    assert.equal(QUVO3D.tabs.tab1.file.name, 'Vorlage', `${levels} levels: the open project stays`);
  }
  bridge.emit('quvo:open-file', { name: 'flach.zarni', text: nestedProject(1000) });
  assert.deepEqual(window.alerts, []);
  assert.equal(QUVO3D.tabs.tab1.file.name, 'flach', 'a thousand levels still open');
  window.close();
});

test('a project over the bound is refused as too large, at the start, later, and on Android by its size unread', async () => {
  const { window, QUVO3D, bridge, seen } = await openPage();
  const most = QUVO3D.projectBound.MOST_OBJECTS;
  const cubes = (count) => JSON.stringify({ objects: Array.from({ length: count }, (unused, i) => ({ vid: `c${i}` })) });
  const refusal = `„viele.zarni“ konnte nicht geöffnet werden (zu groß zum Öffnen: ${most + 1} Objekte, ZARNI3D öffnet höchstens ${most}).`;
  bridge.emit('quvo:open-file', { name: 'viele.zarni', text: cubes(most + 1) });
  assert.deepEqual(plain(await startUp(window)), [TEMPLATE], 'the normal start follows');
  assert.deepEqual(window.alerts.splice(0), [refusal]);
  bridge.emit('quvo:open-file', { name: 'viele.zarni', text: cubes(most + 1) });
  assert.deepEqual(window.alerts.splice(0), [refusal]);
  assert.equal(QUVO3D.tabs.tab1.file.name, 'Vorlage', 'the open project stays');
  assert.equal(seen.generated.length, 0);
  window.close();

  const reads = [];
  const android = await openPage({
    userAgent: 'Mozilla/5.0 (Linux; Android 14)',
    answers: { ...androidFile(Buffer.from('{}'), reads), quvo_android_take_opened_file: handOutOnce({ pending: true, path: '/cache/in.zarni', name: 'riesig.zarni', size: 2 ** 30 }) },
  });
  await wait(50);
  assert.deepEqual(reads, []);
  assert.deepEqual(android.window.alerts, ['„riesig.zarni“ konnte nicht geöffnet werden (zu groß zum Öffnen: 1024 MB, ZARNI3D öffnet Projekte bis 128 MB).']);
  android.window.close();
});

test('a file still waiting after the boot time-out is refused when the page is not ready', async () => {
  for (const value of [0, -5, '50']) {
    const { window } = await openPage({ settings: { QUVO3D_openfileBootTimeoutMs: value } });
    window.QUVO3Daddons.UI_openfile.enqueue('x.zarni', '{"objects":[]}');
    await wait(600);
    assert.deepEqual(window.alerts, [], `${JSON.stringify(value)}: the default time-out applies`);
    window.close();
  }
  const { window } = await openPage({ settings: { QUVO3D_openfileBootTimeoutMs: 200 } });
  window.QUVO3Daddons.UI_openfile.enqueue('x.zarni', '{"objects":[]}');
  await wait(700);
  assert.deepEqual(window.alerts, ['ZARNI3D ist noch nicht bereit, um „x.zarni“ zu öffnen.']);
  window.close();
});

// A file of the Android road as the chunk command serves it.
function androidFile(bytes, reads) {
  return {
    quvo_android_take_opened_file: handOutOnce({ pending: true, path: '/cache/in.zarni', name: 'in.zarni', size: bytes.length }),
    quvo_read_file_chunk: ({ path: filePath, offset, len }) => {
      reads.push([filePath, offset, len]);
      return Buffer.from(bytes.subarray(offset, offset + len)).toString('base64');
    },
  };
}

test('Android: the file is read in chunks, decoded whole and becomes the start document', async () => {
  const head = Buffer.from('\uFEFF{"name":"', 'utf8');
  const euro = Buffer.from('€', 'utf8');
  const before = 786431 - head.length;
  const tail = Buffer.from('","objects":[]}', 'utf8');
  const after = 1000000 - head.length - before - euro.length - 1 - tail.length;
  const bytes = Buffer.concat([head, Buffer.alloc(before, 'a'), euro, Buffer.from([0xff]), Buffer.alloc(after, 'b'), tail]);
  assert.equal(bytes.length, 1000000);
  const reads = [];
  const { window, QUVO3D, bridge } = await openPage({ userAgent: 'Mozilla/5.0 (Linux; ANDROID 14)', answers: androidFile(bytes, reads) });
  await wait(50);
  assert.deepEqual(reads, [['/cache/in.zarni', 0, 786432], ['/cache/in.zarni', 786432, 213568]]);
  assert.ok(!bridge.calls.some((call) => call.command === 'quvo_take_opened_file'), 'no desktop polling');
  const [delivered] = await startUp(window);
  // The mark is dropped, the character split at the border comes out whole, the bad byte replaced.
  assert.ok(delivered.name === 'a'.repeat(before) + '€\uFFFD' + 'b'.repeat(after), 'the text read');
  window.close();
});

test('Android: coming back asks twice, and only a confirmed file replaces the project', async () => {
  const reads = [];
  let handOut = null;
  const answers = {
    quvo_android_take_opened_file: () => { const reply = handOut; handOut = null; return reply; },
    quvo_read_file_chunk: (args) => { reads.push(args); return Buffer.from('{"objects":[]}').toString('base64'); },
  };
  const { window, QUVO3D, bridge } = await openPage({ userAgent: 'Android', answers });
  await startUp(window);
  await wait(20);
  const takes = () => bridge.calls.filter((call) => call.command === 'quvo_android_take_opened_file').length;
  assert.equal(takes(), 1);
  const questions = [];
  let answer = false;
  window.confirm = (text) => { questions.push(text); return answer; };

  handOut = { pending: true, path: '/p', name: 'neu.zarni', size: 14 };
  window.dispatchEvent(new window.Event('focus'));
  await wait(50);
  assert.deepEqual(window.errors, []);
  assert.deepEqual(questions, ['Aktuelles Dokument schließen und „neu.zarni“ öffnen?']);
  assert.equal(QUVO3D.tabs.tab1.file.name, 'Vorlage', 'refused: the project stays');
  await wait(850);
  assert.equal(takes(), 3, 'checked at once and 800 ms later');

  answer = true;
  handOut = { pending: true, path: '/p', name: 'neu.zarni', size: 14 };
  window.dispatchEvent(new window.Event('pageshow'));
  await wait(50);
  assert.equal(QUVO3D.tabs.tab1.file.name, 'neu');

  handOut = { pending: true, path: '/p', name: 'f.zarni', size: 14 };
  answers.quvo_read_file_chunk = () => { throw new Error('weg'); };
  window.dispatchEvent(new window.Event('focus'));
  await wait(50);
  assert.match(window.errors.pop(), /^\[UI_openfile\] Android-Datei nicht lesbar: Error: weg/);
  assert.equal(QUVO3D.tabs.tab1.file.name, 'neu');
  window.close();
});
