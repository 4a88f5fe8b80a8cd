#!/usr/bin/env node
// The map of the page's namespace: which file defines which member of `QUVO3D`. The page's blocks
// and addons meet only through that one object, so a reader needs to know where `QUVO3D.ui.init` or
// `QUVO3D.async.generate` is written; this tool reads every block and addon script and writes that
// table into app/tuvel/blocks/README.md, between its two map markers.
//
// A script defines a member when it assigns it: `QUVO3D.a.b = ...`, a key of an object literal
// assigned to a module (`QUVO3D.a = { b: ... }`), or an assignment through a local name for the
// module (`var panel = (QUVO3D.panel = QUVO3D.panel || {}); panel.b = ...`). Comments and the text of
// strings are blanked first, so that neither can define anything. Members are listed one level
// below their module (`QUVO3D.module.member`; inside a module of a module, such as
// `QUVO3D.panel.object`, one level below that); what hangs below them belongs to the member's file.
//
// Usage: node tools/namespace-map.mjs [--check]   (--check: fail when the README's table is out of date)

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const REPO_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const PAGE_SRC = path.join(REPO_DIR, 'app/tuvel');
export const README = path.join(PAGE_SRC, 'blocks/README.md');
export const MAP_START = '<!-- namespace-map:start -->';
export const MAP_END = '<!-- namespace-map:end -->';

function scriptFiles(dir, relative = '') {
  const files = [];
  for (const entry of fs.readdirSync(dir, { withFileTypes: true }).sort((a, b) => a.name.localeCompare(b.name))) {
    const rel = relative ? `${relative}/${entry.name}` : entry.name;
    if (entry.isDirectory()) {
      files.push(...scriptFiles(path.join(dir, entry.name), rel));
    } else if (entry.name.endsWith('.js')) {
      files.push(rel);
    }
  }
  return files;
}

// The source with comments and the contents of string, template and regular-expression literals
// replaced by spaces (their quotes kept), so that positions and lines stay as they were.
export function blankLiterals(source) {
  const out = source.split('');
  const blank = (from, to) => {
    for (let i = from; i < to; i += 1) if (out[i] !== '\n') out[i] = ' ';
  };
  let i = 0;
  let lastSignificant = '';
  while (i < source.length) {
    const c = source[i];
    const next = source[i + 1];
    if (c === '/' && next === '/') {
      const end = source.indexOf('\n', i);
      const stop = end === -1 ? source.length : end;
      blank(i, stop);
      i = stop;
    } else if (c === '/' && next === '*') {
      const end = source.indexOf('*/', i + 2);
      const stop = end === -1 ? source.length : end + 2;
      blank(i, stop);
      i = stop;
    } else if (c === '"' || c === "'" || c === '`' || (c === '/' && /^$|[(,=:[!&|?{};+\-*%<>~^]$/.test(lastSignificant))) {
      let j = i + 1;
      let inClass = false;
      while (j < source.length) {
        const d = source[j];
        if (d === '\\') { j += 2; continue; }
        if (c === '/' && d === '[') inClass = true;
        else if (c === '/' && d === ']') inClass = false;
        else if (d === c && !inClass) break;
        else if (d === '\n' && c !== '`') break;
        j += 1;
      }
      blank(i + 1, j);
      i = j + 1;
      lastSignificant = c === '/' ? ')' : 'x';
    } else {
      if (!/\s/.test(c)) lastSignificant = /[A-Za-z0-9_$)\]]/.test(c) ? ')' : c;
      i += 1;
    }
  }
  return out.join('');
}

const NAME = '[A-Za-z_$][A-Za-z0-9_$]*';
const PATH = `${NAME}(?:\\.${NAME})*`;

// The keys at the top level of the object literal that opens at `open` (the index of its "{").
function literalKeys(code, open) {
  const keys = [];
  let depth = 0;
  for (let i = open; i < code.length; i += 1) {
    const c = code[i];
    if (c === '{' || c === '[' || c === '(') depth += 1;
    else if (c === '}' || c === ']' || c === ')') {
      depth -= 1;
      if (depth === 0) break;
    } else if (depth === 1) {
      const match = new RegExp(`^(${NAME})\\s*:`).exec(code.slice(i, i + 80));
      if (match && /[{,\s]/.test(code[i - 1])) {
        keys.push(match[1]);
        i += match[1].length - 1;
      }
    }
  }
  return keys;
}

// The depth of braces at each position of the (blanked) code.
function braceDepths(code) {
  const depths = new Int32Array(code.length);
  let depth = 0;
  for (let i = 0; i < code.length; i += 1) {
    if (code[i] === '}') depth -= 1;
    depths[i] = depth;
    if (code[i] === '{') depth += 1;
  }
  return depths;
}

// What one script names: `aliases`, its local names of modules (`var x = (QUVO3D.a = QUVO3D.a ||
// {...})`, `var x = QUVO3D.a;`, and the same through another local name, `var o = (x.o = x.o ||
// {})`), and `modules`, the module paths it makes when missing (`QUVO3D.a = QUVO3D.a || ...`).
function scriptNames(code) {
  const aliases = new Map();
  const modules = new Set();
  const resolve = (root, rest) => (root === 'QUVO3D' ? rest : aliases.has(root) ? `${aliases.get(root)}.${rest}` : null);
  const made = new RegExp(`(?<![\\w$.])(${NAME})\\.(${PATH})\\s*=\\s*\\1\\.\\2\\s*\\|\\|`, 'g');
  const named = new RegExp(`\\bvar (${NAME}) = \\(?(${NAME})\\.(${PATH})(?:\\s*=\\s*\\2\\.\\3\\s*\\|\\|[^;]*)?\\)?;`, 'g');
  // Local names may stand on local names: read until nothing new turns up.
  for (let size = -1; size !== aliases.size + modules.size;) {
    size = aliases.size + modules.size;
    for (const match of code.matchAll(named)) {
      const target = resolve(match[2], match[3]);
      if (target !== null && !aliases.has(match[1])) aliases.set(match[1], target);
    }
    for (const match of code.matchAll(made)) {
      const target = resolve(match[1], match[2]);
      if (target !== null) modules.add(target);
    }
  }
  return { aliases, modules };
}

// The members of `QUVO3D` that one script defines, each cut one level below the deepest module it
// lies in (`modules`: the module paths of all scripts).
export function definedMembers(source, modules = scriptNames(blankLiterals(source)).modules) {
  const code = blankLiterals(source);
  const members = new Set();
  const add = (memberPath) => {
    const parts = memberPath.split('.');
    let depth = 1;
    for (let n = parts.length - 1; n >= 1; n -= 1) {
      if (modules.has(parts.slice(0, n).join('.'))) {
        depth = n;
        break;
      }
    }
    members.add(parts.slice(0, depth + 1).join('.'));
  };
  const { aliases } = scriptNames(code);
  const depthAt = braceDepths(code);
  const roots = [['QUVO3D', ''], ...[...aliases].map(([alias, modulePath]) => [alias, `${modulePath}.`])];
  for (const [root, prefix] of roots) {
    const escaped = root.replace(/\$/g, '\\$');
    const assignment = new RegExp(`(?<![\\w$.])${escaped}\\.(${PATH})\\s*=(?!=)\\s*(\\{|${escaped}\\.\\1\\s*\\|\\|)?`, 'g');
    for (const match of code.matchAll(assignment)) {
      const [, memberPath, opening] = match;
      // Through a local name, only what the script's own top level assigns: inside a function,
      // `view.priorityVid = vid` keeps state in a member, it defines none. (Addons define members
      // of QUVO3D inside the hooks that wait for the core, so those count at any depth.)
      if (root !== 'QUVO3D' && depthAt[match.index] !== 0) continue;
      const full = prefix + memberPath;
      // A module made when missing: the file contributes to it, its members say what.
      if (opening && opening !== '{' && modules.has(full)) continue;
      add(full);
      if (opening === '{') {
        for (const key of literalKeys(code, match.index + match[0].length - 1)) add(`${full}.${key}`);
      }
    }
  }
  return members;
}

// [{member, files}] over every block and addon script, sorted by member.
export function namespaceMap(pageSrc = PAGE_SRC) {
  const byMember = new Map();
  const sources = new Map();
  for (const folder of ['blocks', 'addons']) {
    for (const file of scriptFiles(path.join(pageSrc, folder))) {
      sources.set(`${folder}/${file}`, fs.readFileSync(path.join(pageSrc, folder, file), 'utf8'));
    }
  }
  const modules = new Set();
  for (const source of sources.values()) for (const modulePath of scriptNames(blankLiterals(source)).modules) modules.add(modulePath);
  for (const [relative, source] of sources) {
    for (const member of definedMembers(source, modules)) {
      if (!byMember.has(member)) byMember.set(member, []);
      byMember.get(member).push(relative);
    }
  }
  return [...byMember.entries()]
    .map(([member, files]) => ({ member, files }))
    .sort((a, b) => a.member.localeCompare(b.member));
}

export function mapTable(entries = namespaceMap()) {
  const rows = entries.map(({ member, files }) => `| \`QUVO3D.${member}\` | ${files.map((file) => `\`${file}\``).join(', ')} |`);
  return ['| member | defined in (below app/tuvel/) |', '|---|---|', ...rows].join('\n');
}

// The README's text with the table between the markers replaced.
export function withMap(readme, table = mapTable()) {
  const start = readme.indexOf(MAP_START);
  const end = readme.indexOf(MAP_END);
  if (start === -1 || end < start) throw new Error(`${README} lacks the markers ${MAP_START} … ${MAP_END}`);
  return readme.slice(0, start + MAP_START.length) + '\n' + table + '\n' + readme.slice(end);
}

if (process.argv[1] && fileURLToPath(import.meta.url) === path.resolve(process.argv[1])) {
  const readme = fs.readFileSync(README, 'utf8');
  const updated = withMap(readme);
  if (process.argv.includes('--check')) {
    if (updated !== readme) {
      console.error('namespace-map: app/tuvel/blocks/README.md is out of date; run node tools/namespace-map.mjs');
      process.exit(1);
    }
  } else if (updated !== readme) {
    fs.writeFileSync(README, updated);
  }
}
