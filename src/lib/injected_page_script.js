// Run by the shell in every page at every page-load event: it adapts the page to life inside the
// shell. No context menu (so no reload entry; right-button drags still reach the page), no reload by
// keyboard, and on the desktop the page's Fullscreen API served by the window's own full screen: the
// window's state changes only through "set_app_fullscreen", and the page's flag follows a call only
// when it succeeded. The shell runs it twice per load (when the page is committed and when it has
// finished), so the full-screen state lives on the document and a second run takes it over: a call
// still in flight from the first run lands in the state that the page reads.
(function () {
  'use strict';
  document.addEventListener('contextmenu', function (event) {
    event.preventDefault();
  });
  document.addEventListener('keydown', function (event) {
    var reloadLetter = event.key === 'r' || event.key === 'R';
    if (event.key === 'F5' || (reloadLetter && (event.metaKey || event.ctrlKey))) event.preventDefault();
  });

  var bridge = window.__RAVIK__;
  if (!bridge) return;
  // Only desktop windows have a full screen of their own.
  if (/Android|iPhone|iPad|iPod/i.test(navigator.userAgent)) return;

  var currentWindow = bridge.window.getCurrentWindow();
  var state = document.__quvoFullscreenState;
  var firstRun = !state;
  if (firstRun) {
    // `changedByCall`: the window's answer to the start-up question below may arrive after a call's
    // answer, and then it tells of a state that no longer holds.
    state = { fullscreen: false, changedByCall: false };
    Object.defineProperty(document, '__quvoFullscreenState', { value: state });
  }
  function setFullscreen(value) {
    state.changedByCall = true;
    if (value === state.fullscreen) return;
    state.fullscreen = value;
    document.dispatchEvent(new Event('fullscreenchange'));
  }
  try {
    Object.defineProperty(document, 'fullscreenElement', {
      configurable: true,
      get: function () {
        return state.fullscreen ? document.documentElement : null;
      },
    });
  } catch (e) {
    // The page keeps the browser's own property.
  }
  function fullscreenCall(enable) {
    return function () {
      return bridge.core.invoke('set_app_fullscreen', { enable: enable }).then(function (result) {
        setFullscreen(enable);
        return result;
      });
    };
  }
  document.documentElement.requestFullscreen = fullscreenCall(true);
  document.exitFullscreen = fullscreenCall(false);

  // A window that starts in full screen: the page learns it without a change event.
  if (firstRun) {
    currentWindow.isFullscreen().then(
      function (value) {
        if (!state.changedByCall) state.fullscreen = value === true;
      },
      function () {}
    );
  }
})();
