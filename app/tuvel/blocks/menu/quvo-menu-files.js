// The main menu's file commands on `QUVO3D.menu`: a new empty project, opening a project file,
// the import sub-menu (files kept as attachments, or a whole project merged into the open one),
// saving the project as a download, and the export sub-menu.
//
// Every command works on the page's one tab. Opening and new replace the open project through the
// open-document sequence (`QUVO3D.project.open`); the merge appends under free vids
// (`QUVO3D.merge`). A file that is not a project is refused with an alert that says why in the
// user's words (`QUVO3D.projectText`), and the open project stays as it was. Files come from a file input and leave as anchor downloads, which the desktop shell's
// addons turn into its own dialogs.
//
// The sub-menus hand one list of groups to `QUVO3D.ui.dropdown`, looked up when the menu opens, so
// that addons which wrap `importMenu` or `exportMenu` can add entries to the first group.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var menu = (QUVO3D.menu = QUVO3D.menu || {});

var call = QUVO3D.utils.callIfFunction;

var PROJECT_FILES = '.zarni,.json';
var ATTACHMENT_FILES = { stl: '.stl,.sla', zarni: '.zarni,.quvo', svg: '.svg' };

function tabDocument(ctx) {
  var tab = ctx ? QUVO3D.utils.getTabFromCtx(ctx) : undefined;
  return tab && tab.file ? tab.file : null;
}

function hideMainMenu() {
  var mainMenu = document.getElementById('mainmenu');
  if (mainMenu) mainMenu.style.display = 'none';
}

function messageOf(error) {
  return error && error.message !== undefined ? error.message : String(error);
}

// The file's text; a file too large to open rejects before it is read, and one that cannot be read
// rejects with the plain reason.
function fileText(file) {
  var tooLarge = QUVO3D.projectText.sizeFailure(file.size);
  if (tooLarge) return Promise.reject(tooLarge.error);
  return file.text().catch(function (error) {
    console.warn('[QUVO3D.menu] the file could not be read:', error);
    throw QUVO3D.projectText.reasonError('unreadable');
  });
}

// Opens the file chooser and closes the main menu; `onFile` gets the chosen file.
function chooseFile(accept, onFile) {
  QUVO3D.ui.chooseFile(accept, onFile);
  hideMainMenu();
}

function rootDocument() {
  return call('QUVO3D.docnav.getRootFile') || null;
}

menu.newFile = function (item) {
  var documentValue = call('QUVO3D.doc.createNew');
  if (!documentValue) return;
  documentValue.vid = QUVO3D.utils.generateVid();
  var ctx = QUVO3D.get(item);
  QUVO3D.project.open(documentValue, { sanitize: false, panel: false, tabnode: ctx ? ctx.tabnode : undefined });
  var attachments = document.getElementById('attachments-list');
  if (attachments) attachments.innerHTML = QUVO3D.panel.attachments.EMPTY_MARKER;
  hideMainMenu();
};

menu.openFile = function (item) {
  var ctx = QUVO3D.get(item);
  chooseFile(PROJECT_FILES, function (file) {
    fileText(file).then(function (text) {
      var result = QUVO3D.project.open(text, { requireObjectList: true, tabnode: ctx ? ctx.tabnode : undefined });
      if (!result.ok) throw result.error;
    }).catch(function (error) {
      console.error('Failed to open file:', error);
      window.alert('Fehler beim Öffnen der Datei: ' + messageOf(error));
    });
  });
};

menu.importMenu = function (item) {
  call(QUVO3D.ui && QUVO3D.ui.dropdown, item, [[
    { key: 'STL', value: 'QUVO3D.menu.importAs(this, \'stl\');' },
    { key: 'ZARNI', value: 'QUVO3D.menu.importAs(this, \'zarni\');' },
    { key: 'SVG', value: 'QUVO3D.menu.importAs(this, \'svg\');' },
    { key: String(QUVO3D.ui.localeText('mainMenu.importMerge', 'ZARNI inkludieren')), value: 'QUVO3D.menu.importFile(this);' },
  ]]);
};

menu.importAs = function (item, kind) {
  var ctx = QUVO3D.get(item);
  var accept = Object.prototype.hasOwnProperty.call(ATTACHMENT_FILES, kind) ? ATTACHMENT_FILES[kind] : ATTACHMENT_FILES.stl;
  chooseFile(accept, function (file) {
    call('QUVO3D.panel.attachments.addFileFromDrop', file, ctx);
  });
};

// Merges a project file into the open document (inside a nested project, the nested one). The file
// is read, checked (also that the merged project stays within the bound of what the program opens)
// and remapped before anything is appended, so a failure changes nothing.
menu.importFile = function (item) {
  var ctx = QUVO3D.get(item);
  chooseFile(PROJECT_FILES, function (file) {
    fileText(file).then(function (text) {
      var target = tabDocument(ctx);
      if (!target) return;
      // A project of attachments alone is merged too: the merge itself asks for one of the lists.
      var read = QUVO3D.projectText.read(text);
      if (!read.ok) {
        console.warn('[QUVO3D.menu] no project to import: ' + read.detail);
        throw read.error;
      }
      var tooMany = QUVO3D.projectText.mergeFailure(target, read.document);
      if (tooMany) throw tooMany.error;
      var imported = QUVO3D.utils.sanitizeFile(read.document);
      QUVO3D.merge.mergeProject(target, imported);
      call('QUVO3D.threem.clear');
      call('QUVO3D.csg.generateAll', target);
      call('QUVO3D.panel.refresh', ctx);
    }).catch(function (error) {
      console.error('Failed to import file:', error);
      window.alert('Fehler beim Importieren der Datei: ' + messageOf(error));
    });
  });
};

// Always the root project, also while a nested one is open.
menu.saveAs = function () {
  var root = rootDocument();
  if (root) QUVO3D.project.download(QUVO3D.project.savedText(root), 'application/json', QUVO3D.project.savedFileName(root));
  hideMainMenu();
};

menu.exportMenu = function (item) {
  var doc = QUVO3D.doc || {};
  var entries = [
    { key: 'STL', value: 'QUVO3D.doc.exportSTL();' },
    { key: '3MF', value: 'QUVO3D.doc.export3MF();' },
  ];
  if (typeof doc.exportSTEP === 'function') entries.push({ key: 'STEP', value: 'QUVO3D.doc.exportSTEP();' });
  entries.push({ key: 'HTML', value: 'QUVO3D.doc.exportHTML();' });
  if (typeof doc.exportOpenSCAD === 'function') entries.push({ key: 'OpenSCAD', value: 'QUVO3D.doc.exportOpenSCAD();' });
  call(QUVO3D.ui && QUVO3D.ui.dropdown, item, [entries]);
};
