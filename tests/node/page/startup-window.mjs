// A jsdom window with the core blocks that start the page (helpers, fragment store, icons, addon
// host, locale module, UI shell, start-up, the built-in template), whose collaborators that other
// modules provide are recorders: every call of a stubbed function is logged as [path, ...args].
// Alerts and console errors are collected; fetch answers from a table of addresses.
import { loadBlocksInWindow } from '../../support/page.mjs';

export const PAGE_URL = 'https://app.local/index.html';
export const START_BLOCKS = ['quvo-utils', 'quvo-project', 'quvo-hash', 'quvo-icons', 'quvo-addonhost', 'quvo-locale',
  'quvo-ui', 'quvo-panel-preview-rules', 'quvo-startup', 'quvo-template'];

// The collaborators of start-up and of the coupling table that other modules build.
export const COLLABORATORS = [
  'QUVO3D.threem.initialize', 'QUVO3D.threem.scheduleAutoFit', 'QUVO3D.threem.selectObject', 'QUVO3D.threem.markDead',
  'QUVO3D.threem.removeObject', 'QUVO3D.threem.setObjectVisibility', 'QUVO3D.threem.setObjectPriority',
  'QUVO3D.threem.applyRotationSpeedFromHash', 'QUVO3D.threem.applyRenderModeFromHash',
  'QUVO3D.threem.applyLightRotationFromHash', 'QUVO3D.threem.applyGridFromHash',
  'QUVO3D.threem.applyCameraAutoRotateFromHash',
  'QUVO3D.editor2d.initialize', 'QUVO3D.editor2d.refresh',
  'QUVO3D.ui.initTheme', 'QUVO3D.ui.applyObjectOrderFromHash', 'QUVO3D.ui.applyPageColorSetterFromHash',
  'QUVO3D.ui.applyAutoCenterActiveFromHash',
  'QUVO3D.panel.init', 'QUVO3D.panel.preview.toggle', 'QUVO3D.panel.object.regenerateParameterChain',
  'QUVO3D.menu.init', 'QUVO3D.async.requestView', 'QUVO3D.async.viewQueue.forget', 'QUVO3D.pagecolorsetter.init',
];

function installAt(window, path, value) {
  const parts = path.split('.');
  let node = window;
  for (const part of parts.slice(0, -1)) node = node[part] = node[part] || {};
  node[parts.at(-1)] = value;
}

// Options: `stubs` (paths to record, default every collaborator), `answers` (path → function giving
// the stub's result), `fragment`, `files` (address → text or Error), `before(window)` (runs before
// the blocks), `blocks`.
export async function openStartWindow({ stubs = COLLABORATORS, answers = {}, fragment = '', files = {}, before, blocks = START_BLOCKS } = {}) {
  const calls = [];
  const record = (path) => function (...args) {
    calls.push([path, ...args]);
    return answers[path] ? answers[path](...args) : undefined;
  };
  const window = await loadBlocksInWindow(blocks, {
    url: PAGE_URL + fragment,
    beforeBlocks(window) {
      window.QUVO3D = {};
      for (const path of stubs) installAt(window, path, record(path));
      window.alerts = [];
      window.alert = (text) => window.alerts.push(text);
      window.errors = [];
      window.console.error = (...args) => window.errors.push(args.map(String).join(' '));
      window.fetched = [];
      window.fetch = async (address) => {
        window.fetched.push(address);
        if (!Object.hasOwn(files, address)) return { ok: false, status: 404, text: async () => 'not found' };
        if (files[address] instanceof Error) throw files[address];
        return { ok: true, status: 200, text: async () => files[address] };
      };
      if (before) before(window);
    },
  });
  return { window, calls, record };
}

// Lets pending promise jobs and zero-delay timers run.
export const settle = () => new Promise((resolve) => setTimeout(resolve, 10));

// Settles, and once start-up has opened a document waits for the views, panel and menus that
// follow the frame which draws its layout.
export async function startUpEnded(window) {
  await settle();
  if (window.QUVO3D.tabs) await new Promise((resolve) => window.QUVO3D.startUp.whenDone(resolve));
}
