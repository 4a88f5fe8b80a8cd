// Reliefs from a height map: a list of bytes, row-major, row 0 first, one byte per cell, whose
// value v stands for the height v / 255.
//
// The flat relief is a box whose top face is refined into short edges and lifted point by point;
// the cylindrical relief is a mesh of its own, a tube of rings whose radius follows the map around
// and up, closed by a fan at each end.

import { bounded } from '../document/limits.js';
import { scoped } from '../memory/scope.js';
import { emptySolid, solidOrEmpty } from '../solid/solidFromMesh.js';

// The bilinear sample of the map at (fx, fy), both clamped to the map, as a height 0..1.
function sampleHeight(map, columns, rows, fx, fy) {
  const x = Math.min(Math.max(fx, 0), columns - 1);
  const y = Math.min(Math.max(fy, 0), rows - 1);
  const x0 = Math.floor(x);
  const y0 = Math.floor(y);
  const x1 = Math.min(x0 + 1, columns - 1);
  const y1 = Math.min(y0 + 1, rows - 1);
  const tx = x - x0;
  const ty = y - y0;
  const at = (column, row) => map[row * columns + column];
  const low = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * tx;
  const high = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * tx;
  return (low + (high - low) * ty) / 255.0;
}

function mapFits(map, columns, rows) {
  if (!(columns > 0 && rows > 0 && map.length >= columns * rows)) return false;
  bounded('reliefCells', 'relief cells', columns * rows);
  return true;
}

// Refining a box into equilateral-ish triangles of edge L makes about this many per unit area.
const TRIANGLES_PER_AREA = 4 / Math.sqrt(3);

// A box of (X, Y, B) from the origin whose top lies at B + H × the map's height, image row 0 at
// y = Y.
export function flatRelief(wasm, map, columns, rows, sizeX, sizeY, base, height) {
  if (!(sizeX > 0) || !(sizeY > 0) || !mapFits(map, columns, rows)) return emptySolid(wasm);
  const edge = Math.min(sizeY / rows, sizeX / columns) / 2;
  const surface = 2 * (sizeX * sizeY + sizeX * base + sizeY * base);
  bounded('reliefTriangles', 'relief triangles', Math.round((surface * TRIANGLES_PER_AREA) / (edge * edge)));
  const top = base - 0.0001;
  return scoped((scope) => {
    const box = scope.add(wasm._Cube({ x: sizeX, y: sizeY, z: base }, false));
    const refined = scope.add(box.refineToLength(edge));
    return refined.warpBatch((positions, count) => {
      for (let i = 0; i < count; i++) {
        if (positions[3 * i + 2] < top) continue;
        const u = Math.min(Math.max(positions[3 * i] / sizeX, 0), 1);
        const v = Math.min(Math.max(positions[3 * i + 1] / sizeY, 0), 1);
        positions[3 * i + 2] = base + height * sampleHeight(map, columns, rows, u * (columns - 1), (1 - v) * (rows - 1));
      }
    });
  });
}

// A tube of outer diameter Do and height Ht whose radius runs from Db / 2 (map value 0) to Do / 2
// (value 255); the map wraps once around, its last row at the bottom. A map of one row or one
// column is sampled as if it had two (the sample clamps to the map).
export function cylinderRelief(wasm, map, columns, rows, outerDiameter, height, baseDiameter, count) {
  if (!(outerDiameter > 0) || !(height > 0) || !(baseDiameter > 0) || !(count > 2) || !mapFits(map, columns, rows)) {
    return emptySolid(wasm);
  }
  const around = 2 * Math.max(2, columns);
  const up = 2 * Math.max(2, rows) - 1;
  const r0 = baseDiameter / 2;
  const depth = outerDiameter / 2 - r0;
  const positions = new Float32Array(3 * (around * up + 2));
  let at = 0;
  for (let i = 0; i < around; i++) {
    const angle = (i * 2 * Math.PI) / around;
    const cos = Math.cos(angle);
    const sin = Math.sin(angle);
    for (let j = 0; j < up; j++) {
      const radius = r0 + depth * sampleHeight(map, columns, rows, i / 2, (up - 1 - j) / 2);
      positions[at++] = cos * radius;
      positions[at++] = sin * radius;
      positions[at++] = (j * height) / (up - 1);
    }
  }
  const bottomCentre = around * up;
  const topCentre = bottomCentre + 1;
  positions.set([0, 0, 0, 0, 0, height], at);
  const triangles = [];
  for (let i = 0; i < around; i++) {
    const next = (i + 1) % around;
    for (let j = 0; j + 1 < up; j++) {
      const a = i * up + j;
      const b = next * up + j;
      triangles.push(a, b, b + 1, a, b + 1, a + 1);
    }
    triangles.push(bottomCentre, next * up, i * up, topCentre, i * up + up - 1, next * up + up - 1);
  }
  return solidOrEmpty(wasm, { numProp: 3, vertProperties: positions, triVerts: Uint32Array.from(triangles) });
}
