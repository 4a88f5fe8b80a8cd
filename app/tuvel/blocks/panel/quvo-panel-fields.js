// What the object panel knows about an object's fields, as tables and pure functions (no element is
// touched, so Node tests load this block alone): which keys are hidden, references, attachments or
// G-code; which widget edits a field (`inputKind`); the labels of fields, Choice options and object
// types from the active locale profile; the icon key of a field; the decimal-comma rule of number fields; and the
// entries of a Choice list ("|*left|center|right": the starred entry is the chosen one).
//
// Every lookup by a key that comes from a document checks own properties only, so a field named
// "constructor" or "__proto__" is never mistaken for a label, an icon or a table entry.

var globalScope = typeof window !== 'undefined' ? window : self;
var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});
var panel = (QUVO3D.panel = QUVO3D.panel || {});
var object = (panel.object = panel.object || {});

var KEYS = {
  hidden: ['vid', 'lastmodify', 'type', 'visible', 'attachmentVid', 'partvalues', 'partvalueVids', 'fontVid', 'svgVid', 'imageVid'],
  listReference: ['baseObjects', 'subtractObjects', 'intersectObjects', 'union', 'subtract', 'intersect', 'outcut', 'innercuts', 'bottom', 'top', 'plates', 'drehteile'],
  singleReference: ['outershell', 'drillbit', 'drillbitInner', 'drillbitChamfer', 'drillbitThread', 'toolbit', 'slicer'],
  attachment: ['attachmentVids', 'attachmentVid', 'fontVid', 'svgVid', 'imageVid'],
  gcode: ['gcodePre', 'gcodePost', 'gcodeFan', 'extSelect', 'extDeselect', 'machine_start_gcode', 'machine_end_gcode'],
};

function hasOwn(record, key) {
  return record !== null && typeof record === 'object' && Object.prototype.hasOwnProperty.call(record, key);
}

function lastSegment(key) {
  var text = String(key);
  return text.substring(text.lastIndexOf('.') + 1);
}

function isChoiceList(value) {
  return typeof value === 'string' && value.charAt(0) === '|' && value.indexOf('*') !== -1;
}

// A number, or a non-empty text that starts with one ("12", "-3.5", "12mm", ".5").
function isNumeric(value) {
  if (typeof value === 'number') return true;
  return typeof value === 'string' && /^[-+]?(\d|\.\d)/.test(value);
}

function isExpressionValue(value) {
  return typeof value === 'string' && value.charAt(0) === '=';
}

function inputKind(key, value) {
  var last = lastSegment(key);
  if (key === 'name') return 'text';
  if (isChoiceList(value)) return 'dropdown';
  if (key === 'text.content') return 'textarea';
  if (isExpressionValue(value)) return 'expression';
  if (typeof value === 'string' && value.charAt(0) === '#') return 'color';
  if (typeof value === 'boolean' || value === 'true' || value === 'false') return 'bool';
  if (last === 'icon') return 'icon';
  if (last === 'inputstyle') return 'inputstyle';
  if (last === 'isimportant') return 'isimportant';
  if (key === 'mirror.axis') return 'axis';
  if (key === 'attachments') return 'attachments';
  if (isNumeric(value)) {
    var lower = String(key).toLowerCase();
    return lower.indexOf('rotate') !== -1 || key === 'x' || key === 'y' || key === 'z' ? 'rotation' : 'number';
  }
  return 'text';
}

function localeSection(name) {
  var locale = QUVO3D.locale;
  var data = locale && locale.data;
  return hasOwn(data, name) && data[name] !== null && typeof data[name] === 'object' ? data[name] : null;
}

function ownText(table, key) {
  return hasOwn(table, key) && table[key] !== null && table[key] !== undefined ? table[key] : undefined;
}

function getParamLabel(key, fallback) {
  var labels = localeSection('paramLabels');
  var whole = ownText(labels, key);
  if (whole !== undefined) return whole;
  var last = lastSegment(key);
  var byLast = ownText(labels, last);
  if (byLast !== undefined) return byLast;
  if (fallback !== undefined && fallback !== null) return fallback;
  return last.charAt(0).toUpperCase() + last.substring(1);
}

function getDropdownLabel(fieldKey, option) {
  var labels = localeSection('dropdownLabels');
  var found = ownText(ownText(labels, fieldKey), option);
  if (found !== undefined) return found;
  if (String(fieldKey).indexOf('.') !== -1) {
    found = ownText(ownText(labels, lastSegment(fieldKey)), option);
    if (found !== undefined) return found;
  }
  return option;
}

// The profile's name of an object type ("Platte" for "plate"), or the type itself.
function getTypeLabel(type) {
  var entry = ownText(localeSection('objectTypes'), type);
  var label = entry !== null && typeof entry === 'object' ? ownText(entry, 'label') : undefined;
  return typeof label === 'string' && label !== '' ? label : String(type);
}

var SCALE_ICON_KEYS = { 'scale.x': 'scalex', 'scale.y': 'scaley', 'scale.z': 'scalez' };

function getIconKey(key) {
  var text = String(key);
  if (text.indexOf('.') === -1) return text;
  return hasOwn(SCALE_ICON_KEYS, text) ? SCALE_ICON_KEYS[text] : lastSegment(text);
}

function insertSpacesBeforeCapitals(text) {
  if (text === undefined || text === null || text === '') return '';
  var value = String(text);
  return value.charAt(0) + value.substring(1).replace(/([A-Z])/g, ' $1');
}

// 1.234,5 → 1234.5; 2,5 → 2.5; 1,234.5 → 1234.5.
function normalizeDecimalText(text) {
  if (typeof text !== 'string' || text.indexOf(',') === -1) return text;
  if (text.lastIndexOf(',') > text.lastIndexOf('.')) return text.replace(/\./g, '').replace(/,/g, '.');
  return text.replace(/,/g, '');
}

// The entries of a Choice list in order, each {entry, chosen, value}; `value` is the whole list with
// the star moved onto that entry, which is what choosing it commits.
function choiceOptions(list) {
  var entries = String(list).split('|').filter(function (piece) { return piece !== ''; });
  var names = entries.map(function (piece) { return piece.charAt(0) === '*' ? piece.substring(1) : piece; });
  return names.map(function (name, index) {
    var starred = names.map(function (other, otherIndex) { return otherIndex === index ? '*' + other : other; });
    return { entry: name, chosen: entries[index].charAt(0) === '*', value: '|' + starred.join('|') };
  });
}

object.KEYS = KEYS;
object.hasOwnKey = hasOwn;
object.isChoiceList = isChoiceList;
object.isExpressionValue = isExpressionValue;
object.inputKind = inputKind;
object.getParamLabel = getParamLabel;
object.getDropdownLabel = getDropdownLabel;
object.getTypeLabel = getTypeLabel;
object.getIconKey = getIconKey;
object.normalizeDecimalText = normalizeDecimalText;
object.choiceOptions = choiceOptions;
globalScope.insertSpacesBeforeCapitals = insertSpacesBeforeCapitals;
