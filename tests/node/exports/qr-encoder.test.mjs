// The QR export's encoder: byte capacities and the version chosen at their boundaries, the format
// and version information and where the symbol carries them, the alignment patterns, and symbols of
// many versions read back by an independent decoder (jsQR), UTF-8 text included.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import jsQR from 'jsqr';
import { loadBlocksHere } from '../../support/page.mjs';
import { symbolPixels } from '../../support/qr-pixels.mjs';

const { qrEncoder: qr } = loadBlocksHere(['export-qrcode-encoder']);

const bits = (value, length) => value.toString(2).padStart(length, '0');

// A text of exactly `count` UTF-8 bytes, mixing one-, two-, three- and four-byte characters.
function textOfBytes(count) {
  const pieces = ['ä', 'a', '€', '{', '\u{1F31F}', 'ß', '"', '7'];
  let text = '';
  for (let i = 0; Buffer.byteLength(text) < count; i++) {
    const next = pieces[i % pieces.length];
    text += Buffer.byteLength(text + next) <= count ? next : 'x';
  }
  return text;
}

test('byte capacities at level L and the smallest version that holds a payload', () => {
  assert.deepEqual([1, 2, 7, 9, 10, 11, 26, 40].map(qr.byteCapacity), [17, 32, 154, 230, 271, 321, 1367, 2953]);
  for (const [bytes, version] of [[0, 1], [17, 1], [18, 2], [230, 9], [231, 10], [271, 10], [272, 11], [2953, 40], [2954, 0]]) {
    assert.equal(qr.versionForBytes(bytes), version, `${bytes} bytes`);
  }
  for (const [bytes, size] of [[17, 21], [18, 25], [2953, 177]]) {
    assert.equal(qr.encode(new Uint8Array(bytes).fill(65)).size, size);
  }
  assert.equal(qr.encode(new Uint8Array(2954)), null);
});

test('format and version information, and where the symbol carries them', () => {
  assert.equal(bits(qr.formatBits(0), 15), '111011111000100');
  assert.equal(bits(qr.versionBits(7), 18), '000111110010010100');
  assert.equal(bits(qr.versionBits(40), 18), '101000110001101001');
  for (const version of [1, 7, 40]) {
    const symbol = qr.encode(new TextEncoder().encode(textOfBytes(qr.byteCapacity(version))));
    const { modules: m, size } = symbol;
    const format = qr.formatBits(symbol.mask);
    const dark = (i) => ((format >> i) & 1) === 1;
    const nearFinders = [...[0, 1, 2, 3, 4, 5, 7, 8].map((y) => m[y][8]), m[8][7], ...[5, 4, 3, 2, 1, 0].map((x) => m[8][x])];
    const besideFinders = [...Array.from({ length: 8 }, (_, k) => m[8][size - 1 - k]), ...Array.from({ length: 7 }, (_, k) => m[size - 7 + k][8])];
    const expected = Array.from({ length: 15 }, (_, i) => dark(i));
    assert.deepEqual(nearFinders, expected, `version ${version}, first copy`);
    assert.deepEqual(besideFinders, expected, `version ${version}, second copy`);
    assert.equal(m[size - 8][8], true, 'the dark module');
    if (version >= 7) {
      const info = qr.versionBits(version);
      for (let i = 0; i < 18; i++) {
        const bit = ((info >> i) & 1) === 1;
        assert.equal(m[Math.floor(i / 3)][size - 11 + (i % 3)], bit, `version bit ${i}, top right`);
        assert.equal(m[size - 11 + (i % 3)][Math.floor(i / 3)], bit, `version bit ${i}, bottom left`);
      }
    }
  }
});

test('alignment patterns sit at the listed positions, never on a finder', () => {
  for (const [version, positions] of [
    [1, []], [2, [6, 18]], [6, [6, 34]], [7, [6, 22, 38]], [14, [6, 26, 46, 66]], [32, [6, 34, 60, 86, 112, 138]],
    [40, [6, 30, 58, 86, 114, 142, 170]],
  ]) {
    assert.deepEqual(qr.alignmentPositions(version), positions, `version ${version}`);
  }
  const { modules: m } = qr.encode(new Uint8Array(qr.byteCapacity(7)).fill(0x5a));
  for (const [cx, cy] of [[22, 22], [6, 22], [22, 6], [38, 22], [22, 38], [38, 38]]) {
    const ring = (d) => [m[cy - d][cx], m[cy + d][cx], m[cy][cx - d], m[cy][cx + d], m[cy - d][cx - d], m[cy + d][cx + d]];
    assert.deepEqual([m[cy][cx], ...ring(1), ...ring(2)], [true, ...Array(6).fill(false), ...Array(6).fill(true)], `(${cx}, ${cy})`);
  }
  // (6, 6), (6, 38) and (38, 6) fall on the finders: their separators stay light there.
  assert.equal(m[7][7], false);
});

test('symbols of every size class read back as the exact bytes, UTF-8 text included', () => {
  const versions = [1, 2, 3, 5, 6, 7, 9, 10, 13, 15, 20, 21, 26, 27, 32, 33, 39, 40];
  for (const version of versions) {
    for (const count of new Set([qr.byteCapacity(version), qr.byteCapacity(version - 1 || 1) + 1])) {
      const text = textOfBytes(count);
      const bytes = new TextEncoder().encode(text);
      const symbol = qr.encode(bytes);
      assert.equal(symbol.version, qr.versionForBytes(count));
      const { data, width, height } = symbolPixels(symbol);
      const read = jsQR(data, width, height);
      assert.ok(read, `version ${symbol.version} with ${count} bytes is read`);
      assert.deepEqual(Uint8Array.from(read.binaryData), bytes, `version ${symbol.version}: the bytes`);
      assert.equal(read.data, text, `version ${symbol.version}: the text`);
      assert.equal(read.version, symbol.version);
    }
  }
});

test('the penalty of a symbol counts runs, blocks, finder-like patterns and the balance', () => {
  const grid = (size, isDark) => Array.from({ length: size }, (_, y) => Array.from({ length: size }, (_, x) => isDark(x, y)));
  // All light, 5 x 5: 10 runs of 5 (3 each), 16 blocks (3 each), no dark module at all (90).
  assert.equal(qr.penalty(grid(5, () => false)), 30 + 48 + 90);
  // A checkerboard: nothing to count, and 13 of 25 dark is within the first step of the balance.
  assert.equal(qr.penalty(grid(5, (x, y) => (x + y) % 2 === 0)), 0);
  // 11 x 11 light with dark, light, dark x 3, light, dark in the middle row, light on both sides: the
  // pattern counts twice (40 each). Runs: 10 light rows (9 each), 6 light columns (9 each), 5
  // columns with two light runs of 5 (3 each); blocks: 84 (3 each); balance of 5 dark in 121: 90.
  const finderRow = [0, 0, 1, 0, 1, 1, 1, 0, 1, 0, 0];
  assert.equal(qr.penalty(grid(11, (x, y) => y === 5 && finderRow[x] === 1)), 80 + (90 + 54 + 30) + 252 + 90);
});
