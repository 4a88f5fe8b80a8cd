// Imported STL files as solids. A file whose first five bytes are "solid" is read as text, any other
// as binary; except that a file whose size is exactly that of a binary file with the triangle
// count at byte 80 (84 + 50 bytes per triangle) is binary whatever its header says: many programs
// begin the 80-byte header of binary files with "solid" too. Binary: the triangle count at byte 80 must fit the size; each triangle's three
// corners (after its normal) are read as little-endian 32-bit floats. Text: every line that starts
// with "vertex" is read with sscanf's "%lf %lf %lf" from its eighth character on. The corners of
// one facet (up to its "endloop" or "endfacet" line) form a fan of triangles from its first corner,
// so a facet written with four corners, as some programs write flat quads, gives its two triangles
// and the facets after it keep their own corners; corners that no such line closes form a triangle
// of every three, in file order.
// Corners are welded by VertexWelder and the mesh goes to the library as a single-precision mesh
// with a merge tolerance of 1e-5. The weld's keys are a grid, so two corners a hair apart can fall
// into neighbouring cells and stay two, leaving the mesh open along their edges (files written with
// rounded coordinates do this). Before a mesh is refused as not manifold, the library's own vertex
// merge (`Mesh.merge`, which joins the corners of open edges that lie within the tolerance) gets
// its chance, as slicers close such seams too. Parts of a mesh that touch along an edge (an edge of
// more than two triangles) are moved a hair apart there (sheets.js), so that the solid and its
// files measure what the file holds.
//
// Each import reports one line, the same for the page's console and the external tool:
//   "[Maniquvo STL] REJECTED: ...", "[Maniquvo STL] FAILED ...: Manifold status=...", or
//   "[Maniquvo STL] OK ...".
// A rejected or refused file gives the empty solid and a reason in the user's words, which the
// pipeline hands on with the object and the file; nothing throws.

import { scanDoubles } from '../clib/scanDoubles.js';
import { emptySolid, solidFromMesh, statusName } from '../solid/solidFromMesh.js';
import { separatedSheets } from './sheets.js';
import { VertexWelder } from './vertexWelder.js';

const PREFIX = '[Maniquvo STL] ';
const HEADER_SIZE = 84;
const TRIANGLE_SIZE = 50;
const MERGE_TOLERANCE = Math.fround(1e-5);
const NOT_MANIFOLD = 2;

const startsWithAscii = (bytes, at, word) => [...word].every((letter, i) => bytes[at + i] === letter.charCodeAt(0));

function readBinary(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const count = view.getUint32(80, true);
  const expected = count * TRIANGLE_SIZE + HEADER_SIZE;
  if (expected > bytes.length) {
    return { rejection: `REJECTED: binary size mismatch (${bytes.length} < ${expected} expected for ${count} tris)` };
  }
  const welder = new VertexWelder(count / 2);
  const triVerts = new Uint32Array(3 * count);
  for (let t = 0; t < count; t++) {
    const at = HEADER_SIZE + TRIANGLE_SIZE * t + 12;
    for (let corner = 0; corner < 3; corner++) {
      const c = at + 12 * corner;
      triVerts[3 * t + corner] = welder.weld(view.getFloat32(c, true), view.getFloat32(c + 4, true), view.getFloat32(c + 8, true));
    }
  }
  return { welder, triVerts, count };
}

function hasBinarySize(bytes) {
  const count = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength).getUint32(80, true);
  return bytes.length === count * TRIANGLE_SIZE + HEADER_SIZE;
}

const isTrimmed = (byte) => byte === 0x20 || byte === 0x09 || byte === 0x0d;

function latin1Text(bytes, start, end) {
  let text = '';
  for (let at = start; at < end; at += 8192) {
    text += String.fromCharCode.apply(null, bytes.subarray(at, Math.min(end, at + 8192)));
  }
  return text;
}

// The triangles of one facet's corners: a fan from its first corner (none for fewer than three).
function fanOf(facet, corners) {
  for (let i = 1; i + 1 < facet.length; i++) corners.push(facet[0], facet[i], facet[i + 1]);
}

function readText(bytes) {
  const welder = new VertexWelder();
  const corners = [];
  let facet = [];
  let lineStart = 0;
  while (lineStart < bytes.length) {
    let lineEnd = bytes.indexOf(0x0a, lineStart);
    if (lineEnd === -1) lineEnd = bytes.length;
    let first = lineStart;
    let last = lineEnd;
    while (first < last && isTrimmed(bytes[first])) first++;
    while (last > first && isTrimmed(bytes[last - 1])) last--;
    if (last - first >= 8 && startsWithAscii(bytes, first, 'vertex')) {
      const { result, values } = scanDoubles(latin1Text(bytes, first + 7, last), 3);
      if (result === 3) {
        facet.push(welder.weld(Math.fround(values[0]), Math.fround(values[1]), Math.fround(values[2])));
      }
    } else if (startsWithAscii(bytes, first, 'endloop') || startsWithAscii(bytes, first, 'endfacet')) {
      fanOf(facet, corners);
      facet = [];
    }
    lineStart = lineEnd + 1;
  }
  // Spread into push, the corners of a file without facet ends would exceed the call's arguments.
  for (const corner of facet) corners.push(corner);
  const count = Math.floor(corners.length / 3);
  return { welder, triVerts: Uint32Array.from(corners.slice(0, 3 * count)), count };
}

// { solid, status } of the welded mesh; a mesh the library finds not manifold is tried once more
// with the library's merge of the corners along its open edges. A solid that the library made with
// other vertex or triangle counts than the mesh has had edges of more than two triangles, which the
// library pairs by its own order: then the mesh is made again with its parts moved apart there
// (sheets.js), when that can be done.
function solidOfWelded(wasm, record) {
  const first = solidFromMesh(wasm, record);
  if (first.status === 0) return sameCounts(first.solid, record) ? first : separatedOrKept(wasm, record, first);
  if (first.status !== NOT_MANIFOLD) return first;
  const mesh = new wasm.Mesh(record);
  if (!mesh.merge() || mesh.mergeFromVert.length === 0) return first;
  const merged = solidFromMesh(wasm, { ...record, mergeFromVert: mesh.mergeFromVert, mergeToVert: mesh.mergeToVert });
  if (merged.status !== 0) {
    merged.solid.delete();
    return first;
  }
  first.solid.delete();
  return merged;
}

function sameCounts(solid, record) {
  return solid.numVert() === record.vertProperties.length / 3 && solid.numTri() === record.triVerts.length / 3;
}

function separatedOrKept(wasm, record, first) {
  const sheets = separatedSheets(record.vertProperties, record.triVerts);
  if (!sheets) return first;
  const separated = solidFromMesh(wasm, { ...record, ...sheets });
  if (separated.status !== 0) return first;
  first.solid.delete();
  return separated;
}

// Why a file gave no solid, in the user's words, by the library's status. The page shows these texts
// (and the file's name before them, pipeline/imports.js) in the user's language: each stands word for
// word in the locale tables' "engine" section (tools/locale/texts/), which a test holds to them.
const STATUS_PROBLEMS = {
  1: 'das Netz enthält ungültige Koordinaten',
  2: 'das Netz ist nicht geschlossen (es hat offene Kanten oder Kanten, an denen mehr als zwei Dreiecke liegen)',
};
const SHORT_FILE = 'die Datei ist zu kurz für eine STL-Datei';
const CUT_FILE = 'die Datei ist kürzer, als ihre Zahl von Dreiecken verlangt (abgeschnitten?)';

function statusProblem(status) {
  return STATUS_PROBLEMS[status] || `das Netz kann nicht verwendet werden (${statusName(status)})`;
}

// { solid, line, problem }: the solid of an STL file (Uint8Array or ArrayBuffer), its report line
// and, when the file gave no solid, why (a German text for the user; null otherwise).
export function importStl(wasm, data) {
  const bytes = data instanceof Uint8Array ? data : new Uint8Array(data);
  const size = bytes.length;
  if (size < HEADER_SIZE) {
    return { solid: emptySolid(wasm), line: PREFIX + `REJECTED: buffer too small (${size} bytes)`, problem: SHORT_FILE };
  }
  const ascii = startsWithAscii(bytes, 0, 'solid') && !hasBinarySize(bytes);
  const read = ascii ? readText(bytes) : readBinary(bytes);
  if (read.rejection) return { solid: emptySolid(wasm), line: PREFIX + read.rejection, problem: CUT_FILE };

  const { welder, triVerts, count } = read;
  const { solid, status } = solidOfWelded(wasm, {
    numProp: 3, vertProperties: welder.vertProperties(), triVerts, tolerance: MERGE_TOLERANCE,
  });
  const vertices = welder.count;
  let line;
  if (status !== 0) {
    const failure = `Manifold status=${status} (${statusName(status)}), numVert=${vertices}, numTri=${count}, size=${size} bytes`;
    line = ascii ? `FAILED (ASCII): ${failure}` : `FAILED: ${failure}, triCount=${count}`;
  } else {
    line = ascii ? `OK (ASCII): ${count} tris, ${vertices} verts (dedup) -> manifold` : `OK: ${count} tris -> ${vertices} verts (dedup) -> manifold`;
  }
  return { solid, line: PREFIX + line, problem: status !== 0 ? statusProblem(status) : null };
}

// The import as the engine module offers it: the report goes to the module's standard output
// (`print`, one line without its line feed, as emscripten modules print). `refused(problem)`, when
// given, hears why a file gave no solid.
export function stlBufferToManifold(wasm, data, print, refused) {
  const { solid, line, problem } = importStl(wasm, data);
  print(line);
  if (problem && refused) refused(problem);
  return solid;
}
