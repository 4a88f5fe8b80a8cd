// Placing a solid by its object's `rotate` and `move` records (degrees and millimetres): turned
// about the fixed z axis first, then about y, then about x, all through the origin, and then moved.
// The library's own `rotate` turns about x first, so the turn is one matrix R = Rx · Ry · Rz.
//
// Sines and cosines of whole multiples of 90 degrees are exact, as the library's own rotations
// are, so that boxes turned by right angles keep exact corners.

import { member, numberOf } from '../document/values.js';

export function cosDegrees(degrees) {
  if (Number.isFinite(degrees) && degrees % 90 === 0) return [1, 0, -1, 0][(((degrees / 90) % 4) + 4) % 4];
  return Math.cos((degrees * Math.PI) / 180);
}

export function sinDegrees(degrees) {
  if (Number.isFinite(degrees) && degrees % 90 === 0) return [0, 1, 0, -1][(((degrees / 90) % 4) + 4) % 4];
  return Math.sin((degrees * Math.PI) / 180);
}

// Rx · Ry · Rz as a 4 × 4 matrix in column-major order, the form the library's transform takes.
function rotationMatrix(rx, ry, rz) {
  const [cx, sx, cy, sy, cz, sz] = [cosDegrees(rx), sinDegrees(rx), cosDegrees(ry), sinDegrees(ry), cosDegrees(rz), sinDegrees(rz)];
  const rows = [
    [cy * cz, -cy * sz, sy],
    [sx * sy * cz + cx * sz, -sx * sy * sz + cx * cz, -sx * cy],
    [-cx * sy * cz + sx * sz, cx * sy * sz + sx * cz, cx * cy],
  ];
  const matrix = [];
  for (let column = 0; column < 3; column++) matrix.push(rows[0][column], rows[1][column], rows[2][column], 0);
  matrix.push(0, 0, 0, 1);
  return matrix;
}

const axisValue = (object, record, axis) => numberOf(member(object, record, axis), 0);

// The placed solid. The solid given is used up (freed, or returned when nothing changes).
export function applyTransform(solid, object) {
  if (solid.isEmpty()) return solid;
  const [rx, ry, rz] = ['x', 'y', 'z'].map((axis) => axisValue(object, 'rotate', axis));
  const [mx, my, mz] = ['x', 'y', 'z'].map((axis) => axisValue(object, 'move', axis));
  let placed = solid;
  if (rx !== 0 || ry !== 0 || rz !== 0) {
    const turned = placed.transform(rotationMatrix(rx, ry, rz));
    placed.delete();
    placed = turned;
  }
  if (mx !== 0 || my !== 0 || mz !== 0) {
    const moved = placed._Translate({ x: mx, y: my, z: mz });
    placed.delete();
    placed = moved;
  }
  return placed;
}
