// The union the pipeline uses for operand lists, included projects and imported meshes: solids are
// made one after another, the first non-empty one starts the result and every later non-empty one
// is united with it; empty ones are passed over.

import { emptySolid } from '../solid/solidFromMesh.js';

// `makers` are functions, each giving one owned solid.
export function unionInOrder(wasm, makers) {
  let result = emptySolid(wasm);
  try {
    for (const make of makers) {
      const solid = make();
      if (result.isEmpty()) {
        result.delete();
        result = solid;
      } else if (solid.isEmpty()) {
        solid.delete();
      } else {
        const united = result.add(solid);
        result.delete();
        solid.delete();
        result = united;
      }
    }
    return result;
  } catch (error) {
    if (!result.isDeleted()) result.delete();
    throw error;
  }
}
