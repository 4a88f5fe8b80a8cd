// `QUVO3D.menu`: the two menus of the top bar and the document name field. The add menu's body is
// built by `init` from the locale profile: a column of categories and, for each, a list of the
// object types it offers (one item per default of the type, variants included); the pointer on a
// category shows its list, a click on an item adds that object to the open document.
// `toggleDropdown` opens and closes the main menu and the add menu as floating menus; `oninput`
// stores the name typed into the name field. The file commands of the main menu follow in this
// block's other parts.
//
// Menu items carry their type and variant in data attributes and run one fixed statement that reads
// them, so no text of a profile is ever turned into code. Category labels, item labels and icons are
// the profile's own markup (a profile from an address arrives escaped, see the language switch).

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var menu = (QUVO3D.menu = QUVO3D.menu || {});

var call = QUVO3D.utils.callIfFunction;
var esc = QUVO3D.utils.escHtml;

// The category shown when the add menu opens.
var FIRST_CATEGORY = '3d-basis';
var ADD_ITEM_STATEMENT = 'QUVO3D.menu.addObject(this, this.getAttribute(\'data-type\'));';
var ADD_VARIANT_ITEM_STATEMENT = 'QUVO3D.menu.addObject(this, this.getAttribute(\'data-type\'), this.getAttribute(\'data-variant\'));';
var PLACEMENTS = { addmenu: 'below-end', mainmenu: 'below-start' };

menu.activeCategory = null;

function tabDocument(ctx) {
  var tab = ctx ? QUVO3D.utils.getTabFromCtx(ctx) : undefined;
  return tab && tab.file ? tab.file : null;
}

function addMenuSection() {
  var section = call('QUVO3D.ui.localeText', 'addMenu', null);
  return section && typeof section === 'object' ? section : {};
}

function itemsByType() {
  var groups = new Map();
  var items = call('QUVO3D.template.getAddMenuItems');
  (Array.isArray(items) ? items : []).forEach(function (item) {
    if (!groups.has(item.type)) groups.set(item.type, []);
    groups.get(item.type).push(item);
  });
  return groups;
}

function itemHtml(item) {
  var withVariant = item.variant !== undefined && item.variant !== null && item.variant !== '';
  return '<li data-type="' + esc(item.type) + '"' + (withVariant ? ' data-variant="' + esc(item.variant) + '"' : '') +
    ' onclick="' + (withVariant ? ADD_VARIANT_ITEM_STATEMENT : ADD_ITEM_STATEMENT) + '">' +
    (item.icon || '') + item.menuLabel + '</li>';
}

menu.init = function (ctx) {
  menu.activeCategory = null;
  var menubar = ctx && ctx.tabnode ? ctx.tabnode.querySelector('#menubar') : null;
  var body = menubar ? menubar.querySelector('#addmenu-items') : null;
  if (!body) return;
  var section = addMenuSection();
  var categories = Array.isArray(section.categories) ? section.categories : [];
  var types = section.types && typeof section.types === 'object' ? section.types : {};
  var groups = itemsByType();
  var categoryItems = '';
  var lists = '';
  categories.forEach(function (category) {
    if (!category || typeof category !== 'object') return;
    var key = esc(category.key);
    categoryItems += '<li class="addmenu-cat" data-category="' + key + '" ' +
      'onpointerenter="QUVO3D.menu.showCategory(this.getAttribute(\'data-category\'));">' +
      (category.label === undefined || category.label === null ? '' : category.label) + '</li>';
    var listed = Array.isArray(types[category.key]) ? types[category.key] : [];
    var items = '';
    listed.forEach(function (type) {
      (groups.get(type) || []).forEach(function (item) { items += itemHtml(item); });
    });
    lists += '<ul class="addmenu-submenu" data-category="' + key + '" style="display:none;">' + items + '</ul>';
  });
  body.innerHTML = '<div class="addmenu-categories"><ul>' + categoryItems + '</ul></div>' +
    '<div class="addmenu-submenus">' + lists + '</div>';
  showCategoryOnFocus(body);
};

// The keyboard shows a category as the pointer does: when the focus reaches it, or Enter acts on
// it. One listener of the menu's body serves the categories that addons add as well.
function showCategoryOnFocus(body) {
  if (body._showsOnFocus) return;
  body._showsOnFocus = true;
  ['focusin', 'click'].forEach(function (type) {
    body.addEventListener(type, function (event) {
      var category = event.target && event.target.closest ? event.target.closest('.addmenu-cat') : null;
      if (category && body.contains(category)) menu.showCategory(category.getAttribute('data-category'));
    });
  });
}

// The add menu as the keyboard sees it: each category is a menu item that controls its list, and
// the column of categories and each list are arrow groups of their own, so that ↓ and ↑ stay in
// the column they are in; → or Enter on a category moves into its list, ← or Escape in a list
// back to its category (see the keyboard road). Linked as the menu opens, so that the categories
// addons add take part too.
function linkCategories(body) {
  var column = body.querySelector('.addmenu-categories ul');
  if (column) column.setAttribute('data-arrows', '');
  var lists = body.querySelectorAll('.addmenu-submenu');
  Array.prototype.forEach.call(body.querySelectorAll('.addmenu-cat'), function (category, index) {
    var key = category.getAttribute('data-category');
    var list = Array.prototype.find.call(lists, function (candidate) { return candidate.getAttribute('data-category') === key; });
    if (!list) return;
    if (!list.id) list.id = 'addmenu-list-' + index;
    list.setAttribute('data-arrows', '');
    category.setAttribute('aria-haspopup', 'menu');
    category.setAttribute('aria-controls', list.id);
  });
}

function withCategory(selector, key) {
  return Array.prototype.filter.call(document.querySelectorAll(selector), function (element) {
    return element.getAttribute('data-category') === key;
  });
}

menu.showCategory = function (key) {
  if (key === menu.activeCategory) return;
  Array.prototype.forEach.call(document.querySelectorAll('.addmenu-submenu'), function (list) { list.style.display = 'none'; });
  Array.prototype.forEach.call(document.querySelectorAll('.addmenu-cat'), function (item) { item.classList.remove('active'); });
  withCategory('.addmenu-submenu', key).forEach(function (list) { list.style.display = 'block'; });
  withCategory('.addmenu-cat', key).forEach(function (item) { item.classList.add('active'); });
  menu.activeCategory = key;
};

menu.toggleDropdown = function (button, id) {
  var pane = button ? button.closest('.right-pane') : null;
  var element = document.getElementById(id);
  if (!pane || !element || !pane.contains(element)) return;
  if (QUVO3D.utils.closeFloatingMenu(element)) return;
  element.style.display = 'flex';
  if (id === 'addmenu') {
    var body = element.querySelector('#addmenu-items');
    if (body) linkCategories(body);
    menu.showCategory(FIRST_CATEGORY);
  }
  element._floatingHandle = QUVO3D.utils.openFloatingMenu(element, button, {
    placement: PLACEMENTS[id] || 'below-start',
    onClose: function () { element._floatingHandle = null; },
  });
};

// The field is the document's own name when it carries the open document's vid; inside a nested
// project that is the nested one.
menu.oninput = function (field) {
  var ctx = QUVO3D.get(field);
  var documentValue = tabDocument(ctx);
  if (!documentValue) return;
  var vid = field.getAttribute('data-vid');
  var value = field.textContent;
  if (vid === documentValue.vid) {
    documentValue.name = value;
    documentValue.lastmodify = Date.now();
  } else {
    QUVO3D.tabfile.updateobject(ctx, vid, field.getAttribute('data-key'), value);
  }
};

menu.addObject = function (item, type, variant) {
  var ctx = QUVO3D.get(item);
  var documentValue = tabDocument(ctx);
  if (!documentValue) return;
  var object = call('QUVO3D.doc.addObject', documentValue, type, variant, false);
  if (!object) return;
  delete object.variant;
  delete object.menuLabel;
  QUVO3D.tabfile.addobject(ctx, object);
  call('QUVO3D.panel.addobject', item, object);
  call('QUVO3D.panel.object.refreshAllPickers', ctx);
  var addMenu = document.getElementById('addmenu');
  if (addMenu) addMenu.style.display = 'none';
  var app = QUVO3D.utils.getAppFromCtx(ctx);
  var editor = app && app.prozessconnect ? app.prozessconnect.editor : null;
  call(editor && editor.addobject, {
    app: ctx.app, tabid: ctx.tabid, apps: ctx.apps, tabs: ctx.tabs, tabnode: ctx.tabnode, object: object,
  });
};
