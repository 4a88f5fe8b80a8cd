// The language switch's start chain with stubbed language files, storage, browser languages and
// fragment: which file is adopted, which addresses are fetched (each tag at most once), the tag it
// remembers, the language entry's label, and that start-up's callback runs exactly once.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openSwitch, runLoad, entryLabel, profileFor, tagFile, PAGE_URL } from './switch-window.mjs';

const ALL_TAGS = ['de-de', 'en-en', 'fr-fr', 'es-es', 'it-it', 'pt-pt', 'ca-ca', 'gl-gl', 'nl-nl', 'sv-sv', 'da-da',
  'no-no', 'is-is', 'fi-fi', 'el-el', 'ga-ga', 'cy-cy', 'eu-eu', 'lb-lb', 'zh-zh', 'hi-hi', 'ar-ar', 'bn-bn', 'ru-ru',
  'ur-ur', 'id-id', 'ja-ja', 'sw-sw', 'sk-sk'];
const ALL_LANGUAGES = { QUVO3D_defaultLocaleProfile: 'm1ni', QUVO3D_supportedLocaleTags: ALL_TAGS };
const files = (...tags) => Object.fromEntries(tags.map((tag) => [tagFile(tag), profileFor(tag)]));
const SAME_ORIGIN_PROFILE = 'https://app.local/custom/locale.json';
// The page's own profile as the build embeds it: the m1ni file of German.
const EMBEDDED_GERMAN = { embedded: profileFor('m1ni'), embeddedTag: 'de-de' };

const CASES = [
  { name: 'browser German', languages: ['de-DE', 'de'], files: files('de-de', 'en-en'),
    adopted: 'de-de', activeTag: 'de-de', fetched: [tagFile('de-de')], label: 'Sprache ▶' },
  { name: 'browser en-US then de: en becomes en-en', languages: ['en-US', 'de'], files: files('de-de', 'en-en'),
    adopted: 'en-en', activeTag: 'en-en', fetched: [tagFile('en-en')], label: 'Language ▶' },
  { name: 'the stored tag comes before the browser', stored: 'en-en', languages: ['de-DE'], files: files('de-de', 'en-en'),
    adopted: 'en-en', activeTag: 'en-en', fetched: [tagFile('en-en')], label: 'Language ▶' },
  { name: 'a stored value that is no supported tag is ignored', stored: 'xx-yy', languages: ['de'], files: files('de-de'),
    adopted: 'de-de', activeTag: 'de-de', fetched: [tagFile('de-de')], label: 'Sprache ▶' },
  { name: 'an unsupported browser language falls back to English', languages: ['tr-TR', 'tr'], files: files('de-de', 'en-en'),
    adopted: 'en-en', activeTag: 'en-en', fetched: [tagFile('en-en')], label: 'Language ▶' },
  { name: 'a failing stored tag moves on to the browser tag', stored: 'en-en', languages: ['de'], files: files('de-de'),
    adopted: 'de-de', activeTag: 'de-de', fetched: [tagFile('en-en'), tagFile('de-de')], label: 'Sprache ▶' },
  { name: 'stored German fails, browser tag and English fail: embedded, label follows the stored tag',
    stored: 'de-de', languages: ['fr-FR'], settings: ALL_LANGUAGES, files: {},
    adopted: 'embedded', activeTag: null, fetched: [tagFile('de-de'), tagFile('fr-fr'), tagFile('en-en')], label: 'Sprache ▶' },
  { name: 'a tag tried once is not fetched again', stored: 'en-en', languages: ['en-GB'], files: {},
    adopted: 'embedded', activeTag: null, fetched: [tagFile('en-en')], label: 'Language ▶' },
  { name: 'nb-NO maps to Norwegian', languages: ['nb-NO'], settings: ALL_LANGUAGES, files: files('no-no'),
    adopted: 'no-no', activeTag: 'no-no', fetched: [tagFile('no-no')], label: 'Language ▶' },
  { name: 'nn maps to Norwegian', languages: ['nn'], settings: ALL_LANGUAGES, files: files('no-no'),
    adopted: 'no-no', activeTag: 'no-no', fetched: [tagFile('no-no')], label: 'Language ▶' },
  { name: 'pt-BR loads pt-pt', languages: ['pt-BR'], settings: ALL_LANGUAGES, files: files('pt-pt'),
    adopted: 'pt-pt', activeTag: 'pt-pt', fetched: [tagFile('pt-pt')], label: 'Language ▶' },
  { name: 'without a tag list of the build every language is offered', languages: ['fr-CA', 'en'], files: files('fr-fr'),
    adopted: 'fr-fr', activeTag: 'fr-fr', fetched: [tagFile('fr-fr')], label: 'Language ▶' },
  { name: 'a build\'s own tag list narrows the offer', languages: ['fr-FR', 'fr'], files: files('fr-fr', 'en-en'),
    settings: { QUVO3D_defaultLocaleProfile: 'm1ni', QUVO3D_supportedLocaleTags: ['de-de', 'en-en'] },
    adopted: 'en-en', activeTag: 'en-en', fetched: [tagFile('en-en')], label: 'Language ▶' },
  { name: 'the build\'s folder and profile settings form the address', languages: ['de'],
    settings: { QUVO3D_langSwitchPath: 'lang', QUVO3D_defaultLocaleProfile: 'lathe' },
    files: { 'lang/de-de/locale.lathe.json': profileFor('de-de') },
    adopted: 'de-de', activeTag: 'de-de', fetched: ['lang/de-de/locale.lathe.json'], label: 'Sprache ▶' },
  { name: 'without a profile setting the full profile is loaded', languages: ['de'], settings: {},
    files: { [tagFile('de-de', '3d-full')]: profileFor('de-de') },
    adopted: 'de-de', activeTag: 'de-de', fetched: [tagFile('de-de', '3d-full')], label: 'Sprache ▶' },
  { name: 'a file answered by the page itself fails to parse and counts as missing', languages: ['de'],
    files: { [tagFile('de-de')]: '<!DOCTYPE html><html></html>', ...files('en-en') },
    adopted: 'en-en', activeTag: 'en-en', fetched: [tagFile('de-de'), tagFile('en-en')], label: 'Language ▶' },
  { name: 'a network error counts as missing', languages: ['de'], files: { [tagFile('de-de')]: new Error('offline') },
    adopted: 'embedded', activeTag: null, fetched: [tagFile('de-de'), tagFile('en-en')], label: 'Sprache ▶' },
  { name: 'a storage that cannot be read counts as empty', storageFails: true, languages: ['en'], files: files('en-en'),
    adopted: 'en-en', activeTag: 'en-en', fetched: [tagFile('en-en')], label: 'Language ▶' },
  { name: 'an empty supported list tries no tag', languages: ['de'], settings: { QUVO3D_supportedLocaleTags: [] },
    files: files('de-de'), adopted: 'embedded', activeTag: null, fetched: [], label: 'Language ▶' },
  { name: 'without an embedded profile a total failure still calls back', languages: ['de'], files: {}, embedded: null,
    adopted: null, activeTag: null, fetched: [tagFile('de-de'), tagFile('en-en')], label: 'Sprache ▶' },
  { name: 'a fragment address of the own origin is loaded alone', stored: 'en-en', fragment: { locale: 'custom/locale.json' },
    files: { [SAME_ORIGIN_PROFILE]: profileFor('address'), ...files('en-en') },
    adopted: 'address', activeTag: null, fetched: [SAME_ORIGIN_PROFILE], label: 'Language ▶' },
  { name: 'a missing fragment address goes straight to the embedded profile', stored: 'en-en',
    fragment: { locale: 'custom/locale.json' }, files: files('en-en'),
    adopted: 'embedded', activeTag: null, fetched: [SAME_ORIGIN_PROFILE], label: 'Language ▶' },
  { name: 'a fragment address of another origin is ignored without a message', stored: 'en-en',
    fragment: { locale: 'https://elsewhere.example/locale.json' }, files: files('en-en'),
    adopted: 'en-en', activeTag: 'en-en', fetched: [tagFile('en-en')], label: 'Language ▶' },
  { name: 'the embedded profile is the chosen language\'s file: it is taken, nothing is fetched', languages: ['de'],
    ...EMBEDDED_GERMAN, files: files('de-de'), adopted: 'm1ni', activeTag: 'de-de', fetched: [], label: 'Sprache ▶' },
  { name: 'another language than the embedded one is fetched', languages: ['en'], ...EMBEDDED_GERMAN,
    files: files('en-en'), adopted: 'en-en', activeTag: 'en-en', fetched: [tagFile('en-en')], label: 'Language ▶' },
  { name: 'the embedded language in another profile than the build\'s is fetched', languages: ['de'], ...EMBEDDED_GERMAN,
    settings: { QUVO3D_defaultLocaleProfile: 'lathe' }, files: { [tagFile('de-de', 'lathe')]: profileFor('de-de') },
    adopted: 'de-de', activeTag: 'de-de', fetched: [tagFile('de-de', 'lathe')], label: 'Sprache ▶' },
  { name: 'a fragment address is fetched even when the embedded profile is the browser language\'s file',
    fragment: { locale: 'custom/locale.json' }, ...EMBEDDED_GERMAN, files: { [SAME_ORIGIN_PROFILE]: profileFor('address') },
    adopted: 'address', activeTag: null, fetched: [SAME_ORIGIN_PROFILE], label: 'Sprache ▶' },
  { name: 'an empty fragment key counts as no address', fragment: { locale: '' }, languages: ['de'], files: files('de-de'),
    adopted: 'de-de', activeTag: 'de-de', fetched: [tagFile('de-de')], label: 'Sprache ▶' },
];

test('the start chain picks the first file that loads', async (t) => {
  for (const c of CASES) {
    await t.test(c.name, async () => {
      const { window, fetched, record } = await openSwitch(c);
      try {
        assert.equal(record.status, 'ready');
        assert.equal(await runLoad(window), 1, 'the callback runs exactly once');
        const data = window.QUVO3D.locale.data;
        assert.equal(data === null ? null : data.profile, c.adopted);
        assert.equal(record.activeTag, c.activeTag);
        assert.deepEqual([...fetched], c.fetched);
        assert.equal(entryLabel(window), c.label);
        assert.deepEqual([...window.alerts], []);
      } finally {
        window.close();
      }
    });
  }
});

// Waits until the condition holds, however slowly a loaded machine runs the switch's poll timer.
async function eventually(condition) {
  for (let i = 0; i < 500 && !condition(); i++) await new Promise((resolve) => setTimeout(resolve, 20));
  return condition();
}

test('the start chain waits for the fragment store and installs when it appears', async () => {
  const { window, record } = await openSwitch({ withHash: false });
  try {
    const coreLoad = window.QUVO3D.locale.load;
    await new Promise((resolve) => setTimeout(resolve, 120));
    assert.equal(record.status, 'loading');
    assert.equal(window.QUVO3D.locale.load, coreLoad, 'the core loader stays until the store exists');
    window.QUVO3D.hash = { get: () => null, set() {} };
    assert.ok(await eventually(() => record.status === 'ready'), 'the switch installs at a later poll');
    assert.notEqual(window.QUVO3D.locale.load, coreLoad);
  } finally {
    window.close();
  }
});

test('the fragment address is resolved against the page', async () => {
  const { window, fetched } = await openSwitch({ fragment: { locale: ' ./custom/locale.json ' }, files: { [SAME_ORIGIN_PROFILE]: profileFor('address') } });
  try {
    await runLoad(window);
    assert.deepEqual([...fetched], [new URL('custom/locale.json', PAGE_URL).href]);
  } finally {
    window.close();
  }
});

test('faults inside the chain still call start-up back exactly once', async (t) => {
  const cases = [
    { name: 'the fragment store throws', breakIt: (window) => { window.QUVO3D.hash.get = () => { throw new Error('broken store'); }; }, adopted: 'de-de' },
    { name: 'taking the profile over throws', breakIt: (window) => { window.document.getElementById = () => { throw new Error('broken page'); }; }, adopted: 'de-de' },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const { window } = await openSwitch({ languages: ['de'], files: files('de-de') });
      try {
        c.breakIt(window);
        assert.equal(await runLoad(window), 1);
        assert.equal(window.QUVO3D.locale.data.profile, c.adopted);
        assert.ok(window.warnings.some((text) => text.startsWith('[LANG_switch] ')), 'the fault is reported on the console');
      } finally {
        window.close();
      }
    });
  }
});

test('the first file is asked for as the switch hooks in; start-up takes that answer, a later choice fetches afresh', async () => {
  const { window, fetched, record } = await openSwitch({ languages: ['de'], files: files('de-de', 'en-en') });
  try {
    assert.deepEqual(fetched, [tagFile('de-de')], 'asked for before start-up loads the profile');
    assert.equal(await runLoad(window), 1);
    assert.deepEqual(fetched, [tagFile('de-de')], 'start-up asks no second time');
    assert.equal(record.activeTag, 'de-de');
    await record.select('de-de');
    assert.deepEqual(fetched, [tagFile('de-de'), tagFile('de-de')]);
  } finally {
    window.close();
  }
});

test('the embedded profile taken for its language is a copy, and choosing that language again fetches nothing', async () => {
  const { window, fetched, record } = await openSwitch({ languages: ['en'], ...EMBEDDED_GERMAN, files: files('en-en') });
  try {
    assert.equal(await runLoad(window), 1);
    await record.select('de-de');
    assert.deepEqual(fetched, [tagFile('en-en')]);
    assert.equal(record.activeTag, 'de-de');
    const data = window.QUVO3D.locale.data;
    assert.equal(JSON.stringify(data), JSON.stringify(window.QUVO3DlocaleJson));
    assert.notEqual(data, window.QUVO3DlocaleJson, 'the fallback stays apart from the active profile');
  } finally {
    window.close();
  }
});
