// Per-triangle colours of a coloured mesh (six or more properties per vertex: x, y, z, red, green,
// blue in 0..1). A triangle's colour is the mean of its corners' channels, each clamped to 0..1,
// scaled to 0..255 and rounded half away from zero, written as "#RRGGBB". A ColourList numbers
// distinct colour texts from 0 in the order of first use; several meshes may share one list.

import { formatHex2 } from '../clib/formatHex.js';

export class ColourList {
  constructor() {
    this.texts = [];
    this.numbers = new Map();
  }

  numberOf(text) {
    let number = this.numbers.get(text);
    if (number === undefined) {
      number = this.texts.length;
      this.texts.push(text);
      this.numbers.set(text, number);
    }
    return number;
  }
}

const clamped = (value) => (value > 1 ? 1 : value >= 0 ? value : 0);

function channelByte(properties, stride, corners, channel) {
  const mean = (clamped(properties[corners[0] * stride + channel]) + clamped(properties[corners[1] * stride + channel]) +
    clamped(properties[corners[2] * stride + channel])) / 3;
  return Math.round(mean * 255);
}

// The colour number, in `list`, of each of the given triangles of the mesh.
export function triangleColourNumbers({ vertProperties, triVerts }, stride, triangles, list) {
  const numbers = new Array(triangles.length);
  for (let i = 0; i < triangles.length; i++) {
    const t = triangles[i];
    const corners = [triVerts[3 * t], triVerts[3 * t + 1], triVerts[3 * t + 2]];
    const text = '#' + [3, 4, 5].map((channel) => formatHex2(channelByte(vertProperties, stride, corners, channel))).join('');
    numbers[i] = list.numberOf(text);
  }
  return numbers;
}

export function allEqual(numbers) {
  return numbers.every((number) => number === numbers[0]);
}
