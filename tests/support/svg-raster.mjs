// The area an SVG drawing covers as librsvg (rsvg-convert) paints it, an independent reference for
// the drawing outlines: the drawing is rastered at a given size with antialiasing, and the covered
// area is the sum of the pixels' opacity, in the drawing's frame units. The PNG it writes (8-bit
// RGBA, not interlaced, as rsvg-convert writes it) is read here with zlib, so no image tool is
// needed besides rsvg-convert itself.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { execFileSync } from 'node:child_process';
import { PROCESS_TEMP_DIR } from './private-temp.mjs';

let counter = 0;

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// { width, height, rgba } of an 8-bit RGBA PNG without interlacing.
export function readRgbaPng(bytes) {
  let at = 8;
  let width = 0;
  let height = 0;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 6 || body[12] !== 0) throw new Error('not an 8-bit RGBA PNG without interlacing');
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = 4 * width;
  const rgba = new Uint8Array(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; x++) {
      const value = raw[y * (stride + 1) + 1 + x];
      const left = x >= 4 ? rgba[y * stride + x - 4] : 0;
      const up = y > 0 ? rgba[(y - 1) * stride + x] : 0;
      const upLeft = x >= 4 && y > 0 ? rgba[(y - 1) * stride + x - 4] : 0;
      const predicted = [0, left, up, (left + up) >> 1, paeth(left, up, upLeft)][filter];
      rgba[y * stride + x] = (value + predicted) & 0xff;
    }
  }
  return { width, height, rgba };
}

// The area the drawing covers, in units of its frame of frameWidth × frameHeight (its viewBox),
// rastered at `scale` pixels per unit.
export function rasterArea(svgText, frameWidth, frameHeight, scale = 20) {
  const file = path.join(PROCESS_TEMP_DIR, `drawing-${process.pid}-${counter++}`);
  fs.writeFileSync(`${file}.svg`, svgText);
  try {
    execFileSync('rsvg-convert', ['-w', String(frameWidth * scale), '-h', String(frameHeight * scale), '-o', `${file}.png`, `${file}.svg`]);
    const { rgba } = readRgbaPng(fs.readFileSync(`${file}.png`));
    let opacity = 0;
    for (let i = 3; i < rgba.length; i += 4) opacity += rgba[i] / 255;
    return opacity / (scale * scale);
  } finally {
    fs.rmSync(`${file}.svg`, { force: true });
    fs.rmSync(`${file}.png`, { force: true });
  }
}
