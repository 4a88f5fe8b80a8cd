// The C library emulations against tables of what glibc itself gives for the same input (printf
// "%.*g", strtod, strtol, sscanf "%lf %lf %lf", "%02X"), the cases chosen at the edges where a
// plain JavaScript conversion would differ: exact ties, exponent layout, partial numbers,
// hexadecimal forms, saturation.
import test from 'node:test';
import assert from 'node:assert/strict';

import { formatG } from '../../../engine/clib/formatG.js';
import { formatHex2 } from '../../../engine/clib/formatHex.js';
import { scanDoubles } from '../../../engine/clib/scanDoubles.js';
import { strtod } from '../../../engine/clib/strtod.js';
import { strtol } from '../../../engine/clib/strtol.js';

test('formatG prints what printf("%.*g") prints', () => {
  const cases = [
    [0.125, 2, '0.12'],
    [2.5, 1, '2'],
    [3.5, 1, '4'],
    [0.5, 0, '0.5'],
    [1234567, 2, '1.2e+06'],
    [1234567, -1, '1.23457e+06'],
    [1.5e+20, 15, '1.5e+20'],
    [0.33333333333333331, 15, '0.333333333333333'],
    [1.0000000000000001e-05, 15, '1e-05'],
    [0.0001, 15, '0.0001'],
    [123456789.40000001, 9, '123456789'],
    [1000000000000000, 15, '1e+15'],
    [999999.5, 6, '1e+06'],
    [9.5, 1, '1e+01'],
    [-0, 15, '-0'],
    [4.9406564584124654e-324, 3, '4.94e-324'],
    [1.7976931348623157e+308, 17, '1.7976931348623157e+308'],
    [100, 2, '1e+02'],
    [0.10000000000000001, 17, '0.10000000000000001'],
    [0.10000000000000001, 40, '0.1000000000000000055511151231257827021182'],
    [12345.678, 3, '1.23e+04'],
    [-2.4999999999999999e-07, 2, '-2.5e-07'],
    [99.989999999999995, 3, '100'],
    [1e+21, 17, '1e+21'],
    [3.1415899999999999, 3, '3.14'],
    [2.5, 15, '2.5'],
    [9.9999999999999995e-08, 15, '1e-07'],
    [Infinity, 6, 'inf'],
    [-Infinity, 6, '-inf'],
    [NaN, 6, 'nan'],
  ];
  for (const [x, precision, expected] of cases) assert.equal(formatG(x, precision), expected, `%.${precision}g of ${x}`);
});

test('strtod reads the prefix that glibc reads, with the same value', () => {
  const cases = [
    ['', 0, 0],
    [' ', 0, 0],
    ['1e', 1, 1],
    ['1e+5x', 100000, 4],
    ['0x', 0, 1],
    ['0x1p', 1, 3],
    ['0x1.8p1', 3, 7],
    ['0X1P-2', 0.25, 6],
    ['.', 0, 0],
    ['-', 0, 0],
    ['-.', 0, 0],
    ['+.5', 0.5, 3],
    ['inf', Infinity, 3],
    ['infin', Infinity, 3],
    ['INFINITY', Infinity, 8],
    ['-infinityx', -Infinity, 9],
    ['nan(12_a)', NaN, 9],
    ['nan(', NaN, 3],
    [' \t\n\v\f\r7', 7, 7],
    ['1.2.3', 1.2, 3],
    ['1e400', Infinity, 5],
    ['1e-400', 0, 6],
    ['0x1.fffffffffffff8p1023', Infinity, 23],
    ['0x1p-1075', 0, 9],
    ['0x1.8p-1074', 9.8813129168249309e-324, 11],
    ['0xg', 0, 1],
    ['00x1', 0, 2],
    ['  -0', -0, 4],
    ['2.4703282292062328e-324', 4.9406564584124654e-324, 23],
    ['0x.8', 0.5, 4],
    ['0x1.', 1, 4],
    ['1.e5', 100000, 4],
    ['e5', 0, 0],
    ['=5', 0, 0],
    ['12abc', 12, 2],
    ['0x10000000000000000000001', 3.0948500982134507e+26, 25],
    ['0x1.00000000000008p0', 1, 20],
    ['0x1.00000000000018p0', 1.0000000000000004, 20],
  ];
  for (const [text, value, end] of cases) assert.deepEqual(strtod(text), { value, end }, JSON.stringify(text));
  assert.deepEqual(strtod('x 2.5y', 1), { value: 2.5, end: 5 }, 'reading from an offset');
  assert.deepEqual(strtod('xy', 1), { value: 0, end: 1 }, 'no number at an offset ends at the offset');
});

test('strtol reads base-10 longs and saturates like glibc', () => {
  const cases = [
    ['', 0n, 0],
    ['12', 12n, 2],
    [' -12x', -12n, 4],
    ['+5', 5n, 2],
    ['- 5', 0n, 0],
    ['9223372036854775807', 9223372036854775807n, 19],
    ['9223372036854775808', 9223372036854775807n, 19],
    ['-9223372036854775809', -9223372036854775808n, 20],
    ['0x10', 0n, 1],
    ['010', 10n, 3],
    ['  +', 0n, 0],
    ['3.9', 3n, 1],
    ['\v\f42', 42n, 4],
  ];
  for (const [text, value, end] of cases) assert.deepEqual(strtol(text), { value, end }, JSON.stringify(text));
});

test('scanDoubles returns what sscanf("%lf %lf %lf") returns and stores', () => {
  const cases = [
    ['', -1, []],
    ['  ', -1, []],
    ['1 2 3', 3, [1, 2, 3]],
    ['1 2', 2, [1, 2]],
    ['1,2,3', 1, [1]],
    ['1 2 3 4', 3, [1, 2, 3]],
    [' 1\t2\n3', 3, [1, 2, 3]],
    ['1e 2 3', 3, [1, 2, 3]],
    ['0x10 0x 3', 1, [16]],
    ['0x1p3x', 1, [8]],
    ['1 infin 3', 1, [1]],
    ['1 nanx 3', 2, [1, NaN]],
    ['-.5 .5 +.5', 3, [-0.5, 0.5, 0.5]],
    ['1.5.5 2', 3, [1.5, 0.5, 2]],
    ['1 -e 2', 1, [1]],
    ['1-2-3', 3, [1, -2, -3]],
    ['1e-2-3 4', 3, [0.01, -3, 4]],
    ['1e+-3', 2, [1, -3]],
    ['0x1.8.8', 2, [1.5, 0.80000000000000004]],
    ['..5', 0, []],
    ['-inf +INFINITY nan', 3, [-Infinity, Infinity, NaN]],
    ['0X. 1 2', 3, [0, 1, 2]],
  ];
  for (const [text, result, values] of cases) assert.deepEqual(scanDoubles(text, 3), { result, values }, JSON.stringify(text));
});

test('formatHex2 prints like "%02X"', () => {
  for (const [n, expected] of [[0, '00'], [5, '05'], [128, '80'], [255, 'FF'], [171, 'AB'], [4096, '1000']]) {
    assert.equal(formatHex2(n), expected);
  }
});
