// The language switch's operations in a jsdom window: choosing and resetting a language, the
// language list, the options reset wrapper, the locale address loader with its safe handling of
// foreign texts, and the relabelling of the options panel and object actions.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { PAGE_DIR, plain } from '../../support/page.mjs';
import { openSwitch, runLoad, entryLabel, profileFor, tagFile, settle, ADDON_SOURCE, MAIN_MENU } from './switch-window.mjs';

const SHIPPED = fs.readdirSync(path.join(PAGE_DIR, 'addons/LANG_switch')).sort();

async function withSwitch(options, body) {
  const context = await openSwitch(options);
  try {
    await body(context);
  } finally {
    context.window.close();
  }
}

function stubMenuModule(window) {
  window.menuInits = [];
  window.QUVO3D.currentCtx = { tabid: 'tab1' };
  window.QUVO3D.menu = { init: (ctx) => window.menuInits.push(ctx) };
}

test('choosing a language loads, stores, relabels and rebuilds the add menu', async () => {
  const files = { [tagFile('en-en')]: { mainMenu: { preview: 'Preview', rename: 'Rename' } }, [tagFile('de-de')]: profileFor('de-de') };
  await withSwitch({ files, languages: ['de'] }, async ({ window, record, fetched }) => {
    await runLoad(window);
    stubMenuModule(window);
    await record.select('en-en');
    assert.equal(window.QUVO3D.locale.data.mainMenu.preview, 'Preview');
    assert.equal(record.activeTag, 'en-en');
    assert.equal(window.localStorage.getItem('quvo3d.language'), 'en-en');
    const labels = [...window.document.querySelectorAll('#mainmenu li .li-text')].map((node) => node.textContent);
    assert.deepEqual(labels, ['Preview', 'Rename', 'new', 'open', 'import', 'save', 'export', 'Language ▶']);
    assert.equal(window.menuInits.length, 1);
    assert.equal(window.menuInits[0], window.QUVO3D.currentCtx);

    fetched.length = 0;
    await record.select('tr-tr');
    assert.deepEqual([...fetched], [], 'an unsupported tag does nothing');
    assert.equal(record.activeTag, 'en-en');
  });
});

test('a language that fails to load only warns', async () => {
  await withSwitch({ files: { [tagFile('de-de')]: profileFor('de-de') }, languages: ['de'] }, async ({ window, record }) => {
    await runLoad(window);
    stubMenuModule(window);
    const before = window.QUVO3D.locale.data;
    await record.select('en-en');
    assert.deepEqual([...window.warnings], ['[LANG_switch] could not load "en-en": HTTP 404']);
    assert.equal(window.QUVO3D.locale.data, before);
    assert.equal(record.activeTag, 'de-de');
    assert.equal(window.localStorage.getItem('quvo3d.language'), null);
    assert.equal(window.menuInits.length, 0);
  });
});

test('reset forgets the choice and loads by the start rules again', async () => {
  const files = { [tagFile('de-de')]: profileFor('de-de'), [tagFile('en-en')]: profileFor('en-en') };
  await withSwitch({ files, stored: 'en-en', languages: ['de'] }, async ({ window, record }) => {
    await runLoad(window);
    assert.equal(record.activeTag, 'en-en');
    stubMenuModule(window);
    record.reset();
    await settle();
    assert.equal(window.localStorage.getItem('quvo3d.language'), null);
    assert.equal(window.QUVO3D.locale.data.profile, 'de-de');
    assert.equal(record.activeTag, 'de-de');
    assert.equal(entryLabel(window), 'Sprache ▶');
    assert.equal(window.menuInits.length, 1);
    assert.equal(window.document.querySelector('#mainmenu li .li-text').textContent, 'preview:de-de');
  });
});

const LANGUAGE_LIST = [
  ['de-de', 'Deutsch'], ['en-en', 'English'], ['fr-fr', 'Français'], ['es-es', 'Español'], ['it-it', 'Italiano'],
  ['pt-pt', 'Português'], ['ca-ca', 'Català'], ['gl-gl', 'Galego'], ['nl-nl', 'Nederlands'], ['sv-sv', 'Svenska'],
  ['da-da', 'Dansk'], ['no-no', 'Norsk'], ['is-is', 'Íslenska'], ['fi-fi', 'Suomi'], ['el-el', 'Ελληνικά'],
  ['ga-ga', 'Gaeilge'], ['cy-cy', 'Cymraeg'], ['eu-eu', 'Euskara'], ['lb-lb', 'Lëtzebuergesch'], ['zh-zh', '中文'],
  ['hi-hi', 'हिन्दी'], ['ar-ar', 'العربية'], ['bn-bn', 'বাংলা'], ['ru-ru', 'Русский'], ['ur-ur', 'اردو'],
  ['id-id', 'Bahasa Indonesia'], ['ja-ja', '日本語'], ['sw-sw', 'Kiswahili'], ['sk-sk', 'Slovenčina'],
];

test('the language list ticks the stored tag and offers every language in order', async () => {
  const cases = [
    { name: 'nothing stored, English browser', stored: undefined, languages: ['en-US'],
      keys: ['✓ Default (English)', '  Deutsch', '  English', '  Français'] },
    { name: 'German stored', stored: 'de-de', languages: ['en-US'], keys: ['  Default (English)', '✓ Deutsch', '  English', '  Français'] },
    { name: 'Japanese browser, French stored', stored: 'fr-fr', languages: ['ja-JP'],
      keys: ['  Default (日本語)', '  Deutsch', '  English', '✓ Français'] },
    { name: 'no browser tag', stored: undefined, languages: ['tr-TR'], keys: ['✓ Default', '  Deutsch', '  English', '  Français'] },
  ];
  for (const c of cases) {
    await withSwitch(c, async ({ window, record }) => {
      const calls = [];
      window.QUVO3D.ui.dropdown = (anchor, lists) => calls.push({ anchor, lists: plain(lists) });
      const anchor = window.document.getElementById('langswitch-item');
      record.openMenu(anchor);
      assert.equal(calls.length, 1, c.name);
      assert.equal(calls[0].anchor, anchor);
      const [group] = calls[0].lists;
      assert.deepEqual(group.slice(0, 4).map((item) => item.key), c.keys, c.name);
      assert.deepEqual(group.map((item) => item.value), ['QUVO3Daddons.LANG_switch.reset();',
        ...LANGUAGE_LIST.map(([tag]) => `QUVO3Daddons.LANG_switch.select('${tag}');`)]);
      assert.deepEqual(group.slice(1).map((item) => item.key.slice(2)), LANGUAGE_LIST.map(([, name]) => name));
    });
  }
  // The list names exactly the languages whose files the build generates.
  await withSwitch({}, async ({ window, record }) => {
    let group;
    window.QUVO3D.ui.dropdown = (anchor, lists) => { group = plain(lists)[0]; };
    record.openMenu(null);
    assert.deepEqual(group.slice(1).map((item) => /select\('(.*)'\)/.exec(item.value)[1]).sort(), SHIPPED);
  });
});

test('the language entry goes after the entries already in the menu', async () => {
  const body = MAIN_MENU.replace('</ul>', '<li id="cache-entry"><span class="li-text">Cache</span></li></ul>');
  await withSwitch({ body }, async ({ window }) => {
    const items = [...window.document.querySelectorAll('#mainmenu li')];
    assert.equal(items.length, 9);
    assert.equal(items[7].id, 'cache-entry');
    assert.equal(items[8].id, 'langswitch-item');
    assert.equal(items[8].getAttribute('onclick'), 'QUVO3Daddons.LANG_switch.openMenu(this);');
    assert.ok(items[8].querySelector('.li-icon svg'), 'the entry has its globe icon');
  });
  // A menu that appears later is still found.
  await withSwitch({ body: '' }, async ({ window }) => {
    window.document.body.insertAdjacentHTML('afterbegin', MAIN_MENU);
    await new Promise((resolve) => setTimeout(resolve, 80));
    assert.equal(window.document.querySelectorAll('#langswitch-item').length, 1);
  });
});

test('the options reset forgets the stored tag through one wrapper, even when the script runs twice', async () => {
  const beforeAddon = (window) => {
    window.resetCalls = [];
    window.QUVO3D.ui = { resetAllOptions(...args) { window.resetCalls.push(args); return 'reset done'; } };
  };
  await withSwitch({ stored: 'en-en', beforeAddon }, async ({ window, record }) => {
    const wrapper = window.QUVO3D.ui.resetAllOptions;
    assert.equal(wrapper._langswitchWrapped, true);
    window.eval(ADDON_SOURCE);
    assert.equal(window.QUVO3D.ui.resetAllOptions, wrapper, 'a second run wraps nothing again');
    assert.equal(window.QUVO3Daddons.LANG_switch, record, 'and keeps the first record');
    assert.equal(window.QUVO3D.ui.resetAllOptions('a', 2), 'reset done');
    assert.deepEqual(plain(window.resetCalls), [['a', 2]]);
    assert.equal(window.localStorage.getItem('quvo3d.language'), null);
    assert.equal(window.QUVO3D.locale.data, null, 'the language on screen is not reloaded');
  });
});

test('the locale address loader', async (t) => {
  const address = 'https://app.local/mine/locale.json';
  const cases = [
    { name: 'an empty text does nothing', text: '  ', alerts: [], fetched: [] },
    { name: 'another origin is refused', text: 'https://elsewhere.example/locale.json',
      alerts: ['URL nicht erlaubt (nur eigene Domain / lokale Dateien): https://elsewhere.example/locale.json'], fetched: [] },
    { name: 'a missing file', text: 'mine/missing.json', alerts: ['Fehler beim Laden der Locale: HTTP 404'],
      fetched: ['https://app.local/mine/missing.json'] },
    { name: 'a file that is no JSON', text: 'mine/locale.json', files: { [address]: 'not json' },
      alerts: [/^Fehler beim Laden der Locale: /], fetched: [address] },
    { name: 'a profile of the own origin', text: 'mine/locale.json', files: { [address]: { mainMenu: { preview: 'Vista' } } },
      alerts: [], fetched: [address], preview: 'Vista', fragment: 'mine/locale.json' },
  ];
  for (const c of cases) {
    await t.test(c.name, () => withSwitch({ files: c.files, stored: 'de-de' }, async ({ window, record, fetched, fragment }) => {
      stubMenuModule(window);
      // What the start chain asked for ahead is not the loader's.
      fetched.length = 0;
      await window.QUVO3D.ui.loadLocaleFromUrl(c.text);
      assert.equal(window.alerts.length, c.alerts.length);
      c.alerts.forEach((expected, i) => (expected instanceof RegExp ? assert.match(window.alerts[i], expected) : assert.equal(window.alerts[i], expected)));
      assert.deepEqual([...fetched], c.fetched);
      assert.equal(fragment.locale, c.fragment);
      if (c.preview) {
        assert.equal(window.document.querySelector('#mainmenu li .li-text').textContent, c.preview);
        assert.equal(window.menuInits.length, 1);
      }
      assert.equal(record.activeTag, null);
      assert.equal(window.localStorage.getItem('quvo3d.language'), 'de-de');
    }));
  }
});

test('texts of a profile from an address reach the page as text, never as markup', async () => {
  const hostile = '<img src=x onerror="window.hacked=1">';
  const profile = {
    mainMenu: { preview: hostile, rename: 'A & B' },
    addMenu: { categories: [{ key: 'cat', label: hostile }], types: { cat: ['cube'] } },
    paramLabels: { actionDelete: hostile },
    dropdownLabels: { mirror: { x: hostile } },
    defaults: [
      { vid: 'vidTEMPLATE', type: 'cube', name: hostile, visible: true },
      { vid: 'vidTEMPLATE', type: 'sphere', name: 'Ball', visible: true, variant: 'big', menuLabel: hostile },
    ],
    makerButtons: [{ key: 'fdm', target: 'remote', remoteUrl: 'https://app.local/uploadexternal.php?a=1&b=2' }],
  };
  const escaped = '&lt;img src=x onerror=&quot;window.hacked=1&quot;&gt;';
  const files = { 'https://app.local/p.json': profile };
  for (const way of ['fragment', 'options row']) {
    const fragment = way === 'fragment' ? { locale: 'p.json' } : {};
    await withSwitch({ files, fragment }, async ({ window }) => {
      if (way === 'fragment') await runLoad(window);
      else await window.QUVO3D.ui.loadLocaleFromUrl('p.json');
      const data = window.QUVO3D.locale.data;
      assert.equal(data.mainMenu.preview, escaped, way);
      assert.equal(data.addMenu.categories[0].label, escaped);
      assert.deepEqual(plain(data.addMenu.types), { cat: ['cube'] });
      assert.equal(data.dropdownLabels.mirror.x, escaped);
      assert.equal(data.defaults[0].name, hostile, 'document data keeps its text');
      assert.equal(data.defaults[0].menuLabel, escaped, 'the add menu label shown as markup is escaped');
      assert.equal(data.defaults[1].menuLabel, escaped);
      assert.equal(data.makerButtons[0].remoteUrl, 'https://app.local/uploadexternal.php?a=1&b=2');
      window.QUVO3D.ui.refreshLocaleLabels();
      const labels = [...window.document.querySelectorAll('#mainmenu li .li-text')].map((node) => node.textContent);
      assert.deepEqual(labels.slice(0, 2), [hostile, 'A & B'], 'relabelling shows the texts as they were written');
      assert.equal(window.document.querySelector('#mainmenu img'), null);
      assert.equal(window.hacked, undefined);
    });
  }
  // The page's own language files are trusted as they are.
  await withSwitch({ files: { [tagFile('de-de')]: { mainMenu: { rename: 'A &amp; B' } } }, languages: ['de'] }, async ({ window }) => {
    await runLoad(window);
    assert.equal(window.QUVO3D.locale.data.mainMenu.rename, 'A &amp; B');
  });
});

const OPTIONS_PANEL = `
  <div id="opt-reset-row"><span class="opt-menu-label">x</span><button>x</button></div>
  <div id="opt-pagecolorsetter-row"><span class="opt-menu-label">x</span><button id="opt-pagecolorsetter-btn">An</button></div>
  <div id="opt-url-row"><input id="opt-load-url"><button>x</button></div>
  <div id="opt-locale-url-row"><input id="opt-load-locale-url"><button>x</button></div>
  <div id="opt-render-mode-row"><span class="opt-menu-label">x</span>
    <select id="opt-render-mode"><option value="matcapauto">x</option><option value="wireframe">x</option></select></div>
  <div id="opt-camera-rotate-speed-row"><span class="opt-menu-label">x</span>
    <select id="opt-camera-rotate-speed"><option value="3">x</option><option value="6">x</option></select></div>
  <div id="opt-autocenter-row"><span class="opt-menu-label">x</span><button id="opt-autocenter-btn">Aus</button></div>
  <div id="opt-theme-row"><span class="opt-menu-label">x</span><button id="opt-theme-btn">Grau</button></div>
  <a class="x-action-btn delete-btn"><svg></svg> Löschen </a>
  <a class="x-action-btn export-stl-btn"><svg></svg>Export STL<span class="badge"></span></a>`;

test('relabelling the options panel and object actions, with the fallbacks of a sparse profile', async () => {
  const english = {
    optMenu: { resetLabel: 'Reset:', defaults: 'Defaults', uiColorSetterOff: 'Off', urlPlaceholder: 'https://...file',
      viewMatcapAuto: 'MatCap Auto', viewWireframe: 'Wireframe', rotSlow: 'Slow', autoCenterActiveOn: 'On', designDark: 'Dark',
      loadMenu: 'Load menu' },
    paramLabels: { actionDelete: 'Delete', actionExportStl: 'STL export' },
  };
  await withSwitch({ body: MAIN_MENU + OPTIONS_PANEL, files: { [tagFile('en-en')]: english }, languages: ['en'] }, async ({ window }) => {
    await runLoad(window);
    window.QUVO3D.ui.refreshLocaleLabels();
    const $ = (selector) => window.document.querySelector(selector);
    const text = (selector) => $(selector).textContent;
    assert.equal(text('#opt-reset-row .opt-menu-label'), 'Reset:');
    assert.equal(text('#opt-pagecolorsetter-row .opt-menu-label'), 'UI Color Setter:', 'fallback');
    assert.equal(text('#opt-pagecolorsetter-btn'), 'Off', 'the state button takes its first-build text');
    assert.equal($('#opt-load-url').getAttribute('placeholder'), 'https://...file');
    assert.equal($('#opt-load-locale-url').getAttribute('placeholder'), 'https://...locale.json', 'fallback');
    assert.equal(text('#opt-url-row button'), 'lade QUVO', 'fallback');
    assert.equal(text('#opt-locale-url-row button'), 'Load menu');
    assert.deepEqual([...$('#opt-render-mode').options].map((o) => o.textContent), ['MatCap Auto', 'Wireframe']);
    assert.deepEqual([...$('#opt-camera-rotate-speed').options].map((o) => o.textContent), ['Slow', 'Mittel']);
    assert.equal(text('#opt-autocenter-row .opt-menu-label'), 'Aktives Element zentrieren:', 'fallback');
    assert.equal(text('#opt-autocenter-btn'), 'On');
    assert.equal(text('#opt-theme-btn'), 'Dark');
    const remove = $('.delete-btn');
    assert.equal(remove.textContent, ' Delete ');
    assert.ok(remove.querySelector('svg'), 'icons stay');
    assert.equal($('.export-stl-btn').textContent, 'STL export');
    assert.ok($('.export-stl-btn .badge'));
    const labels = [...window.document.querySelectorAll('#mainmenu li .li-text')].map((node) => node.textContent);
    assert.deepEqual(labels.slice(0, 7), ['preview', 'rename', 'new', 'open', 'import', 'save', 'export'], 'bare keys as fallbacks');
  });
});

test('the core locale module finds defaults by type and variant', async () => {
  const profile = JSON.parse(fs.readFileSync(path.join(PAGE_DIR, 'addons/LANG_switch/de-de/locale.m1ni.json'), 'utf8'));
  await withSwitch({ embedded: profile, beforeAddon: (window) => {
    const locale = window.QUVO3D.locale;
    window.before = { defaults: locale.getDefaults().length, lookup: locale.getDefaultForType('cube') };
    let calls = 0;
    locale.load(() => { calls++; });
    window.coreCalls = calls;
  } }, async ({ window }) => {
    assert.deepEqual(plain(window.before), { defaults: 0, lookup: null }, 'nothing before a profile is loaded');
    assert.equal(window.coreCalls, 1);
    const locale = window.QUVO3D.locale;
    assert.equal(locale.getDefaults().length, 38);
    const cases = [
      [['fdm'], 'vidTEMPLATE'], [['fdm', null], 'vidTEMPLATE'], [['fdm', ''], 'vidTEMPLATE'],
      [['fdm', 'A2L'], 'vidTEMPLATE_fdm_A2L'], [['fdm', 'A1 mini'], 'vidTEMPLATE_fdm_A1mini'],
      [['slicer', 'PETG'], 'vidTEMPLATE'], [['slicer', 'ABS'], null], [['drillbit'], null], [['nothing'], null],
    ];
    for (const [args, vid] of cases) {
      const found = locale.getDefaultForType(...args);
      assert.equal(found === null ? null : found.vid, vid, args.join(', '));
      if (found && args[1]) assert.equal(found.variant, args[1]);
    }
    assert.equal(locale.getDefaultForType('slicer').variant, 'PLA', 'without a variant the first default of the type');
  });
});
