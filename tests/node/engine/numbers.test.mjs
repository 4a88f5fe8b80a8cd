// Number texts of the engine: coordinates as the shortest decimals of their 32-bit floats (checked
// against glibc's strtof while the cases were chosen), and the number text of solved expressions.
import test from 'node:test';
import assert from 'node:assert/strict';

import { float32Text } from '../../../engine/numbers/float32Text.js';
import { numberText } from '../../../engine/numbers/numberText.js';

const fromBits = (bits) => new Float32Array(new Uint32Array([bits]).buffer)[0];

test('float32Text writes the shortest decimal that reads back to the same float', () => {
  const cases = [
    [10, '10'],
    [0.1, '0.1'],
    [123456789.4, '123456790'],
    [0.00001, '1e-05'],
    [1e9, '1e+09'],
    [0.0001, '0.0001'],
    [-1.5, '-1.5'],
    [0, '0'],
    [-0, '-0'],
    [1 / 3, '0.33333334'],
    [3.4e38, '3.4e+38'],
    [1.4e-45, '1e-45'],
    [fromBits(0x4d2dfea4), '182446660'],
    [fromBits(0x3b7756a4), '0.003774085'],
    // Just above a power of two the shortest decimal lies above the nearest 8-digit one.
    [2 ** -96, '1.2621775e-29'],
    // 133062180 lies exactly between two floats; round-to-even gives 133062176 back.
    [133062176, '133062180'],
    [Infinity, 'inf'],
    [NaN, 'nan'],
  ];
  for (const [value, expected] of cases) assert.equal(float32Text(value), expected, `${value}`);
});

test('float32Text round-trips every float with at most nine digits', () => {
  const bits = new Uint32Array(1);
  const floats = new Float32Array(bits.buffer);
  let seed = 99;
  for (let i = 0; i < 20000; i++) {
    seed = (seed * 48271) % 2147483647;
    bits[0] = seed * 2;
    const f = floats[0];
    if (!Number.isFinite(f)) continue;
    const text = float32Text(f);
    assert.equal(Math.fround(Number(text)), f, `${f} as ${text}`);
    assert.ok(text.replace(/^-|e.*$|\./g, '').replace(/^0+/, '').length <= 9, text);
  }
});

test('numberText writes whole numbers plainly and everything else with 15 digits', () => {
  const cases = [
    [6, '6'],
    [-12, '-12'],
    [-0, '0'],
    [999999999999999, '999999999999999'],
    [1e15, '1e+15'],
    [2.5, '2.5'],
    [1 / 3, '0.333333333333333'],
    [1.5e20, '1.5e+20'],
    [1e-7, '1e-07'],
    [Infinity, 'inf'],
    [-Infinity, '-inf'],
    [NaN, 'nan'],
  ];
  for (const [value, expected] of cases) assert.equal(numberText(value), expected, `${value}`);
});
