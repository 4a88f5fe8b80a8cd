// The name of a copied object, as a pure function (Node tests load this block alone). The copy takes
// its source's name without a trailing blank and number ("Box 3" and "Box" both give "Box", while
// "Box3" stays "Box3"), followed by a blank and the first number from the document's object count
// plus one on that no object bears yet. A source without a name, or one whose name is nothing but a
// blank and a number, is counted as "Object".

var globalScope = typeof window !== 'undefined' ? window : self;
var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});
var panel = (QUVO3D.panel = QUVO3D.panel || {});
var object = (panel.object = panel.object || {});

var FALLBACK_BASE = 'Object';
var TRAILING_NUMBER = /\s+\d+\s*$/;

function nameText(name) {
  return name === undefined || name === null || name === '' ? FALLBACK_BASE : String(name);
}

object.copyName = function (documentValue, sourceName) {
  var objects = documentValue && Array.isArray(documentValue.objects) ? documentValue.objects : [];
  var base = nameText(sourceName).replace(TRAILING_NUMBER, '');
  if (base === '') base = FALLBACK_BASE;
  var taken = new Set(objects.map(function (item) { return item && item.name !== undefined && item.name !== null ? String(item.name) : ''; }));
  var number = objects.length + 1;
  while (taken.has(base + ' ' + number)) number++;
  return base + ' ' + number;
};
