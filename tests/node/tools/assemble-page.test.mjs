// The page assembler on small fixture folders: inlining in page order, the wrappers, and every fault
// that must stop the build.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import vm from 'node:vm';
import { assemblePage, writePage, PageAssemblyError } from '../../../tools/assemble-page.mjs';

const START = '<!--addon-start-->';
const END = '<!--addon-end-->';

// Every fixture folder of this file, removed once its tests have run.
const fixtureRoots = [];
after(() => {
  for (const root of fixtureRoots) fs.rmSync(root, { recursive: true, force: true });
});

function fixture({ skeleton, blocks = {}, styles = {}, addons = {}, libs = {} }) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'page-fixture-'));
  fixtureRoots.push(root);
  const srcDir = path.join(root, 'src');
  const modulesDir = path.join(root, 'modules');
  const write = (file, text) => {
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, text);
  };
  write(path.join(srcDir, 'page.html'), skeleton);
  for (const [id, text] of Object.entries(blocks)) write(path.join(srcDir, 'blocks', id + '.js'), text);
  for (const [id, text] of Object.entries(styles)) write(path.join(srcDir, 'styles', id + '.css'), text);
  for (const [file, text] of Object.entries(addons)) write(path.join(srcDir, 'addons', file), text);
  for (const [file, text] of Object.entries(libs)) write(path.join(modulesDir, file), text);
  return { root, srcDir, modulesDir };
}

test('inlines blocks, libraries, styles and addons in page order', () => {
  const { srcDir, modulesDir } = fixture({
    skeleton: `<head><style id="base" data-style></style></head><body>
<script id="lib" data-lib="pkg/lib.js"></script>
<script id="cjs" data-lib="pkg/cjs.js" data-lib-exports="Alpha,Beta"></script>
<script id="first" data-block></script>
<script id="data" data-block="raw"></script>
${START}
<script data-addon="ONE"></script>
${END}
<script id="boot" data-block></script></body>`,
    blocks: { first: 'const shared = 1; self.order.push("first");', data: 'window.DATA = 1;', boot: 'const shared = 2; self.order.push("boot");' },
    styles: { base: 'body { color: red; }' },
    addons: { 'ONE/init.js': 'self.order.push("addon");', 'ONE/extra.json': '{}' },
    libs: { 'pkg/lib.js': 'self.order.push("lib");', 'pkg/cjs.js': 'var Alpha = 1, Beta = 2; module.exports = { Alpha: Alpha, Beta: Beta };' },
  });
  const { page } = assemblePage({ srcDir, modulesDir });
  assert.match(page, /<style id="base">\nbody \{ color: red; \}<\/style>/);
  assert.match(page, /<script id="data">\nwindow\.DATA = 1;<\/script>/);
  assert.doesNotMatch(page, /data-(block|lib|style|addon)/);
  assert.match(page, /<script id="cjs">\n/, 'no remnant of the assembler\'s attributes stays in a tag');

  // The scripts run in order, and two blocks' top-level `const shared` do not collide.
  const scripts = [...page.matchAll(/<script[^>]*>([\s\S]*?)<\/script>/g)].map((m) => m[1])
    .filter((text) => !text.includes('window.DATA'));
  const context = vm.createContext({ order: [] });
  context.self = context;
  vm.runInContext(scripts.join('\n'), context);
  assert.deepEqual([...context.order], ['lib', 'first', 'addon', 'boot']);
  assert.equal(context.Alpha, 1);
  assert.equal(context.Beta, 2);
});

test('writes scripts in 8-bit text that means the same: Latin-1 kept, every other character escaped', () => {
  const { srcDir, modulesDir } = fixture({
    skeleton: `<head><style id="base" data-style></style></head><body>
<script id="lib" data-lib="pkg/lib.js"></script>
<script id="first" data-block></script>
${START}${END}</body>`,
    blocks: { first: 'self.texts = ["Würfel → 2 × 😀", /→|😀/u.test("😀"), `≤ ${1}`]; // ≠ in a comment' },
    styles: { base: '.arrow::after { content: "→"; }' },
    libs: { 'pkg/lib.js': 'self.library = "Maß — größer";' },
  });
  const { page } = assemblePage({ srcDir, modulesDir });
  const scripts = [...page.matchAll(/<script[^>]*>([\s\S]*?)<\/script>/g)].map((m) => m[1]);
  for (const script of scripts) assert.match(script, /^[\x00-\xff]*$/);
  assert.match(page, /Würfel/, 'Latin-1 stays as it is');
  assert.match(page, /content: "→"/, 'style sheets stay as they are');
  const context = vm.createContext({});
  context.self = context;
  vm.runInContext(scripts.join('\n'), context);
  assert.deepEqual([...context.texts], ['Würfel → 2 × 😀', true, '≤ 1']);
  assert.equal(context.library, 'Maß — größer');
});

test('joins the parts of an element behind its block or library, each wrapped on its own, found in any subsystem folder', () => {
  const { srcDir, modulesDir } = fixture({
    skeleton: `<script id="lib" data-lib="pkg/lib.js" data-lib-exports="Lib" data-parts="lib-extra"></script>
<script id="main" data-block data-parts="main-a,main-b"></script>${START}${END}`,
    blocks: {
      'evaluator/lib-extra': 'const own = 1; Lib.extra = own;',
      'panel/main': 'const own = 2; self.order.push("main", Lib.extra);',
      'panel/main-a': 'const own = 3; self.order.push("a");',
      'panel/widgets/main-b': 'const own = 4; self.order.push("b");',
    },
    libs: { 'pkg/lib.js': 'var Lib = {}; module.exports = { Lib: Lib };' },
  });
  const { page } = assemblePage({ srcDir, modulesDir });
  assert.doesNotMatch(page, /data-parts/);
  const scripts = [...page.matchAll(/<script id="(\w+)">([\s\S]*?)<\/script>/g)].map((m) => m[2]);
  assert.equal(scripts.length, 2);
  const context = vm.createContext({ order: [] });
  context.self = context;
  for (const text of scripts) vm.runInContext(text, context);
  assert.deepEqual([...context.order], ['main', 1, 'a', 'b']);
});

test('inlines a generated data block from the folder of generated blocks', () => {
  const { root, srcDir, modulesDir } = fixture({ skeleton: `<script id="made" data-block="generated"></script>${START}${END}` });
  const generatedDir = path.join(root, 'generated');
  fs.mkdirSync(generatedDir);
  fs.writeFileSync(path.join(generatedDir, 'made.js'), 'window.MADE = 1;');
  const { page } = assemblePage({ srcDir, modulesDir, generatedDir });
  assert.match(page, /<script id="made">\nwindow\.MADE = 1;<\/script>/);
});

test('a part that no block file holds comes from the folder of generated blocks, wrapped like the others', () => {
  const { root, srcDir, modulesDir } = fixture({
    skeleton: `<script id="main" data-block data-parts="made,main-a"></script>${START}${END}`,
    blocks: { 'panel/main': 'const own = 1; self.order.push("main");', 'panel/main-a': 'const own = 2; self.order.push("a", self.made);' },
  });
  const generatedDir = path.join(root, 'generated');
  fs.mkdirSync(generatedDir);
  fs.writeFileSync(path.join(generatedDir, 'made.js'), 'const own = 3; self.made = own;');
  const { page } = assemblePage({ srcDir, modulesDir, generatedDir });
  const context = vm.createContext({ order: [] });
  context.self = context;
  vm.runInContext(/<script id="main">([\s\S]*?)<\/script>/.exec(page)[1], context);
  assert.deepEqual([...context.order], ['main', 'a', 3]);
});

test('writes a script that waits for the layout inert, its marker kept, and refuses the marker elsewhere', () => {
  const { srcDir, modulesDir } = fixture({
    skeleton: `<body><script id="lib" data-after-layout data-lib="pkg/lib.js"></script><script id="now" data-block></script>
${START}<script data-after-layout data-addon="ONE"></script>${END}</body>`,
    blocks: { now: 'self.ran = 1;' },
    addons: { 'ONE/init.js': 'self.ran = 2;' },
    libs: { 'pkg/lib.js': 'self.ran = 3;' },
  });
  const { page } = assemblePage({ srcDir, modulesDir });
  const tags = [...page.matchAll(/<script[^>]*>/g)].map((match) => match[0]);
  assert.deepEqual(tags, ['<script type="text/plain" id="lib" data-after-layout>', '<script id="now">', '<script type="text/plain" data-after-layout>']);
  assert.match(page, /data-after-layout>\nself\.ran = 3;<\/script>/, 'the held text is inlined as any other');
});

test('writes index.html and the addons\' other files, not their inlined scripts', () => {
  const { root, srcDir, modulesDir } = fixture({
    skeleton: `${START}<script data-addon="ONE"></script>${END}`,
    addons: { 'ONE/init.js': '1;', 'ONE/sub/data.json': '{"a":1}' },
  });
  const outDir = path.join(root, 'out');
  writePage({ srcDir, modulesDir, outDir });
  assert.ok(fs.existsSync(path.join(outDir, 'index.html')));
  assert.equal(fs.readFileSync(path.join(outDir, 'addons/ONE/sub/data.json'), 'utf8'), '{"a":1}');
  assert.ok(!fs.existsSync(path.join(outDir, 'addons/ONE/init.js')));
});

test('inlines an addon\'s other scripts in the addon region and leaves them out of the copied files', () => {
  const { root, srcDir, modulesDir } = fixture({
    skeleton: `${START}<script id="one-extra" data-addon-file="ONE/lib/extra.js"></script><script data-addon="ONE"></script>${END}`,
    addons: { 'ONE/init.js': 'const own = 1; self.order.push("init");', 'ONE/lib/extra.js': 'const own = 2; self.order.push("extra");', 'ONE/data.json': '{}' },
  });
  const { page } = assemblePage({ srcDir, modulesDir });
  assert.doesNotMatch(page, /data-addon/);
  const context = vm.createContext({ order: [] });
  context.self = context;
  for (const m of page.matchAll(/<script[^>]*>([\s\S]*?)<\/script>/g)) vm.runInContext(m[1], context);
  assert.deepEqual([...context.order], ['extra', 'init']);
  const outDir = path.join(root, 'out');
  writePage({ srcDir, modulesDir, outDir });
  assert.ok(fs.existsSync(path.join(outDir, 'addons/ONE/data.json')));
  assert.ok(!fs.existsSync(path.join(outDir, 'addons/ONE/lib/extra.js')));
});

const FAULTS = [
  { name: 'missing start marker', skeleton: `<script id="a" data-block></script>${END}`, blocks: { a: '1;' }, message: /addon-start.*0 times/ },
  { name: 'doubled end marker', skeleton: `${START}${END}${END}`, message: /addon-end.*2 times/ },
  { name: 'markers in the wrong order', skeleton: `${END}${START}`, message: /stands before/ },
  { name: 'doubled id', skeleton: `<script id="a" data-block></script><script id="a" data-block></script>${START}${END}`, blocks: { a: '1;' }, message: /"a" occurs twice/ },
  { name: 'id shared by a library and a block', skeleton: `<script id="a" data-lib="x.js"></script><script id="a" data-block></script>${START}${END}`, blocks: { a: '1;' }, libs: { 'x.js': '1;' }, message: /"a" occurs twice/ },
  { name: 'missing block file', skeleton: `<script id="gone" data-block></script>${START}${END}`, message: /block "gone".*missing/ },
  { name: 'missing library', skeleton: `<script id="l" data-lib="nope/x.js"></script>${START}${END}`, message: /library "l".*missing/ },
  { name: 'block file named nowhere', skeleton: `${START}${END}`, blocks: { stray: '1;' }, message: /blocks\/stray\.js is not named/ },
  { name: 'block file in a subsystem folder named nowhere', skeleton: `${START}${END}`, blocks: { 'panel/stray': '1;' }, message: /blocks\/panel\/stray\.js is not named/ },
  { name: 'one block name in two folders', skeleton: `<script id="a" data-block></script>${START}${END}`, blocks: { 'ui/a': '1;', 'panel/a': '2;' }, message: /a\.js stands in two folders/ },
  { name: 'script end inside a block', skeleton: `<script id="a" data-block></script>${START}${END}`, blocks: { a: 'var s = "</SCRIPT>";' }, message: /"a" contains "<\/script"/ },
  { name: 'a style sheet that waits for the layout', skeleton: `<style id="s" data-after-layout data-style></style>${START}${END}`, styles: { s: 'a{}' }, message: /only a script without a type can wait for the layout \("s"\)/ },
  { name: 'a typed script that waits for the layout', skeleton: `<script id="j" type="module" data-after-layout data-block></script>${START}${END}`, blocks: { j: '1;' }, message: /only a script without a type can wait for the layout \("j"\)/ },
  { name: 'style end inside a style sheet', skeleton: `<style id="s" data-style></style>${START}${END}`, styles: { s: 'a{} </style>' }, message: /"s" contains "<\/style"/ },
  { name: 'part file missing', skeleton: `<script id="a" data-block data-parts="gone"></script>${START}${END}`, blocks: { a: '1;' }, message: /part "gone" of "a".*missing/ },
  { name: 'part used twice', skeleton: `<script id="a" data-block data-parts="p"></script><script id="b" data-block data-parts="p"></script>${START}${END}`, blocks: { a: '1;', b: '1;', p: '1;' }, message: /blocks\/p\.js is used twice/ },
  { name: 'part that is also an element', skeleton: `<script id="a" data-block data-parts="b"></script><script id="b" data-block></script>${START}${END}`, blocks: { a: '1;', b: '1;' }, message: /blocks\/b\.js is used twice/ },
  { name: 'addon outside the region', skeleton: `<script data-addon="ONE"></script>${START}${END}`, addons: { 'ONE/init.js': '1;' }, message: /outside the addon region/ },
  { name: 'generated block without a folder', skeleton: `<script id="made" data-block="generated"></script>${START}${END}`, message: /"made" needs --generated/ },
  { name: 'addon file outside the region', skeleton: `<script id="x" data-addon-file="ONE/x.js"></script>${START}${END}`, addons: { 'ONE/x.js': '1;' }, message: /addon file ONE\/x\.js stands outside/ },
  { name: 'addon file without an id', skeleton: `${START}<script data-addon-file="ONE/x.js"></script>${END}`, addons: { 'ONE/x.js': '1;' }, message: /ONE\/x\.js without an id/ },
  { name: 'addon file leaving its folder', skeleton: `${START}<script id="x" data-addon-file="ONE/../blocks/a.js"></script>${END}`, blocks: { a: '1;' }, message: /not a script path inside an addon's folder/ },
  { name: 'addon file without a folder', skeleton: `${START}<script id="x" data-addon-file="x.js"></script>${END}`, message: /not a script path inside an addon's folder/ },
  { name: 'addon file inlined twice', skeleton: `${START}<script id="x" data-addon-file="ONE/x.js"></script><script id="y" data-addon-file="ONE/x.js"></script>${END}`, addons: { 'ONE/x.js': '1;' }, message: /ONE\/x\.js is inlined twice/ },
  { name: 'missing addon file', skeleton: `${START}<script id="x" data-addon-file="ONE/x.js"></script>${END}`, message: /addon file "x".*missing/ },
  { name: 'addon inlined twice', skeleton: `${START}<script data-addon="ONE"></script><script data-addon="ONE"></script>${END}`, addons: { 'ONE/init.js': '1;' }, message: /ONE is inlined twice/ },
];

test('refuses faulty skeletons with a message naming the fault', async (t) => {
  for (const fault of FAULTS) {
    await t.test(fault.name, () => {
      const { srcDir, modulesDir } = fixture(fault);
      assert.throws(() => assemblePage({ srcDir, modulesDir }), (error) => {
        assert.ok(error instanceof PageAssemblyError, String(error));
        assert.match(error.message, fault.message);
        return true;
      });
    });
  }
});
