// The QR Code encoder of the addon `EXPORT_qrcode`, `QUVO3D.qrEncoder`: bytes become a Model 2
// symbol in byte mode at error-correction level L, in the smallest version from 1 to 40 that holds
// them, with the data mask of the lowest penalty. Nothing here touches the page.
//
// The steps follow the standard: the data bits (mode, count, bytes, terminator, pad bytes) are cut
// into blocks, each block gets its Reed-Solomon codewords over GF(256), and the codewords of all
// blocks are interleaved column by column. The function patterns (timing, finders with separators,
// alignment patterns, the dark module, format and version areas) are drawn first and marked, the
// codewords fill the other modules in the zig-zag order, and each of the eight masks is applied,
// scored and undone on the same matrix; the first mask with the lowest score wins.

var globalScope = typeof window !== 'undefined' ? window : self;
var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});

var MIN_VERSION = 1;
var MAX_VERSION = 40;
// Level L, per version: error-correction codewords per block and the number of blocks.
var EC_CODEWORDS_PER_BLOCK = [
  7, 10, 15, 20, 26, 18, 20, 24, 30, 18, 20, 24, 26, 30, 22, 24, 28, 30, 28, 28,
  28, 28, 30, 30, 26, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30,
];
var EC_BLOCKS = [
  1, 1, 1, 1, 1, 2, 2, 2, 2, 4, 4, 4, 4, 4, 6, 6, 6, 6, 7, 8,
  8, 9, 9, 10, 12, 12, 12, 13, 14, 15, 16, 17, 18, 19, 19, 20, 21, 22, 24, 25,
];
var LEVEL_L_BITS = 1;
var BYTE_MODE = 4;
var PAD_BYTES = [0xec, 0x11];
var FORMAT_GENERATOR = 0x537;
var FORMAT_XOR = 0x5412;
var VERSION_GENERATOR = 0x1f25;
var FIELD_POLYNOMIAL = 0x11d;

var MASKS = [
  function (x, y) { return (x + y) % 2 === 0; },
  function (x, y) { return y % 2 === 0; },
  function (x) { return x % 3 === 0; },
  function (x, y) { return (x + y) % 3 === 0; },
  function (x, y) { return (Math.floor(y / 2) + Math.floor(x / 3)) % 2 === 0; },
  function (x, y) { return ((x * y) % 2) + ((x * y) % 3) === 0; },
  function (x, y) { return (((x * y) % 2) + ((x * y) % 3)) % 2 === 0; },
  function (x, y) { return (((x + y) % 2) + ((x * y) % 3)) % 2 === 0; },
];

// ---- Capacities --------------------------------------------------------------------------------

function rawDataModules(version) {
  var modules = (16 * version + 128) * version + 64;
  if (version >= 2) {
    var count = Math.floor(version / 7) + 2;
    modules -= (25 * count - 10) * count - 55;
    if (version >= 7) modules -= 36;
  }
  return modules;
}

function ecPerBlock(version) { return EC_CODEWORDS_PER_BLOCK[version - 1]; }
function blockCount(version) { return EC_BLOCKS[version - 1]; }

function dataCodewords(version) {
  return Math.floor(rawDataModules(version) / 8) - ecPerBlock(version) * blockCount(version);
}

function countBits(version) {
  return version <= 9 ? 8 : 16;
}

function byteCapacity(version) {
  return Math.floor((8 * dataCodewords(version) - 4 - countBits(version)) / 8);
}

function versionForBytes(count) {
  for (var version = MIN_VERSION; version <= MAX_VERSION; version++) {
    if (byteCapacity(version) >= count) return version;
  }
  return 0;
}

// ---- Codewords ---------------------------------------------------------------------------------

function dataBytes(bytes, version) {
  var capacityBits = 8 * dataCodewords(version);
  var bits = [];
  function put(value, length) {
    for (var i = length - 1; i >= 0; i--) bits.push((value >>> i) & 1);
  }
  put(BYTE_MODE, 4);
  put(bytes.length, countBits(version));
  for (var i = 0; i < bytes.length; i++) put(bytes[i], 8);
  put(0, Math.min(4, capacityBits - bits.length));
  put(0, (8 - (bits.length % 8)) % 8);
  var out = [];
  for (var at = 0; at < bits.length; at += 8) {
    var value = 0;
    for (var k = 0; k < 8; k++) value = (value << 1) | bits[at + k];
    out.push(value);
  }
  for (var pad = 0; out.length < capacityBits / 8; pad++) out.push(PAD_BYTES[pad % 2]);
  return out;
}

var EXP = new Array(512);
var LOG = new Array(256);
(function fillTables() {
  var value = 1;
  for (var i = 0; i < 255; i++) {
    EXP[i] = value;
    LOG[value] = i;
    value <<= 1;
    if (value & 0x100) value ^= FIELD_POLYNOMIAL;
  }
  for (var j = 255; j < 512; j++) EXP[j] = EXP[j - 255];
})();

function multiply(a, b) {
  return a === 0 || b === 0 ? 0 : EXP[LOG[a] + LOG[b]];
}

// Coefficients of the generator polynomial with roots alpha^0 .. alpha^(degree - 1), highest first,
// the leading 1 left out.
function generatorPolynomial(degree) {
  var coefficients = [1];
  for (var i = 0; i < degree; i++) {
    var next = new Array(coefficients.length + 1).fill(0);
    for (var j = 0; j < coefficients.length; j++) {
      next[j] ^= coefficients[j];
      next[j + 1] ^= multiply(coefficients[j], EXP[i]);
    }
    coefficients = next;
  }
  return coefficients.slice(1);
}

function remainder(data, generator) {
  var rest = new Array(generator.length).fill(0);
  data.forEach(function (byte) {
    var factor = byte ^ rest.shift();
    rest.push(0);
    for (var i = 0; i < generator.length; i++) rest[i] ^= multiply(generator[i], factor);
  });
  return rest;
}

function interleavedCodewords(data, version) {
  var blocks = blockCount(version);
  var ec = ecPerBlock(version);
  var total = Math.floor(rawDataModules(version) / 8);
  var shortBlocks = blocks - (total % blocks);
  var shortData = Math.floor(total / blocks) - ec;
  var generator = generatorPolynomial(ec);
  var dataBlocks = [];
  var ecBlocks = [];
  for (var b = 0, at = 0; b < blocks; b++) {
    var length = shortData + (b < shortBlocks ? 0 : 1);
    var block = data.slice(at, at + length);
    at += length;
    dataBlocks.push(block);
    ecBlocks.push(remainder(block, generator));
  }
  var out = [];
  for (var column = 0; column <= shortData; column++) {
    dataBlocks.forEach(function (block) { if (column < block.length) out.push(block[column]); });
  }
  for (var k = 0; k < ec; k++) {
    ecBlocks.forEach(function (block) { out.push(block[k]); });
  }
  return out;
}

// ---- Symbol ------------------------------------------------------------------------------------

function alignmentPositions(version) {
  if (version === 1) return [];
  var size = 4 * version + 17;
  var count = Math.floor(version / 7) + 2;
  var step = version === 32 ? 26 : 2 * Math.ceil((4 * version + 4) / (2 * count - 2));
  var positions = [6];
  for (var k = count - 2; k >= 0; k--) positions.push(size - 7 - k * step);
  return positions;
}

function formatBits(mask) {
  var data = (LEVEL_L_BITS << 3) | mask;
  var rest = data;
  for (var i = 0; i < 10; i++) rest = (rest << 1) ^ ((rest >>> 9) * FORMAT_GENERATOR);
  return ((data << 10) | rest) ^ FORMAT_XOR;
}

function versionBits(version) {
  var rest = version;
  for (var i = 0; i < 12; i++) rest = (rest << 1) ^ ((rest >>> 11) * VERSION_GENERATOR);
  return (version << 12) | rest;
}

function Matrix(version) {
  this.version = version;
  this.size = 4 * version + 17;
  this.dark = [];
  this.fixed = [];
  for (var y = 0; y < this.size; y++) {
    this.dark.push(new Array(this.size).fill(false));
    this.fixed.push(new Array(this.size).fill(false));
  }
}

Matrix.prototype.setFunction = function (x, y, dark) {
  this.dark[y][x] = dark;
  this.fixed[y][x] = true;
};

Matrix.prototype.drawFunctionPatterns = function () {
  var size = this.size;
  for (var i = 0; i < size; i++) {
    this.setFunction(6, i, i % 2 === 0);
    this.setFunction(i, 6, i % 2 === 0);
  }
  var self = this;
  [[3, 3], [size - 4, 3], [3, size - 4]].forEach(function (centre) {
    for (var dy = -4; dy <= 4; dy++) {
      for (var dx = -4; dx <= 4; dx++) {
        var x = centre[0] + dx;
        var y = centre[1] + dy;
        if (x < 0 || y < 0 || x >= size || y >= size) continue;
        var distance = Math.max(Math.abs(dx), Math.abs(dy));
        self.setFunction(x, y, distance !== 2 && distance !== 4);
      }
    }
  });
  var positions = alignmentPositions(this.version);
  var last = positions.length - 1;
  positions.forEach(function (cy, i) {
    positions.forEach(function (cx, j) {
      if ((i === 0 && j === 0) || (i === 0 && j === last) || (i === last && j === 0)) return;
      for (var dy = -2; dy <= 2; dy++) {
        for (var dx = -2; dx <= 2; dx++) self.setFunction(cx + dx, cy + dy, Math.max(Math.abs(dx), Math.abs(dy)) !== 1);
      }
    });
  });
  this.drawFormat(0);
  this.setFunction(8, size - 8, true);
  if (this.version >= 7) {
    var bits = versionBits(this.version);
    for (var b = 0; b < 18; b++) {
      var dark = ((bits >>> b) & 1) === 1;
      var near = size - 11 + (b % 3);
      var far = Math.floor(b / 3);
      this.setFunction(near, far, dark);
      this.setFunction(far, near, dark);
    }
  }
};

Matrix.prototype.drawFormat = function (mask) {
  var size = this.size;
  var bits = formatBits(mask);
  function bit(i) { return ((bits >>> i) & 1) === 1; }
  for (var i = 0; i <= 5; i++) this.setFunction(8, i, bit(i));
  this.setFunction(8, 7, bit(6));
  this.setFunction(8, 8, bit(7));
  this.setFunction(7, 8, bit(8));
  for (var j = 9; j < 15; j++) this.setFunction(14 - j, 8, bit(j));
  for (var k = 0; k < 8; k++) this.setFunction(size - 1 - k, 8, bit(k));
  for (var m = 8; m < 15; m++) this.setFunction(8, size - 15 + m, bit(m));
};

Matrix.prototype.placeCodewords = function (codewords) {
  var size = this.size;
  var total = codewords.length * 8;
  var at = 0;
  for (var right = size - 1; right >= 1; right -= 2) {
    if (right === 6) right = 5;
    var upward = ((right + 1) & 2) === 0;
    for (var step = 0; step < size; step++) {
      var y = upward ? size - 1 - step : step;
      for (var j = 0; j < 2; j++) {
        var x = right - j;
        if (this.fixed[y][x] || at >= total) continue;
        this.dark[y][x] = ((codewords[at >>> 3] >>> (7 - (at & 7))) & 1) === 1;
        at++;
      }
    }
  }
};

// Masking twice with the same pattern undoes it.
Matrix.prototype.applyMask = function (mask) {
  var condition = MASKS[mask];
  for (var y = 0; y < this.size; y++) {
    for (var x = 0; x < this.size; x++) {
      if (!this.fixed[y][x] && condition(x, y)) this.dark[y][x] = !this.dark[y][x];
    }
  }
};

var FINDER_LIKE = [true, false, true, true, true, false, true];

function lineScore(line) {
  var score = 0;
  var run = 1;
  for (var i = 1; i <= line.length; i++) {
    if (i < line.length && line[i] === line[i - 1]) {
      run++;
    } else {
      if (run >= 5) score += run - 2;
      run = 1;
    }
  }
  // Four light modules beyond each end, as the quiet zone shows them.
  var padded = [false, false, false, false].concat(line, [false, false, false, false]);
  for (var start = 0; start + 11 <= padded.length; start++) {
    if (matchesAt(padded, start, 4) && lightAt(padded, start, 4)) score += 40;
    if (matchesAt(padded, start, 0) && lightAt(padded, start + 7, 4)) score += 40;
  }
  return score;
}

function matchesAt(line, start, offset) {
  for (var k = 0; k < 7; k++) {
    if (line[start + offset + k] !== FINDER_LIKE[k]) return false;
  }
  return true;
}

function lightAt(line, start, length) {
  for (var k = 0; k < length; k++) {
    if (line[start + k]) return false;
  }
  return true;
}

// The penalty of a finished symbol (rows of booleans, true = dark): runs of 5 or more, 2 x 2 blocks
// of one colour, finder-like patterns next to 4 light modules, and the balance of dark and light.
function penalty(dark) {
  var size = dark.length;
  var score = 0;
  var darkCount = 0;
  for (var y = 0; y < size; y++) {
    score += lineScore(dark[y]);
    var column = [];
    for (var r = 0; r < size; r++) column.push(dark[r][y]);
    score += lineScore(column);
    for (var x = 0; x < size; x++) {
      if (dark[y][x]) darkCount++;
      if (x + 1 < size && y + 1 < size) {
        var colour = dark[y][x];
        if (dark[y][x + 1] === colour && dark[y + 1][x] === colour && dark[y + 1][x + 1] === colour) score += 3;
      }
    }
  }
  var total = size * size;
  return score + 10 * (Math.ceil(Math.abs(20 * darkCount - 10 * total) / total) - 1);
}

// bytes: a list of values 0..255. Gives {size, version, modules, mask}, or null when no version
// holds the bytes.
function encode(bytes) {
  var version = versionForBytes(bytes.length);
  if (version === 0) return null;
  var matrix = new Matrix(version);
  matrix.drawFunctionPatterns();
  matrix.placeCodewords(interleavedCodewords(dataBytes(bytes, version), version));
  var chosen = 0;
  var lowest = Infinity;
  for (var mask = 0; mask < MASKS.length; mask++) {
    matrix.applyMask(mask);
    matrix.drawFormat(mask);
    var score = penalty(matrix.dark);
    if (score < lowest) {
      lowest = score;
      chosen = mask;
    }
    matrix.applyMask(mask);
  }
  matrix.applyMask(chosen);
  matrix.drawFormat(chosen);
  return { size: matrix.size, version: version, modules: matrix.dark, mask: chosen };
}

QUVO3D.qrEncoder = {
  MAX_VERSION: MAX_VERSION,
  encode: encode,
  byteCapacity: byteCapacity,
  versionForBytes: versionForBytes,
  alignmentPositions: alignmentPositions,
  formatBits: formatBits,
  versionBits: versionBits,
  penalty: penalty,
};
