// The rules of the touch number pad without its elements, so that Node tests load this block alone:
// what a key does to the typed text, when that text is a number complete enough to hand to the field,
// what closing the pad leaves in the field, and when two taps on a field count as a double tap.
//
// The pad edits a text buffer rather than a number so that intermediate states a user passes through
// ("-", "12.") stay visible; only committable buffers ever reach the field while typing.

var globalScope = typeof window !== 'undefined' ? window : self;
var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});
var numpad = (QUVO3D.numpad = QUVO3D.numpad || {});

numpad.DOUBLE_TAP_MS = 350;
numpad.DOUBLE_TAP_PX = 24;

var INCOMPLETE = ['', '-', '.', '-.'];

numpad.isCommittable = function (buffer) {
  return INCOMPLETE.indexOf(buffer) === -1 && buffer.charAt(buffer.length - 1) !== '.';
};

function isDigit(key) {
  return typeof key === 'string' && /^[0-9]$/.test(key);
}

// The buffer after one key; keys that are no editing key leave it as it is.
numpad.nextBuffer = function (buffer, key) {
  if (isDigit(key)) {
    if (buffer === '0') return key;
    if (buffer === '-0') return '-' + key;
    return buffer + key;
  }
  switch (key) {
    case '.': {
      var started = buffer === '' || buffer === '-' ? buffer + '0' : buffer;
      return started.indexOf('.') === -1 ? started + '.' : started;
    }
    case 'sign':
      return buffer.charAt(0) === '-' ? buffer.substring(1) : '-' + buffer;
    case 'back':
      return buffer.substring(0, buffer.length - 1);
    case 'clear':
      return '';
    default:
      return buffer;
  }
};

// What closing the pad does to a field that shows `fieldValue`, after typing left `buffer` and the
// last value handed to the field was `committed`: { value, commit } where `value` is what the field
// shows afterwards and `commit` whether that value goes to the field's owner. A number typed with a
// trailing point ("0.", "12.") still counts as its number.
numpad.settle = function (buffer, fieldValue, committed) {
  if (numpad.isCommittable(buffer) && buffer !== fieldValue) return { value: buffer, commit: true };
  if (buffer !== '' && buffer !== '-') {
    var number = Number(buffer);
    if (isFinite(number)) {
      var text = String(number);
      return text !== fieldValue ? { value: text, commit: true } : { value: fieldValue, commit: false };
    }
  }
  return { value: committed, commit: false };
};

// Two taps, each { time, x, y } with the time in milliseconds; a previous time of 0 means none.
numpad.isDoubleTap = function (previous, current) {
  if (!(previous.time > 0)) return false;
  var distance = Math.sqrt(Math.pow(current.x - previous.x, 2) + Math.pow(current.y - previous.y, 2));
  return current.time - previous.time < numpad.DOUBLE_TAP_MS && distance < numpad.DOUBLE_TAP_PX;
};
