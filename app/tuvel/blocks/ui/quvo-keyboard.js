// The keyboard road of the page's own controls, in one place for every module. The markup only
// says what an element is (a `role`, a `tabindex`, a `data-arrows` group); this block gives it its
// keys, with listeners on the document that serve rows and menus built at any time:
//
// - Enter and Space act on an element with a button-like role that is not a native control, as a
//   click does. When that click rebuilt or hid the element, the focus goes to its new form (found
//   by the ids and data attributes of it and its ancestors), else to the nearest survivor, else back
//   to the button of the menu it was in, so that a keyboard user keeps their place.
// - Inside a `data-arrows` group (menus, toolbars, pickers, keypads) the arrow keys move the focus to
//   the nearest item in their direction, Home and End to the first and last item; a menu's list goes
//   round. A group is one stop of the Tab order: the item last focused in it keeps the tab stop, the
//   others leave it.
// - A menu item with `aria-haspopup` opens its submenu on → as on Enter, and the focus moves into
//   it: a floating menu opened at the item, or the list its `aria-controls` names (the add menu's
//   categories). ← in a submenu, and Escape in a list that an item controls, go back to that item,
//   closing a floating submenu; Escape in a floating menu closes that menu alone (see
//   `openFloatingMenu`), so that the focus steps back one level at a time.
// - Floating menus report their opening and closing here: a menu opened from the keyboard takes the
//   focus on its first item (or its chosen one); a menu that closes while it holds the focus gives
//   it back to the control that opened it; focus that moves on elsewhere (Tab) closes the menu.
// - `keepsKeys (target, key)` says whether the focused element keeps a key for itself: form controls
//   and editable text keep every key, a group's items and a tree's items (the object list, see the
//   panel) keep the arrows. Page-wide shortcuts (the 2D editor's nudge) act only when it answers
//   false.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var keyboard = (QUVO3D.keyboard = QUVO3D.keyboard || {});

var ACTING_ROLES = ['button', 'menuitem', 'menuitemcheckbox', 'menuitemradio', 'option', 'radio', 'switch', 'tab', 'link'];
var NATIVE_CONTROLS = ['BUTTON', 'INPUT', 'SELECT', 'TEXTAREA', 'SUMMARY'];
// The data attributes that name an element among its kind: with its ancestors' ids they find its
// new form after a rebuild.
var IDENTITY_ATTRIBUTES = ['data-vid', 'data-sub', 'data-key', 'data-chosenuid', 'data-cutuid', 'data-index', 'data-icon',
  'data-axis', 'data-category', 'data-type', 'data-step', 'data-maker-key', 'data-resolution', 'data-keypad-key'];
var ARROWS = {
  ArrowUp: { dx: 0, dy: -1 }, ArrowDown: { dx: 0, dy: 1 }, ArrowLeft: { dx: -1, dy: 0 }, ArrowRight: { dx: 1, dy: 0 },
};
var FOCUSABLE = '[tabindex], button, a[href], input, select, textarea, [contenteditable="true"]';
// A step across the arrow's direction costs this much more than one along it, so the arrows keep
// to the row or column they started in.
var CROSS_WEIGHT = 3;

// The way the user last worked the page: a menu opened by a key takes the focus, one opened by the
// pointer leaves it where it is.
var lastInputWasKey = false;
// Open floating menus, newest last: { menu, anchor, handle }.
var openMenus = [];

function isElement(node) {
  return Boolean(node) && node.nodeType === 1;
}

function roleOf(element) {
  return isElement(element) ? String(element.getAttribute('role') || '') : '';
}

function isShown(element) {
  if (!isElement(element) || !element.isConnected || element.getClientRects().length === 0) return false;
  return window.getComputedStyle(element).visibility !== 'hidden';
}

function isTextEntry(element) {
  if (!isElement(element)) return false;
  if (element.isContentEditable || element.getAttribute('role') === 'textbox') return true;
  if (element.tagName === 'TEXTAREA' || element.tagName === 'SELECT') return true;
  return element.tagName === 'INPUT' && element.type !== 'hidden';
}

function isActing(element) {
  if (!isElement(element) || NATIVE_CONTROLS.indexOf(element.tagName) !== -1 || element.isContentEditable) return false;
  // A link with an address follows it on Enter by itself.
  if (element.tagName === 'A' && element.hasAttribute('href')) return false;
  if (element.getAttribute('aria-disabled') === 'true') return false;
  return ACTING_ROLES.indexOf(roleOf(element)) !== -1;
}

function groupOf(element) {
  return isElement(element) && element.parentElement ? element.parentElement.closest('[data-arrows]') : null;
}

function isFocusable(element) {
  if (!isElement(element) || element.disabled) return false;
  return element.matches(FOCUSABLE) && isShown(element);
}

// The items of a group: its focusable elements that no inner group claims, form fields left out
// (they keep their arrows and their own tab stop).
function groupItems(group) {
  return Array.prototype.filter.call(group.querySelectorAll('[tabindex], button, a[href]'), function (element) {
    return groupOf(element) === group && !isTextEntry(element) && !element.disabled && isShown(element);
  });
}

keyboard.keepsKeys = function (target, key) {
  if (!isElement(target)) return false;
  if (isTextEntry(target)) return true;
  if (!Object.prototype.hasOwnProperty.call(ARROWS, key)) return false;
  return groupOf(target) !== null || roleOf(target) === 'treeitem';
};

// ---- Tab stops of the groups ----

function takeTabStop(group, item) {
  groupItems(group).forEach(function (other) {
    if (other !== item) other.setAttribute('tabindex', '-1');
  });
  item.setAttribute('tabindex', '0');
}

document.addEventListener('focusin', function (event) {
  var target = event.target;
  var group = groupOf(target);
  if (group && !isTextEntry(target)) takeTabStop(group, target);
});

// ---- the arrows ----

function centre(rect) {
  return { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 };
}

// The item whose centre lies beyond the current item's edge in the arrow's direction, nearest by
// the distance along the arrow plus the weighted distance across it.
function nearestItem(items, current, arrow) {
  var from = current.getBoundingClientRect();
  var start = centre(from);
  var best = null;
  var bestScore = Infinity;
  items.forEach(function (item) {
    if (item === current) return;
    var rect = item.getBoundingClientRect();
    var point = centre(rect);
    var along = arrow.dx !== 0 ? (point.x - start.x) * arrow.dx : (point.y - start.y) * arrow.dy;
    var across = arrow.dx !== 0 ? Math.abs(point.y - start.y) : Math.abs(point.x - start.x);
    var half = arrow.dx !== 0 ? from.width / 2 : from.height / 2;
    if (along < half) return;
    var score = along + CROSS_WEIGHT * across;
    if (score < bestScore) {
      bestScore = score;
      best = item;
    }
  });
  return best;
}

function isMenuList(group) {
  return menuAnchors.has(group) || roleOf(group) === 'menu';
}

function moveInGroup(event) {
  var target = event.target;
  var group = groupOf(target);
  if (!group || isTextEntry(target)) return false;
  if (event.key === 'ArrowRight' && opensSubmenu(target)) {
    openSubmenu(target);
    return true;
  }
  if (event.key === 'ArrowLeft' && leaveSubmenu(target)) return true;
  var items = groupItems(group);
  if (items.length === 0) return false;
  var next = null;
  if (event.key === 'Home') next = items[0];
  else if (event.key === 'End') next = items[items.length - 1];
  else if (items.indexOf(target) !== -1) next = nearestItem(items, target, ARROWS[event.key]);
  // A menu's list goes round: down from its last entry is its first.
  if (!next && isMenuList(group) && ARROWS[event.key] && ARROWS[event.key].dy !== 0) {
    next = ARROWS[event.key].dy > 0 ? items[0] : items[items.length - 1];
  }
  if (!next) return false;
  next.focus();
  return true;
}

// ---- acting on Enter and Space ----

function cssValue(text) {
  return '"' + String(text).replace(/["\\]/g, '\\$&') + '"';
}

// Selectors of the element and its ancestors, from the nearest id inwards; each step names one
// element by the attributes it has of the identity list.
function identityOf(element) {
  var steps = [];
  for (var node = element; isElement(node) && node !== document.body; node = node.parentElement) {
    if (node.id) {
      steps.unshift('#' + (window.CSS && CSS.escape ? CSS.escape(node.id) : node.id));
      break;
    }
    var step = IDENTITY_ATTRIBUTES.filter(function (name) { return node.hasAttribute(name); }).map(function (name) {
      return '[' + name + '=' + cssValue(node.getAttribute(name)) + ']';
    }).join('');
    if (step !== '' || node === element) {
      steps.unshift(node.tagName.toLowerCase() + step + (node === element && node.getAttribute('role') ?
        '[role=' + cssValue(node.getAttribute('role')) + ']' : ''));
    }
  }
  return steps;
}

function firstFocusableIn(root) {
  if (isFocusable(root)) return root;
  var candidates = root.querySelectorAll(FOCUSABLE);
  for (var i = 0; i < candidates.length; i++) {
    if (isFocusable(candidates[i]) && candidates[i].getAttribute('tabindex') !== '-1') return candidates[i];
  }
  return null;
}

function hasLostFocus(element) {
  var active = document.activeElement;
  if (!active || active === document.body || active === document.documentElement) return true;
  return active === element && !isShown(element);
}

// Every floating menu that has opened, with the control that opened it; closed menus stay known, so
// that the focus finds its way back through menus that close together.
var menuAnchors = new WeakMap();

function menuHolding(element) {
  for (var node = element; isElement(node); node = node.parentElement) {
    if (menuAnchors.has(node)) return node;
  }
  return null;
}

// The control that opened the menu, then the control that opened the menu holding that one, ...
function anchorChain(menu) {
  var chain = [];
  var current = menu;
  while (current && chain.length < 8) {
    var anchor = menuAnchors.get(current);
    if (!isElement(anchor)) break;
    chain.push(anchor);
    current = menuHolding(anchor.parentElement);
  }
  return chain;
}

function focusFirstShown(candidates) {
  for (var i = 0; i < candidates.length; i++) {
    var element = candidates[i] && isShown(candidates[i]) ? firstFocusableIn(candidates[i]) : null;
    if (element) {
      element.focus();
      return true;
    }
  }
  return false;
}

function shownMatch(selector) {
  var matches = document.querySelectorAll(selector);
  for (var i = 0; i < matches.length; i++) {
    if (isShown(matches[i])) return matches[i];
  }
  return null;
}

// The element's new form; else, inside a menu, the control that opened it; else the nearest
// ancestor that is still there.
function refocus(identity, anchors) {
  var same = shownMatch(identity.join(' '));
  if ((same && focusFirstShown([same])) || focusFirstShown(anchors)) return;
  for (var length = identity.length - 1; length > 0; length--) {
    var match = shownMatch(identity.slice(0, length).join(' '));
    if (match && focusFirstShown([match])) return;
  }
}

function act(element) {
  var identity = identityOf(element);
  var menu = menuHolding(element);
  var anchors = menu ? anchorChain(menu) : [];
  element.click();
  if (hasLostFocus(element)) refocus(identity, anchors);
}

// ---- submenus ----

function opensSubmenu(element) {
  return isActing(element) && element.hasAttribute('aria-haspopup') && element.getAttribute('aria-haspopup') !== 'false' &&
    groupOf(element) !== null && isMenuList(groupOf(element));
}

// The list that an item shows in its own menu (`aria-controls`), or null.
function controlledList(item) {
  var id = item.getAttribute('aria-controls');
  return id ? document.getElementById(id) : null;
}

// The item that shows the group an element is in, when that group is a list of the same menu.
function controllingItem(element) {
  var group = groupOf(element);
  if (!group || !group.id) return null;
  var items = document.querySelectorAll('[aria-controls]');
  for (var i = 0; i < items.length; i++) {
    if (items[i].getAttribute('aria-controls') === group.id && isShown(items[i])) return items[i];
  }
  return null;
}

// The open floating menu that holds the element and was opened from an item of another menu.
function floatingSubmenuOf(element) {
  var menu = menuHolding(element);
  var anchor = menu ? menuAnchors.get(menu) : null;
  if (!isElement(anchor) || roleOf(anchor) !== 'menuitem' || !menuHolding(anchor)) return null;
  for (var i = 0; i < openMenus.length; i++) {
    if (openMenus[i].menu === menu) return openMenus[i];
  }
  return null;
}

function openSubmenu(item) {
  act(item);
  var list = controlledList(item);
  var first = list && isShown(list) ? groupItems(list)[0] : null;
  if (first) first.focus();
}

// Back to the item that opened the element's submenu; false when the element is in none.
function leaveSubmenu(element) {
  var item = controllingItem(element);
  if (item) {
    item.focus();
    return true;
  }
  var open = floatingSubmenuOf(element);
  if (!open) return false;
  open.handle.close();
  return true;
}

document.addEventListener('keydown', function (event) {
  lastInputWasKey = true;
  if (event.defaultPrevented || event.altKey || event.ctrlKey || event.metaKey) return;
  var target = event.target;
  if (event.key === 'Enter' && opensSubmenu(target)) {
    event.preventDefault();
    if (!event.repeat) openSubmenu(target);
    return;
  }
  if ((event.key === 'Enter' || event.key === ' ') && isActing(target)) {
    event.preventDefault();
    if (!event.repeat) act(target);
    return;
  }
  if ((Object.prototype.hasOwnProperty.call(ARROWS, event.key) || event.key === 'Home' || event.key === 'End') &&
      !event.shiftKey && moveInGroup(event)) {
    event.preventDefault();
  }
});

// Escape in a list that an item of the same menu shows goes back to that item, before the menu's
// own Escape would close it all.
document.addEventListener('keydown', function (event) {
  if (event.key !== 'Escape' || event.defaultPrevented || !isElement(event.target)) return;
  var item = controllingItem(event.target);
  if (!item) return;
  event.preventDefault();
  item.focus();
}, true);

['mousedown', 'pointerdown', 'touchstart'].forEach(function (type) {
  document.addEventListener(type, function () { lastInputWasKey = false; }, { capture: true, passive: true });
});

// ---- floating menus ----

// The item a menu opened from the keyboard starts on: its chosen or active item, else its first
// (of its first list, when it has several).
function startItem(menu) {
  var items = Array.prototype.filter.call(menu.querySelectorAll('[tabindex], button, a[href]'), function (element) {
    var group = groupOf(element);
    return group !== null && menu.contains(group) && !isTextEntry(element) && !element.disabled && isShown(element);
  });
  for (var i = 0; i < items.length; i++) {
    if (items[i].classList.contains('active') || items[i].getAttribute('aria-checked') === 'true') return items[i];
  }
  return items[0] || firstFocusableIn(menu);
}

// A floating menu's lists are menus and their entries menu items, however they were made (the
// core's menus, the entries addons append, a list menu's groups): they are named so as the menu
// opens, and the menu is one arrow group.
function completeMenu(menu) {
  var lists = menu.querySelectorAll('ul');
  if (lists.length === 0) return;
  if (!menu.hasAttribute('data-arrows')) menu.setAttribute('data-arrows', '');
  Array.prototype.forEach.call(lists, function (list) {
    if (!list.hasAttribute('role')) list.setAttribute('role', 'menu');
    Array.prototype.forEach.call(list.children, function (item) {
      if (item.tagName !== 'LI') return;
      if (!item.hasAttribute('role')) item.setAttribute('role', 'menuitem');
      if (!item.hasAttribute('tabindex')) item.setAttribute('tabindex', '-1');
    });
  });
}

function setExpanded(anchor, expanded) {
  if (isElement(anchor) && anchor.hasAttribute('aria-haspopup')) anchor.setAttribute('aria-expanded', String(expanded));
}

keyboard.menuOpened = function (menu, anchor, handle) {
  completeMenu(menu);
  setExpanded(anchor, true);
  menuAnchors.set(menu, anchor);
  openMenus.push({ menu: menu, anchor: anchor, handle: handle });
  if (!lastInputWasKey) return;
  var item = startItem(menu);
  if (item) item.focus({ preventScroll: true });
};

keyboard.menuClosed = function (menu) {
  var wasOpen = openMenus.some(function (open) { return open.menu === menu; });
  openMenus = openMenus.filter(function (open) { return open.menu !== menu; });
  setExpanded(menuAnchors.get(menu), false);
  var active = document.activeElement;
  if (!wasOpen || !((active && menu.contains(active)) || hasLostFocus(null))) return;
  var chain = anchorChain(menu);
  // Menus closed by the same key close one after the other: the focus goes to the first control
  // that is still shown once they all have.
  window.setTimeout(function () {
    // A menu opened again meanwhile (a busy page runs this late) keeps the focus it has taken.
    if (openMenus.some(function (open) { return open.menu === menu; })) return;
    if (!hasLostFocus(null) && !menu.contains(document.activeElement)) return;
    focusFirstShown(chain);
  }, 0);
};

// Tab out of an open menu closes it; moving into another open menu or back to its button does not.
document.addEventListener('focusout', function (event) {
  var next = event.relatedTarget;
  if (!isElement(next) || openMenus.length === 0) return;
  var inside = openMenus.some(function (open) { return open.menu.contains(next) || open.anchor.contains(next); });
  if (inside) return;
  openMenus.slice().forEach(function (open) {
    if (open.menu.contains(event.target)) open.handle.close();
  });
});
