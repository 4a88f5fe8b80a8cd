// The document operations: new documents and objects, deleting an object with every reference to it
// and baking a deleted parameter into the formulas that used it, and the page written with a project
// inside.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadBlocksInWindow, pageHtml, plain } from '../../support/page.mjs';

const BLOCKS = ['quvo-utils', 'quvo-project', 'parameter', 'quvo-htmlexport', 'quvo-doc', 'quvo-docnav'];

async function namespace() {
  const window = await loadBlocksInWindow(BLOCKS);
  return window.QUVO3D;
}

async function pageWindow() {
  return loadBlocksInWindow(BLOCKS);
}

const parameter = (vid, value) => ({ vid, type: 'parameter', name: vid, value: { value, min: 0, max: 10 } });

test('deleting an object takes its vid out of every reference key and leaves attachment links alone', async () => {
  const QUVO3D = await namespace();
  const gone = 'vidGone';
  const doc = {
    vid: 'd', lastmodify: 1, objects: [
      { vid: gone, type: 'cube' },
      {
        vid: 'user', type: 'everything',
        baseObjects: [gone, 'a'], subtractObjects: [gone], intersectObjects: ['a', gone], union: [gone], subtract: [gone, gone],
        intersect: [gone], outcut: ['a', gone], bottom: [gone], top: [gone], plates: [gone], drehteile: [gone, 'a'],
        outershell: gone, drillbit: gone, drillbitInner: gone, drillbitChamfer: gone, drillbitThread: gone, toolbit: gone, slicer: gone,
        innercuts: ['a', gone, { vid: gone, depth: 2 }, { vid: 'a', depth: 3 }],
        attachmentVid: gone, attachmentVids: [gone], fontVid: gone, svgVid: gone, imageVid: gone,
        partvalueVids: [gone],
      },
      { vid: 'other', type: 'plate', outershell: 'a', innercuts: [{ vid: 'a', depth: 0 }], drillbit: null },
    ],
  };
  const untouched = plain(doc.objects[2]);
  assert.equal(QUVO3D.doc.deleteObject(doc, gone), true);
  assert.deepEqual(plain(doc.objects.map((o) => o.vid)), ['user', 'other']);
  assert.deepEqual(plain(doc.objects[0]), {
    vid: 'user', type: 'everything',
    baseObjects: ['a'], subtractObjects: [], intersectObjects: ['a'], union: [], subtract: [],
    intersect: [], outcut: ['a'], bottom: [], top: [], plates: [], drehteile: ['a'],
    outershell: '', drillbit: '', drillbitInner: '', drillbitChamfer: '', drillbitThread: '', toolbit: '', slicer: '',
    innercuts: ['a', { vid: 'a', depth: 3 }],
    attachmentVid: gone, attachmentVids: [gone], fontVid: gone, svgVid: gone, imageVid: gone,
    partvalueVids: [gone],
  });
  assert.deepEqual(plain(doc.objects[1]), untouched);
  assert.ok(doc.lastmodify > 1);
  assert.deepEqual(Object.keys(doc.objects[0]).slice(0, 4), ['vid', 'type', 'baseObjects', 'subtractObjects'], 'keys keep their places');

  const before = JSON.stringify(doc);
  assert.equal(QUVO3D.doc.deleteObject(doc, 'vidNobody'), false);
  assert.equal(JSON.stringify(doc), before, 'an unknown vid changes nothing');
});

test('a deleted parameter is baked with exactly what each placeholder stood for, so no value changes', async () => {
  const QUVO3D = await namespace();
  const cases = [
    // [parameter value, formula, baked formula]
    [2.5, '={{p|0}}+1', '=3+1'],
    [-2.5, '={{p|0}}+1', '=-3+1'],
    [2.5, '={{p}}+1', '=2.5+1'],
    [3.14159, '={{p|2}}*{{p}}', '=3.14*3.14159'],
    ['=1/3', '={{p}}', '=0.333333333333333'],
    ['=1/3', '={{p|3}}*3', '=0.333*3'],
    ['=2*{{q}}', '={{p}}+{{q}}', '=8+{{q}}'],
    ['abc', '={{p}}+1', '=0+1'],
    ['=1/0', '={{p}}', '=Infinity'],
    [0.0000001, '={{p}}', '=1e-7'],
    [7, '={{p|}}+{{p|1.9}}+{{p|x}}', '=7+7+7'],
    [7, '={{p|101}}', '={{p|101}}'],
    [7, '={{pp}}+{{p}}', '={{pp}}+7'],
    [7, '{{p}} is no Expression', '{{p}} is no Expression'],
    [7, '=$&{{p}}$\'', '=$&7$\''],
  ];
  for (const [value, formula, baked] of cases) {
    const doc = {
      vid: 'd', objects: [parameter('p', value), parameter('q', 4), { vid: 'c', type: 'cube', size: { x: formula, list: [formula] }, vid2: formula }],
    };
    let before = null;
    try { before = QUVO3D.parameter(doc, formula); } catch { /* the count out of range fails before and after */ }
    QUVO3D.doc.deleteObject(doc, 'p');
    const cube = doc.objects.find((o) => o.vid === 'c');
    assert.equal(cube.size.x, baked, `${JSON.stringify(value)} in ${formula}`);
    assert.equal(cube.size.list[0], baked);
    assert.equal(cube.vid2, baked);
    if (typeof before === 'number') assert.equal(QUVO3D.parameter(doc, cube.size.x), before, `the value of ${formula} stays`);
  }
});

test('baking leaves members named vid alone and a parameter that cannot be solved is baked raw', async () => {
  const QUVO3D = await namespace();
  const cycle = {
    vid: 'd',
    objects: [parameter('p', '={{q}}'), parameter('q', '={{r}}'), parameter('r', '={{q}}'), { vid: 'c', type: 'cube', size: { x: '={{p}}*2' } }],
  };
  QUVO3D.doc.deleteObject(cycle, 'p');
  assert.equal(cycle.objects[2].size.x, '=={{q}}*2');

  const node = { vid: '={{p}}', a: ['={{p}}', { vid: '={{p}}', b: '={{p}}' }], c: 5 };
  QUVO3D.doc.bakeParameterRefs(node, /\{\{p\}\}/g, '$&');
  assert.deepEqual(plain(node), { vid: '={{p}}', a: ['=$&', { vid: '={{p}}', b: '=$&' }], c: 5 });
});

test('new documents and objects', async () => {
  const window = await pageWindow();
  const QUVO3D = window.QUVO3D;
  QUVO3D.locale = {
    getDefaultForType: (type, variant) => ({
      cube: { vid: 'vidTEMPLATE', type: 'cube', name: 'Würfel', color: { color: '#000000' }, size: {} },
      fdm: { vid: 'vidTEMPLATE_fdm', type: 'fdm', name: 'Drucker', slicer: 'x' },
      slicer: { vid: 'vidTEMPLATE_s', type: 'slicer', name: 'Slicer' },
      cone: variant === 'tip' ? { vid: 'vidTEMPLATE', type: 'cone', name: 'Spitze', variant: 'tip', menuLabel: 'S' } : null,
    })[type] || null,
  };
  QUVO3D.template = { quvo: { objects: [{ vid: 'vidT', type: 'torus', name: 'Donut', color: { color: '#111111' } }] } };
  window.QUVO3DnewfileJson = { vid: 'vid0000012345', lastmodify: 0, name: 'Neues Projekt', objects: [] };

  const doc = QUVO3D.doc.createNew();
  assert.ok(doc.lastmodify > 0);
  assert.deepEqual(plain(doc.attachments), []);
  assert.deepEqual(plain(doc.objects), []);

  const cube = QUVO3D.doc.addObject(doc, 'cube');
  assert.equal(cube.name, 'Würfel 1');
  assert.match(cube.vid, /^vid\d+_[0-9a-z]+$/);
  assert.match(cube.color.color, /^#[0-9a-f]{8}$/);
  assert.deepEqual(Object.keys(cube), ['vid', 'type', 'name', 'color', 'size', 'lastmodify']);
  assert.strictEqual(doc.objects[0], cube);

  assert.equal(QUVO3D.doc.addObject(doc, 'fdm').slicer, '', 'no slicer yet');
  const first = QUVO3D.doc.addObject(doc, 'slicer');
  QUVO3D.doc.addObject(doc, 'slicer');
  const printer = QUVO3D.doc.addObject(doc, 'fdm');
  assert.equal(printer.slicer, first.vid);
  assert.equal(printer.color, undefined, 'printers carry no colour');
  assert.equal(printer.name, 'Drucker 5');

  const loose = QUVO3D.doc.addObject(doc, 'torus', undefined, false);
  assert.equal(loose.name, 'Donut 6', 'the start document serves types the profile lacks');
  assert.equal(doc.objects.length, 5, 'not pushed');
  const tip = QUVO3D.doc.addObject(doc, 'cone', 'tip', false);
  assert.equal(tip.variant, 'tip');
  assert.equal(QUVO3D.doc.addObject(doc, 'nothing'), null);
  assert.equal(doc.objects.length, 5);
  assert.strictEqual(QUVO3D.doc.getObject(doc, first.vid), first);
  assert.equal(QUVO3D.doc.getObject(doc, 'vidNobody'), undefined);
});

test('the written page holds the project in place of the template, without addons, spliced by index', async () => {
  const QUVO3D = await namespace();
  const page = pageHtml();
  const marker = QUVO3D.htmlExport.TEMPLATE_OPEN_TAG;
  assert.equal(page.split(marker).length, 2, 'the template script is found once, and no code of the page spells it');
  for (const text of ['<!--addon-start-->', '<!--addon-end-->']) assert.equal(page.split(text).length, 2, text);

  const name = 'a</script><!--$\'$&$`<script>x';
  const project = { vid: 'vidX', name, objects: [{ vid: 'o', type: 'cube', name: '</SCRIPT >' }] };
  const { text } = QUVO3D.htmlExport.pageWithProject(page.replace(/^<!DOCTYPE html>\s*/i, ''), project);
  assert.match(text, /^<!DOCTYPE html>\n<html/);
  assert.ok(!text.includes('<!--addon-start-->') && !text.includes('data-addon'), 'no addons');
  const start = text.indexOf(marker) + marker.length;
  const script = text.substring(start, text.indexOf('</script>', start));
  assert.ok(!script.includes('<'));
  const assignment = 'window.QUVO3DtemplateJson = ';
  const json = script.substring(script.indexOf(assignment) + assignment.length, script.lastIndexOf(';'));
  assert.deepEqual(JSON.parse(json), project);
  const [before] = page.split(marker);
  assert.ok(text.includes(before.substring(before.indexOf('<html'))), 'the page before the template stays as it was');
  assert.ok(text.includes(page.substring(page.indexOf('<script id="quvo-newfile">'), page.indexOf('<!--addon-start-->'))));

  const again = QUVO3D.htmlExport.pageWithProject(text, { ...project, name: 'b' }).text;
  assert.equal(again, text.replace(JSON.stringify(name).replace(/</g, '\\u003c'), '"b"'), 'the written page writes itself again');

  assert.deepEqual(plain(QUVO3D.htmlExport.pageWithProject('<html><body></body></html>', project)), { error: 'Pattern NOT found in htmlContent!' });
  assert.deepEqual(plain(QUVO3D.htmlExport.pageWithProject(`<html>${marker}window.x = 1;`, project)), { error: ' script NOT found in rest!' });
});

test('the mesh exports take the root project while a nested one is open, and nothing without a project', async () => {
  const QUVO3D = await namespace();
  const calls = [];
  const runs = [];
  QUVO3D.async = {
    generate: (...args) => calls.push([args[0].vid, ...args.slice(1)]),
    // Each export is one run, which names the format and starts the work once its notice shows.
    exports: { begin: (aim, vid, label, subject, work) => { runs.push([aim, vid, label]); work(); } },
  };
  QUVO3D.doc.exportSTL();
  assert.deepEqual(calls, [], 'no project, no export');
  QUVO3D.tabs = { tab1: { file: { vid: 'vidNested', objects: [] } } };
  QUVO3D.docnav.stack.push({ file: { vid: 'vidRoot', objects: [] }, attachmentVid: 'a', filename: 'n.zarni' });
  QUVO3D.doc.exportSTL();
  QUVO3D.doc.export3MF();
  assert.deepEqual(calls, [['vidRoot', '_all_', 'stl', 64], ['vidRoot', '_all_', '3mf', 64]]);
  assert.deepEqual(runs, [['stl', '_all_', 'STL'], ['3mf', '_all_', '3MF']]);
  QUVO3D.docnav.reset();
  assert.equal(QUVO3D.docnav.getRootFile().vid, 'vidNested');
});
