#!/usr/bin/env node
// Builds the geometry engine module: joins the engine sources (engine/, plain ES modules with
// relative named imports) and the Manifold library's loader (npm manifold-3d, manifold.js) into one
// file, and copies the library's WebAssembly beside it as maniquvo.wasm.
//
// Each engine source becomes a function scope of its own inside the joined file, so that private
// names of two files never meet; its imports become reads of the scopes made before it (the files
// are ordered so that every file comes after the files it imports), its exports the members of
// the record its scope returns. The default export, the factory `Maniquvo(options)`, loads the
// library module with the options (`wasmBinary`, `locateFile`, `instantiateWasm`, `print`, ...) and
// replaces its `setup()` by one that runs the library's own and then installs the engine's
// interface (engine/interface/install.js) on the module.
//
// Two forms are written:
//   --out DIR       DIR/maniquvo.js, the ES module the page and the engine worker import, and
//                   DIR/maniquvo.wasm; the module is written in ASCII alone too, as below
//   --classic FILE  the same as a classic script that defines the global `Maniquvo`, for hosts
//                   without a module loader (JavaScriptCore); such a host instantiates the
//                   WebAssembly itself through `instantiateWasm` and offers a `console` (the
//                   library's loader takes its log functions from it when it starts). It also
//                   carries the geometry tool's operations (engine/cli/operations.js) as the
//                   global `ManiquvoTool`, the tool's one entry. It is written in ASCII alone:
//                   every other character becomes its \u escape, which means the same in comments,
//                   strings, templates, regular expressions and names. JavaScriptCore keeps a source
//                   with any character beyond Latin-1 as 16-bit text and reads it slower, and the
//                   tool parses this script in every engine it starts.
//   --page-part FILE  the engine's rules that the page's own evaluator follows too, as a part of a
//                   page block (a plain script, which the page assembler wraps like its own): the
//                   parting of meshes whose parts touch along an edge (engine/stl/sheets.js) as
//                   `QUVO3D.stlSheets`, which the page's STL reader uses. It needs no library and no
//                   --out.
//
// Usage: node tools/build-engine.mjs --engine engine --library node_modules/manifold-3d
//        --out build/app/tuvel/addons/CSG_maniquvoinapp/js [--classic build/engine/maniquvo-classic.js]
//        node tools/build-engine.mjs --engine engine --page-part build/generated/blocks/stl-sheets.js

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { escapedAbove } from './escaped-source.mjs';

export class EngineBuildError extends Error {}

const ENTRY = 'interface/install.js';
const TOOL_ENTRY = 'cli/operations.js';
const IMPORT = /^import \{([^}]+)\} from '([^']+)';$/gm;
const EXPORT_DECLARATION = /^export (?:async )?(?:function\*?|class|const|let) ([A-Za-z_$][\w$]*)/gm;

// { imports: [{ names: [[imported, local]], file }], exports: [name], body } of one source.
function parseSource(file, text) {
  const imports = [];
  for (const [, list, specifier] of text.matchAll(IMPORT)) {
    if (!specifier.startsWith('./') && !specifier.startsWith('../')) {
      throw new EngineBuildError(`${file}: import of "${specifier}" is not a relative engine file`);
    }
    const names = list.split(',').map((entry) => entry.trim()).filter(Boolean).map((entry) => {
      const [imported, local = imported] = entry.split(/\s+as\s+/);
      return [imported, local];
    });
    imports.push({ names, file: path.resolve(path.dirname(file), specifier) });
  }
  const body = text.replace(IMPORT, '');
  if (/^\s*import\b/m.test(body) || /^export (default|\*|\{)/m.test(body)) {
    throw new EngineBuildError(`${file}: only named imports and exported declarations can be joined`);
  }
  const exports = [...body.matchAll(EXPORT_DECLARATION)].map((match) => match[1]);
  return { imports, exports, body: body.replace(/^export /gm, '') };
}

// The sources reachable from the entries, each after the sources it imports.
function orderedSources(engineDir, entries) {
  const order = [];
  const state = new Map();
  const visit = (file, from) => {
    if (state.get(file) === 'done') return;
    if (state.get(file) === 'visiting') throw new EngineBuildError(`import cycle through ${path.relative(engineDir, file)}`);
    if (!fs.existsSync(file)) throw new EngineBuildError(`${from ?? 'entry'} imports missing ${path.relative(engineDir, file)}`);
    state.set(file, 'visiting');
    const source = parseSource(file, fs.readFileSync(file, 'utf8'));
    for (const dependency of source.imports) visit(dependency.file, path.relative(engineDir, file));
    state.set(file, 'done');
    order.push({ file, ...source });
  };
  for (const entry of entries) visit(path.join(engineDir, entry));
  return order;
}

// The joined engine sources as one expression whose value is the list of the entries' export
// records; sources that several entries import are joined once.
export function joinEngine(engineDir, entries = [ENTRY]) {
  const sources = orderedSources(engineDir, entries);
  const scopeName = new Map(sources.map((source, i) => [source.file, `engine${i}`]));
  const parts = sources.map((source) => {
    const exported = new Set(source.exports);
    for (const { names, file } of source.imports) {
      const target = sources.find((candidate) => candidate.file === file);
      for (const [imported] of names) {
        if (!target.exports.includes(imported)) {
          throw new EngineBuildError(`${path.relative(engineDir, source.file)} imports ${imported}, which ${path.relative(engineDir, file)} does not export`);
        }
      }
    }
    const reads = source.imports.map(({ names, file }) => {
      const bindings = names.map(([imported, local]) => (imported === local ? imported : `${imported}: ${local}`)).join(', ');
      return `const { ${bindings} } = ${scopeName.get(file)};\n`;
    });
    return `// ${path.relative(engineDir, source.file)}\nconst ${scopeName.get(source.file)} = (() => {\n${reads.join('')}${source.body.trim()}\nreturn { ${[...exported].join(', ')} };\n})();\n`;
  });
  const records = entries.map((entry) => scopeName.get(path.join(engineDir, entry)));
  return `(() => {\n${parts.join('\n')}return [${records.join(', ')}];\n})()`;
}

const FACTORY = `async function Maniquvo(options = {}) {
  const module = await Module(options);
  const librarySetup = module.setup;
  const print = typeof options.print === 'function' ? options.print : (line) => console.log(line);
  let installed = false;
  module.setup = function setup() {
    librarySetup();
    if (installed) return;
    installed = true;
    quvoEngine.installEngine(module, print);
  };
  return module;
}`;

const LIBRARY_EXPORT = /\bexport default Module;\s*$/;

function libraryText(libraryDir) {
  const text = fs.readFileSync(path.join(libraryDir, 'manifold.js'), 'utf8');
  if (!LIBRARY_EXPORT.test(text)) throw new EngineBuildError('manifold.js does not end with its default export');
  return text.replace(LIBRARY_EXPORT, '').replaceAll('"manifold.wasm"', '"maniquvo.wasm"');
}

const HEADER = '// The geometry engine module, made by tools/build-engine.mjs from the engine sources and the\n' +
  '// Manifold library (npm manifold-3d, Apache License 2.0). Do not edit.\n';

export function moduleText(engineDir, libraryDir) {
  return asciiOnly(`${HEADER}${libraryText(libraryDir)}\nconst [quvoEngine] = ${joinEngine(engineDir)};\n\nexport default ${FACTORY}\n`);
}

// Every UTF-16 code unit beyond ASCII as a \u escape.
export const asciiOnly = (text) => escapedAbove(text, 0x7f);

// The classic script: no `import.meta`, so the loader's own address falls back to the current
// script's (or a placeholder, for hosts that hand over the WebAssembly themselves).
export function classicText(engineDir, libraryDir) {
  const library = libraryText(libraryDir).replaceAll('import.meta.url', 'scriptUrl');
  return asciiOnly(`${HEADER}var { Maniquvo, ManiquvoTool } = (function () {\n"use strict";\n` +
    'var scriptUrl = (typeof document !== "undefined" && document.currentScript && document.currentScript.src) || "file:///maniquvo.js";\n' +
    `${library}\nconst [quvoEngine, ManiquvoTool] = ${joinEngine(engineDir, [ENTRY, TOOL_ENTRY])};\n\n${FACTORY}\n\nreturn { Maniquvo, ManiquvoTool };\n})();\n`);
}

// The page part: one engine source that imports nothing of the library, as a member of QUVO3D.
const PAGE_PART_ENTRY = 'stl/sheets.js';

export function pagePartText(engineDir) {
  return asciiOnly(`// The parting of STL parts that touch along an edge, made by tools/build-engine.mjs from the\n` +
    `// engine's ${PAGE_PART_ENTRY}, so that the page's own evaluator follows the engine's rule. Do not edit.\n` +
    `var globalScope = typeof window !== 'undefined' ? window : self;\n` +
    `var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});\n` +
    `QUVO3D.stlSheets = ${joinEngine(engineDir, [PAGE_PART_ENTRY])}[0];\n`);
}

function write(file, text) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, text);
}

function main(argv) {
  const args = {};
  for (let i = 0; i < argv.length; i += 2) {
    if (!argv[i].startsWith('--') || argv[i + 1] === undefined) throw new EngineBuildError(`unexpected argument ${argv[i]}`);
    args[argv[i].slice(2)] = argv[i + 1];
  }
  const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
  const engineDir = path.resolve(args.engine ?? path.join(repo, 'engine'));
  const libraryDir = path.resolve(args.library ?? path.join(repo, 'node_modules/manifold-3d'));
  if (args['page-part']) write(args['page-part'], pagePartText(engineDir));
  if (!args.out) {
    if (args['page-part']) return;
    throw new EngineBuildError('--out DIR is required');
  }
  write(path.join(args.out, 'maniquvo.js'), moduleText(engineDir, libraryDir));
  fs.copyFileSync(path.join(libraryDir, 'manifold.wasm'), path.join(args.out, 'maniquvo.wasm'));
  if (args.classic) write(args.classic, classicText(engineDir, libraryDir));
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  try {
    main(process.argv.slice(2));
  } catch (error) {
    if (!(error instanceof EngineBuildError)) throw error;
    console.error(`build-engine: ${error.message}`);
    process.exit(1);
  }
}
