// Which objects must be rebuilt when one changes. `findDependentObjects` follows the operand
// references (an object that unites, subtracts, cuts into or turns the changed one, and so on up
// the chain); `findObjectsUsingParameter` and `regenerateParameterChain` follow the Expressions that
// name a parameter. The 3D view's and the 2D editor's drags, the coupling table and the delete
// action use the same searches.
//
// The walks share one visited set through their recursion, so reference cycles end, and they stop
// at depth 100. Hidden objects are walked through but never listed: a hidden operand's visible
// results are what the view shows. No element is touched here; view requests go through the
// generation queue when it is present.

var globalScope = typeof window !== 'undefined' ? window : self;
var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});
var panel = (QUVO3D.panel = QUVO3D.panel || {});
var object = (panel.object = panel.object || {});

var MAX_DEPTH = 100;
var VIEW_RESOLUTION = 32;

// The operand keys in reading order; `innercuts` may hold {vid, depth} records.
var OPERAND_KEYS = ['baseObjects', 'subtractObjects', 'intersectObjects', 'union', 'subtract', 'intersect',
  'outershell', 'innercuts', 'outcut', 'bottom', 'top', 'plates', 'drehteile',
  'drillbit', 'drillbitInner', 'drillbitChamfer', 'drillbitThread', 'toolbit', 'slicer'];

function operandVids(item) {
  var vids = [];
  OPERAND_KEYS.forEach(function (key) {
    if (!Object.prototype.hasOwnProperty.call(item, key)) return;
    var value = item[key];
    var entries = Array.isArray(value) ? value : [value];
    entries.forEach(function (entry) {
      var vid = entry !== null && typeof entry === 'object' ? entry.vid : entry;
      if (typeof vid === 'string' && vid !== '') vids.push(vid);
    });
  });
  return vids;
}

function documentObjects(documentValue) {
  return documentValue && Array.isArray(documentValue.objects) ? documentValue.objects : null;
}

function findObject(documentValue, vid) {
  var objects = documentObjects(documentValue) || [];
  for (var i = 0; i < objects.length; i++) {
    if (objects[i] && objects[i].vid === vid) return objects[i];
  }
  return null;
}

// For each vid, the objects that use it as an operand, in document order; made once per search, so
// that following a chain of n objects reads each object's operands once rather than once per level.
function usersByOperand(objects) {
  var users = new Map();
  objects.forEach(function (item) {
    if (!item || typeof item !== 'object') return;
    new Set(operandVids(item)).forEach(function (operand) {
      if (!users.has(operand)) users.set(operand, []);
      users.get(operand).push(item);
    });
  });
  return users;
}

function dependentsOf(users, vid, visited, depth) {
  if (depth > MAX_DEPTH) return [];
  var result = [];
  (users.get(vid) || []).forEach(function (item) {
    if (item.vid === vid || visited.has(item.vid)) return;
    visited.add(item.vid);
    if (item.visible !== false) result.push(item.vid);
    Array.prototype.push.apply(result, dependentsOf(users, item.vid, visited, depth + 1));
  });
  return result;
}

function findDependentObjects(documentValue, vid, visited, depth) {
  var objects = documentObjects(documentValue);
  if (!objects) return [];
  return dependentsOf(usersByOperand(objects), vid, visited === undefined ? new Set() : visited, depth === undefined ? 0 : depth);
}

function objectUsesParameter(item, parameterVid) {
  var text;
  try {
    text = JSON.stringify(item);
  } catch (error) {
    return false;
  }
  return typeof text === 'string' && text.indexOf('{{' + parameterVid + '}}') !== -1;
}

function findObjectsUsingParameter(documentValue, parameterVid, depth) {
  if (depth === undefined) depth = 0;
  var objects = documentObjects(documentValue);
  if (depth > MAX_DEPTH || !objects) return [];
  var result = [];
  objects.forEach(function (item) {
    if (!item || typeof item !== 'object' || item.type === 'parameter') return;
    if (!objectUsesParameter(item, parameterVid)) return;
    if (item.visible !== false) {
      result.push(item.vid);
    } else {
      Array.prototype.push.apply(result, findDependentObjects(documentValue, item.vid, new Set(), depth + 1));
    }
  });
  return result;
}

function requestVisibleView(documentValue, vid) {
  var item = findObject(documentValue, vid);
  if (item && item.visible !== false) {
    QUVO3D.utils.callIfFunction('QUVO3D.async.requestView', documentValue, vid, VIEW_RESOLUTION);
  }
}

function regenerateParameterChain(documentValue, parameterVid, visited, depth) {
  if (visited === undefined) visited = new Set();
  if (depth === undefined) depth = 0;
  if (depth > MAX_DEPTH) return;
  findObjectsUsingParameter(documentValue, parameterVid).forEach(function (vid) {
    if (visited.has(vid)) return;
    visited.add(vid);
    requestVisibleView(documentValue, vid);
    findDependentObjects(documentValue, vid).forEach(function (dependent) {
      if (visited.has(dependent)) return;
      requestVisibleView(documentValue, dependent);
      regenerateParameterChain(documentValue, dependent, visited, depth + 1);
    });
  });
}

object.findObject = findObject;
object.operandVids = operandVids;
object.findDependentObjects = findDependentObjects;
object.objectUsesParameter = objectUsesParameter;
object.findObjectsUsingParameter = findObjectsUsingParameter;
object.regenerateParameterChain = regenerateParameterChain;
