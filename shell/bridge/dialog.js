// The dialog plugin's page interface: adds `__RAVIK__.dialog` with the native open and save dialogs.
// Options: {multiple?, filters?: [{name, extensions}], defaultPath?, title?} (save: no `multiple`);
// the promise gives the chosen path(s), or null when the user cancelled.
(function () {
  'use strict';
  var bridge = window.__RAVIK__;
  if (!bridge || bridge.dialog) return;
  function dialog(name) {
    return function (options) {
      return bridge.core.invoke('plugin:dialog|' + name, options || {});
    };
  }
  Object.defineProperty(bridge, 'dialog', {
    value: Object.freeze({ open: dialog('open'), save: dialog('save') }),
    enumerable: true,
  });
})();
