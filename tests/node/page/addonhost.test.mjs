// The addon host helpers in a jsdom window, with small addons written the way docs/addons.md asks:
// one wrapper per addon however often its script runs, wrapping in page order, menu entries after
// the core's in page order, bounded waiting for the core, and the registry read of start-up.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadBlocksInWindow, plain } from '../../support/page.mjs';

// An addon that appends `label` to every export menu and logs around the core's exportMenu.
function menuAddon(name, shortName, label) {
  return `(function () {
    var registry = (window.QUVO3Daddons = window.QUVO3Daddons || {});
    if (registry.${name}) return;
    var record = (registry.${name} = { status: 'loading', version: '1.0.0' });
    var host = QUVO3D.addonHost;
    host.extendMenu(QUVO3D.menu, 'exportMenu', { name: '${name}', shortName: '${shortName}' }, function () {
      return [{ key: '${label}', value: 'window.chosen = "${label}";' }];
    });
    record.status = 'ready';
  })();`;
}

async function pageWithCore() {
  const window = await loadBlocksInWindow(['quvo-utils', 'quvo-addonhost']);
  window.eval(`
    window.opened = [];
    QUVO3D.ui = { dropdown: function (anchor, lists) { window.opened.push(lists); } };
    QUVO3D.menu = { exportMenu: function (anchor) { QUVO3D.ui.dropdown(anchor, [[{ key: 'STL', value: 'x();' }]]); } };
  `);
  return window;
}

test('a wrapper is installed once per addon, and the last one installed runs first', async () => {
  const window = await pageWithCore();
  const { addonHost } = window.QUVO3D;
  const calls = [];
  window.QUVO3D.target = function (value) { calls.push('core ' + value); return value * 2; };
  const install = (shortName) => addonHost.wrap(window.QUVO3D, 'target', shortName, (kept) => function (value) {
    calls.push(shortName);
    return kept.apply(this, arguments);
  });
  assert.equal(install('first'), true);
  assert.equal(install('first'), false, 'the flag stops a second wrapper of the same addon');
  assert.equal(install('second'), true);
  assert.equal(window.QUVO3D.target._secondWrapped, true);
  assert.equal(window.QUVO3D.target(4), 8);
  assert.deepEqual(calls, ['second', 'first', 'core 4']);
  assert.equal(addonHost.wrap(window.QUVO3D, 'missing', 'first', () => () => 0), false);
  assert.equal(addonHost.wrapFlag('langswitch'), '_langswitchWrapped');
});

test('two addons extend the export menu after the core, in page order, each once', async () => {
  const window = await pageWithCore();
  window.eval(menuAddon('EXPORT_obj', 'exportobj', 'OBJ'));
  window.eval(menuAddon('EXPORT_ply', 'exportply', 'PLY'));
  window.eval(menuAddon('EXPORT_obj', 'exportobj', 'OBJ'));
  const keptDropdown = window.QUVO3D.ui.dropdown;
  window.QUVO3D.menu.exportMenu(null);
  window.QUVO3D.menu.exportMenu(null);
  assert.deepEqual(plain(window.opened).map((lists) => lists[0].map((item) => item.key)), [['STL', 'OBJ', 'PLY'], ['STL', 'OBJ', 'PLY']]);
  assert.equal(window.QUVO3D.ui.dropdown, keptDropdown, 'the general list menu is back in place');
  assert.deepEqual(Object.keys(window.QUVO3Daddons), ['EXPORT_obj', 'EXPORT_ply']);
});

test('a builder that does not open the menu leaves the dropdown in place; a failing addon leaves the menu', async () => {
  const window = await pageWithCore();
  const keptDropdown = window.QUVO3D.ui.dropdown;
  window.QUVO3D.menu.closeOnly = function () {};
  window.QUVO3D.addonHost.extendMenu(window.QUVO3D.menu, 'closeOnly', { name: 'X', shortName: 'x' }, () => []);
  window.QUVO3D.menu.closeOnly();
  assert.equal(window.QUVO3D.ui.dropdown, keptDropdown);

  const errors = [];
  window.console.error = (...parts) => errors.push(parts.join(' '));
  window.QUVO3D.addonHost.extendMenu(window.QUVO3D.menu, 'exportMenu', { name: 'BROKEN', shortName: 'broken' }, () => { throw new Error('boom'); });
  window.QUVO3D.menu.exportMenu(null);
  assert.deepEqual(plain(window.opened).map((lists) => lists[0].map((item) => item.key)), [['STL']]);
  assert.match(errors[0], /^\[BROKEN\] menu entries failed/);
});

test('waiting for the core hooks in at once, at a later poll, or gives up at its bound', async () => {
  const window = await pageWithCore();
  const { waitFor } = window.QUVO3D.addonHost;
  const log = [];
  waitFor(() => true, {}, () => log.push('at once'));
  assert.deepEqual(log, ['at once']);

  let polls = 0;
  await new Promise((resolve) => waitFor(() => ++polls === 3, { intervalMs: 1, maxPolls: 10 }, resolve));
  assert.equal(polls, 3);

  let tests = 0;
  const gaveUp = await new Promise((resolve) => waitFor(() => { tests++; return false; }, { intervalMs: 1, maxPolls: 4 }, () => resolve(false), () => resolve(true)));
  assert.equal(gaveUp, true);
  assert.equal(tests, 5, 'the first test and four polls');
});

test('an addon whose poll never finds the core stays "loading" and changes nothing', async () => {
  const window = await loadBlocksInWindow(['quvo-utils', 'quvo-addonhost']);
  const warnings = [];
  window.console.warn = (...parts) => warnings.push(parts.join(' '));
  await new Promise((resolve) => {
    window.gaveUp = resolve;
    window.eval(`
      var registry = (window.QUVO3Daddons = window.QUVO3Daddons || {});
      var record = (registry.LATE = { status: 'loading', version: '0.1.0' });
      QUVO3D.addonHost.waitFor(function () { return QUVO3D.menu && typeof QUVO3D.menu.init === 'function'; },
        { intervalMs: 1, maxPolls: 3 },
        function () { record.status = 'ready'; },
        function () { console.warn('[LATE] core not found'); window.gaveUp(); });
    `);
  });
  assert.deepEqual(warnings, ['[LATE] core not found']);
  assert.equal(window.QUVO3Daddons.LATE.status, 'loading');
  assert.equal(window.QUVO3D.menu, undefined);
});

test('an engine addon counts for start-up whatever its status', async (t) => {
  const cases = [
    { registry: undefined, expect: false },
    { registry: {}, expect: false },
    { registry: { LANG_switch: { status: 'ready' } }, expect: false },
    { registry: { CSG_maniquvoinapp: { status: 'failed' } }, expect: true },
    { registry: { CSG_maniquvo: { status: 'loading' } }, expect: true },
    { registry: { CSG_opencascadejs: null }, expect: true },
  ];
  const window = await pageWithCore();
  for (const c of cases) {
    await t.test(JSON.stringify(c.registry) || 'no registry', () => {
      window.QUVO3Daddons = c.registry;
      assert.equal(window.QUVO3D.addonHost.hasEngineAddon(), c.expect);
    });
  }
});
