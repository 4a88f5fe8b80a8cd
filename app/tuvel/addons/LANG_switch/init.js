// The language switch addon "LANG_switch". It decides at start which Locale profile the page shows
// (a profile address in the fragment key `locale`, else the language chosen before, the browser's
// languages, English, and last the German profile embedded in the page; a language whose file is
// the embedded profile takes a copy of it instead of fetching it), adds a language entry to
// the main menu, loads another language on request without reloading, and relabels the built page in
// place (`QUVO3D.ui.refreshLocaleLabels`). It also provides the loader of the options panel's locale
// address row (`QUVO3D.ui.loadLocaleFromUrl`).
//
// It hooks in through `QUVO3D.addonHost` by replacing `QUVO3D.locale.load` as soon as the core's
// locale module and fragment store exist (polling every 50 ms for about 30 s), and waits the same
// way for the main menu to add its entry. The language files lie below `addons/LANG_switch/<tag>/`; the profile part of their
// name is the build's.
//
// Addresses from the fragment or typed by the user pass the address guard (same origin, or local
// files for a page opened from a file). A profile fetched from such an address is not one of the
// page's own: its display texts are escaped before it becomes the active profile, so that every
// module that inserts profile texts as markup shows them as text; the relabelling here, which writes
// text anyway, shows them unescaped.

var ADDON_NAME = 'LANG_switch';
// Every 50 ms for about 30 s: the first test and 600 polls.
var POLLS = { intervalMs: 50, maxPolls: 600 };
var ENTRY_ID = 'langswitch-item';
var LOG_PREFIX = '[LANG_switch] ';

// The languages in the order of the list, each with its name in its own language.
var LANGUAGES = [
  ['de-de', 'Deutsch'], ['en-en', 'English'], ['fr-fr', 'Français'], ['es-es', 'Español'], ['it-it', 'Italiano'],
  ['pt-pt', 'Português'], ['ca-ca', 'Català'], ['gl-gl', 'Galego'], ['nl-nl', 'Nederlands'], ['sv-sv', 'Svenska'],
  ['da-da', 'Dansk'], ['no-no', 'Norsk'], ['is-is', 'Íslenska'], ['fi-fi', 'Suomi'], ['el-el', 'Ελληνικά'],
  ['ga-ga', 'Gaeilge'], ['cy-cy', 'Cymraeg'], ['eu-eu', 'Euskara'], ['lb-lb', 'Lëtzebuergesch'], ['zh-zh', '中文'],
  ['hi-hi', 'हिन्दी'], ['ar-ar', 'العربية'], ['bn-bn', 'বাংলা'], ['ru-ru', 'Русский'], ['ur-ur', 'اردو'],
  ['id-id', 'Bahasa Indonesia'], ['ja-ja', '日本語'], ['sw-sw', 'Kiswahili'], ['sk-sk', 'Slovenčina'],
];
var DEFAULT_TAGS = LANGUAGES.map(function (entry) { return entry[0]; });
var DEFAULT_DISPLAY_NAMES = {};
LANGUAGES.forEach(function (entry) { DEFAULT_DISPLAY_NAMES[entry[0]] = entry[1]; });
var ALIASES = { nb: 'no-no', nn: 'no-no' };

var GLOBE_ICON = '<svg width="20" height="20" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.8" ' +
  'stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><circle cx="12" cy="12" r="9"/><path d="M3 12h18"/>' +
  '<path d="M12 3c2.4 2.5 3.6 5.5 3.6 9s-1.2 6.5-3.6 9c-2.4-2.5-3.6-5.5-3.6-9s1.2-6.5 3.6-9z"/></svg>';

// The main-menu entries relabelled by position, then the options panel by selector.
var MAIN_MENU_KEYS = ['preview', 'rename', 'new', 'open', 'import', 'save', 'export'];
var OPTION_TEXTS = [
  ['#opt-reset-row .opt-menu-label', 'resetLabel', 'Zurücksetzen:'],
  ['#opt-reset-row button', 'defaults', 'Defaults'],
  ['#opt-pagecolorsetter-row .opt-menu-label', 'uiColorSetterLabel', 'UI Color Setter:'],
  ['#opt-pagecolorsetter-btn', 'uiColorSetterOff', 'Aus'],
  ['#opt-load-url', 'urlPlaceholder', 'https://...file.zarni', 'placeholder'],
  ['#opt-load-locale-url', 'localeUrlPlaceholder', 'https://...locale.json', 'placeholder'],
  ['#opt-light-rotation-row .opt-menu-label', 'lightMovementLabel', 'Lichtbewegung:'],
  ['#opt-object-order-row .opt-menu-label', 'orderLabel', 'Reihenfolge:'],
  ['#opt-render-mode-row .opt-menu-label', 'viewLabel', 'Ansicht:'],
  ['#opt-camera-rotate-speed-row .opt-menu-label', 'rotationLabel', 'Rotation:'],
  ['#opt-camera-rotate-row .opt-menu-label', 'autoRotateLabel', 'Auto-Rotate:'],
  ['#opt-camera-rotate-btn', 'autoRotateStart', 'Start'],
  ['#opt-theme-row .opt-menu-label', 'designLabel', 'Design:'],
  ['#opt-theme-btn', 'designDark', 'Dunkel'],
  ['#opt-grid-row .opt-menu-label', 'gridLabel', 'Raster:'],
  ['#opt-grid-btn', 'gridToggle', 'An/Aus'],
  ['#opt-fullscreen-row .opt-menu-label', 'fullscreenLabel', 'Vollbild:'],
  ['#opt-fullscreen-btn', 'fullscreenToggle', 'An/Aus'],
  ['#opt-autocenter-row .opt-menu-label', 'autoCenterActiveLabel', 'Aktives Element zentrieren:'],
  ['#opt-autocenter-btn', 'autoCenterActiveOn', 'An'],
  ['#opt-url-row button', 'loadQuvo', 'lade QUVO'],
  ['#opt-locale-url-row button', 'loadMenu', 'lade Menü'],
];
var SELECT_OPTION_TEXTS = [
  ['opt-render-mode', [['matcapauto', 'viewMatcapAuto', 'MatCap Auto'], ['matcap', 'viewMatcap', 'MatCap'],
    ['matcaplight', 'viewMatcapLight', 'MatCap Light'], ['standard', 'viewStandard', 'Einfach'],
    ['wireframe', 'viewWireframe', 'Drahtgitter']]],
  ['opt-light-rotation', [['off', 'lightOff', 'Aus'], ['circular', 'lightCircular', 'Kreisförmig'],
    ['spherical', 'lightSpherical', 'Kugelförmig']]],
  ['opt-object-order', [['newest', 'orderNewest', 'Zuletzt oben'], ['oldest', 'orderOldest', 'Ältestes oben']]],
  ['opt-camera-rotate-speed', [['3', 'rotSlow', 'Wenig'], ['6', 'rotMid', 'Mittel'], ['10', 'rotFast', 'Schnell']]],
];
var ACTION_TEXTS = [
  ['.x-action-btn.delete-btn', 'actionDelete', 'DELETE'],
  ['.x-action-btn.copy-btn', 'actionCopy', 'Copy'],
  ['.x-action-btn.export-stl-btn', 'actionExportStl', 'Export STL'],
  ['.x-action-btn.export-3mf-btn', 'actionExport3mf', 'Export 3MF'],
  ['.x-action-btn.export-svg-btn', 'actionExportSvg', 'Export SVG'],
  ['.x-action-btn.export-step-btn', 'actionExportStep', 'Export STEP'],
];

var registry = (window.QUVO3Daddons = window.QUVO3Daddons || {});

function core() {
  return window.QUVO3D;
}

function callCore(path) {
  var namespace = core();
  return namespace && namespace.utils ? namespace.utils.callIfFunction.apply(null, arguments) : null;
}

function hasOwn(record, key) {
  return record !== null && typeof record === 'object' && Object.prototype.hasOwnProperty.call(record, key);
}

function errorMessage(error) {
  return error && error.message !== undefined ? error.message : String(error);
}

// ---- settings (page globals, read at each use) ----

function supportedTags() {
  var tags = window.QUVO3D_supportedLocaleTags;
  return Array.isArray(tags) ? tags : DEFAULT_TAGS;
}

function isSupported(tag) {
  return typeof tag === 'string' && supportedTags().indexOf(tag) !== -1;
}

function displayName(tag) {
  var names = window.QUVO3D_localeDisplayNames;
  if (names === null || typeof names !== 'object') names = DEFAULT_DISPLAY_NAMES;
  return hasOwn(names, tag) && names[tag] ? String(names[tag]) : null;
}

function textSetting(name, fallback) {
  var value = window[name];
  return typeof value === 'string' && value !== '' ? value : fallback;
}

function profileName() {
  return textSetting('QUVO3D_defaultLocaleProfile', '3d-full');
}

function tagAddress(tag) {
  return textSetting('QUVO3D_langSwitchPath', 'addons/LANG_switch') + '/' + tag + '/locale.' + profileName() + '.json';
}

// ---- the chosen language in local storage; a storage that cannot be used counts as empty ----

function storageKey() {
  return textSetting('QUVO3D_langStorageKey', 'quvo3d.language');
}

function readStoredTag() {
  var value;
  try {
    value = window.localStorage.getItem(storageKey());
  } catch (error) {
    return null;
  }
  return isSupported(value) ? value : null;
}

function storeTag(tag) {
  try {
    window.localStorage.setItem(storageKey(), tag);
  } catch (error) {
    // Without storage the choice lasts as long as the page.
  }
}

function forgetStoredTag() {
  try {
    window.localStorage.removeItem(storageKey());
  } catch (error) {
    // Nothing stored can be forgotten.
  }
}

// ---- the browser's languages ----

function browserCandidates() {
  var navigatorInfo = window.navigator || {};
  var preferences = navigatorInfo.languages && navigatorInfo.languages.length ? navigatorInfo.languages : [navigatorInfo.language];
  var candidates = [];
  function add(candidate) {
    if (candidates.indexOf(candidate) === -1) candidates.push(candidate);
  }
  Array.prototype.forEach.call(preferences, function (preference) {
    if (typeof preference !== 'string' || preference === '') return;
    var candidate = preference.toLowerCase();
    add(candidate);
    var dash = candidate.indexOf('-');
    if (dash > 0) add(candidate.substring(0, dash));
  });
  return candidates;
}

function browserTag() {
  var candidates = browserCandidates();
  for (var i = 0; i < candidates.length; i++) {
    var candidate = candidates[i];
    if (isSupported(candidate)) return candidate;
    if (hasOwn(ALIASES, candidate) && isSupported(ALIASES[candidate])) return ALIASES[candidate];
    if (candidate.indexOf('-') === -1 && isSupported(candidate + '-' + candidate)) return candidate + '-' + candidate;
  }
  return null;
}

// ---- profiles ----

function fetchProfile(address) {
  return Promise.resolve()
    .then(function () { return window.fetch(address); })
    .then(function (response) {
      if (!response.ok) throw new Error('HTTP ' + response.status);
      return response.text();
    })
    .then(function (body) { return JSON.parse(body); });
}

// Whether the profile embedded in the page is the file of `tag` (the build's profile in the embedded
// profile's language), which the page then need not fetch.
function embeddedIsFileOf(tag) {
  var embedded = window.QUVO3DlocaleJson;
  return !!embedded && typeof tag === 'string' && window.QUVO3DlocaleJsonTag === tag && embedded.profile === profileName();
}

// A tag's profile: a copy of the embedded one when it is that tag's file (the active profile is
// never the fallback object itself), else what `fetchFrom` fetches from the tag's address.
function tagProfile(tag, fetchFrom) {
  if (embeddedIsFileOf(tag)) return Promise.resolve(JSON.parse(JSON.stringify(window.QUVO3DlocaleJson)));
  return fetchFrom(tagAddress(tag));
}

var escapedProfiles = new WeakSet();

function escapeTexts(value) {
  if (typeof value === 'string') return core().utils.escHtml(value);
  if (Array.isArray(value)) return value.map(escapeTexts);
  if (value !== null && typeof value === 'object') {
    var copy = {};
    Object.keys(value).forEach(function (key) { copy[key] = escapeTexts(value[key]); });
    return copy;
  }
  return value;
}

// The add menu shows a default's menuLabel (else its name, else its type) as markup; the name
// itself goes into documents, whose texts every reader escapes, so it stays as it is.
function defaultSafeForMarkup(entry) {
  if (entry === null || typeof entry !== 'object' || Array.isArray(entry)) return entry;
  var copy = {};
  Object.keys(entry).forEach(function (key) { copy[key] = entry[key]; });
  var label = entry.menuLabel || entry.name || entry.type;
  if (label === undefined || label === null) return copy;
  var escaped = core().utils.escHtml(label);
  if (entry.menuLabel !== undefined || escaped !== String(label)) copy.menuLabel = escaped;
  return copy;
}

function addMenuSafeForMarkup(addMenu) {
  if (addMenu === null || typeof addMenu !== 'object' || Array.isArray(addMenu)) return addMenu;
  var copy = {};
  Object.keys(addMenu).forEach(function (key) { copy[key] = addMenu[key]; });
  if (Array.isArray(addMenu.categories)) {
    copy.categories = addMenu.categories.map(function (category) {
      if (category === null || typeof category !== 'object') return category;
      var safe = {};
      Object.keys(category).forEach(function (key) {
        safe[key] = key === 'label' ? escapeTexts(category[key]) : category[key];
      });
      return safe;
    });
  }
  return copy;
}

// A copy of a profile from an address whose display texts are escaped. Keys, type names, default
// objects (document data) and maker buttons (settings, not shown) keep their values.
function profileSafeForMarkup(profile) {
  if (profile === null || typeof profile !== 'object' || Array.isArray(profile)) return profile;
  var safe = {};
  Object.keys(profile).forEach(function (key) {
    var value = profile[key];
    if (key === 'defaults') safe[key] = Array.isArray(value) ? value.map(defaultSafeForMarkup) : value;
    else if (key === 'makerButtons') safe[key] = value;
    // The program's own texts are plain text, which their users escape where they go into markup.
    else if (key === 'messages') safe[key] = value;
    else if (key === 'addMenu') safe[key] = addMenuSafeForMarkup(value);
    else safe[key] = escapeTexts(value);
  });
  escapedProfiles.add(safe);
  return safe;
}

function unescapeHtml(text) {
  return text.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&#39;/g, "'").replace(/&amp;/g, '&');
}

function setProfile(profile) {
  core().locale.data = profile;
}

// The guarded address of the fragment key `locale`, or null when it is absent, empty or refused.
function fragmentLocaleAddress() {
  var text = callCore('QUVO3D.hash.get', 'locale');
  if (typeof text !== 'string' || text.trim() === '') return null;
  return core().utils.sanitizeResourceUrl(text);
}

// ---- relabelling ----

// A profile text by dotted path: a missing member or a null value gives the fallback.
function profileText(path, fallback) {
  var locale = core().locale;
  var data = locale && locale.data !== null && locale.data !== undefined ? locale.data : {};
  var node = data;
  var parts = path.split('.');
  for (var i = 0; i < parts.length; i++) {
    if (!hasOwn(node, parts[i])) return fallback;
    node = node[parts[i]];
  }
  if (node === null || node === undefined) return fallback;
  var shown = String(node);
  return escapedProfiles.has(data) ? unescapeHtml(shown) : shown;
}

function lastTextNode(element) {
  for (var node = element.lastChild; node; node = node.previousSibling) {
    if (node.nodeType === 3 && /\S/.test(node.nodeValue)) return node;
  }
  return null;
}

function refreshLocaleLabels() {
  var doc = window.document;
  var items = doc.querySelectorAll('#mainmenu li');
  MAIN_MENU_KEYS.forEach(function (key, position) {
    var label = items[position] && items[position].querySelector('.li-text');
    if (label) label.textContent = profileText('mainMenu.' + key, key);
  });

  OPTION_TEXTS.forEach(function (entry) {
    var element = doc.querySelector(entry[0]);
    if (!element) return;
    var shown = profileText('optMenu.' + entry[1], entry[2]);
    if (entry[3]) element.setAttribute(entry[3], shown);
    else element.textContent = shown;
  });
  // The table holds only the "on" form of the auto-centre button; its text is the one switch there
  // the profile names both forms of, so it keeps saying the state in the new language.
  var centreButton = doc.getElementById('opt-autocenter-btn');
  var ui = core() && core().ui;
  if (centreButton && ui && ui.autoCenterActive === false) centreButton.textContent = profileText('optMenu.autoCenterActiveOff', 'Aus');

  SELECT_OPTION_TEXTS.forEach(function (entry) {
    var select = doc.getElementById(entry[0]);
    if (!select) return;
    entry[1].forEach(function (option) {
      Array.prototype.forEach.call(select.options, function (element) {
        if (element.value === option[0]) element.textContent = profileText('optMenu.' + option[1], option[2]);
      });
    });
  });

  // The program's own texts that markup built at start shows (the top bar's tooltips).
  var locale = core() && core().locale;
  if (locale && typeof locale.relabel === 'function') locale.relabel(doc);

  // Action buttons carry an icon beside their label: only the label's text changes, with the
  // blanks around it.
  ACTION_TEXTS.forEach(function (entry) {
    var shown = profileText('paramLabels.' + entry[1], entry[2]);
    Array.prototype.forEach.call(doc.querySelectorAll(entry[0]), function (element) {
      var node = lastTextNode(element);
      if (!node) return;
      var around = /^(\s*)[\s\S]*?(\s*)$/.exec(node.nodeValue);
      node.nodeValue = around[1] + shown + around[2];
    });
  });
}

// ---- the language entry of the main menu ----

function entryLabel() {
  var record = registry[ADDON_NAME];
  var tag = record.activeTag || readStoredTag() || browserTag();
  return tag && tag.indexOf('de') === 0 ? 'Sprache ▶' : 'Language ▶';
}

function updateEntryLabel() {
  var entry = window.document.getElementById(ENTRY_ID);
  var label = entry && entry.querySelector('.li-text');
  if (label) label.textContent = entryLabel();
}

function appendEntry(list) {
  var doc = window.document;
  if (doc.getElementById(ENTRY_ID)) return;
  var entry = doc.createElement('li');
  entry.id = ENTRY_ID;
  entry.setAttribute('onclick', 'QUVO3Daddons.LANG_switch.openMenu(this);');
  entry.setAttribute('aria-haspopup', 'menu');
  var icon = doc.createElement('span');
  icon.className = 'li-icon';
  icon.innerHTML = GLOBE_ICON;
  var label = doc.createElement('span');
  label.className = 'li-text';
  entry.appendChild(icon);
  entry.appendChild(label);
  list.appendChild(entry);
  updateEntryLabel();
}

function rebuildAddMenu() {
  var namespace = core();
  if (namespace.menu && typeof namespace.menu.init === 'function' && namespace.currentCtx) {
    namespace.menu.init(namespace.currentCtx);
  }
}

// After a language change: the page's texts, the add menu's categories and defaults, the entry.
function relabelPage() {
  refreshLocaleLabels();
  rebuildAddMenu();
  updateEntryLabel();
}

function relabelPageSafely() {
  try {
    relabelPage();
  } catch (error) {
    console.warn(LOG_PREFIX + 'could not relabel the page: ' + errorMessage(error));
  }
}

// ---- the operations ----

// The start chain's steps after the fragment's address: each offers a tag or null.
var START_STEPS = [readStoredTag, browserTag, function () { return isSupported('en-en') ? 'en-en' : null; }];

// A step that fails counts as offering nothing, so the chain always reaches its end; `quiet` keeps
// the warning for the chain itself.
function offeredBy(step, quiet) {
  try {
    return step();
  } catch (error) {
    if (!quiet) console.warn(LOG_PREFIX + 'language lookup failed: ' + errorMessage(error));
    return null;
  }
}

// The start chain's fetches by address, while it has not ended. Its first file is asked for as
// soon as the switch hooks in (`fetchFirstAhead`), while the rest of the page is still being
// parsed, so that start-up, which asks for it only once the whole page has loaded, usually finds it
// there; the chain takes that answer instead of fetching again. A language chosen later is
// fetched afresh.
var startFetches = {};

function startFetch(address) {
  if (!startFetches) return fetchProfile(address);
  if (!hasOwn(startFetches, address)) {
    var fetched = fetchProfile(address);
    // An answer fetched ahead that the chain does not take is no failure anybody waits for.
    fetched.catch(function () {});
    startFetches[address] = fetched;
  }
  return startFetches[address];
}

// The address the start chain asks for first, or null when it asks for none (its first file is
// the embedded profile).
function firstStartAddress() {
  var address = offeredBy(fragmentLocaleAddress, true);
  if (address) return address;
  for (var step = 0; step < START_STEPS.length; step++) {
    var tag = offeredBy(START_STEPS[step], true);
    if (tag) return embeddedIsFileOf(tag) ? null : tagAddress(tag);
  }
  return null;
}

function fetchFirstAhead() {
  var address = firstStartAddress();
  if (address && startFetches) startFetch(address);
}

// The start chain: the fragment's address alone, else the stored tag, the browser tag, English and
// the embedded profile, each tag fetched at most once. The callback runs exactly once.
function startLoader(callback) {
  var record = registry[ADDON_NAME];
  var finished = false;
  function finish() {
    if (finished) return;
    finished = true;
    startFetches = null;
    if (typeof callback === 'function') callback();
  }
  // Start-up waits for this callback, so a fault while taking the profile over must not keep it.
  function adopt(profile, tag) {
    try {
      setProfile(profile);
      if (tag) record.activeTag = tag;
      updateEntryLabel();
    } catch (error) {
      console.warn(LOG_PREFIX + 'could not take the profile over: ' + errorMessage(error));
    }
    finish();
  }
  function lastResort() {
    if (window.QUVO3DlocaleJson) adopt(window.QUVO3DlocaleJson, null);
    else finish();
  }

  var address = offeredBy(fragmentLocaleAddress);
  if (address) {
    startFetch(address).then(profileSafeForMarkup).then(function (profile) { adopt(profile, null); }, lastResort);
    return;
  }

  var tried = [];
  (function tryFrom(step) {
    var tag = null;
    for (; step < START_STEPS.length; step++) {
      tag = offeredBy(START_STEPS[step]);
      if (tag && tried.indexOf(tag) === -1) break;
    }
    if (step >= START_STEPS.length) {
      lastResort();
      return;
    }
    tried.push(tag);
    tagProfile(tag, startFetch).then(function (profile) { adopt(profile, tag); }, function () { tryFrom(step + 1); });
  })(0);
}

function openMenu(anchor) {
  var stored = readStoredTag();
  var escape = core().utils.escHtml;
  var browser = browserTag();
  var browserName = browser ? displayName(browser) : null;
  var items = [{
    key: (stored ? '  ' : '✓ ') + escape('Default' + (browserName ? ' (' + browserName + ')' : '')),
    value: 'QUVO3Daddons.LANG_switch.reset();',
  }];
  supportedTags().forEach(function (tag) {
    items.push({
      key: (tag === stored ? '✓ ' : '  ') + escape(displayName(tag) || tag),
      value: "QUVO3Daddons.LANG_switch.select('" + tag + "');",
    });
  });
  callCore('QUVO3D.ui.dropdown', anchor, [items]);
}

function select(tag) {
  if (!isSupported(tag)) return Promise.resolve();
  var record = registry[ADDON_NAME];
  return tagProfile(tag, fetchProfile).then(function (profile) {
    setProfile(profile);
    record.activeTag = tag;
    storeTag(tag);
    relabelPageSafely();
  }, function (error) {
    console.warn(LOG_PREFIX + 'could not load "' + tag + '": ' + errorMessage(error));
  });
}

function reset() {
  forgetStoredTag();
  registry[ADDON_NAME].activeTag = null;
  callCore('QUVO3D.locale.load', relabelPageSafely);
}

function loadLocaleFromUrl(text) {
  if (typeof text !== 'string' || text.trim() === '') return Promise.resolve();
  var address = core().utils.sanitizeResourceUrl(text);
  if (!address) {
    window.alert('URL nicht erlaubt (nur eigene Domain / lokale Dateien): ' + text);
    return Promise.resolve();
  }
  return fetchProfile(address)
    .then(function (profile) {
      setProfile(profileSafeForMarkup(profile));
      callCore('QUVO3D.hash.set', 'locale', text);
      refreshLocaleLabels();
      rebuildAddMenu();
    })
    .catch(function (error) {
      window.alert('Fehler beim Laden der Locale: ' + errorMessage(error));
    });
}

// ---- hooking in ----

// The options reset also forgets the chosen language; the page keeps it until the next start.
function wrapResetAllOptions(ui) {
  core().addonHost.wrap(ui, 'resetAllOptions', 'langswitch', function (kept) {
    return function () {
      forgetStoredTag();
      return kept.apply(this, arguments);
    };
  });
}

function install() {
  var namespace = core();
  if (!namespace || !namespace.locale) return;
  namespace.locale.load = startLoader;
  fetchFirstAhead();
  var ui = (namespace.ui = namespace.ui || {});
  ui.refreshLocaleLabels = refreshLocaleLabels;
  ui.loadLocaleFromUrl = loadLocaleFromUrl;
  wrapResetAllOptions(ui);
  registry[ADDON_NAME].status = 'ready';
}

function coreReady() {
  var namespace = core();
  return !!namespace && !!namespace.locale && typeof namespace.locale.load === 'function' &&
    !!namespace.hash && typeof namespace.hash.get === 'function';
}

function mainMenuList() {
  return window.document.querySelector('#mainmenu ul');
}

// A second run of this script finds its record and leaves the first run's hooks alone.
if (!registry[ADDON_NAME]) {
  registry[ADDON_NAME] = {
    status: 'loading',
    version: '0.4.0',
    activeTag: null,
    openMenu: openMenu,
    select: select,
    reset: reset,
  };
  var host = core() && core().addonHost;
  if (!host) {
    registry[ADDON_NAME].status = 'no-core';
  } else {
    // At the bound the switch hooks in with what is there; a menu that never came gets no entry.
    host.waitFor(coreReady, POLLS, install, install);
    host.waitFor(mainMenuList, POLLS, function () { appendEntry(mainMenuList()); });
  }
}
