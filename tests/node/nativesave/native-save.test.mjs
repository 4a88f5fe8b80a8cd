// The native-save addon in a jsdom window with a fake shell bridge and the test's clock behind the
// page's timers: which downloads and file inputs it takes over and which it leaves to the browser,
// the save dialog's options, the extension and cancel rules, the fall-backs into the download
// folder and the browser with their alerts, the Android road in pieces (offsets, retries, the
// copy's count, the removal of the temporary file) and the open dialog feeding a file input.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { REPO_DIR, loadBlocksInWindow, plain } from '../../support/page.mjs';
import { wrapBlock } from '../../../tools/assemble-page.mjs';

const ADDON_SOURCE = wrapBlock(fs.readFileSync(path.join(REPO_DIR, 'app/tuvel/addons/UI_raviksave/init.js'), 'utf8'));
const DESKTOP = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)';
const ANDROID = 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Mobile';
const IPHONE = 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko)';
const DOWNLOAD = 2;

const settle = async () => {
  for (let i = 0; i < 30; i++) await new Promise((resolve) => setImmediate(resolve));
};
const never = () => new Promise(() => {});

// A shell bridge whose members answer through `answers` (each a function of the call's arguments);
// a member set to null is missing. Every call is recorded in `calls`.
function fakeShell(answers) {
  const calls = [];
  const on = (name, fallback) => {
    if (answers[name] === null) return undefined;
    const answer = answers[name] || fallback;
    return (...args) => {
      calls.push({ name, args });
      return answer(...args);
    };
  };
  const shell = {
    calls,
    core: { invoke: on('invoke', (command) => Promise.resolve(command === 'android_copy_file_to_uri' ? 0 : null)) },
    dialog: { save: on('save', () => Promise.resolve('/home/u/chosen')), open: on('open', () => Promise.resolve(null)) },
    fs: {
      writeFile: on('writeFile', (name, bytes, options) => Promise.resolve(options ? `/home/u/Downloads/${name}` : null)),
      readFile: on('readFile', () => Promise.resolve(new Uint8Array([1, 2, 3]))),
    },
    path: { BaseDirectory: { Cache: 1, Download: DOWNLOAD }, cacheDir: on('cacheDir', () => Promise.resolve('/cache')) },
  };
  if (answers.path === null) delete shell.path;
  return shell;
}

async function openPage(t, { userAgent = DESKTOP, answers = {}, withShell = true } = {}) {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const shell = fakeShell(answers);
  const seen = { browserDownloads: [], pickers: [], alerts: [], warnings: [], errors: [], blobs: new Map() };
  let urls = 0;
  const window = await loadBlocksInWindow(['quvo-utils'], {
    beforeBlocks(w) {
      Object.defineProperty(w.navigator, 'userAgent', { value: userAgent, configurable: true });
      w.setTimeout = (fn, ms) => setTimeout(fn, ms);
      w.clearTimeout = (id) => clearTimeout(id);
      w.Blob = Blob;
      w.File = File;
      w.URL.createObjectURL = (object) => {
        const url = `blob:https://app.local/${++urls}`;
        seen.blobs.set(url, object);
        return url;
      };
      w.URL.revokeObjectURL = (url) => seen.blobs.delete(url);
      // The browser's own download and picker, as far as the tests need to see them.
      w.HTMLAnchorElement.prototype.click = function () {
        seen.browserDownloads.push({ href: this.href, download: this.getAttribute('download'), inDocument: this.isConnected });
      };
      w.HTMLInputElement.prototype.click = function () {
        seen.pickers.push({ type: this.type, accept: this.getAttribute('accept') });
      };
      w.DataTransfer = class {
        constructor() {
          const files = [];
          this.files = files;
          this.items = { add: (file) => files.push(file) };
        }
      };
      w.alert = (text) => seen.alerts.push(String(text));
      w.console.warn = (...parts) => seen.warnings.push(parts.map(String).join(' '));
      w.console.error = (...parts) => seen.errors.push(parts.map(String).join(' '));
      if (withShell) w.__RAVIK__ = shell;
    },
  });
  window.eval(ADDON_SOURCE);
  const record = window.QUVO3Daddons.UI_raviksave;
  // A download the way the page's producers make one: Blob, object URL, anchor, click.
  const download = (name, content = 'inhalt', { revokeAfter = false } = {}) => {
    const url = window.URL.createObjectURL(new Blob([content]));
    const anchor = window.document.createElement('a');
    anchor.href = url;
    anchor.download = name;
    anchor.click();
    if (revokeAfter) window.URL.revokeObjectURL(url);
  };
  const callsOf = (name) => shell.calls.filter((call) => call.name === name).map((call) => call.args);
  const invokes = (command) => callsOf('invoke').filter(([name]) => name === command).map(([, args]) => args);
  const text = (bytes) => Buffer.from(bytes).toString('utf8');
  return { window, shell, seen, record, download, callsOf, invokes, text };
}

test('outside the shell nothing is taken over', async (t) => {
  const page = await openPage(t, { withShell: false });
  assert.equal(page.record.status, 'inactive');
  assert.equal(page.record._writeCfg, undefined);
  page.download('box.zarni');
  const input = page.window.document.createElement('input');
  input.type = 'file';
  input.click();
  assert.equal(page.seen.browserDownloads.length, 1);
  assert.equal(page.seen.pickers.length, 1);
});

test('which anchor clicks become a native save', async (t) => {
  const cases = [
    { what: 'a blob download clicked by code', native: true, make: (w) => ({ href: w.URL.createObjectURL(new Blob(['x'])), download: 'a.stl' }) },
    { what: 'the same anchor in the document', native: true, inDocument: true, make: (w) => ({ href: w.URL.createObjectURL(new Blob(['x'])), download: 'a.stl' }) },
    { what: 'a File', native: true, make: (w) => ({ href: w.URL.createObjectURL(new File(['x'], 'f')), download: 'a.stl' }) },
    { what: 'a data address', native: false, make: () => ({ href: 'data:text/plain,x', download: 'a.txt' }) },
    { what: 'a web address', native: false, make: () => ({ href: 'https://example.org/a.stl', download: 'a.stl' }) },
    { what: 'no download attribute', native: false, make: (w) => ({ href: w.URL.createObjectURL(new Blob(['x'])) }) },
    { what: 'an empty download attribute', native: false, make: (w) => ({ href: w.URL.createObjectURL(new Blob(['x'])), download: '' }) },
    {
      what: 'a URL revoked before the click', native: false, make: (w) => {
        const href = w.URL.createObjectURL(new Blob(['x']));
        w.URL.revokeObjectURL(href);
        return { href, download: 'a.stl' };
      },
    },
    { what: 'a URL of something that is no Blob', native: false, make: (w) => ({ href: w.URL.createObjectURL({ fake: true }), download: 'a.stl' }) },
    { what: 'an anchor marked to pass', native: false, passthrough: true, make: (w) => ({ href: w.URL.createObjectURL(new Blob(['x'])), download: 'a.stl' }) },
  ];
  for (const c of cases) {
    await t.test(c.what, async (t) => {
      const page = await openPage(t);
      const w = page.window;
      const { href, download } = c.make(w);
      const anchor = w.document.createElement('a');
      anchor.href = href;
      if (download !== undefined) anchor.setAttribute('download', download);
      if (c.passthrough) anchor._quvoRavikSavePassthrough = true;
      if (c.inDocument) w.document.body.appendChild(anchor);
      anchor.click();
      await settle();
      assert.equal(page.callsOf('save').length, c.native ? 1 : 0, 'save dialogs');
      assert.equal(page.seen.browserDownloads.length, c.native ? 0 : 1, 'browser downloads');
    });
  }
});

test('clicks that reach the document: real and dispatched ones on anchors in it', async (t) => {
  const cases = [
    { what: 'on the anchor', native: true, target: (anchor) => anchor },
    { what: 'on an element inside the anchor', native: true, target: (anchor) => anchor.firstChild },
    { what: 'on an anchor outside the document', native: false, detached: true, target: (anchor) => anchor },
    { what: 'on an anchor marked to pass', native: false, passthrough: true, target: (anchor) => anchor },
  ];
  for (const c of cases) {
    await t.test(c.what, async (t) => {
      const page = await openPage(t);
      const w = page.window;
      const anchor = w.document.createElement('a');
      anchor.href = w.URL.createObjectURL(new Blob(['klick']));
      anchor.download = 'k.svg';
      anchor.appendChild(w.document.createElement('span'));
      if (c.passthrough) anchor._quvoRavikSavePassthrough = true;
      if (!c.detached) w.document.body.appendChild(anchor);
      let bubbled = false;
      w.document.body.addEventListener('click', () => (bubbled = true));
      const notPrevented = c.target(anchor).dispatchEvent(new w.MouseEvent('click', { bubbles: true, cancelable: true }));
      await settle();
      assert.equal(page.callsOf('save').length, c.native ? 1 : 0);
      assert.equal(notPrevented, !c.native, 'the browser\'s own action is prevented exactly when saving natively');
      if (c.native) {
        assert.equal(bubbled, false, 'the event stops at the document');
        assert.equal(page.text(page.callsOf('writeFile')[0][1]), 'klick');
      }
    });
  }
});

test('a producer that revokes its URL right after the click still saves its bytes', async (t) => {
  const page = await openPage(t);
  page.download('teil.stl', 'solid teil', { revokeAfter: true });
  assert.equal(page.seen.blobs.size, 0, 'the revoke reached the browser');
  await settle();
  const [[target, bytes]] = page.callsOf('writeFile');
  assert.equal(target, '/home/u/chosen.stl');
  assert.equal(page.text(bytes), 'solid teil');
  assert.deepEqual(page.seen.alerts, []);
  assert.deepEqual(page.seen.browserDownloads, []);
});

test('the dialog\'s default name and filter, and the extension of the chosen path', async (t) => {
  const cases = [
    { name: 'model.STL', chosen: 'C:\\x\\model', written: 'C:\\x\\model.stl', filters: [{ name: 'STL-Datei', extensions: ['stl'] }] },
    { name: 'model.STL', chosen: 'C:\\x\\model.STL', written: 'C:\\x\\model.STL', filters: [{ name: 'STL-Datei', extensions: ['stl'] }] },
    { name: 'Haus.zarni', chosen: '/home/u/Haus.txt', written: '/home/u/Haus.txt.zarni', filters: [{ name: 'ZARNI-Datei', extensions: ['zarni'] }] },
    { name: 'notes', chosen: '/home/u/notes', written: '/home/u/notes', filters: undefined },
    { name: 'punkt.', chosen: '/home/u/punkt.', written: '/home/u/punkt.', filters: undefined },
    { name: 'archiv.tar.gz', chosen: '/home/u/archiv', written: '/home/u/archiv.gz', filters: [{ name: 'GZ-Datei', extensions: ['gz'] }] },
    { name: 'a/b.zarni', defaultPath: 'a_b.zarni', chosen: '/home/u/a_b.zarni', written: '/home/u/a_b.zarni', filters: [{ name: 'ZARNI-Datei', extensions: ['zarni'] }] },
    { name: 'a\\b.svg', chosen: '/home/u/x', written: '/home/u/x.svg', filters: [{ name: 'SVG-Datei', extensions: ['svg'] }] },
    { name: '', defaultPath: 'zarni3d', chosen: '/home/u/zarni3d', written: '/home/u/zarni3d', filters: undefined },
    { name: 'teil.stl', chosen: 'content://media/42', written: 'content://media/42', filters: [{ name: 'STL-Datei', extensions: ['stl'] }] },
  ];
  for (const c of cases) {
    await t.test(`${JSON.stringify(c.name)} saved as ${c.chosen}`, async (t) => {
      const page = await openPage(t, { answers: { save: () => Promise.resolve(c.chosen) } });
      // An empty download attribute passes to the browser; the empty name reaches the save itself.
      if (c.name === '') page.record.nativeSave(new Blob(['b']), '');
      else page.download(c.name, 'b');
      await settle();
      assert.deepEqual(plain(page.callsOf('save')), [[{ defaultPath: c.defaultPath || c.name, ...(c.filters ? { filters: c.filters } : {}) }]]);
      assert.deepEqual(page.callsOf('writeFile').map(([target]) => target), [c.written]);
      assert.deepEqual(page.seen.alerts, []);
    });
  }
});

test('cancelling the save dialog writes nothing and says nothing', async (t) => {
  const answers = [
    ['null', () => Promise.resolve(null)],
    ['a rejection with "Cancel"', () => Promise.reject(new Error('Dialog: Cancel pressed'))],
    ['a plain text with "abgebrochen"', () => Promise.reject('Vom Benutzer ABGEBROCHEN')],
  ];
  for (const [what, save] of answers) {
    await t.test(what, async (t) => {
      const page = await openPage(t, { answers: { save } });
      page.download('box.zarni');
      await settle();
      assert.equal(page.callsOf('save').length, 1);
      assert.deepEqual(page.callsOf('writeFile'), []);
      assert.deepEqual(page.seen.alerts, []);
      assert.deepEqual(page.seen.browserDownloads, []);
    });
  }
});

test('an open save dialog is never timed out', async (t) => {
  let choose;
  const page = await openPage(t, { answers: { save: () => new Promise((resolve) => (choose = resolve)) } });
  page.download('box.zarni', 'spaet');
  await settle();
  t.mock.timers.tick(60 * 60 * 1000);
  await settle();
  assert.deepEqual(page.callsOf('writeFile'), [], 'nothing is written behind the user\'s back');
  assert.deepEqual(page.seen.alerts, []);
  choose('/home/u/box');
  await settle();
  assert.deepEqual(page.callsOf('writeFile').map(([target, bytes]) => [target, page.text(bytes)]), [['/home/u/box.zarni', 'spaet']]);
});

test('fall-backs: the download folder under a free name, then the browser', async (t) => {
  const failing = (text) => () => Promise.reject(text);
  const cases = [
    {
      what: 'the dialog fails',
      answers: { save: failing('kein Fenster') },
      writes: [['box.zarni', { baseDir: DOWNLOAD, freeName: true }]],
      alerts: ['Gespeichert im app-internen Download-Ordner: box.zarni'],
    },
    {
      what: 'the chosen target cannot be written, and the folder has the name already',
      answers: {
        writeFile: (name, bytes, options) => (options ? Promise.resolve('/home/u/Downloads/box (2).zarni') : Promise.reject(new Error('Permission denied'))),
      },
      writes: [['/home/u/chosen.zarni', null], ['box.zarni', { baseDir: DOWNLOAD, freeName: true }]],
      alerts: ['Gespeichert im app-internen Download-Ordner: box (2).zarni\n(Direkter Speicherversuch fehlgeschlagen: Permission denied)'],
    },
    {
      what: 'the shell has no save dialog',
      answers: { save: null },
      writes: [['box.zarni', { baseDir: DOWNLOAD, freeName: true }]],
      alerts: ['Gespeichert im app-internen Download-Ordner: box.zarni'],
    },
    {
      what: 'the target and the folder fail',
      answers: { writeFile: failing('Datenträger voll') },
      writes: [['/home/u/chosen.zarni', null], ['box.zarni', { baseDir: DOWNLOAD, freeName: true }]],
      alerts: ['Speichern von "box.zarni" fehlgeschlagen\nZielspeicher: Datenträger voll\nDownload-Ordner: Datenträger voll\nDie Datei wurde nicht (vollstaendig) geschrieben.'],
      browser: true,
    },
    {
      what: 'the dialog and the folder fail',
      answers: { save: failing('kaputt'), writeFile: failing('nein') },
      writes: [['box.zarni', { baseDir: DOWNLOAD, freeName: true }]],
      alerts: ['Speichern von "box.zarni" fehlgeschlagen\nDialog: kaputt\nDownload-Ordner: nein\nDie Datei wurde nicht (vollstaendig) geschrieben.'],
      browser: true,
    },
    {
      what: 'the shell has no file API',
      answers: { writeFile: null },
      writes: [],
      alerts: ['Speichern von "box.zarni" fehlgeschlagen\nDie Datei wurde nicht (vollstaendig) geschrieben.'],
      browser: true,
    },
    {
      what: 'the folder write never answers',
      answers: { writeFile: (name, bytes, options) => (options ? never() : Promise.reject('nicht erlaubt')) },
      tick: 30000,
      writes: [['/home/u/chosen.zarni', null], ['box.zarni', { baseDir: DOWNLOAD, freeName: true }]],
      alerts: ['Speichern von "box.zarni" fehlgeschlagen\nZielspeicher: nicht erlaubt\nDownload-Ordner: Download-Ordner writeFile: Timeout nach 30000ms\nDie Datei wurde nicht (vollstaendig) geschrieben.'],
      browser: true,
    },
  ];
  for (const c of cases) {
    await t.test(c.what, async (t) => {
      const page = await openPage(t, { answers: c.answers });
      page.download('box.zarni', 'daten');
      await settle();
      if (c.tick) {
        t.mock.timers.tick(c.tick - 1);
        await settle();
        assert.deepEqual(page.seen.alerts, [], 'not before the time is up');
        t.mock.timers.tick(1);
        await settle();
      }
      assert.deepEqual(plain(page.callsOf('writeFile').map(([target, bytes, options]) => {
        assert.equal(page.text(bytes), 'daten');
        return [target, options];
      })), c.writes);
      assert.deepEqual(page.seen.alerts, c.alerts);
      const downloads = page.seen.browserDownloads;
      assert.equal(downloads.length, c.browser ? 1 : 0);
      if (c.browser) {
        assert.equal(downloads[0].download, 'box.zarni');
        assert.equal(downloads[0].inDocument, true);
        t.mock.timers.tick(100);
        assert.equal(page.window.document.querySelectorAll('a').length, 0, 'the helper anchor is gone');
        assert.equal(page.seen.blobs.has(downloads[0].href), false, 'and its URL revoked');
      }
    });
  }
});

test('the last resort downloads under the name as it came', async (t) => {
  const page = await openPage(t, { answers: { save: () => Promise.reject('x'), writeFile: () => Promise.reject('y') } });
  page.download('a/b.zarni');
  await settle();
  assert.match(page.seen.alerts[0], /^Speichern von "a_b\.zarni" fehlgeschlagen\n/);
  assert.equal(page.seen.browserDownloads[0].download, 'a/b.zarni');
});

test('a Blob whose bytes cannot be read goes to the browser', async (t) => {
  const page = await openPage(t);
  const blob = new Blob(['x']);
  blob.arrayBuffer = () => Promise.reject(new Error('gone'));
  page.record.nativeSave(blob, 'weg.stl');
  await settle();
  assert.deepEqual(page.callsOf('save'), []);
  assert.deepEqual(page.seen.browserDownloads.map((d) => d.download), ['weg.stl']);
  assert.deepEqual(page.seen.alerts, []);
});

// ---- Android ----

// An Android page whose chunk command stores the pieces into `file` and whose copy answers with
// `copyAnswer` (a function of the stored file's length).
async function androidPage(t, { copyAnswer = (length) => length, chunkAnswer, cacheDir, path: pathMember } = {}) {
  const file = { pieces: [], bytes: new Map() };
  const answers = {
    save: () => Promise.resolve('content://downloads/7'),
    invoke: (command, args) => {
      if (command === 'quvo_export_write_chunk') {
        const bytes = Buffer.from(args.dataB64, 'base64');
        file.pieces.push({ offset: args.offset, length: bytes.length });
        if (chunkAnswer) return chunkAnswer(args, bytes, file);
        bytes.forEach((byte, i) => file.bytes.set(args.offset + i, byte));
        return Promise.resolve(args.offset + bytes.length);
      }
      if (command === 'android_copy_file_to_uri') return Promise.resolve(copyAnswer(file.bytes.size));
      return Promise.resolve(null);
    },
  };
  if (cacheDir) answers.cacheDir = cacheDir;
  if (pathMember === null) answers.path = null;
  const page = await openPage(t, { userAgent: ANDROID, answers });
  const content = Buffer.alloc(600000);
  for (let i = 0; i < content.length; i++) content[i] = (i * 7 + (i >> 9)) & 0xff;
  return { ...page, file, content };
}

const writtenBytes = (file) => Buffer.from([...file.bytes.keys()].sort((a, b) => a - b).map((key) => file.bytes.get(key)));

test('Android: 600,000 bytes go in three pieces, then one copy and one removal', async (t) => {
  const page = await androidPage(t);
  page.record.nativeSave(new Blob([page.content]), 'gross.stl');
  await settle();
  assert.deepEqual(page.file.pieces, [
    { offset: 0, length: 262144 },
    { offset: 262144, length: 262144 },
    { offset: 524288, length: 75712 },
  ]);
  assert.ok(writtenBytes(page.file).equals(page.content), 'the pieces carry the bytes');
  const chunks = page.invokes('quvo_export_write_chunk');
  const temporary = chunks[0].path;
  assert.match(temporary, /^\/cache\/zarni3d-export-\d+-[0-9a-z]{1,6}\.tmp$/);
  assert.ok(chunks.every((args) => args.path === temporary));
  assert.equal(chunks[0].dataB64.length, 349528);
  assert.deepEqual(plain(page.invokes('android_copy_file_to_uri')), [{ src: temporary, dest: 'content://downloads/7' }]);
  assert.deepEqual(plain(page.invokes('quvo_export_remove')), [{ path: temporary }]);
  assert.deepEqual(page.seen.alerts, []);
  assert.deepEqual(page.callsOf('writeFile'), []);
});

test('Android: a copy that does not report the whole file is a failure', async (t) => {
  const cases = [
    { what: 'one byte short', answer: () => 599999, failure: 'Copy unvollständig: 599999 von 600000 Bytes' },
    { what: 'no number', answer: () => null, failure: 'Copy ohne Byte-Zahl: null' },
    { what: 'a text', answer: () => '600000', failure: 'Copy ohne Byte-Zahl: "600000"' },
  ];
  for (const c of cases) {
    await t.test(c.what, async (t) => {
      const page = await androidPage(t, { copyAnswer: c.answer });
      page.record.nativeSave(new Blob([page.content]), 'gross.stl');
      await settle();
      const temporary = page.invokes('quvo_export_write_chunk')[0].path;
      assert.deepEqual(plain(page.invokes('quvo_export_remove')), [{ path: temporary }], 'the temporary file is removed');
      assert.deepEqual(plain(page.callsOf('writeFile').map(([name, , options]) => [name, options])),
        [['gross.stl', { baseDir: DOWNLOAD, freeName: true }]]);
      assert.deepEqual(page.seen.alerts, [`Gespeichert im app-internen Download-Ordner: gross.stl\n(Direkter Speicherversuch fehlgeschlagen: ${c.failure})`]);
    });
  }
});

test('Android: an empty download sends no piece but still copies and removes', async (t) => {
  const page = await androidPage(t);
  page.record.nativeSave(new Blob([]), 'leer.stl');
  await settle();
  assert.deepEqual(page.file.pieces, []);
  assert.equal(page.invokes('android_copy_file_to_uri').length, 1);
  assert.equal(page.invokes('quvo_export_remove').length, 1);
  assert.deepEqual(page.seen.alerts, []);
});

test('Android: a failed piece is sent once more, a second failure gives up', async (t) => {
  await t.test('one failure', async (t) => {
    let failures = 1;
    const page = await androidPage(t, {
      chunkAnswer: (args, bytes, file) => {
        if (args.offset === 262144 && failures-- > 0) return Promise.reject('EIO');
        bytes.forEach((byte, i) => file.bytes.set(args.offset + i, byte));
        return Promise.resolve(null);
      },
    });
    page.record.nativeSave(new Blob([page.content]), 'g.stl');
    await settle();
    assert.deepEqual(page.file.pieces.map((p) => p.offset), [0, 262144, 262144, 524288]);
    assert.deepEqual(page.seen.warnings, ['UI_raviksave: Chunk ab Byte 262144 fehlgeschlagen (EIO), Versuch 2...']);
    assert.ok(writtenBytes(page.file).equals(page.content));
    assert.deepEqual(page.seen.alerts, []);
  });
  await t.test('a piece that hangs twice', async (t) => {
    const page = await androidPage(t, { chunkAnswer: never });
    page.record.nativeSave(new Blob([page.content]), 'g.stl');
    await settle();
    t.mock.timers.tick(20000);
    await settle();
    assert.deepEqual(page.file.pieces.map((p) => p.offset), [0, 0]);
    t.mock.timers.tick(20000);
    await settle();
    assert.deepEqual(page.invokes('android_copy_file_to_uri'), []);
    assert.equal(page.invokes('quvo_export_remove').length, 1);
    assert.equal(page.seen.alerts.length, 1);
    assert.match(page.seen.alerts[0], /\(Direkter Speicherversuch fehlgeschlagen: Chunk ab Byte 0: Timeout nach 20000ms\)$/);
  });
});

test('Android: a shorter write moves the next piece back, and the piece size is read at each save', async (t) => {
  const page = await androidPage(t, {
    chunkAnswer: (args, bytes, file) => {
      const kept = Math.min(bytes.length, 100000);
      bytes.subarray(0, kept).forEach((byte, i) => file.bytes.set(args.offset + i, byte));
      return Promise.resolve(args.offset + kept);
    },
  });
  page.record._writeCfg.chunkBytes = 250000;
  page.record.nativeSave(new Blob([page.content]), 'g.stl');
  await settle();
  assert.deepEqual(page.file.pieces.map((p) => [p.offset, p.length]), [
    [0, 250000], [100000, 250000], [200000, 250000], [300000, 250000], [400000, 200000], [500000, 100000],
  ]);
  assert.ok(writtenBytes(page.file).equals(page.content));
});

test('Android: without a cache folder nothing is written or removed', async (t) => {
  const cases = [
    { what: 'no path API', options: { path: null }, failure: 'Ravik path-API fehlt' },
    { what: 'an empty folder', options: { cacheDir: () => Promise.resolve('') }, failure: 'cacheDir() leer' },
  ];
  for (const c of cases) {
    await t.test(c.what, async (t) => {
      const page = await androidPage(t, c.options);
      page.record.nativeSave(new Blob(['x']), 'g.stl');
      await settle();
      assert.deepEqual(page.file.pieces, []);
      assert.deepEqual(page.invokes('quvo_export_remove'), []);
      // Without a path API there is no download folder either: the browser takes the file.
      assert.match(page.seen.alerts[0], new RegExp(c.failure.replace(/[()]/g, '\\$&')));
    });
  }
});

// ---- file inputs ----

test('which input clicks open the shell\'s dialog', async (t) => {
  const cases = [
    { what: 'a file input on the desktop', type: 'file', accept: '.zarni,.json', dialog: true, acceptAfter: '.zarni,.json' },
    { what: 'a text input on the desktop', type: 'text', picker: true },
    { what: 'a file input with a shell that cannot open', type: 'file', answers: { open: null }, picker: true },
    { what: 'a file input on an iPhone', type: 'file', accept: '.zarni,.json', userAgent: IPHONE, picker: true, acceptAfter: '*/*' },
    { what: 'a file input on Android', type: 'file', accept: '.stl', userAgent: ANDROID, picker: true, acceptAfter: '*/*' },
    { what: 'an image input on Android', type: 'file', accept: 'image/*', userAgent: ANDROID, picker: true, acceptAfter: 'image/*' },
  ];
  for (const c of cases) {
    await t.test(c.what, async (t) => {
      const page = await openPage(t, { userAgent: c.userAgent, answers: c.answers });
      const input = page.window.document.createElement('input');
      input.type = c.type;
      if (c.accept) input.setAttribute('accept', c.accept);
      input.click();
      await settle();
      assert.equal(page.callsOf('open').length, c.dialog ? 1 : 0);
      assert.equal(page.seen.pickers.length, c.picker ? 1 : 0);
      if (c.acceptAfter) assert.equal(input.getAttribute('accept'), c.acceptAfter);
    });
  }
});

test('the open dialog\'s filter comes from the extensions of the accept list', async (t) => {
  const cases = [
    { accept: '.zarni,.json', multiple: false, options: { multiple: false, filters: [{ name: '.zarni, .json', extensions: ['zarni', 'json'] }] } },
    { accept: ' image/png , .SVG ,.', multiple: true, options: { multiple: true, filters: [{ name: '.svg', extensions: ['svg'] }] } },
    { accept: 'image/*', multiple: false, options: { multiple: false } },
    { accept: null, multiple: false, options: { multiple: false } },
  ];
  for (const c of cases) {
    await t.test(String(c.accept), async (t) => {
      const page = await openPage(t);
      const input = page.window.document.createElement('input');
      input.type = 'file';
      input.multiple = c.multiple;
      if (c.accept !== null) input.setAttribute('accept', c.accept);
      input.click();
      await settle();
      assert.deepEqual(plain(page.callsOf('open')), [[c.options]]);
    });
  }
});

// A file input whose assigned files and change events are recorded.
function watchedInput(page) {
  const input = page.window.document.createElement('input');
  input.type = 'file';
  const seen = { assigned: [], changes: [] };
  Object.defineProperty(input, 'files', { set: (files) => seen.assigned.push(files), get: () => seen.assigned.at(-1) || [] });
  input.addEventListener('change', (event) => seen.changes.push(event.bubbles));
  return { input, seen };
}

test('the chosen files reach the input as Files and one change event', async (t) => {
  const contents = { '/home/u/Haus.zarni': '{"objects":[]}', 'C:\\Daten\\teil.stl': 'solid' };
  const page = await openPage(t, {
    answers: {
      open: () => Promise.resolve(Object.keys(contents)),
      readFile: (file) => Promise.resolve(new Uint8Array(Buffer.from(contents[file]))),
    },
  });
  const { input, seen } = watchedInput(page);
  input.multiple = true;
  input.click();
  await settle();
  assert.deepEqual(page.callsOf('readFile').map(([file]) => file), Object.keys(contents));
  assert.equal(seen.assigned.length, 1);
  const files = seen.assigned[0];
  assert.deepEqual(files.map((file) => [file.name, file.type]), [['Haus.zarni', ''], ['teil.stl', '']]);
  assert.deepEqual(await Promise.all(files.map((file) => file.text())), Object.values(contents));
  assert.deepEqual(seen.changes, [false], 'one change event that does not bubble');
});

test('an open dialog that is cancelled, fails, or whose file cannot be read', async (t) => {
  const cases = [
    { what: 'cancelled', answers: { open: () => Promise.resolve(null) } },
    { what: 'an empty list', answers: { open: () => Promise.resolve([]) } },
    { what: 'the dialog fails', answers: { open: () => Promise.reject('kein Dialog') }, picker: true },
    {
      what: 'the file cannot be read',
      answers: { open: () => Promise.resolve('/x/a.zarni'), readFile: () => Promise.reject('EACCES') },
      error: 'UI_raviksave: gewaehlte Datei(en) nicht lesbar: EACCES',
    },
  ];
  for (const c of cases) {
    await t.test(c.what, async (t) => {
      const page = await openPage(t, { answers: c.answers });
      const { input, seen } = watchedInput(page);
      input.click();
      await settle();
      assert.deepEqual(seen.assigned, []);
      assert.deepEqual(seen.changes, []);
      assert.equal(page.seen.pickers.length, c.picker ? 1 : 0);
      assert.deepEqual(page.seen.errors, c.error ? [c.error] : []);
    });
  }
});
