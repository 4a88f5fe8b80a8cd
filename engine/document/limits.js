// Upper bounds for the counts a project document can ask for. A document is edited by hand and by
// scripts, and a count such as 10^9 copies or segments would otherwise exhaust the WebAssembly heap
// (which ends the whole module, not just the call) or run for hours. Beyond a bound the evaluation
// stops with a LimitError that says which count was too large; the pipeline turns it into the
// empty result like every other evaluation error.

export const LIMITS = {
  // Copies of one pattern (rows × columns, or the count of a radial array), also for outlines.
  copies: 10000,
  // Circular segments of one circle, cylinder, sphere, lathe or thread turn.
  segments: 4096,
  // Divisions of a twisted extrusion.
  divisions: 10000,
  // Helix stations of one threaded rod (turns × segments per turn).
  threadStations: 400000,
  // Height map cells of one relief (columns × rows).
  reliefCells: 1000000,
  // Triangles the refinement of a relief box into short edges may make.
  reliefTriangles: 4000000,
  // Objects being built inside one another (operands of operands, nested projects).
  depth: 200,
};

export class LimitError extends RangeError {
  constructor(what, count, limit) {
    super(`${what}: ${count} is more than the limit of ${limit}`);
    this.name = 'LimitError';
  }
}

// The count itself when it stays within the bound of its kind; a LimitError otherwise.
export function bounded(kind, what, count) {
  const limit = LIMITS[kind];
  if (count > limit) throw new LimitError(what, count, limit);
  return count;
}
