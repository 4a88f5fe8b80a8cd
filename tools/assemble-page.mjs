#!/usr/bin/env node
// Assembles the page: reads the page skeleton `app/tuvel/page.html` and writes `index.html` with every
// script block and style sheet inlined, plus the addons' other files, into an output folder.
//
// The skeleton names each inline element by a placeholder tag; the assembler replaces the tag's
// (empty) content:
//   <script id="ID" data-block></script>        core block: app/tuvel/blocks/SUBSYSTEM/ID.js (the
//                                                folder of its subsystem: foundation, startup, document,
//                                                evaluator, queue, view, ui, panel, ...), wrapped in a
//                                                strict function so that no top-level name of one
//                                                block can meet another's when the geometry worker
//                                                joins block texts
//   <script id="ID" data-block="raw"></script>  data block: blocks/SUBSYSTEM/ID.js, inlined as it is
//   <script id="ID" data-block="generated"></script>
//                                                data block made by another build step: ID.js in the
//                                                folder given by --generated, inlined as it is
//   <script id="ID" data-lib="PKG/FILE"></script>
//                                                library from node_modules, inlined as it is; with
//                                                data-lib-exports="A,B" it runs with a CommonJS
//                                                `module` of its own and A, B become globals
//   <style id="ID" data-style></style>          app/tuvel/styles/ID.css
//   <script id="ID" data-block|data-lib=… data-parts="P,Q"></script>
//                                                after the block or library, the block files P.js
//                                                and Q.js follow inside the same element, each
//                                                wrapped like a core block: one element whose
//                                                code lives in several files (a library with
//                                                this program's additions, a large module); a
//                                                part that no block file holds is taken from the
//                                                --generated folder (a part made by another
//                                                build step)
//   <script data-addon="NAME"></script>         app/tuvel/addons/NAME/init.js, wrapped like a core
//                                                block; only between the addon markers
//   <script id="ID" data-addon-file="NAME/FILE.js"></script>
//                                                another script of an addon, app/tuvel/addons/NAME/
//                                                FILE.js, wrapped like a core block; only between
//                                                the addon markers, for addon code that loads and
//                                                is tested apart from the addon's init.js
//   <script … data-after-layout></script>      any script above, written inert (type "text/plain",
//                                                the attribute kept): the page's start-up runs it
//                                                after the frame that draws the layout
//                                                (blocks/startup/quvo-heldscripts.js), for code the
//                                                first frame does not need and the page's parse
//                                                would otherwise pay for before anything shows
// A block is found by its id in whichever folder below blocks/ holds it; two files of one name in
// different folders are a fault. The build fails with a message naming the fault when an id or a
// marker is missing or doubled, a referenced file is missing, a block file is not used, an addon or addon file stands outside the
// markers or names a path outside its addon's folder, or an inlined text would end its element early
// ("</script" or "</style"). Inlined scripts keep Latin-1 and write every other character as its
// \u escape.
//
// Usage: node tools/assemble-page.mjs --src app/tuvel --modules node_modules --out build/app/tuvel
//        [--generated build/generated/blocks]

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { escapedAbove } from './escaped-source.mjs';

// Scripts are written with every character beyond Latin-1 as its \u escape: a source with one such
// character is kept as 16-bit text by the browser's script engine, and read slower (see
// escaped-source.mjs).
const LATIN_1_END = 0xff;

export const ADDON_START = '<!--addon-start-->';
export const ADDON_END = '<!--addon-end-->';

export class PageAssemblyError extends Error {}

// The wrapper of core blocks and addon scripts. Tests that load a block's source directly use the
// same function, so they run exactly the text the page runs.
export function wrapBlock(source) {
  return ';(function () {\n"use strict";\n' + source.replace(/\s+$/, '') + '\n})();\n';
}

function wrapCommonJsLibrary(source, exportNames) {
  const assignments = exportNames
    .map((name) => `__root[${JSON.stringify(name)}] = module.exports[${JSON.stringify(name)}];`)
    .join('\n');
  return ';(function () {\nvar module = { exports: {} }, exports = module.exports;\n' +
    'var __root = typeof globalThis !== "undefined" ? globalThis : (typeof window !== "undefined" ? window : self);\n' +
    source.replace(/\s+$/, '') + '\n' + assignments + '\n})();\n';
}

// NAME/FILE.js or NAME/SUB/FILE.js: relative, below one addon's folder.
const ADDON_FILE = /^[A-Za-z0-9_-]+(\/[A-Za-z0-9_.-]+)+\.js$/;

const PLACEHOLDER = /<(script|style)\b([^>]*)>\s*<\/\1>/g;
const ATTRIBUTE = /([a-zA-Z_:][-a-zA-Z0-9_:.]*)(?:\s*=\s*"([^"]*)")?/g;

function parseAttributes(text) {
  const attributes = {};
  for (const match of text.matchAll(ATTRIBUTE)) attributes[match[1]] = match[2] === undefined ? '' : match[2];
  return attributes;
}

function countOccurrences(text, needle) {
  let count = 0;
  for (let at = text.indexOf(needle); at !== -1; at = text.indexOf(needle, at + needle.length)) count++;
  return count;
}

function readRequired(file, what) {
  if (!fs.existsSync(file)) throw new PageAssemblyError(`${what}: file ${file} is missing`);
  return fs.readFileSync(file, 'utf8');
}

function checkClosing(text, tag, what) {
  if (text.toLowerCase().includes('</' + tag)) {
    throw new PageAssemblyError(`${what} contains "</${tag}", which would end its element early`);
  }
}

// Turns the skeleton into the page text. Pure apart from reading the sources, so tests can run it on
// small fixture folders.
// Every block file below blocks/, by its file name ("quvo-ui.js" → "ui/quvo-ui.js").
function indexBlockFiles(blocksDir) {
  const files = new Map();
  const walk = (dir, relative) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const rel = relative ? relative + '/' + entry.name : entry.name;
      if (entry.isDirectory()) {
        walk(path.join(dir, entry.name), rel);
      } else if (entry.name.endsWith('.js')) {
        if (files.has(entry.name)) {
          throw new PageAssemblyError(`block file ${entry.name} stands in two folders: blocks/${files.get(entry.name)} and blocks/${rel}`);
        }
        files.set(entry.name, rel);
      }
    }
  };
  if (fs.existsSync(blocksDir)) walk(blocksDir, '');
  return files;
}

export function assemblePage({ srcDir, modulesDir, generatedDir }) {
  const skeletonFile = path.join(srcDir, 'page.html');
  const skeleton = readRequired(skeletonFile, 'page skeleton');

  for (const marker of [ADDON_START, ADDON_END]) {
    const count = countOccurrences(skeleton, marker);
    if (count !== 1) throw new PageAssemblyError(`marker ${marker} occurs ${count} times in ${skeletonFile}, expected once`);
  }
  const addonStart = skeleton.indexOf(ADDON_START);
  const addonEnd = skeleton.indexOf(ADDON_END);
  if (addonEnd < addonStart) throw new PageAssemblyError(`marker ${ADDON_END} stands before ${ADDON_START}`);

  const seenIds = new Set();
  const usedBlocks = new Set();
  const blocksDir = path.join(srcDir, 'blocks');
  const blockFiles = indexBlockFiles(blocksDir);
  // A block's path by id; a missing file is reported by readRequired with the id's plain path.
  const blockPath = (id) => path.join(blocksDir, blockFiles.get(id + '.js') || id + '.js');
  const seenAddons = new Set();
  const inlinedAddonFiles = new Set();

  const page = skeleton.replace(PLACEHOLDER, (whole, tag, attributeText, offset) => {
    const attributes = parseAttributes(attributeText);
    const id = attributes.id;
    if (id !== undefined) {
      if (seenIds.has(id)) throw new PageAssemblyError(`element id "${id}" occurs twice in the page skeleton`);
      seenIds.add(id);
    }
    if ('data-after-layout' in attributes && (tag !== 'script' || 'type' in attributes)) {
      throw new PageAssemblyError(`only a script without a type can wait for the layout ("${id || attributeText.trim()}")`);
    }
    const inert = 'data-after-layout' in attributes ? ' type="text/plain"' : '';
    const open = `<${tag}${inert}${attributeText.replace(/\s+data-(block|lib|lib-exports|parts|style|addon|addon-file)(="[^"]*")?(?=\s|$)/g, '')}>`;
    const close = `</${tag}>`;
    let body;

    if (tag === 'script' && 'data-addon' in attributes) {
      const name = attributes['data-addon'];
      if (!(offset > addonStart && offset < addonEnd)) {
        throw new PageAssemblyError(`addon ${name} stands outside the addon region`);
      }
      if (seenAddons.has(name)) throw new PageAssemblyError(`addon ${name} is inlined twice`);
      seenAddons.add(name);
      body = wrapBlock(readRequired(path.join(srcDir, 'addons', name, 'init.js'), `addon ${name}`));
    } else if (tag === 'script' && 'data-addon-file' in attributes) {
      const file = attributes['data-addon-file'];
      if (!(offset > addonStart && offset < addonEnd)) {
        throw new PageAssemblyError(`addon file ${file} stands outside the addon region`);
      }
      if (!id) throw new PageAssemblyError(`addon file ${file} without an id`);
      if (!ADDON_FILE.test(file) || file.split('/').some((segment) => segment === '..' || segment === '.')) {
        throw new PageAssemblyError(`addon file "${file}" is not a script path inside an addon's folder`);
      }
      if (inlinedAddonFiles.has(file)) throw new PageAssemblyError(`addon file ${file} is inlined twice`);
      inlinedAddonFiles.add(file);
      body = wrapBlock(readRequired(path.join(srcDir, 'addons', file), `addon file "${id}"`));
    } else if (tag === 'script' && attributes['data-block'] === 'generated') {
      if (!id) throw new PageAssemblyError('a generated block without an id');
      if (!generatedDir) throw new PageAssemblyError(`generated block "${id}" needs --generated`);
      body = readRequired(path.join(generatedDir, id + '.js'), `generated block "${id}"`);
    } else if (tag === 'script' && 'data-block' in attributes) {
      if (!id) throw new PageAssemblyError('a script block without an id');
      const source = readRequired(blockPath(id), `block "${id}"`);
      if (usedBlocks.has(id + '.js')) throw new PageAssemblyError(`block file blocks/${id}.js is used twice`);
      usedBlocks.add(id + '.js');
      body = attributes['data-block'] === 'raw' ? source : wrapBlock(source);
    } else if (tag === 'script' && 'data-lib' in attributes) {
      if (!id) throw new PageAssemblyError(`library ${attributes['data-lib']} without an id`);
      const source = readRequired(path.join(modulesDir, attributes['data-lib']), `library "${id}"`);
      const exportNames = (attributes['data-lib-exports'] || '').split(',').filter(Boolean);
      body = exportNames.length ? wrapCommonJsLibrary(source, exportNames) : source;
    } else if (tag === 'style' && 'data-style' in attributes) {
      if (!id) throw new PageAssemblyError('a style sheet without an id');
      body = readRequired(path.join(srcDir, 'styles', id + '.css'), `style sheet "${id}"`);
      checkClosing(body, 'style', `style sheet "${id}"`);
      return open + '\n' + body + close;
    } else {
      return whole;
    }
    for (const part of (attributes['data-parts'] || '').split(',').filter(Boolean)) {
      const generated = generatedDir && !blockFiles.has(part + '.js') ? path.join(generatedDir, part + '.js') : null;
      if (generated && fs.existsSync(generated)) {
        body += wrapBlock(fs.readFileSync(generated, 'utf8'));
        continue;
      }
      if (usedBlocks.has(part + '.js')) throw new PageAssemblyError(`block file blocks/${part}.js is used twice`);
      usedBlocks.add(part + '.js');
      body += wrapBlock(readRequired(blockPath(part), `part "${part}" of "${id}"`));
    }
    checkClosing(body, 'script', `script "${id || attributes['data-addon']}"`);
    return open + '\n' + escapedAbove(body, LATIN_1_END) + close;
  });

  for (const [file, relative] of blockFiles) {
    if (!usedBlocks.has(file)) throw new PageAssemblyError(`block file blocks/${relative} is not named in the page skeleton`);
  }
  return { page, addons: [...seenAddons], addonFiles: [...inlinedAddonFiles] };
}

function copyTree(from, to, skip) {
  for (const entry of fs.readdirSync(from, { withFileTypes: true })) {
    const source = path.join(from, entry.name);
    const target = path.join(to, entry.name);
    if (skip(source)) continue;
    if (entry.isDirectory()) {
      copyTree(source, target, skip);
    } else {
      fs.mkdirSync(to, { recursive: true });
      fs.copyFileSync(source, target);
    }
  }
}

// Writes index.html and the addons' other files (everything below addons/ except the inlined
// scripts) into the output folder.
export function writePage({ srcDir, modulesDir, generatedDir, outDir }) {
  const { page, addons, addonFiles } = assemblePage({ srcDir, modulesDir, generatedDir });
  fs.mkdirSync(outDir, { recursive: true });
  fs.writeFileSync(path.join(outDir, 'index.html'), page);
  const addonsDir = path.join(srcDir, 'addons');
  if (fs.existsSync(addonsDir)) {
    const inlined = new Set([
      ...addons.map((name) => path.join(addonsDir, name, 'init.js')),
      ...addonFiles.map((file) => path.join(addonsDir, file)),
    ]);
    copyTree(addonsDir, path.join(outDir, 'addons'), (file) => inlined.has(file));
  }
}

function parseArguments(argv) {
  const options = {};
  for (let i = 0; i < argv.length; i += 2) {
    const key = argv[i].replace(/^--/, '');
    options[key] = argv[i + 1];
  }
  for (const key of ['src', 'modules', 'out']) {
    if (!options[key]) throw new PageAssemblyError(`missing --${key}`);
  }
  return { srcDir: options.src, modulesDir: options.modules, generatedDir: options.generated, outDir: options.out };
}

if (process.argv[1] && fileURLToPath(import.meta.url) === path.resolve(process.argv[1])) {
  try {
    writePage(parseArguments(process.argv.slice(2)));
  } catch (error) {
    if (!(error instanceof PageAssemblyError)) throw error;
    console.error('assemble-page: ' + error.message);
    process.exit(1);
  }
}
