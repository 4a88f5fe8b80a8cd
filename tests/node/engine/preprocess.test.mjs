// The engine addon's request preparation, run from the assembled page in a jsdom window with the
// page's own evaluator blocks: which transient keys a document's working copy gets (reliefs, text
// and SVG outlines, nested projects), when the document itself is returned, the number rule, the
// chaining of outline sides into rings, the colour rule of views, and the roads where something
// fails and the request still goes on.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { ringLists } from '../../support/engine.mjs';
import { loadBlocksInWindow, plain } from '../../support/page.mjs';

const window = await loadBlocksInWindow([
  'csg-1', 'polygon-clipping', 'opentype', 'quvo-utils', 'quvo-project', 'parameter', 'engrave', 'quvo-csg',
  'csg-maniquvoinapp-preprocess',
]);
const { QUVO3D } = window;
const prep = QUVO3D.enginePreprocess;
// The preparation's detail comes in debug lines, which the tests read.
QUVO3D.log.setDebug(true);

// Runs fn with the window's console collected: { result, lines }, each line [level, text].
function logged(fn) {
  const lines = [];
  const saved = {};
  for (const level of ['info', 'warn', 'error']) {
    saved[level] = window.console[level];
    window.console[level] = (...parts) => lines.push([level, parts.map(String).join(' ')]);
  }
  try {
    return { result: fn(), lines };
  } finally {
    Object.assign(window.console, saved);
  }
}
const quiet = (fn) => logged(fn).result;
// The document as the page holds it: built by the window's own JSON, as a parsed file would be.
const inWindow = (value) => window.JSON.parse(JSON.stringify(value));
const base64 = (text) => Buffer.from(text).toString('base64');

// A grey picture of width × height pixels; grey(x, y) gives each value, rows from the top.
function png(width, height, grey, vid = 'img') {
  const bytes = Buffer.alloc(width * height);
  for (let y = 0; y < height; y++) for (let x = 0; x < width; x++) bytes[y * width + x] = grey(x, y);
  return { vid, filetype: 'image/png', content: 'iVBORw0KGgo=', grayWidth: width, grayHeight: height, grayBase64: bytes.toString('base64') };
}
const relief = (size = {}, type = 'bumpmesh') => ({ vid: 'r', type, imageVid: 'img', size });
const SQUARE_SVG = { vid: 'drawing', filetype: 'image/svg+xml', content: base64('<svg viewBox="0 0 10 10"><rect x="0" y="0" width="10" height="10"/></svg>') };
const svgObject = { vid: 's', type: 'svg', svgVid: 'drawing', size: { x: 10, y: 10 } };
const textObject = { vid: 't', type: 'text', text: { content: 'H', fontSize: 10 } };
const cube = { vid: 'c', type: 'cube', size: { x: 1, y: 1, z: 1 } };
const nested = (content, vid = 'inner') => ({ vid, filetype: 'quvo', content });

const TRANSIENT = ['_heightmap', '_heightmapWidth', '_heightmapHeight', '_polygons'];
// The transient keys of each object of the document and its nested projects, by path.
function transientKeys(documentValue, prefix = '') {
  const found = {};
  for (const object of documentValue.objects || []) {
    const keys = TRANSIENT.filter((key) => key in object);
    if (keys.length) found[prefix + object.vid] = keys;
  }
  for (const attachment of documentValue.attachments || []) {
    if (attachment.filetype === 'quvo') Object.assign(found, transientKeys(attachment.content, prefix + attachment.vid + '/'));
  }
  return found;
}

test('loading the preparation registers no addon, so the page still makes its own first views', () => {
  assert.equal(window.QUVO3Daddons, undefined);
});

test('the working document carries the keys the engine cannot make, on a copy', async (t) => {
  const heightmapKeys = ['_heightmap', '_heightmapWidth', '_heightmapHeight'];
  const cases = [
    { name: 'a relief with its grey picture', doc: { objects: [relief()], attachments: [png(4, 4, () => 9)] }, keys: { r: heightmapKeys } },
    { name: 'a relief cylinder', doc: { objects: [relief({}, 'bumpmeshCylinder')], attachments: [png(4, 4, () => 9)] }, keys: { r: heightmapKeys } },
    { name: 'a text', doc: { objects: [textObject] }, keys: { t: ['_polygons'] } },
    { name: 'an SVG drawing', doc: { objects: [svgObject], attachments: [SQUARE_SVG] }, keys: { s: ['_polygons'] } },
    {
      name: 'a text in a nested project, two levels down',
      doc: { objects: [cube], attachments: [nested({ objects: [cube], attachments: [nested({ objects: [textObject] }, 'deeper')] })] },
      keys: { 'inner/deeper/t': ['_polygons'] },
    },
    {
      name: 'a relief whose picture lies in its own nested project, not in the outer one',
      doc: { objects: [relief()], attachments: [nested({ objects: [relief()], attachments: [png(2, 2, () => 1)] })] },
      keys: { 'inner/r': heightmapKeys },
    },
    { name: 'only a cube', doc: { objects: [cube] }, keys: {}, same: true },
    { name: 'only cubes, also nested', doc: { objects: [cube], attachments: [nested({ objects: [cube] }), { vid: 'x', filetype: 'quvo', content: 'not a project' }] }, keys: {}, same: true },
    { name: 'no object list', doc: { name: 'leer' }, keys: {}, same: true },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const doc = inWindow(c.doc);
      const before = JSON.stringify(doc);
      const working = quiet(() => prep.preprocessDocument(doc));
      assert.deepEqual(transientKeys(working), c.keys);
      assert.equal(working === doc, Boolean(c.same), 'the document itself only when nothing is added');
      assert.equal(JSON.stringify(doc), before, 'the open document stays unchanged');
    });
  }
});

test('relief grids', async (t) => {
  const heightmap = (size, picture, type) => {
    const [object] = quiet(() => prep.preprocessDocument(inWindow({ objects: [relief(size, type)], attachments: [picture] }))).objects;
    return { columns: object._heightmapWidth, rows: object._heightmapHeight, values: plain(object._heightmap) };
  };
  const photo = png(640, 480, (x, y) => (x + y) % 256);
  const cases = [
    { name: 'grid 100 on 640 × 480', size: { grid: 100 }, columns: 100, rows: 100 },
    { name: 'grid 1000 is clamped to 200', size: { grid: 1000 }, columns: 200, rows: 200 },
    { name: 'grid 0 counts as 100', size: { grid: 0 }, columns: 100, rows: 100 },
    { name: 'a missing grid counts as 100', size: {}, columns: 100, rows: 100 },
    { name: 'a grid that reads as no number counts as 100', size: { grid: 'fein' }, columns: 100, rows: 100 },
    { name: 'a grid below 2 is raised to 2', size: { grid: -5 }, columns: 2, rows: 2 },
    { name: 'a grid text and an expression are read', size: { grid: '=2*25' }, columns: 50, rows: 50 },
    { name: 'a fractional grid is taken whole', size: { grid: 50.7 }, columns: 50, rows: 50 },
    { name: 'a grid that is neither number nor text is read with parseFloat', size: { grid: [30] }, columns: 30, rows: 30 },
    { name: 'a cylinder of 300 segments gets 300 columns', size: { grid: 100, segments: 300 }, type: 'bumpmeshCylinder', columns: 300, rows: 100 },
    { name: 'a cylinder takes whole segments', size: { grid: 10, segments: 40.6 }, type: 'bumpmeshCylinder', columns: 40, rows: 10 },
    { name: 'a cylinder below 3 segments counts 32', size: { grid: 10, segments: 2 }, type: 'bumpmeshCylinder', columns: 32, rows: 10 },
    { name: 'a cylinder with fewer segments than columns keeps its columns', size: { grid: 100, segments: 64 }, type: 'bumpmeshCylinder', columns: 100, rows: 100 },
    { name: 'segments do not widen a plain relief', size: { grid: 10, segments: 300 }, columns: 10, rows: 10 },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const { columns, rows, values } = heightmap(c.size, photo, c.type);
      assert.deepEqual([columns, rows], [c.columns, c.rows]);
      assert.equal(values.length, columns * rows);
      assert.ok(values.every((value) => Number.isInteger(value) && value >= 0 && value <= 255));
    });
  }
  await t.test('one pixel fills a 2 × 2 grid', () => {
    assert.deepEqual(heightmap({}, png(1, 1, () => 77)), { columns: 2, rows: 2, values: [77, 77, 77, 77] });
  });
  await t.test('cells hold the truncated mean of their pixels, row after row from the top', () => {
    // 4 × 2 pixels into 2 × 2 cells: the left top cell averages 10, 11 → 10.5.
    const picture = png(4, 2, (x, y) => [[10, 11, 200, 200], [0, 3, 255, 254]][y][x]);
    assert.deepEqual(heightmap({ grid: 2 }, picture).values, [10, 200, 1, 254]);
  });
  await t.test('inverted, white is 0 and the truncation follows the inversion', () => {
    const picture = png(4, 2, (x, y) => [[10, 11, 255, 255], [0, 3, 255, 254]][y][x]);
    assert.deepEqual(heightmap({ grid: 2, invert: 'on' }, picture).values, [244, 0, 253, 0]);
    assert.deepEqual(heightmap({ grid: 2, invert: 'yes' }, picture).values, [10, 255, 1, 254], 'only "on" inverts');
  });
});

test('unusable relief pictures leave the relief without a grid', async (t) => {
  const good = png(2, 2, () => 5);
  const cases = [
    { name: 'no picture with that vid', attachments: [{ ...good, vid: 'other' }] },
    { name: 'a relief that names no picture takes none without a vid', object: { ...relief(), imageVid: undefined }, attachments: [{ ...good, vid: undefined }] },
    { name: 'a picture that is no PNG', attachments: [{ ...good, filetype: 'image/jpeg' }] },
    { name: 'no grey values', attachments: [{ ...good, grayBase64: undefined }] },
    { name: 'width 0', attachments: [{ ...good, grayWidth: 0 }] },
    { name: 'a negative height', attachments: [{ ...good, grayHeight: -2 }] },
    { name: 'grey values that are no base64', attachments: [{ ...good, grayBase64: '!!!' }] },
    { name: 'fewer bytes than pixels', attachments: [{ ...good, grayWidth: 3 }] },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const doc = inWindow({ objects: [c.object || relief()], attachments: c.attachments });
      const working = quiet(() => prep.preprocessDocument(doc));
      assert.notEqual(working, doc, 'a relief is reason enough for the copy');
      assert.deepEqual(transientKeys(working), {});
    });
  }
  await t.test('the first PNG with the vid counts, even when a later one would do', () => {
    const doc = inWindow({ objects: [relief()], attachments: [{ ...good, grayBase64: undefined }, good] });
    assert.deepEqual(transientKeys(quiet(() => prep.preprocessDocument(doc))), {});
  });
});

test('text and SVG outlines', async (t) => {
  await t.test('an SVG square becomes one ring of four corners, y up', () => {
    const [object] = quiet(() => prep.preprocessDocument(inWindow({ objects: [svgObject], attachments: [SQUARE_SVG] }))).objects;
    const rings = ringLists(object._polygons);
    assert.equal(rings.length, 1);
    assert.deepEqual([...rings[0]].sort(), [[0, 0], [0, 10], [10, 0], [10, 10]]);
  });
  await t.test('a text outline without a letter spacing has rings of plain points', () => {
    const [object] = quiet(() => prep.preprocessDocument(inWindow({ objects: [textObject] }))).objects;
    const rings = ringLists(object._polygons);
    assert.ok(rings.length >= 1);
    for (const ring of rings) {
      assert.ok(ring.length >= 3);
      assert.ok(ring.every((point) => point.length === 2 && point.every(Number.isFinite)));
      assert.notDeepEqual(ring[ring.length - 1], ring[0]);
    }
  });
  await t.test('the sizes of the text are read by the number rule, expressions included', () => {
    const doc = (fontSize) => ({ objects: [{ ...textObject, text: { content: 'H', fontSize } }, { vid: 'p', type: 'parameter', value: { value: 20 } }] });
    const extent = (documentValue) => {
      const points = ringLists(quiet(() => prep.preprocessDocument(inWindow(documentValue))).objects[0]._polygons).flat();
      return Math.max(...points.map((p) => p[1])) - Math.min(...points.map((p) => p[1]));
    };
    const small = extent(doc(10));
    assert.ok(Math.abs(extent(doc('={{p}}')) / small - 2) < 1e-6);
    assert.ok(Math.abs(extent(doc('oops')) - small) < 1e-9, 'no number falls back to the default size');
  });
  await t.test('the log names each candidate and its rings', () => {
    // Objects no earlier test has converted, so that their outlines are made here.
    const doc = inWindow({ objects: [cube, { ...svgObject, name: 'Protokoll' }, { ...textObject, fontVid: 'f' }], attachments: [SQUARE_SVG] });
    const lines = logged(() => prep.preprocessDocument(doc)).lines.map(([level, text]) => `${level} ${text}`);
    assert.equal(lines[0], 'info [CSG_maniquvoinapp] preprocessEngraving: 3 objects total, 2 text/svg');
    assert.equal(lines[1], 'info [CSG_maniquvoinapp] text/svg candidate: vid=s type=svg fontVid="" content="undefined"');
    assert.equal(lines[2], 'info [CSG_maniquvoinapp] cagToPolygons: 1 polygons aus 4 sides');
    assert.match(lines[3], /^info \[CSG_maniquvoinapp\] text input SVG:\n<svg xmlns="http:\/\/www\.w3\.org\/2000\/svg" viewBox="0 0 10 10" width="500" height="500">\n<path d="M [^"]+ Z" fill="none" stroke="red" stroke-width="0\.1"\/>\n<\/svg>$/);
    assert.equal(lines[4], 'info [CSG_maniquvoinapp] engrave: vid=s (type=svg) -> 1 polygons, first has 4 pts');
    assert.equal(lines[5], 'info [CSG_maniquvoinapp] text/svg candidate: vid=t type=text fontVid="f" content="H"');
  });
});

test('an outline is made once per change of the object, the attachments it names and the parameters it uses', () => {
  const engrave = QUVO3D.engrave;
  const made = [];
  const counting = (convert) => function (object, ...rest) {
    made.push(object.vid);
    return convert.call(this, object, ...rest);
  };
  QUVO3D.engrave = { ...engrave, textToCAG: counting(engrave.textToCAG), svgToCAG: counting(engrave.svgToCAG) };
  try {
    const project = () => structuredClone({
      objects: [
        cube,
        { ...svgObject, size: { x: '={{w}}', y: 10 } },
        { vid: 'w', type: 'parameter', value: { value: '={{base}}' } },
        { vid: 'base', type: 'parameter', value: { value: 10 } },
        textObject,
      ],
      attachments: [SQUARE_SVG],
    });
    const prepared = (change) => {
      const doc = project();
      change(doc);
      return quiet(() => prep.preprocessDocument(inWindow(doc)));
    };
    const first = prepared(() => {});
    assert.deepEqual(made.splice(0), ['s', 't']);
    const again = prepared((doc) => { doc.objects[0] = { ...cube, move: { x: 5 } }; });
    assert.deepEqual(made.splice(0), [], 'another object changed: both outlines are taken as they were');
    assert.equal(again.objects[1]._polygons, first.objects[1]._polygons, 'the very same rings');
    const cases = [
      { name: 'the object', change: (doc) => { doc.objects[4].text.content = 'I'; }, made: ['t'] },
      { name: 'its drawing', change: (doc) => { doc.attachments[0] = { ...SQUARE_SVG, content: base64('<svg viewBox="0 0 10 10"><rect width="5" height="5"/></svg>') }; }, made: ['s'] },
      { name: 'a parameter behind a parameter it uses', change: (doc) => { doc.objects[3].value.value = 20; }, made: ['s'] },
    ];
    for (const c of cases) {
      prepared(c.change);
      assert.deepEqual(made.splice(0), c.made, c.name);
    }
  } finally {
    QUVO3D.engrave = engrave;
  }
});

test('what a build is made from, and outlines made elsewhere left out of the working copy', () => {
  // Outlines no other test has made, so that none is kept yet.
  const doc = inWindow({
    objects: [
      cube,
      { ...textObject, vid: 't2', text: { content: 'AB', fontSize: 10 } },
      { ...textObject, text: { content: 'CD', fontSize: 10 } },
      { vid: 'u', type: 'union', union: ['c', 't'] },
      { vid: 'plate', type: 'plate', innercuts: [{ vid: 'u', depth: 1 }] },
      { vid: 'inc', type: 'quvo', attachmentVid: 'inner' },
    ],
    attachments: [nested({ objects: [{ ...svgObject, size: { x: 7, y: 7 } }], attachments: [SQUARE_SVG] })],
  });
  const vidsOf = (objects) => (objects === null ? null : [...objects].map((object) => object.vid).sort());
  const cases = [
    { vid: 'c', made: ['c'] },
    { vid: 'u', made: ['c', 't', 'u'] },
    { vid: 'plate', made: ['c', 'plate', 't', 'u'], why: 'through an inner cut and the union' },
    { vid: 'inc', made: ['inc', 's'], why: 'the included project whole' },
    { vid: '_all_', made: null },
    { vid: 'nirgends', made: null },
  ];
  for (const c of cases) assert.deepEqual(vidsOf(prep.madeFrom(doc, c.vid)), c.made, c.why || c.vid);

  const missing = quiet(() => prep.missingOutlines(doc));
  assert.deepEqual(plain(missing.map((entry) => entry.owners.map((owner) => owner.vid))), [['t2'], ['t'], ['s']]);
  // The worker makes the text "CD" just now: the copy leaves it without rings and lays out the rest.
  const away = missing[1].key;
  const working = quiet(() => prep.preprocessDocument(doc, (key) => key === away));
  assert.deepEqual(transientKeys(working), { t2: ['_polygons'], 'inner/s': ['_polygons'] });
  assert.deepEqual(transientKeys(quiet(() => prep.preprocessDocument(doc))), { t2: ['_polygons'], t: ['_polygons'], 'inner/s': ['_polygons'] });
});

test('failing outlines leave the object without rings and the request going on', async (t) => {
  const engrave = QUVO3D.engrave;
  const cases = [
    {
      name: 'a conversion that throws',
      doc: { objects: [textObject, svgObject], attachments: [SQUARE_SVG] },
      engrave: { ...engrave, textToCAG: () => { throw new Error('kaputt'); } },
      keys: { s: ['_polygons'] },
      warns: ['[CSG_maniquvoinapp] engrave text error for vid=t: Error: kaputt', '[CSG_maniquvoinapp] engrave: no sides for vid=t (type=text, text.content="H")'],
    },
    {
      name: 'an outline without sides',
      doc: { objects: [{ ...textObject, text: { content: '' } }] },
      keys: {},
      warns: ['[CSG_maniquvoinapp] engrave: no sides for vid=t (type=text, text.content="")'],
    },
    {
      name: 'an SVG object whose drawing is missing',
      doc: { objects: [svgObject] },
      keys: {},
      warns: ['[CSG_maniquvoinapp] engrave: no sides for vid=s (type=svg, text.content="undefined")'],
    },
    {
      name: 'a conversion that returns nothing',
      doc: { objects: [textObject] },
      engrave: { ...engrave, textToCAG: () => null },
      keys: {},
      warns: ['[CSG_maniquvoinapp] engrave: no sides for vid=t (type=text, text.content="H")'],
    },
    {
      name: 'an outline whose sides make no ring keeps an empty ring list',
      doc: { objects: [textObject] },
      engrave: { ...engrave, textToCAG: () => ({ sides: [side(0, 0, 1, 0)] }) },
      keys: { t: ['_polygons'] },
      warns: [],
    },
    {
      name: 'no engraving module: one line and no rings, nested projects included',
      doc: { objects: [textObject, relief()], attachments: [png(2, 2, () => 1), nested({ objects: [svgObject] })] },
      engrave: undefined,
      keys: {},
      warns: ['[CSG_maniquvoinapp] preprocessEngraving: QUVO3D.engrave=defined.engrave=MISSING'],
    },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      if ('engrave' in c) QUVO3D.engrave = c.engrave;
      try {
        const { result, lines } = logged(() => prep.preprocessDocument(inWindow(c.doc)));
        assert.deepEqual(transientKeys(result), c.keys);
        assert.deepEqual(lines.filter(([level]) => level === 'warn').map(([, text]) => text), c.warns);
      } finally {
        QUVO3D.engrave = engrave;
      }
    });
  }
});

test('a document that holds itself is worked on in place, each project once', () => {
  const doc = inWindow({ objects: [textObject, relief()], attachments: [png(2, 2, () => 3)] });
  doc.attachments.push({ vid: 'self', filetype: 'quvo', content: doc });
  doc.attachments.push({ vid: 'again', filetype: 'quvo', content: doc });
  const { result, lines } = logged(() => prep.preprocessDocument(doc));
  assert.equal(result, doc);
  assert.deepEqual(transientKeys({ objects: doc.objects }), { t: ['_polygons'], r: ['_heightmap', '_heightmapWidth', '_heightmapHeight'] });
  assert.equal(lines.filter(([, text]) => text.includes('preprocessEngraving:')).length, 1);
});

test('one nested project held by two attachments is prepared once per copy of it', () => {
  const inner = { objects: [textObject] };
  const doc = { objects: [cube], attachments: [nested(inner, 'a'), nested(inner, 'b')] };
  const { result, lines } = logged(() => prep.preprocessDocument(doc));
  assert.deepEqual(transientKeys(result), { 'a/t': ['_polygons'], 'b/t': ['_polygons'] });
  assert.equal(lines.filter(([, text]) => text.includes('preprocessEngraving:')).length, 3);
  assert.ok(!('_polygons' in inner.objects[0]));
});

test('the number rule', () => {
  const doc = { objects: [{ vid: 'p', type: 'parameter', value: { value: 4 } }] };
  const cases = [
    [5, 5], [-0.5, -0.5], [NaN, null], ['7.5', 7.5], [' 12mm', 12], ['abc', null], ['', null],
    ['=2*3', 6], ['  =2*3 ', 6], ['={{p}}+1', 5], ['=x*2', null], ['=', null],
    [true, null], [null, null], [undefined, null], [[3], null], [{ value: 3 }, null],
  ];
  for (const [value, expected] of cases) assert.equal(prep.readNumber(value, doc), expected, JSON.stringify(value));
  const solver = QUVO3D.parameter;
  QUVO3D.parameter = () => { throw new Error('solver down'); };
  try {
    assert.equal(prep.readNumber('=1+1', doc), null, 'a failing solver gives no number');
    assert.equal(prep.readNumber('3', doc), 3, 'plain texts need no solver');
  } finally {
    QUVO3D.parameter = solver;
  }
});

function side(x0, y0, x1, y1) {
  return { vertex0: { pos: { x: x0, y: y0 } }, vertex1: { pos: { x: x1, y: y1 } } };
}
const chain = (...points) => points.slice(1).map((point, i) => side(...points[i], ...point));

test('outline sides chained into rings', async (t) => {
  const A = [0, 0], B = [1, 0], C = [1, 1], D = [0, 1];
  const cases = [
    { name: 'a square gives one ring of four points', sides: chain(A, B, C, D, A), rings: [[A, B, C, D]] },
    { name: 'sides in any order', sides: [side(...C, ...D), side(...A, ...B), side(...D, ...A), side(...B, ...C)], rings: [[C, D, A, B]] },
    { name: 'two squares give two rings', sides: [...chain(A, B, C, D, A), ...chain([5, 5], [6, 5], [6, 6], [5, 5])], rings: [[A, B, C, D], [[5, 5], [6, 5], [6, 6]]] },
    { name: 'one side gives none', sides: chain(A, B), rings: [] },
    { name: 'there and back gives none', sides: chain(A, B, A), rings: [] },
    { name: 'an open chain of three sides is one ring', sides: chain(A, B, C, D), rings: [[A, B, C, D]] },
    { name: 'points within 1e-9 meet', sides: [side(0, 0, 1, 0), side(1 + 5e-10, 0, 1, 1), side(1, 1 - 5e-10, 0, 0)], rings: [[A, B, C]] },
    { name: 'points 1e-8 apart do not', sides: [side(0, 0, 1, 0), side(1 + 1e-8, 0, 1, 1), side(1, 1, 0, 0)], rings: [] },
    { name: 'no sides', sides: [], rings: [] },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const { result, lines } = logged(() => prep.cagToPolygons({ sides: c.sides }));
      assert.deepEqual(ringLists(result), c.rings);
      assert.equal(lines[0][1], `[CSG_maniquvoinapp] cagToPolygons: ${c.rings.length} polygons aus ${c.sides.length} sides`);
      if (c.rings.length === 0) assert.equal(lines[1][1], '[CSG_maniquvoinapp] text input SVG:\n<svg/>');
    });
  }
  await t.test('the rings are one array of coordinates and one of ring starts', () => {
    const rings = quiet(() => prep.cagToPolygons({ sides: [...chain(A, B, C, D, A), ...chain([5, 5], [6, 5], [6, 6], [5, 5])] }));
    assert.ok(rings.coords instanceof window.Float64Array && rings.offsets instanceof window.Uint32Array);
    assert.deepEqual([...rings.offsets], [0, 4, 7]);
    assert.deepEqual([...rings.coords], [0, 0, 1, 0, 1, 1, 0, 1, 5, 5, 6, 5, 6, 6]);
    assert.equal(rings.coords.buffer.byteLength, 14 * 8, 'no room left over to be carried along');
  });
  await t.test('a real CAG of the page library', () => {
    const outline = window.eval('CAG.rectangle({ corner1: [0, 0], corner2: [2, 3] })');
    const rings = ringLists(quiet(() => prep.cagToPolygons(outline)));
    assert.equal(rings.length, 1);
    assert.deepEqual([...rings[0]].sort(), [[0, 0], [0, 3], [2, 0], [2, 3]]);
  });
});

test('the colour rule of views', async (t) => {
  const union = (vid, color, members, extra = {}) => ({ vid, type: 'union', union: members, ...(color === undefined ? {} : { color: { color } }), ...extra });
  const part = (vid, color) => ({ vid, type: 'cube', ...(color === undefined ? {} : { color: { color } }) });
  const cases = [
    { name: 'a see-through union with a coloured member', objects: [union('u', '#ff000000', ['m']), part('m', '#00ff00ff')], vid: 'u', expected: true },
    { name: 'a see-through union with a see-through member', objects: [union('u', '#ff000000', ['m']), part('m', '#00ff0000')], vid: 'u', expected: false },
    { name: 'a coloured union over a see-through union with a coloured member', objects: [union('u', '#ff0000ff', ['v']), union('v', '#00000000', ['m']), part('m', '#0000ffff')], vid: 'u', expected: true },
    { name: 'a coloured union with coloured members', objects: [union('u', '#ff0000', ['m']), part('m', '#00ff00')], vid: 'u', expected: false },
    { name: 'a union without colour and a six-digit member', objects: [union('u', undefined, ['m']), part('m', '00ff00')], vid: 'u', expected: true },
    { name: 'a three-digit member colour shows', objects: [union('u', undefined, ['m']), part('m', '#0f0')], vid: 'u', expected: true },
    { name: 'a see-through union over a three-digit member', objects: [union('u', '#ff000000', ['m']), part('m', '#0f0')], vid: 'u', expected: true },
    { name: 'an alpha that is no hex shows nothing', objects: [union('u', undefined, ['m']), part('m', '#00ff00zz')], vid: 'u', expected: false },
    { name: 'a lone coloured part', objects: [part('m', '#00ff00ff')], vid: 'm', expected: false },
    { name: 'the whole document never', objects: [union('u', '#ff000000', ['m']), part('m', '#00ff00ff')], vid: '_all_', expected: false },
    { name: 'a vid not in the document', objects: [part('m', '#00ff00ff')], vid: 'gone', expected: false },
    { name: 'a member vid that names no object', objects: [union('u', undefined, ['gone'])], vid: 'u', expected: false },
    { name: 'an outer shell', objects: [{ vid: 'h', type: 'hull', outershell: 'm' }, part('m', '#123456')], vid: 'h', expected: true },
    { name: 'inner cuts as records', objects: [{ vid: 'pl', type: 'plate', innercuts: [{ vid: 'm', depth: 2 }] }, part('m', '#123456')], vid: 'pl', expected: true },
    { name: 'a drill bit is no member here', objects: [{ vid: 'pl', type: 'plate', drillbit: 'm' }, part('m', '#123456')], vid: 'pl', expected: false },
    { name: 'members that reference each other', objects: [union('u', '#ff0000', ['v']), union('v', '#00ff00', ['u'])], vid: 'u', expected: false },
    { name: 'a cycle below a see-through union still finds the colour', objects: [union('u', undefined, ['v']), union('v', undefined, ['u', 'm']), part('m', '#0000ff')], vid: 'u', expected: true },
    {
      name: 'a visible coloured object of a nested project',
      objects: [{ vid: 'n', type: 'quvo', attachmentVid: 'inner' }],
      attachments: [nested({ objects: [part('m', '#00ff00')] })], vid: 'n', expected: true,
    },
    {
      name: 'hidden objects of a nested project do not count',
      objects: [{ vid: 'n', type: 'quvo', attachmentVid: 'inner' }],
      attachments: [nested({ objects: [{ ...part('m', '#00ff00'), visible: false }] })], vid: 'n', expected: false,
    },
    {
      name: 'references inside a nested project resolve there',
      objects: [{ vid: 'n', type: 'quvo', attachmentVid: 'inner', color: { color: '#ffffffff' } }, part('m', '#00ff00')],
      attachments: [nested({ objects: [union('u', undefined, ['m']), part('m', '#ff0000ff')] })], vid: 'n', expected: true,
    },
    {
      name: 'a nested project that is only reachable as an attachment of another type',
      objects: [{ vid: 'n', type: 'quvo', attachmentVid: 'inner' }],
      attachments: [{ vid: 'inner', filetype: 'image/png', content: { objects: [part('m', '#00ff00')] } }], vid: 'n', expected: false,
    },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      assert.equal(prep.needsSourceColors(inWindow({ objects: c.objects, attachments: c.attachments || [] }), c.vid), c.expected);
    });
  }
  await t.test('a chain of 10,000 objects answers alike in either order of asking, and follows an edit', () => {
    const chain = () => {
      const objects = [part('o0', '#00ff00ff')];
      for (let i = 1; i < 10000; i++) objects.push(union('o' + i, undefined, ['o' + (i - 1)]));
      return inWindow({ objects, attachments: [], lastmodify: 1 });
    };
    const expected = Array.from({ length: 10000 }, (unused, i) => i > 0);
    const forwards = chain();
    assert.deepEqual(Array.from(forwards.objects, (object) => prep.needsSourceColors(forwards, object.vid)), expected);
    const backwards = chain();
    assert.deepEqual(Array.from(backwards.objects, (object) => object.vid).reverse().map((vid) => prep.needsSourceColors(backwards, vid)),
      expected.slice().reverse());
    forwards.objects[0].color.color = '#00ff0000';
    forwards.lastmodify = 2;
    assert.equal(prep.needsSourceColors(forwards, 'o9999'), false);
  });
  await t.test('asked in either order, objects on a cycle find the colour', () => {
    for (const order of [['u', 'v'], ['v', 'u']]) {
      const documentValue = inWindow({ objects: [union('u', undefined, ['v']), union('v', undefined, ['u', 'm']), part('m', '#0000ff')], attachments: [] });
      assert.deepEqual(order.map((vid) => prep.needsSourceColors(documentValue, vid)), [true, true], order.join(' then '));
    }
  });
});

test('the debug drawing of an outline of many rings draws the first 200 and counts the others', () => {
  const sides = [];
  for (let i = 0; i < 250; i++) sides.push(side(3 * i, 0, 3 * i + 1, 0), side(3 * i + 1, 0, 3 * i + 1, 1), side(3 * i + 1, 1, 3 * i, 1), side(3 * i, 1, 3 * i, 0));
  const { result, lines } = logged(() => prep.cagToPolygons({ sides }));
  assert.equal(ringLists(result).length, 250);
  const [, drawing] = lines.find(([, text]) => text.includes('text input SVG'));
  assert.equal((drawing.match(/<path /g) || []).length, 200);
  assert.match(drawing, /<!-- 50 weitere Ringe nicht gezeichnet -->\n<\/svg>$/);
});

test('the engine request names the rings beside its text; the self-contained text carries them', () => {
  const inner = { objects: [textObject] };
  const working = quiet(() => prep.preprocessDocument(inWindow({
    objects: [textObject, svgObject, cube],
    attachments: [SQUARE_SVG, nested(inner, 'a'), nested(inner, 'b')],
  })));
  const held = working.objects.map((object) => object._polygons);
  const { json, outlines } = prep.requestText(working);
  const sent = JSON.parse(json);
  const places = (value) => value.objects.map((object) => object._polygons);
  // The text of the nested projects is the same object in the same state: its rings go once.
  assert.deepEqual(places(sent), [{ outline: 0 }, { outline: 1 }, undefined]);
  assert.deepEqual(sent.attachments.slice(1).map((attachment) => places(attachment.content)), [[{ outline: 0 }], [{ outline: 0 }]]);
  assert.deepEqual(outlines, held.slice(0, 2));
  assert.deepEqual(working.objects.map((object) => object._polygons), held, 'the working copy keeps its rings');

  const contained = JSON.parse(prep.selfContainedText(working));
  assert.deepEqual(places(contained)[1], { coords: [...held[1].coords], offsets: [...held[1].offsets] });
  assert.deepEqual(contained.attachments[2].content.objects[0]._polygons.offsets, [...held[0].offsets]);
  assert.deepEqual(working.objects.map((object) => object._polygons), held);
});
