// Which objects a change must rebuild: operand dependents through hidden operands, diamonds and
// cycles; the users of a parameter; and the parameter chain's view requests.
import test from 'node:test';
import assert from 'node:assert/strict';
import { loadBlocksHere } from '../../support/page.mjs';

const QUVO3D = loadBlocksHere(['quvo-utils', 'quvo-panel-fields', 'quvo-panel-dependencies']);
const { findDependentObjects, findObjectsUsingParameter, regenerateParameterChain, objectUsesParameter } = QUVO3D.panel.object;

const cube = (vid, extra = {}) => ({ vid, type: 'cube', visible: true, size: { x: 1 }, ...extra });
const documentOf = (...objects) => ({ vid: 'vidDoc', objects });

test('operand dependents are found depth-first in document order, hidden ones walked through but not listed', () => {
  const doc = documentOf(
    cube('C', { visible: false }),
    { vid: 'U', type: 'union', visible: false, baseObjects: ['C'] },
    { vid: 'S', type: 'subtract', subtractObjects: ['X'], baseObjects: ['U'] },
    { vid: 'P', type: 'plate', innercuts: [{ vid: 'S', depth: 2 }, '', null] },
    { vid: 'L', type: 'lathe', drillbit: 'C' },
    { vid: 'M', type: 'mirror', baseObjects: ['S'] },
  );
  assert.deepEqual(findDependentObjects(doc, 'C'), ['S', 'P', 'M', 'L']);
  assert.deepEqual(findDependentObjects(doc, 'S'), ['P', 'M']);
  assert.deepEqual(findDependentObjects(doc, 'M'), []);
  assert.deepEqual(findDependentObjects({}, 'C'), []);
});

test('a diamond lists its top once and a reference cycle ends', () => {
  const diamond = documentOf(
    cube('A'),
    { vid: 'B1', type: 'union', baseObjects: ['A'] },
    { vid: 'B2', type: 'intersect', intersectObjects: ['A'] },
    { vid: 'T', type: 'union', union: ['B1', 'B2'] },
  );
  assert.deepEqual(findDependentObjects(diamond, 'A'), ['B1', 'T', 'B2']);

  const cycle = documentOf(
    { vid: 'X', type: 'union', baseObjects: ['Y'] },
    { vid: 'Y', type: 'union', baseObjects: ['X'] },
  );
  assert.deepEqual(findDependentObjects(cycle, 'X'), ['Y', 'X']);
});

test('a deep chain stops at the depth bound', () => {
  const objects = [cube('o0')];
  for (let i = 1; i <= 150; i++) objects.push({ vid: `o${i}`, type: 'union', baseObjects: [`o${i - 1}`] });
  assert.equal(findDependentObjects(documentOf(...objects), 'o0').length, 101, 'one per level from 0 to 100');
});

test('the users of a parameter: visible users, and for a hidden user its visible results', () => {
  const doc = documentOf(
    { vid: 'P', type: 'parameter', value: { value: 5 } },
    { vid: 'Q', type: 'parameter', value: { value: '={{P}}*2' } },
    cube('A', { size: { x: '={{P}}+1' } }),
    cube('H', { visible: false, size: { x: '={{P}}' } }),
    { vid: 'V', type: 'union', baseObjects: ['H'] },
    cube('D', { size: { x: '={{P|2}}' } }),
  );
  assert.equal(objectUsesParameter(doc.objects[2], 'P'), true);
  assert.equal(objectUsesParameter(doc.objects[5], 'P'), false, 'a reference with a digit count is another text');
  assert.deepEqual(findObjectsUsingParameter(doc, 'P'), ['A', 'V']);
});

test('the parameter chain requests every visible user and its dependents (the queue coalesces repeats)', () => {
  const requested = [];
  QUVO3D.async = { requestView: (doc, vid, resolution) => requested.push([vid, resolution]) };
  const doc = documentOf(
    { vid: 'P', type: 'parameter', value: { value: 5 } },
    cube('A', { size: { x: '={{P}}' } }),
    { vid: 'U', type: 'union', baseObjects: ['A'] },
    cube('G', { visible: false, size: { z: '={{P}}' } }),
    { vid: 'W', type: 'subtract', baseObjects: ['G'], subtractObjects: ['U'] },
  );
  regenerateParameterChain(doc, 'P');
  assert.deepEqual(requested, [['A', 32], ['U', 32], ['W', 32], ['W', 32]]);
  delete QUVO3D.async;
});

test('a chain of 10,000 objects is followed to depth 100, reading each object once', () => {
  let reads = 0;
  const counted = (item) => new Proxy(item, {
    get(target, key) {
      if (key === 'baseObjects') reads++;
      return target[key];
    },
  });
  const objects = [counted(cube('o0'))];
  for (let i = 1; i < 10000; i++) objects.push(counted({ vid: 'o' + i, type: 'union', baseObjects: ['o' + (i - 1)] }));
  const expected = Array.from({ length: 101 }, (unused, i) => 'o' + (i + 1));
  assert.deepEqual(findDependentObjects(documentOf(...objects), 'o0'), expected);
  assert.ok(reads <= objects.length, `${reads} reads of ${objects.length} objects' operands`);
});
