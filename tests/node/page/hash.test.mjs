// The fragment settings store in a jsdom window: reading keys, writing one key while keeping the
// others in place, deletion, encoding, and the bare preview marker.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadBlocksInWindow } from '../../support/page.mjs';

async function pageWithFragment(fragment) {
  return loadBlocksInWindow(['quvo-hash'], { url: 'https://app.local/index.html' + fragment });
}

test('get reads decoded values; absent keys give null, a bare word the empty text', async (t) => {
  const cases = [
    { fragment: '#theme=dark&grid=0', key: 'theme', expect: 'dark' },
    { fragment: '#theme=dark&grid=0', key: 'grid', expect: '0' },
    { fragment: '#theme=dark', key: 'grid', expect: null },
    { fragment: '', key: 'theme', expect: null },
    { fragment: '#theme=dark&preview', key: 'preview', expect: '' },
    { fragment: '#url=https%3A%2F%2Fapp.local%2Fa+b.zarni', key: 'url', expect: 'https://app.local/a b.zarni' },
    { fragment: '#theme=gray&theme=dark', key: 'theme', expect: 'gray' },
    { fragment: '#url=a%zzb%', key: 'url', expect: 'a%zzb%' },
  ];
  for (const c of cases) {
    await t.test(`${c.fragment || '(none)'} → ${c.key}`, async () => {
      const window = await pageWithFragment(c.fragment);
      assert.equal(window.QUVO3D.hash.get(c.key), c.expect);
    });
  }
});

test('set keeps the order of keys, replaces in place, deletes on empty values', async () => {
  const window = await pageWithFragment('#theme=dark');
  const { hash } = window.QUVO3D;
  hash.set('grid', '0');
  assert.equal(window.location.hash, '#theme=dark&grid=0');
  hash.set('theme', 'light');
  assert.equal(window.location.hash, '#theme=light&grid=0', 'a changed key keeps its place');
  hash.set('theme', null);
  assert.equal(window.location.hash, '#grid=0');
  hash.set('grid', '');
  assert.equal(window.location.hash, '');
  hash.set('order', undefined);
  assert.equal(window.location.hash, '');
});

test('set collapses repeated keys into one at the place of the first', async () => {
  const window = await pageWithFragment('#grid=1&theme=gray&grid=0');
  window.QUVO3D.hash.set('grid', '0');
  assert.equal(window.location.hash, '#grid=0&theme=gray');
});

test('addresses are written percent-encoded and read back unchanged', async () => {
  const window = await pageWithFragment('');
  const address = 'https://app.local/projects/a b#c.zarni?x=1&y=2';
  window.QUVO3D.hash.set('url', address);
  assert.match(window.location.hash, /^#url=https%3A%2F%2Fapp\.local%2Fprojects%2Fa\+b%23c\.zarni%3Fx%3D1%26y%3D2$/);
  assert.equal(window.QUVO3D.hash.get('url'), address);
});

test('the bare preview word becomes "preview=" on the next set and still contains "preview"', async () => {
  const window = await pageWithFragment('#theme=dark&preview');
  window.QUVO3D.hash.set('grid', '1');
  assert.equal(window.location.hash, '#theme=dark&preview=&grid=1');
  assert.equal(window.QUVO3D.hash.get('preview'), '');
});

test('keys that no reader knows survive a set', async () => {
  const window = await pageWithFragment('#mine=42');
  window.QUVO3D.hash.set('theme', 'gray');
  assert.equal(window.location.hash, '#mine=42&theme=gray');
});

test('the key table names every fragment key with the values its readers accept', async () => {
  const { QUVO3D } = await pageWithFragment('');
  assert.deepEqual(Object.keys(QUVO3D.hash.keys), [
    'theme', 'rendermode', 'lights', 'grid', 'autorotate', 'rotationspeed', 'order', 'pagecolorsetter',
    'autocenterActive', 'url', 'locale', 'preview', ...QUVO3D.hash.pageColorKeys,
  ]);
  assert.deepEqual([...QUVO3D.hash.keys.theme], ['light', 'gray', 'dark']);
  assert.equal(QUVO3D.hash.keys.rotationspeed.length, 11);
  assert.equal(QUVO3D.hash.keys.url, null);
  assert.equal(QUVO3D.hash.pageColorKeys.length, 10);
  assert.ok(Object.isFrozen(QUVO3D.hash.keys) && Object.isFrozen(QUVO3D.hash.keys.theme));
});
