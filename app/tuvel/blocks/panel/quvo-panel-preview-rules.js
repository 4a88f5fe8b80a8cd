// The rules of the preview mode that need no page: which parameters it lists and in which order,
// the range of a slider, the colour of the preview mesh, and the preview marker of the address
// fragment. The mode itself (quvo-panel-preview.js) builds its list and requests from these.
//
// A parameter is listed when its `info.isimportant` is above 0, the highest first; equal values keep
// the document's order. The marker is an item of the fragment, split at "&":
// the bare word "preview", with or without a leading "#", or the key "preview" with an empty value.
// Only such an item counts: a project address or any other value that merely contains the word
// neither starts nor ends the mode.

var globalScope = typeof window !== 'undefined' ? window : self;
var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});
var panel = (QUVO3D.panel = QUVO3D.panel || {});

var DEFAULT_COLOR = '#3498db';
var MARKER_WORD = 'preview';
var SLIDER_HALF_SPAN = 10;

function importance(item) {
  var info = item && item.info;
  var value = info && info.isimportant !== undefined ? Number(info.isimportant) : 0;
  return isFinite(value) ? value : 0;
}

function importantParameters(documentValue) {
  var objects = documentValue && Array.isArray(documentValue.objects) ? documentValue.objects : [];
  return objects
    .filter(function (item) { return item && item.type === 'parameter' && importance(item) > 0; })
    .map(function (item, index) { return { item: item, index: index }; })
    .sort(function (a, b) { return importance(b.item) - importance(a.item) || a.index - b.index; })
    .map(function (entry) { return entry.item; });
}

// The stored value by the evaluator's number rule; a slider has no place for what is not finite.
function finiteNumber(value, documentValue) {
  var number = QUVO3D.parameter.readNumber(value, documentValue);
  return isFinite(number) ? number : 0;
}

// {value, min, max} of a slider; a missing bound counts as 0, and two zero bounds give the value ± 10.
// Expressions among them are solved against the document.
function sliderRange(record, documentValue) {
  var value = record && typeof record === 'object' ? record : {};
  var current = finiteNumber(value.value, documentValue);
  var min = finiteNumber(value.min, documentValue);
  var max = finiteNumber(value.max, documentValue);
  if (min === 0 && max === 0) {
    min = current - SLIDER_HALF_SPAN;
    max = current + SLIDER_HALF_SPAN;
  }
  return { value: current, min: min, max: max };
}

// The colour of the first listed parameter, or the default.
function meshColor(documentValue) {
  var first = importantParameters(documentValue)[0];
  var color = first && first.color && first.color.color;
  return typeof color === 'string' && color !== '' ? color : DEFAULT_COLOR;
}

function isMarker(item) {
  var text = item.replace(/^#/, '');
  return text === MARKER_WORD || text === MARKER_WORD + '=';
}

function fragmentItems(fragment) {
  return String(fragment === undefined || fragment === null ? '' : fragment).split('&');
}

function hasMarker(fragment) {
  return fragmentItems(fragment).some(isMarker);
}

// The fragment without its marker items, without a leading "#"; "" when nothing else is left.
function withoutMarker(fragment) {
  var kept = fragmentItems(fragment).filter(function (item) { return !isMarker(item); });
  return kept.join('&').replace(/^#/, '');
}

panel.previewRules = Object.freeze({
  DEFAULT_COLOR: DEFAULT_COLOR,
  importantParameters: importantParameters,
  sliderRange: sliderRange,
  meshColor: meshColor,
  hasMarker: hasMarker,
  withoutMarker: withoutMarker,
});
