// The program's own texts: every call of the page code that takes one by key names a key of the
// locale structure with the German text of the German table, and every key is taken somewhere; the
// lookup answers the profile's text, else the German one, with the values put in; the reasons the
// geometry engine gives for a file it cannot use are the German table's, and the page shows them in
// the user's language; and the generator refuses a language whose text would drop or invent a value.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { REPO_DIR } from '../../support/page.mjs';
import { ENGINE_MESSAGES, MESSAGE_KEYS } from '../../../tools/locale/structure.mjs';
import { generateProfiles, loadTextTables, LocaleGenerationError } from '../../../tools/generate-locales.mjs';
import { loadEngine, pipelineOf } from '../../support/engine.mjs';

const PAGE_SOURCES = path.join(REPO_DIR, 'app/tuvel');
// A call `text('section.name', 'German'` (through QUVO3D.locale.text or a name bound to it), with
// the German text as a literal.
const CALL = /\btext\(\s*'([A-Za-z]+\.[A-Za-z]+)',\s*('(?:[^'\\\n]|\\.)*')/g;

function pageScripts(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const file = path.join(dir, entry.name);
    if (entry.isDirectory()) return entry.name === 'vendor' ? [] : pageScripts(file);
    return entry.name.endsWith('.js') ? [file] : [];
  });
}

function textCalls() {
  return pageScripts(PAGE_SOURCES).flatMap((file) => [...fs.readFileSync(file, 'utf8').matchAll(CALL)].map((match) => ({
    key: match[1], german: vm.runInNewContext(match[2]), where: path.relative(REPO_DIR, file),
  })));
}

test('every text the page takes by key is in the tables, with the German of its call', async () => {
  const { 'de-de': german } = await loadTextTables();
  const keys = Object.entries(MESSAGE_KEYS).flatMap(([section, names]) => names.map((name) => `${section}.${name}`));
  const calls = textCalls();
  for (const call of calls) {
    assert.ok(keys.includes(call.key), `${call.where}: ${call.key} is no key of MESSAGE_KEYS`);
    const [section, name] = call.key.split('.');
    assert.equal(german.messages[section][name], call.german, `${call.where}: the German of ${call.key}`);
  }
  // The engine's reasons are taken by the engine, in German (see below).
  const taken = new Set(calls.map((call) => call.key));
  assert.deepEqual(keys.filter((key) => !taken.has(key) && !key.startsWith(`${ENGINE_MESSAGES}.`)), [], 'keys that no page code takes');
});

test('the lookup answers the profile\'s text, else the German one, with the values put in as text', () => {
  const context = vm.createContext({});
  vm.runInContext(fs.readFileSync(path.join(PAGE_SOURCES, 'blocks/locale/quvo-texts.js'), 'utf8'), context);
  const { locale } = context.QUVO3D;
  const german = 'Im Export fehlen: {names}';
  const cases = [
    ['no profile yet', null, german, 'Im Export fehlen: „A“'],
    ['a profile without the section', { mainMenu: {} }, german, 'Im Export fehlen: „A“'],
    ['a profile with the text', { messages: { marks: { leftOut: 'Missing: {names}' } } }, german, 'Missing: „A“'],
    ['an empty text counts as none', { messages: { marks: { leftOut: '' } } }, german, 'Im Export fehlen: „A“'],
    ['a member of the prototype is no text', { messages: { marks: {} } }, 'x {names}', 'x „A“', 'marks.constructor'],
    ['a value holding a placeholder stays as it is', null, '{names} und {count}', '„{count}“ und 2', 'marks.leftOut', { names: '„{count}“', count: 2 }],
    ['a value that is not given leaves its placeholder', null, '{names}: {reason}', '„A“: {reason}'],
  ];
  for (const [name, data, fallback, expected, key = 'marks.leftOut', values = { names: '„A“' }] of cases) {
    locale.data = data;
    assert.equal(locale.text(key, fallback, values), expected, name);
  }
});

// The lookup of quvo-texts.js in a context of its own, with the embedded German profile and the
// profile of the language `tag` active.
function textsIn(files, tag) {
  const context = vm.createContext({});
  vm.runInContext(fs.readFileSync(path.join(PAGE_SOURCES, 'blocks/locale/quvo-texts.js'), 'utf8'), context);
  context.QUVO3DlocaleJson = files.get('de-de/basis.json');
  context.QUVO3D.locale.data = files.get(`${tag}/basis.json`);
  return context.QUVO3D.locale;
}

test('the engine\'s reasons for an STL it cannot use are the German table\'s, and the page shows them in the user\'s language', async () => {
  const { 'de-de': german, 'en-en': english, 'ja-ja': japanese } = await loadTextTables();
  const engine = await loadEngine({ print: () => {} });
  const base64 = (bytes) => Buffer.from(bytes).toString('base64');
  const triangle = [0, 0, 0, 10, 0, 0, 0, 10, 0];
  const [a, b, c, d] = [[0, 0, 0], [10, 0, 0], [0, 10, 0], [0, 0, 10]];
  const tetrahedron = [[a, c, b], [a, b, d], [b, c, d], [a, d, c]].map((corners) => corners.flat());
  const binary = (count, corners) => {
    const bytes = new Uint8Array(84 + 50 * corners.length);
    const view = new DataView(bytes.buffer);
    view.setUint32(80, count, true);
    corners.forEach((values, t) => values.forEach((value, i) => view.setFloat32(84 + 50 * t + 12 + 4 * i, value, true)));
    return bytes;
  };
  // [file name, content, the engine's reason by key]
  const cases = [
    ['kurz.stl', new Uint8Array(40), 'stlShort'],
    ['abgeschnitten.stl', binary(5, [triangle]), 'stlCut'],
    ['offen.stl', binary(1, [triangle]), 'stlOpen'],
    ['zahlen.stl', binary(4, tetrahedron.map((corners, t) => (t === 0 ? [NaN, ...corners.slice(1)] : corners))), 'stlInvalid'],
    ['', binary(1, [triangle]), 'stlOpen'],
  ];
  const files = generateProfiles(await loadTextTables());
  const [inEnglish, inJapanese, inGerman] = ['en-en', 'ja-ja', 'de-de'].map((tag) => textsIn(files, tag));
  const fill = (text, values) => text.replace(/\{(\w+)\}/g, (whole, name) => values[name]);
  for (const [fileName, content, reason] of cases) {
    const documentValue = {
      objects: [{ vid: 'vidT', name: 'Teil', type: 'polygons', attachmentVids: ['vidS'] }],
      attachments: [{ vid: 'vidS', filetype: 'model/stl', filename: fileName, content: base64(content) }],
    };
    const pipeline = pipelineOf(engine);
    pipeline.build(JSON.stringify(documentValue), 'vidT').delete();
    const failure = pipeline.lastFailure();
    pipeline.delete();
    const written = (table) => `"Teil" (vidT): ${fileName === '' ? table.messages.engine.stlFileUnnamed : fill(table.messages.engine.stlFile, { name: fileName })} ` +
      table.messages.engine[reason];
    assert.equal(failure, written(german), `the engine writes the German table's text for ${fileName || 'a file without a name'}`);
    assert.equal(inEnglish.fromGerman(failure, ENGINE_MESSAGES), written(english));
    assert.equal(inJapanese.fromGerman(failure, ENGINE_MESSAGES), written(japanese));
    assert.equal(inGerman.fromGerman(failure, ENGINE_MESSAGES), failure);
  }
  // A status of the library that has no text of its own, and a text of no engine reason.
  assert.equal(inEnglish.fromGerman('das Netz kann nicht verwendet werden (MergeIndexOutOfBounds)', ENGINE_MESSAGES), 'the mesh cannot be used (MergeIndexOutOfBounds)');
  assert.equal(inEnglish.fromGerman('grid copies: 20000 is more than the limit of 10000', ENGINE_MESSAGES), 'grid copies: 20000 is more than the limit of 10000');
});

test('a language whose text drops or invents a value stops the generator with the text\'s path', async () => {
  for (const [name, broken] of [['drops {names}', 'Absents de l’export'], ['invents {count}', 'Absents : {names} ({count})']]) {
    const tables = await loadTextTables();
    tables['fr-fr'].messages.marks.leftOut = broken;
    assert.throws(() => generateProfiles(tables), (error) => error instanceof LocaleGenerationError &&
      /fr-fr: text messages > marks > leftOut must name \{names\}/.test(error.message), name);
  }
});
