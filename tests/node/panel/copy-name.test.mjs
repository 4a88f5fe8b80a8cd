// The name of a copied object: its source's name without a trailing blank and number, and the first
// free number from the document's object count plus one.
import test from 'node:test';
import assert from 'node:assert/strict';
import { loadBlocksHere } from '../../support/page.mjs';

const QUVO3D = loadBlocksHere(['quvo-copyname']);
const { copyName } = QUVO3D.panel.object;

const documentOf = (...names) => ({ objects: names.map((name, index) => ({ vid: `v${index}`, name })) });
const FIVE = documentOf('Box 3', 'Box', 'Kugel', undefined, 'Ring');

test('a copy is named by its base and the first free number from the object count plus one', () => {
  const cases = [
    [FIVE, 'Box 3', 'Box 6'],
    [FIVE, 'Box', 'Box 6'],
    [FIVE, 'Box3', 'Box3 6'],
    [FIVE, 'Box 3 ', 'Box 6'],
    [FIVE, 'Box\t12', 'Box 6'],
    [FIVE, undefined, 'Object 6'],
    [FIVE, '', 'Object 6'],
    [FIVE, ' 4', 'Object 6'],
    [FIVE, 'Box 3a', 'Box 3a 6'],
    [FIVE, 2024, '2024 6'],
    [documentOf('Box 4', 'Box 5', 'Box 3'), 'Box 3', 'Box 6', 'the next numbers are taken'],
    [documentOf('Box 4', 'Box 1'), 'Box 1', 'Box 3'],
    [documentOf('Box 2', 'Box 3', 'Box 4', 'Object 5'), 'Box 2', 'Box 5', 'another base does not take the number'],
    [documentOf('Object 2', 'Object 3'), null, 'Object 4'],
    [{ objects: [null, { vid: 'x' }] }, 'A', 'A 3'],
    [{}, 'Box', 'Box 1'],
  ];
  for (const [documentValue, source, expected, note] of cases) {
    assert.equal(copyName(documentValue, source), expected, note || String(source));
  }
});
