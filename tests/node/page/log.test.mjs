// The page's console lines (`QUVO3D.log`) in a jsdom window: detail shows only while the debug
// setting in local storage is on, the switch keeps the setting for the next page, detail that costs
// work is not written out while it is off, and no info line is longer than 1,000 characters.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadBlocksInWindow } from '../../support/page.mjs';

async function openLog(stored) {
  const lines = [];
  const window = await loadBlocksInWindow(['quvo-utils'], {
    beforeBlocks: (w) => {
      if (stored !== undefined) w.localStorage.setItem('quvo3d.debug', stored);
      w.console = { info: (...args) => lines.push(args.join(' ')) };
    },
  });
  return { log: window.QUVO3D.log, lines, storage: window.localStorage };
}

test('debug lines follow the stored setting and its switch; info lines always show', async () => {
  const cases = [
    { stored: undefined, debug: false },
    { stored: '0', debug: false },
    { stored: '1', debug: true },
  ];
  for (const { stored, debug } of cases) {
    const { log, lines } = await openLog(stored);
    let written = 0;
    log.info('Projekt geladen');
    log.debug('Vorbereitung');
    log.debug(() => { written++; return 'Umriss'; });
    assert.deepEqual(lines, debug ? ['Projekt geladen', 'Vorbereitung', 'Umriss'] : ['Projekt geladen'], `stored ${stored}`);
    assert.equal(written, debug ? 1 : 0, 'costly detail is made only when it shows');
  }
  const { log, lines, storage } = await openLog();
  log.setDebug(true);
  log.debug('an');
  assert.equal(storage.getItem('quvo3d.debug'), '1');
  log.setDebug(false);
  log.debug('aus');
  assert.deepEqual([lines, storage.getItem('quvo3d.debug'), log.isDebug()], [['an'], null, false]);
});

test('an info line is cut after 1,000 characters, whatever it carries; a debug line stays whole', async () => {
  const { log, lines } = await openLog('1');
  log.info('x'.repeat(999));
  log.info('y'.repeat(1000));
  log.info('<svg>' + 'z'.repeat(20000));
  log.debug('<svg>' + 'z'.repeat(20000));
  assert.deepEqual(lines.map((line) => line.length), [999, 1000, 1000, 20005]);
  assert.equal(lines[2].endsWith('…'), true);
  assert.equal(lines[1], 'y'.repeat(1000));
});
