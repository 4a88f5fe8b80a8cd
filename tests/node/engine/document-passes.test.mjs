// The passes over whole documents besides expressions: choice lists reduced to their selected
// option, part values written into an included project's important parameters, and the
// preparation that runs both kinds of pass in order.
import test from 'node:test';
import assert from 'node:assert/strict';

import { resolveChoiceLists } from '../../../engine/expressions/choiceLists.js';
import { applyPartValues } from '../../../engine/expressions/partValues.js';
import { prepareDocument } from '../../../engine/expressions/prepareDocument.js';

test('choice lists become their selected option everywhere in the document', () => {
  const document = {
    mode: '|a|b|*c',
    objects: [{ vid: 'o', size: { mirror: '|*none|x|y', standard: '|M3|*M5|M8' }, list: ['|x|*y', '|x|y', 'a|*b', '|a*|b'] }],
    attachments: [{ vid: 'q', content: { objects: [{ axis: '|*z|x' }] } }],
  };
  resolveChoiceLists(document);
  assert.deepEqual(document, {
    mode: 'c',
    objects: [{ vid: 'o', size: { mirror: 'none', standard: 'M5' }, list: ['y', '|x|y', 'a|*b', '|a*|b'] }],
    attachments: [{ vid: 'q', content: { objects: [{ axis: 'z' }] } }],
  });
});

test('preparation solves expressions before choice lists', () => {
  const document = {
    objects: [
      { vid: 'p', type: 'parameter', value: { value: '|*4|8' } },
      { vid: 'c', type: 'cube', size: { x: '={{p}}*2', y: '=2*|*3|4' }, axis: '|x|*y' },
    ],
  };
  prepareDocument(document);
  assert.deepEqual(document.objects, [
    { vid: 'p', type: 'parameter', value: { value: '4' } },
    { vid: 'c', type: 'cube', size: { x: '{{p}}*2', y: '2*|*3|4' }, axis: 'y' },
  ]);
});

const parameter = (vid, importance, value) => ({ vid, type: 'parameter', info: { isimportant: importance }, value: { value } });

test('part values go to the important parameters, most important first', () => {
  const outer = { objects: [{ vid: 'w', type: 'parameter', value: { value: 12 } }] };
  const nested = {
    objects: [
      parameter('low', 1, 'low'),
      { vid: 'plain', type: 'parameter', value: { value: 'plain' } },
      parameter('top', 3, 'top'),
      { vid: 'cube', type: 'cube', info: { isimportant: 9 } },
      parameter('mid', 2, 'mid'),
      parameter('midToo', 2, 'midToo'),
    ],
  };
  const include = { partvalues: [40, null, '={{w}}/2', 'abc', 'never'] };
  applyPartValues(nested, include, outer);
  const values = Object.fromEntries(nested.objects.map((object) => [object.vid, object.value && object.value.value]));
  assert.deepEqual(values, { top: 40, mid: 'mid', midToo: '6', low: 'abc', plain: 'plain', cube: undefined });
});

test('text part values are filled from the including project, then from the included one', () => {
  const outer = { objects: [{ vid: 'w', type: 'parameter', value: { value: 12 } }] };
  const nested = {
    objects: [
      parameter('a', 5, 'a'),
      parameter('b', 4, 'b'),
      parameter('c', 3, 'c'),
      parameter('d', 2, 'd'),
      { vid: 'own', type: 'parameter', value: { value: 3 } },
    ],
  };
  const include = { partvalues: ['{{w}}+1', '{{own}}*{{w}}', '={{nothing}}', { x: 1 }] };
  applyPartValues(nested, include, outer);
  assert.deepEqual(nested.objects.slice(0, 4).map((object) => object.value.value), ['13', '36', 'c', { x: 1 }]);
});

test('importance is read as a JSON integer', () => {
  const nested = {
    objects: [
      parameter('float', 2.7, 'f'),
      parameter('flag', true, 'b'),
      { vid: 'bare', type: 'parameter', info: { isimportant: 5 } },
      { vid: 'none', type: 'parameter', info: {}, value: { value: 'n' } },
    ],
  };
  applyPartValues(nested, { partvalues: [1, 2, 3, 4] }, { objects: [] });
  assert.deepEqual(nested.objects.map((object) => object.value), [{ value: 2 }, { value: 3 }, { value: 1 }, { value: 'n' }]);

  for (const importance of ['3', null]) {
    const broken = { objects: [parameter('x', importance, 'x')] };
    assert.throws(() => applyPartValues(broken, { partvalues: [] }, { objects: [] }), TypeError);
  }
});

test('part values need a list on both sides', () => {
  const nested = { objects: [parameter('x', 1, 'x')] };
  applyPartValues(nested, { partvalues: 5 }, { objects: [] });
  applyPartValues(nested, {}, { objects: [] });
  applyPartValues({ objects: 'none' }, { partvalues: [1] }, { objects: [] });
  assert.equal(nested.objects[0].value.value, 'x');
});
