// The chip menu of the formula editor: a click on a parameter chip in an edit line lists the
// document's other parameters below the chip, and choosing one makes the chip name that parameter and
// commits the formula. One chip menu exists at a time; Escape, a click elsewhere, or the menu's own
// close entry close it. Names are set as text.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var object = QUVO3D.panel.object;

function removeOpenMenus() {
  Array.prototype.forEach.call(document.querySelectorAll('.expression-context-menu'), function (menu) {
    object.closeContextMenu(menu);
  });
}

function entry(content) {
  var element = document.createElement('div');
  element.setAttribute('role', 'menuitem');
  element.setAttribute('tabindex', '-1');
  if (content) element.textContent = content;
  return element;
}

object.closeContextMenu = function (menu) {
  if (!menu || menu._closing) return;
  menu._closing = true;
  if (menu._floatingHandle) menu._floatingHandle.close();
  menu.remove();
};

object.openContextMenu = function (chip, input, excludedVid) {
  removeOpenMenus();
  var line = chip.closest('.expression-edit-div');
  var menu = document.createElement('div');
  menu.className = 'expression-context-menu';
  menu.setAttribute('role', 'menu');
  menu.setAttribute('data-arrows', '');
  menu.style.display = 'flex';
  menu.setAttribute('data-vid', chip.getAttribute('data-vid') || '');

  var close = entry('');
  // The icon comes from the page's own icon set.
  close.innerHTML = QUVO3D.icon('close');
  close.setAttribute('aria-label', 'Schließen');
  close.style.textAlign = 'center';
  close.style.marginBottom = '4px';
  close.addEventListener('click', function () { object.closeContextMenu(menu); });
  menu.appendChild(close);

  object.expressionParameters(chip, excludedVid).forEach(function (parameter) {
    var choice = entry(parameter.name === undefined || parameter.name === null ? '' : String(parameter.name));
    choice.addEventListener('click', function () {
      object.setExpressionChip(chip, parameter);
      object.closeContextMenu(menu);
      if (line) line.dispatchEvent(new Event('input', { bubbles: true }));
    });
    menu.appendChild(choice);
  });

  document.body.appendChild(menu);
  menu._floatingHandle = QUVO3D.utils.openFloatingMenu(menu, chip, {
    placement: 'below-start',
    onClose: function () { object.closeContextMenu(menu); },
  });
  // openFloatingMenu shows a menu as a block; the entries stack in a flex column.
  menu.style.display = 'flex';
  return menu;
};
