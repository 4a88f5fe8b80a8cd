// The UI shell in jsdom: the layout's ids, classes and order in both modes, the main menu's seven
// entries with their statements, icons and profile texts, the document's name and vid kept as
// text, the options rows, the locale text lookup, the list menu's rendering and open state, and the
// footer link's single and double clicks.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openStartWindow } from './startup-window.mjs';

const CONTRACT_IDS = ['app', 'elementList', 'three-container', 'mainmenu', 'appBrand', 'menubar', 'addmenu', 'addmenu-items',
  'docnav-bar', 'attachments-panel', 'attachments-list', 'preview-list', 'pagecolorsetter', 'pagecolorsetter-list',
  'wydropdown', 'opt-dropdown'];

const DOCUMENT = { vid: 'vid1_abc', name: 'Mein Projekt', objects: [] };

async function shell({ profile, file = DOCUMENT, mode } = {}) {
  const { window } = await openStartWindow({ stubs: [] });
  window.QUVO3D.locale.data = profile === undefined ? null : profile;
  const container = window.document.getElementById('app');
  window.QUVO3D.ui.init(container, { appname: 'ZARNI3D' }, file, mode);
  return window;
}

test('the layout holds every id of the page contract, in both modes; "viewer" only hides the panel column', async (t) => {
  for (const mode of [undefined, 'editor', 'viewer']) {
    await t.test(String(mode), async () => {
      const window = await shell({ mode });
      const { document } = window;
      for (const id of CONTRACT_IDS) assert.ok(document.getElementById(id), id);
      assert.equal(document.querySelectorAll('.right-pane').length, 1);
      assert.equal(document.querySelectorAll('.panel-links').length, 1);
      assert.equal(document.querySelector('.right-pane').style.display, mode === 'viewer' ? 'none' : '');
      assert.ok(document.querySelector('.left-pane').classList.contains('ZARNI3Dapp'));
      assert.ok(document.querySelector('.left-card > #three-container'));
    });
  }
});

test('the panel column holds its parts in order', async () => {
  const { document } = await shell();
  const column = document.querySelector('.right-pane > .scroll');
  const parts = [...column.children].map((element) => element.id || element.className);
  assert.deepEqual(parts, ['menuback-wrap', 'export', 'docnav-bar', 'elementList', 'attachments-panel', 'preview-panel',
    'pagecolorsetter', 'panel-links', 'bottomspacer', 'bottombar']);
  assert.deepEqual([...document.getElementById('menubar').children].map((element) => element.id || element.tagName),
    ['DIV', 'appBrand', 'DIV']);
  assert.equal(document.getElementById('wydropdown').parentElement.id, 'bottomspacer');
  assert.equal(document.getElementById('addmenu-items').parentElement.id, 'addmenu');
  for (const id of ['export', 'docnav-bar', 'preview-list', 'pagecolorsetter']) {
    assert.equal(document.getElementById(id).style.display, 'none', `${id} starts hidden`);
  }
  assert.equal(document.querySelector('#pagecolorsetter .attachments-header').textContent, 'UI Color Setter');
  assert.equal(document.querySelector('.panel-links a').textContent, 'ZENTROVALIS');
  const bottomIcons = [...document.querySelectorAll('#bottombar a svg')];
  assert.equal(bottomIcons.length, 2);
  for (const svg of bottomIcons) assert.equal(svg.getAttribute('style'), 'margin-bottom:-6px;');
});

const STATEMENTS = ['QUVO3D.panel.preview.toggle();', 'QUVO3D.ui.toggleRename();', 'QUVO3D.menu.newFile(this);',
  'QUVO3D.menu.openFile(this);', 'QUVO3D.menu.importMenu(this);', 'QUVO3D.menu.saveAs(this);', 'QUVO3D.menu.exportMenu(this);'];
const ICONS = ['preview', null, 'newfile', 'openfile', 'import', 'savefile', 'exportfile'];

test('the main menu\'s seven entries: statements, icons and profile texts with their fallbacks', async (t) => {
  const cases = [
    { name: 'no profile', profile: undefined,
      texts: ['Preview', 'Umbenennen', 'Neu', 'Öffnen', 'Import ▶', 'Speichern', 'Export ▶'] },
    { name: 'a profile without mainMenu', profile: { optMenu: {} },
      texts: ['Preview', 'Umbenennen', 'Neu', 'Öffnen', 'Import ▶', 'Speichern', 'Export ▶'] },
    { name: 'an empty rename text and a null export text', profile: { mainMenu: { preview: 'Vorschau', rename: '', export: null } },
      texts: ['Vorschau', '', 'Neu', 'Öffnen', 'Import ▶', 'Speichern', 'Export ▶'] },
    { name: 'the page\'s own profile texts are markup', profile: { mainMenu: { save: 'Speichern <b>jetzt</b>' } },
      texts: ['Preview', 'Umbenennen', 'Neu', 'Öffnen', 'Import ▶', 'Speichern jetzt', 'Export ▶'] },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const window = await shell({ profile: c.profile });
      const items = [...window.document.querySelectorAll('#mainmenu > ul > li')];
      assert.deepEqual(items.map((item) => item.getAttribute('onclick')), STATEMENTS);
      assert.deepEqual(items.map((item) => item.querySelector('.li-text').textContent), c.texts);
      const scratch = window.document.createElement('span');
      items.forEach((item, index) => {
        scratch.innerHTML = ICONS[index] ? window.QUVO3D.icon(ICONS[index]) : '✎';
        assert.ok(item.querySelector('.li-icon').innerHTML === scratch.innerHTML, `entry ${index + 1} shows ${ICONS[index] || '✎'}`);
      });
    });
  }
});

test('the document\'s name and vid are shown as text, whatever they hold', async () => {
  const file = { vid: 'vid" onmouseover="window.hit=1', name: '<img src=x onerror="window.hit=1">Plan & Teil' };
  const { document } = await shell({ file });
  const brand = document.getElementById('appBrand');
  assert.equal(brand.textContent, file.name);
  assert.equal(brand.getAttribute('data-vid'), file.vid);
  assert.equal(brand.querySelector('img'), null);
  assert.equal(brand.getAttribute('onmouseover'), null);
  assert.deepEqual(['contenteditable', 'data-key', 'spellcheck', 'autocomplete', 'autocorrect'].map((name) => brand.getAttribute(name)),
    ['false', 'name', 'false', 'off', 'off']);
});

test('a name of megabytes shows as a bounded title while the document keeps it whole', async () => {
  const name = 'Ä'.repeat(199) + '😀'.repeat(5 * 1024 * 1024);
  const file = { vid: 'vidLong', name };
  const { document } = await shell({ file });
  const shown = document.getElementById('appBrand').textContent;
  assert.equal(shown, 'Ä'.repeat(199) + '…', 'no half of a surrogate pair is left at the cut');
  assert.equal(file.name, name);
  const short = await shell({ file: { vid: 'vidShort', name: 'x'.repeat(200) } });
  assert.equal(short.document.getElementById('appBrand').textContent, 'x'.repeat(200));
});

test('the options menu holds the thirteen rows in order with their controls and texts', async () => {
  const profile = { optMenu: { resetLabel: 'Reset:', urlPlaceholder: 'say "hi"', rotMid: 'Medium' } };
  const { document } = await shell({ profile });
  const rows = [...document.querySelectorAll('#opt-dropdown > .opt-menu-row')];
  assert.deepEqual(rows.map((row) => row.id), ['opt-reset-row', 'opt-url-row', 'opt-locale-url-row', 'opt-pagecolorsetter-row',
    'opt-light-rotation-row', 'opt-object-order-row', 'opt-autocenter-row', 'opt-render-mode-row', 'opt-camera-rotate-speed-row',
    'opt-camera-rotate-row', 'opt-theme-row', 'opt-grid-row', 'opt-fullscreen-row']);
  assert.deepEqual(rows.filter((row) => row.style.display === 'none').map((row) => row.id),
    ['opt-light-rotation-row', 'opt-object-order-row']);
  assert.equal(document.querySelector('#opt-reset-row .opt-menu-label').textContent, 'Reset:');
  assert.equal(document.querySelector('#opt-reset-row button').getAttribute('onclick'), 'QUVO3D.ui.resetAllOptions();');
  assert.equal(document.getElementById('opt-load-url').getAttribute('placeholder'), 'say "hi"');
  assert.equal(document.querySelector('#opt-url-row .opt-menu-label'), null, 'the address rows have no label');
  assert.ok(document.querySelector('#opt-url-row > input.opt-menu-pill-input + .opt-menu-input > button'));
  const speed = document.getElementById('opt-camera-rotate-speed');
  assert.equal(speed.value, '6');
  assert.deepEqual([...speed.options].map((option) => option.textContent), ['Wenig', 'Medium', 'Schnell']);
  assert.equal(speed.getAttribute('onchange'), 'QUVO3D.threem.setCameraRotationSpeed(this.value);');
  assert.deepEqual(['opt-pagecolorsetter-btn', 'opt-autocenter-btn', 'opt-camera-rotate-btn', 'opt-theme-btn', 'opt-grid-btn',
    'opt-fullscreen-btn'].map((id) => document.getElementById(id).textContent), ['Aus', 'An', 'Start', 'Dunkel', 'An/Aus', 'An/Aus']);
});

test('the locale text lookup walks the profile by dotted path', async () => {
  const { window } = await openStartWindow({ stubs: [] });
  const { ui, locale } = window.QUVO3D;
  const cases = [
    { data: null, path: 'mainMenu.new', fallback: 'Neu', expected: 'Neu' },
    { data: { mainMenu: { new: 'New' } }, path: 'mainMenu.new', fallback: 'Neu', expected: 'New' },
    { data: { mainMenu: { new: '' } }, path: 'mainMenu.new', fallback: 'Neu', expected: '' },
    { data: { mainMenu: { new: null } }, path: 'mainMenu.new', fallback: 'Neu', expected: 'Neu' },
    { data: { mainMenu: 'flat' }, path: 'mainMenu.new', fallback: 'Neu', expected: 'Neu' },
    { data: { mainMenu: {} }, path: 'mainMenu.toString', fallback: 'x', expected: 'x' },
    { data: { optMenu: { count: 0 } }, path: 'optMenu.count', fallback: 'x', expected: 0 },
  ];
  for (const c of cases) {
    locale.data = c.data;
    assert.equal(ui.localeText(c.path, c.fallback), c.expected, JSON.stringify(c));
  }
});

test('the list menu renders groups, flat lists and markup, and a second call only closes it', async () => {
  const window = await shell();
  const { document, QUVO3D } = window;
  const menu = document.getElementById('wydropdown');
  const anchors = [document.getElementById('appBrand'), document.getElementById('menubar')];
  const cases = [
    { name: 'groups', lists: [[{ key: 'STL', value: 'a();' }, { key: '3MF', value: 'b();' }], [{ text: '<i>HTML</i>', action: 'c();' }]],
      lists2: [[2, 1]], html: ['STL', '3MF', '<i>HTML</i>'], handlers: ['a();', 'b();', 'c();'] },
    { name: 'a flat list', lists: [{ key: 'A', value: 'a();' }, 'b();', { key: 'C', value: '' }],
      lists2: [[3]], html: ['A', 'b();', 'C'], handlers: ['a();', 'b();', null] },
    { name: 'markup', lists: '<ul><li onclick="x();">X</li></ul><p>hint</p>', lists2: [[1]], html: ['X'], handlers: ['x();'] },
  ];
  for (const c of cases) {
    QUVO3D.ui.dropdown(anchors[0], c.lists);
    assert.equal(menu.style.display, 'block', c.name);
    assert.ok(menu._floatingHandle, `${c.name}: open`);
    const lists = [...menu.querySelectorAll('ul')];
    assert.deepEqual([lists.map((list) => list.children.length)], c.lists2, c.name);
    const items = [...menu.querySelectorAll('li')];
    assert.deepEqual(items.map((item) => item.innerHTML), c.html, c.name);
    assert.deepEqual(items.map((item) => item.getAttribute('onclick')), c.handlers, c.name);
    if (c.name === 'markup') assert.equal(menu.querySelector('p').textContent, 'hint', 'a string is used verbatim');
    QUVO3D.ui.dropdown(anchors[1], [[{ key: 'other', value: 'd();' }]]);
    assert.equal(menu._floatingHandle, null, `${c.name}: the second call closes`);
    assert.equal(menu.style.display, 'none');
    assert.equal(menu.textContent.includes('other'), false, 'and does not refill');
  }
  QUVO3D.ui.dropdown(null, [[{ key: 'nowhere', value: 'x();' }]]);
  assert.deepEqual([menu.style.display, menu._floatingHandle], ['none', null], 'without an anchor it stays closed');
});

test('a statement is set as the handler and never read as markup; functions run with the item', async () => {
  const window = await shell();
  const { document, QUVO3D } = window;
  const statement = 'pick("x\\"><img src=q onerror=alert(1)>");';
  let seen = null;
  QUVO3D.ui.dropdown(document.getElementById('appBrand'), [[{ key: 'Eins', value: statement },
    { key: 'Zwei', value(event) { seen = { item: this.textContent, type: event.type }; } }]]);
  const items = document.querySelectorAll('#wydropdown li');
  assert.equal(items[0].getAttribute('onclick'), statement);
  assert.equal(document.querySelector('#wydropdown img'), null);
  items[1].click();
  assert.deepEqual(seen, { item: 'Zwei', type: 'click' });
});

test('the footer link: a single click opens the maker\'s site after 500 ms, a double click only the second page', async (t) => {
  const window = await shell();
  const opened = [];
  const timers = new Map();
  let nextTimer = 1;
  window.open = (address, target, features) => opened.push([address, target, features]);
  window.setTimeout = (run, delay) => { timers.set(nextTimer, { run, delay }); return nextTimer++; };
  window.clearTimeout = (id) => timers.delete(id);
  const { ui } = window.QUVO3D;
  const runTimers = () => { for (const [id, timer] of [...timers]) { timers.delete(id); timer.run(); } };
  let prevented = 0;
  const dblclick = { detail: 2, preventDefault: () => prevented++ };

  await t.test('single click', () => {
    ui.panelLinkClick({ detail: 1 });
    assert.deepEqual([...timers.values()].map((timer) => timer.delay), [500]);
    assert.deepEqual(opened, []);
    runTimers();
    assert.deepEqual(opened, [['https://zentrovalis.example/', '_blank', 'noopener']]);
  });
  await t.test('double click', () => {
    opened.length = 0;
    ui.panelLinkClick({ detail: 1 });
    ui.panelLinkClick({ detail: 2 });
    ui.panelLinkDblClick(dblclick);
    runTimers();
    assert.deepEqual(opened, [['https://zentrovalis.example/zarni3d/', '_blank', 'noopener']]);
    assert.equal(prevented, 1);
  });
});
