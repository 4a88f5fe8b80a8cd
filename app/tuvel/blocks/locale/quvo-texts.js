// The program's own user-facing texts in the user's language: `QUVO3D.locale.text (key, german,
// values)` answers the text of `key` from the active locale profile's `messages` section, or the
// German text the caller passes when the profile has none (no profile yet, a profile file from an
// address that predates the key, a page without the language switch).
//
// How page code adds a text:
// 1. Write the call where the text is shown, with the key and the German text as literals:
//      QUVO3D.locale.text('marks.empty', 'Leer')
//      QUVO3D.locale.text('exports.running', '{what} wird erstellt …', { what: label })
//    The key is "section.name"; `{name}` stands for a value of `values`, put in as text. The text
//    that comes back is plain text: markup escapes it like any other text.
// 2. Add the key to `MESSAGE_KEYS` in tools/locale/structure.mjs and the text, under
//    `messages.<section>.<name>`, to every table in tools/locale/texts/ (the German one exactly as in
//    the call). The generator refuses a table that lacks the text or names other placeholders, and a
//    test compares every call's German with the German table.
// 3. A text shown in markup built once at start (a tooltip of the top bar) also names its key in
//    `data-text-title` or `data-text-label`; `relabel` gives such elements the new language's text
//    after a language change.
// 4. A reason the geometry engine writes (in German, for the geometry tool and the console too)
//    goes word for word under `messages.engine` in every table; the page shows it through
//    `fromGerman (text, 'engine')`, which puts each piece made from one of those texts into the
//    user's language.
//
// Texts that have their own place in the profiles (labels, type names, menus) and the program's
// fixed messages stay where they are and do not come here.
//
// Pure logic apart from `relabel`; loads in Node and in workers (where no profile is loaded and the
// German texts are answered).

var globalScope = typeof window !== 'undefined' ? window : typeof self !== 'undefined' ? self : globalThis;
var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});
var locale = (QUVO3D.locale = QUVO3D.locale || {});

var PLACEHOLDER = /\{([A-Za-z][A-Za-z0-9]*)\}/g;
// Element attributes that name the key of the text they show.
var RELABELLED = [['data-text-title', 'title'], ['data-text-label', 'aria-label']];

function hasOwn(record, key) {
  return record !== null && typeof record === 'object' && Object.prototype.hasOwnProperty.call(record, key);
}

// The profile's text of a dotted key inside `messages`, or undefined.
function profileMessage(data, key) {
  var node = hasOwn(data, 'messages') ? data.messages : undefined;
  var parts = String(key).split('.');
  for (var i = 0; i < parts.length; i++) {
    if (!hasOwn(node, parts[i])) return undefined;
    node = node[parts[i]];
  }
  return typeof node === 'string' && node !== '' ? node : undefined;
}

function fillIn(text, values) {
  if (!values) return text;
  return text.replace(PLACEHOLDER, function (whole, name) {
    return hasOwn(values, name) && values[name] !== undefined && values[name] !== null ? String(values[name]) : whole;
  });
}

locale.text = function (key, german, values) {
  var found = profileMessage(locale.data, key);
  return fillIn(found === undefined ? String(german) : found, values);
};

// A text that another part of the program put together in German from the German texts of one
// section (the geometry engine's reasons, which the geometry tool and the console read as well), in
// the user's language: each piece of it that one of the section's German texts makes, with its
// values, becomes that text of the active profile with the same values. Longer texts are matched
// first, so that a text holding another is taken whole. Without a profile the text stays as it is.
locale.fromGerman = function (text, section) {
  var result = String(text);
  var german = profileSection(globalScope.QUVO3DlocaleJson, section);
  var shown = profileSection(locale.data, section);
  if (!german || !shown || german === shown) return result;
  Object.keys(german).filter(function (key) {
    return typeof german[key] === 'string' && german[key] !== '' && typeof shown[key] === 'string' && shown[key] !== '';
  }).sort(function (a, b) { return german[b].length - german[a].length; }).forEach(function (key) {
    var found = templatePattern(german[key]);
    result = result.replace(found.pattern, function () {
      var values = {};
      for (var i = 0; i < found.names.length; i++) values[found.names[i]] = arguments[i + 1];
      return fillIn(shown[key], values);
    });
  });
  return result;
};

// The section of a profile's `messages`, or undefined.
function profileSection(data, section) {
  var messages = hasOwn(data, 'messages') ? data.messages : undefined;
  return hasOwn(messages, section) && messages[section] !== null && typeof messages[section] === 'object' ? messages[section] : undefined;
}

// {pattern, names} that finds a text made from the template, each value a group (the last one
// reaching as far as it can when nothing follows it).
function templatePattern(template) {
  var pieces = template.split(PLACEHOLDER);
  var names = [];
  var source = '';
  for (var i = 0; i < pieces.length; i++) {
    if (i % 2 === 0) source += pieces[i].replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
    else {
      names.push(pieces[i]);
      source += i === pieces.length - 2 && pieces[i + 1] === '' ? '([\\s\\S]+)' : '([\\s\\S]+?)';
    }
  }
  return { pattern: new RegExp(source, 'g'), names: names };
}

// Gives every element below `root` (the document by default) that names a text key the active
// profile's text, or the embedded German profile's where the active one has none.
locale.relabel = function (root) {
  var scope = root || (typeof document !== 'undefined' ? document : null);
  if (!scope || typeof scope.querySelectorAll !== 'function') return;
  var embedded = globalScope.QUVO3DlocaleJson;
  RELABELLED.forEach(function (pair) {
    Array.prototype.forEach.call(scope.querySelectorAll('[' + pair[0] + ']'), function (element) {
      var key = element.getAttribute(pair[0]);
      var german = profileMessage(embedded, key);
      var shown = profileMessage(locale.data, key);
      if (shown === undefined) shown = german;
      if (shown !== undefined) element.setAttribute(pair[1], shown);
    });
  });
};
