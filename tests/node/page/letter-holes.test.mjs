// Letters keep their holes: a text fills what its glyphs fill, as fontTools' AreaPen measures the
// font, on every road a text takes. Fonts list a letter's counter before or after its outline as
// they please (the default font lists it first in o, a, D and Ö), and a font made here lists the
// holes first, an island in a hole innermost first. Each text is measured as the page's flat
// outline, its solid, the outline of a merge made of it (also mirrored), its slice, a plate it is
// cut through, and on the engine road (the page's rings handed to the geometry engine) as outline,
// solid and plate.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { loadBlocksHere } from '../../support/page.mjs';
import { fontAreas } from '../../support/font-areas.mjs';
import { volume, assertClose } from '../../support/geometry.mjs';
import { loadEngine, outlineFacts, pipelineOf, solidFacts } from '../../support/engine.mjs';
import { FONT_FILE } from '../../../tools/make-default-font.mjs';

const QUVO3D = loadBlocksHere(['csg-1', 'csg-2-formats', 'polygon-clipping', 'opentype', 'quvo-utils', 'parameter', 'engrave',
  'quvo-csg', 'csg-maniquvoinapp-preprocess']);
const { csgOps, engrave, enginePreprocess } = QUVO3D;
const engine = await loadEngine();
const pipeline = pipelineOf(engine, { segments: 32 });

const FONT_SIZE = 10;
const HEIGHT = 2;
const PLATE = { x: 80, y: 30, depth: 3 };

// A font of three glyphs (unitsPerEm 1000), outer contours counter-clockwise and holes clockwise
// as in any font: "o" a 600 x 700 box with a 200 x 300 hole, listed first; "O" the same box with a
// 300 x 400 hole holding a 100 x 100 island, listed innermost first; "Q" a round ring of cubic
// curves, eight to a circle, the hole first again.
function madeFont() {
  const { Font, Glyph, Path } = globalThis.opentype;
  const box = (path, x0, y0, x1, y1, hole = false) => {
    const corners = [[x0, y0], [x1, y0], [x1, y1], [x0, y1]];
    if (hole) corners.reverse();
    path.moveTo(...corners[0]);
    corners.slice(1).forEach((corner) => path.lineTo(...corner));
    path.close();
  };
  const circle = (path, cx, cy, r, hole = false) => {
    const step = ((hole ? -1 : 1) * Math.PI) / 4;
    const k = (4 / 3) * Math.tan(step / 4) * r;
    const at = (angle) => [cx + r * Math.cos(angle), cy + r * Math.sin(angle)];
    path.moveTo(...at(0));
    for (let i = 0; i < 8; i++) {
      const [a, b] = [i * step, (i + 1) * step];
      const [ax, ay] = at(a);
      const [bx, by] = at(b);
      path.curveTo(ax - k * Math.sin(a), ay + k * Math.cos(a), bx + k * Math.sin(b), by - k * Math.cos(b), bx, by);
    }
    path.close();
  };
  const glyph = (name, draw) => {
    const path = new Path();
    draw(path);
    return new Glyph({ name, unicode: name.codePointAt(0), advanceWidth: 700, path });
  };
  const glyphs = [
    new Glyph({ name: '.notdef', advanceWidth: 700, path: new Path() }),
    glyph('o', (path) => { box(path, 200, 200, 400, 500, true); box(path, 0, 0, 600, 700); }),
    glyph('O', (path) => { box(path, 250, 300, 350, 400); box(path, 150, 150, 450, 550, true); box(path, 0, 0, 600, 700); }),
    glyph('Q', (path) => { circle(path, 300, 350, 150, true); circle(path, 300, 350, 320); }),
  ];
  const font = new Font({ familyName: 'Hole First', styleName: 'Regular', unitsPerEm: 1000, ascender: 800, descender: -200, glyphs });
  return Buffer.from(font.toArrayBuffer());
}

const DEFAULT_FONT = fs.readFileSync(FONT_FILE);
const MADE_FONT = madeFont();
// Hand-computed areas of the made font's straight glyphs at 10 mm per 1000 units.
const SQUARE_MM = (FONT_SIZE / 1000) ** 2;

const CASES = [
  { name: 'the default font\'s o', font: DEFAULT_FONT, text: 'o' },
  { name: 'the default font\'s a', font: DEFAULT_FONT, text: 'a' },
  { name: 'the default font\'s D', font: DEFAULT_FONT, text: 'D' },
  { name: 'the default font\'s Ö', font: DEFAULT_FONT, text: 'Ö', plate: true },
  { name: 'a word of the default font', font: DEFAULT_FONT, text: 'Bad8Ö' },
  { name: 'a made font: a hole listed first', font: MADE_FONT, text: 'o', exact: (600 * 700 - 200 * 300) * SQUARE_MM },
  { name: 'a made font: an island in a hole, innermost first', font: MADE_FONT, text: 'O', exact: (600 * 700 - 300 * 400 + 100 * 100) * SQUARE_MM, plate: true },
  { name: 'a made font: a round hole listed first', font: MADE_FONT, text: 'Q' },
];

// fontTools' area, or the exact one; the roads match it within 1 % (curves are flattened), the
// straight glyphs exactly.
function expectation(c) {
  const reference = fontAreas(c.font, c.text, FONT_SIZE).total;
  if (c.exact !== undefined) assertClose(reference, c.exact, 1e-9, 'fontTools agrees with the hand-computed area');
  return { area: reference, tolerance: c.exact !== undefined ? 1e-6 : 0.01 * reference };
}

function projectOf(c) {
  const isDefault = c.font === DEFAULT_FONT;
  return {
    vid: 'vidDoc',
    objects: [
      { vid: 't', type: 'text', text: { content: c.text, fontSize: FONT_SIZE }, size: { z: HEIGHT }, move: { x: 5, y: 25, z: 0, rotate: 0 }, ...(isDefault ? {} : { fontVid: 'f' }) },
      { vid: 'm', type: 'merge2d', union: ['t'] },
      { vid: 'mirrored', type: 'merge2d', union: ['t'], size: { mirror: 'x' } },
      { vid: 'stock', type: 'rectangle', size: { x: PLATE.x, y: PLATE.y } },
      { vid: 'plate', type: 'plate', outershell: 'stock', innercuts: [{ vid: 't', depth: 0 }], size: { depth: PLATE.depth } },
    ],
    attachments: isDefault ? [] : [{ vid: 'f', filetype: 'font/otf', content: c.font.toString('base64') }],
  };
}

// The engine's view of the project: the page's request preparation adds the text's rings, written
// out as the geometry tool gets them. Its log lines are left out.
function engineText(project) {
  const saved = { info: console.info, warn: console.warn };
  console.info = console.warn = () => {};
  try {
    return enginePreprocess.selfContainedText(enginePreprocess.preprocessDocument(JSON.parse(JSON.stringify(project))));
  } finally {
    Object.assign(console, saved);
  }
}

test('a text fills what its glyphs fill, on the page road and the engine road', async (t) => {
  for (const c of CASES) {
    await t.test(c.name, () => {
      const { area, tolerance } = expectation(c);
      const project = projectOf(c);
      const near = (actual, expected, what) => assertClose(actual, expected, what.startsWith('volume') ? tolerance * PLATE.depth : tolerance, what);
      const plateVolume = (PLATE.x * PLATE.y - area) * PLATE.depth;

      const outline = csgOps(project, 't', 32, '2d');
      near(outline.area(), area, 'the flat outline');
      near(csgOps(project, 'm', 32, '2d').area(), area, 'a merge of the text');
      near(csgOps(project, 'mirrored', 32, '2d').area(), area, 'a mirrored merge of the text');
      const solid = csgOps(project, 't', 32);
      near(volume(solid) / HEIGHT, area, 'the solid, per mm of height');
      near(engrave.sliceToCAG(solid, HEIGHT / 2).area(), area, 'the slice of the solid');
      // Cutting plates costs seconds on the page road: two cases show that the text cuts as it is.
      if (c.plate) near(volume(csgOps(project, 'plate', 32)), plateVolume, 'volume of the plate the text is cut through');

      const json = engineText(project);
      near(outlineFacts(pipeline.resolve2DCrossSection(json, 't')).area, area, 'the engine\'s outline');
      near(solidFacts(pipeline.build(json, 't')).volume / HEIGHT, area, 'the engine\'s solid, per mm of height');
      if (c.plate) near(solidFacts(pipeline.build(json, 'plate')).volume, plateVolume, 'volume of the engine\'s plate');
    });
  }
});
