// The engine build step: sources joined in import order, each in a scope of its own so that
// private names of two files never meet, imports renamed as written, entries that share sources,
// the ASCII-only form of the classic script, and the faults that stop the build with a message naming
// the file.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { EngineBuildError, asciiOnly, joinEngine } from '../../../tools/build-engine.mjs';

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
