// The display form of Expressions ("quvo-replace"), run from the assembled page in a jsdom window:
// chips for parameter placeholders, the way back from an edited field, the inputs of the older
// kind and their operator and parameter choosers.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadBlocksInWindow, plain } from '../../support/page.mjs';

const HTML = `<!DOCTYPE html><body><div class="right-pane">
<div id="elementList" data-quvo3d-tab="tab1" data-quvo3d-app="QUVO3D" data-quvo3d-tabs="QUVO3D.tabs" data-quvo3d-apps="QUVO3D.apps">
<div class="item" data-vid="own"><div id="field" data-key="size.x" data-vid="own" contenteditable="true"></div></div>
</div></div></body>`;

const DOC = {
  vid: 'vidDoc',
  objects: [
    { vid: 'p', type: 'parameter', name: 'Width', value: { value: '=1+2' }, color: { color: '#ff0000' } },
    { vid: 'q', type: 'parameter', name: '<b>&"x\'', value: { value: 7 }, color: { color: 'red;background:url(x)' } },
    { vid: 'own', type: 'parameter', name: 'Own', value: { value: 1 } },
    { vid: 'odd\'"<>', type: 'parameter', name: 'Odd', value: {} },
    { vid: 'box', type: 'cube', name: 'Box' },
  ],
};

async function page() {
  const window = await loadBlocksInWindow(['quvo-utils', 'parameter', 'quvo-replace'], { html: HTML });
  window.QUVO3D.tabs = { tab1: { file: DOC } };
  const menus = [];
  window.QUVO3D.ui = { dropdown: (anchor, lists) => menus.push({ anchor, lists }) };
  // The general list menu runs an entry's statement with the entry as `this`.
  const choose = (entry) => new window.Function(entry.value).call(window.document.body.appendChild(window.document.createElement('span')));
  return { window, replace: window.QUVO3D.replace, field: window.document.getElementById('field'), menus, choose };
}

test('the formula editor shows parameter placeholders as chips and reads them back', async () => {
  const { window, replace, field } = await page();
  const chip = '<span class="expression-param-span" data-vid="p" data-name="Width">Width</span>';
  assert.equal(replace.forExpressionInput('=2*{{p}}+{{p|2}}+{{box}}+{{gone}}-{{p}}'),
    `=2*${chip}+{{p|2}}+{{box}}+{{gone}}-${chip}`);
  assert.equal(replace.forExpressionInput('={{q}}'),
    '=<span class="expression-param-span" data-vid="q" data-name="&lt;b&gt;&amp;&quot;x&#39;">&lt;b&gt;&amp;&quot;x&#39;</span>');
  assert.equal(replace.forExpressionInput('=1<img src=x onerror=alert(1)>'), '=1&lt;img src=x onerror=alert(1)&gt;',
    'the formula\'s own text is not markup');
  assert.equal(replace.forExpressionInput('12'), '12');
  assert.equal(replace.forExpressionInput('<b onclick=x>'), '&lt;b onclick=x&gt;', 'a text that is no formula is escaped too');

  for (const text of ['=2*{{p}}+{{q}}', '={{p|2}}*3', '=({{p}}-{{gone}})']) {
    field.innerHTML = replace.forExpressionInput(text);
    assert.equal(replace.frominputHtml(field), text);
  }
  field.innerHTML = '&nbsp;2 *\n\n <span data-vid="p">Width</span><br>';
  assert.equal(replace.frominputHtml(field), '2 * {{p}}<br>');
  assert.match(field.innerHTML, /Width/, 'the field itself is left as it was');

  window.QUVO3D.tabs = {};
  assert.equal(replace.forExpressionInput('={{p}}'), '={{p}}', 'without an open document the text stays');
  assert.equal(replace.forExpressionInput('=<i>'), '=&lt;i&gt;', 'and is escaped');
});

test('inputs of the older kind show chips with the solved value and digit count', async () => {
  const { replace } = await page();
  const html = replace.forinput(DOC, '= 2*{{p}}+{{p|2}}+{{box}}+{{odd\'"<>}}');
  assert.equal(html,
    '<span class="inputequals" onclick="QUVO3D.replace.addchooser(this)">=</span>\u00a0' +
    '2*<span class="inputparameter" data-vid="p" data-value="3" data-paras="" data-name="Width" onclick="QUVO3D.replace.chooser(this)">Width</span>\u00a0' +
    '+<span class="inputparameter" data-vid="p" data-value="3" data-paras="2" data-name="Width" onclick="QUVO3D.replace.chooser(this)">Width</span>\u00a0' +
    '+{{box}}+<span class="inputparameter" data-vid="odd&#39;&quot;&lt;&gt;" data-value="0" data-paras="" data-name="Odd" onclick="QUVO3D.replace.chooser(this)">Odd</span>\u00a0');
  assert.equal(replace.forinput(null, '={{p}}'), '={{p}}');
  assert.equal(replace.forinput(DOC, 'plain'), 'plain');
  assert.equal(replace.forinput(DOC, 'a<b>'), 'a&lt;b&gt;');
});

test('the "=" offers operators, then the other parameters, and the choices edit the input', async () => {
  const { window, replace, field, menus, choose } = await page();
  field.innerHTML = replace.forinput(DOC, '=2');
  // The page runs the elements' own click statements; this window runs none, so the test does.
  const equals = field.querySelector('.inputequals');
  replace.addchooser(equals);
  const stamp = field.getAttribute('data-activid');
  assert.match(stamp, /^\d+$/);
  const [operators] = menus;
  assert.equal(operators.anchor, equals);
  assert.deepEqual(plain(operators.lists.map((group) => group.map((entry) => entry.key))),
    [['&nbsp; + &nbsp;', '&nbsp; - &nbsp;'], ['&nbsp; * &nbsp;', '&nbsp; / &nbsp;']]);

  choose(operators.lists[1][0]);
  assert.match(field.innerHTML, /2 \*$/);
  assert.equal(window.document.activeElement, field);

  replace.addchooser(equals);
  const [parameters] = menus[1].lists;
  assert.deepEqual(plain(parameters.map((entry) => entry.key)), [
    '<span style="color:#ff0000">Width</span>',
    '&lt;b&gt;&amp;&quot;x&#39;',
    'Odd',
  ], 'the row\'s own parameter is not offered; colours that are no colour texts are left out');
  for (const entry of parameters) assert.doesNotMatch(entry.value.slice(entry.value.indexOf('(')), /["<>&]|'[^,)]*'[^,)]/);

  choose(parameters[2]);
  const chips = [...field.querySelectorAll('.inputparameter')];
  assert.deepEqual(chips.map((chip) => chip.getAttribute('data-vid')), ['odd\'"<>']);
  assert.equal(field.textContent, '=\u00a02 * Odd\u00a0');
});

test('a chip opens the chooser, whose choice replaces it', async () => {
  const { replace, field, menus, choose } = await page();
  field.innerHTML = replace.forinput(DOC, '={{p}}*2');
  const chip = field.querySelector('.inputparameter');
  replace.chooser(chip);
  const [entries] = menus[0].lists;
  choose(entries.find((entry) => entry.key === 'Odd'));
  const chips = [...field.querySelectorAll('.inputparameter')];
  assert.deepEqual(chips.map((c) => c.getAttribute('data-name')), ['Odd']);
  assert.match(field.textContent, /^=\u00a0Odd\u00a0\*2$/);
});
