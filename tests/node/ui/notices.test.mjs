// The page's one notice box without a browser: information leaves by itself, messages stay until
// dismissed (close button or Escape), work going on stays while it lasts and says how far it is;
// messages are an alert, the rest a status; the box moves into the 3D view's pane once the layout
// exists, and texts stay text.
import test from 'node:test';
import assert from 'node:assert/strict';
import { loadBlocksInWindow } from '../../support/page.mjs';

// A window whose timers run only when the test moves its clock.
async function noticeWindow() {
  const timers = new Map();
  let now = 0;
  let next = 1;
  const window = await loadBlocksInWindow(['quvo-utils', 'quvo-notice'], {
    beforeBlocks(w) {
      w.setTimeout = (fn, ms) => { timers.set(next, { fn, at: now + (ms || 0) }); return next++; };
      w.clearTimeout = (id) => timers.delete(id);
    },
  });
  const advance = (ms) => {
    now += ms;
    for (const [id, timer] of [...timers].sort((a, b) => a[1].at - b[1].at)) {
      if (timer.at <= now && timers.delete(id)) timer.fn();
    }
  };
  return { window, notice: window.QUVO3D.notice, advance };
}

function shown(window) {
  const box = window.document.getElementById('quvo-notice-box');
  if (!box) return null;
  const close = box.querySelector('.quvo-notice-close');
  return {
    status: box.querySelector('[role="status"]').textContent,
    alert: box.querySelector('[role="alert"]').textContent,
    busy: box.getAttribute('aria-busy'),
    closable: !close.hidden,
  };
}

test('information leaves by itself, messages stay until dismissed, work stays while it lasts', async () => {
  const { window, notice, advance } = await noticeWindow();
  const work = notice.busy('STL wird erstellt …');
  notice.info('Gespeichert.');
  notice.show('Etwas ging schief.');
  notice.show('Etwas ging schief.');
  assert.deepEqual(shown(window), { status: 'STL wird erstellt …\nGespeichert.', alert: 'Etwas ging schief.', busy: 'true', closable: true });
  assert.equal(window.document.getElementById('quvo-notice-box').textContent, 'STL wird erstellt …\nGespeichert.\nEtwas ging schief.',
    'one list of lines, the work first');

  advance(notice.INFO_MS - 1);
  assert.equal(shown(window).status, 'STL wird erstellt …\nGespeichert.');
  notice.info('Gespeichert.');
  advance(notice.INFO_MS - 1);
  assert.equal(shown(window).status, 'STL wird erstellt …\nGespeichert.', 'the same information again starts its time again');
  advance(1);
  assert.deepEqual(shown(window), { status: 'STL wird erstellt …', alert: 'Etwas ging schief.', busy: 'true', closable: true });
  advance(60 * 60 * 1000);
  assert.equal(shown(window).alert, 'Etwas ging schief.', 'a message waits for the user');

  work.update('STL wird erstellt … (2/3)');
  window.document.querySelector('.quvo-notice-close').click();
  assert.deepEqual(shown(window), { status: 'STL wird erstellt … (2/3)', alert: '', busy: 'true', closable: false },
    'work going on has nothing to dismiss');
  work.end();
  work.update('spät');
  assert.equal(shown(window), null, 'the box goes with the last line');

  notice.show('Noch einmal.');
  window.document.body.dispatchEvent(new window.KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
  assert.equal(shown(window), null, 'Escape dismisses');
  notice.show('Und wieder.');
  const used = new window.KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
  used.preventDefault();
  window.document.body.dispatchEvent(used);
  assert.equal(shown(window).alert, 'Und wieder.', 'an Escape a control used for itself leaves it');
});

test('a run of failures shows its first lines and the count of the others; texts stay text', async () => {
  const { window, notice } = await noticeWindow();
  for (let i = 1; i <= 8; i++) notice.show(`<b>Fehler ${i}</b>`);
  assert.equal(shown(window).alert, ['<b>Fehler 1</b>', '<b>Fehler 2</b>', '<b>Fehler 3</b>', '<b>Fehler 4</b>', '<b>Fehler 5</b>',
    '… und 3 weitere'].join('\n'));
  assert.equal(window.document.querySelector('#quvo-notice-box b'), null);
});

test('notices raised before the layout stand in the window and move into the 3D view\'s pane with it', async () => {
  const { window, notice } = await noticeWindow();
  notice.show('Vor dem Start.');
  const box = window.document.getElementById('quvo-notice-box');
  assert.deepEqual([box.parentNode.tagName, box.getAttribute('data-home')], ['BODY', 'page']);
  window.document.getElementById('app').innerHTML = '<div class="app"><div class="left-pane"></div><div class="right-pane"></div></div>';
  notice.place();
  assert.deepEqual([box.parentNode.className, box.getAttribute('data-home')], ['left-pane', 'view']);
  notice.info('Danach.');
  assert.equal(window.document.querySelectorAll('#quvo-notice-box').length, 1);
  assert.equal(box.parentNode.className, 'left-pane');
});
