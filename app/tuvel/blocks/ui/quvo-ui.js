// The UI shell's small services on `QUVO3D.ui`: the locale text lookup (`localeText`), the general
// list menu (`dropdown`), the file chooser (`chooseFile`), the desktop test (`isdestop`), renaming
// the document in place (`toggleRename`) and the footer link's clicks. The layout itself is written
// by `QUVO3D.ui.init` (quvo-ui-layout.js, joined into this block).
//
// The list menu runs each entry's statement as the click handler of its item. A statement is page
// code and is only ever set as the handler itself, never pasted into markup, so its text cannot
// break out into the menu; callers that need values from a document or a file pass a function (run
// with the item as `this`) or keep those values in data attributes, and build no statement from them.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var ui = (QUVO3D.ui = QUVO3D.ui || {});

// The maker's site opens on a single click of the footer link, the second page on a double click.
var MAKER_SITE_ADDRESS = 'https://zentrovalis.example/';
var SECOND_PAGE_ADDRESS = 'https://zentrovalis.example/zarni3d/';
// A single click waits this long, so that a double click can still take its place.
var SINGLE_CLICK_DELAY_MS = 500;

var MOBILE_AGENT = /Android|webOS|iPhone|iPad|iPod|BlackBerry|IEMobile|Opera Mini/i;
var NARROW_WINDOW_PX = 1024;

function hasOwn(record, key) {
  return record !== null && typeof record === 'object' && Object.prototype.hasOwnProperty.call(record, key);
}

// The text at a dotted path of the active profile; a missing segment or a null value gives the
// fallback, every other value (the empty text included) is the answer.
ui.localeText = function (path, fallback) {
  var locale = QUVO3D.locale;
  var node = locale && locale.data !== null && locale.data !== undefined ? locale.data : {};
  var parts = String(path).split('.');
  for (var i = 0; i < parts.length; i++) {
    if (!hasOwn(node, parts[i])) return fallback;
    node = node[parts[i]];
  }
  return node === null || node === undefined ? fallback : node;
};

// ---- the general list menu ----

function entryParts(entry) {
  if (typeof entry === 'string') return { html: entry, action: entry };
  if (entry === null || typeof entry !== 'object') return { html: '', action: '' };
  var html = entry.key !== undefined ? entry.key : entry.text;
  var action = entry.value !== undefined ? entry.value : entry.action;
  return { html: html === undefined || html === null ? '' : String(html), action: action };
}

function listElement(doc, entries) {
  var list = doc.createElement('ul');
  entries.forEach(function (entry) {
    var parts = entryParts(entry);
    var item = doc.createElement('li');
    item.innerHTML = parts.html;
    if (typeof parts.action === 'function') {
      item.addEventListener('click', function (event) { parts.action.call(item, event); });
    } else if (typeof parts.action === 'string' && parts.action !== '') {
      item.setAttribute('onclick', parts.action);
    }
    list.appendChild(item);
  });
  return list;
}

function fillMenu(menu, lists) {
  if (typeof lists === 'string') {
    menu.innerHTML = lists;
    return;
  }
  menu.innerHTML = '';
  var entries = Array.isArray(lists) ? lists : [];
  var groups = Array.isArray(entries[0]) ? entries : [entries];
  groups.forEach(function (group) {
    menu.appendChild(listElement(menu.ownerDocument, Array.isArray(group) ? group : []));
  });
}

// Opens the menu at the anchor, or only closes it when it is open, whatever the anchor.
ui.dropdown = function (anchor, lists) {
  var menu = document.getElementById('wydropdown');
  if (!menu) return;
  if (QUVO3D.utils.closeFloatingMenu(menu)) return;
  fillMenu(menu, lists);
  menu.style.display = 'block';
  menu._floatingHandle = QUVO3D.utils.openFloatingMenu(menu, anchor, {
    placement: 'below-start',
    onClose: function () { menu._floatingHandle = null; },
  });
  // Without an anchor there is nowhere to show it.
  if (!menu._floatingHandle) menu.style.display = 'none';
};

// ---- desktop test ----

// Read afresh on every call, so that inputs built after a resize across the limit follow it.
// The chooser's input lives until its choice has been handled: a chooser that is still open keeps it.
var openChooser = null;

// Opens a file chooser for the accepted extensions; `onFile` gets the first chosen file. Choosing
// none does nothing.
ui.chooseFile = function (accept, onFile) {
  var input = document.createElement('input');
  input.type = 'file';
  input.accept = accept;
  input.addEventListener('change', function () {
    if (openChooser === input) openChooser = null;
    var file = input.files && input.files[0];
    if (file) onFile(file);
  });
  openChooser = input;
  input.click();
};

ui.isdestop = function () {
  var browser = window.navigator || {};
  if (MOBILE_AGENT.test(String(browser.userAgent || '')) || MOBILE_AGENT.test(String(browser.vendor || ''))) return false;
  if (window.innerWidth > NARROW_WINDOW_PX) return true;
  if ('ontouchstart' in window || browser.maxTouchPoints > 0) return false;
  return !(typeof window.matchMedia === 'function' && window.matchMedia('(any-pointer: coarse)').matches);
};

// ---- renaming the document ----

ui.toggleRename = function () {
  var field = document.getElementById('appBrand');
  if (!field) return;
  if (field.contentEditable === 'true') {
    field.contentEditable = 'false';
    return;
  }
  field.contentEditable = 'true';
  field.focus();
  var range = document.createRange();
  range.selectNodeContents(field);
  range.collapse(false);
  var selection = window.getSelection();
  selection.removeAllRanges();
  selection.addRange(range);
};

// Enter and Escape end the editing of the name instead of breaking the line; the focus goes back
// to the main menu's button, from which the renaming started.
ui.renameKey = function (field, event) {
  if (!field || field.contentEditable !== 'true' || (event.key !== 'Enter' && event.key !== 'Escape')) return;
  event.preventDefault();
  ui.toggleRename();
  var menuButton = document.querySelector('#menubar .icon-btn');
  if (menuButton) menuButton.focus();
};

// ---- the footer link ----

var pendingSingleClick = 0;

function openElsewhere(address) {
  window.open(address, '_blank', 'noopener');
}

ui.panelLinkClick = function (event) {
  if (event && event.detail > 1) return;
  window.clearTimeout(pendingSingleClick);
  pendingSingleClick = window.setTimeout(function () {
    pendingSingleClick = 0;
    openElsewhere(MAKER_SITE_ADDRESS);
  }, SINGLE_CLICK_DELAY_MS);
};

ui.panelLinkDblClick = function (event) {
  if (event) event.preventDefault();
  window.clearTimeout(pendingSingleClick);
  pendingSingleClick = 0;
  openElsewhere(SECOND_PAGE_ADDRESS);
};
