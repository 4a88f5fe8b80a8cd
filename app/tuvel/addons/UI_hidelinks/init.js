// The link-hiding addon "UI_hidelinks": the program shows no footer links. It removes the panel's
// link block (class "panel-links") now and, through one mutation observer on the body, whenever
// the page inserts it again, alone or inside a larger subtree, so the block is never seen. It works
// in every environment, a plain browser included.

var ADDON_NAME = 'UI_hidelinks';
var LINKS_CLASS = 'panel-links';

var registry = (window.QUVO3Daddons = window.QUVO3Daddons || {});
var earlier = registry[ADDON_NAME];
var record = (registry[ADDON_NAME] = { status: 'loading', version: '1.0.0', _observer: null });
if (earlier && earlier._observer) {
  record._observer = earlier._observer;
  record.status = 'active';
  return;
}

function removeElement(element) {
  if (element.parentNode) element.parentNode.removeChild(element);
}

// Removes the link blocks at or below `root`; answers how many it removed.
function sweep(root) {
  if (root.classList && root.classList.contains(LINKS_CLASS)) {
    removeElement(root);
    return 1;
  }
  var found = root.querySelectorAll('.' + LINKS_CLASS);
  for (var i = 0; i < found.length; i++) removeElement(found[i]);
  return found.length;
}

sweep(document);
var observer = new MutationObserver(function (mutations) {
  mutations.forEach(function (mutation) {
    for (var i = 0; i < mutation.addedNodes.length; i++) {
      var node = mutation.addedNodes[i];
      if (node.nodeType === 1) sweep(node);
    }
  });
});
observer.observe(document.body || document.documentElement, { childList: true, subtree: true });
record._observer = observer;
record.status = 'active';
