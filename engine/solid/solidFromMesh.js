// Solids made from mesh records of our own (imported STL files, generated shapes). The library
// refuses a mesh that is not a closed manifold by throwing a ManifoldError that names its status;
// here that becomes the empty solid together with the status number, so callers can report it and
// carry on. `wasm` is the loaded Manifold module.

export const STATUS_NAMES = [
  'NoError', 'NonFiniteVertex', 'NotManifold', 'VertexOutOfBounds', 'PropertiesWrongLength',
  'MissingPositionProperties', 'MergeVectorsDifferentLengths', 'MergeIndexOutOfBounds',
  'TransformWrongLength', 'RunIndexWrongLength', 'FaceIDWrongLength', 'InvalidConstruction',
  'ResultTooLarge', 'InvalidTangents', 'Cancelled',
];

export function statusName(status) {
  return STATUS_NAMES[status] ?? 'Unknown';
}

export function emptySolid(wasm) {
  return new wasm.Manifold(new wasm.Mesh({ numProp: 3, vertProperties: new Float32Array(0), triVerts: new Uint32Array(0) }));
}

// { solid, status }: the solid of a mesh record { numProp, vertProperties (Float32Array), triVerts
// (Uint32Array), tolerance? }, or the empty solid and the library's status number for it.
export function solidFromMesh(wasm, record) {
  try {
    return { solid: new wasm.Manifold(new wasm.Mesh(record)), status: 0 };
  } catch (error) {
    if (!(error instanceof wasm.ManifoldError)) throw error;
    const known = STATUS_NAMES.indexOf(error.code);
    return { solid: emptySolid(wasm), status: known === -1 ? STATUS_NAMES.length : known };
  }
}
