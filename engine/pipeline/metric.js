// The metric coarse threads by name: a `size.standard` text from this table replaces the diameter
// and the pitch of a thread object or a threaded hole; any other text ("custom") keeps the values
// read from the object.

const STANDARDS = new Map([
  ['M3', [3.0, 0.5]],
  ['M4', [4.0, 0.7]],
  ['M5', [5.0, 0.8]],
  ['M6', [6.0, 1.0]],
  ['M8', [8.0, 1.25]],
  ['M10', [10.0, 1.5]],
  ['M12', [12.0, 1.75]],
  ['M16', [16.0, 2.0]],
  ['M20', [20.0, 2.5]],
]);

// [diameter, pitch] of the standard, or the given values.
export function metricThread(standard, diameter, pitch) {
  return STANDARDS.get(standard) ?? [diameter, pitch];
}
