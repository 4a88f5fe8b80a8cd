// The shell's page bridge, injected at document start into the top frame of every page: it defines
// `window.__RAVIK__` with the modules the page uses. Every call goes to the native side as one
// message of the shell's channel and comes back as one promise: resolved with the reply's value (or
// its bytes as a Uint8Array), or rejected with the native error text as a plain string. Events that
// the native side sends to this window arrive through `__RAVIK_EVENT__` and reach the handlers of
// `event.listen`. When the window is asked to close, the native side calls `__RAVIK_CLOSE_REQUESTED__`,
// which runs the handlers given to the current window's `onCloseRequested` and settles once their
// promises have (the native side closes the window then, or after a short bound).
(function () {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers.ravik;
  if (!channel || window.__RAVIK__) return;

  // Bytes cross the channel as base64 text: the channel carries plain JSON values only.
  function bytesToBase64(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }
  function base64ToBytes(base64) {
    var text = atob(base64);
    var bytes = new Uint8Array(text.length);
    for (var i = 0; i < text.length; i += 1) bytes[i] = text.charCodeAt(i);
    return bytes;
  }
  function asBytes(data) {
    if (data instanceof Uint8Array) return data;
    if (data instanceof ArrayBuffer) return new Uint8Array(data);
    if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
    return null;
  }

  // args: an object of named arguments, or the bytes of a raw call; options.headers: side values of
  // a raw call.
  function invoke(command, args, options) {
    var message = { command: String(command) };
    var bytes = asBytes(args);
    if (bytes) {
      message.bytes = bytesToBase64(bytes);
      message.headers = (options && options.headers) || {};
    } else {
      message.args = args === undefined ? {} : args;
    }
    return channel.postMessage(message).then(function (reply) {
      if (reply && typeof reply.error === 'string') throw reply.error;
      if (reply && typeof reply.bytes === 'string') return base64ToBytes(reply.bytes);
      return reply ? reply.value : null;
    });
  }

  var listeners = {};
  var nextListenerId = 1;
  function listen(event, handler) {
    var id = nextListenerId++;
    var name = String(event);
    (listeners[name] = listeners[name] || {})[id] = handler;
    return Promise.resolve(function unlisten() {
      if (listeners[name]) delete listeners[name][id];
    });
  }
  function dispatch(event, payloadJson) {
    var own = listeners[event];
    if (!own) return;
    var payload = JSON.parse(payloadJson);
    Object.keys(own).forEach(function (id) {
      try {
        own[id]({ event: event, id: Number(id), payload: payload });
      } catch (e) {
        console.error('[__RAVIK__] listener of ' + event + ' failed:', e);
      }
    });
  }

  var closeHandlers = {};
  function onCloseRequested(handler) {
    var id = nextListenerId++;
    closeHandlers[id] = handler;
    return Promise.resolve(function unlisten() {
      delete closeHandlers[id];
    });
  }
  // Every handler runs, also after one has failed; the answer is given once all have settled.
  function closeRequested() {
    var settled = Object.keys(closeHandlers).map(function (id) {
      return Promise.resolve()
        .then(function () {
          return closeHandlers[id] && closeHandlers[id]();
        })
        .catch(function (e) {
          console.error('[__RAVIK__] close handler failed:', e);
        });
    });
    return Promise.all(settled).then(function () {
      return null;
    });
  }

  var BaseDirectory = Object.freeze({ Cache: 1, Download: 2 });
  function resolveDirectory(directory) {
    return invoke('plugin:path|resolve_directory', { directory: directory });
  }

  // Window calls always act on the window of the calling page.
  function windowCall(name) {
    return function () {
      return invoke('plugin:window|' + name, {});
    };
  }
  var currentWindow = Object.freeze({
    close: windowCall('close'),
    minimize: windowCall('minimize'),
    toggleMaximize: windowCall('toggle_maximize'),
    startDragging: windowCall('start_dragging'),
    isFullscreen: windowCall('is_fullscreen'),
    setFullscreen: function (value) {
      return invoke('plugin:window|set_fullscreen', { value: value });
    },
    onCloseRequested: onCloseRequested,
  });

  var bridge = {};
  function member(name, value) {
    Object.defineProperty(bridge, name, { value: Object.freeze(value), enumerable: true });
  }
  member('core', { invoke: invoke });
  member('event', { listen: listen });
  member('path', {
    BaseDirectory: BaseDirectory,
    cacheDir: function () {
      return resolveDirectory(BaseDirectory.Cache);
    },
    downloadDir: function () {
      return resolveDirectory(BaseDirectory.Download);
    },
  });
  member('window', {
    getCurrentWindow: function () {
      return currentWindow;
    },
  });
  Object.defineProperty(window, '__RAVIK_EVENT__', { value: dispatch });
  Object.defineProperty(window, '__RAVIK_CLOSE_REQUESTED__', { value: closeRequested });
  Object.defineProperty(window, '__RAVIK__', { value: bridge, enumerable: true });
})();
