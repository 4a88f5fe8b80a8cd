// The touch number pad's rules without a page: the buffer after each key, which buffers reach the
// field while typing, what closing leaves in the field, and the double tap that opens the pad.
import test from 'node:test';
import assert from 'node:assert/strict';
import { loadBlocksHere } from '../../support/page.mjs';

const { numpad } = loadBlocksHere(['quvo-numpad-buffer']);

// Presses the keys on a field that shows `field`, the way the pad does: every committable buffer
// that differs from what the field shows is written into the field.
function type(field, keys) {
  let buffer = field;
  let shown = field;
  const written = [];
  for (const key of keys) {
    buffer = numpad.nextBuffer(buffer, key);
    if (numpad.isCommittable(buffer) && buffer !== shown) {
      shown = buffer;
      written.push(buffer);
    }
  }
  return { buffer, shown, written };
}

test('keys edit the buffer, and only complete numbers reach the field while typing', () => {
  const cases = [
    // field, keys, buffer afterwards, values written in turn
    ['0', ['1', '2', '.', '5'], '12.5', ['1', '12', '12.5']],
    ['', ['.'], '0.', []],
    ['', ['sign', '.'], '-0.', []],
    ['5', ['sign'], '-5', ['-5']],
    ['', ['sign'], '-', []],
    ['-5', ['sign'], '5', ['5']],
    ['0', ['7'], '7', ['7']],
    ['0', ['sign', '7'], '-7', ['-0', '-7']],
    ['-0', ['7'], '-7', ['-7']],
    ['3', ['0', '0'], '300', ['30', '300']],
    ['1.5', ['.', '2'], '1.52', ['1.52']],
    ['12', ['back'], '1', ['1']],
    ['1', ['back'], '', []],
    ['', ['back'], '', []],
    ['12.5', ['clear'], '', []],
    ['12.5', ['clear', '4'], '4', ['4']],
    ['2', ['nonsense'], '2', []],
  ];
  for (const [field, keys, buffer, written] of cases) {
    const result = type(field, keys);
    assert.equal(result.buffer, buffer, `${JSON.stringify(field)} + ${keys.join(' ')}`);
    assert.deepEqual(result.written, written, `${JSON.stringify(field)} + ${keys.join(' ')} writes`);
  }
});

test('a buffer is committable when it is a number without a trailing point', () => {
  for (const buffer of ['', '-', '.', '-.', '0.', '12.', '-3.']) assert.equal(numpad.isCommittable(buffer), false, buffer);
  for (const buffer of ['0', '-0', '7', '-7', '0.5', '12.25']) assert.equal(numpad.isCommittable(buffer), true, buffer);
});

test('closing settles the field: a typed number is written, anything else restores the last value', () => {
  const cases = [
    // buffer, field shows, last committed, { value, commit }
    ['0.', '5', '5', { value: '0', commit: true }],
    ['0.', '0', '0', { value: '0', commit: false }],
    ['12.', '1', '1', { value: '12', commit: true }],
    ['-0.', '3', '3', { value: '0', commit: true }],
    ['7', '3', '3', { value: '7', commit: true }],
    ['7', '7', '7', { value: '7', commit: false }],
    ['', '4', '4', { value: '4', commit: false }],
    ['-', '4', '4', { value: '4', commit: false }],
    ['-.', '4', '4', { value: '4', commit: false }],
    // A field that shows something else than what was handed over gets that value back.
    ['', '9', '4', { value: '4', commit: false }],
  ];
  for (const [buffer, field, committed, expected] of cases) {
    assert.deepEqual(numpad.settle(buffer, field, committed), expected, `${JSON.stringify(buffer)} on ${field}`);
  }
});

test('a double tap is a second tap less than 350 ms and less than 24 px after the first', () => {
  const first = { time: 10000, x: 100, y: 100 };
  const cases = [
    [{ time: 10349, x: 120, y: 100 }, true],
    [{ time: 10350, x: 100, y: 100 }, false],
    [{ time: 10000, x: 123, y: 100 }, true],
    [{ time: 10000, x: 124, y: 100 }, false],
    // Straight-line distance: 18 and 18 make 25.5 px.
    [{ time: 10100, x: 118, y: 118 }, false],
    [{ time: 10100, x: 116, y: 116 }, true],
  ];
  for (const [second, expected] of cases) {
    assert.equal(numpad.isDoubleTap(first, second), expected, JSON.stringify(second));
  }
  assert.equal(numpad.isDoubleTap({ time: 0, x: 0, y: 0 }, { time: 100, x: 0, y: 0 }), false, 'no earlier tap');
  assert.equal(numpad.DOUBLE_TAP_MS, 350);
  assert.equal(numpad.DOUBLE_TAP_PX, 24);
});
