// The start-document holder `QUVO3D.template`: `load` delivers the document the page opens with (the
// project named by the fragment key `url`, else the built-in template), `quvo` keeps the document
// last delivered, and `getAddMenuItems` lists what the add menu offers, from the active profile's
// default objects.
//
// Addons that hand over a file or restore the remembered project wrap `load`; start-up calls it
// through the namespace so that their wrappers run. Its callback runs exactly once: a failure inside
// the callback is reported but is no load failure, so it never leads to a second delivery.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});

var FALLBACK_NOTE = '\nFallback auf Template.';

function builtInTemplate() {
  return window.QUVO3DtemplateJson || null;
}

function errorMessage(error) {
  return error && error.message !== undefined ? error.message : String(error);
}

function forgetStartAddress() {
  QUVO3D.utils.callIfFunction('QUVO3D.hash.set', 'url', null);
}

function load(callback) {
  var delivered = false;
  function deliver(documentValue) {
    if (delivered) return;
    delivered = true;
    if (documentValue) {
      QUVO3D.template.quvo = documentValue;
      var app = QUVO3D.apps && QUVO3D.apps.QUVO3D;
      if (app) app.filebase = { objects: documentValue.objects };
    }
    try {
      if (typeof callback === 'function') callback(documentValue);
    } catch (error) {
      console.error('[QUVO3D.template] opening the start document failed:', error);
    }
  }

  var text = QUVO3D.utils.callIfFunction('QUVO3D.hash.get', 'url');
  // A key without an address names no project.
  if (typeof text !== 'string' || text.trim() === '') {
    deliver(builtInTemplate());
    return;
  }
  var address = QUVO3D.utils.sanitizeResourceUrl(text);
  if (!address) {
    window.alert('URL nicht erlaubt (nur eigene Domain / lokale Dateien): ' + text + FALLBACK_NOTE);
    forgetStartAddress();
    deliver(builtInTemplate());
    return;
  }
  QUVO3D.project.fetch(address).then(deliver, function (error) {
    window.alert('Fehler beim Laden: ' + errorMessage(error) + FALLBACK_NOTE);
    forgetStartAddress();
    deliver(builtInTemplate());
  });
}

function hasVariant(variant) {
  return variant !== undefined && variant !== null && variant !== '';
}

// One item per distinct type and variant among the profile's defaults, in their order.
function getAddMenuItems() {
  var defaults = QUVO3D.utils.callIfFunction('QUVO3D.locale.getDefaults');
  var seen = Object.create(null);
  var items = [];
  (Array.isArray(defaults) ? defaults : []).forEach(function (entry) {
    if (!entry || typeof entry !== 'object') return;
    var key = entry.type + (hasVariant(entry.variant) ? '|' + entry.variant : '');
    if (seen[key]) return;
    seen[key] = true;
    items.push({
      type: entry.type,
      variant: hasVariant(entry.variant) ? entry.variant : '',
      menuLabel: entry.menuLabel || entry.name || entry.type,
      icon: typeof QUVO3D.icon === 'function' ? QUVO3D.icon(entry.type) : '',
    });
  });
  return items;
}

QUVO3D.template = {
  quvo: null,
  load: load,
  getAddMenuItems: getAddMenuItems,
};
