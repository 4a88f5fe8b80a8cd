// The colour clipboard of the object list: a right click (or a long touch) on a row's colour chip
// copies that row's colour; the same on a slider of any row's colour widget pastes it there,
// alpha included, and commits it. One page-wide clipboard (`colorClipboard`) survives list rebuilds.
//
// The listeners sit once on the list element and find the chip or slider by delegation. The colour
// widget's parts carry the same ids in every row, so every lookup stays inside the widget's own
// element.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var object = QUVO3D.panel.object;

var LONG_TOUCH_MS = 500;
var TOUCH_SLOP_PX = 10;
var FLASH_CLASS = 'quvo3d-color-flash';
var FLASH_MS = 350;
var CHIP_SELECTOR = '.head .color-icon';
var SLIDER_SELECTOR = '.colorinput input[type=range]';

object.colorClipboard = null;

object.flashColorFeedback = function (element) {
  if (!element || !element.classList) return;
  element.classList.remove(FLASH_CLASS);
  // Reading the layout restarts the glow when the class comes back.
  void element.offsetWidth;
  element.classList.add(FLASH_CLASS);
  window.setTimeout(function () { element.classList.remove(FLASH_CLASS); }, FLASH_MS);
};

object.copyColorFromChip = function (chip) {
  var row = object.ensureRowBody(chip.closest('.item'));
  if (!row) return;
  var member = chip.getAttribute('data-color') || '';
  var fields = row.querySelectorAll('.colorinput #hex');
  for (var i = 0; i < fields.length; i++) {
    if (fields[i].getAttribute('data-key') !== 'color.' + member) continue;
    if (String(fields[i].value).charAt(0) !== '#') return;
    object.colorClipboard = fields[i].value;
    object.flashColorFeedback(chip);
    return;
  }
};

object.pasteColorToSlider = function (slider) {
  var colour = object.colorClipboard;
  var widget = slider.closest('.colorinput');
  if (typeof colour !== 'string' || !widget) return;
  var parts = {};
  var complete = ['hue', 'light', 'alpha', 'grey', 'hex'].every(function (id) {
    parts[id] = widget.querySelector('#' + id);
    return parts[id] !== null;
  });
  if (!complete) return;
  var hsl = QUVO3D.colorinput.hexToColor(colour);
  parts.hue.value = hsl.h;
  parts.light.value = hsl.l;
  parts.alpha.value = Math.round(100 * hsl.a);
  parts.grey.value = 100 - hsl.s;
  // Recomputes the colour text from the sliders and commits it through the widget's own callback.
  QUVO3D.colorinput(parts.hue);
  object.flashColorFeedback(slider);
};

function targetOf(event, selector) {
  var target = event.target;
  return target && typeof target.closest === 'function' ? target.closest(selector) : null;
}

function actOn(element) {
  if (element.matches(CHIP_SELECTOR)) {
    object.copyColorFromChip(element);
  } else {
    object.pasteColorToSlider(element);
  }
}

// A long touch on a chip or a colour slider: moving more than 10 px, lifting or a cancel stops it;
// once it fired, the click that follows is swallowed and a slider is held still until release.
function startLongTouch(list, element, event) {
  var startX = event.clientX;
  var startY = event.clientY;
  var fired = false;
  var timer = window.setTimeout(function () {
    fired = true;
    if (element.matches(SLIDER_SELECTOR)) element.disabled = true;
    actOn(element);
  }, LONG_TOUCH_MS);
  function move(moveEvent) {
    if (Math.abs(moveEvent.clientX - startX) > TOUCH_SLOP_PX || Math.abs(moveEvent.clientY - startY) > TOUCH_SLOP_PX) finish();
  }
  function swallowClick(clickEvent) {
    clickEvent.preventDefault();
    clickEvent.stopPropagation();
    list.removeEventListener('click', swallowClick, true);
  }
  function finish() {
    window.clearTimeout(timer);
    list.removeEventListener('pointermove', move, true);
    list.removeEventListener('pointerup', finish, true);
    list.removeEventListener('pointercancel', finish, true);
    if (element.matches(SLIDER_SELECTOR)) element.disabled = false;
    if (fired) {
      list.addEventListener('click', swallowClick, true);
      // A release that brings no click leaves nothing to swallow.
      window.setTimeout(function () { list.removeEventListener('click', swallowClick, true); }, 400);
    }
  }
  list.addEventListener('pointermove', move, true);
  list.addEventListener('pointerup', finish, true);
  list.addEventListener('pointercancel', finish, true);
}

object.initColorClipboard = function (list) {
  if (!list || list.dataset.colorClipboardInit === '1') return;
  list.dataset.colorClipboardInit = '1';
  list.addEventListener('contextmenu', function (event) {
    var element = targetOf(event, CHIP_SELECTOR) || targetOf(event, SLIDER_SELECTOR);
    if (!element) return;
    event.preventDefault();
    event.stopPropagation();
    actOn(element);
  });
  list.addEventListener('pointerdown', function (event) {
    if (event.pointerType !== 'touch') return;
    var element = targetOf(event, CHIP_SELECTOR) || targetOf(event, SLIDER_SELECTOR);
    if (element) startLongTouch(list, element, event);
  });
};
