// How the elements of an SVG drawing are painted, as far as its outline needs to know: whether an
// element is filled, whether it is stroked, and whether it is drawn at all. `_svgStyleSheet(root)`
// reads the drawing's style sheets, `_svgPaint(element, inherited, sheet)` gives an element's
// {fill, stroke, shown} from the paint it inherits, and `_svgHiddenContent(tag)` names the elements
// whose content is only drawn where something else refers to it (definitions, clip paths, masks,
// markers, patterns, symbols).
//
// A property's value comes, as SVG's cascade has it, from the element's own "style" attribute,
// else from the style sheet rule of highest specificity that matches it (the later of equals),
// else from its presentation attribute ("fill", "stroke", "display"), else from its parent ("fill"
// and "stroke" are inherited; "display: none" hides the element with everything in it). A paint of
// "none" or "transparent" paints nothing; every other paint (a colour, "currentColor", a gradient)
// paints. Fill starts as black and stroke as none, as in SVG.
//
// Style sheets are read in the forms drawing programs write: rules of plain selectors (a tag, ".a",
// "#b", "tag.a.b", "*", several joined by commas); rules with combinators, pseudo-classes or
// attribute selectors are passed over.
//
// Part of the "engrave" element; runs in the page and in the geometry worker.

var globalScope = typeof window !== 'undefined' ? window : self;
var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});
var engrave = QUVO3D.engrave;

var PROPERTIES = ['fill', 'stroke', 'display'];
var NO_PAINT = ['none', 'transparent'];
var HIDDEN_CONTENT = ['defs', 'clippath', 'mask', 'marker', 'pattern', 'symbol'];
var RULE = /([^{}]+)\{([^{}]*)\}/g;
var PLAIN_SELECTOR = /^(\*|[A-Za-z][\w-]*)?((?:[.#][\w-]+)*)$/;
var SELECTOR_PART = /[.#][\w-]+/g;

// {property: value} of a declaration list ("fill: none; stroke: #000"), names in lower case,
// without "!important".
function declarations(text) {
  var found = Object.create(null);
  String(text).split(';').forEach(function (item) {
    var colon = item.indexOf(':');
    if (colon === -1) return;
    var name = item.substring(0, colon).trim().toLowerCase();
    var value = item.substring(colon + 1).replace(/!\s*important\s*$/i, '').trim();
    if (name !== '' && value !== '') found[name] = value;
  });
  return found;
}

// {tag, classes, id, specificity} of a plain selector, or null for any other.
function plainSelector(text) {
  var match = PLAIN_SELECTOR.exec(text.trim());
  if (!match || (match[1] === undefined && match[2] === '')) return null;
  var selector = { tag: match[1] && match[1] !== '*' ? match[1].toLowerCase() : null, classes: [], id: null, specificity: 0 };
  if (selector.tag) selector.specificity += 1;
  (match[2].match(SELECTOR_PART) || []).forEach(function (part) {
    if (part.charAt(0) === '#') {
      selector.id = part.substring(1);
      selector.specificity += 100;
    } else {
      selector.classes.push(part.substring(1));
      selector.specificity += 10;
    }
  });
  return selector;
}

// The rules of every style element below the root, in document order: [{selector, values, order}].
function styleSheet(root) {
  var rules = [];
  var pending = [root];
  while (pending.length > 0) {
    var element = pending.pop();
    if (element.tag === 'style' && typeof element.text === 'string') {
      var text = element.text.replace(/\/\*[\s\S]*?\*\//g, '');
      var match;
      RULE.lastIndex = 0;
      while ((match = RULE.exec(text)) !== null) {
        var values = declarations(match[2]);
        match[1].split(',').forEach(function (part) {
          var selector = plainSelector(part);
          if (selector) rules.push({ selector: selector, values: values, order: rules.length });
        });
      }
    }
    for (var i = element.children.length - 1; i >= 0; i--) pending.push(element.children[i]);
  }
  return rules;
}

function matches(selector, element) {
  var attributes = element.attributes;
  if (selector.tag && selector.tag !== element.tag) return false;
  if (selector.id !== null && attributes.id !== selector.id) return false;
  if (selector.classes.length === 0) return true;
  var classes = typeof attributes['class'] === 'string' ? attributes['class'].split(/\s+/) : [];
  return selector.classes.every(function (name) { return classes.indexOf(name) !== -1; });
}

// The element's own value of a property by the cascade, or undefined when it sets none.
function ownValue(element, sheet, inline, property) {
  if (inline[property] !== undefined) return inline[property];
  var best = null;
  sheet.forEach(function (rule) {
    if (rule.values[property] === undefined || !matches(rule.selector, element)) return;
    if (!best || rule.selector.specificity >= best.selector.specificity) best = rule;
  });
  if (best) return best.values[property];
  var attribute = element.attributes[property];
  return typeof attribute === 'string' && attribute.trim() !== '' ? attribute.trim() : undefined;
}

function paints(value, inherited) {
  if (value === undefined || value.toLowerCase() === 'inherit') return inherited;
  return NO_PAINT.indexOf(value.toLowerCase()) === -1;
}

// {fill, stroke, shown} of the element, from the paint of its parent (for the outermost element,
// `undefined`: black fill, no stroke, shown).
function svgPaint(element, inherited, sheet) {
  var parent = inherited || { fill: true, stroke: false, shown: true };
  var inline = typeof element.attributes.style === 'string' ? declarations(element.attributes.style) : Object.create(null);
  var values = {};
  PROPERTIES.forEach(function (property) { values[property] = ownValue(element, sheet || [], inline, property); });
  return {
    fill: paints(values.fill, parent.fill),
    stroke: paints(values.stroke, parent.stroke),
    shown: parent.shown && !(values.display !== undefined && values.display.toLowerCase() === 'none'),
  };
}

function svgHiddenContent(tag) {
  return HIDDEN_CONTENT.indexOf(tag) !== -1;
}

engrave._svgStyleSheet = styleSheet;
engrave._svgPaint = svgPaint;
engrave._svgHiddenContent = svgHiddenContent;
