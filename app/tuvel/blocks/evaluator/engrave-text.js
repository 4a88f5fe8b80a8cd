// Text outlines of the engraving module: `textToCAG` sets a text object's lines in its font and
// returns the glyph outlines as one outline, in the frame of the font library (y pointing down, the
// first baseline at the font's ascender), which the evaluator turns to read from above.
//
// Lines are laid out one pen per line: each glyph advances the pen by its width, the kerning with
// the next glyph and the letter spacing, which is not added after the last glyph. Lines are aligned
// within the widest one and stacked by the line height.
//
// The font is the text object's font attachment, or the embedded default font when there is none
// or it cannot be read. A font can parse and still fail later, when a glyph's outline is read: the
// layout with an attached font is therefore tried as a whole and falls back to the default font.
//
// Part of the "engrave" element; runs in the page and in the geometry worker (opentype.js is
// needed at call time only).

var globalScope = typeof window !== 'undefined' ? window : self;
var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});
var engrave = QUVO3D.engrave;

var FONT_ERROR = 'engrave: Font-Parse-Fehler, nutze Standard-Font';

// The default font is parsed once per context; its glyph outlines are then kept by the library.
var defaultFont = null;

function fontLibrary() {
  var opentype = globalScope.opentype;
  return opentype && typeof opentype.parse === 'function' ? opentype : null;
}

function parseFont(base64) {
  var opentype = fontLibrary();
  if (!opentype || typeof base64 !== 'string' || base64 === '') return null;
  try {
    var font = opentype.parse(QUVO3D.base64.toBytes(base64).buffer);
    return font && font.unitsPerEm > 0 && typeof font.stringToGlyphs === 'function' ? font : null;
  } catch (error) {
    return null;
  }
}

function theDefaultFont() {
  if (!defaultFont) defaultFont = parseFont(engrave.defaultFontBase64);
  return defaultFont;
}

function isFontType(filetype) {
  return typeof filetype === 'string' && filetype.indexOf('font/') === 0;
}

function textFields(object, num) {
  var text = object.text && typeof object.text === 'object' ? object.text : {};
  return {
    content: text.content === undefined || text.content === null ? 'Text' : String(text.content),
    fontSize: num(text.fontSize) || 10,
    lineHeight: num(text.lineHeight) || 1.2,
    letterSpacing: num(text.letterSpacing),
    align: text.align,
  };
}

// Glyph path commands to rings: each "M" starts a ring, "Z" ends it; curves are flattened.
function fontPathToRings(commands) {
  var rings = [];
  var ring = null;
  var current = null;
  function close() {
    if (ring && ring.length >= 3) rings.push(ring);
    ring = null;
  }
  (commands || []).forEach(function (command) {
    if (command.type === 'M') {
      close();
      current = [command.x, command.y];
      ring = [current];
      return;
    }
    if (!ring) return;
    if (command.type === 'Z') {
      close();
      return;
    }
    var end = [command.x, command.y];
    if (command.type === 'L') ring.push(end);
    else if (command.type === 'Q') ring.push.apply(ring, engrave._flattenQuad(current, [command.x1, command.y1], end));
    else if (command.type === 'C') ring.push.apply(ring, engrave._flattenCubic(current, [command.x1, command.y1], [command.x2, command.y2], end));
    else return;
    current = end;
  });
  close();
  return rings;
}

// One line: its glyphs, the pen position of each and its width.
function layoutLine(font, text, scale, spacing) {
  var glyphs = font.stringToGlyphs(text);
  var pens = [];
  var pen = 0;
  glyphs.forEach(function (glyph, i) {
    pens.push(pen);
    pen += (glyph.advanceWidth || 0) * scale;
    if (i + 1 < glyphs.length) pen += (font.getKerningValue(glyph.index, glyphs[i + 1].index) || 0) * scale;
    pen += spacing;
  });
  if (glyphs.length > 0) pen -= spacing;
  return { glyphs: glyphs, pens: pens, width: Math.max(pen, 0) };
}

function layoutRings(font, fields) {
  var scale = fields.fontSize / font.unitsPerEm;
  var firstBaseline = (font.ascender || 0.8 * font.unitsPerEm) * scale;
  var lineAdvance = fields.fontSize * fields.lineHeight;
  var lines = fields.content.split('\n').map(function (text) {
    return layoutLine(font, text, scale, fields.letterSpacing);
  });
  var block = lines.reduce(function (widest, line) { return Math.max(widest, line.width); }, 0);
  var rings = [];
  lines.forEach(function (line, i) {
    var shift = fields.align === 'center' ? (block - line.width) / 2 : fields.align === 'right' ? block - line.width : 0;
    var baseline = firstBaseline + i * lineAdvance;
    line.glyphs.forEach(function (glyph, k) {
      var path = glyph.getPath(line.pens[k] + shift, baseline, fields.fontSize);
      rings.push.apply(rings, fontPathToRings(path.commands));
    });
  });
  return rings;
}

function attachedFontRings(object, file, fields) {
  var attachment = QUVO3D.csgOps.findAttachment(file, object.fontVid, isFontType);
  if (!attachment || !attachment.content) return null;
  var font = parseFont(attachment.content);
  if (font) {
    try {
      return layoutRings(font, fields);
    } catch (error) {
      // Unreadable glyph data: reported and replaced like a font that does not parse.
    }
  }
  console.error(FONT_ERROR);
  return null;
}

function textToCAG(object, file, num) {
  if (!fontLibrary()) {
    console.error('engrave: opentype.js nicht geladen');
    return new CAG();
  }
  var fields = textFields(object, num);
  var rings = attachedFontRings(object, file, fields);
  if (!rings) {
    var font = theDefaultFont();
    if (!font) {
      console.error('[engrave] text: NO font available for vid=' + object.vid);
      return new CAG();
    }
    rings = layoutRings(font, fields);
  }
  return engrave._ringsToCAG(rings);
}

engrave.textToCAG = textToCAG;
engrave._parseFont = parseFont;
engrave._fontPathToRings = fontPathToRings;
