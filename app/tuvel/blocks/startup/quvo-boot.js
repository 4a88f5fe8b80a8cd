// The boot script, the page's last: when the document's content has loaded it keeps a copy of the
// page's markup as it stands before start-up builds anything (the HTML export starts from it, so
// it holds the empty mount element) and starts the page on the mount element "app".
// A data block, so that `QUVO3D_HTML_SOURCE` is a global of the page.
//
// The copy is taken as a tree, which shares the texts of the page's scripts and costs little, and
// is written out as text when `QUVO3D_HTML_SOURCE` is first read: writing out megabytes of scripts
// at once would hold up the start for as long.
(function () {
  var markup = 'unset';
  var tree = null;
  Object.defineProperty(window, 'QUVO3D_HTML_SOURCE', {
    configurable: true,
    enumerable: true,
    get: function () {
      if (tree) {
        markup = tree.outerHTML;
        tree = null;
      }
      return markup;
    },
    set: function (value) {
      tree = null;
      markup = value;
    },
  });

  document.addEventListener('DOMContentLoaded', function () {
    tree = document.documentElement.cloneNode(true);
    window.QUVO3D.init('app');
  }, { once: true });
})();
