// Standard base64. Decoding is lenient, as attachments need it: characters outside the alphabet
// (line breaks, blanks, anything else) are skipped and the first "=" ends the data. A final group
// of two or three characters gives one or two bytes; a lone last character gives none. Encoding
// (the geometry tool's mesh arrays) writes the padded form.

const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
const VALUES = new Int8Array(128).fill(-1);
for (let i = 0; i < ALPHABET.length; i++) VALUES[ALPHABET.charCodeAt(i)] = i;
const CODES = Uint8Array.from(ALPHABET, (character) => character.charCodeAt(0));
const PAD = 0x3d;

export function decodeBase64(text) {
  const bytes = new Uint8Array(Math.floor((text.length * 3) / 4) + 3);
  let length = 0;
  let bits = 0;
  let count = 0;
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    if (code === 0x3d) break;
    const value = code < 128 ? VALUES[code] : -1;
    if (value < 0) continue;
    bits = (bits << 6) | value;
    count++;
    if (count === 4) {
      bytes[length++] = (bits >> 16) & 0xff;
      bytes[length++] = (bits >> 8) & 0xff;
      bytes[length++] = bits & 0xff;
      bits = 0;
      count = 0;
    }
  }
  if (count === 2) bytes[length++] = (bits >> 4) & 0xff;
  if (count === 3) {
    bytes[length++] = (bits >> 10) & 0xff;
    bytes[length++] = (bits >> 2) & 0xff;
  }
  return bytes.subarray(0, length);
}

export function encodeBase64(bytes) {
  const codes = new Uint8Array(Math.ceil(bytes.length / 3) * 4);
  let at = 0;
  let i = 0;
  for (; i + 2 < bytes.length; i += 3) {
    const bits = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    codes[at++] = CODES[bits >> 18];
    codes[at++] = CODES[(bits >> 12) & 63];
    codes[at++] = CODES[(bits >> 6) & 63];
    codes[at++] = CODES[bits & 63];
  }
  if (i < bytes.length) {
    const two = i + 1 < bytes.length;
    const bits = (bytes[i] << 16) | (two ? bytes[i + 1] << 8 : 0);
    codes[at++] = CODES[bits >> 18];
    codes[at++] = CODES[(bits >> 12) & 63];
    codes[at++] = two ? CODES[(bits >> 6) & 63] : PAD;
    codes[at++] = PAD;
  }
  // Slices keep the argument lists of fromCharCode short.
  const parts = [];
  for (let start = 0; start < codes.length; start += 8192) parts.push(String.fromCharCode.apply(null, codes.subarray(start, start + 8192)));
  return parts.join('');
}
