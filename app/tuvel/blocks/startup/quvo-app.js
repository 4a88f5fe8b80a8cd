// The app table `QUVO3D.apps` with the one App record, "QUVO3D", and its coupling table
// `prozessconnect`. The object panel and the add menu report each change of the open document once,
// through the table's `editor` callbacks, and the views react here (the generation queue's view
// requests, the 3D view's meshes and selection, the 2D editor's refresh) without the panel knowing
// them. Callers reach a member through `QUVO3D.utils.getAppFromCtx` and `callIfFunction`.
//
// The table holds values, not paths: the panel's own functions are captured when this script runs,
// so the panel's scripts come before it in the page. The views are looked up at each call and
// skipped while absent.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});

var VIEW_RESOLUTION = 32;

var call = QUVO3D.utils.callIfFunction;

function tabDocument(message) {
  var tab = message ? QUVO3D.utils.getTabFromCtx(message) : undefined;
  return tab && tab.file ? tab.file : null;
}

function findObject(documentValue, vid) {
  var objects = Array.isArray(documentValue.objects) ? documentValue.objects : [];
  for (var i = 0; i < objects.length; i++) {
    if (objects[i] && objects[i].vid === vid) return objects[i];
  }
  return null;
}

function requestView(documentValue, vid) {
  call('QUVO3D.async.requestView', documentValue, vid, VIEW_RESOLUTION);
}

function requestWithDependants(documentValue, vid) {
  requestView(documentValue, vid);
  var dependants = call('QUVO3D.panel.object.findDependentObjects', documentValue, vid);
  if (Array.isArray(dependants)) dependants.forEach(function (dependant) { requestView(documentValue, dependant); });
}

function refresh2d(documentValue) {
  call('QUVO3D.editor2d.refresh', documentValue);
}

function startsWith(text, prefix) {
  return text.substring(0, prefix.length) === prefix;
}

function showVisibility(documentValue, message) {
  if (message.value !== true && message.value !== 'true') {
    call('QUVO3D.threem.setObjectVisibility', message.vid, false);
    return;
  }
  if (call('QUVO3D.threem.getObject', message.vid)) call('QUVO3D.threem.setObjectVisibility', message.vid, true);
  requestView(documentValue, message.vid);
}

function regenerateParameterChain(documentValue, message) {
  call('QUVO3D.panel.object.regenerateParameterChain', documentValue, message.vid);
}

function requestChanged(documentValue, message) {
  requestWithDependants(documentValue, message.vid);
}

function nothing() {}

// The first rule whose test holds decides the reaction to one changed field.
var UPDATE_RULES = [
  { applies: function (m) { return startsWith(m.key, 'move.') || startsWith(m.key, 'rotate.'); }, react: requestChanged },
  { applies: function (m) { return m.key === 'visible'; }, react: showVisibility },
  { applies: function (m) { return startsWith(m.key, 'size.'); }, react: requestChanged },
  { applies: function (m) { return startsWith(m.key, 'color.'); }, react: requestChanged },
  { applies: function (m) { return m.key === 'name'; }, react: nothing },
  // An Expression may name any parameter, so it is regenerated with its dependants, parameters too.
  { applies: function (m) { return typeof m.value === 'string' && m.value.trim().charAt(0) === '='; }, react: requestChanged },
  { applies: function (m, object) { return object.type === 'parameter' && startsWith(m.key, 'value.'); }, react: regenerateParameterChain },
  { applies: function () { return true; }, react: requestChanged },
];

function onAdded(message) {
  if (!message || !message.object) return;
  var documentValue = tabDocument(message);
  if (!documentValue) return;
  requestView(documentValue, message.object.vid);
  call('QUVO3D.threem.selectObject', message.object.vid);
  refresh2d(documentValue);
}

function onDeleted(message) {
  if (message && message.vid) {
    // Results still under way for the object are dropped by the 3D view.
    call('QUVO3D.threem.markDead', message.vid);
    call('QUVO3D.async.viewQueue.forget', message.vid);
    call('QUVO3D.threem.removeObject', message.vid);
  }
  var documentValue = tabDocument(message);
  if (documentValue) refresh2d(documentValue);
}

function onUpdated(message) {
  if (!message || !message.vid) return;
  var documentValue = tabDocument(message);
  var object = documentValue ? findObject(documentValue, message.vid) : null;
  if (!object) return;
  var change = { vid: message.vid, key: typeof message.key === 'string' ? message.key : '', value: message.value };
  for (var i = 0; i < UPDATE_RULES.length; i++) {
    if (UPDATE_RULES[i].applies(change, object)) {
      UPDATE_RULES[i].react(documentValue, change);
      break;
    }
  }
  refresh2d(documentValue);
}

function onSelected(message) {
  if (message && message.vid) call('QUVO3D.threem.setObjectPriority', message.vid);
}

var panel = QUVO3D.panel || {};

QUVO3D.apps = QUVO3D.apps || {};
QUVO3D.apps.QUVO3D = {
  appname: 'ZARNI3D',
  filebase: { objects: [] },
  prozessconnect: {
    panel: {
      addobject: panel.addobject,
      deleteobject: panel.deleteobject,
      updateobject: panel.updateobject,
    },
    editor: {
      addobject: onAdded,
      deleteobject: onDeleted,
      updateobject: onUpdated,
      selectobject: onSelected,
    },
    tabfile: {
      updateobject: QUVO3D.tabfile.updateobject,
    },
  },
};
