// What a reference field offers: the filter by key and owner type, the candidates each filter keeps,
// and the bar order (chosen ones first, last chosen on top, then the rest newest first).
import test from 'node:test';
import assert from 'node:assert/strict';
import { loadBlocksHere } from '../../support/page.mjs';

const QUVO3D = loadBlocksHere(['quvo-utils', 'quvo-panel-fields', 'quvo-panel-candidates']);
const { referenceFilter, referenceCandidates, innerCutCandidates, barOrder } = QUVO3D.panel.object;

test('the filter of a reference field follows its key and its owner', () => {
  const cases = [
    ['plates', 'factory', 'type:plate'], ['drehteile', 'cncLathe', 'type:lathe'],
    ['baseObjects', 'extrudetwist', '2d'], ['baseObjects', 'union', ''], ['subtractObjects', 'subtract', ''],
    ['intersectObjects', 'intersect', ''], ['union', 'merge2d', '2d'], ['innercuts', 'lathe', '2d'],
    ['bottom', 'loft', '2d'], ['drillbitThread', 'plate', 'type:drillbit'], ['toolbit', 'fraese', 'type:toolbit'],
    ['slicer', 'fdm', 'type:slicer'], ['outershell', 'slice', ''], ['outershell', 'plate', '2dorplate'],
    ['outershell', 'lathe', '2d'],
  ];
  for (const [key, type, filter] of cases) assert.equal(referenceFilter(key, type), filter, `${key} of ${type}`);
});

const DOC = {
  objects: [
    { vid: 'cube', type: 'cube' }, { vid: 'rect', type: 'rectangle' }, { vid: 'text', type: 'text' },
    { vid: 'param', type: 'parameter' }, { vid: 'lathe', type: 'lathe' }, { vid: 'plateA', type: 'plate', outershell: 'rect' },
    { vid: 'plateB', type: 'plate', outershell: 'plateA' }, { vid: 'owner', type: 'union' }, { vid: 'thread', type: 'thread' },
    { vid: 'svg', type: 'svg' },
  ],
};
const vids = (list) => list.map((item) => item.vid);

test('each filter keeps its candidates, newest first, never the owner or a parameter', () => {
  assert.deepEqual(vids(referenceCandidates(DOC, 'owner', '')), ['svg', 'thread', 'plateB', 'plateA', 'lathe', 'text', 'cube'],
    'solids with text and drawings, no outline');
  assert.deepEqual(vids(referenceCandidates(DOC, 'owner', '2d')), ['svg', 'text', 'rect']);
  assert.deepEqual(vids(referenceCandidates(DOC, 'plateA', '2dorplate')), ['svg', 'lathe', 'text', 'rect'],
    'a plate that stands on another plate is no outer shell; the owner is never offered');
  assert.deepEqual(vids(referenceCandidates(DOC, 'x', '2dorplate')), ['svg', 'plateA', 'lathe', 'text', 'rect']);
  assert.deepEqual(vids(referenceCandidates(DOC, 'x', 'type:lathe')), ['lathe']);
  assert.deepEqual(vids(innerCutCandidates(DOC, 'plateA')), ['svg', 'thread', 'text', 'rect']);
  assert.deepEqual(referenceCandidates({}, 'x', ''), []);
});

test('chosen bars come first with the last chosen on top; chosen vids that are no candidate are left out', () => {
  const candidates = [{ vid: 'd' }, { vid: 'c' }, { vid: 'b' }, { vid: 'a' }];
  assert.deepEqual(barOrder(candidates, ['a', 'gone', 'c']).map((e) => [e.item.vid, e.chosen]),
    [['c', true], ['a', true], ['d', false], ['b', false]]);
  assert.deepEqual(barOrder(candidates, []).map((e) => e.item.vid), ['d', 'c', 'b', 'a']);
});
