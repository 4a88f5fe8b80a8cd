// The program's own texts: every call of the page code that takes one by key names a key of the
// locale structure with the German text of the German table, and every key is taken somewhere; the
// lookup answers the profile's text, else the German one, with the values put in; and the generator
// refuses a language whose text would drop or invent a value.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { REPO_DIR } from '../../support/page.mjs';
import { MESSAGE_KEYS } from '../../../tools/locale/structure.mjs';
import { generateProfiles, loadTextTables, LocaleGenerationError } from '../../../tools/generate-locales.mjs';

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
  const taken = new Set(calls.map((call) => call.key));
  assert.deepEqual(keys.filter((key) => !taken.has(key)), [], 'keys that no page code takes');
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

test('a language whose text drops or invents a value stops the generator with the text\'s path', async () => {
  for (const [name, broken] of [['drops {names}', 'Absents de l’export'], ['invents {count}', 'Absents : {names} ({count})']]) {
    const tables = await loadTextTables();
    tables['fr-fr'].messages.marks.leftOut = broken;
    assert.throws(() => generateProfiles(tables), (error) => error instanceof LocaleGenerationError &&
      /fr-fr: text messages > marks > leftOut must name \{names\}/.test(error.message), name);
  }
});
