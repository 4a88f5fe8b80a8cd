#!/usr/bin/env node
// Draws the 3D view's two image matcaps and writes them, as PNG data addresses, into the page block
// app/tuvel/blocks/view/quvo-threem-matcaps.js. Both are 64 × 64 grey pictures of a lit sphere filling
// the square:
//   "matcap"       near white in the middle (250), darkening to a dark rim (30) on a dark surround;
//   "matcaplight"  mid-grey in the middle (117), brightening to a light rim (235) on a light surround.
// The shade follows the square of the sphere's normal towards the viewer (z² = 1 − r²), so the middle
// is the front and the rim the silhouette; edge pixels are averaged over 4 × 4 samples.
//
// The block is committed, like the icon table: the page is assembled from source blocks only, and
// tests/node/page/threem-tables.test.mjs fails when the committed block is not what this script
// makes.
//
// Usage: node tools/make-matcaps.mjs   (writes the block)

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { encodePng } from './png.mjs';

const REPO_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const BLOCK_FILE = path.join(REPO_DIR, 'app/tuvel/blocks/view/quvo-threem-matcaps.js');

export const SIZE = 64;
const SUBSAMPLES = 4;
export const LOOKS = {
  matcap: { middle: 250, rim: 30, surround: 22 },
  matcaplight: { middle: 117, rim: 235, surround: 242 },
};

// The shade at a point of the picture, or the surround outside the sphere.
function shadeAt(look, x, y) {
  const u = (x - SIZE / 2) / (SIZE / 2);
  const v = (y - SIZE / 2) / (SIZE / 2);
  const r2 = u * u + v * v;
  if (r2 > 1) return look.surround;
  return look.rim + (look.middle - look.rim) * (1 - r2);
}

// One grey byte per pixel, rows from the top.
export function matcapPixels(name) {
  const look = LOOKS[name];
  const pixels = Buffer.alloc(SIZE * SIZE);
  for (let py = 0; py < SIZE; py++) {
    for (let px = 0; px < SIZE; px++) {
      let sum = 0;
      for (let sy = 0; sy < SUBSAMPLES; sy++) {
        for (let sx = 0; sx < SUBSAMPLES; sx++) sum += shadeAt(look, px + (sx + 0.5) / SUBSAMPLES, py + (sy + 0.5) / SUBSAMPLES);
      }
      pixels[py * SIZE + px] = Math.round(sum / (SUBSAMPLES * SUBSAMPLES));
    }
  }
  return pixels;
}

export function matcapDataAddress(name) {
  return 'data:image/png;base64,' + encodePng(SIZE, SIZE, 1, matcapPixels(name)).toString('base64');
}

export function buildMatcapBlock() {
  return `// The 3D view's two image matcaps as PNG data addresses (64 × 64, grey): "matcap", a sphere near
// white in the middle that darkens to a dark rim on a dark surround, and "matcaplight", a sphere with
// a mid-grey middle that brightens towards a light rim on a light surround.
//
// Written by tools/make-matcaps.mjs, which draws them; edit that script, not this file.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var threem = (QUVO3D.threem = QUVO3D.threem || {});

threem._matcapImages = {
  matcap: '${matcapDataAddress('matcap')}',
  matcaplight: '${matcapDataAddress('matcaplight')}',
};
`;
}

if (process.argv[1] && fileURLToPath(import.meta.url) === path.resolve(process.argv[1])) {
  fs.writeFileSync(BLOCK_FILE, buildMatcapBlock());
  console.log(`wrote ${path.relative(REPO_DIR, BLOCK_FILE)}`);
}
