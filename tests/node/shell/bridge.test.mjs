// The shell's page bridge (shell/bridge/*.js) in jsdom, with a stand-in for the native channel that
// records each message and answers it: the messages each module call sends, replies as resolved
// values, bytes or plain-string rejections, events by name with unlisten, and nothing at all in a
// page without the channel.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { JSDOM } from 'jsdom';
import { REPO_DIR, plain } from '../../support/page.mjs';

const SCRIPTS = ['core', 'dialog', 'fs', 'updater'].map((name) =>
  fs.readFileSync(path.join(REPO_DIR, 'shell/bridge', `${name}.js`), 'utf8'));

// A page with the bridge scripts run in order. `native.answer(message)` gives the reply object of
// each message (default {value: null}).
function page({ channel = true } = {}) {
  const { window } = new JSDOM('<!DOCTYPE html><body></body>', { runScripts: 'outside-only' });
  const native = { messages: [], answer: () => ({ value: null }) };
  if (channel) {
    window.webkit = {
      messageHandlers: {
        ravik: {
          postMessage(message) {
            native.messages.push(plain(message));
            return window.Promise.resolve(native.answer(message));
          },
        },
      },
    };
  }
  for (const script of SCRIPTS) window.eval(script);
  return { window, bridge: window.__RAVIK__, native };
}

test('each module call sends one message of its command and arguments', async () => {
  const { bridge, native } = page();
  const current = bridge.window.getCurrentWindow();
  const calls = [
    [() => bridge.core.invoke('quvo_take_opened_file'), { command: 'quvo_take_opened_file', args: {} }],
    [() => bridge.core.invoke('maniquvo_run', { op: 'build', payload: 'x' }),
      { command: 'maniquvo_run', args: { op: 'build', payload: 'x' } }],
    [() => bridge.dialog.open({ multiple: true, filters: [{ name: '.stl', extensions: ['stl'] }] }),
      { command: 'plugin:dialog|open', args: { multiple: true, filters: [{ name: '.stl', extensions: ['stl'] }] } }],
    [() => bridge.dialog.save({ defaultPath: 'box.zarni' }), { command: 'plugin:dialog|save', args: { defaultPath: 'box.zarni' } }],
    [() => bridge.fs.readFile('/home/u/box.zarni'),
      { command: 'plugin:fs|read_file', args: { path: '/home/u/box.zarni', options: {} } }],
    [() => bridge.fs.remove('x.stl', { baseDir: bridge.path.BaseDirectory.Cache }),
      { command: 'plugin:fs|remove', args: { path: 'x.stl', options: { baseDir: 1 } } }],
    [() => bridge.path.cacheDir(), { command: 'plugin:path|resolve_directory', args: { directory: 1 } }],
    [() => bridge.path.downloadDir(), { command: 'plugin:path|resolve_directory', args: { directory: 2 } }],
    [() => current.close(), { command: 'plugin:window|close', args: {} }],
    [() => current.minimize(), { command: 'plugin:window|minimize', args: {} }],
    [() => current.toggleMaximize(), { command: 'plugin:window|toggle_maximize', args: {} }],
    [() => current.startDragging(), { command: 'plugin:window|start_dragging', args: {} }],
    [() => current.isFullscreen(), { command: 'plugin:window|is_fullscreen', args: {} }],
    [() => current.setFullscreen(true), { command: 'plugin:window|set_fullscreen', args: { value: true } }],
    [() => bridge.updater.check(), { command: 'plugin:updater|check', args: {} }],
  ];
  for (const [call, message] of calls) {
    native.messages.length = 0;
    await call();
    assert.deepEqual(native.messages, [message]);
  }
  assert.equal(bridge.path.BaseDirectory.Download, 2);
});

test('writes send their bytes as the body and the path in a header', async () => {
  const { window, bridge, native } = page();
  await bridge.fs.writeFile('Mein Würfel.stl', new window.Uint8Array([0, 1, 255]), { baseDir: 2 });
  await bridge.fs.writeFile('/tmp/a', new window.Uint16Array([1]).buffer);
  assert.deepEqual(native.messages, [
    { command: 'plugin:fs|write_file', bytes: 'AAH/',
      headers: { path: 'Mein%20W%C3%BCrfel.stl', options: '{"baseDir":2}' } },
    { command: 'plugin:fs|write_file', bytes: 'AQA=', headers: { path: '%2Ftmp%2Fa' } },
  ]);
  await assert.rejects(bridge.fs.writeFile('/tmp/a', 'text'), (error) => typeof error === 'string');
  assert.equal(native.messages.length, 2);
});

test('replies resolve with the value or the bytes and reject with the plain error text', async () => {
  const { window, bridge, native } = page();
  native.answer = () => ({ value: { name: 'box.zarni', text: '{}' } });
  assert.deepEqual(plain(await bridge.core.invoke('quvo_take_opened_file')), { name: 'box.zarni', text: '{}' });

  // Large enough to cross the encoder's chunks.
  const big = new window.Uint8Array(100003).map((_, i) => (i * 7) & 255);
  let sent = null;
  native.answer = (message) => {
    if (message.bytes === undefined) return { bytes: sent };
    sent = message.bytes;
    return { value: null };
  };
  await bridge.fs.writeFile('/tmp/big', big);
  const back = await bridge.fs.readFile('/tmp/big');
  assert.ok(back instanceof window.Uint8Array);
  assert.equal(Buffer.from(sent, 'base64').length, big.length);
  assert.deepEqual(Array.from(back), Array.from(big));

  native.answer = () => ({ error: 'Command plugin:updater|check not allowed by ACL' });
  await assert.rejects(bridge.updater.check(), (error) => error === 'Command plugin:updater|check not allowed by ACL');
});

test('events reach the listeners of their name until they unlisten', async () => {
  const { window, bridge } = page();
  const seen = [];
  const unlisten = await bridge.event.listen('quvo:open-file', (event) => seen.push(['first', plain(event)]));
  await bridge.event.listen('quvo:open-file', () => {
    throw new Error('a failing listener');
  });
  await bridge.event.listen('quvo:open-file', (event) => seen.push(['third', event.payload.name]));
  await bridge.event.listen('other', () => seen.push(['other']));

  const errors = [];
  window.console.error = (...args) => errors.push(args.join(' '));
  window.__RAVIK_EVENT__('quvo:open-file', '{"name":"a.zarni","text":"{}"}');
  assert.deepEqual(seen, [
    ['first', { event: 'quvo:open-file', id: 1, payload: { name: 'a.zarni', text: '{}' } }],
    ['third', 'a.zarni'],
  ]);
  assert.equal(errors.length, 1);

  unlisten();
  window.__RAVIK_EVENT__('quvo:open-file', '{"name":"b.zarni","text":""}');
  assert.deepEqual(seen.slice(2), [['third', 'b.zarni']]);
});

test('a close request runs every close handler and answers once their promises have settled', async () => {
  const { window, bridge } = page();
  const current = bridge.window.getCurrentWindow();
  const seen = [];
  let finishSlow;
  await current.onCloseRequested(() => seen.push('stored'));
  await current.onCloseRequested(() => new window.Promise((resolve) => {
    finishSlow = resolve;
  }).then(() => seen.push('slow done')));
  await current.onCloseRequested(() => {
    throw new Error('a failing handler');
  });
  const unlisten = await current.onCloseRequested(() => seen.push('gone'));
  unlisten();
  const errors = [];
  window.console.error = (...args) => errors.push(args.join(' '));

  let answered = false;
  const answer = window.__RAVIK_CLOSE_REQUESTED__().then((value) => {
    answered = true;
    return value;
  });
  await new Promise((resolve) => setTimeout(resolve, 20));
  assert.deepEqual(seen, ['stored']);
  assert.equal(answered, false, 'the answer waits for the slow handler');
  finishSlow();
  assert.equal(await answer, null);
  assert.deepEqual(seen, ['stored', 'slow done']);
  assert.equal(errors.length, 1);
  assert.match(errors[0], /close handler failed/);
});

test('the bridge and its members cannot be replaced by the page', () => {
  const { window, bridge } = page();
  window.eval('window.__RAVIK__ = null; try { __RAVIK__.core = null; } catch (e) {}');
  assert.equal(window.__RAVIK__, bridge);
  assert.equal(typeof bridge.core.invoke, 'function');
  assert.deepEqual(Object.keys(bridge), ['core', 'event', 'path', 'window', 'dialog', 'fs', 'updater']);
});

test('a page without the shell\'s channel gets no bridge and no plugin interface', () => {
  const { window } = page({ channel: false });
  assert.equal(window.__RAVIK__, undefined);
  assert.equal(window.__RAVIK_EVENT__, undefined);
  assert.equal(window.__RAVIK_CLOSE_REQUESTED__, undefined);
});
