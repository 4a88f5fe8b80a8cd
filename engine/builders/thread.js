// The threaded rod of a metric screw: a core cylinder of the minor diameter and a helical tooth of
// the ISO profile swept around it, cut to exactly 0..L in height.
//
// The helix starts e below the rod and ends 2e above it (e = the pitch, at least 1 and at most 5),
// so that the cut leaves full teeth at both ends. Each station of the helix carries the six points
// of the tooth profile (radius, height): (rc, 0), (r1, 0), (R, 5P/16), (R, 7P/16), (r1, 3P/4),
// (rc, 3P/4), with R the major radius, r1 the minor radius and rc half of it, so that the tooth
// reaches well into the core.

import { bounded } from '../document/limits.js';
import { scoped } from '../memory/scope.js';
import { emptySolid, solidOrEmpty } from '../solid/solidFromMesh.js';

// 5 √3 / 8: the depth of the basic ISO thread profile is this times the pitch, on the diameter.
const MINOR_DIAMETER_FACTOR = 1.0825317547305482;

function helixMesh(R, r1, rc, pitch, extension, height, perTurn) {
  const profile = [[rc, 0], [r1, 0], [R, (5 * pitch) / 16], [R, (7 * pitch) / 16], [r1, (3 * pitch) / 4], [rc, (3 * pitch) / 4]];
  const stations = bounded('threadStations', 'thread stations', Math.ceil((height / pitch) * perTurn));
  const positions = new Float32Array(6 * 3 * (stations + 1));
  let at = 0;
  for (let i = 0; i <= stations; i++) {
    const angle = (i * 2 * Math.PI) / perTurn;
    const z = (i * pitch) / perTurn - extension;
    const cos = Math.cos(angle);
    const sin = Math.sin(angle);
    for (const [radius, rise] of profile) {
      positions[at++] = cos * radius;
      positions[at++] = sin * radius;
      positions[at++] = z + rise;
    }
  }
  const triangles = new Uint32Array(3 * (12 * stations + 8));
  at = 0;
  for (let i = 0; i < stations; i++) {
    for (let j = 0; j < 6; j++) {
      const next = (j + 1) % 6;
      const a = 6 * i + j;
      const b = 6 * i + next;
      const c = 6 * (i + 1) + next;
      const e = 6 * (i + 1) + j;
      triangles.set([a, c, b, a, e, c], at);
      at += 6;
    }
  }
  const last = 6 * stations;
  for (let j = 1; j <= 4; j++) {
    triangles.set([0, j, j + 1, last, last + j + 1, last + j], at);
    at += 6;
  }
  return { numProp: 3, vertProperties: positions, triVerts: triangles };
}

export function metricScrew(wasm, diameter, length, pitch, segments) {
  if (!(diameter > 0) || !(length > 0) || !(pitch > 0)) return emptySolid(wasm);
  const perTurn = bounded('segments', 'thread segments', segments < 8 ? 64 : segments);
  const R = diameter / 2;
  const minor = diameter - MINOR_DIAMETER_FACTOR * pitch;
  if (!(minor > 0)) return wasm._Cylinder(length, R, R, perTurn, false);
  const r1 = minor / 2;
  const extension = Math.max(Math.min(pitch, 5), 1);
  const height = length + 3 * extension;
  const reach = R + Math.max(pitch, 1);
  return scoped((scope) => {
    const thread = scope.add(solidOrEmpty(wasm, helixMesh(R, r1, r1 / 2, pitch, extension, height, perTurn)));
    const core = scope.add(scope.add(wasm._Cylinder(height, r1, r1, perTurn, false))._Translate({ x: 0, y: 0, z: -extension }));
    const rod = thread.isEmpty() ? core : scope.add(thread.add(core));
    const box = scope.add(scope.add(wasm._Cube({ x: 2 * reach, y: 2 * reach, z: length }, false))._Translate({ x: -reach, y: -reach, z: 0 }));
    return rod.intersect(box);
  });
}
