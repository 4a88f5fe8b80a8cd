// Timing for the benchmarks of synchronous work: runs a task a number of times and prints its
// median, the figure that a few slow runs (garbage collection, a cold cache) leave alone.

function median(runs, fn) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    fn();
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}

export function report(name, runs, fn) {
  console.log(`${name}: median ${median(runs, fn).toFixed(1)} ms over ${runs} runs`);
}
