// The updater plugin's page interface: adds `__RAVIK__.updater`. The program's permission tables
// grant pages no updater call, so both calls are refused; updates run only from the native side.
(function () {
  'use strict';
  var bridge = window.__RAVIK__;
  if (!bridge || bridge.updater) return;
  function updaterCall(name) {
    return function () {
      return bridge.core.invoke('plugin:updater|' + name, {});
    };
  }
  Object.defineProperty(bridge, 'updater', {
    value: Object.freeze({ check: updaterCall('check'), downloadAndInstall: updaterCall('download_and_install') }),
    enumerable: true,
  });
})();
