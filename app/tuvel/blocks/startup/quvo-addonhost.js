// What the core offers its addons, `QUVO3D.addonHost`. The core never calls an addon: an addon
// registers itself in the window global `QUVO3Daddons`, waits until the core members it needs
// exist, and then wraps them. These helpers hold the parts every addon does the same way, so that
// each addon only states what it adds; docs/addons.md gives the conventions in full.
//
// - `wrap` installs a wrapper around a namespace function once per addon: the wrapper carries the
//   addon's flag ("_" + short name + "Wrapped"), and a second run of the same addon finds the flag
//   and leaves the wrapper in place. Page order decides the chain: the last wrapper runs first.
// - `waitFor` tests for the members an addon needs, now and then on a timer, with a bound on the
//   number of polls; at the bound the addon decides what to do.
// - `extendMenu` appends an addon's entries to a menu built by a core function, after the core's
//   entries and after those of addons earlier in the page.
// - `hasEngineAddon` is the core's one read of the registry: start-up leaves the first views to a
//   registered geometry engine addon, whatever its status.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});

var ENGINE_ADDONS = Object.freeze(['CSG_maniquvo', 'CSG_maniquvoinapp', 'CSG_cadcore', 'CSG_opencascadejs']);

function wrapFlag(shortName) {
  return '_' + shortName + 'Wrapped';
}

// Replaces owner[member] by makeWrapper(kept); returns false when there is no function to wrap or
// this addon's wrapper is already there.
function wrap(owner, member, shortName, makeWrapper) {
  var kept = owner ? owner[member] : undefined;
  var flag = wrapFlag(shortName);
  if (typeof kept !== 'function' || kept[flag] === true) return false;
  var wrapper = makeWrapper(kept);
  wrapper[flag] = true;
  owner[member] = wrapper;
  return true;
}

// Calls onReady as soon as isReady() holds: at once, or at one of at most `maxPolls` polls every
// `intervalMs`. After the last poll without success onGiveUp runs (when given).
function waitFor(isReady, options, onReady, onGiveUp) {
  var intervalMs = options && options.intervalMs > 0 ? options.intervalMs : 50;
  var maxPolls = options && options.maxPolls >= 0 ? options.maxPolls : 600;
  var polls = 0;
  function attempt() {
    if (isReady()) {
      onReady();
      return;
    }
    if (polls >= maxPolls) {
      if (typeof onGiveUp === 'function') onGiveUp();
      return;
    }
    polls++;
    window.setTimeout(attempt, intervalMs);
  }
  attempt();
}

// Wraps the core function owner[member] that opens a menu through `QUVO3D.ui.dropdown`: during
// that one call the dropdown is replaced by a one-shot function that puts the kept dropdown back,
// appends getItems() (entries {key, value}) to the first group when the menu is a list of groups,
// and opens it. An addon's failure never keeps the menu from opening. `addon` is {name, shortName}:
// the registry name for messages, the short name for the wrap flag.
function extendMenu(owner, member, addon, getItems) {
  return wrap(owner, member, addon.shortName, function (keptBuilder) {
    return function () {
      var ui = QUVO3D.ui;
      var keptDropdown = ui ? ui.dropdown : undefined;
      var oneShot = null;
      if (typeof keptDropdown === 'function') {
        oneShot = function (anchor, lists) {
          ui.dropdown = keptDropdown;
          try {
            var items = Array.isArray(lists) && Array.isArray(lists[0]) ? getItems() : null;
            if (Array.isArray(items)) items.forEach(function (item) { lists[0].push(item); });
          } catch (error) {
            console.error('[' + addon.name + '] menu entries failed:', error);
          }
          return keptDropdown.apply(this, arguments);
        };
        ui.dropdown = oneShot;
      }
      try {
        return keptBuilder.apply(this, arguments);
      } finally {
        // The builder may not have opened the menu (for example when it only closed it).
        if (oneShot && ui.dropdown === oneShot) ui.dropdown = keptDropdown;
      }
    };
  });
}

function hasEngineAddon() {
  var registry = window.QUVO3Daddons;
  if (!registry || typeof registry !== 'object') return false;
  return ENGINE_ADDONS.some(function (name) { return Object.prototype.hasOwnProperty.call(registry, name); });
}

QUVO3D.addonHost = {
  ENGINE_ADDONS: ENGINE_ADDONS,
  wrapFlag: wrapFlag,
  wrap: wrap,
  waitFor: waitFor,
  extendMenu: extendMenu,
  hasEngineAddon: hasEngineAddon,
};
