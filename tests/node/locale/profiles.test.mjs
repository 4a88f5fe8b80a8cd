// The generated locale profiles as the build places them below the page: the file set of all 29
// languages, the same structure in every language (only texts differ), translated texts in each
// language's own words and script, the counts and type lists of each profile, the maker buttons,
// and the embedded fallback profile. Also the generator's refusals.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { PAGE_DIR, elementText } from '../../support/page.mjs';
import { generateProfiles, loadTextTables, LocaleGenerationError } from '../../../tools/generate-locales.mjs';
import { TECHNICAL_WORDS } from '../../../tools/locale/technical-words.mjs';

const LOCALE_DIR = path.join(PAGE_DIR, 'addons/LANG_switch');
const EVERYWHERE = ['3d-full', 'm1ni', 'slabsmith'];
const GERMAN_AND_ENGLISH = ['3d-kids', '5-axis-milling', 'cnc-both', 'cnc-plates', 'engraving-laser', 'lathe'];
const DEFAULT_COUNTS = {
  '3d-full': 43, m1ni: 38, slabsmith: 32, '3d-kids': 28, '5-axis-milling': 35, 'cnc-both': 16, 'cnc-plates': 13,
  'engraving-laser': 17, lathe: 12, basis: 43,
};
const AUTO_CENTRE_KEYS = ['autoCenterActiveLabel', 'autoCenterActiveOn', 'autoCenterActiveOff'];
const RECORD_TYPES_WITHOUT_COLOUR = ['slicer', 'fdm', 'factory'];

const ALL_TAGS = ['de-de', 'en-en', 'fr-fr', 'es-es', 'it-it', 'pt-pt', 'ca-ca', 'gl-gl', 'nl-nl', 'sv-sv', 'da-da',
  'no-no', 'is-is', 'fi-fi', 'el-el', 'ga-ga', 'cy-cy', 'eu-eu', 'lb-lb', 'zh-zh', 'hi-hi', 'ar-ar', 'bn-bn', 'ru-ru',
  'ur-ur', 'id-id', 'ja-ja', 'sw-sw', 'sk-sk'];
// The German and English files list one more leading field group for these types than the others.
const LONGER_GROUP_LISTS = ['parameter', 'merge2d'];

const languages = fs.readdirSync(LOCALE_DIR).filter((name) => fs.statSync(path.join(LOCALE_DIR, name)).isDirectory()).sort();
const read = (language, file) => JSON.parse(fs.readFileSync(path.join(LOCALE_DIR, language, file), 'utf8'));
const fileOf = (profile) => (profile === 'basis' ? 'basis.json' : `locale.${profile}.json`);
const profilesOf = (language) => (['de-de', 'en-en'].includes(language) ? [...EVERYWHERE, ...GERMAN_AND_ENGLISH] : EVERYWHERE);

// The members whose values are words of a language; every other value must agree across languages.
const TEXT_PATHS = [
  /^description$/, /^useCase$/, /^mainMenu\.[^.]+$/, /^optMenu\.[^.]+$/, /^addMenu\.categories\.\d+\.label$/,
  /^objectTypes\.[^.]+\.label$/, /^objectTypes\.fdm\.slicer$/, /^defaults\.\d+\.(name|menuLabel)$/,
  /^defaults\.\d+\.sendfile\.(buttontext|subtext)$/, /^defaults\.\d+\.text\.content$/, /^paramLabels\.[^>]+$/,
  /^dropdownLabels\.[^>]+>[^>]+$/, /^messages\.[^.]+\.[^.]+$/,
];
function isTextPath(segments) {
  // Label keys contain dots of their own, so those sections join their last segments with ">".
  const [section] = segments;
  const joined = section === 'paramLabels' ? `${section}.${segments.slice(1).join('.')}`
    : section === 'dropdownLabels' ? `${section}.${segments[1]}>${segments.slice(2).join('.')}`
      : segments.join('.');
  return TEXT_PATHS.some((pattern) => pattern.test(joined));
}

function assertSameStructure(a, b, where, segments = []) {
  const at = `${where} at ${segments.join('.') || 'top'}`;
  assert.equal(Array.isArray(a), Array.isArray(b), `${at}: list in one language only`);
  assert.equal(typeof a, typeof b, `${at}: different kinds of value`);
  if (Array.isArray(a)) {
    assert.equal(a.length, b.length, `${at}: lists of different length`);
    a.forEach((item, i) => assertSameStructure(item, b[i], where, [...segments, String(i)]));
  } else if (a !== null && typeof a === 'object') {
    assert.notEqual(b, null, `${at}: null in one language only`);
    assert.deepEqual(Object.keys(a), Object.keys(b), `${at}: different members or order`);
    for (const key of Object.keys(a)) assertSameStructure(a[key], b[key], where, [...segments, key]);
  } else if (!(typeof a === 'string' && isTextPath(segments))) {
    assert.equal(a, b, `${at}: a value that is not a text differs`);
  }
}

function withoutAutoCentre(profile) {
  const copy = structuredClone(profile);
  for (const key of AUTO_CENTRE_KEYS) delete copy.optMenu[key];
  return copy;
}

// A profile of another language in the German and English form of the two longer group lists,
// after checking that its own lists are those without their first group.
function withGermanGroupLists(profile, german, where) {
  const copy = structuredClone(profile);
  for (const type of LONGER_GROUP_LISTS) {
    if (!german.objectTypes[type]) continue;
    assert.deepEqual(copy.objectTypes[type].params, german.objectTypes[type].params.slice(1), `${where}: groups of ${type}`);
    copy.objectTypes[type].params = german.objectTypes[type].params;
  }
  return copy;
}

// Every text of a profile with its place: [place, text] pairs, places joined with ">".
function textsOf(profile) {
  const found = [];
  const walk = (value, segments) => {
    if (typeof value === 'string') {
      if (isTextPath(segments)) found.push([segments.join('>'), value]);
    } else if (value !== null && typeof value === 'object') {
      for (const [key, item] of Object.entries(value)) walk(item, [...segments, key]);
    }
  };
  walk(profile, []);
  return found;
}

function leafTexts(record) {
  return Object.values(record).flatMap((value) => (typeof value === 'string' ? [value] : leafTexts(value)));
}
// Names every language writes alike; equal to the German or English text by right.
const SHARED_WORDS = new Set(leafTexts(TECHNICAL_WORDS));

test('every language folder holds its profiles and nothing else', () => {
  assert.deepEqual(languages, [...ALL_TAGS].sort());
  for (const language of languages) {
    const expected = ['basis.json', ...profilesOf(language).map(fileOf)].sort();
    assert.deepEqual(fs.readdirSync(path.join(LOCALE_DIR, language)).sort(), expected, language);
  }
});

test('a profile has the same structure in every language; only texts differ', () => {
  for (const profile of [...EVERYWHERE, ...GERMAN_AND_ENGLISH, 'basis']) {
    const holders = languages.filter((language) => profile === 'basis' || profilesOf(language).includes(profile));
    const reference = withoutAutoCentre(read('de-de', fileOf(profile)));
    for (const language of holders.filter((name) => name !== 'de-de')) {
      const where = `${language}/${fileOf(profile)}`;
      let own = withoutAutoCentre(read(language, fileOf(profile)));
      if (language !== 'en-en') own = withGermanGroupLists(own, reference, where);
      assertSameStructure(reference, own, where);
    }
  }
});

// Only names and a few words that happen to be spelled alike may match the German or English text
// at the same place; a section left untranslated shows up as far more. The menu entries and
// categories, the first words a user reads, are all the language's own.
test('each other language writes its own words, not German or English ones', () => {
  const [german, english] = ['de-de', 'en-en'].map((tag) => new Map(textsOf(read(tag, 'basis.json'))));
  for (const language of languages.filter((tag) => !['de-de', 'en-en'].includes(tag))) {
    const own = textsOf(read(language, 'basis.json')).filter(([, text]) => !SHARED_WORDS.has(text));
    const borrowed = own.filter(([place, text]) => text === german.get(place) || text === english.get(place));
    assert.ok(borrowed.length <= own.length / 8,
      `${language}: ${borrowed.length} of ${own.length} texts as in German or English: ${borrowed.map(([, text]) => text).join(', ')}`);
    const chrome = borrowed.filter(([place]) => /^(mainMenu|addMenu)>/.test(place));
    assert.deepEqual(chrome, [], `${language}: menu texts as in German or English`);
  }
});

test('languages with a script of their own write every word in it', () => {
  const scripts = {
    'el-el': /\p{Script=Greek}/u, 'ru-ru': /\p{Script=Cyrillic}/u, 'zh-zh': /\p{Script=Han}/u,
    'ja-ja': /[\p{Script=Hiragana}\p{Script=Katakana}\p{Script=Han}]/u, 'hi-hi': /\p{Script=Devanagari}/u,
    'bn-bn': /\p{Script=Bengali}/u, 'ar-ar': /\p{Script=Arabic}/u, 'ur-ur': /\p{Script=Arabic}/u,
  };
  for (const [language, script] of Object.entries(scripts)) {
    for (const profile of [...profilesOf(language), 'basis']) {
      // A text of marks and placeholders alone (a pair of quotation marks) holds no word.
      const foreign = textsOf(read(language, fileOf(profile)))
        .filter(([, text]) => !SHARED_WORDS.has(text) && /\p{L}/u.test(text.replace(/\{[A-Za-z0-9]+\}/g, '')) && !script.test(text));
      assert.deepEqual(foreign, [], `${language}/${profile}: texts without the language's script`);
    }
  }
  // The Japanese files use the kana, not Chinese characters alone.
  assert.match(read('ja-ja', 'locale.m1ni.json').mainMenu.preview, /\p{Script=Katakana}/u);
});

// The page inserts the texts of its own profiles as markup, into elements and attribute values.
test('no text of any language carries markup characters', () => {
  for (const language of languages) {
    for (const profile of [...profilesOf(language), 'basis']) {
      const marked = textsOf(read(language, fileOf(profile))).filter(([, text]) => /[<>&"]/.test(text));
      assert.deepEqual(marked, [], `${language}/${profile}`);
    }
  }
});

test('the auto-centre texts exist in English profiles and in every basis file only', () => {
  for (const language of languages) {
    for (const profile of [...profilesOf(language), 'basis']) {
      const keys = Object.keys(read(language, fileOf(profile)).optMenu);
      const carries = language === 'en-en' || profile === 'basis';
      assert.equal(keys.length, carries ? 42 : 39, `${language}/${profile}`);
      assert.equal(AUTO_CENTRE_KEYS.every((key) => keys.includes(key)), carries, `${language}/${profile}`);
    }
  }
  assert.equal(read('en-en', fileOf('m1ni')).optMenu.autoCenterActiveLabel, 'Center active element:');
});

test('each profile holds the defaults its type lists name, and the counts it should', () => {
  for (const language of languages) {
    for (const profile of [...profilesOf(language), 'basis']) {
      const where = `${language}/${profile}`;
      const data = read(language, fileOf(profile));
      const listed = new Set(Object.values(data.addMenu.types).flat());
      const defaultTypes = new Set(data.defaults.map((entry) => entry.type));
      assert.equal(data.defaults.length, DEFAULT_COUNTS[profile], `${where}: number of defaults`);
      for (const entry of data.defaults) assert.ok(listed.has(entry.type), `${where}: default of unlisted type ${entry.type}`);
      for (const type of listed) assert.ok(defaultTypes.has(type), `${where}: listed type ${type} has no default`);
      for (const key of Object.keys(data.addMenu.types)) {
        assert.ok(data.addMenu.categories.some((category) => category.key === key), `${where}: types of a missing category ${key}`);
      }
      assert.equal(Object.keys(data.mainMenu).length, 8, where);
      assert.equal(Object.keys(data.paramLabels).length, profile === 'basis' ? 131 : 121, where);
      assert.equal(Object.keys(data.dropdownLabels).length, profile === 'basis' ? 18 : 17, where);
      assert.deepEqual(data.makerButtons.map((button) => button.key),
        profile === 'm1ni' ? ['fdm', 'factory'] : ['fdm', 'fraese', 'cncLathe', 'factory'], where);
      for (const type of listed) assert.ok(data.objectTypes[type], `${where}: no objectTypes entry for ${type}`);
    }
  }
  const kids = read('de-de', fileOf('3d-kids'));
  assert.ok(kids.addMenu.categories.some((category) => category.key === 'makers'), 'the kids keep an empty makers category');
  assert.equal(kids.addMenu.types.makers, undefined);
  assert.equal(Object.keys(read('de-de', 'basis.json').objectTypes).length, 39);
});

test('default objects carry template vids, distinct variants and the colours of their kind', () => {
  for (const language of languages) {
    for (const profile of [...profilesOf(language), 'basis']) {
      const where = `${language}/${profile}`;
      const keys = new Set();
      for (const entry of read(language, fileOf(profile)).defaults) {
        const key = entry.type + '|' + (entry.variant ?? '');
        assert.ok(!keys.has(key), `${where}: ${key} twice`);
        keys.add(key);
        const expectedVid = { 'fdm|A1 mini': 'vidTEMPLATE_fdm_A1mini', 'fdm|A2L': 'vidTEMPLATE_fdm_A2L' }[key] || 'vidTEMPLATE';
        assert.equal(entry.vid, expectedVid, `${where}: vid of ${key}`);
        assert.equal(entry.visible, true, `${where}: ${key}`);
        assert.equal(typeof entry.name, 'string', `${where}: name of ${key}`);
        assert.equal('color' in entry, !RECORD_TYPES_WITHOUT_COLOUR.includes(entry.type), `${where}: colour of ${key}`);
        assert.equal(entry.menuLabel === undefined, entry.variant === undefined, `${where}: menu label of ${key}`);
      }
    }
  }
});

test('the remote maker buttons share one upload address, or none in a build without it', () => {
  const addresses = new Set();
  for (const language of languages) {
    for (const profile of [...profilesOf(language), 'basis']) {
      for (const button of read(language, fileOf(profile)).makerButtons) {
        if (button.target === 'remote') addresses.add(button.remoteUrl ?? null);
        else assert.equal(button.urlField, 'sendfile.url');
        assert.equal(button.labelKey, 'makerButton.' + button.key);
      }
    }
  }
  assert.equal(addresses.size, 1, [...addresses].join(', '));
  const [address] = addresses;
  if (address !== null) assert.equal(new URL(address).pathname, '/uploadexternal.php');
});

test('the page embeds the German m1ni profile as its fallback', () => {
  const context = vm.createContext({ window: {} });
  vm.runInContext(elementText('quvo-locale-json'), context);
  const embedded = JSON.parse(JSON.stringify(context.window.QUVO3DlocaleJson));
  assert.deepEqual(embedded, read('de-de', 'locale.m1ni.json'));
  assert.equal(context.window.QUVO3DlocaleJsonTag, 'de-de', 'the tag whose file it is');
  assert.deepEqual(embedded.mainMenu, {
    preview: 'Vorschau', rename: 'Umbenennen', new: 'Neu', open: 'Öffnen', import: 'Import ▶',
    importMerge: 'ZARNI inkludieren', save: 'Speichern', export: 'Export ▶',
  });
  assert.deepEqual(embedded.addMenu.categories.map((category) => category.label),
    ['3D Basis', 'Ändern', 'CNC', 'Gravieren', 'Einfügen', 'Fertigung']);
  assert.deepEqual(embedded.defaults[0], {
    vid: 'vidTEMPLATE', type: 'cube', name: 'Würfel', visible: true, color: { color: '#5ffa05ff' },
    move: { x: 0, y: 0, z: 0 }, rotate: { x: 0, y: 0, z: 0 }, size: { x: 20, y: 30, z: 10, offset: 0 },
  });
  const printer = embedded.defaults.find((entry) => entry.variant === 'A2L');
  assert.equal(printer.printbed.deviceName, '|Bambu Lab A1|Bambu Lab A1 Mini|Bambu Lab H2S|*Bambu Lab A2L');
  assert.deepEqual([printer.printbed.bedWidth, printer.printbed.bedDepth, printer.printbed.maxHeight], [330, 320, 325]);
  const petg = embedded.defaults.find((entry) => entry.type === 'slicer' && entry.variant === 'PETG');
  assert.equal(petg.filament.filament_type, '|PLA|*PETG|TPU|ABS|ASA');
  assert.equal(petg.menuLabel, 'PETG Slicer');
});

test('German profiles that differ in words only where intended', () => {
  const names = (profile) => Object.fromEntries(read('de-de', fileOf(profile)).defaults.map((entry) => [entry.type + (entry.variant ? '|' + entry.variant : ''), entry.name]));
  assert.equal(names('lathe').cncLathe, 'Drehmaschine (CAM)');
  assert.equal(names('3d-full').cncLathe, 'Drehmaschine');
  assert.equal(names('3d-kids').cube, 'Cube');
  assert.equal(names('engraving-laser').merge2d, 'Merge2D');
  assert.equal(names('m1ni').merge2d, '2D-Vereinigung');
  for (const [profile, hull] of [['3d-kids', false], ['lathe', false], ['m1ni', undefined]]) {
    assert.equal(read('de-de', fileOf(profile)).defaults.find((entry) => entry.type === 'merge2d').size.hull, hull, profile);
  }
});

test('the generator refuses missing words, unused words, missing or unknown languages and a wrong upload address', async () => {
  const tables = await loadTextTables();
  const cases = [
    { name: 'a missing word', edit: (german) => delete german.paramLabels['tool.flutes'], message: /de-de: text paramLabels > tool\.flutes is missing/ },
    { name: 'an unused word', edit: (german) => { german.mainMenu.extra = 'Extra'; }, message: /de-de: texts used by no profile: mainMenu > extra/ },
    { name: 'a word that is not a text', edit: (german) => { german.categories.modify = 3; }, message: /categories > modify is not a text/ },
    { name: 'an upload address with another path', options: { uploadUrl: 'https://maker.example/upload.php' }, message: /must be https:\/\/HOST\/uploadexternal\.php/ },
    { name: 'a plain-text upload address', options: { uploadUrl: 'http://maker.example/uploadexternal.php' }, message: /must be https/ },
    { name: 'a language without its table', editTables: (all) => delete all['sw-sw'], message: /no text table for sw-sw/ },
    { name: 'a table of a language the switch does not offer', editTables: (all) => { all['tr-tr'] = all['fr-fr']; },
      message: /text tables of unknown languages: tr-tr/ },
  ];
  for (const c of cases) {
    const edited = structuredClone(tables);
    if (c.edit) c.edit(edited['de-de']);
    if (c.editTables) c.editTables(edited);
    assert.throws(() => generateProfiles(edited, c.options), (error) => error instanceof LocaleGenerationError && c.message.test(error.message), c.name);
  }
  const withAddress = generateProfiles(tables, { uploadUrl: 'https://maker.example/uploadexternal.php' });
  const buttons = withAddress.get('en-en/locale.3d-full.json').makerButtons;
  assert.deepEqual(buttons.filter((button) => button.target === 'remote').map((button) => button.remoteUrl),
    Array(3).fill('https://maker.example/uploadexternal.php'));
  assert.deepEqual(Object.keys(buttons[0]), ['key', 'types', 'icon', 'labelKey', 'target', 'remoteUrl', 'remoteTarget']);
});

test('a table of another language gets the names every language shares, and may not write them itself', async () => {
  const { withTechnicalWords } = await import('../../../tools/locale/technical-words.mjs');
  const joined = withTechnicalWords({ optMenu: { viewLabel: 'Vue :' }, dropdownLabels: { 'thread.standard': { custom: 'Libre' } } });
  assert.equal(joined.optMenu.viewLabel, 'Vue :');
  assert.equal(joined.optMenu.viewMatcap, 'MatCap');
  assert.deepEqual(Object.keys(joined.dropdownLabels['thread.standard']), ['custom', 'M3', 'M4', 'M5', 'M6', 'M8', 'M10', 'M12', 'M16', 'M20']);
  assert.equal(read('fr-fr', 'locale.m1ni.json').dropdownLabels['printbed.deviceName']['Bambu Lab A1 Mini'], 'Bambu Lab A1 Mini');
  assert.throws(() => withTechnicalWords({ defaults: { svg: { name: 'Dessin' } } }), /technical word defaults > svg > name is written by the table itself/);
});
