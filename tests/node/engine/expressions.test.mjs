// Expressions of project documents: "=" fields with placeholders for parameter values, the
// character test, the arithmetic with its error texts and positions, and the in-place pass over a
// document's objects.
import test from 'node:test';
import assert from 'node:assert/strict';

import { evaluateArithmetic } from '../../../engine/expressions/arithmetic.js';
import { resolveExpressions, resolveValue } from '../../../engine/expressions/resolveValue.js';

const withP1 = (value) => ({ objects: [{ vid: 'p1', type: 'parameter', value: { value } }] });

test('field values become the texts a user expects', () => {
  const cases = [
    // [field value, value of p1 (or none), result]
    ['=2*3', undefined, '6'],
    ['=1/3', undefined, '0.333333333333333'],
    ['= (1+2)*4', undefined, '12'],
    ['=10/4', undefined, '2.5'],
    ['=', undefined, ''],
    ['=abc', undefined, 'abc'],
    ['={{p1}}*2', 5, '10'],
    ['={{p1|1}}/3', 5, '1.66666666666667'],
    ['={{p1}}+1', '=2+2', '5'],
    ['={{nope}}+1', 5, '{{nope}}+1'],
    ['={{p1}}*2', 0.0000001, '1e-07*2'],
    ['=1/0', undefined, 'inf'],
    ['=2*-3', undefined, '-6'],
    ['=-(2)', undefined, '-(2)'],
    // significant digits, not decimal places
    ['={{p1|2}}', 1234567, '1.2e+06'],
    ['={{p1|3}}', 3.14159, '3.14'],
    ['={{p1}}', 2.5, '2.5'],
    ['={{p1|0}}', 3.7, '4'],
    ['={{p1| +3}}', 3.14159, '3.14'],
    ['={{p1|}}', 3.7, '4'],
    ['={{p1|-1}}', 3.14159265, '3.14159'],
    ['={{p1|3x}}+1', 2.25, '3.25'],
    // parameter values of other kinds
    ['={{p1}}+1', true, '2'],
    ['={{p1}}+1', null, '1'],
    ['={{p1}}+1', '', '{{p1}}+1'],
    ['={{p1}}+1', { a: 1 }, '{{p1}}+1'],
    ['={{p1}}+1', '7mm', '8'],
    ['={{p1}}+1', 'mm', '{{p1}}+1'],
    ['={{p1}}+1', '|a|*b', '{{p1}}+1'],
    // the character test
    ['=2^3', undefined, '2^3'],
    ['=1e5', undefined, '1e5'],
    ['=1,5', undefined, '1,5'],
    ['=\t\n 5', undefined, '5'],
    ['= 1.2.3', undefined, '1.2'],
    ['=.', undefined, '0'],
    ['=0/0', undefined, 'nan'],
    ['=10-2-3', undefined, '5'],
    ['=8/2/2', undefined, '2'],
    ['=2*3+4*5', undefined, '26'],
    // values that are not expressions
    ['2*3', undefined, '2*3'],
  ];
  for (const [field, p1, expected] of cases) {
    assert.equal(resolveValue(withP1(p1), field), expected, `${field} with p1 = ${JSON.stringify(p1)}`);
  }
  assert.deepEqual(resolveValue(withP1(5), { x: '={{p1}}', list: ['=1+1', 3, null, true] }), { x: '5', list: ['2', 3, null, true] });
  const sneaky = resolveValue({}, JSON.parse('{"__proto__": {"x": "=1+1"}}'));
  assert.equal(Object.getPrototypeOf(sneaky), Object.prototype, 'a member named __proto__ stays a member');
  assert.deepEqual(Object.getOwnPropertyDescriptor(sneaky, '__proto__').value, { x: '2' });
});

test('placeholders use the first parameter object of their vid', () => {
  const document = {
    objects: [
      { vid: 'p1', type: 'cube', value: { value: 100 } },
      { vid: 'p1', type: 'parameter', value: 7 },
      { vid: 'p1', type: 'parameter', value: { value: 3 } },
      { vid: 'p1', type: 'parameter', value: { value: 4 } },
    ],
  };
  assert.equal(resolveValue(document, '={{p1}}*2'), '6');
  assert.equal(resolveValue({ objects: 'none' }, '={{p1}}*2'), '{{p1}}*2');
});

test('a parameter that reaches itself stays unsolved instead of recursing', () => {
  assert.equal(resolveValue(withP1('={{p1}}+1'), '={{p1}}*2'), '{{p1}}*2');
  const mutual = {
    objects: [
      { vid: 'a', type: 'parameter', value: { value: '={{b}}+1' } },
      { vid: 'b', type: 'parameter', value: { value: '={{a}}*2' } },
      { vid: 'c', type: 'parameter', value: { value: '={{b}}' } },
    ],
  };
  assert.equal(resolveValue(mutual, '={{a}}'), '{{a}}');
  assert.equal(resolveValue(mutual, '={{c}}+{{c}}'), '{{c}}+{{c}}');
  // A parameter used twice on one path is no cycle.
  const shared = {
    objects: [
      { vid: 'a', type: 'parameter', value: { value: 2 } },
      { vid: 'b', type: 'parameter', value: { value: '={{a}}+{{a}}' } },
    ],
  };
  assert.equal(resolveValue(shared, '={{b}}*{{a}}'), '8');
});

test('parentheses nested too deeply for the stack leave the body as text', () => {
  const body = '('.repeat(200000) + '1' + ')'.repeat(200000);
  assert.equal(resolveValue({}, '=' + body), body);
});

test('arithmetic errors name the position where reading failed', () => {
  const cases = [
    ['(1+2', "missing ')' at pos 4"],
    ['( 1 + 2 ) * ( 3  ', "missing ')' at pos 17"],
    ['', 'expected number at pos 0'],
    ['  ', 'expected number at pos 2'],
    ['2**3', 'expected number at pos 2'],
    ['-(2)', 'expected number at pos 0'],
    ['+-3', 'expected number at pos 0'],
    ['1 - - 2', 'expected number at pos 4'],
    ['1 2', 'unexpected trailing chars at pos 2'],
    ['1,2', 'unexpected trailing chars at pos 1'],
    ['(1))', 'unexpected trailing chars at pos 3'],
  ];
  for (const [text, message] of cases) assert.throws(() => evaluateArithmetic(text), { message }, JSON.stringify(text));
  assert.equal(evaluateArithmetic(' 1 + -2 * (3 - 1) '), -3);
});

test('resolveExpressions rewrites every object member except vid, in place', () => {
  const attachment = { vid: 'att', content: '=1+1' };
  const document = {
    name: '=1+1',
    objects: [
      { vid: 'p1', type: 'parameter', value: { value: '=2*3' } },
      { vid: '=1+1', type: 'cube', size: { x: '={{p1}}', y: ['={{p1}}/4'] }, note: '=abc' },
      'not a record',
    ],
    attachments: [attachment],
  };
  resolveExpressions(document);
  assert.deepEqual(document, {
    name: '=1+1',
    objects: [
      { vid: 'p1', type: 'parameter', value: { value: '6' } },
      { vid: '=1+1', type: 'cube', size: { x: '6', y: ['1.5'] }, note: 'abc' },
      'not a record',
    ],
    attachments: [{ vid: 'att', content: '=1+1' }],
  });
});
