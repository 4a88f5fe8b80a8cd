// The actions in a row's head: the eye that shows or hides the object (also reached through the
// type icon) and the pencil that opens the name field. The eye's hidden checkbox is an ordinary
// value field of the key "visible", so hiding commits like any other edit; the icon then follows
// the stored state. `toggledisplay` with a value instead of an element returns the eye's markup for
// that state, which the reference pickers show too: a mark (quvo-iconmarks.js), as the eye stands in
// every row.
//
// The heads' clicks reach one listener of the list (`initHeadClicks`), not a handler attribute per
// part: a list of tens of thousands of rows is cloned from a few parsed heads, and every handler
// attribute made again per clone would hold the page for a second. A click on the eye, the type
// icon, the pencil or the colour chip acts on that part and goes no further (the row does not open
// or close, the page's own click listeners do not see it); any other click on a head opens or
// closes its row.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var object = QUVO3D.panel.object;

var EYE_OUTLINE = '<path d="M1 12s4-8 11-8 11 8 11 8-4 8-11 8-11-8-11-8z"></path>';
var EYE_PUPIL = '<circle cx="12" cy="12" r="3"></circle>';

function eyeDrawing(visible) {
  return '<svg width="16" height="16" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2">' +
    (visible ? EYE_OUTLINE : '') + EYE_PUPIL + '</svg>';
}

function eyeMarkup(visible) {
  return QUVO3D.iconMark(visible ? 'eyeOpen' : 'eyeShut', eyeDrawing(visible));
}

function isShownValue(value) {
  return value !== false && value !== 'false';
}

object.toggledisplay = function (target, vid) {
  if (!target || typeof target.getAttribute !== 'function') return eyeMarkup(isShownValue(target));
  var icon = target;
  var checkbox = icon.querySelector('input[type="checkbox"]');
  if (!checkbox) return undefined;
  var shown = icon.getAttribute('data-visible') === 'true';
  checkbox.checked = !shown;
  checkbox.setAttribute('data-value', String(!shown));
  QUVO3D.panel.oninput(checkbox);
  var rowVid = vid || checkbox.getAttribute('data-vid');
  var found = object.elementObject(icon, rowVid);
  var visible = found ? found.item.visible !== false : !shown;
  icon.setAttribute('data-visible', String(visible));
  icon.setAttribute('aria-pressed', String(visible));
  var mark = icon.querySelector('.icon-mark');
  var markup = eyeMarkup(visible);
  if (mark) {
    mark.outerHTML = markup;
  } else {
    icon.insertAdjacentHTML('afterbegin', markup);
  }
  return undefined;
};

object.toggleNameEdit = function (pencil) {
  var row = pencil ? object.ensureRowBody(pencil.closest('.item')) : null;
  var field = row ? row.querySelector('.name-edit-row') : null;
  if (!field) return;
  if (field.style.display === 'none' || field.style.display === '') {
    field.style.display = 'flex';
    var input = field.querySelector('input');
    if (input) {
      input.focus({ preventScroll: true });
      var end = input.value.length;
      input.setSelectionRange(end, end);
    }
  } else {
    field.style.display = 'none';
  }
};

// Enter or Escape in the name field close it, as a second press of the pencil does, and give the
// focus back to the pencil.
object.nameEditKey = function (input, event) {
  if (!input || !event || (event.key !== 'Enter' && event.key !== 'Escape')) return;
  var row = input.closest('.item');
  var pencil = row ? row.querySelector('.head .edit-icon') : null;
  if (!pencil) return;
  event.preventDefault();
  object.toggleNameEdit(pencil);
  pencil.focus();
};

object.handleNameEdit = function (input) {
  if (!input || input.getAttribute('data-key') !== 'name') return;
  var row = input.closest('.item');
  var title = row ? row.querySelector('.head .title') : null;
  var name = object.shownName(String(input.value).trim());
  if (!title || name === '' || name === title.textContent) return;
  title.textContent = name;
  title.setAttribute('title', name);
};

var HEAD_PARTS = [
  { selector: '.visibility-icon', act: function (part) { object.toggledisplay(part); } },
  { selector: '.type-icon', act: function (part) { object.typeIconClick(part); } },
  { selector: '.edit-icon', act: function (part) { object.toggleNameEdit(part); } },
  { selector: '.color-icon', act: function (part) { object.colorChipClick(part); } },
];

// The head of a row of the list that the click landed in, or null.
function rowHeadOf(list, target) {
  var head = target && typeof target.closest === 'function' ? target.closest('.head') : null;
  var row = head ? head.parentElement : null;
  return row && row.classList.contains('item') && row.parentElement === list && row.firstElementChild === head ? head : null;
}

object.initHeadClicks = function (list) {
  if (!list || list.dataset.headClicksInit === '1') return;
  list.dataset.headClicksInit = '1';
  list.addEventListener('click', function (event) {
    var head = rowHeadOf(list, event.target);
    if (!head) return;
    for (var i = 0; i < HEAD_PARTS.length; i++) {
      var part = event.target.closest(HEAD_PARTS[i].selector);
      if (part && head.contains(part)) {
        event.stopPropagation();
        HEAD_PARTS[i].act(part);
        return;
      }
    }
    object.toggle(head);
  });
};
