// An SVG drawing as librsvg (rsvg-convert) paints it, an independent reference for drawings: rastered
// at a given size with antialiasing, as the opacity of each pixel or as the area it covers (the sum
// of the pixels' opacity, in the drawing's frame units). The PNGs it writes (8-bit RGBA, not
// interlaced) and the browser's screenshots (8-bit RGB) are read here with zlib, so no image tool is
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

// { width, height, rgba } of an 8-bit RGBA or RGB PNG without interlacing (RGB comes opaque).
export function readRgbaPng(bytes) {
  let at = 8;
  let width = 0;
  let height = 0;
  let channels = 4;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || (body[9] !== 6 && body[9] !== 2) || body[12] !== 0) throw new Error('not an 8-bit RGBA or RGB PNG without interlacing');
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = channels * width;
  const pixels = new Uint8Array(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; x++) {
      const value = raw[y * (stride + 1) + 1 + x];
      const left = x >= channels ? pixels[y * stride + x - channels] : 0;
      const up = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const upLeft = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      const predicted = [0, left, up, (left + up) >> 1, paeth(left, up, upLeft)][filter];
      pixels[y * stride + x] = (value + predicted) & 0xff;
    }
  }
  if (channels === 4) return { width, height, rgba: pixels };
  const rgba = new Uint8Array(4 * width * height).fill(255);
  for (let i = 0; i < width * height; i++) rgba.set(pixels.subarray(3 * i, 3 * i + 3), 4 * i);
  return { width, height, rgba };
}

// The drawing's opacity per pixel (0..1, rows from the top) as librsvg paints it at width × height.
export function rasterOpacity(svgText, width, height) {
  const file = path.join(PROCESS_TEMP_DIR, `drawing-${process.pid}-${counter++}`);
  fs.writeFileSync(`${file}.svg`, svgText);
  try {
    execFileSync('rsvg-convert', ['-w', String(width), '-h', String(height), '-o', `${file}.png`, `${file}.svg`]);
    const { rgba } = readRgbaPng(fs.readFileSync(`${file}.png`));
    const opacity = new Float64Array(width * height);
    for (let i = 0; i < opacity.length; i++) opacity[i] = rgba[4 * i + 3] / 255;
    return opacity;
  } finally {
    fs.rmSync(`${file}.svg`, { force: true });
    fs.rmSync(`${file}.png`, { force: true });
  }
}

// The area the drawing covers, in units of its frame of frameWidth × frameHeight (its viewBox),
// rastered at `scale` pixels per unit.
export function rasterArea(svgText, frameWidth, frameHeight, scale = 20) {
  const opacity = rasterOpacity(svgText, frameWidth * scale, frameHeight * scale);
  return opacity.reduce((sum, value) => sum + value, 0) / (scale * scale);
}
