// The filled areas of glyphs as fontTools' AreaPen measures them: the reference for the outlines
// that text objects make of a font. Debian's python3 runs it with its fonttools package
// (python3-fonttools, installed by scripts/setup); the font's bytes go in on standard input, so
// nothing is written to disk.
import { execFileSync } from 'node:child_process';

// Debian's own interpreter, which sees Debian's Python packages.
const PYTHON = '/usr/bin/python3';

const SCRIPT = `
import io, json, sys
from fontTools.ttLib import TTFont
from fontTools.pens.areaPen import AreaPen
font = TTFont(io.BytesIO(sys.stdin.buffer.read()))
glyphs = font.getGlyphSet()
cmap = font.getBestCmap()
areas = {}
for character in sys.argv[1]:
    pen = AreaPen(glyphs)
    glyphs[cmap.get(ord(character), ".notdef")].draw(pen)
    areas[character] = abs(pen.value)
print(json.dumps({"unitsPerEm": font["head"].unitsPerEm, "areas": areas}))
`;

// The area in mm² that each character of the text fills when set at the font size (mm per em),
// and their sum, which is what a text of glyphs that do not overlap fills.
export function fontAreas(fontBytes, text, fontSize) {
  const characters = [...new Set(text.replace(/\s/g, ''))].join('');
  const { unitsPerEm, areas } = JSON.parse(execFileSync(PYTHON, ['-c', SCRIPT, characters], { input: fontBytes, encoding: 'utf8' }));
  const scale = (fontSize / unitsPerEm) ** 2;
  const byCharacter = Object.fromEntries(Object.entries(areas).map(([character, area]) => [character, area * scale]));
  const total = [...text.replace(/\s/g, '')].reduce((sum, character) => sum + byCharacter[character], 0);
  return { byCharacter, total };
}
