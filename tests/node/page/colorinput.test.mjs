// The colour widget's conversions as tables, and the widget's markup: the slider values it starts
// from and the escaping of every text it places into attributes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadBlocksInWindow, plain } from '../../support/page.mjs';

const window = await loadBlocksInWindow(['quvo-utils', 'quvo-colorinput']);
const { colorinput } = window.QUVO3D;

const HEX_TO_COLOR = [
  { text: '#123456', expect: { h: 210, l: 20, s: 65, a: 1 } },
  { text: '#0071e3', expect: { h: 210, l: 45, s: 100, a: 1 } },
  { text: '#80808080', expect: { h: 0, l: 50, s: 0, a: 128 / 255 } },
  { text: '#abc', expect: colorinput.hexToColor('#aabbcc') },
  { text: '#abcd', expect: colorinput.hexToColor('#aabbccdd') },
  { text: '#FF0000', expect: { h: 0, l: 50, s: 100, a: 1 } },
  { text: '00ff00', expect: { h: 120, l: 50, s: 100, a: 1 } },
  { text: '#ff00ff', expect: { h: 300, l: 50, s: 100, a: 1 } },
  { text: '#ffffff', expect: { h: 0, l: 100, s: 0, a: 1 } },
  { text: '#000000', expect: { h: 0, l: 0, s: 0, a: 1 } },
  { text: '#5ffa05ff', expect: { h: 98, l: 50, s: 96, a: 1 } },
  { text: '#12345', expect: { h: 0, l: 0, s: 0, a: 1 } },
  { text: '#ggg', expect: { h: 0, l: 0, s: 0, a: 1 } },
  { text: 'blue', expect: { h: 0, l: 0, s: 0, a: 1 } },
  { text: '', expect: { h: 0, l: 0, s: 0, a: 1 } },
  { text: null, expect: { h: 0, l: 0, s: 0, a: 1 } },
];

test('hexToColor reads 3, 4, 6 and 8 digits; anything else is black', async (t) => {
  for (const c of HEX_TO_COLOR) {
    await t.test(String(c.text), () => assert.deepEqual(plain(colorinput.hexToColor(c.text)), plain(c.expect)));
  }
});

const COLOR_TO_HEX = [
  { args: [210, 20, 1, 65], expect: '#123354' },
  { args: [210, 45, 1, 100], expect: '#0073e6' },
  { args: [0, 50, 128 / 255, 0], expect: '#80808080' },
  { args: [0, 50, 0.5, 100], expect: '#ff000080' },
  { args: [0, 50, 1], expect: '#ff0000' },
  { args: [360, 50, 1, 100], expect: '#ff0000' },
  { args: [120, 50, 1, 100], expect: '#00ff00' },
  { args: [240, 25, 1, 100], expect: '#000080' },
  { args: [180, 50, 1, 0], expect: '#808080' },
  { args: [45, 100, 1, 100], expect: '#ffffff' },
  { args: [300, 0, 0, 100], expect: '#00000000' },
];

test('colorToHex writes six digits at full alpha and eight below it', async (t) => {
  for (const c of COLOR_TO_HEX) {
    await t.test(c.args.join(', '), () => assert.equal(colorinput.colorToHex(...c.args), c.expect));
  }
});

test('a colour passed through the widget comes back quantised to whole HSL steps', () => {
  for (const [text, back] of [['#123456', '#123354'], ['#5ffa05ff', '#5ffa05'], ['#80808080', '#80808080']]) {
    const { h, l, a, s } = colorinput.hexToColor(text);
    assert.equal(colorinput.colorToHex(h, l, a, s), back, text);
  }
});

function parseWidget(markup) {
  const holder = window.document.createElement('div');
  holder.innerHTML = markup;
  return holder.firstElementChild;
}

test('generate writes the label, the hex field and the four sliders in order', () => {
  const widget = parseWidget(colorinput.generate('color.color', '#80808080', 'Farbe', 'vid1_a'));
  assert.equal(widget.className, 'colorinput');
  assert.deepEqual([...widget.children].map((child) => child.id || child.tagName), ['LABEL', 'hex', 'light', 'hue', 'alpha', 'grey']);
  const byId = (id) => widget.querySelector('#' + id);
  assert.equal(widget.querySelector('label').getAttribute('data-label'), 'color.color');
  assert.equal(byId('hex').value, '#80808080');
  assert.equal(byId('hex').getAttribute('data-key'), 'color.color');
  assert.equal(byId('hex').getAttribute('data-vid'), 'vid1_a');
  assert.equal(byId('hex').getAttribute('oninput'), 'QUVO3D.colorinput(this);QUVO3D.panel.oninput(this);');
  assert.equal(byId('hex').getAttribute('onclick'), 'QUVO3D.panel.oninput(this);');
  assert.deepEqual(['light', 'hue', 'alpha', 'grey'].map((id) => [byId(id).min, byId(id).max, byId(id).getAttribute('value')]),
    [['0', '100', '50'], ['0', '360', '0'], ['0', '100', '50'], ['0', '100', '100']]);
  assert.equal(byId('light').getAttribute('oninput'), 'QUVO3D.colorinput(this);');
  assert.match(byId('light').getAttribute('style'), /hsl\(0, 0%, 50%\) 50%/);
  assert.match(byId('hue').getAttribute('style'), /transparent, red, yellow, lime, cyan, blue, magenta, red, transparent/);
});

test('texts from a document cannot leave their attributes', () => {
  const hostile = '"><img src=x onerror="window.injected=1">';
  const widget = parseWidget(colorinput.generate(hostile, hostile, hostile, hostile, "QUVO3D.pagecolorsetter.onchange(this, 'a');"));
  assert.equal(widget.querySelectorAll('img').length, 0);
  const hex = widget.querySelector('#hex');
  assert.equal(hex.value, hostile);
  assert.equal(hex.getAttribute('data-key'), hostile);
  assert.equal(hex.getAttribute('data-vid'), hostile);
  assert.equal(widget.querySelector('label').textContent, hostile);
  assert.equal(hex.getAttribute('onclick'), "QUVO3D.pagecolorsetter.onchange(this, 'a');");
  // An unreadable colour text starts the sliders at black.
  assert.equal(widget.querySelector('#light').getAttribute('value'), '0');
});
