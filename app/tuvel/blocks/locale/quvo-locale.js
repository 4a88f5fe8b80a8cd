// The locale module `QUVO3D.locale`: the active Locale profile (`data`) and the lookups of its
// default objects, through which the add command, the object panel and the attachment pickers find
// the template of a new object.
//
// Its own `load` takes the German profile embedded in the page (`QUVO3DlocaleJson`), which is all an
// exported page, carrying no addons, ever runs on. The language switch addon replaces `load` with
// its start chain while the page is parsed, before start-up calls it. The program's own texts are
// looked up in the same profile by `QUVO3D.locale.text` (quvo-texts.js, which runs before this).

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});

function hasNoVariant(variant) {
  return variant === undefined || variant === null || variant === '';
}

var locale = (QUVO3D.locale = QUVO3D.locale || {});

Object.assign(locale, {
  data: null,

  load: function (callback) {
    if (window.QUVO3DlocaleJson) QUVO3D.locale.data = window.QUVO3DlocaleJson;
    if (typeof callback === 'function') callback();
  },

  getDefaults: function () {
    var data = QUVO3D.locale.data;
    return data && Array.isArray(data.defaults) ? data.defaults : [];
  },

  getDefaultForType: function (type, variant) {
    var defaults = QUVO3D.locale.getDefaults();
    for (var i = 0; i < defaults.length; i++) {
      var entry = defaults[i];
      if (entry && entry.type === type && (hasNoVariant(variant) || entry.variant === variant)) return entry;
    }
    return null;
  },
});
