// The union the pipeline uses for operand lists, the whole document, included projects and imported
// meshes: solids are made one after another, empty ones are passed over, and the others are united
// in one go. The library unites a list at once far faster than one solid after another, where each
// step's result must be made before the next can start (the whole document's hundreds of
// thousands of triangles took several times as long that way).

import { emptySolid } from '../solid/solidFromMesh.js';
import { unionSolids } from '../solid/solids.js';

// `makers` are functions, each giving one owned solid.
export function unionInOrder(wasm, makers) {
  const solids = [];
  try {
    for (const make of makers) {
      const solid = make();
      if (solid.isEmpty()) solid.delete();
      else solids.push(solid);
    }
    if (solids.length === 0) return emptySolid(wasm);
    if (solids.length === 1) return solids.pop();
    return unionSolids(wasm, solids);
  } finally {
    for (const solid of solids) solid.delete();
  }
}
