// Benchmark: the large-STL import as a user meets it: a 327,680-triangle binary STL (an icosphere
// of radius 1) passes the page's STL preparation hook, which decimates it to about 100,000 faces
// with the import's limits (normal deviation 15 degrees, distance 0.1) and repairs it in the repair
// worker (the WebAssembly build on a thread). Prints the median time of the whole hook, the faces it
// reached, and the two-sided Hausdorff distance between the result and the imported surface,
// measured at the vertices of each against the triangles of the other.
import { WorkerOnThread } from '../tests/support/classic-worker.mjs';
import { icosphereStl, readStl } from '../tests/support/meshfiles.mjs';
import { base64, openStlMinifyWindow } from '../tests/node/stlminify/stlminify-window.mjs';

const RUNS = 3;

function closestOnTriangle(p, a, b, c) {
  const sub = (u, v) => [u[0] - v[0], u[1] - v[1], u[2] - v[2]];
  const dot = (u, v) => u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
  const at = (s, t) => [a[0] + s * ab[0] + t * ac[0], a[1] + s * ab[1] + t * ac[1], a[2] + s * ab[2] + t * ac[2]];
  const ab = sub(b, a), ac = sub(c, a), ap = sub(p, a);
  const d1 = dot(ab, ap), d2 = dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return a;
  const bp = sub(p, b), d3 = dot(ab, bp), d4 = dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return b;
  const vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return at(d1 / (d1 - d3), 0);
  const cp = sub(p, c), d5 = dot(ab, cp), d6 = dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return c;
  const vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return at(0, d2 / (d2 - d6));
  const va = d3 * d6 - d5 * d4;
  if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) {
    const w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
    return [b[0] + w * (c[0] - b[0]), b[1] + w * (c[1] - b[1]), b[2] + w * (c[2] - b[2])];
  }
  const denominator = 1 / (va + vb + vc);
  return at(vb * denominator, vc * denominator);
}

// The largest distance from a vertex of `from` to the surface of `to`, with the triangles of `to`
// in a grid of cells so that each vertex looks at its own cell and the neighbouring ones.
function oneSidedDistance(from, to) {
  const cell = 0.05;
  const grid = new Map();
  const key = (x, y, z) => `${x},${y},${z}`;
  to.triangles.forEach((triangle, t) => {
    const corners = triangle.map((i) => to.vertices[i]);
    const low = [0, 1, 2].map((axis) => Math.floor(Math.min(...corners.map((c) => c[axis])) / cell));
    const high = [0, 1, 2].map((axis) => Math.floor(Math.max(...corners.map((c) => c[axis])) / cell));
    for (let x = low[0]; x <= high[0]; x++) for (let y = low[1]; y <= high[1]; y++) for (let z = low[2]; z <= high[2]; z++) {
      const k = key(x, y, z);
      if (!grid.has(k)) grid.set(k, []);
      grid.get(k).push(t);
    }
  });
  let worst = 0;
  for (const p of from.vertices) {
    let best = Infinity;
    const [cx, cy, cz] = p.map((value) => Math.floor(value / cell));
    for (let reach = 1; best === Infinity && reach < 40; reach *= 2) {
      for (let x = cx - reach; x <= cx + reach; x++) for (let y = cy - reach; y <= cy + reach; y++) for (let z = cz - reach; z <= cz + reach; z++) {
        for (const t of grid.get(key(x, y, z)) || []) {
          const [a, b, c] = to.triangles[t].map((i) => to.vertices[i]);
          const q = closestOnTriangle(p, a, b, c);
          best = Math.min(best, Math.hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]));
        }
      }
    }
    worst = Math.max(worst, best);
  }
  return worst;
}

const source = icosphereStl(7);
const imported = readStl(new Uint8Array(source));
const { window, api } = await openStlMinifyWindow({ Worker: WorkerOnThread });
const times = [];
let attachment;
for (let run = 0; run < RUNS; run++) {
  attachment = { vid: 'a', filename: 'kugel.stl', filetype: 'model/stl', content: base64(source) };
  const start = performance.now();
  await window.QUVO3D.prepareStlAttachment(attachment);
  times.push(performance.now() - start);
  if (!attachment._stlminify) throw new Error('the import did not reduce the file: ' + JSON.stringify(window.logs));
}
times.sort((a, b) => a - b);
const result = readStl(new Uint8Array(Buffer.from(attachment.content, 'base64')));
const distance = Math.max(oneSidedDistance(result, imported), oneSidedDistance(imported, result));
const { decimate } = attachment._stlminify;
console.log(`wasm import reduction icosphere7 ${decimate.facesBefore} faces -> ${attachment._stlminify.after} faces ` +
  `(decimation reached ${decimate.facesAfter}, target ${api.config.pmpTargetFaces}): median ${Math.round(times[RUNS >> 1])} ms ` +
  `(${RUNS} runs), Hausdorff distance ${distance.toFixed(5)} (limit ${api.config.pmpHausdorffError})`);
window.close();
process.exit(0);
