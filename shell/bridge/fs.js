// The file-system plugin's page interface: adds `__RAVIK__.fs` with whole-file reading, writing and
// removal. `options.baseDir` (a `__RAVIK__.path.BaseDirectory` number) makes the path a name below
// that folder. The shell decides which paths a page may reach.
(function () {
  'use strict';
  var bridge = window.__RAVIK__;
  if (!bridge || bridge.fs) return;
  function readFile(path, options) {
    return bridge.core.invoke('plugin:fs|read_file', { path: String(path), options: options || {} });
  }
  function writeFile(path, data, options) {
    // The bridge sends bytes as the raw body of the call.
    if (!(data instanceof ArrayBuffer || ArrayBuffer.isView(data))) {
      return Promise.reject('writeFile expects a Uint8Array, an ArrayBuffer or a typed array');
    }
    var headers = { path: encodeURIComponent(String(path)) };
    if (options) headers.options = JSON.stringify(options);
    return bridge.core.invoke('plugin:fs|write_file', data, { headers: headers });
  }
  function remove(path, options) {
    return bridge.core.invoke('plugin:fs|remove', { path: String(path), options: options || {} });
  }
  Object.defineProperty(bridge, 'fs', {
    value: Object.freeze({ readFile: readFile, writeFile: writeFile, remove: remove }),
    enumerable: true,
  });
})();
