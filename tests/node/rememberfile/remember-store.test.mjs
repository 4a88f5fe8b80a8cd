// The remembered project's storage rules: the keys with the build's suffix, the history length and
// interval settings, the autosave fingerprint, a restored project that is not written again, a
// history of one entry per vid with its length limit, and a storage with a byte quota, under which
// the history gives way to the open project.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadBlocksInWindow, plain } from '../../support/page.mjs';
import { QuotaStorage } from '../../support/quota-storage.mjs';

const window = await loadBlocksInWindow(['rememberfile-history', 'rememberfile-store']);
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
  const intervals = [[undefined, 250], [500, 500], [0, 250], [-1, 250], ['100', 250], [Infinity, 250], [1e12, 250]];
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

test('under a byte quota the history gives way, its largest entries first, but is never emptied', () => {
  const sized = (vid, stamp, units) => ({ vid, name: vid, lastmodify: stamp, objects: [{ vid: 'o', text: 'x'.repeat(Math.round(units * 1000)) }] });
  const unit = JSON.stringify(sized('vidA', 1, 1)).length;
  // Room for the project and about three copies in the history.
  const storage = new QuotaStorage(4.6 * unit);
  const saver = autosaver(storage);
  const results = ['vidA', 'vidB', 'vidC', 'vidD', 'vidE'].map((vid, i) => saver.tick(sized(vid, i + 1, 1)));
  assert.ok(results.every((result) => result.action === 'saved'), JSON.stringify(results));
  assert.equal(JSON.parse(storage.getItem('p')).vid, 'vidE');
  assert.deepEqual(history(storage).map((entry) => entry.vid), ['vidE', 'vidD', 'vidC'], 'of equal entries the oldest went first');
  assert.deepEqual(plain(results[3].history.dropped.map((entry) => entry.vid)), ['vidA'], 'and the result names them');

  // The project grows: the project key takes the room of its own earlier entry, and the grown state,
  // now the largest entry, is left out of the history instead of pushing the others out.
  const grown = sized('vidE', 9, 2);
  const result = saver.tick(grown);
  assert.equal(result.action, 'saved');
  assert.deepEqual(plain(result.dropped), [], 'only its own earlier state gave way');
  assert.equal(storage.getItem('p'), JSON.stringify(grown));
  assert.deepEqual([result.history.ok, result.history.tooLarge], [false, true]);
  assert.deepEqual(history(storage).map((entry) => entry.vid), ['vidD', 'vidC']);

  // A project larger than the whole quota fails, the history stays whole, and the next tick tries
  // again.
  const huge = sized('vidE', 10, 5);
  const failed = saver.tick(huge);
  assert.deepEqual([failed.action, failed.kind, failed.error.name], ['failed', 'quota', 'QuotaExceededError']);
  assert.equal(storage.getItem('p'), JSON.stringify(grown), 'the last saved state stays');
  assert.deepEqual(history(storage).map((entry) => entry.vid), ['vidD', 'vidC'], 'never the whole history');
  assert.equal(saver.tick(huge).action, 'failed', 'the next tick tries again');
  assert.equal(saver.tick(grown).action, 'unchanged');

  // A large older entry goes first for a smaller new one.
  const room = new QuotaStorage(4.6 * unit);
  const other = autosaver(room);
  other.tick(sized('vidB', 1, 2));
  const next = other.tick(sized('vidN', 2, 1.4));
  assert.deepEqual(plain(next.history.dropped.map((entry) => entry.vid)), ['vidB']);
  assert.deepEqual(history(room).map((entry) => entry.vid), ['vidN']);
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

  // Left again with other changes: the new left state takes the place of its own ordinary entry, and
  // the earlier left state, of another lineage, stays; an unchanged project is not kept.
  incoming.objects[0].size = 2;
  incoming.lastmodify = 7;
  clock.now = 4000;
  saver.leave(incoming);
  entries = history(storage);
  assert.deepEqual(entries.map((entry) => [entry.vid, entry.left]), [['vidH', 4000], ['vidH', 2000]]);
  assert.equal(entries[0].file.objects[0].size, 2);
  const other = { vid: 'vidG', lastmodify: 1, objects: [] };
  saver.opened(other);
  assert.equal(saver.leave(other).action, 'clean');

  // A left state takes the place of the ordinary entry its own autosave wrote; one opened again goes.
  saver.tick(other);
  other.lastmodify = 2;
  saver.tick(other);
  saver.leave(other);
  assert.deepEqual(history(storage).map((entry) => [entry.vid, entry.left]), [['vidG', 4000], ['vidH', 4000], ['vidH', 2000]]);
  assert.equal(store.forgetLeftState(storage, 'h', 'vidH', 4000), true);
  assert.equal(store.forgetLeftState(storage, 'h', 'vidH', 4000), false);
  assert.deepEqual(history(storage).map((entry) => [entry.vid, entry.left]), [['vidG', 4000], ['vidH', 2000]]);
  assert.equal(saver.leave({ lastmodify: 99, objects: [] }).history, null, 'a project without vid gets no entry');
});

test('a restored project with changes is kept when replaced; a start without restore keeps the project the last session stored', () => {
  const storage = new QuotaStorage();
  const stored = { vid: 'vidS', name: 'Gestern', lastmodify: 1, objects: [{ vid: 'gestern' }] };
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
  assert.deepEqual(history(session).map((entry) => [entry.vid, entry.left, entry.file.objects[0].vid]), [['vidS', undefined, 'file'], ['vidS', 5, 'gestern']]);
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

test('a start document never replaces an entry that holds the user\'s objects; each window keeps its own state of a project', () => {
  const storage = new QuotaStorage();
  const clock = { now: 100 };
  const template = { vid: 'vidT', name: 'Vorlage', lastmodify: 1, objects: [{ vid: 't1' }] };
  // An earlier session's edit of the template, with 29 objects, and an entry that holds nothing.
  const edited = { ...template, lastmodify: 50, objects: Array.from({ length: 29 }, (_, i) => ({ vid: `u${i}` })) };
  storage.setItem('h', JSON.stringify([
    { vid: 'vidT', name: 'Vorlage', saved: 90, file: edited },
    { vid: 'vidLeer', name: 'Leer', saved: 80, file: { vid: 'vidLeer', objects: [] } },
  ]));
  const first = store.createAutosaver({ storage, keys: KEYS, historyLength: 10, now: () => clock.now, startDocument: () => template });
  assert.equal(first.tick(JSON.parse(JSON.stringify(template))).action, 'saved');
  const rows = () => history(storage).map((entry) => [entry.vid, entry.left, entry.file.objects.length]);
  assert.deepEqual(rows(), [['vidT', undefined, 1], ['vidT', 90, 29], ['vidLeer', undefined, 0]],
    'the edited state stays, marked with the time it was saved');

  // Its own later states replace only its own entry; an empty entry goes for any state of its vid.
  clock.now = 200;
  first.tick({ ...template, lastmodify: 2, objects: [{ vid: 't1' }, { vid: 't2' }] });
  assert.deepEqual(rows(), [['vidT', undefined, 2], ['vidT', 90, 29], ['vidLeer', undefined, 0]]);
  const filled = store.createAutosaver({ storage, keys: KEYS, historyLength: 10, now: () => clock.now });
  filled.opened({ vid: 'vidLeer', objects: [] });
  filled.tick({ vid: 'vidLeer', lastmodify: 3, objects: [{ vid: 'neu' }] });
  assert.deepEqual(rows()[0], ['vidLeer', undefined, 1]);
  assert.equal(rows().filter(([vid]) => vid === 'vidLeer').length, 1);

  // A second window with the same project: the state of each stays, the other's as a left state,
  // and neither piles up.
  const second = store.createAutosaver({ storage, keys: KEYS, historyLength: 10, now: () => clock.now });
  second.opened(template);
  for (let i = 0; i < 3; i++) {
    clock.now = 300 + 10 * i;
    first.tick({ ...template, lastmodify: 10 + i, objects: [{ vid: 'a' }, { vid: 'b' }, { vid: 'c' }] });
    clock.now += 5;
    second.tick({ ...template, lastmodify: 20 + i, objects: [{ vid: 'z' }] });
  }
  const ofTemplate = history(storage).filter((entry) => entry.vid === 'vidT').map((entry) => [entry.left, entry.file.lastmodify]);
  assert.deepEqual(ofTemplate, [[undefined, 22], [320, 12], [90, 50]]);
});

test('a damaged history keeps every entry that can be read, and says how many were lost', () => {
  const H = window.QUVO3D.rememberHistory;
  const entry = (vid, objects) => ({ vid, name: vid, saved: 1, file: { vid, lastmodify: 1, objects: Array.from({ length: objects }, (_, i) => ({ vid: `${vid}${i}`, note: '{"vid":"x"}]' })) } });
  const whole = JSON.stringify([entry('a', 2), entry('b', 1), entry('c', 3)]);
  const cases = [
    ['whole', whole, ['a', 'b', 'c'], 0],
    ['cut off in the last entry', whole.slice(0, -20), ['a', 'b'], 1],
    ['a byte spoiled in the middle entry', whole.replace('"name":"b"', '"name":b"'), ['a', 'c'], 1],
    ['records among other values', JSON.stringify([entry('a', 1), null, 'kaputt', entry('b', 1)]), ['a', 'b'], 2],
    ['no list at all', '{"vid":1}', [], 1],
    ['no text that parses', 'kaputt', [], 1],
  ];
  for (const [what, text, vids, lost] of cases) {
    const storage = new QuotaStorage();
    storage.setItem('h', text);
    const read = H.read(storage, 'h');
    assert.deepEqual([plain(read.list.map((e) => e.vid)), read.lost], [vids, lost], what);
  }
  // The next write keeps what was read.
  const storage = new QuotaStorage();
  storage.setItem('h', whole.slice(0, -20));
  autosaver(storage).tick({ vid: 'd', lastmodify: 5, objects: [{ vid: 'd0' }] });
  assert.deepEqual(history(storage).map((e) => e.vid), ['d', 'a', 'b']);
  assert.equal(history(storage)[1].file.objects[1].note, '{"vid":"x"}]');
});

test('the note of the last stored state tells what the storage lost', () => {
  const state = { vid: 'vidW', name: 'Werk', lastmodify: 7, objects: [{ vid: 'o' }] };
  const note = { vid: 'vidW', name: 'Werk', print: store.fingerprint(state), lastmodify: 7, saved: 1234 };
  const entry = (file) => ({ vid: file.vid, name: file.name, saved: 1, file });
  const older = { ...state, lastmodify: 3, objects: [] };
  const cases = [
    ['the noted state is stored', state, [], null],
    ['a later state of it is stored (the note lags a moment)', { ...state, lastmodify: 9 }, [], null],
    ['another window\'s project is stored, the noted one is in the history', { vid: 'vidX', lastmodify: 1, objects: [] }, [entry(state)], null],
    ['nothing is stored', null, [], { name: 'Werk', saved: 1234 }],
    ['an earlier state came back', older, [entry(older)], { name: 'Werk', saved: 1234 }],
    ['another project is stored and the noted one is nowhere', { vid: 'vidX', lastmodify: 1, objects: [] }, [], { name: 'Werk', saved: 1234 }],
  ];
  for (const [what, stored, entries, lost] of cases) assert.deepEqual(plain(store.lostState(note, stored, entries)), lost, what);
  assert.equal(store.lostState(null, null, []), null, 'no note: nothing was stored under the shell');
  assert.deepEqual(plain(store.lostState({ ...note, name: '' }, null, [])), { name: 'zarni3d', saved: 1234 });
});
