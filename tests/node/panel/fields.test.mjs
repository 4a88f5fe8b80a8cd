// The object panel's field rules without a page: which widget edits a field, the labels and icon keys
// looked up in the active profile (own entries only), the decimal-comma rule and Choice lists.
import test from 'node:test';
import assert from 'node:assert/strict';
import { loadBlocksHere } from '../../support/page.mjs';

const QUVO3D = loadBlocksHere(['quvo-utils', 'quvo-panel-fields']);
const fields = QUVO3D.panel.object;

test('inputKind picks the widget of a field by key and value, first rule first', () => {
  const cases = [
    ['name', '=1', 'text'],
    ['name', 12, 'text'],
    ['size.align', '|*left|center|right', 'dropdown'],
    ['size.align', '|left|center', 'text'],
    ['text.content', 'Hallo', 'textarea'],
    ['text.content', '|*a|b', 'dropdown'],
    ['size.x', '={{vidP}}*2', 'expression'],
    ['color.color', '#ff0000ff', 'color'],
    ['size.hollow', true, 'bool'],
    ['size.hollow', 'false', 'bool'],
    ['value.icon', 'cube', 'icon'],
    ['value.inputstyle', 'slider', 'inputstyle'],
    ['value.isimportant', 3, 'isimportant'],
    ['mirror.axis', 'y', 'axis'],
    ['attachments', [], 'attachments'],
    ['rotate.x', 0, 'rotation'],
    ['move.rotate', '15', 'rotation'],
    ['size.rotate', 3, 'rotation'],
    ['x', 4, 'rotation'],
    ['move.x', 0, 'number'],
    ['size.y', '12mm', 'number'],
    ['size.y', '.5', 'number'],
    ['size.y', '-3', 'number'],
    ['size.y', '', 'text'],
    ['size.y', 'Infinity', 'text'],
    ['size.y', null, 'text'],
  ];
  for (const [key, value, kind] of cases) {
    assert.equal(fields.inputKind(key, value), kind, `${key} = ${JSON.stringify(value)}`);
  }
});

test('labels come from the profile by whole key, then last segment, then the fallback or the capitalised segment', () => {
  QUVO3D.locale = {
    data: {
      paramLabels: { 'size.x': 'Breite', y: 'Tiefe', copies: 'Kopien', empty: '', nothing: null },
      dropdownLabels: { copies: { grid: 'Raster' }, 'size.mode': { a: 'Modus A' } },
    },
  };
  const labels = [
    [['size.x'], 'Breite'],
    [['move.y'], 'Tiefe'],
    [['size.copies'], 'Kopien'],
    [['size.empty'], ''],
    [['size.nothing'], 'Nothing'],
    [['size.offset', 'Versatz'], 'Versatz'],
    [['size.offset'], 'Offset'],
    [['size.constructor'], 'Constructor'],
    [['__proto__'], '__proto__'],
    [['toString'], 'ToString'],
  ];
  for (const [args, label] of labels) assert.equal(fields.getParamLabel(...args), label, args.join(', '));

  const options = [
    [['size.copies', 'grid'], 'Raster'],
    [['copies', 'grid'], 'Raster'],
    [['size.mode', 'a'], 'Modus A'],
    [['mode', 'a'], 'a'],
    [['size.copies', 'hex'], 'hex'],
    [['size.copies', 'constructor'], 'constructor'],
    [['constructor', 'name'], 'name'],
  ];
  for (const [args, label] of options) assert.equal(fields.getDropdownLabel(...args), label, args.join(', '));

  QUVO3D.locale = { data: null };
  assert.equal(fields.getParamLabel('size.x'), 'X', 'without a profile the segment is the label');
});

test('icon keys and blanks before capitals', () => {
  for (const [key, icon] of [['size.x', 'x'], ['scale.x', 'scalex'], ['scale.z', 'scalez'], ['move', 'move'], ['a.b.c', 'c']]) {
    assert.equal(fields.getIconKey(key), icon);
  }
  for (const [text, spaced] of [['copiesCount', 'copies Count'], ['ABC', 'A B C'], ['Name', 'Name'], ['', ''], [undefined, '']]) {
    assert.equal(globalThis.insertSpacesBeforeCapitals(text), spaced);
  }
});

test('the decimal comma becomes a point; thousands separators go', () => {
  const cases = [
    ['2,5', '2.5'], ['1.234,5', '1234.5'], ['1,234.5', '1234.5'], [',5', '.5'], ['1,2,3', '1.2.3'],
    ['1.5', '1.5'], ['', ''], [7, 7], [null, null],
  ];
  for (const [text, normal] of cases) assert.equal(fields.normalizeDecimalText(text), normal, JSON.stringify(text));
});

test('a Choice list offers its entries, each committing the list with the star moved to it', () => {
  assert.deepEqual(fields.choiceOptions('|*left|center||right'), [
    { entry: 'left', chosen: true, value: '|*left|center|right' },
    { entry: 'center', chosen: false, value: '|left|*center|right' },
    { entry: 'right', chosen: false, value: '|left|center|*right' },
  ]);
  assert.equal(fields.isChoiceList('|a|*b'), true);
  assert.equal(fields.isChoiceList('|a|b'), false);
  assert.equal(fields.isChoiceList('a|*b'), false);
});
