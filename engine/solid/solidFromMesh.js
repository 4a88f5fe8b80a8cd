// Solids made from mesh records of our own (imported STL files, generated shapes). The library
// refuses a mesh that is not a closed manifold by giving a solid whose status names the fault; here
// that becomes the empty solid together with the status number, so callers can report it and carry
// on. `wasm` is the loaded Manifold module.
//
// The library's script constructor throws a ManifoldError for such a mesh and loses the refused
// solid on the way, which stays in the heap for good; the solid is therefore made with the
// constructor that the script wrapper itself calls, reached through the prototype of a solid.

export const STATUS_NAMES = [
  'NoError', 'NonFiniteVertex', 'NotManifold', 'VertexOutOfBounds', 'PropertiesWrongLength',
  'MissingPositionProperties', 'MergeVectorsDifferentLengths', 'MergeIndexOutOfBounds',
  'TransformWrongLength', 'RunIndexWrongLength', 'FaceIDWrongLength', 'InvalidConstruction',
  'ResultTooLarge', 'InvalidTangents', 'Cancelled',
];

export function statusName(status) {
  return STATUS_NAMES[status] ?? 'Unknown';
}

// The status number of a library status name; a name this table does not know gives the first
// number past it, which prints as "Unknown".
function statusNumber(name) {
  const known = STATUS_NAMES.indexOf(name);
  return known === -1 ? STATUS_NAMES.length : known;
}

const rawConstructors = new WeakMap();

function rawSolidConstructor(wasm) {
  let constructor = rawConstructors.get(wasm);
  if (!constructor) {
    const probe = wasm._Cube({ x: 1, y: 1, z: 1 }, false);
    constructor = Object.getPrototypeOf(probe).constructor;
    probe.delete();
    rawConstructors.set(wasm, constructor);
  }
  return constructor;
}

const EMPTY_RECORD = { numProp: 3, vertProperties: new Float32Array(0), triVerts: new Uint32Array(0) };

export function emptySolid(wasm) {
  const SolidConstructor = rawSolidConstructor(wasm);
  return new SolidConstructor(new wasm.Mesh(EMPTY_RECORD));
}

// { solid, status }: the solid of a mesh record { numProp, vertProperties (Float32Array), triVerts
// (Uint32Array), tolerance? }, or the empty solid and the library's status number for it.
export function solidFromMesh(wasm, record) {
  const SolidConstructor = rawSolidConstructor(wasm);
  const solid = new SolidConstructor(new wasm.Mesh(record));
  const status = statusNumber(solid.status());
  if (status === 0) return { solid, status };
  solid.delete();
  return { solid: emptySolid(wasm), status };
}

// The solid of a mesh record, or the empty solid when the library refuses it.
export function solidOrEmpty(wasm, record) {
  return solidFromMesh(wasm, record).solid;
}
