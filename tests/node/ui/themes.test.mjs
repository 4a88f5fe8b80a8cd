// The theme rules: the theme of each local hour around its boundaries, the button's cycle and its
// text, and which fragment values the start accepts.
import test from 'node:test';
import assert from 'node:assert/strict';
import { loadBlocksHere } from '../../support/page.mjs';

const { themes } = loadBlocksHere(['quvo-ui-themes']).ui;

test('the hour decides the start theme: gray by day, light around it, dark at night', () => {
  const cases = [
    [0, 'dark'], [5, 'dark'], [6, 'light'], [8, 'light'], [9, 'gray'], [12, 'gray'], [16, 'gray'],
    [17, 'light'], [19, 'light'], [20, 'dark'], [23, 'dark'],
  ];
  for (const [hour, theme] of cases) assert.equal(themes.forHour(hour), theme, `${hour}:00`);
});

test('a theme named in the fragment wins over the hour, any other value is ignored', () => {
  const cases = [
    ['light', 12, 'light'], ['gray', 22, 'gray'], ['dark', 7, 'dark'],
    ['blue', 12, 'gray'], ['Dark', 7, 'light'], ['', 21, 'dark'], [null, 9, 'gray'], [undefined, 5, 'dark'],
  ];
  for (const [value, hour, theme] of cases) assert.equal(themes.atStart(value, hour), theme, `${value} at ${hour}:00`);
});

test('the button cycles light, gray, dark and names the theme its next press selects', () => {
  const seen = [];
  let theme = 'light';
  for (let press = 0; press < 3; press++) {
    seen.push([theme, themes.nextPressLabel(theme)]);
    theme = themes.next(theme);
  }
  assert.deepEqual(seen, [['light', 'Grau'], ['gray', 'Dunkel'], ['dark', 'Hell']]);
  assert.equal(theme, 'light', 'three presses come back to light');
  assert.equal(themes.next('blue'), 'gray', 'an unknown theme shows as light and moves on from there');
  assert.equal(themes.nextPressLabel('blue'), 'Grau');
});
