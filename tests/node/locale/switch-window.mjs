// A jsdom window with the core locale module, the addon host and the language switch addon, whose outside world is
// stubbed: the language files (by address), local storage, the browser's languages, the fragment
// store, alerts and the embedded profile with the tag of its file. Used by the language switch tests.
import fs from 'node:fs';
import path from 'node:path';
import { REPO_DIR, loadBlocksInWindow } from '../../support/page.mjs';
import { wrapBlock } from '../../../tools/assemble-page.mjs';

export const PAGE_URL = 'https://app.local/index.html';
export const ADDON_SOURCE = wrapBlock(fs.readFileSync(path.join(REPO_DIR, 'app/tuvel/addons/LANG_switch/init.js'), 'utf8'));

const CORE_ENTRIES = ['preview', 'rename', 'new', 'open', 'import', 'save', 'export'];
export const MAIN_MENU = '<nav id="mainmenu"><ul>' +
  CORE_ENTRIES.map((key) => `<li><span class="li-icon">*</span><span class="li-text">${key}</span></li>`).join('') +
  '</ul></nav>';

export function tagFile(tag, profile = 'm1ni') {
  return `addons/LANG_switch/${tag}/locale.${profile}.json`;
}

// A small profile that names where it came from.
export function profileFor(source) {
  return { profile: source, mainMenu: { preview: 'preview:' + source } };
}

export const EMBEDDED = profileFor('embedded');

export const settle = () => new Promise((resolve) => setTimeout(resolve, 20));

export async function openSwitch({
  files = {}, stored, storageFails = false, languages = ['de-DE', 'de'], fragment = {}, embedded = EMBEDDED, embeddedTag,
  settings = { QUVO3D_defaultLocaleProfile: 'm1ni' }, body = MAIN_MENU, withHash = true, beforeAddon,
} = {}) {
  const fetched = [];
  const window = await loadBlocksInWindow(['quvo-utils', 'quvo-addonhost', 'quvo-locale'], {
    html: `<!DOCTYPE html><body>${body}<div id="app"></div></body>`,
    url: PAGE_URL,
    beforeBlocks(window) {
      Object.defineProperty(window.navigator, 'languages', { value: languages, configurable: true });
      Object.defineProperty(window.navigator, 'language', { value: languages[0], configurable: true });
      if (storageFails) {
        Object.defineProperty(window, 'localStorage', { get() { throw new window.DOMException('denied', 'SecurityError'); } });
      } else if (stored !== undefined) {
        window.localStorage.setItem('quvo3d.language', stored);
      }
      window.fetch = async (address) => {
        fetched.push(address);
        if (!Object.hasOwn(files, address)) return { ok: false, status: 404, text: async () => 'Not found' };
        const content = files[address];
        if (content instanceof Error) throw content;
        return { ok: true, status: 200, text: async () => (typeof content === 'string' ? content : JSON.stringify(content)) };
      };
      Object.assign(window, settings);
      if (embedded) window.QUVO3DlocaleJson = embedded;
      if (embeddedTag) window.QUVO3DlocaleJsonTag = embeddedTag;
      window.alerts = [];
      window.alert = (text) => window.alerts.push(text);
      window.warnings = [];
      window.console.warn = (text) => window.warnings.push(text);
      window.QUVO3D = {};
      if (withHash) {
        window.QUVO3D.hash = {
          get: (key) => (Object.hasOwn(fragment, key) ? fragment[key] : null),
          set: (key, value) => { fragment[key] = value; },
        };
      }
    },
  });
  if (beforeAddon) beforeAddon(window);
  window.eval(ADDON_SOURCE);
  return { window, fetched, fragment, record: window.QUVO3Daddons.LANG_switch };
}

// Runs the locale loader; resolves with the number of callback calls once things have settled.
export async function runLoad(window) {
  let calls = 0;
  await new Promise((resolve) => window.QUVO3D.locale.load(() => { calls++; resolve(); }));
  await settle();
  return calls;
}

export function entryLabel(window) {
  const label = window.document.querySelector('#langswitch-item .li-text');
  return label ? label.textContent : null;
}
