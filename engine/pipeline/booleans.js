// Boolean operations on operand lists (lists of vids, each built with the pipeline's BuildObject),
// and the two operations that remake one operand: stretch (scale about the origin, factors in
// percent) and mirror (in a plane through the origin). Empty operands never make the parent fail:
// an empty base gives the empty solid, an empty second operand leaves the base as it is.

import { isRecord, member, numberOf, textOf, vidListOf } from '../document/values.js';
import { scoped } from '../memory/scope.js';
import { emptySolid, solidOrEmpty } from '../solid/solidFromMesh.js';
import { unionInOrder } from './unions.js';

// The union of the operands in list order: the first non-empty one starts the result.
function unionOfOperands(pipeline, document, vids, path) {
  return unionInOrder(pipeline.wasm, vids.map((vid) => () => pipeline.buildObject(document, vid, path)));
}

const operands = (pipeline, document, object, key, path) => unionOfOperands(pipeline, document, vidListOf(object[key]), path);

// A with B taken away (`subtractObjects`) or with only what it shares with B (`intersectObjects`).
function combinedWith(operation, secondKey) {
  return (pipeline, object, document, path) => scoped((scope) => {
    const base = scope.add(operands(pipeline, document, object, 'baseObjects', path));
    if (base.isEmpty()) return emptySolid(pipeline.wasm);
    const second = scope.add(operands(pipeline, document, object, secondKey, path));
    if (second.isEmpty()) return scope.keep(base);
    return base[operation](second);
  });
}

// A solid of negative volume turned inside out again (every triangle's second and third corner
// swapped); any other solid unchanged. The solid given is used up.
function fixOrientation(wasm, solid) {
  if (solid.isEmpty() || !(solid.volume() < 0)) return solid;
  const mesh = solid.getMesh();
  solid.delete();
  const triVerts = Uint32Array.from(mesh.triVerts);
  for (let t = 0; t < triVerts.length; t += 3) [triVerts[t + 1], triVerts[t + 2]] = [triVerts[t + 2], triVerts[t + 1]];
  mesh.triVerts = triVerts;
  return solidOrEmpty(wasm, mesh);
}

function remade(pipeline, object, document, path, remake) {
  const base = operands(pipeline, document, object, 'baseObjects', path);
  if (base.isEmpty()) return base;
  try {
    return fixOrientation(pipeline.wasm, remake(base));
  } finally {
    base.delete();
  }
}

function stretchSolid(pipeline, object, document, path) {
  const [x, y, z] = ['x', 'y', 'z'].map((axis) => numberOf(member(object, 'scale', axis), 100) / 100);
  return remade(pipeline, object, document, path, (base) => base._Scale({ x, y, z }));
}

const MIRROR_NORMALS = new Map([['y', { x: 0, y: 1, z: 0 }], ['z', { x: 0, y: 0, z: 1 }]]);

function mirrorSolid(pipeline, object, document, path) {
  const axis = isRecord(object.mirror) ? textOf(object.mirror.axis, 'x') : 'x';
  const normal = MIRROR_NORMALS.get(axis.toLowerCase()) ?? { x: 1, y: 0, z: 0 };
  return remade(pipeline, object, document, path, (base) => base._Mirror(normal));
}

export const BOOLEAN_SOLIDS = {
  union: (pipeline, object, document, path) => operands(pipeline, document, object, 'baseObjects', path),
  subtract: combinedWith('subtract', 'subtractObjects'),
  intersect: combinedWith('intersect', 'intersectObjects'),
  stretch: stretchSolid,
  mirror: mirrorSolid,
};
