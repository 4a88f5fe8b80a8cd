// Costs of the engine's mesh file work on a sphere of about 200,000 triangles: STL import (binary
// and text, weld included), the 3MF model text, and the page module's binary STL writer and closure
// analysis. Prints the median of five runs of each.
import Module from 'manifold-3d';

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

function median(name, run) {
  const times = [];
  for (let i = 0; i < 5; i++) {
    const start = performance.now();
    run();
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  console.log(`${name}: ${times[2].toFixed(1)} ms`);
}

console.log(`sphere: ${mesh.triVerts.length / 3} triangles, ${mesh.vertProperties.length / 3} vertices`);
median('STL import, binary', () => importStl(wasm, binary).solid.delete());
median('STL import, text', () => importStl(wasm, text).solid.delete());
median('3MF model text', () => modelXmlOfSolid(sphere, 'sphere'));
median('binary STL writer', () => helpers.meshGLToSTL(mesh));
median('closure analysis', () => helpers.analyzeMeshClosure(mesh));
sphere.delete();
