// The object selected in the 3D view: its highlight, and the report of a pick to the object panel.
// A pick in the view selects and tells the panel, which then activates the object's row; when the
// panel or the page selects (`selectObject`), the view only follows and reports nothing back.
//
// The highlight is an emissive tint on the materials present at the moment of selection; only the
// standard material has an emissive colour, so it shows in the "standard" mode and wherever a matcap
// falls back to it. A regenerated mesh or a material rebuild starts without it. The selection itself
// is a vid, so it survives regeneration; `clear` forgets it.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var threem = (QUVO3D.threem = QUVO3D.threem || {});
var view = threem._view;

var HIGHLIGHT = 0x333333;
var NO_HIGHLIGHT = 0x000000;

function tint(vid, color) {
  var mesh = vid ? view.meshes.get(vid) : null;
  if (!mesh) return;
  threem._materials.materialList(mesh).forEach(function (material) {
    if (material.emissive) material.emissive.setHex(color);
  });
  threem._batches.touch(vid);
}

// The tab whose document the view shows: the `data-quvo3d-tab` of the container or of its nearest
// ancestor that carries one; null outside a tab node.
function tabIdOfView() {
  var node = view.container && view.container.closest('[data-quvo3d-tab]');
  return node ? node.getAttribute('data-quvo3d-tab') : null;
}

function reportToPanel(vid) {
  var tabId = tabIdOfView();
  if (tabId === null) return;
  QUVO3D.utils.callIfFunction('QUVO3D.panel.selectobject', { tabId: tabId, vid: vid });
}

// Selects a vid or nothing (null). A pick reports a vid to the panel; deselecting never does, so
// the panel's active row stays when the user clicks into empty space.
function select(vid, report) {
  tint(view.selectedVid, NO_HIGHLIGHT);
  view.selectedVid = vid || null;
  tint(view.selectedVid, HIGHLIGHT);
  threem.requestRender();
  if (view.selectedVid && report) reportToPanel(view.selectedVid);
  QUVO3D.utils.callIfFunction(threem.updateMoveUi);
}

threem._selection = { select: select };

threem.selectObject = function (vid) {
  select(vid, false);
};
