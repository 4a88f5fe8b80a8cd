#!/usr/bin/env node
// Draws the page's 64 × 64 icon (a white cube on a rounded accent-blue square) and prints the
// `<link rel="icon">` element that carries it as a PNG data address, for the head of
// app/tuvel/page.html. The drawing is made here from a few shapes, so the picture in the page can
// be checked against its source (tests/node/page/page-shell.test.mjs does).
//
// Usage: node tools/make-page-icon.mjs

import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { encodePng } from './png.mjs';

const SIZE = 64;
const SUBSAMPLES = 4;
const ACCENT = [0x00, 0x71, 0xe3];
// The cube's faces as polygons, each with its colour.
const CENTRE = [32, 33];
const HALF_WIDTH = 17.3;
const FACES = [
  { color: [0xff, 0xff, 0xff], points: [[32, 13], [32 + HALF_WIDTH, 23], CENTRE, [32 - HALF_WIDTH, 23]] },
  { color: [0xd6, 0xe6, 0xfa], points: [[32 - HALF_WIDTH, 23], CENTRE, [32, 53], [32 - HALF_WIDTH, 43]] },
  { color: [0x9d, 0xc1, 0xf0], points: [CENTRE, [32 + HALF_WIDTH, 23], [32 + HALF_WIDTH, 43], [32, 53]] },
];
const CORNER_RADIUS = 14;

function insideRoundedSquare(x, y) {
  const dx = Math.max(CORNER_RADIUS - x, x - (SIZE - CORNER_RADIUS), 0);
  const dy = Math.max(CORNER_RADIUS - y, y - (SIZE - CORNER_RADIUS), 0);
  return dx * dx + dy * dy <= CORNER_RADIUS * CORNER_RADIUS;
}

function insidePolygon(points, x, y) {
  let inside = false;
  for (let i = 0, j = points.length - 1; i < points.length; j = i++) {
    const [xi, yi] = points[i];
    const [xj, yj] = points[j];
    if (yi > y !== yj > y && x < ((xj - xi) * (y - yi)) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

// The colour at a point, or null outside the icon.
function colorAt(x, y) {
  if (!insideRoundedSquare(x, y)) return null;
  const face = FACES.find((candidate) => insidePolygon(candidate.points, x, y));
  return face ? face.color : ACCENT;
}

export function iconPixels() {
  const pixels = Buffer.alloc(SIZE * SIZE * 4);
  for (let py = 0; py < SIZE; py++) {
    for (let px = 0; px < SIZE; px++) {
      const sum = [0, 0, 0, 0];
      for (let sy = 0; sy < SUBSAMPLES; sy++) {
        for (let sx = 0; sx < SUBSAMPLES; sx++) {
          const color = colorAt(px + (sx + 0.5) / SUBSAMPLES, py + (sy + 0.5) / SUBSAMPLES);
          if (!color) continue;
          for (let c = 0; c < 3; c++) sum[c] += color[c];
          sum[3] += 255;
        }
      }
      const covered = sum[3] / 255;
      const at = (py * SIZE + px) * 4;
      for (let c = 0; c < 3; c++) pixels[at + c] = covered ? Math.round(sum[c] / covered) : 0;
      pixels[at + 3] = Math.round(sum[3] / (SUBSAMPLES * SUBSAMPLES));
    }
  }
  return pixels;
}

export function iconPng() {
  return encodePng(SIZE, SIZE, 4, iconPixels());
}

export function iconLinkElement() {
  return `<link rel="icon" type="image/png" sizes="64x64" href="data:image/png;base64,${iconPng().toString('base64')}">`;
}

if (process.argv[1] && fileURLToPath(import.meta.url) === path.resolve(process.argv[1])) {
  console.log(iconLinkElement());
}
