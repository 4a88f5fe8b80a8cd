// The readers of object members: every kind of JSON value against each reader, the defaults, and
// the plain-number size.
import test from 'node:test';
import assert from 'node:assert/strict';

import {
  flagOf, integerOf, jsonInteger, member, numberAtLeast, numberOf, sizeMember, textOf, vidListOf,
} from '../../../engine/document/values.js';

test('numberOf reads numbers, booleans and the number at the start of a text', () => {
  const cases = [
    [2.5, 2.5], [true, 1], [false, 0], ['6', 6], ['  -1.5mm', -1.5], ['=12', 12], ['==12', 7], ['0x10', 16],
    ['inf', Infinity], ['1e-07*2', 1e-7], ['{{p}}*2', 7], ['', 7], [null, 7], [undefined, 7], [{ x: 1 }, 7], [[1], 7],
  ];
  for (const [value, expected] of cases) assert.equal(numberOf(value, 7), expected, JSON.stringify(value));
  assert.ok(Number.isNaN(numberOf('nan', 7)));
  assert.equal(numberAtLeast(0, 10, 0.0001), 0.0001);
  assert.equal(numberAtLeast('x', 10, 0.0001), 10);
  assert.equal(numberAtLeast(-3, -5, -4), -3);
});

test('integerOf truncates numbers, reads decimal texts and saturates', () => {
  const cases = [
    [3.9, 3], [-3.9, -3], [1e12, 2147483647], [-1e12, -2147483648], [' 42 rows', 42], ['+7', 7], ['-0x10', 0],
    ['99999999999999999999', 2147483647], ['2.5', 2], ['x', 5], [true, 5], [null, 5], [[3], 5],
  ];
  for (const [value, expected] of cases) assert.equal(integerOf(value, 5), expected, JSON.stringify(value));
});

test('flagOf accepts booleans, numbers and exactly "1" or "true"', () => {
  const cases = [
    [true, true], [false, false], [2, true], [0, false], ['1', true], ['true', true], ['TRUE', false], ['yes', false],
    ['', false], [null, 'default'], [{}, 'default'], [[true], 'default'],
  ];
  for (const [value, expected] of cases) assert.equal(flagOf(value, 'default'), expected, JSON.stringify(value));
});

test('texts, vid lists and record members', () => {
  assert.equal(textOf('cube'), 'cube');
  assert.equal(textOf(5), '');
  assert.equal(textOf(null, 'x'), 'x');
  assert.deepEqual(vidListOf(['a', 3, null, 'b', ['c']]), ['a', 'b']);
  assert.deepEqual(vidListOf('a'), []);
  const object = { size: { x: 3, inner: { y: 4 } }, move: 5 };
  assert.equal(member(object, 'size', 'x'), 3);
  assert.equal(member(object, 'size', 'inner', 'y'), 4);
  assert.equal(member(object, 'move', 'x'), undefined);
  assert.equal(member(object, 'missing', 'x'), undefined);
  assert.equal(member(object, 'size', 'constructor'), undefined);
  assert.equal(member(null, 'size'), undefined);
});

test('a plain size stands for every marked size value', () => {
  assert.equal(sizeMember({ size: 5 }, 'x'), 5);
  assert.equal(sizeMember({ size: '7.5' }, 'diameter'), 7.5);
  assert.equal(sizeMember({ size: true }, 'height'), 1);
  assert.equal(sizeMember({ size: 'big' }, 'x'), undefined);
  assert.equal(sizeMember({ size: { x: 10, width: 30 } }, 'width'), 30);
  assert.equal(sizeMember({ size: { x: 10 } }, 'y'), undefined);
  assert.equal(sizeMember({ size: [5] }, 'x'), undefined);
  assert.equal(sizeMember({}, 'x'), undefined);
});

test('jsonInteger accepts numbers and booleans only', () => {
  assert.equal(jsonInteger(2.7), 2);
  assert.equal(jsonInteger(-2.7), -2);
  assert.equal(jsonInteger(true), 1);
  assert.equal(jsonInteger(false), 0);
  assert.throws(() => jsonInteger('3'), { name: 'TypeError', message: 'type must be number, but is string' });
  assert.throws(() => jsonInteger(null), { name: 'TypeError', message: 'type must be number, but is null' });
  assert.throws(() => jsonInteger({}), { name: 'TypeError', message: 'type must be number, but is object' });
});
