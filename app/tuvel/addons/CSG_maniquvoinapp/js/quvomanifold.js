// Page-side helpers for the WebAssembly geometry engine, loaded by the engine addon as an ES module
// with no imports and no state: 3MF packages around the engine's model XML (through the page's
// global JSZip), binary and ASCII STL from an engine mesh, a closure check of a mesh, and engine
// outlines as plain polygons. The engine module object is passed in where its bindings are needed;
// engine objects handed over for reading (byte vectors, outline lists and their rings) are
// released here, solids and outlines stay the caller's.
//
// Meshes are read with a stride of `numProp` values per vertex (position first), or 3 when that
// count is missing, below 3 or does not divide the property array.

const CONTENT_TYPES =
  '<?xml version="1.0" encoding="UTF-8"?>\n' +
  '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">\n' +
  '  <Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>\n' +
  '  <Default Extension="model" ContentType="application/vnd.ms-package.3dmanufacturing-3dmodel+xml"/>\n' +
  '</Types>\n';

const RELATIONSHIPS =
  '<?xml version="1.0" encoding="UTF-8"?>\n' +
  '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">\n' +
  '  <Relationship Target="/3D/3dmodel.model" Id="rel-1" Type="http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel"/>\n' +
  '</Relationships>\n';

const JSZIP_MISSING = 'JSZip nicht verfuegbar (im Browser via QUVO3D.html geladen).';

const STL_HEADER_TEXT = 'QUVO Manifold';

function meshStride(meshGL) {
  const numProp = meshGL.numProp;
  const stride = typeof numProp === 'number' && numProp >= 3 ? numProp : 3;
  return meshGL.vertProperties.length % stride === 0 ? stride : 3;
}

// The page's zip library, a global of the page (a classic script's declaration or a property).
function pageZipLibrary() {
  return typeof JSZip === 'undefined' ? undefined : JSZip;
}

function packageModel(xml) {
  const Zip = pageZipLibrary();
  const zip = new Zip();
  zip.file('[Content_Types].xml', CONTENT_TYPES, { createFolders: false });
  zip.file('_rels/.rels', RELATIONSHIPS, { createFolders: false });
  zip.file('3D/3dmodel.model', xml, { createFolders: false });
  return zip.generateAsync({ type: 'blob', compression: 'DEFLATE', compressionOptions: { level: 9 } });
}

export function vectorUint8ToBuffer(vec) {
  if (!vec || typeof vec.size !== 'function') throw new Error('Expected Vector_uint8 (mit .size()).');
  const bytes = new Uint8Array(vec.size());
  for (let i = 0; i < bytes.length; i++) bytes[i] = vec.get(i);
  if (typeof vec.delete === 'function') vec.delete();
  return bytes;
}

export async function manifoldTo3MFBlob(Module, manifold, name = 'model') {
  if (typeof Module._quvoModelXML !== 'function') throw new Error('_quvoModelXML nicht im Modul verfuegbar.');
  if (!pageZipLibrary()) throw new Error(JSZIP_MISSING);
  const xml = Module._quvoModelXML(manifold, name);
  if (!xml || xml.length === 0) throw new Error('No triangles to export');
  return packageModel(xml);
}

// The file name is the caller's business: the package carries no document name, only the part
// names of the parts list. The parts are built with `segments` circular segments (the engine's
// initial count when none is given), so that the file holds the triangles of the other exports at
// the same resolution.
export async function multiObject3MFBlob(Module, partsJson, partsList, fileName = 'model', segments = 64) {
  if (!pageZipLibrary()) throw new Error(JSZIP_MISSING);
  const xml = Module._quvoMultiObjectXML(partsJson, partsList, segments);
  if (!xml || xml.length === 0) throw new Error('Build3MFMultiObjectXML lieferte leeren String');
  return packageModel(xml);
}

const keyBox = new Float32Array(1);
const keyBits = new Uint32Array(keyBox.buffer);

// The bits of a value rounded to a 32-bit float, the same for 0 and −0 and for every NaN.
function floatKey(value) {
  const rounded = Math.fround(value);
  if (rounded !== rounded) return -1;
  keyBox[0] = rounded === 0 ? 0 : rounded;
  return keyBits[0];
}

function nestedMap(map, key) {
  let inner = map.get(key);
  if (inner === undefined) {
    inner = new Map();
    map.set(key, inner);
  }
  return inner;
}

function countEdge(edges, key) {
  edges.set(key, (edges.get(key) || 0) + 1);
}

// Counts what keeps a mesh from being closed once its vertices are welded at the precision an STL
// file keeps (32-bit floats): degenerate triangles, open edges (a directed edge whose reverse never
// occurs) and edges of more than two faces (counted once per direction).
export function analyzeMeshClosure(meshGL) {
  const stride = meshStride(meshGL);
  const properties = meshGL.vertProperties;
  const vertexCount = Math.floor(properties.length / stride);
  // Positions are keyed by their floats' bits in maps nested by coordinate, which spares building a
  // text per vertex.
  const weldedIds = new Map();
  let weldedCount = 0;
  const idOfVertex = new Uint32Array(vertexCount);
  for (let v = 0; v < vertexCount; v++) {
    const at = v * stride;
    const byY = nestedMap(weldedIds, floatKey(properties[at]));
    const byZ = nestedMap(byY, floatKey(properties[at + 1]));
    const zKey = floatKey(properties[at + 2]);
    let id = byZ.get(zKey);
    if (id === undefined) {
      id = weldedCount++;
      byZ.set(zKey, id);
    }
    idOfVertex[v] = id;
  }

  const triVerts = meshGL.triVerts;
  const tris = Math.floor(triVerts.length / 3);
  const idCount = weldedCount;
  const edges = new Map();
  let degenerateTris = 0;
  for (let t = 0; t < tris; t++) {
    const a = idOfVertex[triVerts[3 * t]];
    const b = idOfVertex[triVerts[3 * t + 1]];
    const c = idOfVertex[triVerts[3 * t + 2]];
    if (a === b || b === c || c === a) {
      degenerateTris++;
      continue;
    }
    countEdge(edges, a * idCount + b);
    countEdge(edges, b * idCount + c);
    countEdge(edges, c * idCount + a);
  }

  let boundaryEdges = 0;
  let nonManifoldEdges = 0;
  for (const [key, count] of edges) {
    const from = Math.floor(key / idCount);
    const to = key - from * idCount;
    const reverse = edges.get(to * idCount + from) || 0;
    if (reverse === 0) boundaryEdges++;
    else if (count > 1 || reverse > 1) nonManifoldEdges++;
  }
  return { tris, degenerateTris, boundaryEdges, nonManifoldEdges };
}

const samePoint = (u, w) => u[0] === w[0] && u[1] === w[1] && u[2] === w[2];

// The facets in writing order, each [normal, a, b, c]: corners as [x, y, z], the second and third
// swapped when flipWinding is set, the unit normal of that order ((0, 0, 0) without area). A
// triangle with two corners at one position is left out: readers of the file would drop it and join
// its neighbours across it, which keeps the surface closed.
function facets(meshGL, flipWinding) {
  const stride = meshStride(meshGL);
  const properties = meshGL.vertProperties;
  const triVerts = meshGL.triVerts;
  const corner = (index) => [properties[index * stride], properties[index * stride + 1], properties[index * stride + 2]];
  const count = Math.floor(triVerts.length / 3);
  const list = [];
  for (let t = 0; t < count; t++) {
    const a = corner(triVerts[3 * t]);
    let b = corner(triVerts[3 * t + 1]);
    let c = corner(triVerts[3 * t + 2]);
    if (samePoint(a, b) || samePoint(b, c) || samePoint(c, a)) continue;
    if (flipWinding) [b, c] = [c, b];
    const u = [b[0] - a[0], b[1] - a[1], b[2] - a[2]];
    const w = [c[0] - a[0], c[1] - a[1], c[2] - a[2]];
    const normal = [u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]];
    const length = Math.sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]) || 1;
    list.push([[normal[0] / length, normal[1] / length, normal[2] / length], a, b, c]);
  }
  return list;
}

export function meshGLToSTL(meshGL, flipWinding) {
  const list = facets(meshGL, flipWinding);
  const bytes = new Uint8Array(84 + 50 * list.length);
  for (let i = 0; i < STL_HEADER_TEXT.length; i++) bytes[i] = STL_HEADER_TEXT.charCodeAt(i);
  const view = new DataView(bytes.buffer);
  view.setUint32(80, list.length, true);
  let at = 84;
  for (const vectors of list) {
    for (const vector of vectors) {
      for (const value of vector) {
        view.setFloat32(at, value, true);
        at += 4;
      }
    }
    at += 2;
  }
  return bytes;
}

export function meshGLToSTLASCII(meshGL, flipWinding) {
  const numbers = (vector) => vector.map((value) => value.toFixed(6)).join(' ');
  const lines = ['solid ' + STL_HEADER_TEXT];
  for (const [normal, ...corners] of facets(meshGL, flipWinding)) {
    lines.push('  facet normal ' + numbers(normal), '    outer loop');
    for (const corner of corners) lines.push('      vertex ' + numbers(corner));
    lines.push('    endloop', '  endfacet');
  }
  lines.push('endsolid ' + STL_HEADER_TEXT);
  return lines.join('\n');
}

const listLength = (list) => (typeof list.size === 'function' ? list.size() : list.length);
const listItem = (list, index) => (typeof list.get === 'function' ? list.get(index) : list[index]);
const release = (list) => {
  if (typeof list.delete === 'function') list.delete();
};

export function crossSectionToPolygons(Module, cs) {
  if (!cs || (typeof cs.isEmpty === 'function' && cs.isEmpty())) return [];
  if (typeof Module._crossSectionToPolygons !== 'function') throw new Error('Modul enthaelt _crossSectionToPolygons nicht.');
  const rings = Module._crossSectionToPolygons(cs);
  const polygons = [];
  const ringCount = listLength(rings);
  for (let r = 0; r < ringCount; r++) {
    const ring = listItem(rings, r);
    const length = listLength(ring);
    if (length >= 6) {
      const points = [];
      for (let i = 0; i + 1 < length; i += 2) points.push([listItem(ring, i), listItem(ring, i + 1)]);
      if (points.length >= 3) polygons.push(points);
    }
    release(ring);
  }
  release(rings);
  return polygons;
}

export function polygonsBoundingBox(polygons) {
  if (!polygons || polygons.length === 0) return { min: [0, 0], max: [0, 0] };
  const min = [Infinity, Infinity];
  const max = [-Infinity, -Infinity];
  for (const ring of polygons) {
    for (const [x, y] of ring) {
      min[0] = Math.min(min[0], x);
      min[1] = Math.min(min[1], y);
      max[0] = Math.max(max[0], x);
      max[1] = Math.max(max[1], y);
    }
  }
  return { min, max };
}
