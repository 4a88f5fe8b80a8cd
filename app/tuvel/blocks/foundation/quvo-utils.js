// The page's core helpers: `QUVO3D.utils` (paths, guarded calls, vids, copies, context lookup,
// escaping, the address guard, the clean-up of loaded documents, Choice lists, important parameters
// and part values, vivid colours, the floating-menu placer), the context lookup `QUVO3D.get` and the
// field writer `QUVO3D.tabfile`.
//
// This block also runs inside the geometry worker, which joins the texts of several blocks: while it
// loads it only defines functions and touches no element, location or storage. It takes the
// namespace from whichever global object runs it (`globalScope`: the window, else the worker's self).
//
// Dotted paths never step through "__proto__", "constructor" or "prototype", so a key that comes from
// a document cannot reach an object's prototype.

var globalScope = typeof window !== 'undefined' ? window : self;
var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});

function isForbiddenSegment(segment) {
  return segment === '__proto__' || segment === 'constructor' || segment === 'prototype';
}

function resolvePath(pathText, root) {
  if (typeof pathText !== 'string' || pathText === '') return undefined;
  var node = root === undefined ? globalScope : root;
  var parts = pathText.split('.');
  for (var i = 0; i < parts.length; i++) {
    if (node === null || node === undefined || isForbiddenSegment(parts[i])) return undefined;
    node = node[parts[i]];
  }
  return node;
}

function callIfFunction(target) {
  var fn = typeof target === 'string' ? resolvePath(target) : target;
  if (typeof fn !== 'function') return null;
  var args = Array.prototype.slice.call(arguments, 1);
  return fn.apply(undefined, args);
}

function generateVid() {
  return 'vid' + Date.now() + '_' + Math.random().toString(36).substr(2, 9);
}

function cloneWithNewVid(value) {
  var copy = JSON.parse(JSON.stringify(value));
  copy.vid = generateVid();
  copy.lastmodify = Date.now();
  return copy;
}

function tableMember(tablePath, key) {
  if (typeof key !== 'string' || isForbiddenSegment(key)) return undefined;
  var table = resolvePath(tablePath);
  return table === null || table === undefined ? undefined : table[key];
}

function getAppFromCtx(ctx) {
  return ctx ? tableMember(ctx.apps, ctx.app) : undefined;
}

function getTabFromCtx(ctx) {
  return ctx ? tableMember(ctx.tabs, ctx.tabid) : undefined;
}

function escHtml(value) {
  if (value === null || value === undefined) return '';
  return String(value)
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;')
    .replace(/'/g, '&#39;');
}

// The origin of an address as a comparable text. Addresses of custom schemes have the opaque origin
// "null" in the URL standard, so for them scheme and host stand in; an address without a host
// (javascript:, data:) has none and never matches.
function originKey(url) {
  if (url.origin && url.origin !== 'null') return url.origin;
  return url.host ? url.protocol + '//' + url.host : null;
}

function sanitizeResourceUrl(text, pageAddress) {
  if (typeof text !== 'string') return null;
  var base = pageAddress === undefined ? globalScope.location && globalScope.location.href : pageAddress;
  var page;
  var resolved;
  try {
    page = new URL(base);
    resolved = new URL(text.trim(), page);
  } catch (error) {
    return null;
  }
  if (page.protocol === 'file:') return resolved.protocol === 'file:' ? resolved.href : null;
  var pageOrigin = originKey(page);
  return pageOrigin !== null && originKey(resolved) === pageOrigin ? resolved.href : null;
}

function sanitizeFile(documentValue) {
  var objects = documentValue && documentValue.objects;
  if (!Array.isArray(objects)) return documentValue;
  objects.forEach(function (object) {
    if (object && object.type === 'plate' && object.size && typeof object.size === 'object') {
      delete object.size.faseBottomOuter;
      delete object.size.faseBottomInner;
    }
  });
  return documentValue;
}

function resolveDropdownValue(value) {
  if (typeof value !== 'string' || value.charAt(0) !== '|' || value.indexOf('*') === -1) return value;
  var options = value.split('|').filter(function (piece) { return piece !== ''; });
  for (var i = 0; i < options.length; i++) {
    if (options[i].charAt(0) === '*') return options[i].substring(1);
  }
  return value;
}

function resolveDropdowns(value) {
  if (Array.isArray(value)) {
    for (var i = 0; i < value.length; i++) value[i] = resolveDropdowns(value[i]);
    return value;
  }
  if (value && typeof value === 'object') {
    Object.keys(value).forEach(function (key) { value[key] = resolveDropdowns(value[key]); });
    return value;
  }
  return resolveDropdownValue(value);
}

function importance(object) {
  var info = object.info;
  var rank = info && typeof info === 'object' ? Number(info.isimportant) : 0;
  return rank > 0 ? rank : 0;
}

function getImportantParams(documentValue) {
  var objects = documentValue && documentValue.objects;
  if (!Array.isArray(objects)) return [];
  return objects
    .filter(function (object) {
      return object && object.type === 'parameter' && object.info && typeof object.info === 'object' &&
        importance(object) > 0;
    })
    .map(function (object, index) { return { object: object, index: index }; })
    .sort(function (a, b) { return importance(b.object) - importance(a.object) || a.index - b.index; })
    .map(function (entry) { return entry.object; });
}

function syncPartvalues(includeObject, includedDocument) {
  var vids = getImportantParams(includedDocument).map(function (param) { return param.vid; });
  var oldValues = includeObject && Array.isArray(includeObject.partvalues) ? includeObject.partvalues : [];
  var oldVids = includeObject && Array.isArray(includeObject.partvalueVids) ? includeObject.partvalueVids : null;
  var mapped = new Map();
  if (oldVids) {
    oldValues.forEach(function (oldValue, position) {
      var vid = oldVids[position];
      if (vid !== undefined && vid !== null && vid !== '' && !mapped.has(vid)) {
        mapped.set(vid, oldValue === undefined ? null : oldValue);
      }
    });
  } else {
    for (var i = 0; i < Math.min(oldValues.length, vids.length); i++) {
      mapped.set(vids[i], oldValues[i] === undefined ? null : oldValues[i]);
    }
  }
  var values = vids.map(function (vid) { return mapped.has(vid) ? mapped.get(vid) : null; });
  var changed;
  if (!oldVids) {
    changed = true;
  } else {
    changed = oldVids.length !== vids.length || oldValues.length !== values.length;
    for (var k = 0; !changed && k < values.length; k++) {
      var oldValue = oldValues[k] === undefined ? null : oldValues[k];
      changed = values[k] !== oldValue || oldVids[k] !== vids[k];
    }
  }
  return { values: values, vids: vids, changed: changed };
}

function hexByte(unit) {
  var text = Math.round(255 * unit).toString(16);
  return text.length < 2 ? '0' + text : text;
}

function generateVibrantColor() {
  var hue = Math.random() * 360;
  var saturation = 70 + Math.random() * 30;
  var lightness = 45 + Math.random() * 10;
  var chroma = (1 - Math.abs((2 * lightness) / 100 - 1)) * (saturation / 100);
  var x = chroma * (1 - Math.abs(((hue / 60) % 2) - 1));
  var m = lightness / 100 - chroma / 2;
  var rgb;
  if (hue < 60) rgb = [chroma, x, 0];
  else if (hue < 120) rgb = [x, chroma, 0];
  else if (hue < 180) rgb = [0, chroma, x];
  else if (hue < 240) rgb = [0, x, chroma];
  else if (hue < 300) rgb = [x, 0, chroma];
  else rgb = [chroma, 0, x];
  return '#' + hexByte(rgb[0] + m) + hexByte(rgb[1] + m) + hexByte(rgb[2] + m) + 'ff';
}

// The menus open now, oldest first, as {close, isShown}: Escape closes the newest that still shows,
// so that a submenu closes before the menu it was opened from.
var openFloating = [];

// Places a menu beside its anchor, keeps it inside the viewport and closes it on Escape, on a click
// elsewhere or when the menu or its anchor leaves the page.
function openFloatingMenu(menu, anchor, options) {
  if (!menu || !anchor) return null;
  options = options || {};
  var placement = typeof options.placement === 'string' ? options.placement : 'below-start';
  var pad = typeof options.pad === 'number' ? options.pad : 6;
  var offset = typeof options.offset === 'number' ? options.offset : 4;
  var closeOnOutside = options.closeOnOutside !== false;
  var below = placement.indexOf('below') === 0;
  var alignEnd = placement === 'below-end' || placement === 'above-end';
  var alignCenter = placement === 'below-center' || placement === 'above-center';
  var view = menu.ownerDocument.defaultView;
  var doc = menu.ownerDocument;
  var closed = false;
  var frame = 0;
  var clickTimer = 0;

  var inlineDisplay = menu.style.display;
  menu.style.position = 'fixed';
  menu.style.transform = 'none';
  menu.style.right = 'auto';
  menu.style.bottom = 'auto';
  if (inlineDisplay === 'none' || inlineDisplay === '') menu.style.display = 'block';

  function isShown() {
    return view.getComputedStyle(menu).display !== 'none';
  }

  function place() {
    frame = 0;
    if (closed) return;
    if (!menu.isConnected || !anchor.isConnected || !isShown()) {
      close();
      return;
    }
    var rect = anchor.getBoundingClientRect();
    var width = menu.offsetWidth;
    var height = menu.offsetHeight;
    var viewWidth = view.innerWidth;
    var viewHeight = view.innerHeight;
    var top = below ? rect.bottom + offset : rect.top - offset - height;
    var left = alignEnd ? rect.right - width : alignCenter ? rect.left + rect.width / 2 - width / 2 : rect.left;
    if (width > viewWidth - 2 * pad) {
      width = viewWidth - 2 * pad;
      menu.style.width = width + 'px';
      menu.style.maxWidth = width + 'px';
      left = rect.left + rect.width / 2 - width / 2;
    }
    left = Math.max(pad, Math.min(left, viewWidth - pad - width));
    if (below && top + height > viewHeight - pad) {
      var above = rect.top - offset - height;
      top = above >= pad ? above : Math.max(pad, viewHeight - pad - height);
    }
    top = Math.max(pad, top);
    menu.style.top = top + 'px';
    menu.style.left = left + 'px';
  }

  function schedule() {
    if (closed || frame) return;
    frame = view.requestAnimationFrame(place);
  }

  // The Escape that closes a menu is the menu's: it is marked as used, so the page's notices stay.
  // A menu hidden by its own entry's click, not closed yet, closes on the way.
  function onKey(event) {
    if (event.key !== 'Escape' || event.defaultPrevented) return;
    while (openFloating.length > 0 && !openFloating[openFloating.length - 1].isShown()) {
      openFloating[openFloating.length - 1].close();
    }
    if (openFloating.length === 0 || openFloating[openFloating.length - 1].close !== close) return;
    event.preventDefault();
    close();
  }

  function onClick(event) {
    if (closed) return;
    if (!isShown()) {
      close();
      return;
    }
    if (closeOnOutside && !menu.contains(event.target) && !anchor.contains(event.target)) close();
  }

  var scrollParents = [];
  for (var node = menu.parentElement; node && node !== doc.documentElement; node = node.parentElement) {
    var style = view.getComputedStyle(node);
    var scrolls = /(auto|scroll)/.test(style.overflowX + ' ' + style.overflowY);
    if (scrolls && (node.scrollHeight > node.clientHeight || node.scrollWidth > node.clientWidth)) {
      scrollParents.push(node);
    }
  }

  function close() {
    if (closed) return;
    closed = true;
    openFloating = openFloating.filter(function (open) { return open.close !== close; });
    if (frame) view.cancelAnimationFrame(frame);
    frame = 0;
    view.clearTimeout(clickTimer);
    view.removeEventListener('scroll', schedule, true);
    view.removeEventListener('resize', schedule);
    doc.removeEventListener('keydown', onKey, true);
    doc.removeEventListener('click', onClick, true);
    scrollParents.forEach(function (parent) { parent.removeEventListener('scroll', schedule); });
    menu.style.display = 'none';
    callIfFunction('QUVO3D.keyboard.menuClosed', menu);
    if (typeof options.onClose === 'function') {
      try {
        options.onClose();
      } catch (error) {
        console.error('[QUVO3D.utils] floating menu onClose failed:', error);
      }
    }
  }

  openFloating.push({ close: close, isShown: function () { return menu.isConnected && anchor.isConnected && isShown(); } });
  view.addEventListener('scroll', schedule, true);
  view.addEventListener('resize', schedule);
  doc.addEventListener('keydown', onKey, true);
  clickTimer = view.setTimeout(function () {
    if (!closed) doc.addEventListener('click', onClick, true);
  }, 0);
  scrollParents.forEach(function (parent) { parent.addEventListener('scroll', schedule); });
  // Placed at once, not only on the next frame: a busy page may draw its next frame late, and until
  // then the menu would stand where it stood last time, where a click meant for it lands elsewhere.
  // The next frame places it again, after a caller's own last touches to its layout.
  place();
  schedule();
  var handle = { close: close, reposition: schedule };
  // The keyboard road moves the focus into a menu opened by a key and back out when it closes.
  callIfFunction('QUVO3D.keyboard.menuOpened', menu, anchor, handle);
  return handle;
}

// The menus keep the handle of `openFloatingMenu` on their element while they are open, so that a
// second press of their button closes them: this closes such a menu and says whether it was open.
function closeFloatingMenu(menu) {
  var handle = menu._floatingHandle;
  if (!handle) return false;
  menu._floatingHandle = null;
  handle.close();
  return true;
}

QUVO3D.utils = {
  resolvePath: resolvePath,
  callIfFunction: callIfFunction,
  generateVid: generateVid,
  cloneWithNewVid: cloneWithNewVid,
  getAppFromCtx: getAppFromCtx,
  getTabFromCtx: getTabFromCtx,
  escHtml: escHtml,
  sanitizeResourceUrl: sanitizeResourceUrl,
  sanitizeFile: sanitizeFile,
  resolveDropdownValue: resolveDropdownValue,
  resolveDropdowns: resolveDropdowns,
  getImportantParams: getImportantParams,
  syncPartvalues: syncPartvalues,
  generateVibrantColor: generateVibrantColor,
  openFloatingMenu: openFloatingMenu,
  closeFloatingMenu: closeFloatingMenu,
};

QUVO3D.get = function (element) {
  var root = element && element.ownerDocument ? element.ownerDocument.documentElement : null;
  for (var node = element; node && node !== root && node.nodeType === 1; node = node.parentNode) {
    if (node.hasAttribute('data-quvo3d-tab')) {
      return {
        tabid: node.getAttribute('data-quvo3d-tab'),
        app: node.getAttribute('data-quvo3d-app'),
        tabs: node.getAttribute('data-quvo3d-tabs'),
        apps: node.getAttribute('data-quvo3d-apps'),
        tabnode: node,
      };
    }
  }
  return null;
};

// Converts a committed field value the way the panel's texts are meant: a text that reads back as
// the same finite number becomes that number, "true" and "false" become booleans, anything else
// (Expressions, "5.0", "1e3", "Infinity", lists and records) is kept as it is.
function convertFieldValue(value) {
  if (typeof value !== 'string' && typeof value !== 'number' && typeof value !== 'boolean') return value;
  var text = String(value);
  var number = parseFloat(text);
  if (isFinite(number) && String(number) === text) return number;
  if (text === 'true') return true;
  if (text === 'false') return false;
  return value;
}

// NaN and the infinities are no field values: a document that held one would be saved as null and
// would give every evaluation of the object a nonsense size.
function isNonFiniteNumber(value) {
  return typeof value === 'number' && !isFinite(value);
}

function writeDottedField(object, key, value) {
  var parts = String(key).split('.');
  if (parts.some(isForbiddenSegment) || isNonFiniteNumber(value)) return false;
  var container = object;
  for (var i = 0; i < parts.length - 1; i++) {
    if (container[parts[i]] === undefined) {
      container[parts[i]] = /^\d+$/.test(parts[i + 1]) ? [] : {};
    }
    container = container[parts[i]];
    if (container === null || typeof container !== 'object') return false;
  }
  var last = parts[parts.length - 1];
  if (Array.isArray(container) && /^\d/.test(last)) {
    container[parseInt(last, 10)] = value;
  } else {
    container[last] = convertFieldValue(value);
  }
  return true;
}

QUVO3D.tabfile = {
  getTab: function (ctx) {
    var tab = getTabFromCtx(ctx);
    return tab ? tab.file : undefined;
  },
  addobject: function (ctx, object) {
    var documentValue = QUVO3D.tabfile.getTab(ctx);
    if (!documentValue) return;
    if (!Array.isArray(documentValue.objects)) documentValue.objects = [];
    documentValue.objects.push(object);
    documentValue.lastmodify = Date.now();
    QUVO3D.turnMemo.forget(documentValue);
  },
  getobject: function (ctx, vid) {
    var documentValue = QUVO3D.tabfile.getTab(ctx);
    if (!documentValue) return null;
    var objects = Array.isArray(documentValue.objects) ? documentValue.objects : [];
    for (var i = 0; i < objects.length; i++) {
      if (objects[i] && objects[i].vid === vid) return objects[i];
    }
    return undefined;
  },
  updateobject: function (ctx, vid, key, value) {
    var documentValue = QUVO3D.tabfile.getTab(ctx);
    var object = documentValue ? QUVO3D.tabfile.getobject(ctx, vid) : null;
    if (!object) return;
    if (writeDottedField(object, key, value)) {
      documentValue.lastmodify = Date.now();
      QUVO3D.turnMemo.forget(documentValue);
    }
  },
};
