// The 3D view's pointer and fit rules without a scene: which object of a stack a click picks, what
// counts as a double tap and as a drag, and how far the auto-fit puts the camera.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadBlocksInWindow, plain } from '../../support/page.mjs';

const window = await loadBlocksInWindow(['three', 'three-orbitcontrols', 'quvo-utils', 'quvo-hash', 'quvo-threem']);
const { _picking: picking, _autoFit: autoFit } = window.QUVO3D.threem;

test('a click picks the nearest object, or the one behind it when the nearest is selected', () => {
  const cases = [
    { uids: [], selected: null, picked: null },
    { uids: [], selected: 'a', picked: null },
    { uids: ['a'], selected: null, picked: 'a' },
    // Alone under the pointer, the selected object stays selected.
    { uids: ['a'], selected: 'a', picked: 'a' },
    { uids: ['a', 'b', 'c'], selected: null, picked: 'a' },
    { uids: ['a', 'b', 'c'], selected: 'a', picked: 'b' },
    // The selection is behind: the front one again, so clicks alternate between the front two.
    { uids: ['a', 'b', 'c'], selected: 'b', picked: 'a' },
    { uids: ['a', 'b', 'c'], selected: 'c', picked: 'a' },
  ];
  for (const c of cases) assert.equal(picking.stackChoice(c.uids, c.selected), c.picked, JSON.stringify(c));
});

test('hits give each vid once, nearest first; hits without a vid (ground, grid) give none', () => {
  const hit = (uid) => ({ object: { userData: uid === undefined ? {} : { uid } } });
  const uids = picking.uidsOfHits([hit(), hit('front'), hit('back'), hit('front'), hit(''), hit('back'), hit('last')]);
  assert.deepEqual(plain(uids), ['front', 'back', 'last']);
});

test('a double tap: within 300 ms, under 20 px, on the same object or on none both times', () => {
  const last = { time: 1000, x: 100, y: 100, uid: 'a' };
  const cases = [
    { name: 'quick, close, same object', tap: { time: 1250, x: 110, y: 105, uid: 'a' }, double: true },
    { name: '300 ms is too late', tap: { time: 1300, x: 100, y: 100, uid: 'a' }, double: false },
    { name: '20 px is too far', tap: { time: 1100, x: 112, y: 116, uid: 'a' }, double: false },
    { name: 'another object', tap: { time: 1100, x: 100, y: 100, uid: 'b' }, double: false },
    { name: 'from an object into empty space', tap: { time: 1100, x: 100, y: 100, uid: null }, double: false },
  ];
  for (const c of cases) assert.equal(picking.isDoubleTap(last, c.tap), c.double, c.name);
  const nothing = { time: 1000, x: 5, y: 5, uid: null };
  assert.equal(picking.isDoubleTap(nothing, { time: 1100, x: 5, y: 5, uid: null }), true, 'both taps on no object');
  // Time 0 means no last tap, even on a clock that starts at 0.
  assert.equal(picking.isDoubleTap({ time: 0, x: 5, y: 5, uid: null }, { time: 100, x: 5, y: 5, uid: null }), false);
});

test('a release after more than 5 px with the primary button is a drag; a secondary click focuses', () => {
  const cases = [
    [0, 0, null], [0, 5, null], [0, 5.01, 'drag'], [0, 300, 'drag'],
    [2, 0, 'focus'], [2, 5, 'focus'], [2, 6, null],
    // The middle button neither drags nor focuses.
    [1, 40, null], [1, 0, null],
  ];
  for (const [button, distance, kind] of cases) assert.equal(picking.releaseKind(button, distance), kind, `button ${button}, ${distance} px`);
});

test('the fit distance fills the narrower field of view with the model\'s sphere, 0.9 times as far', () => {
  const round = (value) => Math.round(value * 1000) / 1000;
  const cases = [
    // Wide view: the vertical field of view (75°) decides, 0.9 × 10 / sin(37.5°).
    { name: 'landscape', radius: 10, aspect: 16 / 9, distance: 14.784, maxDistance: 5000 },
    // Tall view: the horizontal one, 2 × atan(tan(37.5°) × 0.5) ≈ 41.98°.
    { name: 'portrait', radius: 10, aspect: 0.5, distance: 25.125, maxDistance: 5000 },
    // A radius under 1 counts as 1, and the controls' minimum distance holds.
    { name: 'tiny model', radius: 0.2, aspect: 1.5, distance: 5, maxDistance: 5000 },
    // Beyond the maximum distance, the maximum grows to 1.05 times the fit distance.
    { name: 'huge model', radius: 10000, aspect: 1.6, distance: 14784.117, maxDistance: 15523.323 },
  ];
  for (const c of cases) {
    const sized = autoFit.fitDistance(c.radius, 75, c.aspect, 5, 5000);
    assert.deepEqual([round(sized.distance), round(sized.maxDistance)], [c.distance, c.maxDistance], c.name);
  }
});

test('the camera keeps its direction to the target; one on its target looks from above', () => {
  const round = (values) => plain(values).map((value) => Math.round(value * 1e6) / 1e6);
  assert.deepEqual(round(autoFit.viewDirection([0, 30, -40])), [0, 0.6, -0.8]);
  const fallback = round([-0.5, 0.8, -0.5].map((value) => value / Math.hypot(0.5, 0.8, 0.5)));
  assert.deepEqual(round(autoFit.viewDirection([0, 0, 0])), fallback);
  assert.deepEqual(round(autoFit.viewDirection([0.0005, 0, 0.0005])), fallback, 'squared length below 1e-6');
});
