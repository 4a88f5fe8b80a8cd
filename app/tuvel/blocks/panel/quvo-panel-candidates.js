// Which objects a reference field offers, and in which order, as pure functions (Node tests load
// this block alone): the filter of a field by its key and its owner's type, the candidates a filter
// keeps (never the owner, never a parameter), and the order of the bars, chosen ones first with the
// last chosen on top, then the others newest first. The same order serves the plate's inner cuts,
// whose candidates are the flat types and threads. A list without candidates says in one line which
// kinds of object it takes.

var globalScope = typeof window !== 'undefined' ? window : self;
var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});
var panel = (QUVO3D.panel = QUVO3D.panel || {});
var object = (panel.object = panel.object || {});

var FLAT_TYPES = ['rectangle', 'circle', 'triangle2d', 'merge2d', 'slice', 'text', 'svg'];
// Flat types that are no engraving: what the "solids" filter leaves out.
var OUTLINE_ONLY_TYPES = ['rectangle', 'circle', 'triangle2d', 'merge2d', 'slice'];
var INNER_CUT_TYPES = FLAT_TYPES.concat(['thread']);
var FLAT_FILTER_KEYS = ['union', 'subtract', 'intersect', 'outcut', 'innercuts', 'bottom', 'top'];
var DRILLBIT_KEYS = ['drillbit', 'drillbitInner', 'drillbitChamfer', 'drillbitThread'];

function contains(list, value) {
  return list.indexOf(value) !== -1;
}

function referenceFilter(key, ownerType) {
  if (key === 'plates') return 'type:plate';
  if (key === 'drehteile') return 'type:lathe';
  if (key === 'baseObjects') return ownerType === 'extrudetwist' ? '2d' : '';
  if (key === 'subtractObjects' || key === 'intersectObjects') return '';
  if (contains(FLAT_FILTER_KEYS, key)) return '2d';
  if (contains(DRILLBIT_KEYS, key)) return 'type:drillbit';
  if (key === 'toolbit') return 'type:toolbit';
  if (key === 'slicer') return 'type:slicer';
  if (key === 'outershell') {
    if (ownerType === 'slice') return '';
    return ownerType === 'plate' ? '2dorplate' : '2d';
  }
  return '';
}

function byVid(objects, vid) {
  for (var i = 0; i < objects.length; i++) {
    if (objects[i] && objects[i].vid === vid) return objects[i];
  }
  return null;
}

function keptByFilter(filter, item, objects) {
  if (filter === '2d') return contains(FLAT_TYPES, item.type);
  if (filter.indexOf('type:') === 0) return item.type === filter.substring(5);
  if (filter === '2dorplate') {
    if (contains(FLAT_TYPES, item.type) || item.type === 'lathe') return true;
    if (item.type !== 'plate') return false;
    var shell = typeof item.outershell === 'string' ? byVid(objects, item.outershell) : null;
    return !shell || shell.type !== 'plate';
  }
  return !contains(OUTLINE_ONLY_TYPES, item.type);
}

// The candidates of a filter, newest first.
function referenceCandidates(documentValue, ownerVid, filter) {
  var objects = documentValue && Array.isArray(documentValue.objects) ? documentValue.objects : [];
  return objects.filter(function (item) {
    return item && item.vid !== ownerVid && item.type !== 'parameter' && keptByFilter(filter || '', item, objects);
  }).reverse();
}

function innerCutCandidates(documentValue, plateVid) {
  var objects = documentValue && Array.isArray(documentValue.objects) ? documentValue.objects : [];
  return objects.filter(function (item) {
    return item && item.vid !== plateVid && contains(INNER_CUT_TYPES, item.type);
  }).reverse();
}

// [{item, chosen}] in bar order; chosen vids that are no candidate are not shown.
function barOrder(candidates, chosenVids) {
  var chosen = [];
  for (var i = chosenVids.length - 1; i >= 0; i--) {
    var item = null;
    for (var j = 0; j < candidates.length; j++) {
      if (candidates[j].vid === chosenVids[i]) item = candidates[j];
    }
    if (item && !chosen.some(function (entry) { return entry.item === item; })) chosen.push({ item: item, chosen: true });
  }
  var rest = candidates.filter(function (candidate) { return !contains(chosenVids, candidate.vid); })
    .map(function (candidate) { return { item: candidate, chosen: false }; });
  return chosen.concat(rest);
}

// Why a list offers nothing, in one line that names the kinds of object it takes.
function quotedLabels(types) {
  return types.map(function (type) { return QUVO3D.locale.text('ui.quoted', '„{text}“', { text: object.getTypeLabel(type) }); }).join(', ');
}

function emptyListText(filter) {
  var text = QUVO3D.locale.text;
  if (!filter) {
    return text('pickers.onlyBodies', 'Nichts zur Auswahl: hier passen nur Körper, Texte und SVG-Bilder; flache Formen verbindet „{merge}“, und „{plate}“ macht aus ihnen einen Körper.',
      { merge: object.getTypeLabel('merge2d'), plate: object.getTypeLabel('plate') });
  }
  var types = filter.indexOf('type:') === 0 ? [filter.substring(5)] :
    filter === '2dorplate' ? FLAT_TYPES.concat(['lathe', 'plate']) : FLAT_TYPES;
  return text('pickers.onlyKinds', 'Nichts zur Auswahl: diese Liste nimmt nur {kinds}.', { kinds: quotedLabels(types) });
}

function emptyInnerCutsText() {
  return QUVO3D.locale.text('pickers.onlyKinds', 'Nichts zur Auswahl: diese Liste nimmt nur {kinds}.', { kinds: quotedLabels(INNER_CUT_TYPES) });
}

object.referenceFilter = referenceFilter;
object.referenceCandidates = referenceCandidates;
object.innerCutCandidates = innerCutCandidates;
object.barOrder = barOrder;
object.emptyListText = emptyListText;
object.emptyInnerCutsText = emptyInnerCutsText;
