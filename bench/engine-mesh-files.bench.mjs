// Costs of the engine's mesh file work on a sphere of about 200,000 triangles: STL import (binary
// and text, weld included), the 3MF model text, and the page module's binary STL writer and closure
// analysis. Prints the median of five runs of each.
import Module from 'manifold-3d';
import { report } from './timing.mjs';

import { importStl } from '../engine/stl/stlImport.js';
import { modelXmlOfSolid } from '../engine/threemf/singleObjectXml.js';
import { importQuvomanifold } from '../tests/node/engine/page-module.mjs';

const wasm = await Module();
wasm.setup();
const helpers = await importQuvomanifold();

const sphere = wasm.Manifold.sphere(50, 320);
const mesh = sphere.getMesh();
const binary = helpers.meshGLToSTL(mesh);
const text = new TextEncoder().encode(helpers.meshGLToSTLASCII(mesh));

console.log(`sphere: ${mesh.triVerts.length / 3} triangles, ${mesh.vertProperties.length / 3} vertices`);
report('STL import, binary', 5, () => importStl(wasm, binary).solid.delete());
report('STL import, text', 5, () => importStl(wasm, text).solid.delete());
report('3MF model text', 5, () => modelXmlOfSolid(sphere, 'sphere'));
report('binary STL writer', 5, () => helpers.meshGLToSTL(mesh));
report('closure analysis', 5, () => helpers.analyzeMeshClosure(mesh));
sphere.delete();
