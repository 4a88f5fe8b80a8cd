// Vertex colours of a solid from its object's `color.color` text ("#rgb", "#rrggbb" or
// "#rrggbbaa"): every vertex gets the three properties r, g, b (0..1). A colour with alpha 0, an
// unreadable one or none leaves a solid that already carries colours (a union of coloured parts)
// as it is, and gives an uncoloured solid the default green (0, 1, 0).

import { isRecord, textOf } from '../document/values.js';

const HEX_DIGIT = /^[0-9a-fA-F]/;

// The value of a pair of hexadecimal digits as strtol reads it: the digits at its start; NaN when
// it does not start with one.
function pairValue(pair) {
  if (!HEX_DIGIT.test(pair)) return NaN;
  return HEX_DIGIT.test(pair[1]) ? parseInt(pair, 16) : parseInt(pair[0], 16);
}

// [r, g, b, a] as 0..255, or null for a text that is no usable colour.
function colourOf(object) {
  const colour = isRecord(object.color) ? textOf(object.color.color) : '';
  let digits = colour.startsWith('#') ? colour.slice(1) : colour;
  if (digits.length === 3) digits = [...digits].map((digit) => digit + digit).join('');
  if (digits.length === 6) digits += 'ff';
  if (digits.length !== 8) return null;
  const channels = [0, 2, 4, 6].map((at) => pairValue(digits.slice(at, at + 2)));
  return channels.some(Number.isNaN) ? null : channels;
}

function painted(solid, r, g, b) {
  return solid.setProperties(3, (properties) => {
    properties[0] = r;
    properties[1] = g;
    properties[2] = b;
  });
}

// The coloured solid. The solid given is used up (freed, or returned when nothing changes).
export function applyColorProps(solid, object) {
  if (solid.isEmpty()) return solid;
  const colour = colourOf(object);
  let next;
  try {
    if (colour && colour[3] > 0) next = painted(solid, colour[0] / 255, colour[1] / 255, colour[2] / 255);
    else if (solid.numProp() === 0) next = painted(solid, 0, 1, 0);
    else return solid;
  } catch {
    return solid;
  }
  solid.delete();
  return next;
}
