// The project cache "UI_appcache": snapshots of the project in local storage, reused as building
// blocks in other projects. The export menu's entry "App Cache" stores a snapshot of the root
// project; the add menu's last category "Cache" lists the snapshots by name, and a click on one
// inserts its objects and attachments, under fresh vids, into the document that is open (inside a
// nested project the nested one, so that the view and the panel show what was inserted). A press
// held for two seconds arms an entry (red); a later click on it deletes it. The click that ends the
// arming press itself does nothing, so that letting go never deletes.
//
// It waits for the menus of the page core and wraps three of them: the export menu (its entry), the
// add menu's build (the category comes back after every rebuild, a change of language included) and
// the menu opening (the list is read from storage at every opening). Entry items are built as
// elements whose id lies in a data attribute and whose name is text; their handlers are functions,
// so no stored id or name ever becomes markup or code.

var ADDON_NAME = 'UI_appcache';
var LOG_PREFIX = '[' + ADDON_NAME + '] ';
var CATEGORY = 'appcache';
var CATEGORY_STATEMENT = "QUVO3D.menu.showCategory(this.getAttribute('data-category'));";
var SAVE_STATEMENT = 'QUVO3Daddons.UI_appcache.saveCurrent();';
var HOLD_MS = 2000;
// Every 10 ms: the first check and 100 more.
var POLLS = { intervalMs: 10, maxPolls: 100 };

var registry = (window.QUVO3Daddons = window.QUVO3Daddons || {});
if (registry[ADDON_NAME]) return;
var record = (registry[ADDON_NAME] = { status: 'loading', version: '0.1.0' });
if (!window.QUVO3D || !window.QUVO3D.addonHost) {
  record.status = 'no-core';
  return;
}

var storage = {
  getItem: function (key) { return window.localStorage.getItem(key); },
  setItem: function (key, value) { window.localStorage.setItem(key, value); },
};

function core() {
  return window.QUVO3D;
}

function cache() {
  return core().appCache;
}

function info(text) {
  core().log.info(LOG_PREFIX + text);
}

function messageOf(error) {
  return error && error.message !== undefined ? error.message : String(error);
}

function storageFailed(error) {
  window.alert('App Cache: Speichern fehlgeschlagen (' + messageOf(error) + ').');
}

function entries() {
  return cache().loadEntries(storage, cache().storageKey(window));
}

// Throws when the storage refuses.
function store(list) {
  cache().storeEntries(storage, cache().storageKey(window), list);
}

function rootProject() {
  var quvo = core();
  var root = quvo.utils.callIfFunction(quvo.docnav && quvo.docnav.getRootFile);
  if (root) return root;
  var tab = quvo.tabs ? quvo.tabs.tab1 : null;
  return tab && tab.file ? tab.file : null;
}

function contextOf(element) {
  var quvo = core();
  return (typeof quvo.get === 'function' ? quvo.get(element) : null) || quvo.currentCtx || null;
}

// The document open in the element's tab: inside a nested project the nested one.
function openDocument(ctx) {
  var quvo = core();
  var tab = ctx ? quvo.utils.getTabFromCtx(ctx) : null;
  if (tab && tab.file) return tab.file;
  return quvo.tabs && quvo.tabs.tab1 && quvo.tabs.tab1.file ? quvo.tabs.tab1.file : null;
}

// ---- the category and its list ----

function submenu() {
  var body = document.getElementById('addmenu-items');
  return body ? body.querySelector('.addmenu-submenu[data-category="' + CATEGORY + '"]') : null;
}

function placeholderItem() {
  var item = document.createElement('li');
  item.textContent = '-';
  item.setAttribute('style', 'opacity:0.5;cursor:default;');
  return item;
}

function entryItem(entry) {
  var item = document.createElement('li');
  var id = String(entry.id);
  item.setAttribute('data-cache-id', id);
  item.textContent = cache().entryName(entry);
  item._appcacheTimer = null;
  item.addEventListener('contextmenu', function (event) { event.preventDefault(); });
  item.addEventListener('pointerdown', function () { pressStart(item); });
  ['pointerup', 'pointerleave', 'pointercancel'].forEach(function (name) {
    item.addEventListener(name, function () { pressEnd(item); });
  });
  item.addEventListener('click', function () { itemClick(item, item.getAttribute('data-cache-id')); });
  return item;
}

function renderCacheList() {
  var list = submenu();
  if (!list) return;
  list.textContent = '';
  var stored = entries();
  if (stored.length === 0) list.appendChild(placeholderItem());
  stored.forEach(function (entry) { list.appendChild(entryItem(entry)); });
}

function ensureCacheCategory() {
  var body = document.getElementById('addmenu-items');
  if (!body || body.querySelector('.addmenu-cat[data-category="' + CATEGORY + '"]')) return;
  var categories = body.querySelector('.addmenu-categories ul');
  var lists = body.querySelector('.addmenu-submenus');
  if (!categories || !lists) return;
  var category = document.createElement('li');
  category.className = 'addmenu-cat';
  category.setAttribute('data-category', CATEGORY);
  category.setAttribute('onpointerenter', CATEGORY_STATEMENT);
  category.textContent = 'Cache';
  categories.appendChild(category);
  var list = document.createElement('ul');
  list.className = 'addmenu-submenu';
  list.setAttribute('data-category', CATEGORY);
  list.style.display = 'none';
  lists.appendChild(list);
  renderCacheList();
}

// ---- saving, inserting, deleting ----

function saveCurrent() {
  var root = rootProject();
  if (!root) return;
  var entry = cache().makeEntry(root, Date.now());
  var list = entries();
  list.push(entry);
  try {
    store(list);
  } catch (error) {
    storageFailed(error);
    return;
  }
  var objects = Array.isArray(entry.file.objects) ? entry.file.objects.length : 0;
  info('gespeichert: "' + entry.name + '" (' + objects + ' Objekte)');
  renderCacheList();
}

function insert(element, id) {
  var entry = cache().findEntry(entries(), id);
  if (!entry) return;
  var ctx = contextOf(element);
  var target = openDocument(ctx);
  if (!target) return;
  cache().insertInto(target, entry, Date.now());
  var quvo = core();
  var call = quvo.utils.callIfFunction;
  call(quvo.threem && quvo.threem.clear);
  call(quvo.csg && quvo.csg.generateAll, target);
  if (ctx) call(quvo.panel && quvo.panel.init, ctx);
  call(quvo.panel && quvo.panel.object && quvo.panel.object.refreshAllPickers, ctx || document.body);
  var addMenu = document.getElementById('addmenu');
  if (addMenu) addMenu.style.display = 'none';
  info('eingefuegt: "' + cache().entryName(entry) + '"');
}

function remove(id) {
  var list = entries();
  var kept = cache().withoutEntry(list, id);
  if (kept.length !== list.length) {
    try {
      store(kept);
      info('geloescht: ' + id);
    } catch (error) {
      storageFailed(error);
    }
  }
  renderCacheList();
}

// ---- the long press ----

function disarm(item) {
  delete item.dataset.armed;
  item.style.background = '';
  item.style.color = '';
}

function pressStart(element) {
  pressEnd(element);
  // A new press: whatever the last one armed may now be deleted by its click.
  element._appcacheArming = false;
  element._appcacheTimer = window.setTimeout(function () {
    element._appcacheTimer = null;
    element.dataset.armed = '1';
    element.style.background = '#a00';
    element.style.color = '#fff';
    element._appcacheArming = true;
  }, HOLD_MS);
}

function pressEnd(element) {
  if (element._appcacheTimer) window.clearTimeout(element._appcacheTimer);
  element._appcacheTimer = null;
}

function itemClick(element, id) {
  if (element._appcacheArming) {
    // The click that ends the press which armed the entry.
    element._appcacheArming = false;
    return;
  }
  if (element.dataset.armed === '1') {
    remove(id);
    return;
  }
  var list = submenu();
  if (list) {
    Array.prototype.forEach.call(list.querySelectorAll('li[data-cache-id]'), function (item) {
      if (item !== element) disarm(item);
    });
  }
  insert(element, id);
}

record.saveCurrent = saveCurrent;
record.insert = insert;
record.pressStart = pressStart;
record.pressEnd = pressEnd;
record.itemClick = itemClick;

// ---- hooking in ----

function coreReady() {
  var quvo = core();
  return !!quvo.menu && !!quvo.ui && !!quvo.utils && !!quvo.addonHost && !!quvo.appCache && !!quvo.merge;
}

function install() {
  var quvo = core();
  var host = quvo.addonHost;
  host.extendMenu(quvo.menu, 'exportMenu', { name: ADDON_NAME, shortName: 'appcache' }, function () {
    return [{ key: 'App Cache', value: SAVE_STATEMENT }];
  });
  host.wrap(quvo.menu, 'init', 'appcache', function (kept) {
    return function () {
      var result = kept.apply(this, arguments);
      ensureCacheCategory();
      return result;
    };
  });
  host.wrap(quvo.menu, 'toggleDropdown', 'appcache', function (kept) {
    return function (button, id) {
      if (id === 'addmenu') {
        try {
          ensureCacheCategory();
          renderCacheList();
        } catch (error) {
          console.error(LOG_PREFIX + 'Liste nicht lesbar:', error);
        }
      }
      return kept.apply(this, arguments);
    };
  });
  record.status = 'ready';
  core().log.debug(LOG_PREFIX + 'ready (Export-Menue + Add-Menue-Kategorie "Cache")');
}

core().addonHost.waitFor(coreReady, POLLS, install);
