// The project cache's stored list and its insertion: an unreadable list reads as none, snapshots are
// deep copies, and a snapshot inserted twice gives two independent copies under fresh vids whose
// references, attachment links and placeholders point into their own copy, while texts that merely
// hold a vid, the target's own objects and nested projects stay as written.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadBlocksInWindow, plain } from '../../support/page.mjs';
import { QuotaStorage } from '../../support/quota-storage.mjs';

const window = await loadBlocksInWindow(['quvo-utils', 'quvo-project', 'quvo-merge', 'appcache-entries']);
const cache = window.QUVO3D.appCache;

const SNAPSHOT = {
  vid: 'vidSnap', name: 'Baustein', guides: [1],
  objects: [
    { vid: 'vidP', type: 'parameter', value: { value: 3 } },
    { vid: 'vidCube', type: 'cube', name: 'Würfel aus vidP', size: { x: '={{vidP|1}}*2' } },
    { vid: 'vidSub', type: 'subtract', baseObjects: ['vidCube'], subtractObjects: ['vidCube', 'vidFremd'] },
    { vid: 'vidText', type: 'text', fontVid: 'vidFont' },
    { vid: 'vidInclude', type: 'includepart', attachmentVid: 'vidNested' },
  ],
  attachments: [
    { vid: 'vidFont', filetype: 'font/ttf', filename: 'a.ttf', content: 'AA==' },
    { vid: 'vidNested', filetype: 'quvo', filename: 'n.zarni', content: { vid: 'vidN', objects: [{ vid: 'vidCube', type: 'cube' }] } },
  ],
};

test('the stored list: unreadable values read as none, the key follows its setting, snapshots are copies', () => {
  const storage = new QuotaStorage();
  for (const value of [null, 'kein json', '{"a":1}', '"text"']) {
    if (value === null) storage.removeItem('k');
    else storage.setItem('k', value);
    assert.deepEqual(plain(cache.loadEntries(storage, 'k')), [], String(value));
  }
  storage.setItem('k', JSON.stringify([{ id: 'a' }, null, 5]));
  assert.deepEqual(plain(cache.loadEntries(storage, 'k')), [{ id: 'a' }]);

  const keys = [[{}, 'quvo3d.appcache'], [{ QUVO3D_appCacheStorageKey: '' }, 'quvo3d.appcache'], [{ QUVO3D_appCacheStorageKey: 'mein.cache' }, 'mein.cache']];
  for (const [settings, key] of keys) assert.equal(cache.storageKey(settings), key);

  const project = JSON.parse(JSON.stringify(SNAPSHOT));
  const entry = cache.makeEntry(project, 1234);
  assert.match(entry.id, /^cache1234_[0-9a-z]{1,7}$/);
  assert.deepEqual([entry.name, entry.saved], ['Baustein', 1234]);
  project.objects[0].value.value = 99;
  assert.equal(entry.file.objects[0].value.value, 3, 'a deep copy');
  assert.equal(cache.makeEntry({ objects: [] }, 1).name, 'zarni3d');
  assert.notEqual(cache.makeEntry(project, 1).id, cache.makeEntry(project, 1).id);

  const small = new QuotaStorage(20);
  assert.throws(() => cache.storeEntries(small, 'k', [entry]), { name: 'QuotaExceededError' });
  assert.equal(small.getItem('k'), null);
});

test('two inserts are independent copies under fresh vids with their references inside each', () => {
  const target = { vid: 'vidTarget', name: 'Ziel', lastmodify: 1, objects: [{ vid: 'vidP', type: 'cube' }] };
  const entry = { id: 'c1', name: 'Baustein', file: JSON.parse(JSON.stringify(SNAPSHOT)) };
  assert.deepEqual(plain(cache.insertInto(target, entry, 500)), { objects: 5, attachments: 2 });
  assert.deepEqual(plain(cache.insertInto(target, entry, 600)), { objects: 5, attachments: 2 });

  assert.deepEqual(plain(target.objects[0]), { vid: 'vidP', type: 'cube' }, 'the target\'s own object stays');
  assert.deepEqual([target.name, target.vid, target.lastmodify, 'guides' in target], ['Ziel', 'vidTarget', 600, false]);
  const copies = [target.objects.slice(1, 6), target.objects.slice(6, 11)];
  const attachmentCopies = [target.attachments.slice(0, 2), target.attachments.slice(2, 4)];
  const allVids = target.objects.map((o) => o.vid).concat(target.attachments.map((a) => a.vid));
  assert.equal(new Set(allVids).size, allVids.length, 'every vid once');
  copies.forEach(([parameter, cube, sub, text, include], i) => {
    const [font, nested] = attachmentCopies[i];
    for (const record of [parameter, cube, sub, text, include, font, nested]) {
      assert.match(record.vid, /^vid\d+_[0-9a-z]+$/);
      assert.ok(!SNAPSHOT.objects.concat(SNAPSHOT.attachments).some((old) => old.vid === record.vid), 'a fresh vid');
    }
    assert.equal(cube.size.x, `={{${parameter.vid}|1}}*2`);
    assert.deepEqual(plain([sub.baseObjects, sub.subtractObjects]), [[cube.vid], [cube.vid, 'vidFremd']]);
    assert.equal(text.fontVid, font.vid);
    assert.equal(include.attachmentVid, nested.vid);
    assert.equal(cube.name, 'Würfel aus vidP', 'a name that holds a vid is no reference');
    assert.deepEqual(plain(nested.content), SNAPSHOT.attachments[1].content, 'the nested project keeps its own vids');
  });
  assert.notEqual(copies[0][1].vid, copies[1][1].vid);
  copies[0][0].value.value = 7;
  assert.equal(copies[1][0].value.value, 3, 'the copies share nothing');
  assert.equal(entry.file.objects[1].vid, 'vidCube', 'the entry stays as stored');
});

test('a snapshot without lists inserts nothing and gives the target its lists', () => {
  const target = { objects: [] };
  assert.deepEqual(plain(cache.insertInto(target, { id: 'x', file: { name: 'leer' } }, 9)), { objects: 0, attachments: 0 });
  assert.deepEqual(plain(target), { objects: [], attachments: [], lastmodify: 9 });
});
