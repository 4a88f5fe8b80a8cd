// The stepper buttons of number fields: a press steps the field once at once, and while the button is
// held the step repeats, starting 500 ms after the press (every 100 ms for ±1, every 250 ms for ±10
// and for the rotation field's ±45). Each step writes the sum into the field and runs the field's own
// input handler, so it is committed and regenerated like a typed value. Formulas are never stepped.
// The timers live on the pressed button; release and leaving the button stop them. From the
// keyboard a stepper is a button: each Enter or Space makes one step.
//
// Also here: `enableInputEdit`, the double click that makes a read-only number field (touch-sized
// windows) take keyboard input.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var ui = (QUVO3D.ui = QUVO3D.ui || {});
var object = QUVO3D.panel.object;

var REPEAT_DELAY_MS = 500;
var SINGLE_STEP_INTERVAL_MS = 100;
var TEN_STEP_INTERVAL_MS = 250;

function isFormulaText(text) {
  return typeof text === 'string' && text.trim().charAt(0) === '=';
}

ui.incrementInput = function (input, step) {
  if (!input) return;
  var stored = input.getAttribute('data-value');
  var text = stored !== null && stored !== '' ? stored : input.value;
  if (isFormulaText(text) || isFormulaText(input.value)) return;
  var number = parseFloat(input.value);
  if (!isFinite(number)) number = 0;
  input.value = String(number + step);
  input.dispatchEvent(new Event('input', { bubbles: true }));
};

function startRepeat(button, input, step, interval, timeoutKey, intervalKey) {
  clearTimers(button);
  button[timeoutKey] = window.setTimeout(function () {
    button[timeoutKey] = null;
    button[intervalKey] = window.setInterval(function () { ui.incrementInput(input, step); }, interval);
  }, REPEAT_DELAY_MS);
}

function clearTimers(button) {
  ['_incrementTimeout', '_incrementInterval', '_increment10Timeout', '_increment10Interval'].forEach(function (key) {
    if (button[key]) {
      window.clearTimeout(button[key]);
      window.clearInterval(button[key]);
      button[key] = null;
    }
  });
}

ui.startContinuousIncrement = function (button, input, step) {
  startRepeat(button, input, step, SINGLE_STEP_INTERVAL_MS, '_incrementTimeout', '_incrementInterval');
};

ui.stopContinuousIncrement = function (button) {
  clearTimers(button);
};

// `stepSize` is 10 but for the rotation field's ±45 buttons, which repeat at the same pace.
ui.startContinuousIncrement10 = function (button, input, sign, stepSize) {
  var size = stepSize === undefined ? 10 : stepSize;
  startRepeat(button, input, size * sign, TEN_STEP_INTERVAL_MS, '_increment10Timeout', '_increment10Interval');
};

ui.stopContinuousIncrement10 = function (button) {
  clearTimers(button);
};

function fieldInput(button) {
  var field = button.parentNode ? button.parentNode.parentNode : null;
  return field ? field.querySelector('.obj-input') : null;
}

// The stepper markup's handlers: the button's `data-step` says which step it makes.
object.stepperPress = function (button, event) {
  if (event && event.button !== undefined && event.button !== 0) return;
  if (event) event.preventDefault();
  var input = fieldInput(button);
  var step = Number(button.getAttribute('data-step'));
  if (!input || !isFinite(step) || step === 0) return;
  ui.incrementInput(input, step);
  // Steps below ten (±1, the inner-cut depths' ±0.1) repeat every 100 ms, larger ones every 250 ms.
  if (Math.abs(step) < 10) {
    ui.startContinuousIncrement(button, input, step);
  } else {
    ui.startContinuousIncrement10(button, input, step > 0 ? 1 : -1, Math.abs(step));
  }
};

object.stepperRelease = function (button) {
  clearTimers(button);
};

// The click of a key (a click without a pointer press, `detail` 0) makes one step; a pointer's
// click follows its press, which has stepped already.
object.stepperClick = function (button, event) {
  if (event && event.detail !== 0) return;
  var input = fieldInput(button);
  var step = Number(button.getAttribute('data-step'));
  if (input && isFinite(step) && step !== 0) ui.incrementInput(input, step);
};

object.stepperMarkup = function (text, step) {
  return '<span role="button" tabindex="0" data-step="' + QUVO3D.utils.escHtml(step) + '"' +
    ' onmousedown="QUVO3D.panel.object.stepperPress(this, event)" onmouseup="QUVO3D.panel.object.stepperRelease(this)"' +
    ' onmouseleave="QUVO3D.panel.object.stepperRelease(this)" onclick="QUVO3D.panel.object.stepperClick(this, event)">' +
    QUVO3D.utils.escHtml(text) + '</span>';
};

function keypadInTouchMode() {
  var numpad = QUVO3D.numpad;
  if (!numpad) return false;
  return typeof numpad.isTouch === 'function' ? numpad.isTouch() === true : numpad.isTouch === true;
}

object.enableInputEdit = function (input) {
  if (!input || keypadInTouchMode()) return;
  var row = input.closest('.item');
  if (row) object.markRowActive(row);
  input.removeAttribute('readonly');
  input.removeAttribute('inputmode');
};
