// The 3D view's pure parts, without a scene: the theme wash of model colours and its vertex-colour
// form, the rotating lights' path, the overlap grouping and depth offsets, and the
// two image matcaps, whose committed block must be what tools/make-matcaps.mjs draws.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { loadBlocksInWindow, plain } from '../../support/page.mjs';
import { buildMatcapBlock, BLOCK_FILE, matcapPixels, SIZE } from '../../../tools/make-matcaps.mjs';

const window = await loadBlocksInWindow(['three', 'three-orbitcontrols', 'quvo-utils', 'quvo-hash', 'quvo-threem']);
const { _palette: palette, _depth: depth } = window.QUVO3D.threem;

test('the wash puts model colours into each theme\'s palette, rounding halves up', () => {
  const cases = [
    // The default model colour, as each theme shows it.
    { color: 0x3498db, light: 0x59a5d9, gray: 0x7fb3d6, dark: 0x519dd2 },
    { color: 0x000000, light: 0x323334, gray: 0x656769, dark: 0x2a2b2d },
    { color: 0xffffff, light: 0xf2f3f4, gray: 0xe4e6e8, dark: 0xe9ebed },
    // Halves round up: red in gray is 0.5 × 2 + 100.5 = 101.5 → 102, in dark 0.75 × 2 + 42 = 43.5 → 44.
    { color: 0x020101, light: 0x343435, gray: 0x666769, dark: 0x2c2c2e },
  ];
  for (const c of cases) {
    for (const theme of ['light', 'gray', 'dark']) {
      assert.equal(palette.washColor(theme, c.color).toString(16), c[theme].toString(16), `${theme} ${c.color.toString(16)}`);
    }
    assert.equal(palette.washColor('sepia', c.color), c.light, 'an unknown theme is the light one');
  }
  assert.equal(palette.washColor('gray', undefined), undefined, 'a missing colour stays missing');
  assert.equal(palette.washColor('gray', null), null);
});

test('the vertex-colour re-tint is the wash on the 0..1 scale, from the colours a mesh came with', () => {
  for (const theme of ['light', 'gray', 'dark']) {
    for (const color of [0x000000, 0x3498db, 0x7f0a40, 0xffffff]) {
      const source = [color >> 16, (color >> 8) & 0xff, color & 0xff].map((channel) => channel / 255);
      const tinted = palette.tintVertexColors(theme, source, []);
      const washed = palette.washColor(theme, color);
      const expected = [washed >> 16, (washed >> 8) & 0xff, washed & 0xff];
      tinted.forEach((value, i) => assert.ok(Math.abs(value * 255 - expected[i]) <= 0.51, `${theme} ${color.toString(16)} channel ${i}: ${value * 255} vs ${expected[i]}`));
    }
  }
  const rounded = palette.tintVertexColors('gray', [0, 0, 0, 1, 1, 1], []).map((value) => Math.round(value * 1e6) / 1e6);
  assert.deepEqual(rounded, [0.39412, 0.40196, 0.4098, 0.89412, 0.90196, 0.9098]);
  // Tinting twice from the same source gives the same colours: a second theme change does not wash twice.
  const target = new Float32Array(3);
  palette.tintVertexColors('dark', [0.2, 0.4, 0.6], target);
  const once = Array.from(target);
  palette.tintVertexColors('dark', [0.2, 0.4, 0.6], target);
  assert.deepEqual(Array.from(target), once);
});

test('each theme has its colours, ground opacities and hemisphere ground', () => {
  const rows = Object.fromEntries(['light', 'gray', 'dark', 'unknown'].map((name) => [name, plain(palette.theme(name))]));
  const pick = ({ background, gridline, grid, plate, gridOpacity, frameOpacity, hemisphereGround }) =>
    [background, gridline, grid, plate, gridOpacity, frameOpacity, hemisphereGround];
  assert.deepEqual(pick(rows.light), [0xffffff, 0x2d5f00, 0x2d5f00, 0xe0e0e0, 0.5, 0.3, 0x2a2a30]);
  assert.deepEqual(pick(rows.gray), [0xe8e8ea, 0xbcbcc0, 0xa0a0a4, 0xd4d4d6, 0.35, 0.45, 0x3a3a42]);
  assert.deepEqual(pick(rows.dark), [0x000000, 0x3f7f00, 0x3f7f00, 0x000000, 0.9, 0.9, 0x1a1a20]);
  assert.deepEqual(rows.unknown, rows.light);
  assert.equal(rows.dark.usesAccent && rows.dark.gradientBackground, true);
});

test('rotating lights circle at radius 50; spherical ones swing 15 up and down, each in its own phase', () => {
  const round = (values) => plain(values).map((v) => Math.round(v * 1e6) / 1e6);
  assert.deepEqual(round(palette.rotatingLightPosition(0, 55, 0, 0, 'circular')), [50, 55, 0]);
  assert.deepEqual(round(palette.rotatingLightPosition(Math.PI / 3, 55, Math.PI / 6, 3, 'circular')), [0, 55, 50]);
  assert.deepEqual(round(palette.rotatingLightPosition(0, 0, Math.PI / 4, 0, 'spherical')), round([50 * Math.SQRT1_2, 15, 50 * Math.SQRT1_2]));
  assert.deepEqual(round(palette.rotatingLightPosition(0, 55, 0, 2, 'spherical')), round([50, 55 + 15 * Math.sin(2), 0]));
});

// A box from its corner and size, as the view's world boxes give them.
const box = (x, y, z, sx, sy, sz) => ({ min: { x, y, z }, max: { x: x + sx, y: y + sy, z: z + sz } });

function offsetsOf(list, boxes, priority = null) {
  const groups = depth.overlapGroups(list, (vid) => boxes[vid] || null);
  return Object.fromEntries(list.map((vid) => [vid, plain(depth.depthOffset(vid, groups, priority))]));
}

test('overlapping objects share a group and step back by 8 in document order; the priority object beats them all', () => {
  const boxes = { A: box(0, 0, 0, 10, 10, 10), B: box(5, 0, 0, 10, 10, 10), C: box(12, 0, 0, 10, 10, 10), D: box(50, 0, 0, 5, 5, 5) };
  const list = ['A', 'B', 'C', 'D'];
  const none = (offset) => ({ offset, renderOrder: 0 });
  assert.deepEqual(offsetsOf(list, boxes), { A: none(0), B: none(-8), C: none(-16), D: none(0) }, 'A–B and B–C overlap, so all three are one group');
  assert.deepEqual(offsetsOf(list, boxes, 'B'), { A: none(0), B: { offset: -32, renderOrder: 1 }, C: none(-16), D: none(0) });
  assert.deepEqual(offsetsOf(list, boxes, 'D'), { A: none(0), B: none(-8), C: none(-16), D: { offset: -16, renderOrder: 1 } }, 'alone: −8 × (1 + 1)');
  const groups = depth.overlapGroups(list, (vid) => boxes[vid]);
  assert.deepEqual(plain(groups.get('C')), ['A', 'B', 'C'], 'members in list order');
});

test('objects that only touch, or whose boxes are missing or empty, stay apart', () => {
  const empty = { min: { x: Infinity, y: Infinity, z: Infinity }, max: { x: -Infinity, y: -Infinity, z: -Infinity } };
  const cases = [
    { name: 'faces touching', boxes: { A: box(0, 0, 0, 10, 10, 10), B: box(10, 0, 0, 10, 10, 10) } },
    { name: 'overlap within the margin (0.02 + 0.002 × 17.32)', boxes: { A: box(0, 0, 0, 10, 10, 10), B: box(9.95, 0, 0, 10, 10, 10) } },
    { name: 'corner contact', boxes: { A: box(0, 0, 0, 1, 1, 1), B: box(1, 1, 1, 1, 1, 1) } },
    { name: 'an empty box', boxes: { A: box(0, 0, 0, 10, 10, 10), B: empty } },
    { name: 'no box', boxes: { A: box(0, 0, 0, 10, 10, 10) } },
  ];
  for (const c of cases) {
    const offsets = offsetsOf(['A', 'B'], c.boxes);
    assert.deepEqual([offsets.A.offset, offsets.B.offset], [0, 0], c.name);
  }
  // A flat object 0.001 thick keeps a margin of a quarter of its thickness: inside a solid it joins
  // the solid's group, lying on its bottom face (the lowest flat object is at 0.05) it does not.
  const solid = box(0, 0, 0, 10, 10, 10);
  assert.equal(offsetsOf(['solid', 'flat'], { solid, flat: box(2, 5, 2, 3, 0.001, 3) }).flat.offset, -8);
  assert.equal(offsetsOf(['solid', 'flat'], { solid, flat: box(2, 0.05, 2, 3, 0.001, 3) }).flat.offset, 0);
});

test('offsets stop at −1024 in a large stack', () => {
  const list = Array.from({ length: 200 }, (_, i) => 'v' + i);
  const boxes = Object.fromEntries(list.map((vid) => [vid, box(0, 0, 0, 10, 10, 10)]));
  const offsets = offsetsOf(list, boxes, 'v3');
  assert.equal(offsets.v1.offset, -8);
  assert.equal(offsets.v128.offset, -1024);
  assert.equal(offsets.v199.offset, -1024);
  assert.deepEqual(offsets.v3, { offset: -1024, renderOrder: 1 });
});

test('the grouping list: the document order first, then the other registered meshes, never the preview', () => {
  const cases = [
    { order: ['b', 'a'], registered: ['a', '_preview_', 'b', 'c'], list: ['b', 'a', 'c'] },
    { order: ['gone', 'a', 'a'], registered: ['c', 'a'], list: ['a', 'c'] },
    { order: [], registered: ['_preview_'], list: [] },
  ];
  for (const c of cases) assert.deepEqual(plain(depth.depthList(c.order, c.registered)), c.list);
});

test('the grouping finds the same groups as comparing every pair', () => {
  let seed = 7;
  const random = () => (seed = (seed * 16807) % 2147483647) / 2147483647;
  for (let round = 0; round < 20; round++) {
    const list = Array.from({ length: 60 }, (_, i) => 'v' + i);
    const boxes = Object.fromEntries(list.map((vid) => [vid, box(random() * 100, random() * 20, random() * 100, random() * 15, random() * 15, random() * 15)]));
    // Now and then a plate far wider than the rest, through the middle of everything.
    if (round % 4 === 0) boxes.v7 = box(-500, 8, -500, 1100, 2, 1100);
    // Every pair, with the shrink rule written out once more.
    const shrunk = (b) => {
      const size = [b.max.x - b.min.x, b.max.y - b.min.y, b.max.z - b.min.z];
      const m = Math.min(0.02 + 0.002 * Math.hypot(...size), Math.min(...size) / 4);
      return { min: [b.min.x + m, b.min.y + m, b.min.z + m], max: [b.max.x - m, b.max.y - m, b.max.z - m] };
    };
    const label = list.map((vid, i) => i);
    const find = (i) => (label[i] === i ? i : (label[i] = find(label[i])));
    for (let i = 0; i < list.length; i++) {
      for (let j = i + 1; j < list.length; j++) {
        const a = shrunk(boxes[list[i]]);
        const b = shrunk(boxes[list[j]]);
        if ([0, 1, 2].every((k) => a.min[k] <= b.max[k] && b.min[k] <= a.max[k])) label[find(i)] = find(j);
      }
    }
    const expected = list.map((vid, i) => list.filter((other, j) => find(j) === find(i)));
    const groups = depth.overlapGroups(list, (vid) => boxes[vid]);
    assert.deepEqual(list.map((vid) => plain(groups.get(vid) || [vid])), expected, `round ${round}`);
  }
});

test('the image matcaps: the committed block is what the script draws, a dark-rimmed and a light-rimmed sphere', () => {
  assert.equal(fs.readFileSync(BLOCK_FILE, 'utf8'), buildMatcapBlock(), 'run node tools/make-matcaps.mjs');
  const at = (pixels, x, y) => pixels[y * SIZE + x];
  const looks = [
    { name: 'matcap', middle: [245, 255], rim: [25, 60], corner: [0, 40] },
    { name: 'matcaplight', middle: [112, 122], rim: [215, 245], corner: [230, 255] },
  ];
  for (const look of looks) {
    const pixels = matcapPixels(look.name);
    const within = (value, [low, high]) => value >= low && value <= high;
    assert.ok(within(at(pixels, 32, 32), look.middle), `${look.name} middle ${at(pixels, 32, 32)}`);
    assert.ok(within(at(pixels, 1, 32), look.rim) && within(at(pixels, 32, 62), look.rim), `${look.name} rim`);
    assert.ok(within(at(pixels, 0, 0), look.corner) && within(at(pixels, 63, 63), look.corner), `${look.name} surround`);
  }
  const images = window.QUVO3D.threem._matcapImages;
  assert.deepEqual(Object.keys(images), ['matcap', 'matcaplight']);
  for (const address of Object.values(images)) assert.match(address, /^data:image\/png;base64,/);
});
