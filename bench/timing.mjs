// Timing for the benchmarks: runs a task a number of times and prints its median, the figure that a
// few slow runs (garbage collection, a cold cache) leave alone.

export const medianOf = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// The median time of `runs` runs of the synchronous `fn`, in ms; `warmUp` runs it once first, unmeasured,
// for work whose first call compiles or caches.
export function medianTime(runs, fn, { warmUp = false } = {}) {
  if (warmUp) fn();
  const times = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    fn();
    times.push(performance.now() - start);
  }
  return medianOf(times);
}

// Prints the median of times measured elsewhere (in a browser page, say).
export function reportTimes(name, times) {
  console.log(`${name}: median ${medianOf(times).toFixed(1)} ms over ${times.length} runs`);
}

export function report(name, runs, fn) {
  console.log(`${name}: median ${medianTime(runs, fn).toFixed(1)} ms over ${runs} runs`);
}
