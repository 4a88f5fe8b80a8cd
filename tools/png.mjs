// A minimal PNG writer for the pictures that build-time scripts draw: 8 bits per channel, grey
// (1 channel), RGB (3) or RGBA (4), no row filters, one deflated data chunk. The same pixels always
// give the same bytes, so generated files can be checked in and compared.

import zlib from 'node:zlib';

const COLOR_TYPES = { 1: 0, 3: 2, 4: 6 };

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

// `pixels` holds width × height × channels bytes, row by row from the top.
export function encodePng(width, height, channels, pixels) {
  if (!(channels in COLOR_TYPES)) throw new Error(`encodePng: ${channels} channels are not supported`);
  if (pixels.length !== width * height * channels) throw new Error('encodePng: the pixel count does not match the size');
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = COLOR_TYPES[channels];
  const rowBytes = width * channels;
  const rows = [];
  for (let y = 0; y < height; y++) rows.push(Buffer.from([0]), Buffer.from(pixels.subarray(y * rowBytes, (y + 1) * rowBytes)));
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  return Buffer.concat([signature, chunk('IHDR', header), chunk('IDAT', zlib.deflateSync(Buffer.concat(rows), { level: 9 })),
    chunk('IEND', Buffer.alloc(0))]);
}
