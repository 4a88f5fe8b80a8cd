#!/usr/bin/env node
// Generates the locale profiles of the language switch from tools/locale/structure.mjs (what every
// profile holds) and tools/locale/texts/<tag>.mjs (the words of one language): per language tag a
// folder with "basis.json" and one "locale.<profile>.json" per profile offered in that language,
// and the page's embedded fallback profile as a script that sets `window.QUVO3DlocaleJson` and the
// tag of its language.
//
// A text table must hold exactly the words the structure asks for: a missing word or one that no
// profile uses stops the build with its path. A table may hold `overrides.<profile>`, words that
// only that profile of the language uses in place of the common ones. The program's own texts
// (`messages`) must name the same placeholders ("{name}") as their German texts.
//
// The upload address of the "remote" maker buttons is a setting of the build (--upload-url); its
// path must be /uploadexternal.php. Without it the buttons carry no address, and the maker export
// reports them as not configured instead of sending projects anywhere.
//
// Usage: node tools/generate-locales.mjs [--out DIR] [--embedded FILE] [--upload-url URL]

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import * as structure from './locale/structure.mjs';

const HERE = path.dirname(fileURLToPath(import.meta.url));
export const TEXTS_DIR = path.join(HERE, 'locale', 'texts');

export class LocaleGenerationError extends Error {}

export async function loadTextTables(dir = TEXTS_DIR) {
  const tables = {};
  for (const file of fs.readdirSync(dir).filter((name) => name.endsWith('.mjs')).sort()) {
    tables[file.replace(/\.mjs$/, '')] = (await import(pathToFileURL(path.join(dir, file)).href)).default;
  }
  return tables;
}

function member(record, segments) {
  let node = record;
  for (const segment of segments) {
    if (node === null || typeof node !== 'object' || !Object.hasOwn(node, segment)) return undefined;
    node = node[segment];
  }
  return node;
}

// Looks words up in one language's table and remembers which were used, so that leftovers can be
// reported once every file of the language is built.
class Words {
  constructor(tag, table) {
    this.tag = tag;
    this.table = table;
    this.used = new Set();
  }

  get(segments, profile) {
    const overridden = profile === undefined ? undefined : ['overrides', profile, ...segments];
    for (const candidate of overridden ? [overridden, segments] : [segments]) {
      const value = member(this.table, candidate);
      if (value === undefined) continue;
      if (typeof value !== 'string') {
        throw new LocaleGenerationError(`${this.tag}: text ${candidate.join(' > ')} is not a text`);
      }
      this.used.add(JSON.stringify(candidate));
      return value;
    }
    throw new LocaleGenerationError(`${this.tag}: text ${segments.join(' > ')} is missing`);
  }

  checkAllUsed() {
    const unused = [];
    const walk = (node, segments) => {
      if (node !== null && typeof node === 'object') {
        for (const [key, value] of Object.entries(node)) walk(value, [...segments, key]);
      } else if (!this.used.has(JSON.stringify(segments))) {
        unused.push(segments.join(' > '));
      }
    };
    walk(this.table, []);
    if (unused.length) throw new LocaleGenerationError(`${this.tag}: texts used by no profile: ${unused.join(', ')}`);
  }
}

// A deep copy of a structure value with every word filled in.
function fill(value, words, profile) {
  if (value instanceof structure.TextRef) return words.get(value.segments, profile);
  if (Array.isArray(value)) return value.map((item) => fill(item, words, profile));
  if (value !== null && typeof value === 'object') {
    return Object.fromEntries(Object.entries(value).map(([key, item]) => [key, fill(item, words, profile)]));
  }
  return value;
}

function mergeInto(target, extra) {
  for (const [key, value] of Object.entries(extra)) {
    if (value !== null && typeof value === 'object' && !Array.isArray(value) && target[key] && typeof target[key] === 'object') {
      mergeInto(target[key], value);
    } else {
      target[key] = value;
    }
  }
  return target;
}

const PLACEMENTS = {
  '3D': { move: { x: 0, y: 0, z: 0 }, rotate: { x: 0, y: 0, z: 0 } },
  flat: { move: { x: 0, y: 0, rotate: 0 } },
};

function defaultObject(entry, words, profile, extra) {
  const object = {
    vid: entry.vid || structure.TEMPLATE_VID,
    type: entry.type,
    name: words.get(['defaults', entry.id, 'name'], profile),
    visible: true,
  };
  if (entry.color) object.color = { color: entry.color };
  Object.assign(object, structuredClone(PLACEMENTS[entry.placement] || {}));
  Object.assign(object, fill(entry.fields, words, profile));
  if (extra && extra[entry.type]) mergeInto(object, structuredClone(extra[entry.type]));
  if (entry.variant !== undefined) object.variant = entry.variant;
  if (entry.menuLabel) object.menuLabel = words.get(['defaults', entry.id, 'menuLabel'], profile);
  return object;
}

function fieldGroups(type, tag) {
  const entry = structure.OBJECT_TYPES.find((candidate) => candidate.type === type);
  const declared = entry.paramsElsewhere && !structure.GERMAN_AND_ENGLISH.includes(tag) ? entry.paramsElsewhere : entry.params;
  if (declared) return [...declared];
  const first = structure.DEFAULTS.find((entry) => entry.type === type);
  return [...Object.keys(PLACEMENTS[first.placement] || {}), ...Object.keys(first.fields)];
}

function objectTypes(types, words, profile) {
  const record = {};
  for (const { type } of structure.OBJECT_TYPES) {
    if (!types.has(type)) continue;
    record[type] = { label: words.get(['objectTypes', type], profile), params: fieldGroups(type, words.tag) };
    if (type === 'fdm') {
      record[structure.PRINTER_SLICER_LABEL] = words.get(['objectTypes', structure.PRINTER_SLICER_LABEL], profile);
    }
  }
  return record;
}

function makerButtons(keys, uploadUrl) {
  return keys.map((key) => {
    const button = structure.MAKER_BUTTONS.find((entry) => entry.key === key);
    const { remoteTarget, ...rest } = button;
    if (button.target !== 'remote') return { ...rest };
    return uploadUrl ? { ...rest, remoteUrl: uploadUrl, remoteTarget } : { ...rest, remoteTarget };
  });
}

function labelRecord(keys, words, profile) {
  return Object.fromEntries(keys.map((key) => [key, words.get(['paramLabels', key], profile)]));
}

function dropdownRecord(fields, words, profile) {
  return Object.fromEntries(fields.map(([field, options]) => [
    field,
    Object.fromEntries(options.map((option) => [option, words.get(['dropdownLabels', field, option], profile)])),
  ]));
}

function menuRecord(section, keys, words, profile) {
  return Object.fromEntries(keys.map((key) => [key, words.get([section, key], profile)]));
}

const PLACEHOLDER = /\{([A-Za-z][A-Za-z0-9]*)\}/g;

function placeholders(text) {
  return [...text.matchAll(PLACEHOLDER)].map((match) => match[1]).sort();
}

// The program's own texts. A text names exactly the values its German text names, so that no
// language loses a name or a reason the page puts in.
function messageRecord(words, profile, german) {
  return Object.fromEntries(Object.entries(structure.MESSAGE_KEYS).map(([section, keys]) => [section, Object.fromEntries(keys.map((key) => {
    const shown = words.get(['messages', section, key], profile);
    const wanted = placeholders(german.get(['messages', section, key], profile));
    if (JSON.stringify(placeholders(shown)) !== JSON.stringify(wanted)) {
      throw new LocaleGenerationError(`${words.tag}: text messages > ${section} > ${key} must name {${wanted.join('}, {')}}`);
    }
    return [key, shown];
  }))]));
}

function profileTypes(categories) {
  return new Set(Object.values(categories).flatMap((types) => types || []));
}

// The sections every profile and the basis file share, for one category table.
function sections({ tag, words, german, profile, categories, optKeys, paramKeys, dropdowns, buttons, extra, uploadUrl }) {
  const types = profileTypes(categories);
  const defaults = structure.DEFAULTS.filter((entry) => types.has(entry.type));
  for (const type of types) {
    if (!defaults.some((entry) => entry.type === type)) {
      throw new LocaleGenerationError(`${tag}: profile ${profile || 'basis'} lists type ${type}, which has no default`);
    }
  }
  const typeLists = {};
  for (const [key, list] of Object.entries(categories)) if (list) typeLists[key] = [...list];
  return {
    mainMenu: menuRecord('mainMenu', structure.MAIN_MENU_KEYS, words, profile),
    optMenu: menuRecord('optMenu', optKeys, words, profile),
    addMenu: {
      categories: Object.keys(categories).map((key) => ({ key, label: words.get(['categories', key], profile) })),
      types: typeLists,
    },
    objectTypes: objectTypes(types, words, profile),
    defaults: defaults.map((entry) => defaultObject(entry, words, profile, extra)),
    paramLabels: labelRecord(paramKeys, words, profile),
    dropdownLabels: dropdownRecord(dropdowns, words, profile),
    makerButtons: makerButtons(buttons, uploadUrl),
    messages: messageRecord(words, profile, german),
  };
}

function orderedCategories(categories) {
  return Object.fromEntries(structure.CATEGORY_KEYS.filter((key) => key in categories).map((key) => [key, categories[key]]));
}

function buildProfile(name, tag, words, german, uploadUrl) {
  const entry = structure.PROFILES[name];
  const offeredEverywhere = !entry.languages;
  const optKeys = structure.AUTO_CENTRE_LANGUAGES.includes(tag)
    ? [...structure.OPT_MENU_KEYS, ...structure.AUTO_CENTRE_KEYS]
    : structure.OPT_MENU_KEYS;
  return {
    profile: name,
    description: words.get(['profiles', name, 'description'], name),
    useCase: words.get(['profiles', name, 'useCase'], name),
    ...sections({
      tag, words, german, profile: name, categories: orderedCategories(entry.categories), optKeys,
      paramKeys: offeredEverywhere ? structure.PARAM_LABEL_KEYS : structure.PARAM_LABEL_KEYS_DETAILED,
      dropdowns: offeredEverywhere ? structure.DROPDOWN_OPTIONS : structure.DROPDOWN_OPTIONS_DETAILED,
      buttons: entry.buttons, extra: entry.defaultsExtra, uploadUrl,
    }),
  };
}

// The per-language superset: every type, default and label of any profile.
function buildBasis(tag, words, german, uploadUrl) {
  const union = (lists) => [...new Set(lists.flat())];
  const dropdowns = [...structure.DROPDOWN_OPTIONS];
  for (const entry of structure.DROPDOWN_OPTIONS_DETAILED) {
    if (!dropdowns.some(([field]) => field === entry[0])) dropdowns.push(entry);
  }
  return sections({
    tag, words, german, categories: orderedCategories(structure.PROFILES[structure.BASIS_PROFILE].categories),
    optKeys: [...structure.OPT_MENU_KEYS, ...structure.AUTO_CENTRE_KEYS],
    paramKeys: union([structure.PARAM_LABEL_KEYS, structure.PARAM_LABEL_KEYS_DETAILED]),
    dropdowns, buttons: structure.MAKER_BUTTONS.map((button) => button.key), uploadUrl,
  });
}

export function checkUploadUrl(uploadUrl) {
  if (!uploadUrl) return null;
  let url;
  try {
    url = new URL(uploadUrl);
  } catch {
    throw new LocaleGenerationError(`upload address ${uploadUrl} is not an absolute address`);
  }
  if (url.protocol !== 'https:' || url.pathname !== structure.UPLOAD_PATH || url.search || url.hash) {
    throw new LocaleGenerationError(`upload address ${uploadUrl} must be https://HOST${structure.UPLOAD_PATH}`);
  }
  return url.href;
}

export function profileFileName(name) {
  return 'locale.' + name + '.json';
}

// Every language of the switch's list needs its table, and a table of another tag would make files
// that no list offers.
function checkLanguages(textTables) {
  const missing = structure.LANGUAGE_TAGS.filter((tag) => !Object.hasOwn(textTables, tag));
  if (missing.length) throw new LocaleGenerationError(`no text table for ${missing.join(', ')}`);
  const unknown = Object.keys(textTables).filter((tag) => !structure.LANGUAGE_TAGS.includes(tag));
  if (unknown.length) throw new LocaleGenerationError(`text tables of unknown languages: ${unknown.join(', ')}`);
}

// All generated files: a map from "tag/file name" to the profile object, languages in list order.
export function generateProfiles(textTables, { uploadUrl } = {}) {
  const checkedUrl = checkUploadUrl(uploadUrl);
  checkLanguages(textTables);
  const files = new Map();
  // The German words, to which every language's texts are held (`messageRecord`).
  const german = new Words(structure.EMBEDDED_LANGUAGE, textTables[structure.EMBEDDED_LANGUAGE]);
  for (const tag of structure.LANGUAGE_TAGS) {
    const table = textTables[tag];
    const words = new Words(tag, table);
    files.set(tag + '/basis.json', buildBasis(tag, words, german, checkedUrl));
    for (const [name, entry] of Object.entries(structure.PROFILES)) {
      if (entry.languages && !entry.languages.includes(tag)) continue;
      files.set(tag + '/' + profileFileName(name), buildProfile(name, tag, words, german, checkedUrl));
    }
    words.checkAllUsed();
  }
  return files;
}

export function embeddedProfileKey() {
  return structure.EMBEDDED_LANGUAGE + '/' + profileFileName(structure.EMBEDDED_PROFILE);
}

// The embedded profile as a script, with the language tag whose file it is (`QUVO3DlocaleJsonTag`):
// the language switch takes it instead of fetching that file again. "<" is written as its JSON
// escape so that no text can close the script element it is inlined into.
export function embeddedScript(files) {
  const profile = files.get(embeddedProfileKey());
  if (!profile) throw new LocaleGenerationError(`no ${embeddedProfileKey()} to embed`);
  return 'window.QUVO3DlocaleJson = ' + JSON.stringify(profile).replace(/</g, '\\u003c') + ';\n' +
    'window.QUVO3DlocaleJsonTag = ' + JSON.stringify(structure.EMBEDDED_LANGUAGE) + ';\n';
}

function writeIfChanged(file, content) {
  if (fs.existsSync(file) && fs.readFileSync(file, 'utf8') === content) return;
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, content);
}

// Writes the files below outDir and removes profile files left there by an earlier build that this
// one no longer makes, so that nothing stale is shipped.
export function writeProfiles(files, outDir) {
  for (const [key, profile] of files) writeIfChanged(path.join(outDir, key), JSON.stringify(profile, null, 2) + '\n');
  if (!fs.existsSync(outDir)) return;
  for (const folder of fs.readdirSync(outDir, { withFileTypes: true })) {
    if (!folder.isDirectory()) continue;
    for (const file of fs.readdirSync(path.join(outDir, folder.name))) {
      const managed = file === 'basis.json' || /^locale\..+\.json$/.test(file);
      if (managed && !files.has(folder.name + '/' + file)) fs.rmSync(path.join(outDir, folder.name, file));
    }
  }
}

function parseArguments(argv) {
  const options = {};
  for (let i = 0; i < argv.length; i += 2) {
    const key = argv[i].replace(/^--/, '');
    if (!['out', 'embedded', 'upload-url'].includes(key)) throw new LocaleGenerationError(`unknown option ${argv[i]}`);
    options[key] = argv[i + 1];
  }
  if (!options.out && !options.embedded) throw new LocaleGenerationError('give --out, --embedded or both');
  return options;
}

if (process.argv[1] && fileURLToPath(import.meta.url) === path.resolve(process.argv[1])) {
  try {
    const options = parseArguments(process.argv.slice(2));
    const files = generateProfiles(await loadTextTables(), { uploadUrl: options['upload-url'] });
    if (options.out) writeProfiles(files, options.out);
    if (options.embedded) {
      // Always written, so that the build sees it newer than its sources.
      fs.mkdirSync(path.dirname(options.embedded), { recursive: true });
      fs.writeFileSync(options.embedded, embeddedScript(files));
    }
  } catch (error) {
    if (!(error instanceof LocaleGenerationError)) throw error;
    console.error('generate-locales: ' + error.message);
    process.exit(1);
  }
}
