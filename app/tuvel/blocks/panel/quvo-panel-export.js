// The per-object exports of a row: each export anchor of the row actions is followed by its menu of
// curve resolutions ("Multipoints", 2 to 7, for 64 to 2048 segments per full circle), which opens as
// a floating menu below it. STL and 3MF are built and downloaded by the generation queue, with a
// notice when the object would print as a film (quvo-flatexport.js); SVG, for flat objects only, is
// the outline written by `QUVO3D.svgFormat`.
//
// A menu entry carries its resolution in `data-resolution` and runs the fixed statement of its kind;
// the export finds its row, tab and object through the export anchor before the menu.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var panel = (QUVO3D.panel = QUVO3D.panel || {});
var object = panel.object;

function resolutionsByMultipoints() {
  return { 2: 64, 3: 128, 4: 256, 5: 512, 6: 1024, 7: 2048 };
}

object.multipoints = { stl: resolutionsByMultipoints(), '3mf': resolutionsByMultipoints(), svg: resolutionsByMultipoints() };

var MENU_IDS = { stl: 'stlexportmenu', '3mf': '3mfexportmenu', svg: 'svgexportmenu' };
var ENTRY_STATEMENTS = {
  stl: 'QUVO3D.panel.exportStl(Number(this.getAttribute(\'data-resolution\')), this)',
  '3mf': 'QUVO3D.panel.export3mf(Number(this.getAttribute(\'data-resolution\')), this)',
  svg: 'QUVO3D.panel.exportSvg(Number(this.getAttribute(\'data-resolution\')), this)',
};

function ownEntry(table, key) {
  return Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined;
}

object.renderMultipointsMenu = function (kind) {
  var table = ownEntry(object.multipoints, kind);
  var statement = ownEntry(ENTRY_STATEMENTS, kind);
  if (!table || !statement) return '';
  return Object.keys(table).map(function (mp) {
    return '<li data-resolution="' + Number(table[mp]) + '" onclick="' + statement + '">' +
      QUVO3D.icon('mp' + mp) + Number(mp) + ' Multipoints</li>';
  }).join('');
};

object.exportMenu = function (kind) {
  return '<nav class="dropdown" id="' + MENU_IDS[kind] + '" style="display:none;position:absolute;z-index:1000;"><ul>' +
    object.renderMultipointsMenu(kind) + '</ul></nav>';
};

function toggleMenu(anchor, kind) {
  var menu = anchor ? anchor.nextElementSibling : null;
  if (!menu || menu.id !== MENU_IDS[kind]) return;
  if (QUVO3D.utils.closeFloatingMenu(menu)) return;
  menu._floatingHandle = QUVO3D.utils.openFloatingMenu(menu, anchor, {
    placement: 'below-start',
    onClose: function () { menu._floatingHandle = null; },
  });
}

panel.showStlExportMenu = function (anchor) { toggleMenu(anchor, 'stl'); };
panel.show3mfExportMenu = function (anchor) { toggleMenu(anchor, '3mf'); };
panel.showSvgExportMenu = function (anchor) { toggleMenu(anchor, 'svg'); };

function hide(menu) {
  if (menu._floatingHandle) menu._floatingHandle.close();
  else menu.style.display = 'none';
}

// The menu of an entry with the row, tab and object of its export anchor; null when any is missing.
function entryScope(entry) {
  var menu = entry ? entry.closest('nav') : null;
  var scope = menu ? object.actionScope(menu.previousElementSibling) : null;
  if (scope) scope.menu = menu;
  return scope;
}

function objectName(scope) {
  return typeof scope.item.name === 'string' && scope.item.name !== '' ? scope.item.name : scope.vid;
}

function exportMesh(aim, resolution, entry) {
  var scope = entryScope(entry);
  if (!scope) return;
  hide(scope.menu);
  QUVO3D.utils.callIfFunction('QUVO3D.flatExport.tell', scope.documentValue, scope.vid);
  QUVO3D.async.exports.begin(aim, scope.vid, aim.toUpperCase(), objectName(scope), function () {
    QUVO3D.async.generate(scope.documentValue, scope.vid, aim, resolution);
  });
}

panel.exportStl = function (resolution, entry) { exportMesh('stl', resolution, entry); };
panel.export3mf = function (resolution, entry) { exportMesh('3mf', resolution, entry); };

function writeSvg(list, scope) {
  var found = (Array.isArray(list) ? list : []).filter(function (result) { return result && result.vid === scope.vid; })[0];
  var outline = found ? found.cag : null;
  if (!outline || !Array.isArray(outline.sides) || outline.sides.length === 0) {
    console.error('SVG-Export: CAG-Auflösung fehlgeschlagen für', scope.vid);
    QUVO3D.async.exports.failed('svg', scope.vid, new Error(QUVO3D.locale.text('exports.noOutline', 'Der Umriss des Objekts konnte nicht erzeugt werden.')));
    return;
  }
  var colour = scope.item.color && typeof scope.item.color === 'object' ? scope.item.color.color : undefined;
  QUVO3D.project.download(QUVO3D.svgFormat.fileText(outline, colour), 'image/svg+xml', QUVO3D.svgFormat.fileName(scope.item.name));
  QUVO3D.async.exports.ended('svg', scope.vid);
}

// The outline is made in a worker (the generation queue's or the engine's); the file text is
// written here from it.
panel.exportSvg = function (resolution, entry) {
  var scope = entryScope(entry);
  if (!scope) return;
  hide(scope.menu);
  if (!QUVO3D.is2DObjectType(scope.item.type)) {
    console.warn('SVG-Export nur für 2D-Objekte verfügbar:', scope.item.type);
    return;
  }
  QUVO3D.async.exports.begin('svg', scope.vid, 'SVG', objectName(scope), function () {
    QUVO3D.async.generateCAGs(scope.documentValue, [scope.vid], resolution, function (list) {
      try {
        writeSvg(list, scope);
      } catch (error) {
        console.error('SVG Export Error:', error);
        QUVO3D.async.exports.failed('svg', scope.vid, error);
      }
    });
  });
};
