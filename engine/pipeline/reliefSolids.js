// Relief objects. The page turns the object's picture into a height map and sends it as the
// transient members `_heightmap` (one whole number per cell, row after row), `_heightmapWidth` and
// `_heightmapHeight`; without all three the relief is empty.

import { cylinderRelief, flatRelief } from '../builders/reliefs.js';
import { integerOf, isRecord, jsonInteger, member, numberOf } from '../document/values.js';
import { emptySolid } from '../solid/solidFromMesh.js';

const HEIGHT_MAP_KEYS = ['_heightmap', '_heightmapWidth', '_heightmapHeight'];

// { map, columns, rows } or null. Each cell is read as an integer (a text there ends the
// evaluation with a TypeError) and keeps its lowest 8 bits.
function heightMapOf(object) {
  if (!isRecord(object) || !HEIGHT_MAP_KEYS.every((key) => Object.hasOwn(object, key))) return null;
  const cells = Array.isArray(object._heightmap) ? object._heightmap : [];
  const map = Uint8Array.from(cells, (cell) => jsonInteger(cell) & 0xff);
  return { map, columns: integerOf(object._heightmapWidth, 0), rows: integerOf(object._heightmapHeight, 0) };
}

const sized = (object, key, fallback) => numberOf(member(object, 'size', key), fallback);

function flatReliefSolid(pipeline, object) {
  const relief = heightMapOf(object);
  if (!relief) return emptySolid(pipeline.wasm);
  const base = Math.max(sized(object, 'base', 0.001), 0.001);
  const height = Math.max(sized(object, 'z', 5), 0);
  return flatRelief(pipeline.wasm, relief.map, relief.columns, relief.rows, sized(object, 'x', 100), sized(object, 'y', 100), base, height);
}

function cylinderReliefSolid(pipeline, object) {
  const relief = heightMapOf(object);
  if (!relief) return emptySolid(pipeline.wasm);
  const base = Math.max(sized(object, 'base', 0.001), 0.001);
  let count = integerOf(member(object, 'size', 'segments'), 32);
  if (count < 3) count = 32;
  return cylinderRelief(pipeline.wasm, relief.map, relief.columns, relief.rows, sized(object, 'diameter', 50), sized(object, 'height', 80), base, count);
}

export const RELIEF_SOLIDS = {
  bumpmesh: flatReliefSolid,
  bumpmeshCylinder: cylinderReliefSolid,
};
