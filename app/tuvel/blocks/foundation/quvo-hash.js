// The page's settings in the fragment of its own address: `QUVO3D.hash.get` and `QUVO3D.hash.set`
// read and write one key of the fragment, which holds key=value pairs joined by "&" in the web's
// form encoding (a blank is "+", reserved characters are percent escapes). A page address with a
// fragment reproduces the view; the desktop window opens the page without one.
//
// Every read parses the fragment afresh, so a change made by any writer is seen at once. Writing
// keeps the keys in the order in which they first appeared; a changed key keeps its place, a new
// key goes last. A bare word without "=" is a key with the empty value (the preview marker), and
// `set` writes it back as "word=". Keys that no reader knows survive every `set`.
//
// `QUVO3D.hash.keys` is the table of every key the page uses, with the values a reader accepts
// (null where the value is free: addresses and CSS colours). Writers that bypass `set`: the
// rotation-speed setter of the 3D view (same rules, no deletion), the page colour setter (replaces
// the whole fragment by its ten colour pairs), the options reset (empties it) and the preview mode
// (appends and removes the bare word "preview").

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});

function fragmentParameters() {
  return new URLSearchParams(window.location.hash.replace(/^#/, ''));
}

function freeze(values) {
  return values === null ? null : Object.freeze(values);
}

var PAGE_COLOR_KEYS = [
  'ui-bg-left', 'ui-bg-right', 'ui-border', 'ui-accent', 'text-color', 'bg-body', 'element-bg',
  'input-bg', 'icon-bg', 'icon-bg-sub',
];

var KEY_VALUES = {
  theme: ['light', 'gray', 'dark'],
  rendermode: ['matcapauto', 'matcap', 'matcaplight', 'standard', 'wireframe'],
  lights: ['off', 'circular', 'spherical'],
  grid: ['1', '0'],
  autorotate: ['1', '0'],
  rotationspeed: ['0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '10'],
  order: ['newest', 'oldest'],
  pagecolorsetter: ['1', '0'],
  autocenterActive: ['1', '0'],
  // Addresses as the user typed them; readers pass them through `QUVO3D.utils.sanitizeResourceUrl`.
  url: null,
  locale: null,
  preview: [''],
};
PAGE_COLOR_KEYS.forEach(function (key) { KEY_VALUES[key] = null; });

var keys = {};
Object.keys(KEY_VALUES).forEach(function (key) { keys[key] = freeze(KEY_VALUES[key]); });

QUVO3D.hash = {
  keys: Object.freeze(keys),
  pageColorKeys: Object.freeze(PAGE_COLOR_KEYS),

  // The decoded value of the key, or null when the fragment lacks it; of repeated keys the first.
  get: function (key) {
    return fragmentParameters().get(key);
  },

  // Sets the key (replacing every occurrence by one, at the place of the first) or, for null,
  // undefined and the empty text, deletes it, then writes the whole fragment back.
  set: function (key, value) {
    var parameters = fragmentParameters();
    if (value === null || value === undefined || value === '') parameters.delete(key);
    else parameters.set(key, String(value));
    window.location.hash = parameters.toString();
  },
};
