// The contrast of the theme colours that text and the focus ring are drawn in, against the grounds
// they are drawn on, in each of the three themes, read from the page's own style sheet: text needs
// 4.5:1 (WCAG 2.1 AA), the focus ring 3:1 (non-text contrast). These are the pairs that a page check
// cannot always judge, where the ground is a curve drawn by a picture or a gradient, or a colour
// with transparency over the row below it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { elementText } from '../../support/page.mjs';

const css = elementText('theme-styles');

// The custom properties of one rule's block.
function properties(selector) {
  const at = css.indexOf(selector + ' {');
  assert.notEqual(at, -1, `the style sheet has a rule ${selector}`);
  const block = css.slice(css.indexOf('{', at) + 1, css.indexOf('}', at));
  return Object.fromEntries([...block.matchAll(/(--[\w-]+):\s*([^;]+);/g)].map((match) => [match[1], match[2].trim()]));
}

const root = properties(':root');
const THEMES = { light: root, gray: { ...root, ...properties('body.gray-mode') }, dark: { ...root, ...properties('body.dark-mode') } };

// [r, g, b, alpha] of "#rgb", "#rrggbb" or "#rrggbbaa".
function parse(colour) {
  let hex = colour.replace('#', '');
  if (hex.length === 3) hex = [...hex].map((digit) => digit + digit).join('');
  const value = (i) => parseInt(hex.slice(i, i + 2), 16);
  return [value(0), value(2), value(4), hex.length === 8 ? value(6) / 255 : 1];
}

// A colour laid over an opaque ground, as the browser composes it.
function over(colour, ground) {
  const [r, g, b, alpha] = parse(colour);
  const [gr, gg, gb] = Array.isArray(ground) ? ground : parse(ground);
  return [r * alpha + gr * (1 - alpha), g * alpha + gg * (1 - alpha), b * alpha + gb * (1 - alpha)];
}

function luminance([r, g, b]) {
  const channel = (value) => {
    const unit = value / 255;
    return unit <= 0.03928 ? unit / 12.92 : ((unit + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
}

function ratio(a, b) {
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (light + 0.05) / (dark + 0.05);
}

// What is drawn in which colour on which ground; a ground is a list of colours laid over each other
// from the page's background up.
const PAIRS = [
  { what: 'text on the page', ink: '--text-color', ground: ['--bg-body'], needs: 4.5 },
  { what: 'text on the panel', ink: '--text-color', ground: ['--bg-body', '--ui-bg-right'], needs: 4.5 },
  { what: 'text in menus, rows and keypads', ink: '--text-color', ground: ['--bg-body', '--element-bg'], needs: 4.5 },
  { what: 'text in fields', ink: '--text-color', ground: ['--bg-body', '--input-bg'], needs: 4.5 },
  { what: 'the name and the bottom bar on their curves', ink: '--on-icon-bg', ground: ['--bg-body', '--icon-bg'], needs: 4.5 },
  { what: 'a chosen object\'s name', ink: '--on-icon-bg', ground: ['--bg-body', '--ui-bg-right', '--icon-bg'], needs: 4.5 },
  { what: 'a hovered menu entry or a chosen category', ink: '--on-accent', ground: ['--bg-body', '--element-bg', '--ui-accent'], needs: 4.5 },
  { what: 'a chosen attachment', ink: '--on-accent', ground: ['--bg-body', '--ui-bg-right', '--ui-accent'], needs: 4.5 },
  { what: 'the focus ring in the panel', ink: '--focus-ring', ground: ['--bg-body', '--ui-bg-right'], needs: 3 },
  { what: 'the focus ring in menus and rows', ink: '--focus-ring', ground: ['--bg-body', '--element-bg'], needs: 3 },
  { what: 'the focus ring on a marked or chosen control', ink: '--on-accent', ground: ['--bg-body', '--element-bg', '--ui-accent'], needs: 3 },
];

test('text and the focus ring stand out from their grounds in every theme', () => {
  const short = [];
  for (const [theme, values] of Object.entries(THEMES)) {
    for (const pair of PAIRS) {
      const ground = pair.ground.reduce((below, name) => over(values[name], below), [255, 255, 255]);
      const found = ratio(over(values[pair.ink], ground), ground);
      if (found < pair.needs) short.push(`${theme}: ${pair.what} ${found.toFixed(2)}:1, needs ${pair.needs}:1`);
    }
  }
  assert.deepEqual(short, []);
});
