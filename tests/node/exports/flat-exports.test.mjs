// Exports that would print as a film: which projects and objects the rule names, checked against
// the solids the page's evaluator builds for the same objects (an export is "thin" exactly when every
// solid it writes is thinner than 0.1 mm in some direction), and the notice beside the export.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { PAGE_EXPORT_BLOCKS, loadBlocksHere } from '../../support/page.mjs';

globalThis.window = globalThis;
const QUVO3D = loadBlocksHere([...PAGE_EXPORT_BLOCKS, 'quvo-flatexport']);

const flat = { move: { x: 0, y: 0, rotate: 0 } };
const placed = { move: { x: 0, y: 0, z: 0 }, rotate: { x: 0, y: 0, z: 0 } };
const rectangle = (vid, members = {}) => ({ vid, type: 'rectangle', name: 'Rechteck', ...flat, size: { x: 40, y: 20, corners: 3 }, ...members });
const circle = (vid, members = {}) => ({ vid, type: 'circle', name: 'Kreis', ...flat, size: { diameter: 5, segments: 0 }, ...members });
const cube = (vid, z, members = {}) => ({ vid, type: 'cube', name: 'Würfel', ...placed, size: { x: 10, y: 10, z, offset: 0 }, ...members });
const keychain = () => [
  rectangle('vidR', { visible: false }),
  circle('vidC', { visible: false, move: { x: 15, y: 10, rotate: 0 } }),
  { vid: 'vidK', type: 'merge2d', name: 'Schlüsselanhänger', ...flat, union: ['vidR'], subtract: ['vidC'], intersect: [], size: { offset: 0, copies: '|*none' } },
];
const project = (objects) => ({ vid: 'vidDoc', name: 'Anhänger', fileformat: 'quvo3d', objects, attachments: [] });

// Each case: the project, the export's vid, the names the rule gives ([] for a printable export).
const CASES = [
  ['a keychain of flat shapes', keychain(), '_all_', ['Schlüsselanhänger']],
  ['the keychain with a parameter and a slicer', [...keychain(), { vid: 'vidP', type: 'parameter', name: 'p', value: { value: 1, min: 0, max: 2 } },
    { vid: 'vidL', type: 'slicer', name: 'Slicer' }], '_all_', ['Schlüsselanhänger']],
  ['the keychain beside a box', [...keychain(), cube('vidB', 10)], '_all_', []],
  ['the keychain alone, exported by its row', [...keychain(), cube('vidB', 10)], 'vidK', ['Schlüsselanhänger']],
  ['the keychain on a plate', [...keychain(), { vid: 'vidT', type: 'plate', name: 'Platte', ...placed, outershell: 'vidK', innercuts: [],
    size: { depth: 3, offset: 0, faseTopOuter: 0, faseTopInner: 0 } }], 'vidT', []],
  ['a box 0.05 high', [cube('vidB', 0.05)], '_all_', ['Würfel']],
  ['a box whose height is a formula of 0.05', [{ vid: 'vidP', type: 'parameter', name: 'h', value: { value: 0.05, min: 0, max: 1 } },
    cube('vidB', '={{vidP}}')], '_all_', ['Würfel']],
  ['a box standing on its thin side', [cube('vidB', 0.05, { rotate: { x: 90, y: 0, z: 0 } })], '_all_', ['Würfel']],
  ['a text of height 0.05', [{ vid: 'vidX', type: 'text', name: 'Text', ...placed, text: { content: 'Hi', fontSize: 10, lineHeight: 1.2, letterSpacing: 0, align: '|*left' },
    size: { z: 0.05, offset: 0 } }], '_all_', ['Text']],
  ['a text of its default height', [{ vid: 'vidX', type: 'text', name: 'Text', ...placed, text: { content: 'Hi', fontSize: 10 }, size: {} }], '_all_', []],
  ['a union of two flat shapes', [rectangle('vidR', { visible: false }), circle('vidC', { visible: false }),
    { vid: 'vidU', type: 'union', name: 'Vereinigung', ...placed, baseObjects: ['vidR', 'vidC'] }], '_all_', ['Vereinigung']],
  ['a union of a flat shape and a box', [rectangle('vidR', { visible: false }), cube('vidB', 10, { visible: false }),
    { vid: 'vidU', type: 'union', name: 'Vereinigung', ...placed, baseObjects: ['vidR', 'vidB'] }], '_all_', []],
  ['a stretched flat shape, stretched along its thin side', [rectangle('vidR', { visible: false }),
    { vid: 'vidS', type: 'stretch', name: 'Streckung', ...placed, baseObjects: ['vidR'], scale: { x: 100, y: 100, z: 500000 } }], '_all_', []],
];

// The smallest extent of the solid the evaluator builds for one object, in millimetres.
function thinnestExtent(documentValue, vid) {
  const solid = QUVO3D.csgFromCAG(QUVO3D.csgOps(documentValue, vid, 32));
  const [low, high] = solid.getBounds();
  return Math.min(high.x - low.x, high.y - low.y, high.z - low.z);
}

test('an export is named thin exactly when every solid it writes is thinner than a printed layer', () => {
  for (const [name, objects, vid, expected] of CASES) {
    const documentValue = project(objects);
    const found = QUVO3D.flatExport.thinObjects(documentValue, vid);
    assert.deepEqual(found.map((entry) => entry.name), expected, name);
    const written = vid === '_all_' ? objects.filter((item) => item.visible !== false && !QUVO3D.isRecordType(item.type)) : [objects.find((item) => item.vid === vid)];
    const solved = QUVO3D.parameter.solveAllObjects(documentValue);
    const thin = written.every((item) => thinnestExtent(solved, item.vid) < QUVO3D.flatExport.PRINTABLE_LAYER_MM);
    assert.equal(thin, expected.length > 0, `${name}: the solids agree`);
  }
});

test('nothing to write, or a reference circle, names nothing', () => {
  const hidden = project([rectangle('vidR', { visible: false })]);
  assert.deepEqual(QUVO3D.flatExport.thinObjects(hidden, '_all_'), []);
  assert.deepEqual(QUVO3D.flatExport.thinObjects(hidden, 'vidGone'), []);
  const circular = project([{ vid: 'vidU', type: 'union', name: 'Kreislauf', ...placed, baseObjects: ['vidV'] },
    { vid: 'vidV', type: 'union', name: 'Zurück', ...placed, baseObjects: ['vidU'] }]);
  assert.deepEqual(QUVO3D.flatExport.thinObjects(circular, '_all_'), []);
});

test('the notice names the objects and the way to a printable body, and comes beside the export', () => {
  const shown = [];
  QUVO3D.notice = { show: (text) => shown.push(text) };
  assert.equal(QUVO3D.flatExport.tell(project(keychain()), '_all_'), shown[0]);
  assert.deepEqual(shown, ['Zu dünn zum Drucken (dünner als 0,1 mm): „Schlüsselanhänger“. Eine flache Form wird als Folie von 0,001 mm ' +
    'geschrieben; „plate“ oder eine Höhe macht sie druckbar.']);
  const many = project(Array.from({ length: 7 }, (_, index) => rectangle(`vid${index}`, { name: `Teil ${index + 1}` })));
  assert.match(QUVO3D.flatExport.noticeText(many, '_all_'), /: „Teil 1“, „Teil 2“, „Teil 3“, „Teil 4“, „Teil 5“ …\. /);
  assert.equal(QUVO3D.flatExport.tell(project([...keychain(), cube('vidB', 10)]), '_all_'), null);
  assert.equal(shown.length, 1, 'a printable project has no notice');
});
