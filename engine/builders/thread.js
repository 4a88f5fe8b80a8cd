// The threaded rod of a metric screw: a core of the minor diameter with a helical tooth of the ISO
// profile around it, exactly 0..L in height.
//
// Along the axis the rod's radius repeats with the pitch P: from the minor radius r1 it rises to
// the major radius R over 5P/16, stays there up to 7P/16, falls back to r1 at 3P/4 and stays at r1
// up to P. The tooth winds once per turn, so at the angle of segment i of n it starts at the
// heights iP/n - e + kP (k any whole number; e = the pitch, at least 1 and at most 5, is where the
// helix of the thread begins below the rod).
//
// The rod's surface is therefore a radius over angle and height, and it is meshed directly as such:
// one column of points per segment angle, at the four corners of the profile on every turn and at
// the two end heights, the columns joined by strips whose edges follow the helix from corner to
// corner, and flat caps at both ends. That is the solid of the sweep that stands well below and
// above the rod, united with the core cylinder and cut to 0..L, which takes the library seconds at
// fine resolutions; built this way no Boolean is needed.

import { bounded } from '../document/limits.js';
import { emptySolid, solidOrEmpty } from '../solid/solidFromMesh.js';

// 5 √3 / 8: the depth of the basic ISO thread profile is this times the pitch, on the diameter.
const MINOR_DIAMETER_FACTOR = 1.0825317547305482;

// The profile's corners within one pitch, as fractions of it, and where the radius is the major one.
const CORNERS = [0, 5 / 16, 7 / 16, 3 / 4];
const MAJOR_AT_CORNER = [false, true, true, false];

// The radius at a height `phase` (0 ≤ phase < P) above the start of a tooth.
function profileRadius(phase, pitch, R, r1) {
  const u = phase / pitch;
  if (u < CORNERS[1]) return r1 + ((R - r1) * u) / CORNERS[1];
  if (u < CORNERS[2]) return R;
  if (u < CORNERS[3]) return R - ((R - r1) * (u - CORNERS[2])) / (CORNERS[3] - CORNERS[2]);
  return r1;
}

// Labels order the points of a column: the bottom end, the profile corners (corner m of turn k is
// 4k + m), the top end.
const BOTTOM = -Infinity;
const TOP = Infinity;

function rodMesh(R, r1, pitch, extension, length, perTurn) {
  // A column holds at most the corners of every turn that meets 0..L, and the two ends.
  const perColumn = 4 * (Math.ceil(length / pitch) + 2) + 2;
  const positions = new Float32Array(3 * (perTurn * perColumn + 2));
  // Column i's points are first[i] .. first[i + 1] - 1, numbered as in `positions`, with their labels.
  const labels = new Float64Array(perTurn * perColumn);
  const first = new Uint32Array(perTurn + 1);
  // Heights closer than this to an end are taken as the end itself.
  const near = 1e-9 * Math.max(1, length);
  let count = 0;
  const add = (label, x, y, z) => {
    labels[count] = label;
    positions[3 * count] = x;
    positions[3 * count + 1] = y;
    positions[3 * count + 2] = z;
    count++;
  };
  for (let i = 0; i < perTurn; i++) {
    const angle = (i * 2 * Math.PI) / perTurn;
    const cos = Math.cos(angle);
    const sin = Math.sin(angle);
    const start = (i * pitch) / perTurn - extension;
    const radiusAt = (z) => profileRadius((((z - start) % pitch) + pitch) % pitch, pitch, R, r1);
    first[i] = count;
    let radius = radiusAt(0);
    add(BOTTOM, cos * radius, sin * radius, 0);
    for (let k = Math.floor(-start / pitch) - 1; start + k * pitch < length; k++) {
      for (let m = 0; m < CORNERS.length; m++) {
        const z = start + (k + CORNERS[m]) * pitch;
        radius = MAJOR_AT_CORNER[m] ? R : r1;
        if (z > near && z < length - near) add(4 * k + m, cos * radius, sin * radius, z);
      }
    }
    radius = radiusAt(length);
    add(TOP, cos * radius, sin * radius, length);
  }
  first[perTurn] = count;
  const bottomCentre = count;
  positions.set([0, 0, 0, 0, 0, length], 3 * count);

  // Each strip has a triangle per point of its two columns (less two), and the caps one per column.
  const triangles = new Uint32Array(3 * (2 * count + 2 * perTurn));
  let at = 0;
  const triangle = (a, b, c) => {
    triangles[at++] = a;
    triangles[at++] = b;
    triangles[at++] = c;
  };
  // The strip between column `left` and the next one, each point joined to the points of the same
  // corner: the first column's corners count one turn on where it follows the last one.
  for (let left = 0; left < perTurn; left++) {
    const right = (left + 1) % perTurn;
    const shift = right === 0 ? 4 : 0;
    let a = first[left];
    let b = first[right];
    const lastA = first[left + 1] - 1;
    const lastB = first[right + 1] - 1;
    while (a < lastA || b < lastB) {
      const nextA = a < lastA ? labels[a + 1] : TOP;
      const nextB = b < lastB ? labels[b + 1] - shift : TOP;
      if (a < lastA && b < lastB && nextA === nextB) {
        triangle(a, b, b + 1);
        triangle(a, b + 1, a + 1);
        a++;
        b++;
      } else if (b === lastB || (a < lastA && nextA < nextB)) {
        triangle(a, b, a + 1);
        a++;
      } else {
        triangle(a, b, b + 1);
        b++;
      }
    }
    triangle(bottomCentre, first[right], first[left]);
    triangle(bottomCentre + 1, lastA, lastB);
  }
  return { numProp: 3, vertProperties: positions.subarray(0, 3 * (count + 2)), triVerts: triangles.subarray(0, at) };
}

export function metricScrew(wasm, diameter, length, pitch, segments) {
  if (!(diameter > 0) || !(length > 0) || !(pitch > 0)) return emptySolid(wasm);
  const perTurn = bounded('segments', 'thread segments', segments < 8 ? 64 : segments);
  const R = diameter / 2;
  const minor = diameter - MINOR_DIAMETER_FACTOR * pitch;
  if (!(minor > 0)) return wasm._Cylinder(length, R, R, perTurn, false);
  const extension = Math.max(Math.min(pitch, 5), 1);
  bounded('threadStations', 'thread stations', Math.ceil(((length + 3 * extension) / pitch) * perTurn));
  return solidOrEmpty(wasm, rodMesh(R, minor / 2, pitch, extension, length, perTurn));
}
