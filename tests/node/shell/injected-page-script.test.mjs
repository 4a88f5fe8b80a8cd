// The script the shell runs in every page, in jsdom with a stand-in for the shell's bridge: which
// keys it keeps from reloading the page, the context menu, and the page's Fullscreen API served by
// "set_app_fullscreen" (one event per change, a refused call changes nothing, the window's starting
// state taken without an event), and what is left of it outside the shell or on mobile.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { JSDOM, ResourceLoader } from 'jsdom';
import { REPO_DIR } from '../../support/page.mjs';

const SCRIPT = fs.readFileSync(path.join(REPO_DIR, 'src/lib/injected_page_script.js'), 'utf8');
const DESKTOP = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)';

// A page with the script run `runs` times. With a bridge, `answer` decides each "set_app_fullscreen"
// call (a value resolves it, an Error rejects it with its message) and `startsFullscreen` is the
// window's state, which `startAnswer` (given a resolve function) may answer later instead.
function page({ bridge = true, userAgent = DESKTOP, startsFullscreen = false, startAnswer = null, runs = 1 } = {}) {
  const dom = new JSDOM('<!DOCTYPE html><html><body><div id="view"></div></body></html>', {
    runScripts: 'outside-only',
    resources: new ResourceLoader({ userAgent }),
  });
  const { window } = dom;
  const shell = { calls: [], answer: () => null, changes: 0 };
  if (bridge) {
    window.__RAVIK__ = {
      core: {
        invoke(command, args) {
          shell.calls.push([command, JSON.parse(JSON.stringify(args))]);
          const result = shell.answer(args);
          return result instanceof Error ? window.Promise.reject(result.message) : window.Promise.resolve(result);
        },
      },
      window: {
        getCurrentWindow: () => ({
          isFullscreen: () => (startAnswer ? new window.Promise(startAnswer) : window.Promise.resolve(startsFullscreen)),
        }),
      },
    };
  }
  for (let i = 0; i < runs; i += 1) window.eval(SCRIPT);
  window.document.addEventListener('fullscreenchange', () => {
    shell.changes += 1;
  });
  return { window, document: window.document, shell };
}

const settle = () => new Promise((resolve) => setImmediate(resolve));

function keyBlocked(window, init) {
  const event = new window.KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
  window.document.getElementById('view').dispatchEvent(event);
  return event.defaultPrevented;
}

test('reload keys are kept from the page, other keys pass, in and outside the shell', () => {
  const cases = [
    [{ key: 'F5' }, true],
    [{ key: 'F5', shiftKey: true, ctrlKey: true }, true],
    [{ key: 'r', ctrlKey: true }, true],
    [{ key: 'R', ctrlKey: true, shiftKey: true }, true],
    [{ key: 'r', metaKey: true }, true],
    [{ key: 'R', metaKey: true }, true],
    [{ key: 'r', altKey: true }, false],
    [{ key: 'r' }, false],
    [{ key: 'R', shiftKey: true }, false],
    [{ key: 't', ctrlKey: true }, false],
    [{ key: 'F4' }, false],
  ];
  for (const bridge of [true, false]) {
    const { window } = page({ bridge });
    for (const [init, blocked] of cases) {
      assert.equal(keyBlocked(window, init), blocked, `${JSON.stringify(init)} with bridge ${bridge}`);
    }
  }
});

test('no context menu, while right-button presses still reach the page', () => {
  const { window, document } = page();
  const menu = new window.MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2 });
  document.getElementById('view').dispatchEvent(menu);
  assert.equal(menu.defaultPrevented, true);
  const press = new window.MouseEvent('mousedown', { bubbles: true, cancelable: true, button: 2 });
  document.getElementById('view').dispatchEvent(press);
  assert.equal(press.defaultPrevented, false);
});

test('full screen follows successful calls only, with one event per change', async () => {
  const { document, shell } = page();
  await settle();
  assert.equal(document.fullscreenElement, null);

  await document.documentElement.requestFullscreen();
  assert.equal(document.fullscreenElement, document.documentElement);
  assert.equal(shell.changes, 1);
  await document.documentElement.requestFullscreen();
  assert.equal(shell.changes, 1, 'asking again changes nothing');

  shell.answer = () => new Error('the window refused');
  await assert.rejects(document.exitFullscreen(), (error) => error === 'the window refused');
  assert.equal(document.fullscreenElement, document.documentElement);
  assert.equal(shell.changes, 1);

  shell.answer = () => null;
  await document.exitFullscreen();
  assert.equal(document.fullscreenElement, null);
  assert.equal(shell.changes, 2);
  assert.deepEqual(shell.calls, [
    ['set_app_fullscreen', { enable: true }],
    ['set_app_fullscreen', { enable: true }],
    ['set_app_fullscreen', { enable: false }],
    ['set_app_fullscreen', { enable: false }],
  ]);
});

test('a refused request leaves the page out of full screen', async () => {
  const { document, shell } = page();
  shell.answer = () => new Error('Task-Fehler: no window');
  await assert.rejects(document.documentElement.requestFullscreen(), (error) => error === 'Task-Fehler: no window');
  assert.equal(document.fullscreenElement, null);
  assert.equal(shell.changes, 0);
});

test('a window that starts in full screen is taken as it is, without an event', async () => {
  const { document, shell } = page({ startsFullscreen: true });
  await settle();
  assert.equal(document.fullscreenElement, document.documentElement);
  assert.equal(shell.changes, 0);
  await document.exitFullscreen();
  assert.equal(document.fullscreenElement, null);
  assert.equal(shell.changes, 1);
});

test('run twice in one page, it still fires once per change', async () => {
  const { window, document, shell } = page({ runs: 2 });
  await settle();
  await document.documentElement.requestFullscreen();
  assert.equal(shell.changes, 1);
  assert.equal(keyBlocked(window, { key: 'F5' }), true);
});

test('a call still in flight when the script runs again, or a late start-up answer, keeps the state', async () => {
  // The shell runs the script when the page is committed and again when it has finished loading; a
  // call the page made in between answers into the state of the second run.
  const first = page();
  let answerCall;
  first.shell.answer = () => new first.window.Promise((resolve) => { answerCall = resolve; });
  const entering = first.document.documentElement.requestFullscreen();
  first.window.eval(SCRIPT);
  answerCall(null);
  await entering;
  assert.equal(first.document.fullscreenElement, first.document.documentElement);
  assert.equal(first.shell.changes, 1);

  // The window's answer to "are you in full screen?" comes after a call has changed the state.
  let answerStart;
  const late = page({ startAnswer: (resolve) => { answerStart = resolve; } });
  await late.document.documentElement.requestFullscreen();
  answerStart(false);
  await settle();
  assert.equal(late.document.fullscreenElement, late.document.documentElement);
});

test('outside the shell and on mobile the page keeps the browser\'s own Fullscreen API', async () => {
  const mobile = 'Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120 Mobile';
  for (const options of [{ bridge: false }, { userAgent: mobile }, { userAgent: 'Mozilla/5.0 (iPad; CPU OS 17_0)' }]) {
    const { window, document, shell } = page(options);
    assert.equal(window.navigator.userAgent, options.userAgent || DESKTOP);
    await settle();
    assert.equal(Object.hasOwn(document.documentElement, 'requestFullscreen'), false, JSON.stringify(options));
    assert.equal(Object.hasOwn(document, 'exitFullscreen'), false);
    assert.equal(Object.hasOwn(document, 'fullscreenElement'), false);
    assert.deepEqual(shell.calls, []);
    assert.equal(keyBlocked(window, { key: 'r', ctrlKey: true }), true);
  }
});
