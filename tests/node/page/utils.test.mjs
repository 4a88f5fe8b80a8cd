// The core helpers of the "quvo-utils" block, run from the assembled page: field writes, Choice
// lists, the address guard, part values and the smaller helpers.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadBlocksHere } from '../../support/page.mjs';

const QUVO3D = loadBlocksHere(['quvo-utils']);
const { utils, tabfile } = QUVO3D;

function tabWith(object) {
  QUVO3D.tabs = { tab1: { file: { vid: 'vidDoc', lastmodify: 0, objects: [object] } } };
  return { tabid: 'tab1', app: 'QUVO3D', tabs: 'QUVO3D.tabs', apps: 'QUVO3D.apps' };
}

test('updateobject writes one dotted field', async (t) => {
  const cases = [
    { key: 'size.x', value: '12', expect: (o) => assert.strictEqual(o.size.x, 12) },
    { key: 'size.x', value: '2.5', expect: (o) => assert.strictEqual(o.size.x, 2.5) },
    { key: 'size.x', value: '12.50', expect: (o) => assert.strictEqual(o.size.x, '12.50') },
    { key: 'size.x', value: '5.0', expect: (o) => assert.strictEqual(o.size.x, '5.0') },
    { key: 'size.x', value: ' 5', expect: (o) => assert.strictEqual(o.size.x, ' 5') },
    { key: 'size.x', value: '1e3', expect: (o) => assert.strictEqual(o.size.x, '1e3') },
    { key: 'size.x', value: '-0.25', expect: (o) => assert.strictEqual(o.size.x, -0.25) },
    { key: 'size.x', value: 7, expect: (o) => assert.strictEqual(o.size.x, 7) },
    { key: 'size.x', value: 'Infinity', expect: (o) => assert.strictEqual(o.size.x, 'Infinity') },
    { key: 'size.x', value: 'NaN', expect: (o) => assert.strictEqual(o.size.x, 'NaN') },
    { key: 'size.x', value: '={{vidP}}*2', expect: (o) => assert.strictEqual(o.size.x, '={{vidP}}*2') },
    { key: 'visible', value: 'true', expect: (o) => assert.strictEqual(o.visible, true) },
    { key: 'visible', value: 'false', expect: (o) => assert.strictEqual(o.visible, false) },
    { key: 'name', value: 'Würfel 2', expect: (o) => assert.strictEqual(o.name, 'Würfel 2') },
    { key: 'baseObjects', value: ['5'], expect: (o) => assert.deepEqual(o.baseObjects, ['5']) },
    { key: 'partvalues.2', value: '7', expect: (o) => assert.deepEqual(o.partvalues, [1, 2, '7']) },
    { key: 'partvalues.1x', value: '9', expect: (o) => assert.deepEqual(o.partvalues, [1, '9', 3]) },
    { key: 'gcode.3.depth', value: '4', expect: (o) => {
      assert.ok(Array.isArray(o.gcode));
      assert.deepEqual(o.gcode[3], { depth: 4 });
    } },
    { key: 'deep.new.path', value: 'x', expect: (o) => assert.deepEqual(o.deep, { new: { path: 'x' } }) },
  ];
  for (const c of cases) {
    await t.test(`${c.key} = ${JSON.stringify(c.value)}`, () => {
      const object = { vid: 'vidA', size: { x: 1 }, partvalues: [1, 2, 3] };
      const ctx = tabWith(object);
      tabfile.updateobject(ctx, 'vidA', c.key, c.value);
      c.expect(object);
      assert.ok(QUVO3D.tabs.tab1.file.lastmodify > 0, 'the document is stamped');
    });
  }
});

test('updateobject refuses prototype segments and leaves other objects alone', () => {
  const object = { vid: 'vidA', size: {} };
  const ctx = tabWith(object);
  for (const key of ['__proto__.polluted', 'size.__proto__.polluted', 'constructor.prototype.polluted', 'size.prototype']) {
    tabfile.updateobject(ctx, 'vidA', key, 'yes');
  }
  assert.equal(({}).polluted, undefined);
  assert.equal(Object.prototype.polluted, undefined);
  assert.equal(QUVO3D.tabs.tab1.file.lastmodify, 0);
  tabfile.updateobject(ctx, 'vidMissing', 'size.x', '1');
  assert.equal(QUVO3D.tabs.tab1.file.lastmodify, 0);
  assert.equal(utils.resolvePath('__proto__.toString', {}), undefined);
});

test('updateobject refuses NaN and the infinities as numbers, in records and in lists', () => {
  for (const value of [NaN, Infinity, -Infinity]) {
    const object = { vid: 'vidA', size: { x: 4 }, partvalues: [1, 2] };
    const ctx = tabWith(object);
    tabfile.updateobject(ctx, 'vidA', 'size.x', value);
    tabfile.updateobject(ctx, 'vidA', 'partvalues.1', value);
    tabfile.updateobject(ctx, 'vidA', 'size.y', value);
    assert.deepEqual(object, { vid: 'vidA', size: { x: 4 }, partvalues: [1, 2] }, String(value));
    assert.equal(QUVO3D.tabs.tab1.file.lastmodify, 0, 'a refused write does not stamp the document');
    tabfile.updateobject(ctx, 'vidA', 'size.x', String(value));
    assert.equal(object.size.x, String(value), 'the text stays a text');
  }
});

test('tabfile without a document does nothing', () => {
  const ctx = { tabid: 'none', app: 'QUVO3D', tabs: 'QUVO3D.tabs', apps: 'QUVO3D.apps' };
  assert.equal(tabfile.getTab(ctx), undefined);
  assert.equal(tabfile.getobject(ctx, 'vidA'), null);
  tabfile.addobject(ctx, { vid: 'x' });
  tabfile.updateobject(ctx, 'x', 'a', 1);
});

test('Choice lists', () => {
  const cases = [
    ['|*none|radial|grid|hex', 'none'],
    ['|custom|M3|M4|*M5', 'M5'],
    ['|a|*b|*c', 'b'],
    ['|a|b*|c', '|a|b*|c'],
    ['|a|b|c', '|a|b|c'],
    ['*a|b', '*a|b'],
    ['||*x||', 'x'],
    [5, 5],
    [null, null],
    [undefined, undefined],
  ];
  for (const [input, expected] of cases) assert.strictEqual(utils.resolveDropdownValue(input), expected, String(input));
  const nested = { a: '|*x|y', b: ['|p|*q', 3, { c: '|*z' }], d: null };
  assert.strictEqual(utils.resolveDropdowns(nested), nested);
  assert.deepEqual(nested, { a: 'x', b: ['q', 3, { c: 'z' }], d: null });
  assert.strictEqual(utils.resolveDropdowns('|*solo'), 'solo');
});

test('the address guard compares origins', () => {
  const page = 'https://app.local/tuvel/index.html';
  const cases = [
    ['projekt.zarni', 'https://app.local/tuvel/projekt.zarni'],
    ['  /files/a.zarni ', 'https://app.local/files/a.zarni'],
    ['https://app.local/x.json', 'https://app.local/x.json'],
    ['https://app.local:444/x.json', null],
    ['//evil.example/x', null],
    ['https://user@evil.example/x', null],
    ['https://app.local.evil.example/x', null],
    ['http://app.local/x', null],
    ['javascript:alert(1)', null],
    ['data:text/plain,hi', null],
    ['file:///etc/passwd', null],
    ['http://[::1', null],
  ];
  for (const [input, expected] of cases) assert.strictEqual(utils.sanitizeResourceUrl(input, page), expected, input);
  for (const value of [null, undefined, 42, {}]) assert.strictEqual(utils.sanitizeResourceUrl(value, page), null);

  // A page from a file: address accepts every file: address and nothing else.
  assert.strictEqual(utils.sanitizeResourceUrl('other/p.zarni', 'file:///home/u/page.html'), 'file:///home/u/other/p.zarni');
  assert.strictEqual(utils.sanitizeResourceUrl('file:///tmp/x.zarni', 'file:///home/u/page.html'), 'file:///tmp/x.zarni');
  assert.strictEqual(utils.sanitizeResourceUrl('https://app.local/x', 'file:///home/u/page.html'), null);

  // The desktop shell serves the page from a custom scheme, whose origin the URL standard calls opaque.
  assert.strictEqual(utils.sanitizeResourceUrl('a.zarni', 'app://main/index.html'), 'app://main/a.zarni');
  assert.strictEqual(utils.sanitizeResourceUrl('app://other/a.zarni', 'app://main/index.html'), null);
  assert.strictEqual(utils.sanitizeResourceUrl('javascript:alert(1)', 'app://main/index.html'), null);
});

test('part values follow the included project\'s important parameters', async (t) => {
  const included = {
    objects: [
      { vid: 'p1', type: 'parameter', info: { isimportant: 1 } },
      { vid: 'p2', type: 'parameter', info: { isimportant: 3 } },
      { vid: 'cube', type: 'cube', info: { isimportant: 9 } },
      { vid: 'p3', type: 'parameter', info: { isimportant: 1 } },
      { vid: 'p4', type: 'parameter', info: { isimportant: 0 } },
      { vid: 'p5', type: 'parameter' },
    ],
  };
  const cases = [
    { name: 'values without vids map by position', object: { partvalues: [5, 7] }, values: [5, 7, null], changed: true },
    { name: 'no values at all', object: {}, values: [null, null, null], changed: true },
    { name: 'aligned vids are unchanged', object: { partvalues: [1, 2, 3], partvalueVids: ['p2', 'p1', 'p3'] }, values: [1, 2, 3], changed: false },
    { name: 'moved vids follow their values', object: { partvalues: [2, 1, 3], partvalueVids: ['p1', 'p2', 'p3'] }, values: [1, 2, 3], changed: true },
    { name: 'a vanished vid drops its value', object: { partvalues: [9, 1, 2, 3], partvalueVids: ['gone', 'p2', 'p1', 'p3'] }, values: [1, 2, 3], changed: true },
    { name: 'a doubled vid keeps its first value', object: { partvalues: [1, 8, 2, 3], partvalueVids: ['p2', 'p2', 'p1', 'p3'] }, values: [1, 2, 3], changed: true },
    { name: 'a missing value counts as null', object: { partvalues: [1, 2], partvalueVids: ['p2', 'p1', 'p3'] }, values: [1, 2, null], changed: true },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const result = utils.syncPartvalues(c.object, included);
      assert.deepEqual(result.vids, ['p2', 'p1', 'p3']);
      assert.deepEqual(result.values, c.values);
      assert.equal(result.changed, c.changed);
    });
  }
  assert.deepEqual(utils.getImportantParams({}), []);
});

test('paths, guarded calls, copies and escaping', () => {
  QUVO3D.apps = { QUVO3D: { appname: 'ZARNI3D' } };
  assert.strictEqual(utils.resolvePath('QUVO3D.apps.QUVO3D'), QUVO3D.apps.QUVO3D);
  assert.strictEqual(utils.resolvePath('QUVO3D.nothing.deeper'), undefined);
  assert.strictEqual(utils.resolvePath(''), undefined);
  assert.strictEqual(utils.callIfFunction(undefined, 1), null);
  assert.strictEqual(utils.callIfFunction('QUVO3D.apps.QUVO3D.appname'), null);
  assert.strictEqual(utils.callIfFunction((a, b) => a + b, 2, 3), 5);
  QUVO3D.apps.QUVO3D.twice = (x) => 2 * x;
  assert.strictEqual(utils.callIfFunction('QUVO3D.apps.QUVO3D.twice', 4), 8);
  const ctx = { tabid: 'tab1', app: 'QUVO3D', tabs: 'QUVO3D.tabs', apps: 'QUVO3D.apps' };
  assert.strictEqual(utils.getAppFromCtx(ctx), QUVO3D.apps.QUVO3D);
  assert.strictEqual(utils.getAppFromCtx({ ...ctx, app: '__proto__' }), undefined);

  assert.match(utils.generateVid(), /^vid\d{13}_[0-9a-z]{1,9}$/);
  const original = { vid: 'old', size: { x: 1 }, list: [1, { y: 2 }] };
  const copy = utils.cloneWithNewVid(original);
  assert.notEqual(copy.vid, 'old');
  assert.notStrictEqual(copy.size, original.size);
  assert.deepEqual(copy.list, original.list);
  assert.ok(Math.abs(copy.lastmodify - Date.now()) < 5000);

  assert.strictEqual(utils.escHtml(`<a href="x" title='y'>&amp;</a>`), '&lt;a href=&quot;x&quot; title=&#39;y&#39;&gt;&amp;amp;&lt;/a&gt;');
  assert.strictEqual(utils.escHtml(null), '');
  assert.strictEqual(utils.escHtml(0), '0');
});

test('the clean-up drops retired plate fields only', () => {
  const documentValue = {
    objects: [
      { type: 'plate', size: { x: 1, faseBottomOuter: 2, faseBottomInner: 3 } },
      { type: 'cube', size: { faseBottomOuter: 2 } },
      null,
      { type: 'plate', size: 'odd' },
    ],
  };
  assert.strictEqual(utils.sanitizeFile(documentValue), documentValue);
  assert.deepEqual(documentValue.objects[0].size, { x: 1 });
  assert.deepEqual(documentValue.objects[1].size, { faseBottomOuter: 2 });
  assert.strictEqual(utils.sanitizeFile(null), null);
});

test('vivid colours are saturated and mid-light', () => {
  for (let i = 0; i < 200; i++) {
    const colour = utils.generateVibrantColor();
    assert.match(colour, /^#[0-9a-f]{6}ff$/);
    const [r, g, b] = [1, 3, 5].map((at) => parseInt(colour.substr(at, 2), 16) / 255);
    const max = Math.max(r, g, b);
    const min = Math.min(r, g, b);
    const lightness = (max + min) / 2;
    assert.ok(lightness > 0.44 && lightness < 0.56, colour);
    assert.ok((max - min) / (1 - Math.abs(2 * lightness - 1)) > 0.68, colour);
  }
});

test('what the requests of one turn share: once per turn and document state, afresh after a write', async () => {
  const memo = QUVO3D.turnMemo;
  const object = { vid: 'vidA', size: { x: 1 } };
  const ctx = tabWith(object);
  const documentValue = QUVO3D.tabs.tab1.file;
  let computed = 0;
  const solve = () => memo.get(documentValue, 'solved', () => ({ run: ++computed, x: documentValue.objects[0].size.x }));
  assert.equal(solve(), solve(), 'one value for the whole turn');
  assert.equal(computed, 1);
  tabfile.updateobject(ctx, 'vidA', 'size.x', '2');
  tabfile.updateobject(ctx, 'vidA', 'size.x', '3');
  assert.equal(solve().x, 3, 'writes within one millisecond are seen');
  documentValue.objects.push({ vid: 'vidB' }, { vid: 'vidB', second: true });
  assert.equal(memo.objectByVid(documentValue, 'vidB').second, undefined, 'the first object of a vid, also after the list grew');
  assert.equal(memo.objectByVid(documentValue, 'nirgends'), null);
  solve();
  const before = computed;
  await Promise.resolve();
  await Promise.resolve();
  solve();
  assert.equal(computed, before + 1, 'the next turn computes afresh');
});

test('the object of a vid stays right across turns when the list changes in place', async () => {
  const memo = QUVO3D.turnMemo;
  const documentValue = { lastmodify: 1, objects: [{ vid: 'a' }, { vid: 'b' }, { vid: 'c' }] };
  const nextTurn = async () => { await Promise.resolve(); await Promise.resolve(); };
  assert.equal(memo.objectByVid(documentValue, 'b'), documentValue.objects[1]);
  await nextTurn();
  const cases = [
    ['an object replaced at its place', (objects) => { objects[1] = { vid: 'b', replaced: true }; }],
    ['two objects swapped', (objects) => { [objects[0], objects[2]] = [objects[2], objects[0]]; }],
    ['a vid given to another place', (objects) => { objects[0] = { vid: 'd' }; }],
    ['the list replaced by one of the same length', (objects) => { documentValue.objects = objects.slice().reverse(); }],
  ];
  for (const [name, change] of cases) {
    change(documentValue.objects);
    for (const vid of ['a', 'b', 'c', 'd']) {
      assert.equal(memo.objectByVid(documentValue, vid), documentValue.objects.find((object) => object.vid === vid) || null, `${name}: ${vid}`);
    }
    await nextTurn();
  }
});

test('a held document keeps its values beyond the turn until released, and a change still drops them', async () => {
  const memo = QUVO3D.turnMemo;
  const documentValue = { lastmodify: 1, objects: [{ vid: 'a' }] };
  const nextTurn = async () => { await Promise.resolve(); await Promise.resolve(); };
  let computed = 0;
  const value = () => memo.get(documentValue, 'prepared', () => ++computed);
  const release = memo.hold(documentValue);
  value();
  await nextTurn();
  assert.equal(value(), 1, 'kept over the end of the turn');
  documentValue.lastmodify = 2;
  assert.equal(value(), 2, 'a new state computes afresh');
  memo.forget(documentValue);
  assert.equal(value(), 3, 'a write drops it');
  release();
  release();
  await nextTurn();
  assert.equal(value(), 4, 'released, the next turn computes afresh');
});
