// The page's base64 against independent references: what it reads and refuses is what the
// platform's `atob` reads and refuses, and what it writes is Node's own encoding, for every length
// remainder and for texts beyond one slice of the writer.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadBlocksInWindow } from '../../support/page.mjs';

const { base64 } = (await loadBlocksInWindow(['quvo-utils'])).QUVO3D;

const bytesOfAtob = (text) => Uint8Array.from(atob(text), (character) => character.charCodeAt(0));

test('reading: blanks and missing padding are fine, everything else that atob refuses throws', () => {
  const texts = ['', 'QQ==', 'QQ', 'QUI=', 'QUI', 'QUJD', ' Q U\tJ\nD\r\f', 'QUJD\n', 'QQ== ', '/+/+', '////',
    'Q', 'QUJDR', 'QQ=', 'Q===', '====', 'Q=Q=', 'QQ==QQ==', 'QU-D', 'QU_D', 'QUJD\u00e4', 'QUJD\u00a0', 'QQ=\n='];
  for (const text of texts) {
    let expected;
    try {
      expected = [...bytesOfAtob(text)];
    } catch (error) {
      expected = 'refused';
    }
    let actual;
    try {
      actual = [...base64.toBytes(text)];
    } catch (error) {
      assert.equal(error.message, 'not base64');
      actual = 'refused';
    }
    assert.deepEqual(actual, expected, JSON.stringify(text));
  }
});

test('writing gives Node\'s padded base64, and reading it back gives the bytes', () => {
  let seed = 7;
  const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648) & 0xff;
  for (const length of [0, 1, 2, 3, 4, 5, 8191, 8192, 8193, 3 * 8192 + 1, 100000]) {
    const bytes = Uint8Array.from({ length }, random);
    const text = base64.fromBytes(bytes);
    assert.equal(text, Buffer.from(bytes).toString('base64'), `${length} bytes`);
    assert.deepEqual(Buffer.from(base64.toBytes(text)), Buffer.from(bytes), `${length} bytes back`);
  }
});
