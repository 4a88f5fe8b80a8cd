// What a slicer sees of a written mesh file, for tests of the exports: binary STL and 3MF read into
// positions and triangles, and the facts that decide whether a slicer takes the file as it is: every
// edge used by exactly two triangles in opposite directions (STL by position, as readers weld it;
// 3MF by index, as the format demands), triangles without area, and the enclosed volume. admesh and
// lib3mf (the test tool read3mf, strict) judge the files as independent readers.
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import JSZip from 'jszip';
import { REPO_DIR, testOutputPath } from './page.mjs';

const READ3MF = path.join(process.env.QUVO_BUILD_DIR || path.join(REPO_DIR, 'build'), 'test-tools/read3mf');

// { vertices: [[x, y, z]], triangles: [[a, b, c]] } of a binary STL, corners welded at their exact
// 32-bit positions.
export function readStl(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const count = view.getUint32(80, true);
  const index = new Map();
  const vertices = [];
  const triangles = [];
  for (let t = 0; t < count; t++) {
    triangles.push([0, 1, 2].map((k) => {
      const at = 84 + 50 * t + 12 + 12 * k;
      const corner = [0, 1, 2].map((i) => view.getFloat32(at + 4 * i, true));
      const key = corner.join(',');
      if (!index.has(key)) index.set(key, vertices.push(corner) - 1);
      return index.get(key);
    }));
  }
  return { vertices, triangles };
}

// The model part of a 3MF package, as written: its vertices and triangles (all objects in one list,
// indices kept per object).
export async function read3mfModel(bytes) {
  const zip = await JSZip.loadAsync(bytes);
  const xml = await zip.file('3D/3dmodel.model').async('string');
  const objects = [...xml.matchAll(/<mesh>([\s\S]*?)<\/mesh>/g)].map(([, mesh]) => ({
    vertices: [...mesh.matchAll(/<vertex x="([^"]*)" y="([^"]*)" z="([^"]*)"/g)].map((m) => [1, 2, 3].map((i) => Math.fround(Number(m[i])))),
    triangles: [...mesh.matchAll(/<triangle v1="(\d+)" v2="(\d+)" v3="(\d+)"/g)].map((m) => [1, 2, 3].map((i) => Number(m[i]))),
  }));
  return objects;
}

// { openEdges, zeroArea, volume } of one indexed mesh: open edges are directed edges not used exactly
// once with their reverse used exactly once.
export function meshFacts({ vertices, triangles }) {
  const edges = new Map();
  let zeroArea = 0;
  let volume = 0;
  for (const corners of triangles) {
    const [a, b, c] = corners.map((v) => vertices[v]);
    const u = [b[0] - a[0], b[1] - a[1], b[2] - a[2]];
    const w = [c[0] - a[0], c[1] - a[1], c[2] - a[2]];
    const normal = [u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]];
    if (normal.every((value) => value === 0)) zeroArea++;
    volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) + a[2] * (b[0] * c[1] - b[1] * c[0])) / 6;
    for (let k = 0; k < 3; k++) {
      const key = `${corners[k]}>${corners[(k + 1) % 3]}`;
      edges.set(key, (edges.get(key) || 0) + 1);
    }
  }
  let openEdges = 0;
  for (const [key, count] of edges) {
    const [from, to] = key.split('>');
    if (count !== 1 || edges.get(`${to}>${from}`) !== 1) openEdges++;
  }
  return { openEdges, zeroArea, volume };
}

export function writeTestFile(name, bytes) {
  const file = testOutputPath(name);
  fs.writeFileSync(file, bytes);
  return file;
}

// admesh's counts of what it had to mend in an STL file (all 0 for a file it takes as it is).
export function admeshRepairs(file) {
  const report = execFileSync('admesh', [file], { encoding: 'utf8' });
  const count = (label) => Number(new RegExp(`${label}\\s*:\\s*(\\d+)`).exec(report)[1]);
  return {
    degenerate: count('Degenerate facets'),
    edgesFixed: count('Edges fixed'),
    facetsRemoved: count('Facets removed'),
    facetsAdded: count('Facets added'),
    backwardsEdges: count('Backwards edges'),
  };
}

// The volume admesh finds in an STL file, after the mends it makes by default.
export function admeshVolume(file) {
  const report = execFileSync('admesh', [file], { encoding: 'utf8' });
  return Number(/Volume\s*:\s*([-0-9.eE+]+)/.exec(report)[1]);
}

// prusa-slicer's reading of mesh files (`--info`), one record per file in the order given: whether it
// finds the mesh manifold, its parts, the volume, and what it had to mend (facets it turned, open
// edges it found). One run reads all files; a file it cannot load fails the run with its message.
export function prusaSlicerInfo(files) {
  let report;
  try {
    report = execFileSync('prusa-slicer', ['--info', ...files], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  } catch (error) {
    throw new Error(`prusa-slicer --info ${files.join(' ')}: ${String(error.stderr || error.message).split('\n').filter((line) => !/\[(trace|debug)\]/.test(line)).join(' ')}`);
  }
  return files.map((file) => {
    const start = report.indexOf(`[${path.basename(file)}]`);
    const section = report.slice(start, report.indexOf('\n[', start + 1) === -1 ? undefined : report.indexOf('\n[', start + 1));
    const value = (name) => (new RegExp(`^${name} = *(\\S+)`, 'm').exec(section) || [])[1];
    return {
      manifold: value('manifold') === 'yes',
      parts: Number(value('number_of_parts')),
      volume: Number(value('volume')),
      facetsReversed: Number(value('facets_reversed') || 0),
      openEdges: Number(value('open_edges') || 0),
    };
  });
}

// lib3mf's reading of a 3MF file in strict mode.
export function strict3mf(file) {
  return JSON.parse(execFileSync(READ3MF, [file, '--strict'], { encoding: 'utf8', maxBuffer: 1 << 28 }));
}

// An icosahedron split `levels` times, corners pushed onto the unit sphere, as a binary STL whose
// header begins with "solid" (the size marks it binary).
export function icosphereStl(levels) {
  const t = (1 + Math.sqrt(5)) / 2;
  let points = [[-1, t, 0], [1, t, 0], [-1, -t, 0], [1, -t, 0], [0, -1, t], [0, 1, t], [0, -1, -t], [0, 1, -t],
    [t, 0, -1], [t, 0, 1], [-t, 0, -1], [-t, 0, 1]];
  const unit = (p) => { const l = Math.hypot(...p); return p.map((c) => c / l); };
  points = points.map(unit);
  let faces = [[0, 11, 5], [0, 5, 1], [0, 1, 7], [0, 7, 10], [0, 10, 11], [1, 5, 9], [5, 11, 4], [11, 10, 2], [10, 7, 6],
    [7, 1, 8], [3, 9, 4], [3, 4, 2], [3, 2, 6], [3, 6, 8], [3, 8, 9], [4, 9, 5], [2, 4, 11], [6, 2, 10], [8, 6, 7], [9, 8, 1]];
  for (let level = 0; level < levels; level++) {
    const middle = new Map();
    const mid = (a, b) => {
      const key = Math.min(a, b) + ',' + Math.max(a, b);
      if (!middle.has(key)) middle.set(key, points.push(unit(points[a].map((c, i) => c + points[b][i]))) - 1);
      return middle.get(key);
    };
    faces = faces.flatMap(([a, b, c]) => {
      const ab = mid(a, b), bc = mid(b, c), ca = mid(c, a);
      return [[a, ab, ca], [b, bc, ab], [c, ca, bc], [ab, bc, ca]];
    });
  }
  const bytes = new ArrayBuffer(84 + 50 * faces.length);
  const view = new DataView(bytes);
  new Uint8Array(bytes).set(new TextEncoder().encode('solid icosphere made by the test'));
  view.setUint32(80, faces.length, true);
  faces.forEach((face, f) => {
    face.forEach((corner, c) => points[corner].forEach((value, i) => view.setFloat32(84 + 50 * f + 12 + 12 * c + 4 * i, value, true)));
  });
  return bytes;
}
