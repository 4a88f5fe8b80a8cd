// The expression solver of the "parameter" block, run from the assembled page: the language as one
// table of formulas and results, the errors, structures and documents, and that solving never
// changes what it is given.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadBlocksHere } from '../../support/page.mjs';

const QUVO3D = loadBlocksHere(['parameter']);
const solve = QUVO3D.parameter;

function parameter(vid, value, name = vid) {
  return { vid, type: 'parameter', name, value: { value, min: 0, max: 100 }, info: { icon: '', inputstyle: 'number', isimportant: 0 } };
}

const DOC = {
  vid: 'vidDoc',
  name: '=1+1',
  objects: [
    parameter('p', 3),
    parameter('q', '=1+1'),
    parameter('pi', 3.14159),
    parameter('half', 2.5),
    parameter('minusHalf', -2.5),
    parameter('oneFortyFive', 1.45),
    parameter('minusThree', -3),
    parameter('tiny', 0.0000001),
    parameter('huge', 1e21),
    parameter('third', 1 / 3),
    parameter('text', '  7.5 mm'),
    parameter('word', 'abc'),
    parameter('quotient', '=1/0'),
    { vid: 'noValue', type: 'parameter', name: 'no value', value: { min: 0 } },
    { vid: 'box', type: 'cube', name: 'Box', size: { x: 10 } },
    parameter('self', '={{self}}+1', 'Self'),
    parameter('a', '={{b}}*2', 'A'),
    parameter('b', '={{a}}+1', 'B'),
  ],
};

test('the expression language', async (t) => {
  const cases = [
    // placeholders and their digit counts
    ['=2*{{p}}', 6],
    ['=2*{{q}}', 4],
    ['={{p}}{{p}}', 33],
    ['={{pi}}', 3.14159],
    ['={{pi|2}}', 3.14],
    ['={{pi|1.9}}', 3.1],
    ['={{pi|}}', 3],
    ['={{pi|abc}}', 3],
    ['={{pi|2|whatever}}', 3.14],
    ['={{third}}', 0.333333333333333],
    ['={{half|0}}', 3],
    ['={{minusHalf|0}}', -3],
    ['={{oneFortyFive|1}}', 1.4],
    ['={{text}}*2', 15],
    ['={{word}}+1', 1],
    ['={{noValue}}+1', 1],
    ['={{box}}', 0],
    ['={{quotient}}', 'Infinity'],
    ['={{nobody}}+1', '{{nobody}}+1'],
    ['={{nobody|500}}', '{{nobody|500}}'],
    ['=10-{{minusThree}}', '10--3'],
    ['=10-({{minusThree}})', 13],
    ['=({{tiny}})*2', '(1e-7)*2'],
    ['={{huge}}', '1e+21'],
    // operators, precedence and grouping
    ['=1+2*3', 7],
    ['=(1+2)*3', 9],
    ['=7-2-1', 4],
    ['=8/4/2', 1],
    ['=2**3', 8],
    ['=2**3**2', 512],
    ['=2**-2', 0.25],
    ['=(-2)**2', 4],
    ['=-2**2', '-2**2'],
    ['=2* *3', '2* *3'],
    ['=0.1+0.2', 0.30000000000000004],
    ['=1/0', Infinity],
    ['=-1/0', -Infinity],
    ['=0/0', NaN],
    // signs
    ['=10 - -3', 13],
    ['=10--3', '10--3'],
    ['=1++2', '1++2'],
    ['=1+ +2', 3],
    ['=1+-2', -1],
    ['=-(-(4))', 4],
    // commas
    ['=1,5', 5],
    ['=(1,2)*3', 6],
    ['=1,', '1,'],
    // numbers
    ['=0.5', 0.5],
    ['=05', '05'],
    ['=00.5', '00.5'],
    ['=.5+5.', 5.5],
    ['=0', 0],
    ['=1.2.3', '1.2.3'],
    ['=1 2', '1 2'],
    ['=1e3', '1e3'],
    // comments, white space and the arithmetic test
    ['=1/**/+2', 3],
    ['=1/*2*/+3', 4],
    ['=1/*2', '1/*2'],
    ['=4//2', '4//2'],
    ['=2*/3', '2*/3'],
    ['= 1 + 2 ', 3],
    ['=1\n2', 12],
    ['=\t\r\n', ''],
    ['=()', '()'],
    ['=', ''],
    ['=<br>', '<br>'],
    ['=(' + '('.repeat(5000) + '1' + ')'.repeat(5000) + ')', '(' + '('.repeat(5000) + '1' + ')'.repeat(5000) + ')'],
    // values that are no Expressions
    [' =1+1', ' =1+1'],
    ['1+1', '1+1'],
    [5, 5],
    [true, true],
    [null, null],
  ];
  for (const [formula, expected] of cases) {
    await t.test(JSON.stringify(formula).slice(0, 60), () => {
      assert.deepStrictEqual(solve(DOC, formula), expected);
    });
  }
});

test('digit counts outside 0 to 100 and reference cycles end the solve with an error', async (t) => {
  const cases = [
    ['={{p|101}}', /Digit count 101/],
    ['={{p|-1}}', /Digit count -1/],
    ['={{p|Infinity}}', /Digit count Infinity/],
    ['={{self}}', /cycle: "Self" \(self\) -> "Self" \(self\)/],
    ['=1+{{a}}', /cycle: "A" \(a\) -> "B" \(b\) -> "A" \(a\)/],
  ];
  for (const [formula, message] of cases) {
    await t.test(formula, () => assert.throws(() => solve(DOC, formula), message));
  }
  await t.test('the digit counts 0 and 100 are allowed', () => {
    assert.equal(solve(DOC, '={{pi|0}}'), 3);
    assert.equal(solve(DOC, '={{pi|100}}'), 3.14159);
  });
});

test('parameters chained far beyond any model fail with an error, not a stack overflow', () => {
  const objects = [parameter('n0', 1)];
  for (let i = 1; i <= 2000; i++) objects.push(parameter('n' + i, `={{n${i - 1}}}+1`));
  assert.throws(() => solve({ objects }, '={{n2000}}'), /more than 256 levels deep/);
  assert.equal(solve({ objects }, '={{n200}}'), 201);
});

test('long documents: chains solve in both directions, cycles fail only where they are', async (t) => {
  await t.test('10,000 parameters each using the one before', () => {
    const objects = [parameter('c0', 1)];
    for (let i = 1; i < 10000; i++) objects.push(parameter('c' + i, `={{c${i - 1}}}+1`));
    const solved = solve.solveAllObjects({ objects });
    assert.deepEqual(solved.objects.map((object) => object.value.value), objects.map((object, i) => i + 1));
  });
  await t.test('parameters each using the one after, 200 deep', () => {
    const objects = [];
    for (let i = 0; i < 200; i++) objects.push(parameter('f' + i, `={{f${i + 1}}}*1+1`));
    objects.push(parameter('f200', 0));
    assert.equal(solve({ objects }, '={{f0}}'), 200);
    assert.equal(solve.solveAllObjects({ objects }).objects[100].value.value, 100);
  });
  await t.test('a cycle in a long document fails its members and leaves the others', () => {
    const objects = [];
    for (let i = 0; i < 5000; i++) objects.push(parameter('n' + i, i === 0 ? 2 : `={{n${i - 1}}}`));
    objects.push(parameter('x', '={{y}}+{{n4999}}', 'X'), parameter('y', '={{x}}', 'Y'),
      { vid: 'box', type: 'cube', size: { x: '={{n4999}}*3', y: '={{x}}' } });
    const solved = solve.solveAllObjects({ objects });
    assert.equal(solved.objects[4999].value.value, 2);
    assert.equal(solved.objects[5000].value.value, '={{y}}+{{n4999}}', 'a member of the cycle keeps its text');
    assert.deepEqual(solved.objects[5002].size, { x: 6, y: '={{x}}' });
    assert.throws(() => solve({ objects }, '={{x}}'), /cycle: "X" \(x\) -> "Y" \(y\) -> "X" \(x\)/);
  });
});

test('each solve finds objects through one index: the document is read once, however many placeholders there are', () => {
  const objects = [];
  for (let i = 0; i < 10000; i++) objects.push(parameter('r' + i, i < 9800 ? i : `={{r${i - 1}}}+1`));
  let reads = 0;
  const counted = new Proxy(objects, {
    get(target, key) {
      if (typeof key === 'string' && /^\d+$/.test(key)) reads++;
      return target[key];
    },
  });
  const size = {};
  for (let i = 0; i < 200; i++) size['m' + i] = `={{r${9999 - i}}}`;
  const solved = solve.solveObject({ objects: counted }, { vid: 'box', type: 'cube', size });
  assert.equal(solved.size.m0, 9799 + 200);
  assert.equal(solved.size.m199, 9799 + 1);
  assert.ok(reads <= objects.length, `${reads} reads of ${objects.length} objects`);
});

test('a parameter used many times gives the same value each time', () => {
  // Each parameter names the previous one twice: 2 ** 40 uses of the first in all.
  const objects = [parameter('d0', 1)];
  for (let i = 1; i <= 40; i++) objects.push(parameter('d' + i, `={{d${i - 1}}}+{{d${i - 1}}}`));
  assert.equal(solve({ objects }, '={{d40}}'), 2 ** 40);
});

test('structures are solved member by member, members named vid never', () => {
  const value = { vid: '=1+1', size: { x: '=2*{{p}}', list: ['=1,2', { vid: '={{p}}', depth: '=3' }], f: () => 1 }, keep: 'text' };
  assert.deepStrictEqual(solve(DOC, value), {
    vid: '=1+1',
    size: { x: 6, list: [2, { vid: '={{p}}', depth: 3 }] },
    keep: 'text',
  });
  assert.equal(value.size.x, '=2*{{p}}', 'the input keeps its Expressions');
  const small = { vid: '=v', name: '=1+{{p}}', objects: [parameter('p', '=2')] };
  assert.deepStrictEqual(solve(small), { vid: '=v', name: 3, objects: [parameter('p', 2)] },
    'without a value the whole document is solved');
});

test('solveObject and solveAllObjects work on copies and leave the document unchanged', () => {
  const before = JSON.parse(JSON.stringify(DOC));
  const object = { vid: '=x', type: 'cube', size: { x: '={{q}}*{{p}}' } };
  assert.deepStrictEqual(solve.solveObject(DOC, object), { vid: '=x', type: 'cube', size: { x: 6 } });
  assert.equal(object.size.x, '={{q}}*{{p}}');

  const solved = solve.solveAllObjects(DOC);
  assert.notEqual(solved, DOC);
  assert.equal(solved.name, '=1+1', 'members beside the objects are copied as they are');
  const byVid = Object.fromEntries(solved.objects.map((o) => [o.vid, o]));
  assert.equal(byVid.q.value.value, 2);
  assert.equal(byVid.quotient.value.value, Infinity);
  assert.deepStrictEqual(DOC, before, 'the document is unchanged');
});

test('a cycle in solveAllObjects stays with the objects that meet it', () => {
  const doc = {
    objects: [
      parameter('a', '={{b}}', 'A'),
      parameter('b', '={{a}}', 'B'),
      parameter('ok', '=2*3'),
      { vid: 'uses', type: 'cube', size: { x: '={{a}}', y: '={{ok}}' } },
    ],
  };
  const solved = solve.solveAllObjects(doc);
  const uses = solved.objects[3];
  assert.equal(solved.objects[2].value.value, 6);
  assert.equal(uses.size.y, 6);
  assert.equal(uses.size.x, '={{a}}', 'the failing Expression keeps its text');
  assert.throws(() => solve(solved, uses.size.x), /Parameter reference cycle/, 'and fails again where it is read');
});

test('a typed text stands for a value only as a whole: a number or a formula', () => {
  const cases = [
    ['12', true], [' 12 ', true], ['-3.5', true], ['+2', true], ['.5', true], ['5.', true], ['1e3', true], ['2,5', true],
    ['=1+1', true], [' ={{p}}*2', true], [7, true],
    ['1x5', false], ['abc', false], ['', false], ['  ', false], ['1e', false], ['-', false], ['1.2.3', false], ['12mm', false],
    ['0x10', false], ['Infinity', false], [Infinity, false], [NaN, false], [null, false], [undefined, false],
  ];
  for (const [text, expected] of cases) assert.equal(solve.isTypedValue(text), expected, JSON.stringify(String(text)));
});
