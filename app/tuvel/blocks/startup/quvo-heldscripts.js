// The page's held scripts: libraries, blocks and an addon that nothing before the first frame uses
// (the polygon clipper and the font reader, both taken when an outline or a text is built, the 3D
// library with the 3D view's modules, which start-up makes after that frame and to which no view
// is delivered before, and the QR scanner) stand in the page inert, as type "text/plain" with the
// attribute data-after-layout, so that the page's parse does not pay for them before the layout is
// drawn. `holds(id)` tells a script that waits for one of them (the engine addon waits for the 3D
// library) that it is in the page. Start-up runs them with `QUVO3D.heldScripts.run()` once that
// frame is drawn, before it builds the views, and also when it has no layout to draw. Each runs
// once, in page order, as a copy appended to the body: an inline script that is inserted runs at
// once. The copy has no id (the inert element keeps it, and the workers that join scripts by id read
// the text from there); the HTML export, which copies the markup as it stood when the page was
// parsed, keeps the scripts held, and the exported page runs them the same way.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});

var ran = false;

function runCopyOf(held) {
  var copy = document.createElement('script');
  copy.text = held.text;
  document.body.appendChild(copy);
}

QUVO3D.heldScripts = {
  // Whether the page holds the script of this id (it has run, or runs before the views are made).
  holds: function (id) {
    var element = document.getElementById(id);
    return element !== null && element.tagName === 'SCRIPT' && element.hasAttribute('data-after-layout');
  },
  run: function () {
    if (ran) return;
    ran = true;
    Array.prototype.forEach.call(document.querySelectorAll('script[data-after-layout]'), runCopyOf);
  },
};
