// Requests of the geometry tool for its tests and one run of the tool: a small document (a red cube, a cylinder of eight
// segments far beside it, a hidden flat rectangle, so that "_all_" is the two solids), the payloads the page sends for it, and the reading of
// a build answer as the page decodes it, with the mesh's triangle count and volume.
import { spawn } from 'node:child_process';
import path from 'node:path';

import { REPO_DIR } from '../../support/page.mjs';

export const BUILD_DIR = process.env.QUVO_BUILD_DIR || path.join(REPO_DIR, 'build');
export const TOOL = path.join(BUILD_DIR, 'resources/maniquvo-cli');
export const CLASSIC_SCRIPT = path.join(BUILD_DIR, 'resources/maniquvo-classic.js');
export const ENGINE_LIBRARY = path.join(BUILD_DIR, 'resources/maniquvo-engine.so');
export const ENGINE_WASM = path.join(BUILD_DIR, 'resources/maniquvo.wasm');

// { code, stdout, stderr } of one run of `tool` with the arguments and standard input.
export function runTool(args, input, { tool = TOOL, env = process.env } = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(tool, args, { stdio: ['pipe', 'pipe', 'pipe'], env });
    const out = [];
    const err = [];
    child.stdout.on('data', (chunk) => out.push(chunk));
    child.stderr.on('data', (chunk) => err.push(chunk));
    child.on('error', reject);
    child.on('close', (code) => resolve({ code, stdout: Buffer.concat(out).toString('utf8'), stderr: Buffer.concat(err).toString('utf8') }));
    child.stdin.on('error', () => {});
    child.stdin.end(input);
  });
}

export const regularArea = (n, r) => (n / 2) * r * r * Math.sin((2 * Math.PI) / n);

export const DOCUMENT = {
  name: 'Fixture',
  objects: [
    { vid: 'cube', name: 'Wuerfel', type: 'cube', size: { x: 10, y: 10, z: 10 }, color: { color: '#ff0000' } },
    { vid: 'cyl', name: 'Rolle', type: 'cylinder', size: { diameter: 10, height: 20, segments: 8 }, move: { x: 100 } },
    { vid: 'rect', name: 'Platte', type: 'rectangle', size: { x: 40, y: 20 }, move: { x: -100 }, visible: false },
  ],
  attachments: [],
};
export const JSON_TEXT = JSON.stringify(DOCUMENT);

export const CUBE_VOLUME = 1000;
export const CYLINDER_VOLUME = regularArea(8, 5) * 20;

export const buildPayload = (vid, wantColors = false) => JSON.stringify({ jsonStr: JSON_TEXT, vid, segments: 96, wantColors });
export const buildXmlPayload = (vid, name = 'Fixture') => JSON.stringify({ jsonStr: JSON_TEXT, vid, segments: 96, name });
export const multiXmlPayload = (parts) => JSON.stringify({ partsJson: JSON_TEXT, parts });
export const crossSectionPayload = (vid) => JSON.stringify({ jsonStr: JSON_TEXT, vid, segments: 96 });

function littleEndianArray(base64, Type) {
  const bytes = Buffer.from(base64, 'base64');
  if (bytes.length % 4 !== 0) throw new Error(`${bytes.length} bytes are no 32-bit array`);
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.length);
  const read = Type === Float32Array ? (at) => view.getFloat32(at, true) : (at) => view.getUint32(at, true);
  return Type.from({ length: bytes.length / 4 }, (_, i) => read(4 * i));
}

// { numTri, numProp, volume, colours: distinct "r,g,b" texts, flipWinding } of a build answer that
// is not empty; the volume is the mesh's signed volume, so a wrong winding shows as negative.
export function meshFacts(answer) {
  const vertProperties = littleEndianArray(answer.vp, Float32Array);
  const triVerts = littleEndianArray(answer.tv, Uint32Array);
  const { numProp } = answer;
  const at = (vertex, i) => vertProperties[numProp * vertex + i];
  let volume = 0;
  for (let t = 0; t < triVerts.length; t += 3) {
    const [a, b, c] = [triVerts[t], triVerts[t + 1], triVerts[t + 2]];
    volume += (at(a, 0) * (at(b, 1) * at(c, 2) - at(b, 2) * at(c, 1))
      - at(a, 1) * (at(b, 0) * at(c, 2) - at(b, 2) * at(c, 0))
      + at(a, 2) * (at(b, 0) * at(c, 1) - at(b, 1) * at(c, 0))) / 6;
  }
  const colours = new Set();
  if (numProp >= 6) {
    for (let v = 0; v < vertProperties.length / numProp; v++) colours.add([3, 4, 5].map((i) => at(v, i)).join(','));
  }
  if (vertProperties.length % numProp !== 0) throw new Error(`${vertProperties.length} properties are no whole vertices`);
  return { numTri: triVerts.length / 3, numProp, volume, colours: [...colours].sort(), flipWinding: answer.flipWinding };
}

export const countOf = (text, pattern) => (text.match(pattern) || []).length;
