// `QUVO3D.ui.loadQuvoFromUrl`: opens the project at an address typed into the options menu and keeps
// the address in the fragment key `url`, so that the next start opens the same project.
//
// Only addresses of the page's own origin (or local files, for a page opened from one) are fetched.
// A reply that is not a project (no JSON, no record, no object list) is refused with an alert and
// the open project stays; the address is kept only once its project is open.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var ui = (QUVO3D.ui = QUVO3D.ui || {});

function tabNode() {
  return document.querySelector('[data-quvo3d-tab]');
}

// Returns a promise that settles once the project is open or the failure has been shown.
ui.loadQuvoFromUrl = function (text) {
  if (typeof text !== 'string' || text.trim() === '') return Promise.resolve();
  var address = QUVO3D.utils.sanitizeResourceUrl(text);
  if (!address) {
    window.alert('URL nicht erlaubt (nur eigene Domain / lokale Dateien): ' + text);
    return Promise.resolve();
  }
  return QUVO3D.project.fetch(address)
    .then(function (documentValue) {
      var result = QUVO3D.project.open(documentValue, { sanitize: false, requireObjectList: true, tabnode: tabNode() });
      if (!result.ok) throw result.error;
      QUVO3D.utils.callIfFunction('QUVO3D.hash.set', 'url', text);
    })
    .catch(function (error) {
      window.alert('Fehler beim Laden: ' + (error && error.message !== undefined ? error.message : String(error)));
    });
};
