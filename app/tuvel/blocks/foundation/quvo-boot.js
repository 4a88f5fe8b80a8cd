// The boot script, the page's last: when the document's content has loaded it keeps a copy of the
// page's markup as it stands before start-up builds anything (the HTML export starts from it, so
// it holds the empty mount element) and starts the page on the mount element "app".
// A data block, so that `QUVO3D_HTML_SOURCE` is a global of the page.
var QUVO3D_HTML_SOURCE = 'unset';

document.addEventListener('DOMContentLoaded', function () {
  QUVO3D_HTML_SOURCE = document.documentElement.outerHTML;
  window.QUVO3D.init('app');
}, { once: true });
