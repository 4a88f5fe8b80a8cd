// The reference pickers of a row: the operands of booleans, patterns, extrusions, lofts, lathes,
// plates and machining jobs, shown as a list of candidate bars (chosen ones marked and on top);
// clicking a bar adds or removes the operand. A chosen operand is hidden in the views and shown again
// when it is removed. A plate's inner cuts have a list of their own in which each chosen cut carries a
// cutting depth. A list with nothing to offer says which kinds of object it takes. After every change the owner and everything built from it are regenerated.
//
// References are written straight into the object (no change message). The lists are filled when
// their sub-panel first opens and again after every choice and on `refreshAllPickers`, which also
// renders the attachment lists anew.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var ui = (QUVO3D.ui = QUVO3D.ui || {});
var object = QUVO3D.panel.object;

var call = QUVO3D.utils.callIfFunction;
var VIEW_RESOLUTION = 32;
var COLOUR_TEXT = /^#(?:[0-9a-fA-F]{3,4}|[0-9a-fA-F]{6}|[0-9a-fA-F]{8})$/;
var CONTAINER_STYLE = 'max-height:var(--chosebox-max);overflow-y:auto;border-bottom:1px solid var(--ui-border);padding:4px;';

function esc(value) {
  return QUVO3D.utils.escHtml(value);
}

var findObject = object.findObject;

// The document and owner a picker element works on, or null.
function pickerScope(element, ownerVid) {
  var found = object.elementObject(element, ownerVid);
  return found ? { ctx: found.ctx, documentValue: found.documentValue, owner: found.item } : null;
}

function subpanelMarkup(key, container) {
  return '<div class="subpanel param" data-sub="' + esc(key) + '" style="display:none;">' + container + '</div>';
}

function ownerType(ctx, vid) {
  var documentValue = object.tabDocument(ctx);
  var owner = documentValue ? findObject(documentValue, vid) : null;
  return owner ? owner.type : undefined;
}

function referenceContainer(key, vid, ctx, single) {
  var prefix = single ? 'objpick_' : 'objlist_';
  return '<div class="objlist-container" role="group" aria-label="' + esc(object.getParamLabel(key)) + '" data-arrows id="' +
    esc(prefix + key + '_' + vid) + '" data-param="' + esc(key) + '" data-vid="' + esc(vid) +
    '" data-filter="' + esc(object.referenceFilter(key, ownerType(ctx, vid))) + '"' + (single ? ' data-single="true"' : '') +
    ' data-loaded="false" style="' + CONTAINER_STYLE + '"></div>';
}

object.generate.objectlist = function (key, value, label, vid, ctx) {
  return subpanelMarkup(key, referenceContainer(key, vid, ctx, false));
};

object.generate.objectpick = function (key, value, label, vid, ctx) {
  return subpanelMarkup(key, referenceContainer(key, vid, ctx, true));
};

object.generate.innercutslist = function (key, value, label, vid) {
  return subpanelMarkup(key, '<div class="innercuts-container" role="group" aria-label="' + esc(object.getParamLabel(key)) +
    '" data-arrows id="' + esc('innercuts_' + key + '_' + vid) + '" data-param="' + esc(key) +
    '" data-vid="' + esc(vid) + '" data-loaded="false" style="' + CONTAINER_STYLE + '"></div>');
};

function barColour(item) {
  var colour = item.color && typeof item.color === 'object' ? item.color : {};
  var text = colour.color || colour.bgcolor || '#888';
  return COLOUR_TEXT.test(text) ? text : '#888';
}

function barInner(item) {
  return '<div class="objbar-left" style="background:' + barColour(item) + ';"></div>' +
    '<div class="objbar-center">' + esc(item.name) + '</div>' +
    '<div class="objbar-right">' + QUVO3D.icon(item.type) + '</div>';
}

// What an empty list shows in place of its bars.
function emptyLine(text) {
  return '<div class="objlist-empty">' + esc(text) + '</div>';
}

function chosenVids(container, owner) {
  var key = container.getAttribute('data-param');
  var value = object.hasOwnKey(owner, key) ? owner[key] : undefined;
  if (container.getAttribute('data-single') === 'true') return typeof value === 'string' && value !== '' ? [value] : [];
  return Array.isArray(value) ? value.filter(function (vid) { return typeof vid === 'string'; }) : [];
}

ui.chosenload = function (container, key, ownerVid) {
  var scope = container ? pickerScope(container, ownerVid) : null;
  if (!scope) return;
  var filter = container.getAttribute('data-filter') || '';
  var candidates = object.referenceCandidates(scope.documentValue, ownerVid, filter);
  if (candidates.length === 0) {
    container.innerHTML = emptyLine(object.emptyListText(filter));
    return;
  }
  container.innerHTML = object.barOrder(candidates, chosenVids(container, scope.owner)).map(function (entry) {
    return '<div class="objbar' + (entry.chosen ? ' selected' : '') + '" role="button" tabindex="0" aria-pressed="' + entry.chosen +
      '" data-setparameter="' + esc(key) + '" data-chosenuid="' + esc(entry.item.vid) +
      '" data-chosen="' + entry.chosen + '" onclick="QUVO3D.ui.chosenset(this)">' + barInner(entry.item) + '</div>';
  }).join('');
};

object.loadObjectList = function (id) {
  var container = document.getElementById(id);
  if (!container) return;
  ui.chosenload(container, container.getAttribute('data-param'), container.getAttribute('data-vid'));
  container.setAttribute('data-loaded', 'true');
};

// Shows or hides an operand in the views and in its own row.
function setVisibility(scope, vid, visible) {
  var item = findObject(scope.documentValue, vid);
  if (!item) return;
  item.visible = visible;
  call('QUVO3D.threem.setObjectVisibility', vid, visible);
  if (visible) call('QUVO3D.async.requestView', scope.documentValue, vid, VIEW_RESOLUTION);
  var row = object.findRow(scope.ctx.tabnode, vid);
  var eye = row ? row.querySelector('.head .visibility-icon') : null;
  if (!eye) return;
  eye.setAttribute('data-visible', String(visible));
  eye.setAttribute('aria-pressed', String(visible));
  var mark = eye.querySelector('.icon-mark');
  if (mark) mark.outerHTML = object.toggledisplay(visible);
  var checkbox = eye.querySelector('input[type="checkbox"]');
  if (checkbox) {
    checkbox.checked = visible;
    checkbox.setAttribute('data-value', String(visible));
  }
}

function regenerateOwner(scope) {
  var vid = scope.owner.vid;
  call('QUVO3D.threem.removeObject', vid);
  call('QUVO3D.async.requestView', scope.documentValue, vid, VIEW_RESOLUTION);
  object.findDependentObjects(scope.documentValue, vid).forEach(function (dependent) {
    call('QUVO3D.async.requestView', scope.documentValue, dependent, VIEW_RESOLUTION);
  });
}

ui.chosenset = function (bar) {
  var container = bar ? bar.closest('.objlist-container') : null;
  var candidate = bar ? bar.getAttribute('data-chosenuid') : null;
  var scope = container && candidate ? pickerScope(container, container.getAttribute('data-vid')) : null;
  if (!scope || !findObject(scope.documentValue, candidate)) return;
  var key = container.getAttribute('data-param');
  var wasChosen = bar.getAttribute('data-chosen') === 'true';
  if (container.getAttribute('data-single') === 'true') {
    if (wasChosen) {
      scope.owner[key] = '';
      setVisibility(scope, candidate, true);
    } else {
      var previous = scope.owner[key];
      if (typeof previous === 'string' && previous !== '' && previous !== candidate) setVisibility(scope, previous, true);
      scope.owner[key] = candidate;
      setVisibility(scope, candidate, false);
    }
  } else {
    var list = Array.isArray(scope.owner[key]) ? scope.owner[key] : (scope.owner[key] = []);
    if (wasChosen) {
      scope.owner[key] = list.filter(function (vid) { return vid !== candidate; });
      setVisibility(scope, candidate, true);
    } else {
      if (list.indexOf(candidate) === -1) list.push(candidate);
      setVisibility(scope, candidate, false);
    }
  }
  scope.documentValue.lastmodify = Date.now();
  ui.chosenload(container, key, scope.owner.vid);
  regenerateOwner(scope);
  call('QUVO3D.editor2d.refresh', scope.documentValue);
};

// ---- the plate's inner cuts ----

function cutEntries(plate) {
  return Array.isArray(plate.innercuts) ? plate.innercuts : [];
}

function cutEntry(plate, vid) {
  var entries = cutEntries(plate);
  for (var i = 0; i < entries.length; i++) {
    if (entries[i] && typeof entries[i] === 'object' && entries[i].vid === vid) return entries[i];
  }
  return null;
}

// A chosen cut's depth field; its steppers are one group of the Tab order, as a number field's are.
function depthField(cut) {
  var depth = cut.depth === undefined || cut.depth === null ? '' : String(cut.depth);
  return '<div class="param label-left" style="margin-left:18px;" data-arrows><label>Depth</label>' +
    '<div class="obj-input-buttons-left">' + object.stepperMarkup('+0.1', 0.1) + object.stepperMarkup('-0.1', -0.1) + '</div>' +
    '<input type="number" class="input param-input obj-input" aria-label="Depth" value="' + esc(depth) + '" data-cutvid="' + esc(cut.vid) +
      '" oninput="QUVO3D.panel.object.innercutparam(this)">' +
    '<div class="obj-input-buttons">' + object.stepperMarkup('+', 1) + object.stepperMarkup('-', -1) + '</div></div>';
}

object.innercutsload = function (container, plateVid) {
  var scope = container ? pickerScope(container, plateVid) : null;
  if (!scope) return;
  var candidates = object.innerCutCandidates(scope.documentValue, plateVid);
  if (candidates.length === 0) {
    container.innerHTML = emptyLine(object.emptyInnerCutsText());
    return;
  }
  var chosen = cutEntries(scope.owner).filter(function (entry) { return entry && typeof entry === 'object'; })
    .map(function (entry) { return entry.vid; });
  container.innerHTML = object.barOrder(candidates, chosen).map(function (entry) {
    var bar = '<div class="objbar' + (entry.chosen ? ' selected' : '') + '" role="button" tabindex="0" aria-pressed="' + entry.chosen +
      '" data-cutuid="' + esc(entry.item.vid) + '" data-chosen="' + entry.chosen +
      '" onclick="QUVO3D.panel.object.innercutsset(this)">' + barInner(entry.item) + '</div>';
    return entry.chosen ? bar + depthField(cutEntry(scope.owner, entry.item.vid)) : bar;
  }).join('');
};

object.loadInnercutsList = function (id) {
  var container = document.getElementById(id);
  if (!container) return;
  object.innercutsload(container, container.getAttribute('data-vid'));
  container.setAttribute('data-loaded', 'true');
};

function cutScope(element) {
  var container = element ? element.closest('.innercuts-container') : null;
  var scope = container ? pickerScope(container, container.getAttribute('data-vid')) : null;
  return scope ? { container: container, scope: scope } : null;
}

object.innercutsset = function (bar) {
  var found = cutScope(bar);
  var vid = bar ? bar.getAttribute('data-cutuid') : null;
  if (!found || !vid) return;
  var plate = found.scope.owner;
  if (!Array.isArray(plate.innercuts)) plate.innercuts = [];
  if (cutEntry(plate, vid)) {
    plate.innercuts = plate.innercuts.filter(function (entry) { return !(entry && typeof entry === 'object' && entry.vid === vid); });
  } else {
    plate.innercuts.push({ vid: vid, depth: 0 });
  }
  object.innercutsload(found.container, plate.vid);
  found.scope.documentValue.lastmodify = Date.now();
  regenerateOwner(found.scope);
};

// A cleared depth is 0; a refused field (quvo-panel-numbers.js) changes nothing. `typed` is the text
// to take in place of the field's own (a refused field going back).
object.innercutparam = function (input, typed) {
  var found = cutScope(input);
  var entry = found ? cutEntry(found.scope.owner, input.getAttribute('data-cutvid')) : null;
  if (!entry || (typed === undefined && object.isRefusedNumber(input))) return;
  var text = String(typed === undefined ? input.value : typed);
  if (text.trim() !== '' && !QUVO3D.parameter.isTypedValue(text)) return;
  var number = parseFloat(object.normalizeDecimalText(text));
  var depth = isFinite(number) ? Math.round(number * 1000) / 1000 : 0;
  entry.depth = depth;
  var point = text.indexOf('.');
  if (typed === undefined && point !== -1 && text.length - point - 1 > 3) input.value = String(depth);
  found.scope.documentValue.lastmodify = Date.now();
  regenerateOwner(found.scope);
};

// The stored depth of a cut's depth field, or undefined.
object.innercutDepth = function (input) {
  var found = cutScope(input);
  var entry = found ? cutEntry(found.scope.owner, input.getAttribute('data-cutvid')) : null;
  return entry ? entry.depth : undefined;
};

// ---- reloading every picker of the tab ----

object.refreshAllPickers = function (target) {
  var ctx = target && target.tabnode ? target : (target && target.nodeType === 1 ? QUVO3D.get(target) : null);
  var tabNode = object.tabNodeOf(ctx);
  var documentValue = tabNode ? object.tabDocument(ctx) : null;
  if (!documentValue) return;
  Array.prototype.forEach.call(tabNode.querySelectorAll('.subpanel[data-sub]'), function (sub) {
    var row = sub.closest('.item');
    var item = row ? findObject(documentValue, row.getAttribute('data-vid')) : null;
    if (!item) return;
    var list = sub.querySelector('.objlist-container[id]');
    if (list) object.loadObjectList(list.id);
    var cuts = sub.querySelector('.innercuts-container[id]');
    if (cuts) object.loadInnercutsList(cuts.id);
  });
  call('QUVO3D.panel.object.refreshAllAttachments', ctx);
};
