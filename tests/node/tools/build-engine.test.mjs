// The engine build step: sources joined in import order, each in a scope of its own so that
// private names of two files never meet, imports renamed as written, entries that share sources,
// the ASCII-only form of the classic script, the page's part made of the engine's own STL parting, and
// the faults that stop the build with a message naming the file.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import vm from 'node:vm';
import { fileURLToPath } from 'node:url';

import { EngineBuildError, asciiOnly, joinEngine, pagePartText } from '../../../tools/build-engine.mjs';
import { separatedSheets } from '../../../engine/stl/sheets.js';

function engineFolder(files) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'engine-'));
  for (const [name, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(dir, name)), { recursive: true });
    fs.writeFileSync(path.join(dir, name), text);
  }
  return dir;
}

test('joined sources keep their private names apart and see what they import', () => {
  const dir = engineFolder({
    'a/one.js': "const secret = 1;\nexport function one() {\n  return secret;\n}\n",
    'b/two.js': "import { one as first } from '../a/one.js';\nconst secret = 2;\nexport const two = () => first() + secret;\n",
    'interface/install.js': "import { one } from '../a/one.js';\nimport { two } from '../b/two.js';\nexport function installEngine() {\n  return [one(), two()];\n}\n",
  });
  const joined = joinEngine(dir);
  const [entry] = new Function(`return ${joined};`)();
  assert.deepEqual(entry.installEngine(), [1, 3]);
  assert.equal(joined.match(/\/\/ a\/one\.js/g).length, 1, 'a file imported twice is joined once');
  fs.rmSync(dir, { recursive: true });
});

test('a second entry shares the sources both import', () => {
  const dir = engineFolder({
    'a/counter.js': 'let count = 0;\nexport function next() {\n  return ++count;\n}\n',
    'interface/install.js': "import { next } from '../a/counter.js';\nexport const installEngine = () => next();\n",
    'cli/operations.js': "import { next } from '../a/counter.js';\nexport const runTool = () => next();\n",
  });
  const joined = joinEngine(dir, ['interface/install.js', 'cli/operations.js']);
  const [engine, tool] = new Function(`return ${joined};`)();
  assert.deepEqual([engine.installEngine(), tool.runTool(), engine.installEngine()], [1, 2, 3]);
  fs.rmSync(dir, { recursive: true });
});

test('the ASCII-only form means what the source means', () => {
  const sources = [
    'const text = "Würfel × 2 − 1"; return text;',
    'return `≤ ${1 + 1} ≠`;',
    'return [/[−×]/.test("×"), /😀+/u.test("😀😀"), /^.$/u.test("😀"), "😀".length];',
    'const größe = 3; return größe; // √ and ² in a comment',
    // A character escaped by a backslash stands for itself; an escaped backslash before one does not.
    'return ["\\→", /\\→/.test("→"), `\\→`, "\\\\→", "\\\\\\→"];',
  ];
  for (const source of sources) {
    const ascii = asciiOnly(source);
    assert.match(ascii, /^[\x00-\x7f]*$/, source);
    assert.deepEqual(new Function(ascii)(), new Function(source)(), source);
  }
});

test('the page\'s part is the engine\'s parting of touching STL parts, as a plain script', () => {
  const engineDir = fileURLToPath(new URL('../../../engine', import.meta.url));
  const context = vm.createContext({});
  context.self = context;
  vm.runInContext(pagePartText(engineDir), context);
  // Two tetrahedra that share an edge (on the z axis, in opposite quadrants), and nothing else; each
  // face turned outwards.
  const corners = [[0, 0, 0], [0, 0, 1], [1, 0, 0], [0, 1, 0], [-1, 0, 0], [0, -1, 0]];
  const minus = (p, q) => p.map((value, axis) => value - q[axis]);
  const outwards = (tetrahedron) => [[0, 1, 2], [0, 1, 3], [0, 2, 3], [1, 2, 3]].map((face) => {
    const [a, b, c] = face.map((k) => tetrahedron[k]);
    const [u, v] = [minus(corners[b], corners[a]), minus(corners[c], corners[a])];
    const normal = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]];
    const away = minus(corners[a], corners[tetrahedron.find((k) => !face.map((i) => tetrahedron[i]).includes(k))]);
    return normal[0] * away[0] + normal[1] * away[1] + normal[2] * away[2] > 0 ? [a, b, c] : [a, c, b];
  }).flat();
  const positions = corners.flat();
  const triVerts = [...outwards([0, 1, 2, 3]), ...outwards([0, 1, 4, 5])];
  const expected = separatedSheets(positions, triVerts);
  assert.ok(expected, 'the shared edge is parted');
  const made = context.QUVO3D.stlSheets.separatedSheets(positions, triVerts);
  assert.deepEqual([Array.from(made.vertProperties), Array.from(made.triVerts)], [Array.from(expected.vertProperties), Array.from(expected.triVerts)]);
});

test('faults stop the build and name the file', () => {
  const cases = [
    [{ 'interface/install.js': "import { x } from 'manifold-3d';\nexport const installEngine = 1;\n" }, /install\.js: import of "manifold-3d" is not a relative engine file/],
    [{ 'interface/install.js': "import { x } from './x.js';\nexport const installEngine = 1;\n", 'interface/x.js': 'export const y = 1;\n' }, /imports x, which interface\/x\.js does not export/],
    [{ 'interface/install.js': "import { x } from './gone.js';\n" }, /imports missing interface\/gone\.js/],
    [{ 'interface/install.js': "import { x } from './x.js';\nexport const installEngine = x;\n", 'interface/x.js': "import { installEngine } from './install.js';\nexport const x = 1;\n" }, /import cycle/],
    [{ 'interface/install.js': 'export default 1;\n' }, /only named imports and exported declarations/],
  ];
  for (const [files, message] of cases) {
    const dir = engineFolder(files);
    assert.throws(() => joinEngine(dir), (error) => error instanceof EngineBuildError && message.test(error.message));
    fs.rmSync(dir, { recursive: true });
  }
});
