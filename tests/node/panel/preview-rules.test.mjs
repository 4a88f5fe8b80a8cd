// The preview mode's rules: which parameters it lists and in which order, the slider ranges, the
// mesh colour, and the fragment marker that starts the mode and that leaving it removes.
import test from 'node:test';
import assert from 'node:assert/strict';
import { loadBlocksHere } from '../../support/page.mjs';

const rules = loadBlocksHere(['parameter', 'quvo-panel-preview-rules']).panel.previewRules;

const parameter = (vid, isimportant, extra = {}) => ({ vid, type: 'parameter', info: { isimportant }, value: { value: 1 }, ...extra });

test('important parameters are listed by importance, highest first, ties in document order', () => {
  const doc = {
    objects: [
      parameter('p2', 2), parameter('q0', 0), { vid: 'cube', type: 'cube', info: { isimportant: 9 } },
      parameter('p5', 5), parameter('t3a', 3), parameter('neg', -1), parameter('t3b', 3), null,
      { vid: 'bare', type: 'parameter' }, parameter('text', '4'), parameter('t3c', 3),
    ],
  };
  assert.deepEqual(rules.importantParameters(doc).map((item) => item.vid), ['p5', 'text', 't3a', 't3b', 't3c', 'p2']);
  assert.deepEqual(rules.importantParameters({ objects: [] }), []);
  assert.deepEqual(rules.importantParameters(null), []);
});

test('the mesh colour is the first listed parameter\'s, else the default', () => {
  const colored = (vid, importance, color) => parameter(vid, importance, { color: { color } });
  assert.equal(rules.meshColor({ objects: [colored('a', 2, '#ff0000ff'), colored('b', 5, '#00ff00ff')] }), '#00ff00ff');
  assert.equal(rules.meshColor({ objects: [colored('a', 5, '#ff0000ff'), colored('b', 5, '#00ff00ff')] }), '#ff0000ff');
  assert.equal(rules.meshColor({ objects: [parameter('a', 1)] }), '#3498db', 'no colour');
  assert.equal(rules.meshColor({ objects: [colored('a', 0, '#ff0000ff')] }), '#3498db', 'no important parameter');
});

test('a slider spans its bounds; two zero or missing bounds give the value ± 10', () => {
  const cases = [
    [{ value: 7, min: 0, max: 0 }, { value: 7, min: -3, max: 17 }],
    [{ value: 7 }, { value: 7, min: -3, max: 17 }],
    [{ value: 4, min: 2, max: 50 }, { value: 4, min: 2, max: 50 }],
    [{ value: 4, max: 50 }, { value: 4, min: 0, max: 50 }],
    [{ value: -4, min: -20 }, { value: -4, min: -20, max: 0 }],
    [{ min: 0, max: 0 }, { value: 0, min: -10, max: 10 }],
    [{ value: '2.5', min: '1', max: '3' }, { value: 2.5, min: 1, max: 3 }],
    [undefined, { value: 0, min: -10, max: 10 }],
    // Stored texts read by the evaluator's number rule, expressions solved against the document.
    [{ value: '.5', min: '-1e1', max: '5.0' }, { value: 0.5, min: -10, max: 5 }],
    [{ value: '={{w}}*2', min: '=1+1', max: '3mm' }, { value: 8, min: 2, max: 3 }],
    [{ value: 'Infinity', min: 'x' }, { value: 0, min: -10, max: 10 }],
  ];
  const file = { objects: [{ vid: 'w', type: 'parameter', value: { value: 4 } }] };
  for (const [record, range] of cases) assert.deepEqual(rules.sliderRange(record, file), range, JSON.stringify(record));
});

test('only a marker item of the fragment counts, and stripping removes every marker and nothing else', () => {
  const cases = [
    // fragment, has marker, what is left without it
    ['', false, ''],
    ['#preview', true, ''],
    ['#&preview', true, ''],
    ['&preview', true, ''],
    ['#preview=', true, ''],
    ['#theme=dark&preview', true, 'theme=dark'],
    ['#preview&theme=dark&#preview&preview=', true, 'theme=dark'],
    ['#url=preview-teil.zarni', false, 'url=preview-teil.zarni'],
    ['#url=preview-teil.zarni&preview', true, 'url=preview-teil.zarni'],
    ['#previews', false, 'previews'],
    ['#preview=1', false, 'preview=1'],
    ['#mypreview&theme=gray', false, 'mypreview&theme=gray'],
  ];
  for (const [fragment, marked, rest] of cases) {
    assert.equal(rules.hasMarker(fragment), marked, `marker in "${fragment}"`);
    assert.equal(rules.withoutMarker(fragment), rest, `"${fragment}" stripped`);
  }
});
