// The expression solver `QUVO3D.parameter`: a value that is a text beginning with "=" is an
// Expression whose placeholders {{vid}} or {{vid|digits}} stand for the values of the document's
// parameter objects. Solving substitutes each placeholder by its rounded value and computes the
// arithmetic that remains; whatever cannot be computed stays a text. Solving works on a JSON copy
// and never changes the document it is given.
//
// The arithmetic is read by a small parser of its own (numbers, + - * / **, parentheses, commas,
// comments): formulas come from documents, so they are never handed to the script engine.
//
// This block also runs inside the geometry worker: it takes the namespace from whichever global
// object runs it and touches no page element.

var globalScope = typeof window !== 'undefined' ? window : self;
var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});

var DEFAULT_DIGITS = 15;
var MAX_DIGITS = 100;
// Parameters that name parameters that name parameters…: far deeper than any real model, yet well
// inside every engine's call stack.
var MAX_PARAMETER_DEPTH = 256;
// Parentheses and signs nested deeper than this are not read as arithmetic (the text stays a text).
var MAX_NESTING = 256;

var PLACEHOLDER = /\{\{([^}]+)\}\}/g;
var ARITHMETIC_CHARACTERS = /^[0-9+\-*/().,\x20\t\n\r]+$/;

function copyThroughJson(value) {
  if (value === undefined) return undefined;
  var text = JSON.stringify(value);
  return text === undefined ? undefined : JSON.parse(text);
}

// ---- Arithmetic -------------------------------------------------------------------------------

function ArithmeticError() {}

function invalid() {
  throw new ArithmeticError();
}

// Splits the text into numbers, operators and parentheses. Comments are separators; two plus or
// two minus signs written side by side are not arithmetic, nor is "//".
function tokenize(text) {
  var tokens = [];
  var i = 0;
  while (i < text.length) {
    var ch = text.charAt(i);
    var next = text.charAt(i + 1);
    if (ch === ' ') {
      i++;
    } else if (ch === '/' && next === '*') {
      var end = text.indexOf('*/', i + 2);
      if (end === -1) invalid();
      i = end + 2;
    } else if (ch === '/' && next === '/') {
      invalid();
    } else if (ch === '*' && next === '*') {
      tokens.push('**');
      i += 2;
    } else if (ch === '+' || ch === '-') {
      if (next === ch) invalid();
      tokens.push(ch);
      i++;
    } else if ('*/(),'.indexOf(ch) !== -1) {
      tokens.push(ch);
      i++;
    } else {
      var match = /^(?:\d+\.?\d*|\.\d+)/.exec(text.substring(i));
      if (!match) invalid();
      var literal = match[0];
      if (/^0\d/.test(literal)) invalid();
      tokens.push(Number(literal));
      i += literal.length;
    }
  }
  return tokens;
}

// Recursive descent over the grammar:
//   list    := sum ("," sum)*          value of the last sum
//   sum     := product (("+"|"-") product)*
//   product := power (("*"|"/") power)*
//   power   := unary | primary "**" power
//   unary   := ("+"|"-") unary | primary
//   primary := number | "(" list ")"
// so that "**" groups to the right and takes no sign on its left.
function Parser(tokens) {
  this.tokens = tokens;
  this.at = 0;
  this.depth = 0;
}

Parser.prototype.peek = function () {
  return this.tokens[this.at];
};

Parser.prototype.take = function () {
  return this.tokens[this.at++];
};

Parser.prototype.enter = function () {
  if (++this.depth > MAX_NESTING) invalid();
};

Parser.prototype.list = function () {
  var value = this.sum();
  while (this.peek() === ',') {
    this.take();
    value = this.sum();
  }
  return value;
};

Parser.prototype.sum = function () {
  var value = this.product();
  while (this.peek() === '+' || this.peek() === '-') {
    value = this.take() === '+' ? value + this.product() : value - this.product();
  }
  return value;
};

Parser.prototype.product = function () {
  var value = this.power();
  while (this.peek() === '*' || this.peek() === '/') {
    value = this.take() === '*' ? value * this.power() : value / this.power();
  }
  return value;
};

Parser.prototype.power = function () {
  var token = this.peek();
  if (token === '+' || token === '-') return this.unary();
  var base = this.primary();
  if (this.peek() !== '**') return base;
  this.take();
  this.enter();
  var exponent = this.power();
  this.depth--;
  return Math.pow(base, exponent);
};

Parser.prototype.unary = function () {
  var token = this.peek();
  if (token !== '+' && token !== '-') return this.primary();
  this.take();
  this.enter();
  var operand = this.unary();
  this.depth--;
  return token === '-' ? -operand : operand;
};

Parser.prototype.primary = function () {
  var token = this.take();
  if (typeof token === 'number') return token;
  if (token !== '(') invalid();
  this.enter();
  var value = this.list();
  this.depth--;
  if (this.take() !== ')') invalid();
  return value;
};

// The number that the text computes, or null when it is not valid arithmetic.
function evaluateArithmetic(text) {
  try {
    var parser = new Parser(tokenize(text));
    if (parser.tokens.length === 0) return null;
    var value = parser.list();
    return parser.at === parser.tokens.length ? value : null;
  } catch (error) {
    if (error instanceof ArithmeticError) return null;
    throw error;
  }
}

// ---- Placeholders -----------------------------------------------------------------------------

function digitCount(inner) {
  var bar = inner.indexOf('|');
  if (bar === -1) return DEFAULT_DIGITS;
  var text = inner.substring(bar + 1).split('|')[0];
  var count = Math.trunc(Number(text));
  return isNaN(count) ? 0 : count;
}

function storedValue(object) {
  var record = object.type === 'parameter' ? object.value : null;
  return record && typeof record === 'object' && Object.prototype.hasOwnProperty.call(record, 'value') ? record.value : '';
}

function leadingNumber(value) {
  if (typeof value === 'number') return value;
  if (typeof value !== 'string') return 0;
  var number = parseFloat(value);
  return isNaN(number) ? 0 : number;
}

// toFixed rounds the exact value of the double and takes the larger magnitude on a tie, which is the
// rounding this language promises (1.45 is just below 1.45, so it gives 1.4 with one digit).
function rounded(number, digits) {
  return Number(number.toFixed(digits));
}

// The text that stands in a formula for a placeholder with this digit count whose parameter solved
// to `value`.
function placeholderText(value, digits) {
  return String(rounded(leadingNumber(value), digits));
}

function objectLabel(object) {
  return object && typeof object.name === 'string' && object.name !== '' ? '"' + object.name + '" (' + object.vid + ')' : String(object.vid);
}

// The first object of each vid, so that a placeholder costs one look-up rather than a scan of the
// document (a document of n parameters naming each other would otherwise cost n * n).
function objectIndex(documentValue) {
  var index = new Map();
  var objects = documentValue && Array.isArray(documentValue.objects) ? documentValue.objects : [];
  for (var i = 0; i < objects.length; i++) {
    var object = objects[i];
    if (object && !index.has(object.vid)) index.set(object.vid, object);
  }
  return index;
}

// One solve: the document it reads (with its index, made on the first placeholder), the vids whose
// values are being solved (to find cycles) and the values already solved (a parameter named many
// times is solved once per solve; solving is pure, so this changes no result, only the time a chain
// of shared parameters takes).
function Solve(documentValue) {
  this.documentValue = documentValue;
  this.index = null;
  this.path = [];
  this.onPath = new Set();
  this.known = new Map();
}

Solve.prototype.objectOf = function (vid) {
  if (!this.index) this.index = objectIndex(this.documentValue);
  var found = this.index.get(vid);
  return found === undefined ? null : found;
};

// Applies `solveLeaf` to every text, number, boolean and null inside the (copied) value, in place:
// lists element by element, records member by member, except members named `vid`.
function mapLeaves(value, solveLeaf) {
  if (Array.isArray(value)) {
    for (var i = 0; i < value.length; i++) value[i] = mapLeaves(value[i], solveLeaf);
    return value;
  }
  if (value && typeof value === 'object') {
    Object.keys(value).forEach(function (key) {
      if (key !== 'vid') value[key] = mapLeaves(value[key], solveLeaf);
    });
    return value;
  }
  return solveLeaf(value);
}

function isExpression(value) {
  return typeof value === 'string' && value.charAt(0) === '=';
}

Solve.prototype.value = function (value) {
  var self = this;
  return mapLeaves(value, function (leaf) {
    return isExpression(leaf) ? self.expression(leaf) : leaf;
  });
};

// Like `value`, except that an Expression whose solve fails (a cycle, a digit count out of range)
// keeps its text: the failure then belongs to the objects that read that value, which meet it again
// when they solve the text, instead of to the whole document.
Solve.prototype.valueKeepingFailures = function (value) {
  var self = this;
  return mapLeaves(value, function (leaf) {
    if (!isExpression(leaf)) return leaf;
    try {
      return self.expression(leaf);
    } catch (error) {
      return leaf;
    }
  });
};

Solve.prototype.placeholderNumber = function (object) {
  if (this.known.has(object.vid)) return this.known.get(object.vid);
  if (this.onPath.has(object.vid)) {
    var start = this.path.indexOf(object.vid);
    var self = this;
    var chain = this.path.slice(start).concat([object.vid]).map(function (vid) {
      return objectLabel(self.objectOf(vid));
    });
    throw new Error('Parameter reference cycle: ' + chain.join(' -> '));
  }
  if (this.path.length >= MAX_PARAMETER_DEPTH) {
    throw new Error('Parameters refer to each other more than ' + MAX_PARAMETER_DEPTH + ' levels deep at ' + objectLabel(object));
  }
  this.path.push(object.vid);
  this.onPath.add(object.vid);
  try {
    var number = leadingNumber(this.value(copyThroughJson(storedValue(object))));
    this.known.set(object.vid, number);
    return number;
  } finally {
    this.onPath.delete(this.path.pop());
  }
};

Solve.prototype.expression = function (text) {
  var formula = text.substring(1).trim();
  var placeholders = formula.match(PLACEHOLDER) || [];
  for (var i = 0; i < placeholders.length; i++) {
    var placeholder = placeholders[i];
    var inner = placeholder.substring(2, placeholder.length - 2);
    var object = this.objectOf(inner.split('|')[0]);
    if (!object) continue;
    var digits = digitCount(inner);
    if (digits < 0 || digits > MAX_DIGITS) {
      throw new Error('Digit count ' + digits + ' in ' + placeholder + ' lies outside 0 to ' + MAX_DIGITS);
    }
    var written = placeholderText(this.placeholderNumber(object), digits);
    var at = formula.indexOf(placeholder);
    formula = formula.substring(0, at) + written + formula.substring(at + placeholder.length);
  }
  if (formula === '' || !ARITHMETIC_CHARACTERS.test(formula)) return formula;
  var arithmetic = formula.replace(/[\t\n\r]/g, '');
  if (arithmetic === '') return formula;
  var number = evaluateArithmetic(arithmetic);
  return number === null ? formula : number;
};

// ---- Interfaces -------------------------------------------------------------------------------

function solveValue(documentValue, value) {
  var copy = copyThroughJson(arguments.length < 2 || value === undefined ? documentValue : value);
  return new Solve(documentValue).value(copy);
}

function solveObject(documentValue, object) {
  return new Solve(documentValue).value(copyThroughJson(object));
}

function solveAllObjects(documentValue) {
  var copy = copyThroughJson(documentValue);
  if (!copy || !Array.isArray(copy.objects)) return copy;
  var solve = new Solve(copy);
  copy.objects = copy.objects.map(function (object) {
    return solve.valueKeepingFailures(copyThroughJson(object));
  });
  return copy;
}

// The number rule that every reader of a stored value follows (the evaluator, drags, nudges, the
// keypad, previews, exports): numbers as they are, Expressions solved against the document, any
// other value read by parseFloat, so that the texts the panel stores ("5.0", ".5", "1e3") read as
// the numbers they show; what is still not a number reads as 0. A value of a solved copy needs no
// document.
function readNumber(value, documentValue) {
  var result = value;
  if (typeof value === 'string' && value.trim().charAt(0) === '=') result = solveValue(documentValue, value.trim());
  if (typeof result !== 'number') result = parseFloat(result);
  return isNaN(result) ? 0 : result;
}

// Typed text: whether a text a user typed stands for a value as a whole, a number (a decimal comma
// allowed) or a formula. "1x5", "abc", "1e" and the empty text do not; "1e3", ".5" and "2,5" do. A
// field refuses any other text whole rather than keeping the number its beginning would read as.
var TYPED_NUMBER = /^[+-]?(?:\d+(?:[.,]\d*)?|[.,]\d+)(?:[eE][+-]?\d+)?$/;

function isTypedValue(text) {
  if (typeof text === 'number') return isFinite(text);
  if (typeof text !== 'string') return false;
  var trimmed = text.trim();
  return trimmed.charAt(0) === '=' || TYPED_NUMBER.test(trimmed);
}

QUVO3D.parameter = solveValue;
QUVO3D.parameter.isTypedValue = isTypedValue;
QUVO3D.parameter.readNumber = readNumber;
QUVO3D.parameter.solveObject = solveObject;
QUVO3D.parameter.solveAllObjects = solveAllObjects;
// For the operations that bake placeholders into numbers (deleting a parameter).
QUVO3D.parameter.placeholderPattern = function () { return new RegExp(PLACEHOLDER.source, 'g'); };
QUVO3D.parameter.digitCount = digitCount;
QUVO3D.parameter.placeholderText = placeholderText;
QUVO3D.parameter.MAX_DIGITS = MAX_DIGITS;
