// `QUVO3D.numpad`: the on-screen number pad of touch screens. There the number fields are read-only,
// and a double tap on one docks this pad at the bottom of the window over a dimmed page. Every key
// that leaves a complete number in the pad's display writes it into the field and hands it to the
// field's owner at once, so the model follows the typing; closing settles the final value. The pad
// has no cancel: what was handed over while typing stays.
//
// The editing rules live in the pad's buffer block; this part owns the elements, the taps and the
// routing of values to the panel, the preview or a part value. Labels are set as text. A tap makes
// the browser send a click after the touch end, so a click shortly after a touch-activated key is
// ignored. A press on the dimmed page beside the pad, Escape, or the focus moving elsewhere closes
// the pad as its close key does.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var numpad = (QUVO3D.numpad = QUVO3D.numpad || {});

var SYNTHETIC_CLICK_MS = 600;

var KEYS = [
  ['7', '7'], ['8', '8'], ['9', '9'], ['back', '←'],
  ['4', '4'], ['5', '5'], ['6', '6'], ['clear', 'C'],
  ['1', '1'], ['2', '2'], ['3', '3'], ['sign', '+/-'],
  ['.', '.'], ['0', '0'], ['ok', 'OK'], ['close', '✕'],
];
var FUNCTION_KEYS = ['back', 'clear', 'close'];

function reset() {
  numpad._target = null;
  numpad._backdrop = null;
  numpad._display = null;
  numpad._buffer = '';
  numpad._committed = '';
  numpad._lastTouchFire = 0;
}
reset();

function fieldText(input) {
  return input.value === undefined || input.value === null ? '' : String(input.value);
}

numpad.isTouch = function () {
  return !(QUVO3D.ui && typeof QUVO3D.ui.isdestop === 'function' && QUVO3D.ui.isdestop() === true);
};

function readTap(input) {
  return {
    time: Number(input.dataset.numpadTapTime) || 0,
    x: Number(input.dataset.numpadTapX) || 0,
    y: Number(input.dataset.numpadTapY) || 0,
  };
}

numpad.handleTouchEnd = function (input, event) {
  if (!input || !numpad.isTouch() || !event || !event.changedTouches || event.changedTouches.length < 1) return;
  var touch = event.changedTouches[0];
  var current = { time: Date.now(), x: touch.clientX, y: touch.clientY };
  var previous = readTap(input);
  input.dataset.numpadTapTime = String(current.time);
  input.dataset.numpadTapX = String(current.x);
  input.dataset.numpadTapY = String(current.y);
  if (!numpad.isDoubleTap(previous, current)) return;
  if (event.cancelable) event.preventDefault();
  input.blur();
  numpad.open(input);
};

function activate(id) {
  if (id === 'ok' || id === 'close') {
    numpad.close();
  } else {
    numpad.press(id);
  }
}

function makeKey(id, label) {
  var key = document.createElement('button');
  key.type = 'button';
  key.className = 'numpad-key' + (id === 'ok' ? ' numpad-ok' : FUNCTION_KEYS.indexOf(id) !== -1 ? ' numpad-fn' : '');
  key.textContent = label;
  key.setAttribute('data-key', id);
  key.addEventListener('touchend', function (event) {
    if (event.cancelable) event.preventDefault();
    numpad._lastTouchFire = Date.now();
    activate(id);
  });
  key.addEventListener('click', function (event) {
    if (Date.now() - numpad._lastTouchFire < SYNTHETIC_CLICK_MS) return;
    event.preventDefault();
    activate(id);
  });
  return key;
}

function build() {
  var backdrop = document.createElement('div');
  backdrop.className = 'numpad-backdrop';
  var pad = document.createElement('div');
  pad.className = 'numpad';
  pad.setAttribute('role', 'dialog');
  pad.setAttribute('aria-modal', 'true');
  pad.setAttribute('aria-label', 'Zahlen');
  var display = document.createElement('div');
  display.className = 'numpad-display';
  var grid = document.createElement('div');
  grid.className = 'numpad-grid';
  grid.setAttribute('data-arrows', '');
  KEYS.forEach(function (entry) { grid.appendChild(makeKey(entry[0], entry[1])); });
  pad.appendChild(display);
  pad.appendChild(grid);
  backdrop.appendChild(pad);

  backdrop.addEventListener('touchend', function (event) {
    if (event.target !== backdrop) return;
    if (event.cancelable) event.preventDefault();
    numpad.close();
  });
  backdrop.addEventListener('mousedown', function (event) {
    if (event.target === backdrop) numpad.close();
  });
  // Taps on the pad neither reach the page nor move the focus.
  ['touchend', 'mousedown'].forEach(function (type) {
    pad.addEventListener(type, function (event) {
      if (event.cancelable) event.preventDefault();
    });
  });
  numpad._display = display;
  return backdrop;
}

// The focus moving to anything outside the pad (Tab to a control behind it) leaves the pad: it
// closes, settling its field, so that no key goes on to a field the user has left. Escape closes it
// wherever the focus is (the field gave it up when the pad opened), as its close key does.
document.addEventListener('focusin', function (event) {
  var backdrop = numpad._backdrop;
  if (backdrop && event.target && event.target.nodeType === 1 && !backdrop.contains(event.target)) numpad.close();
}, true);

document.addEventListener('keydown', function (event) {
  if (event.key !== 'Escape' || !numpad._backdrop) return;
  event.preventDefault();
  numpad.close();
}, true);

numpad.open = function (input) {
  if (!input) return;
  if (numpad._backdrop && numpad._target === input) {
    numpad.refresh();
    return;
  }
  if (numpad._backdrop) numpad.close();
  numpad._target = input;
  numpad._buffer = fieldText(input);
  numpad._committed = numpad._buffer;
  input.blur();
  numpad._backdrop = build();
  document.body.appendChild(numpad._backdrop);
  numpad._lastTouchFire = 0;
  numpad.refresh();
};

numpad.refresh = function () {
  if (numpad._display) numpad._display.textContent = numpad._buffer === '' ? '0' : numpad._buffer;
};

numpad.press = function (id) {
  var target = numpad._target;
  if (!target) return;
  numpad._buffer = numpad.nextBuffer(numpad._buffer, id);
  if (numpad.isCommittable(numpad._buffer) && numpad._buffer !== fieldText(target)) {
    target.value = numpad._buffer;
    numpad._committed = numpad._buffer;
    numpad.commit(target);
  }
  numpad.refresh();
};

// The owner of a field is named by its input handler: a part value, a preview slider, or else the
// object panel's commit.
function route(input) {
  var handler = input.getAttribute('oninput') || '';
  var call = QUVO3D.utils.callIfFunction;
  if (handler.indexOf('updatePartvalue') !== -1) {
    call('QUVO3D.panel.object.updatePartvalue', input);
  } else if (handler.indexOf('onSliderChange') !== -1) {
    call('QUVO3D.panel.preview.onSliderChange', input);
  } else {
    call('QUVO3D.panel.oninput', input);
  }
}

numpad.commit = function (input) {
  if (!input || !input.isConnected) {
    numpad.close();
    return;
  }
  route(input);
  numpad.refresh();
};

numpad.close = function () {
  var target = numpad._target;
  var backdrop = numpad._backdrop;
  if (target && target.isConnected) {
    var settled = numpad.settle(numpad._buffer, fieldText(target), numpad._committed);
    if (settled.commit) {
      target.value = settled.value;
      numpad._committed = settled.value;
      numpad.commit(target);
    } else if (settled.value !== fieldText(target)) {
      target.value = settled.value;
    }
  }
  if (backdrop && backdrop.parentNode) backdrop.parentNode.removeChild(backdrop);
  reset();
};
