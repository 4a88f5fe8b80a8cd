// The namespace map: what counts as defining a member of `QUVO3D`, on small scripts, and the map in
// app/tuvel/blocks/README.md matching the sources as they stand.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { definedMembers, withMap, README } from '../../../tools/namespace-map.mjs';

const PREAMBLE = 'var QUVO3D = (window.QUVO3D = window.QUVO3D || {});\n';

test('a script defines what it assigns, directly, through its module\'s local name, or as literal keys', () => {
  const cases = [
    { script: 'QUVO3D.async.requestView = function () {};', modules: ['async'], members: ['async.requestView'] },
    { script: 'var panel = (QUVO3D.panel = QUVO3D.panel || {});\npanel.oninput = function () {};', modules: ['panel'], members: ['panel.oninput'] },
    { script: 'QUVO3D.menu = { exportMenu: function () {}, open: 1 };', modules: ['menu'], members: ['menu', 'menu.exportMenu', 'menu.open'] },
    { script: 'QUVO3D.panel.object.findRow = function () {};', modules: ['panel', 'panel.object'], members: ['panel.object.findRow'] },
    { script: 'QUVO3D.threem.view.camera.fov = 40;', modules: ['threem'], members: ['threem.view'], why: 'what hangs below a member is the member\'s file' },
    { script: 'var view = (QUVO3D.view = QUVO3D.view || {});\nfunction f(vid) { view.priorityVid = vid; }', modules: ['view'], members: [], why: 'state kept inside a function defines nothing' },
    { script: '// QUVO3D.ui.init = old;\nvar text = "QUVO3D.ui.init = x";\nif (QUVO3D.ui.init === undefined) {}', modules: ['ui'], members: [], why: 'comments, strings and comparisons define nothing' },
  ];
  for (const { script, modules, members, why } of cases) {
    assert.deepEqual([...definedMembers(PREAMBLE + script, new Set(modules))].sort(), members.sort(), why || script);
  }
});

test('the README\'s namespace map is the one the sources give (node tools/namespace-map.mjs writes it)', () => {
  const readme = fs.readFileSync(README, 'utf8');
  assert.equal(withMap(readme), readme, 'app/tuvel/blocks/README.md is out of date: run node tools/namespace-map.mjs');
});
