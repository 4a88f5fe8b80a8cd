// Text outlines of the engraving module, run from the assembled page: the embedded default font and
// its generator, the layout (first baseline, kerning, letter spacing, alignment, line height), the
// fonts it falls back from with their messages, and the text branch of the evaluator, whose flat
// outline, solid and operand outline (in a merge, engraved into a plate) all read the same way from
// above.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { loadBlocksHere, loadBlocksInWindow, elementText } from '../../support/page.mjs';
import { consoleErrors } from '../../support/console.mjs';
import { outlineBounds, bounds, volume, assertClose } from '../../support/geometry.mjs';
import { buildFontBlock, FONT_FILE, LICENSE_FILE, BLOCK_FILE } from '../../../tools/make-default-font.mjs';

const ENGRAVE_BLOCKS = ['csg-1', 'csg-2-formats', 'polygon-clipping', 'opentype', 'quvo-utils', 'parameter', 'engrave', 'quvo-csg'];
const QUVO3D = loadBlocksHere(ENGRAVE_BLOCKS);
const { csgOps, engrave } = QUVO3D;
const font = engrave._parseFont(engrave.defaultFontBase64);

const textDoc = (text, extra = {}, attachments = []) => ({ objects: [{ vid: 't', type: 'text', text, ...extra }], attachments });
const flat = (file) => csgOps(file, 't', 32, '2d');
const glyph = (character) => font.charToGlyph(character);

// The part of an outline between two heights.
function band(outline, low, high) {
  return QUVO3D.bridge2d.bool2d('intersect', outline, [CAG.rectangle({ corner1: [-1000, low], corner2: [1000, high] })]);
}

// Bounds come rounded to 1e-6.
const closeTo = (actual, expected, tolerance = 1e-5) => {
  assert.equal(actual.length, expected.length);
  actual.flat().forEach((value, i) => assertClose(value, expected.flat()[i], tolerance, JSON.stringify(actual)));
};

const sameOutline = (a, b) => {
  assertClose(a.area(), b.area(), 1e-6);
  assertClose(QUVO3D.bridge2d.bool2d('subtract', a, [b]).area(), 0, 1e-6);
};

test('the default font is the committed subset of DejaVu Sans Bold', async (t) => {
  const fontBytes = fs.readFileSync(FONT_FILE);
  await t.test('the block is what the generator makes of the committed font and licence', () => {
    assert.equal(fs.readFileSync(BLOCK_FILE, 'utf8'), buildFontBlock(fontBytes, fs.readFileSync(LICENSE_FILE, 'utf8')));
    assert.deepEqual(Buffer.from(engrave.defaultFontBase64, 'base64'), fontBytes);
  });
  await t.test('the licence ships inside the page beside the font', () => {
    const pageText = elementText('engrave');
    assert.match(pageText, /Bitstream Vera Fonts Copyright/);
    assert.match(pageText, /DejaVu changes are in public domain/);
  });
  await t.test('German and Western European characters have glyphs; others show the missing-glyph box', () => {
    assert.equal(font.names.fullName.en, 'DejaVu Sans Bold');
    for (const character of 'AZaz09ÄÖÜäöüßéèçñ€°²„“–…') assert.notEqual(glyph(character).index, 0, character);
    assert.equal(glyph('Ω').index, 0);
    assert.ok(font.glyphs.get(0).getPath(0, 0, 10).commands.length > 0);
  });
});

test('layout', async (t) => {
  const scale = 10 / font.unitsPerEm;
  const ascender = font.ascender * scale;
  const H = glyph('H');

  await t.test('the first baseline lies at the ascender: the flat outline hangs below the x axis', () => {
    closeTo(outlineBounds(flat(textDoc({ content: 'H', fontSize: 10 }))), [
      [H.xMin * scale, H.yMin * scale - ascender],
      [H.xMax * scale, H.yMax * scale - ascender],
    ]);
  });
  await t.test('missing fields: the text "Text" at 10 mm; a font size of 0 is 10 mm', () => {
    const withDefaults = flat(textDoc(undefined));
    sameOutline(withDefaults, flat(textDoc({ content: 'Text', fontSize: 10, lineHeight: 1.2, letterSpacing: 0, align: 'left' })));
    sameOutline(flat(textDoc({ content: 'Text', fontSize: 0 })), withDefaults);
  });
  await t.test('kerning draws A and V closer than their advances', () => {
    const kerning = font.getKerningValue(glyph('A').index, glyph('V').index);
    assert.ok(kerning < 0);
    const [, [right]] = outlineBounds(flat(textDoc({ content: 'AV', fontSize: 10 })));
    assertClose(right, (glyph('A').advanceWidth + kerning + glyph('V').xMax) * scale, 1e-6);
  });
  await t.test('letter spacing goes between glyphs, not after the last', async (t) => {
    const rightEdge = (content, letterSpacing) => outlineBounds(flat(textDoc({ content, fontSize: 10, letterSpacing })))[1][0];
    const cases = [
      { content: 'HH', gaps: 1 },
      { content: 'HHH', gaps: 2 },
      { content: 'H', gaps: 0 },
    ];
    for (const c of cases) {
      await t.test(c.content, () => {
        const plain = rightEdge(c.content, 0);
        assertClose(plain, ((c.content.length - 1) * H.advanceWidth + H.xMax) * scale, 1e-6);
        assertClose(rightEdge(c.content, 2) - plain, 2 * c.gaps, 1e-6);
        assertClose(rightEdge(c.content, '=1+1') - plain, 2 * c.gaps, 1e-6);
      });
    }
  });
  await t.test('alignment shifts shorter lines within the widest; lines stand one line height apart', async (t) => {
    const lineWidth = (count, spacing) => count * H.advanceWidth * scale + (count - 1) * spacing;
    const cases = [
      { align: 'left', shift: () => 0 },
      { align: 'center', shift: (spacing) => (lineWidth(3, spacing) - lineWidth(1, spacing)) / 2 },
      { align: 'right', shift: (spacing) => lineWidth(3, spacing) - lineWidth(1, spacing) },
      { align: 'justify', shift: () => 0 },
    ];
    for (const c of cases) {
      for (const spacing of [0, 3]) {
        await t.test(`${c.align}, letter spacing ${spacing}`, () => {
          const outline = flat(textDoc({ content: 'HHH\nH', fontSize: 10, lineHeight: 2, letterSpacing: spacing, align: c.align }));
          // The second line's baseline lies 20 mm below the first.
          const second = band(outline, -1000, -ascender - 10);
          closeTo(outlineBounds(second), [
            [c.shift(spacing) + H.xMin * scale, -ascender - 20],
            [c.shift(spacing) + H.xMax * scale, H.yMax * scale - ascender - 20],
          ]);
        });
      }
    }
  });
  await t.test('an empty text is an empty solid in every mode', () => {
    for (const mode of ['2d', undefined]) {
      const result = csgOps(textDoc({ content: '' }), 't', 32, mode);
      assert.ok(result instanceof CSG && result.polygons.length === 0);
    }
  });
});

test('fonts: attached, unreadable, missing', async (t) => {
  const fontAttachment = (content, filetype = 'font/ttf') => [{ vid: 'f', filetype, content }];
  const text = { content: 'HH', fontSize: 10 };
  const withDefault = flat(textDoc(text));

  await t.test('an attached font is used', () => {
    const regular = fs.readFileSync('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf').toString('base64');
    const { result, messages } = consoleErrors(() => flat(textDoc(text, { fontVid: 'f' }, fontAttachment(regular))));
    assert.deepEqual(messages, []);
    assert.ok(outlineBounds(result)[1][0] < outlineBounds(withDefault)[1][0], 'the regular face is narrower than the bold default');
  });
  const fallbacks = [
    { name: 'a corrupt font', attachments: fontAttachment(Buffer.from('not a font at all').toString('base64')), message: true },
    { name: 'content that is no base64', attachments: fontAttachment('%%%'), message: true },
    { name: 'a font whose glyph data are broken', attachments: fontAttachment(brokenGlyphs()), message: true },
    { name: 'an attachment of another file type', attachments: fontAttachment('AAAA', 'image/png'), message: false },
    { name: 'a font attachment without content', attachments: fontAttachment(''), message: false },
    { name: 'no attachment', attachments: [], message: false },
  ];
  for (const c of fallbacks) {
    await t.test(`${c.name} falls back to the default font${c.message ? ' with its message' : ''}`, () => {
      const { result, messages } = consoleErrors(() => flat(textDoc(text, { fontVid: 'f' }, c.attachments)));
      assert.deepEqual(messages, c.message ? ['engrave: Font-Parse-Fehler, nutze Standard-Font'] : []);
      sameOutline(result, withDefault);
    });
  }
  await t.test('without the font library: its message and an empty outline', async () => {
    const window = await loadBlocksInWindow(ENGRAVE_BLOCKS.filter((id) => id !== 'opentype'));
    const { result, messages } = consoleErrors(() => window.QUVO3D.engrave.textToCAG({ vid: 't', text }, { objects: [] }, Number));
    assert.deepEqual(messages, ['engrave: opentype.js nicht geladen']);
    assert.equal(result.sides.length, 0);
  });
  await t.test('without any readable font: its message and an empty solid', async () => {
    const window = await loadBlocksInWindow(ENGRAVE_BLOCKS);
    window.QUVO3D.engrave.defaultFontBase64 = 'AAAA';
    const file = { objects: [{ vid: 'vidT', type: 'text', text, fontVid: 'f' }], attachments: fontAttachment('AAAA') };
    const { result, messages } = consoleErrors(() => window.QUVO3D.csgOps(file, 'vidT', 32, '2d'));
    assert.deepEqual(messages, ['engrave: Font-Parse-Fehler, nutze Standard-Font', '[engrave] text: NO font available for vid=vidT']);
    assert.equal(result.polygons.length, 0);
  });
});

// The default font with its glyph table overwritten: it parses, and fails when an outline is read.
function brokenGlyphs() {
  const bytes = Buffer.from(fs.readFileSync(FONT_FILE));
  const tables = bytes.readUInt16BE(4);
  for (let i = 0; i < tables; i++) {
    const record = 12 + 16 * i;
    if (bytes.toString('latin1', record, record + 4) === 'glyf') bytes.fill(0xff, bytes.readUInt32BE(record + 8), bytes.readUInt32BE(record + 8) + bytes.readUInt32BE(record + 12));
  }
  return bytes.toString('base64');
}

test('the text branch reads the same way from above in every use', async (t) => {
  // L is the letter that shows a mirror: its foot is its widest part, at the bottom.
  const L = { vid: 't', type: 'text', text: { content: 'L', fontSize: 10 }, size: { z: 2 } };
  const readable = (outline) => {
    const [[, low], [, high]] = outlineBounds(outline);
    const middle = (low + high) / 2;
    assert.ok(band(outline, low, middle).area() > band(outline, middle, high).area() * 1.5, 'the foot of the L lies at the bottom');
  };
  const file = {
    objects: [L, { vid: 'm', type: 'merge2d', union: ['t'] }],
    attachments: [],
  };
  const own = csgOps(file, 't', 32, '2d');

  await t.test('the flat outline', () => readable(own));
  await t.test('the outline as an operand of a merge', () => {
    const operand = csgOps(file, 'm', 32, '2d');
    readable(operand);
    sameOutline(operand, own);
  });
  await t.test('engraved into a plate', () => {
    const placed = { ...L, move: { x: 5, y: 15, rotate: 0 } };
    const plateFile = {
      objects: [
        placed,
        { vid: 'stock', type: 'rectangle', size: { x: 40, y: 20 } },
        { vid: 'plate', type: 'plate', outershell: 'stock', innercuts: [{ vid: 't', depth: 1 }], size: { depth: 3 } },
      ],
    };
    const cut = engrave.sliceToCAG(csgOps(plateFile, 'plate', 32), 2.5);
    const engraved = QUVO3D.bridge2d.bool2d('subtract', CAG.rectangle({ corner1: [0, 0], corner2: [40, 20] }), [cut]);
    readable(engraved);
    sameOutline(engraved, csgOps({ objects: [placed] }, 't', 32, '2d'));
  });
  await t.test('the solid stands from z = 0 to its height on the flat outline', () => {
    const solid = csgOps(file, 't', 32);
    const [[x0, y0], [x1, y1]] = outlineBounds(own);
    closeTo(bounds(solid), [[x0, y0, 0], [x1, y1, 2]]);
    assertClose(volume(solid), own.area() * 2, 1e-6);
    sameOutline(engrave.sliceToCAG(solid, 1), own);
  });
  await t.test('placed: the flat outline turns and moves, the solid moves in 3D', () => {
    const placed = { ...L, move: { x: 5, y: 1, z: 3, rotate: 180 } };
    const [[x0, y0], [x1, y1]] = outlineBounds(own);
    closeTo(outlineBounds(csgOps({ objects: [placed] }, 't', 32, '2d')), [[5 - x1, 1 - y1], [5 - x0, 1 - y0]]);
    closeTo(bounds(csgOps({ objects: [placed] }, 't', 32)), [[x0 + 5, y0 + 1, 3], [x1 + 5, y1 + 1, 5]]);
  });
  await t.test('an offset grows the letter; as an operand it is left out', () => {
    const grown = { ...L, size: { z: 2, offset: 0.5 } };
    const outline = csgOps({ objects: [grown] }, 't', 32, '2d');
    assert.ok(outline.area() > own.area() + 0.5 * 20);
    sameOutline(csgOps({ objects: [grown, file.objects[1]] }, 'm', 32, '2d'), own);
  });
});
