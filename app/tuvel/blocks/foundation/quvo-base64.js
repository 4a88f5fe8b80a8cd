// Standard base64 for the page and its workers, `QUVO3D.base64`: attachments (STL meshes, fonts,
// pictures, grey maps), the chunks of the shell's file commands and the geometry tool's mesh arrays
// all travel as base64 text.
//
// `toBytes(text)` reads it as browsers do: blanks (space, tab, line feed, form feed, carriage
// return) are left out, the padding may be missing, and anything else that is not of the alphabet,
// or a lone last digit, throws "not base64". `fromBytes(bytes)` writes the padded form.
//
// Both work without `atob` and `btoa`, which not every context that runs these blocks offers, and
// keep the argument lists of `String.fromCharCode` short for texts of many megabytes. This block
// also runs inside the page's workers: it defines functions only and touches nothing while it loads.

var globalScope = typeof window !== 'undefined' ? window : self;
var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});

var ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
var PAD = 61;
var SLICE = 8192;
var BLANK = -2;
var INVALID = -1;
var VALUES = new Int8Array(128).fill(INVALID);
var CODES = new Uint8Array(64);
for (var i = 0; i < ALPHABET.length; i++) {
  VALUES[ALPHABET.charCodeAt(i)] = i;
  CODES[i] = ALPHABET.charCodeAt(i);
}
[9, 10, 12, 13, 32].forEach(function (code) { VALUES[code] = BLANK; });

function notBase64() {
  return new Error('not base64');
}

// The digits of the text without blanks and padding, as values 0..63.
function digitValues(text) {
  var values = new Uint8Array(text.length);
  var count = 0;
  var padding = 0;
  for (var at = 0; at < text.length; at++) {
    var code = text.charCodeAt(at);
    var value = code < 128 ? VALUES[code] : INVALID;
    if (value === BLANK) continue;
    if (code === PAD) {
      padding++;
      continue;
    }
    if (value === INVALID || padding > 0) throw notBase64();
    values[count++] = value;
  }
  // Padding only fills the last group to four characters, with one or two "=".
  if (padding > 0 && (padding > 2 || (count + padding) % 4 !== 0)) throw notBase64();
  if (count % 4 === 1) throw notBase64();
  return values.subarray(0, count);
}

function toBytes(text) {
  var values = digitValues(String(text));
  var bytes = new Uint8Array(Math.floor((values.length * 3) / 4));
  var at = 0;
  var i = 0;
  for (; i + 3 < values.length; i += 4) {
    var bits = (values[i] << 18) | (values[i + 1] << 12) | (values[i + 2] << 6) | values[i + 3];
    bytes[at++] = bits >> 16;
    bytes[at++] = (bits >> 8) & 0xff;
    bytes[at++] = bits & 0xff;
  }
  var rest = values.length - i;
  if (rest >= 2) bytes[at++] = ((values[i] << 2) | (values[i + 1] >> 4)) & 0xff;
  if (rest === 3) bytes[at++] = ((values[i + 1] << 4) | (values[i + 2] >> 2)) & 0xff;
  return bytes;
}

function fromBytes(bytes) {
  var codes = new Uint8Array(Math.ceil(bytes.length / 3) * 4);
  var at = 0;
  var i = 0;
  for (; i + 2 < bytes.length; i += 3) {
    var bits = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    codes[at++] = CODES[bits >> 18];
    codes[at++] = CODES[(bits >> 12) & 63];
    codes[at++] = CODES[(bits >> 6) & 63];
    codes[at++] = CODES[bits & 63];
  }
  if (i < bytes.length) {
    var two = i + 1 < bytes.length;
    var last = (bytes[i] << 16) | (two ? bytes[i + 1] << 8 : 0);
    codes[at++] = CODES[last >> 18];
    codes[at++] = CODES[(last >> 12) & 63];
    codes[at++] = two ? CODES[(last >> 6) & 63] : PAD;
    codes[at++] = PAD;
  }
  var parts = [];
  for (var start = 0; start < codes.length; start += SLICE) parts.push(String.fromCharCode.apply(null, codes.subarray(start, start + SLICE)));
  return parts.join('');
}

QUVO3D.base64 = {
  toBytes: toBytes,
  fromBytes: fromBytes,
};
