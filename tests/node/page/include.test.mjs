// Included sub-projects, run from the assembled page: the nested project as one solid with its
// part values, and both caches, told apart by how often the nested objects are evaluated and how
// often a nested document is prepared (solved): one include shared by two objects, resolutions
// apart, part values with their keys, least-recently-used and first-in-first-out eviction, and
// edits that the keys do not see.
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { loadBlocksHere } from '../../support/page.mjs';
import { volume, bounds, colours, assertClose } from '../../support/geometry.mjs';

const QUVO3D = loadBlocksHere(['csg-1', 'csg-2-formats', 'polygon-clipping', 'opentype', 'quvo-utils', 'parameter', 'engrave', 'quvo-csg']);
const { csgOps } = QUVO3D;

// A box of size.x × size.y × 1 that counts its evaluations.
let evaluations = 0;
csgOps.register('countedBox', (object, ev) => {
  evaluations++;
  return CSG.cube({ corner1: [0, 0, 0], corner2: [ev.num(object.size.x), ev.num(object.size.y), 1] });
});
// Preparing a nested document solves it; count those.
let preparations = 0;
const solveAllObjects = QUVO3D.parameter.solveAllObjects;
QUVO3D.parameter.solveAllObjects = (documentValue) => {
  preparations++;
  return solveAllObjects(documentValue);
};

beforeEach(() => {
  csgOps._partCache = new Map();
  csgOps._includeCache = new Map();
  evaluations = 0;
  preparations = 0;
});

// The nested project: a box w × h, its important parameters h (rank 2) before w (rank 1).
const nested = (lastmodify = 1) => ({
  vid: 'vidNested',
  lastmodify,
  objects: [
    { vid: 'w', type: 'parameter', value: { value: 4 }, info: { isimportant: 1 } },
    { vid: 'h', type: 'parameter', value: { value: 2 }, info: { isimportant: 2 } },
    { vid: 'box', type: 'countedBox', size: { x: '={{w}}', y: '={{h}}' } },
    { vid: 'hidden', type: 'countedBox', visible: false, size: { x: 100, y: 100 } },
  ],
  attachments: [],
});
const including = (content, ...objects) => ({
  objects: [{ vid: 'p', type: 'parameter', value: { value: 7 } }, ...objects],
  attachments: [{ vid: 'a', filename: 'part.zarni', filetype: 'quvo', content }],
});
const include = (vid, extra = {}) => ({ vid, type: 'includepart', attachmentVid: 'a', ...extra });
const partKeys = () => [...csgOps._partCache.keys()];
const includeKeys = () => [...csgOps._includeCache.keys()];

test('the same include twice is evaluated once; each object keeps its own placement and colour', () => {
  const file = including(nested(), include('i1'), include('i2', { move: { x: 50, y: 0, z: 0 }, color: { color: '#ff0000' } }));
  const first = csgOps(file, 'i1', 32);
  const second = csgOps(file, 'i2', 32);
  assert.deepEqual([evaluations, preparations], [1, 1]);
  // The hidden box does not contribute; the parameters are empty.
  assertClose(volume(first), 8);
  assert.deepEqual(bounds(first), [[0, 0, 0], [4, 2, 1]]);
  assert.deepEqual(bounds(second), [[50, 0, 0], [54, 2, 1]]);
  assert.deepEqual(colours(first), ['null']);
  assert.deepEqual(colours(second), [JSON.stringify([1, 0, 0, 1])]);
  assert.deepEqual(partKeys(), ['a|1|4|32|']);
  assert.deepEqual(includeKeys(), ['a|1|4']);
});

test('a view and an export of the same include are two parts of one prepared document', () => {
  const file = including(nested(), include('i'));
  csgOps(file, 'i', 32);
  csgOps(file, 'i', 64);
  csgOps(file, 'i', 32);
  assert.deepEqual([evaluations, preparations], [2, 1]);
  assert.deepEqual(partKeys(), ['a|1|4|64|', 'a|1|4|32|']);
});

test('part values', async (t) => {
  await t.test('all null: no override, the include cache is used and the key ends with "|"', () => {
    const file = including(nested(), include('i', { partvalues: [null, null], partvalueVids: ['h', 'w'] }));
    assertClose(volume(csgOps(file, 'i', 32)), 8);
    assert.deepEqual(partKeys(), ['a|1|4|32|']);
    assert.deepEqual(includeKeys(), ['a|1|4']);
  });
  await t.test('overrides set the important parameters, an expression of the including document evaluated', () => {
    const file = including(nested(), include('i', { partvalues: [3, '={{p}}'], partvalueVids: ['h', 'w'] }));
    const solid = csgOps(file, 'i', 32);
    assert.deepEqual(bounds(solid), [[0, 0, 0], [7, 3, 1]]);
    assert.deepEqual(partKeys(), ['a|1|4|32|[3,7]']);
    assert.deepEqual(includeKeys(), [], 'documents with overrides are not kept');
  });
  await t.test('a changed parameter of the including document selects another part', () => {
    const file = including(nested(), include('i', { partvalues: [3, '={{p}}'], partvalueVids: ['h', 'w'] }));
    csgOps(file, 'i', 32);
    file.objects[0].value.value = 8;
    assertClose(volume(csgOps(file, 'i', 32)), 24);
    file.objects[0].value.value = 7;
    assertClose(volume(csgOps(file, 'i', 32)), 21);
    assert.deepEqual([evaluations, preparations], [2, 2]);
    assert.deepEqual(partKeys(), ['a|1|4|32|[3,8]', 'a|1|4|32|[3,7]']);
  });
  await t.test('values follow their vids; without vids they go by position', () => {
    const byVid = including(nested(), include('i', { partvalues: [5, null], partvalueVids: ['w', 'h'] }));
    assert.deepEqual(bounds(csgOps(byVid, 'i', 32)), [[0, 0, 0], [5, 2, 1]]);
    const byPosition = including(nested(), include('i', { partvalues: [5, null] }));
    assert.deepEqual(bounds(csgOps(byPosition, 'i', 32)), [[0, 0, 0], [4, 5, 1]]);
  });
  await t.test('an override that cannot be evaluated is used as written', () => {
    const file = including(nested(), include('i', { partvalues: [null, '={{p|200}}'], partvalueVids: ['h', 'w'] }));
    csgOps(file, 'i', 32);
    assert.deepEqual(partKeys(), ['a|1|4|32|[null,"={{p|200}}"]']);
  });
});

test('the part cache keeps 48 solids and drops the least recently used', () => {
  const file = (lastmodify) => including(nested(lastmodify), include('i'));
  for (let k = 1; k <= 48; k++) csgOps(file(k), 'i', 32);
  csgOps(file(1), 'i', 32);
  assert.equal(evaluations, 48, 'the first part is taken from the cache');
  csgOps(file(49), 'i', 32);
  const keys = partKeys();
  assert.equal(keys.length, 48);
  assert.ok(keys.includes('a|1|4|32|'), 'the part used again stays');
  assert.ok(!keys.includes('a|2|4|32|'), 'the least recently used part is dropped');
  assert.equal(keys[keys.length - 1], 'a|49|4|32|');
});

test('the include cache keeps 8 documents and drops the oldest, even one just used', () => {
  const file = (lastmodify) => including(nested(lastmodify), include('i'));
  for (let k = 1; k <= 8; k++) csgOps(file(k), 'i', 32);
  assert.equal(preparations, 8);
  csgOps(file(1), 'i', 64);
  assert.equal(preparations, 8, 'a new resolution of a kept document is not prepared again');
  csgOps(file(9), 'i', 32);
  assert.deepEqual(includeKeys(), [2, 3, 4, 5, 6, 7, 8, 9].map((k) => `a|${k}|4`));
  csgOps(file(1), 'i', 16);
  assert.equal(preparations, 10);
});

test('an edit of the nested project is seen only when its lastmodify or object count changes', () => {
  const content = nested(1);
  const file = including(content, include('i'));
  assertClose(volume(csgOps(file, 'i', 32)), 8);
  content.objects[0].value.value = 10;
  assertClose(volume(csgOps(file, 'i', 32)), 8, 1e-9, 'still the cached part');
  content.lastmodify = 2;
  assertClose(volume(csgOps(file, 'i', 32)), 20);
  content.objects.push({ vid: 'more', type: 'countedBox', size: { x: 1, y: 1 }, move: { x: 0, y: 0, z: 5 } });
  assertClose(volume(csgOps(file, 'i', 32)), 21);
});

test('includes nest', () => {
  const inner = nested(1);
  const middle = { vid: 'vidMiddle', lastmodify: 5, objects: [include('inner', { move: { x: 0, y: 0, z: 10 } })], attachments: [{ vid: 'a', filetype: 'quvo', content: inner }] };
  const file = including(middle, include('i'));
  assert.deepEqual(bounds(csgOps(file, 'i', 32)), [[0, 0, 10], [4, 2, 11]]);
  assert.deepEqual(partKeys().sort(), ['a|1|4|32|', 'a|5|1|32|']);
});

test('an include without its nested project is empty', async (t) => {
  const cases = [
    { name: 'an attachment of another file type', attachments: [{ vid: 'a', filetype: 'model/stl', content: nested() }] },
    { name: 'no attachment', attachments: [] },
    { name: 'an attachment without content', attachments: [{ vid: 'a', filetype: 'quvo' }] },
    { name: 'content that is not a document', attachments: [{ vid: 'a', filetype: 'quvo', content: 'eyJ9' }] },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const solid = csgOps({ objects: [include('i', { move: { x: 1, y: 1, z: 1 } })], attachments: c.attachments }, 'i', 32);
      assert.equal(solid.polygons.length, 0);
      assert.equal(evaluations, 0);
    });
  }
});
