// Access to the page for tests: its built folder (what the browser tests serve), its text, the
// text of one inline element by id, and loaders that run page blocks in Node, either in this
// process's own global (so that values compare with the test's own) or in a fresh window of jsdom.
//
// The page's text is assembled here from the sources, with the assembler's own function, so that a
// Node test checks the blocks as they stand now and not as the last build left them. Only the blocks
// that other build steps generate (the locale data, the engine's parts) come from the build folder.
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { fileURLToPath } from 'node:url';
import { assemblePage } from '../../tools/assemble-page.mjs';

export const REPO_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const BUILD_DIR = process.env.QUVO_BUILD_DIR || path.join(REPO_DIR, 'build');
export const PAGE_DIR = process.env.QUVO_PAGE_DIR || path.join(BUILD_DIR, 'app/tuvel');
export const TEST_OUTPUT_DIR = process.env.QUVO_TEST_OUTPUT || path.join(BUILD_DIR, 'test-output');

let cachedPage = null;
export function pageHtml() {
  if (cachedPage === null) {
    cachedPage = assemblePage({
      srcDir: path.join(REPO_DIR, 'app/tuvel'),
      modulesDir: path.join(REPO_DIR, 'node_modules'),
      generatedDir: path.join(BUILD_DIR, 'generated/blocks'),
    }).page;
  }
  return cachedPage;
}

// The text of the inline <script> or <style> element with this id in the page.
export function elementText(id, html = pageHtml()) {
  const escaped = id.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  const match = new RegExp(`<(script|style)\\b[^>]*\\bid="${escaped}"[^>]*>([\\s\\S]*?)</\\1>`).exec(html);
  if (!match) throw new Error(`no inline element with id "${id}" in the page`);
  return match[2];
}

// Runs the blocks in this process's global object, which then stands in for the worker's `self`.
export function loadBlocksHere(ids) {
  if (globalThis.self === undefined) globalThis.self = globalThis;
  for (const id of ids) vm.runInThisContext(elementText(id), { filename: `${id}.js` });
  return globalThis.QUVO3D;
}

// The blocks of the page road's evaluator and of its STL and 3MF writers, for `loadBlocksHere`.
export const PAGE_EXPORT_BLOCKS = ['csg-1', 'csg-2-formats', 'polygon-clipping', 'opentype', 'quvo-utils', 'parameter', 'engrave',
  'quvo-csg', 'jszip', 'quvo-watertight', 'quvo-3mf'];

// The page's built-in template, a fresh copy of the document its block holds.
export function templateDocument() {
  const text = fs.readFileSync(path.join(REPO_DIR, 'app/tuvel/blocks/document/quvo-template.js'), 'utf8');
  return JSON.parse(text.slice(text.indexOf('{'), text.lastIndexOf('}') + 1));
}

// A jsdom window with the given blocks run in it; returns the window.
export async function loadBlocksInWindow(ids, { html = '<!DOCTYPE html><body><div id="app"></div></body>', url = 'https://app.local/index.html', beforeBlocks } = {}) {
  const { JSDOM } = await import('jsdom');
  const dom = new JSDOM(html, { url, runScripts: 'outside-only', pretendToBeVisual: true });
  if (beforeBlocks) beforeBlocks(dom.window);
  for (const id of ids) dom.window.eval(elementText(id));
  return dom.window;
}

export function testOutputPath(name) {
  fs.mkdirSync(TEST_OUTPUT_DIR, { recursive: true });
  return path.join(TEST_OUTPUT_DIR, name);
}

// A value from another realm (a jsdom window, a vm context) as a plain value of this one, so that
// deep comparisons do not trip over foreign prototypes.
export function plain(value) {
  return value === undefined ? undefined : JSON.parse(JSON.stringify(value));
}
