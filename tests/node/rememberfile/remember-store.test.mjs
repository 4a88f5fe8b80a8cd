// The remembered project's storage rules: the keys with the build's suffix, the history length and
// interval settings, the autosave fingerprint, a restored project that is not written again, a
// history of one entry per vid with its length limit, and a storage with a byte quota, under which
// the history gives way to the open project.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadBlocksInWindow, plain } from '../../support/page.mjs';
import { QuotaStorage } from '../../support/quota-storage.mjs';

const window = await loadBlocksInWindow(['rememberfile-store']);
const store = window.QUVO3D.rememberStore;

const KEYS = { project: 'p', history: 'h' };
const history = (storage) => JSON.parse(storage.getItem('h'));

function autosaver(storage, historyLength = 10, clock = { now: 1000 }) {
  return store.createAutosaver({ storage, keys: KEYS, historyLength, now: () => clock.now });
}

test('the keys carry the build suffix and the configured names', () => {
  const cases = [
    [{ QUVO3D_buildName: 'tuvel' }, 'quvo3d.rememberfile.tuvel', 'quvo3d.rememberfile.history.tuvel'],
    [{}, 'quvo3d.rememberfile', 'quvo3d.rememberfile.history'],
    [{ QUVO3D_buildName: '' }, 'quvo3d.rememberfile', 'quvo3d.rememberfile.history'],
    [{ QUVO3D_buildName: 7 }, 'quvo3d.rememberfile', 'quvo3d.rememberfile.history'],
    [{ QUVO3D_buildName: 'b', QUVO3D_rememberfileStorageKey: 'mein', QUVO3D_rememberfileHistoryKey: 'verlauf' }, 'mein.b', 'verlauf.b'],
    [{ QUVO3D_rememberfileStorageKey: '' }, 'quvo3d.rememberfile', 'quvo3d.rememberfile.history'],
  ];
  for (const [settings, project, historyKey] of cases) {
    assert.deepEqual(plain(store.storageKeys(settings)), { project, history: historyKey }, JSON.stringify(settings));
  }
});

test('history length and interval take positive numbers only', () => {
  const lengths = [[undefined, 10], [3.7, 3], [0.5, 0], [0, 10], [-2, 10], ['5', 10], [NaN, 10], [25, 25]];
  for (const [value, expected] of lengths) {
    assert.equal(store.historyLength({ QUVO3D_rememberfileHistoryMax: value }), expected, String(value));
  }
  const intervals = [[undefined, 2000], [500, 500], [0, 2000], [-1, 2000], ['100', 2000], [Infinity, 2000], [1e12, 2000]];
  for (const [value, expected] of intervals) {
    assert.equal(store.intervalMs({ QUVO3D_rememberfileIntervalMs: value }), expected, String(value));
  }
});

test('the fingerprint is the stamp, the object count and the nested projects\' fingerprints at every depth', () => {
  const deep = (stamp, count) => ({ lastmodify: 1, objects: [{}], attachments: [{ content: { lastmodify: 2, objects: [],
    attachments: [{ content: { lastmodify: stamp, objects: Array(count).fill({}) } }] } }] });
  const cases = [
    [{ lastmodify: 17, objects: [{}, {}, {}], attachments: [{ content: 'AA==' }, { content: { lastmodify: 23 } }] }, '17|3|0,[23|0|],'],
    [{}, '0|0|'],
    [{ lastmodify: 5, objects: 'x', attachments: [null, { content: { objects: [] } }, { content: [1] }] }, '5|0|0,[0|0|],0,'],
    [deep(3, 2), '1|1|[2|0|[3|2|],],'],
  ];
  for (const [project, expected] of cases) assert.equal(store.fingerprint(project), expected);
  // An edit or an import two levels down moves the root's fingerprint.
  assert.notEqual(store.fingerprint(deep(4, 2)), store.fingerprint(deep(3, 2)));
  assert.notEqual(store.fingerprint(deep(3, 3)), store.fingerprint(deep(3, 2)));
});

test('a restored project is not written again until it changes; changes that leave the fingerprint alone are not stored', () => {
  const storage = new QuotaStorage();
  const project = { vid: 'vidA', name: 'A', lastmodify: 1, objects: [{ vid: 'o1', size: 1 }], attachments: [] };
  const text = JSON.stringify(project);
  storage.setItem('p', text);
  storage.writes = [];
  const saver = autosaver(storage);
  saver.restored(text, JSON.parse(text));

  const open = JSON.parse(text);
  assert.equal(saver.tick(open).action, 'unchanged');
  open.objects[0].size = 2;
  assert.equal(saver.tick(open).action, 'unchanged', 'the stamp did not move');
  assert.deepEqual(storage.writes, []);

  open.lastmodify = 2;
  assert.equal(saver.tick(open).action, 'saved');
  assert.equal(storage.getItem('p'), JSON.stringify(open));
  assert.deepEqual(history(storage).map((entry) => [entry.vid, entry.name, entry.saved, entry.file.objects[0].size]), [['vidA', 'A', 1000, 2]]);
  assert.deepEqual(Object.keys(history(storage)[0]), ['vid', 'name', 'saved', 'file']);

  // The text decides once the fingerprint moved: the same text is not written again.
  storage.writes = [];
  const sameText = JSON.parse(JSON.stringify(open));
  sameText.lastmodify = NaN;
  assert.equal(saver.tick(sameText).action, 'saved', 'NaN is written as null: a new text');
  assert.equal(saver.tick({ ...sameText, lastmodify: null }).action, 'same');
  assert.deepEqual(storage.writes, ['p', 'h']);
});

test('the first tick without a restore stores the open project; nothing open does nothing', () => {
  const storage = new QuotaStorage();
  const saver = autosaver(storage);
  assert.equal(saver.tick(null).action, 'none');
  const template = { name: 'Vorlage', lastmodify: 0, objects: [] };
  assert.equal(saver.tick(template).action, 'saved');
  assert.equal(storage.getItem('p'), JSON.stringify(template));
  assert.equal(storage.getItem('h'), null, 'a project without vid gets no history entry');
  assert.equal(saver.tick(template).action, 'unchanged');
  const cyclic = { vid: 'c', lastmodify: 1, objects: [] };
  cyclic.self = cyclic;
  assert.equal(saver.tick(cyclic).action, 'unserialisable');
  assert.equal(storage.getItem('p'), JSON.stringify(template));
});

test('eleven projects leave the ten newest; the same project twice keeps one entry with the newer time', () => {
  const storage = new QuotaStorage();
  const clock = { now: 0 };
  const saver = autosaver(storage, 10, clock);
  for (let i = 1; i <= 11; i++) {
    clock.now = i * 100;
    saver.tick({ vid: `vid${i}`, name: `P${i}`, lastmodify: i, objects: [] });
  }
  assert.deepEqual(history(storage).map((entry) => entry.vid), ['vid11', 'vid10', 'vid9', 'vid8', 'vid7', 'vid6', 'vid5', 'vid4', 'vid3', 'vid2']);

  clock.now = 5000;
  saver.tick({ vid: 'vid4', name: 'P4 neu', lastmodify: 50, objects: [] });
  const entries = history(storage);
  assert.equal(entries.length, 10);
  assert.deepEqual([entries[0].vid, entries[0].name, entries[0].saved], ['vid4', 'P4 neu', 5000]);
  assert.equal(entries.filter((entry) => entry.vid === 'vid4').length, 1);

  // Vids compare as text, and entries that are not records are dropped.
  storage.setItem('h', JSON.stringify([{ vid: 12, name: 'Zahl', saved: 1, file: {} }, null, 'kaputt']));
  saver.tick({ vid: '12', lastmodify: 51, objects: [] });
  assert.deepEqual(history(storage).map((entry) => [entry.vid, entry.name]), [['12', 'zarni3d']]);
});

test('history lengths of 3 and of 0', () => {
  for (const [length, expected] of [[3, ['d', 'c', 'b']], [0, []]]) {
    const storage = new QuotaStorage();
    const saver = autosaver(storage, length);
    ['a', 'b', 'c', 'd'].forEach((vid, i) => saver.tick({ vid, lastmodify: i + 1, objects: [] }));
    assert.deepEqual(history(storage).map((entry) => entry.vid), expected, `length ${length}`);
    assert.equal(JSON.parse(storage.getItem('p')).vid, 'd');
  }
});

test('under a byte quota the history shrinks while the open project keeps being saved', () => {
  const big = (vid, stamp) => ({ vid, name: vid, lastmodify: stamp, objects: [{ vid: 'o', text: 'x'.repeat(1000) }] });
  const size = JSON.stringify(big('vidA', 1)).length;
  // Room for the project and about three copies in the history.
  const storage = new QuotaStorage(4.6 * size);
  const saver = autosaver(storage);
  const results = ['vidA', 'vidB', 'vidC', 'vidD', 'vidE'].map((vid, i) => saver.tick(big(vid, i + 1)));
  assert.ok(results.every((result) => result.action === 'saved'), JSON.stringify(results));
  assert.equal(JSON.parse(storage.getItem('p')).vid, 'vidE');
  const vids = history(storage).map((entry) => entry.vid);
  assert.ok(vids.length >= 1 && vids.length < 5, vids.join());
  assert.deepEqual(vids, ['vidE', 'vidD', 'vidC', 'vidB', 'vidA'].slice(0, vids.length), 'the oldest went first');
  assert.ok(storage.used() <= storage.quota);

  // A project that grows until it only fits alone: the history gives way entirely, the project is saved.
  const grown = { ...big('vidE', 9), objects: [{ vid: 'o', text: 'x'.repeat(Math.floor(3.5 * size)) }] };
  const result = saver.tick(grown);
  assert.equal(result.action, 'saved');
  assert.ok(result.dropped >= 1);
  assert.equal(storage.getItem('p'), JSON.stringify(grown));
  assert.equal(result.history.ok, false, 'no single history entry fits beside it');
  assert.ok(storage.getItem('h') === null || history(storage).length <= 1);

  // A project larger than the whole quota fails and is tried again at the next tick.
  const huge = { ...grown, lastmodify: 10, objects: [{ text: 'y'.repeat(5 * size) }] };
  const failed = saver.tick(huge);
  assert.equal(failed.action, 'failed');
  assert.equal(failed.error.name, 'QuotaExceededError');
  assert.equal(storage.getItem('p'), JSON.stringify(grown), 'the last saved state stays');
  assert.equal(saver.tick(huge).action, 'failed', 'the next tick tries again');
  assert.equal(saver.tick(grown).action, 'unchanged');
});

test('a storage that refuses every access fails the tick and reads as an empty history', () => {
  const refusing = {
    getItem() { throw new Error('denied'); },
    setItem() { throw new Error('denied'); },
    removeItem() { throw new Error('denied'); },
  };
  const saver = autosaver(refusing);
  const result = saver.tick({ vid: 'a', lastmodify: 1, objects: [] });
  assert.equal(result.action, 'failed');
  assert.equal(result.error.message, 'denied');
  assert.deepEqual(plain(store.readHistory(refusing, 'h')), []);
});

test('a replaced project with changes is kept as a left state that the incoming project of the same vid does not overwrite', () => {
  const storage = new QuotaStorage();
  const clock = { now: 1000 };
  const start = { vid: 'vidH', name: 'Haus', lastmodify: 1, objects: [{ vid: 'o', size: 1 }], attachments: [] };
  const saver = store.createAutosaver({ storage, keys: KEYS, historyLength: 10, now: () => clock.now, startDocument: () => start });
  const open = JSON.parse(JSON.stringify(start));
  assert.equal(saver.leave(open).action, 'clean', 'the start document unchanged is in its file');
  saver.tick(open);

  const nested = { vid: 'vidN', lastmodify: 5, objects: [], attachments: [] };
  open.attachments.push({ vid: 'a1', filetype: 'quvo', content: nested });
  saver.tick(open);
  nested.objects.push({ vid: 'deep' });
  clock.now = 2000;
  assert.equal(saver.leave(open).action, 'kept');
  const incoming = JSON.parse(JSON.stringify(start));
  saver.opened(incoming);
  clock.now = 3000;
  assert.equal(saver.tick(incoming).action, 'saved');
  let entries = history(storage);
  assert.deepEqual(entries.map((entry) => [entry.vid, entry.left, entry.saved]), [['vidH', undefined, 3000], ['vidH', 2000, 2000]]);
  assert.equal(entries[1].file.attachments[0].content.objects[0].vid, 'deep', 'the left state holds the edit two levels down');

  // Left again with other changes: one left state per project, the newest; an unchanged one is not kept.
  incoming.objects[0].size = 2;
  incoming.lastmodify = 7;
  clock.now = 4000;
  saver.leave(incoming);
  entries = history(storage);
  assert.deepEqual(entries.map((entry) => [entry.vid, entry.left]), [['vidH', 4000], ['vidH', undefined]]);
  assert.equal(entries[0].file.objects[0].size, 2);
  const other = { vid: 'vidG', lastmodify: 1, objects: [] };
  saver.opened(other);
  assert.equal(saver.leave(other).action, 'clean');

  // A left state of the very text of the ordinary entry takes its place; one opened again goes.
  saver.tick(other);
  other.lastmodify = 2;
  saver.tick(other);
  saver.leave(other);
  assert.deepEqual(history(storage).map((entry) => [entry.vid, entry.left !== undefined]),
    [['vidG', true], ['vidH', true], ['vidH', false]]);
  assert.equal(store.forgetLeftState(storage, 'h', 'vidH', 4000), true);
  assert.equal(store.forgetLeftState(storage, 'h', 'vidH', 4000), false);
  assert.deepEqual(history(storage).map((entry) => [entry.vid, entry.left !== undefined]), [['vidG', true], ['vidH', false]]);
  assert.equal(saver.leave({ lastmodify: 99, objects: [] }).history, null, 'a project without vid gets no entry');
});

test('a restored project with changes is kept when replaced; a start without restore keeps the project the last session stored', () => {
  const storage = new QuotaStorage();
  const stored = { vid: 'vidS', name: 'Gestern', lastmodify: 1, objects: [] };
  const saver = autosaver(storage);
  saver.restored(JSON.stringify(stored), stored);
  assert.equal(saver.leave(stored).action, 'kept', 'without the state it was opened with, a restored project is kept');
  // The state it was opened with is stored beside the project and read at the restore.
  const opened = new QuotaStorage();
  const first = autosaver(opened);
  first.opened(stored);
  first.tick(stored);
  assert.equal(opened.getItem('p.opened'), store.fingerprint(stored));
  const again = autosaver(opened);
  again.restored(opened.getItem('p'), JSON.parse(opened.getItem('p')));
  assert.equal(again.leave(JSON.parse(opened.getItem('p'))).action, 'clean');
  assert.equal(again.leave({ ...stored, lastmodify: 2 }).action, 'kept');

  const session = new QuotaStorage();
  session.setItem('p', JSON.stringify(stored));
  const handedOver = { vid: 'vidS', name: 'Gestern', lastmodify: 0, objects: [{ vid: 'file' }] };
  const next = store.createAutosaver({ storage: session, keys: KEYS, historyLength: 10, now: () => 5, startDocument: () => handedOver });
  assert.equal(next.tick(handedOver).action, 'saved');
  assert.deepEqual(history(session).map((entry) => [entry.vid, entry.left, entry.file.objects.length]), [['vidS', undefined, 1], ['vidS', 5, 0]]);
  handedOver.lastmodify = 9;
  next.tick(handedOver);
  assert.equal(history(session).length, 2, 'only the first write replaces the last session\'s project');

  // The last session's project as it was opened holds no changes: nothing to keep.
  const unchanged = new QuotaStorage();
  unchanged.setItem('p', JSON.stringify(stored));
  unchanged.setItem('p.opened', store.fingerprint(stored));
  autosaver(unchanged).tick(handedOver);
  assert.deepEqual(history(unchanged).map((entry) => entry.left), [undefined]);
});
