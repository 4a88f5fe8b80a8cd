// The page layout, written once by `QUVO3D.ui.init` into the mount element: the 3D pane on the left;
// on the right the panel column with its sticky header (main menu, document name, add menu), the
// object list, the attachments, preview and colour setter panels, the footer link, the general list
// menu and the bottom bar with the options menu. Every other module finds its place here by id or
// class, so the ids and the order of the main menu's first seven entries are fixed: the relabelling
// after a language change addresses those entries by position, and addons append theirs after them.
//
// Texts come from the active locale profile through `QUVO3D.ui.localeText`; the page's own profile
// texts and icons go in as markup, the document's name and vid are escaped. The handlers are the
// statements of the modules that serve them (menus, options, 3D view, panel), looked up when clicked.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var ui = (QUVO3D.ui = QUVO3D.ui || {});

var MAIN_MENU = [
  { statement: 'QUVO3D.panel.preview.toggle();', icon: 'preview', key: 'mainMenu.preview', fallback: 'Preview' },
  { statement: 'QUVO3D.ui.toggleRename();', symbol: '✎', key: 'mainMenu.rename', fallback: 'Umbenennen' },
  { statement: 'QUVO3D.menu.newFile(this);', icon: 'newfile', key: 'mainMenu.new', fallback: 'Neu' },
  { statement: 'QUVO3D.menu.openFile(this);', icon: 'openfile', key: 'mainMenu.open', fallback: 'Öffnen' },
  { statement: 'QUVO3D.menu.importMenu(this);', icon: 'import', key: 'mainMenu.import', fallback: 'Import ▶', submenu: true },
  { statement: 'QUVO3D.menu.saveAs(this);', icon: 'savefile', key: 'mainMenu.save', fallback: 'Speichern' },
  { statement: 'QUVO3D.menu.exportMenu(this);', icon: 'exportfile', key: 'mainMenu.export', fallback: 'Export ▶', submenu: true },
];

// The rows of the options menu. `label` and `texts` name keys of the profile's `optMenu` section
// with their fallbacks; `control` is the row's input.
var OPTION_ROWS = [
  { id: 'opt-reset-row', label: ['resetLabel', 'Zurücksetzen:'],
    control: { kind: 'button', text: ['defaults', 'Defaults'], statement: 'QUVO3D.ui.resetAllOptions();' } },
  { id: 'opt-url-row',
    control: { kind: 'address', input: 'opt-load-url', placeholder: ['urlPlaceholder', 'https://...file.zarni'],
      text: ['loadQuvo', 'lade QUVO'], loader: 'QUVO3D.ui.loadQuvoFromUrl' } },
  { id: 'opt-locale-url-row',
    control: { kind: 'address', input: 'opt-load-locale-url', placeholder: ['localeUrlPlaceholder', 'https://...locale.json'],
      text: ['loadMenu', 'lade Menü'], loader: 'QUVO3D.ui.loadLocaleFromUrl' } },
  { id: 'opt-pagecolorsetter-row', label: ['uiColorSetterLabel', 'UI Color Setter:'],
    control: { kind: 'button', id: 'opt-pagecolorsetter-btn', text: ['uiColorSetterOff', 'Aus'],
      statement: 'QUVO3D.ui.togglePageColorSetter();' } },
  { id: 'opt-light-rotation-row', hidden: true, label: ['lightMovementLabel', 'Lichtbewegung:'],
    control: { kind: 'select', id: 'opt-light-rotation', setter: 'QUVO3D.ui.setLightRotation', selected: 'circular',
      options: [['off', 'lightOff', 'Aus'], ['circular', 'lightCircular', 'Kreisförmig'], ['spherical', 'lightSpherical', 'Kugelförmig']] } },
  { id: 'opt-object-order-row', hidden: true, label: ['orderLabel', 'Reihenfolge:'],
    control: { kind: 'select', id: 'opt-object-order', setter: 'QUVO3D.ui.setObjectOrder', selected: 'newest',
      options: [['newest', 'orderNewest', 'Zuletzt oben'], ['oldest', 'orderOldest', 'Ältestes oben']] } },
  { id: 'opt-autocenter-row', label: ['autoCenterActiveLabel', 'Aktives Element zentrieren:'],
    control: { kind: 'button', id: 'opt-autocenter-btn', text: ['autoCenterActiveOn', 'An'],
      statement: 'QUVO3D.ui.toggleAutoCenterActive();' } },
  { id: 'opt-render-mode-row', label: ['viewLabel', 'Ansicht:'],
    control: { kind: 'select', id: 'opt-render-mode', setter: 'QUVO3D.ui.setRenderMode', selected: 'matcapauto',
      options: [['matcapauto', 'viewMatcapAuto', 'MatCap Auto'], ['matcap', 'viewMatcap', 'MatCap'],
        ['matcaplight', 'viewMatcapLight', 'MatCap Light'], ['standard', 'viewStandard', 'Einfach'],
        ['wireframe', 'viewWireframe', 'Drahtgitter']] } },
  { id: 'opt-camera-rotate-speed-row', label: ['rotationLabel', 'Rotation:'],
    control: { kind: 'select', id: 'opt-camera-rotate-speed', setter: 'QUVO3D.threem.setCameraRotationSpeed', selected: '6',
      options: [['3', 'rotSlow', 'Wenig'], ['6', 'rotMid', 'Mittel'], ['10', 'rotFast', 'Schnell']] } },
  { id: 'opt-camera-rotate-row', label: ['autoRotateLabel', 'Auto-Rotate:'],
    control: { kind: 'button', id: 'opt-camera-rotate-btn', text: ['autoRotateStart', 'Start'],
      statement: 'QUVO3D.threem.toggleCameraAutoRotate();' } },
  { id: 'opt-theme-row', label: ['designLabel', 'Design:'],
    control: { kind: 'button', id: 'opt-theme-btn', text: ['designDark', 'Dunkel'], statement: 'QUVO3D.ui.toggleTheme();' } },
  { id: 'opt-grid-row', label: ['gridLabel', 'Raster:'],
    control: { kind: 'button', id: 'opt-grid-btn', text: ['gridToggle', 'An/Aus'], statement: 'QUVO3D.threem.toggleGrid();' } },
  { id: 'opt-fullscreen-row', label: ['fullscreenLabel', 'Vollbild:'],
    control: { kind: 'button', id: 'opt-fullscreen-btn', text: ['fullscreenToggle', 'An/Aus'],
      statement: 'QUVO3D.ui.toggleFullscreen();' } },
];

var CAP_SVG_START = '<svg width="100%" height="100%" viewBox="0 0 40 20" preserveAspectRatio="none"><path d="';
var CAP_SVG_END = '" fill="var(--icon-bg)"></path></svg>';
var MENU_BUTTON_SVG = '<svg width="16" height="16" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" ' +
  'stroke-linecap="round"><path d="M3 6h18M3 12h18M3 18h18"></path></svg>';
var ADD_BUTTON_SVG = '<svg width="16" height="16" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" ' +
  'stroke-linecap="round" aria-hidden="true"><path d="M12 5v14M5 12h14"></path></svg>';

function esc(value) {
  return QUVO3D.utils.escHtml(value);
}

function icon(key) {
  return typeof QUVO3D.icon === 'function' ? QUVO3D.icon(key) : '';
}

function profileText(key, fallback) {
  return String(ui.localeText(key, fallback));
}

function optionText(pair) {
  return profileText('optMenu.' + pair[0], pair[1]);
}

// Profile texts are markup; inside an attribute value only a quote could end it early.
function attributeMarkup(markup) {
  return markup.replace(/"/g, '&quot;');
}

function bottomBarIcon(key) {
  return icon(key).replace(/^<svg\b/, '<svg style="margin-bottom:-6px;"');
}

function mainMenuHtml() {
  var items = MAIN_MENU.map(function (entry) {
    return '<li onclick="' + entry.statement + '"' + (entry.submenu ? ' aria-haspopup="menu"' : '') + '><span class="li-icon" aria-hidden="true">' + (entry.icon ? icon(entry.icon) : entry.symbol) +
      '</span><span class="li-text">' + profileText(entry.key, entry.fallback) + '</span></li>';
  });
  return '<nav id="mainmenu" class="dropdown"><ul>' + items.join('') + '</ul></nav>';
}

// `labelId` names the row's label, which gives the row's control its name.
function labelledBy(labelId) {
  return labelId ? ' aria-describedby="' + labelId + '"' : '';
}

function optionControlHtml(control, labelId) {
  if (control.kind === 'button') {
    return '<div class="opt-menu-input"><button type="button"' + (control.id ? ' id="' + control.id + '"' : '') + labelledBy(labelId) +
      ' onclick="' + control.statement + '">' + optionText(control.text) + '</button></div>';
  }
  if (control.kind === 'address') {
    return '<input type="text" id="' + control.input + '" class="opt-menu-pill-input" placeholder="' +
      attributeMarkup(optionText(control.placeholder)) + '" aria-label="' + attributeMarkup(optionText(control.placeholder)) +
      '" onkeydown="if (event.key === \'Enter\') ' + control.loader +
      '(this.value);"><div class="opt-menu-input"><button type="button" onclick="' + control.loader + '(document.getElementById(\'' +
      control.input + '\').value);">' + optionText(control.text) + '</button></div>';
  }
  var options = control.options.map(function (option) {
    return '<option value="' + option[0] + '"' + (option[0] === control.selected ? ' selected' : '') + '>' +
      optionText([option[1], option[2]]) + '</option>';
  });
  return '<div class="opt-menu-input"><select id="' + control.id + '"' + (labelId ? ' aria-labelledby="' + labelId + '"' : '') +
    ' onchange="' + control.setter + '(this.value);">' +
    options.join('') + '</select></div>';
}

function optionsMenuHtml() {
  var rows = OPTION_ROWS.map(function (row) {
    return '<div id="' + row.id + '" class="opt-menu-row"' + (row.hidden ? ' style="display:none;"' : '') + '>' +
      (row.label ? '<span class="opt-menu-label" id="' + row.id + '-label">' + optionText(row.label) + '</span>' : '') +
      optionControlHtml(row.control, row.label ? row.id + '-label' : '') + '</div>';
  });
  return '<nav id="opt-dropdown" class="dropdown opt-dropdown-menu" role="dialog" aria-label="' +
    esc(QUVO3D.locale.text('ui.settings', 'Einstellungen')) + '" data-text-label="ui.settings" style="display:none; position:absolute; left:50%; ' +
    'transform:translateX(-50%); bottom:100%; margin-bottom:4px;">' + rows.join('') + '</nav>';
}

// A title of megabytes would hold up the page for seconds while it lays out, so the header shows a
// bounded head of the name; the document keeps the whole name.
var TITLE_MAX_CHARS = 200;

function shownTitle(name) {
  var text = name === undefined || name === null ? '' : String(name);
  if (text.length <= TITLE_MAX_CHARS) return text;
  var head = text.slice(0, TITLE_MAX_CHARS);
  // Never end on the first half of a surrogate pair.
  if (/[\uD800-\uDBFF]$/.test(head)) head = head.slice(0, -1);
  return head + '…';
}

function headerHtml(file) {
  var menuLabel = QUVO3D.locale.text('ui.menu', 'Menü');
  var addLabel = QUVO3D.locale.text('ui.add', 'Element hinzufügen');
  return '<div class="menuback-wrap" style="position:sticky; top:0px;">' +
    '<div id="menuback">' + CAP_SVG_START + 'M0,0 L40,0 Q40,20 20,20 Q0,20 0,0 Z' + CAP_SVG_END + '</div>' +
    '<div id="menubar" class="topbar">' +
      '<div style="position:relative;"><button type="button" class="icon-btn" title="' + esc(menuLabel) + '" aria-label="' + esc(menuLabel) +
        '" data-text-title="ui.menu" data-text-label="ui.menu" aria-haspopup="menu" ' +
        'onclick="QUVO3D.menu.toggleDropdown(this, \'mainmenu\');">' + MENU_BUTTON_SVG + '</button>' + mainMenuHtml() + '</div>' +
      '<div id="appBrand" class="brand" contenteditable="false" data-key="name" data-vid="' + esc(file.vid) +
        '" spellcheck="false" autocomplete="off" autocorrect="off" ' +
        'oninput="this.setAttribute(\'data-value\', this.textContent); QUVO3D.menu.oninput(this);" ' +
        'onkeydown="QUVO3D.ui.renameKey(this, event);">' + esc(shownTitle(file.name)) + '</div>' +
      '<div style="position:relative; justify-self:end;"><button type="button" class="icon-btn" title="' + esc(addLabel) + '" ' +
        'aria-label="' + esc(addLabel) + '" data-text-title="ui.add" data-text-label="ui.add" aria-haspopup="menu" ' +
        'onclick="QUVO3D.menu.toggleDropdown(this, \'addmenu\');">' + ADD_BUTTON_SVG + '</button>' +
        '<nav id="addmenu" class="dropdown open" style="display:none; position: absolute; top:20px; right:0px;">' +
        '<div id="addmenu-items"></div></nav></div>' +
    '</div>' +
  '</div>';
}

function panelsHtml() {
  return '<div id="export" style="display:none;"></div>' +
    '<div id="docnav-bar" style="display:none;"></div>' +
    '<ul id="elementList" class="list" role="tree" aria-label="' + esc(QUVO3D.locale.text('rows.list', 'Objekte')) +
      '" data-text-label="rows.list" data-templatelist=""></ul>' +
    '<div id="attachments-panel" class="attachments-panel"><div class="attachments-header">' +
      '<span style="display:none;">' + icon('project') + '</span>' +
      '<span id="attachments-count" onclick="QUVO3D.panel.attachments.add(QUVO3D.get(this));">' + icon('add') + '</span>' +
      '</div><div id="attachments-list" data-arrows style="height: 400px; overflow-y: auto;"></div></div>' +
    '<div id="preview-panel" class="attachments-panel"><div id="preview-list" style="display:none;"></div></div>' +
    '<div id="pagecolorsetter" class="attachments-panel" style="display:none;">' +
      '<div class="attachments-header">UI Color Setter</div><div id="pagecolorsetter-list"></div></div>';
}

function footerHtml() {
  return '<div class="panel-links" style="padding:8px 4px 10px;font-size:11px;position:relative;z-index:0;text-align:center;">' +
      '<a role="link" tabindex="0" style="cursor:pointer;color:inherit;text-decoration:none;" onclick="QUVO3D.ui.panelLinkClick(event);" ' +
      'ondblclick="QUVO3D.ui.panelLinkDblClick(event);">ZENTROVALIS</a></div>' +
    '<div id="bottomspacer" style="min-height:50px">' +
      '<nav id="wydropdown" class="dropdown open active" style="display:none; position: absolute; top:50px; left: 50px;' +
      'border: 2px solid var(--ui-accent);" onclick="this.style.display=\'none\'"></nav></div>' +
    '<div id="bottombar"><div style="position:relative; display:; bottom:-20px;">' +
      '<a role="button" tabindex="0" aria-label="' + attributeMarkup(optionText(['autoRotateLabel', 'Auto-Rotate:'])) +
        '" onclick="QUVO3D.threem.toggleCameraAutoRotate();">' + bottomBarIcon('torus') + '</a>' +
      '<a id="theme-toggle-btn" role="button" tabindex="0" aria-label="ZARNI3D ' + attributeMarkup(optionText(['designLabel', 'Design:'])) +
        '" onclick="QUVO3D.ui.toggleTheme();">ZARNI3D</a>' +
      '<div style="display:inline-block;"><a role="button" tabindex="0" aria-haspopup="dialog" aria-label="' +
        esc(QUVO3D.locale.text('ui.settings', 'Einstellungen')) + '" data-text-label="ui.settings" onclick="QUVO3D.ui.toggleOptMenu();">' +
        bottomBarIcon('settings') + '</a>' +
      optionsMenuHtml() + '</div>' +
    '</div><div class="bottobar" style="height:20px">' + CAP_SVG_START + 'M0,20 L40,20 Q40,0 20,0 Q0,0 0,20 Z' + CAP_SVG_END +
    '</div></div>';
}

// Replaces the container's content by the layout; mode "viewer" hides the panel column.
ui.init = function (container, app, file, mode) {
  var viewer = (mode === undefined ? 'editor' : mode) === 'viewer';
  container.innerHTML = '<div class="app">' +
    '<div class="left-pane ' + esc(app.appname) + 'app"><div class="scroll scrollbar-hidden left-content" style="place-items:normal;">' +
      '<div class="left-card"><div id="three-container" style="width:100%;height:100%;-webkit-touch-callout:none;' +
      '-webkit-user-select:none;user-select:none;"></div></div></div></div>' +
    '<div class="right-pane"' + (viewer ? ' style="display:none;"' : '') + '>' +
      '<div class="scroll scrollbar-hidden" style="top: 0px;">' + headerHtml(file) + panelsHtml() + footerHtml() + '</div>' +
    '</div>' +
  '</div>';
};
