// Why a file is no project, and why an imported file brings nothing, in the user's words: the
// project text reader alone in a bare Node context (it needs no page), the reasons it gives for
// empty, binary, cut-off and foreign texts, the locale lookup of its texts, and the import check
// over projects, meshes and drawings, loaded with the page's STL reader and SVG outlines.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { REPO_DIR, loadBlocksHere } from '../../support/page.mjs';

const SOURCE = fs.readFileSync(path.join(REPO_DIR, 'app/tuvel/blocks/document/quvo-projecttext.js'), 'utf8');
const TEXTS = fs.readFileSync(path.join(REPO_DIR, 'app/tuvel/blocks/locale/quvo-texts.js'), 'utf8');
const BOUND = fs.readFileSync(path.join(REPO_DIR, 'app/tuvel/blocks/document/quvo-projectbound.js'), 'utf8');

// The reader with the program's text lookup, in a context whose active profile is `profile`.
function bareReader(profile = null) {
  const context = vm.createContext({ QUVO3D: {} });
  vm.runInContext(TEXTS, context);
  context.QUVO3D.locale.data = profile;
  vm.runInContext(BOUND, context);
  vm.runInContext(SOURCE, context);
  return context.QUVO3D.projectText;
}

const PROJECT = '{\n  "vid": "vidP",\n  "name": "Haus",\n  "objects": [\n    {"vid": "a", "type": "cube"}\n  ]\n}\n';

test('every fault of a project text has its reason, whatever the parser says', () => {
  const reader = bareReader();
  const cases = [
    ['nothing', '', 'empty'],
    ['blanks and a byte-order mark', '\ufeff \n\t', 'empty'],
    ['a save cut short', PROJECT.slice(0, 40), 'damaged'],
    ['a save whose tail became NUL bytes', PROJECT.slice(0, 40) + '\u0000'.repeat(64), 'damaged'],
    ['a spoiled middle', PROJECT.replace('"name"', 'name'), 'damaged'],
    ['a picture', '\u0089PNG\r\n\u001a\n\u0000\u0000\u0000\rIHDR', 'notText'],
    ['bytes that were no UTF-8', 'PK\u0003\u0004\ufffd\ufffd', 'notText'],
    ['a mesh file', 'solid cube\n facet normal 0 0 1\n', 'notProject'],
    ['a list', '[1, 2]', 'notProject'],
    ['a number', '5', 'notProject'],
    ['a record without an object list', '{"vid": "x"}', 'notProject', { requireObjectList: true }],
    ['an object list that is none', '{"objects": 3}', 'notProject', { requireObjectList: true }],
  ];
  for (const [name, text, reason, options] of cases) {
    const read = reader.read(text, options);
    assert.equal(read.ok, false, name);
    assert.equal(read.reason, reason, name);
    assert.equal(read.text, reader.reasonText(reason), name);
    assert.equal(read.error.message, read.text, name);
    assert.doesNotMatch(read.text, /JSON|token|Unexpected/, name);
  }
  assert.match(reader.read(PROJECT.slice(0, 40)).detail, /JSON|Unexpected|end/i, 'the parser\'s own text stays for the console');
});

test('a project reads with or without a byte-order mark; a record without objects only where none is asked for', () => {
  const reader = bareReader();
  for (const text of [PROJECT, '\ufeff' + PROJECT]) {
    const read = reader.read(text, { requireObjectList: true });
    assert.equal(read.ok, true);
    assert.equal(read.document.name, 'Haus');
  }
  assert.equal(reader.read('{"vid": "x"}').ok, true);
  assert.equal(reader.check({ objects: [] }, { requireObjectList: true }), null);
  assert.equal(reader.check([], {}).reason, 'notProject');
});

test('the reasons come from the locale profile, with the German texts where it has none', () => {
  const reader = bareReader({ messages: { projectText: { damaged: 'the file is cut off or damaged' } } });
  assert.equal(reader.read('{"objects": [').text, 'the file is cut off or damaged');
  assert.equal(reader.read('').text, 'die Datei ist leer');
  assert.equal(reader.reasonError('unreachable').message, 'die Adresse ist nicht erreichbar');
});

const QUVO3D = loadBlocksHere(['csg-1', 'csg-2-formats', 'polygon-clipping', 'opentype', 'quvo-utils', 'parameter', 'engrave',
  'stl-parser', 'quvo-panel-importcheck']);
vm.runInThisContext(BOUND);
vm.runInThisContext(SOURCE);
const { importCheck } = QUVO3D.panel;
const base64 = (bytes) => Buffer.from(bytes).toString('base64');

function binaryStl(triangles, count = triangles.length) {
  const bytes = new Uint8Array(84 + 50 * triangles.length);
  const view = new DataView(bytes.buffer);
  view.setUint32(80, count, true);
  triangles.forEach((corners, t) => corners.flat().forEach((value, i) => view.setFloat32(84 + 50 * t + 12 + 4 * i, value, true)));
  return bytes;
}

test('an import that would bring nothing is named before anything is added', () => {
  const face = [[0, 0, 0], [10, 0, 0], [0, 10, 0]];
  const onLine = [[0, 0, 0], [5, 0, 0], [10, 0, 0]];
  const asciiFace = `solid s\nfacet normal 0 0 1\nouter loop\n${face.map((c) => `vertex ${c.join(' ')}`).join('\n')}\nendloop\nendfacet\nendsolid s\n`;
  const svg = (body) => base64(`<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 20">${body}</svg>`);
  const reasons = Object.fromEntries(importCheck.REASONS.map((reason) => [reason, importCheck.reasonText(reason)]));
  const cases = [
    ['a binary mesh', 'model/stl', base64(binaryStl([face])), null],
    ['a text mesh', 'application/sla', base64(asciiFace), null],
    ['a mesh whose count claims more than the file holds', 'model/stl', base64(binaryStl([face], 5)), reasons.noTriangles],
    ['a mesh of corners on one line', 'model/stl', base64(binaryStl([onLine, onLine])), reasons.noTriangles],
    ['text that is no mesh', 'model/stl', base64('Hallo Welt, das ist eine Notiz.'), reasons.noTriangles],
    ['a short file', 'model/stl', base64('x'), reasons.noTriangles],
    ['a closed drawing', 'image/svg+xml', svg('<rect width="10" height="10"/>'), null],
    ['open paths and lines', 'image/svg+xml', svg('<path d="M0 0 L10 10 L20 0" stroke="black" fill="none"/><line x1="0" y1="0" x2="5" y2="5"/>'), reasons.noClosedShapes],
    ['filled paths without a closepath', 'image/svg+xml', svg('<path d="M0 0 L10 10 L20 0"/><path d="M0 5h20v2H0"/>'), null],
    ['an open path of two points, filled', 'image/svg+xml', svg('<path d="M0 0 L10 10"/>'), reasons.noClosedShapes],
    ['only a text and an invisible box', 'image/svg+xml', svg('<text x="2" y="10">Hallo</text><rect width="20" height="20" fill="none"/>'), reasons.noShapes],
    ['shapes only in the definitions, used from another file', 'image/svg+xml', svg('<defs><rect id="r" width="10" height="10"/></defs><use href="teile.svg#r"/>'), reasons.noShapes],
    ['no drawing at all', 'image/svg+xml', base64('kein svg'), reasons.notSvg],
    ['a project', 'quvo', PROJECT, null],
    ['a project cut short', 'quvo', PROJECT.slice(0, 30), 'die Datei ist abgeschnitten oder beschädigt'],
    ['a font, taken as it comes', 'font/ttf', base64('FONT'), null],
    ['a file of no known type', null, '', reasons.unsupported],
  ];
  for (const [name, kind, content, reason] of cases) {
    const problem = importCheck.problemOf(kind, content);
    assert.equal(problem ? problem.reason : null, reason, name);
  }
  assert.equal(importCheck.refusalText('a.stl', reasons.noTriangles), '„a.stl“ wurde nicht importiert (die STL-Datei enthält keine lesbaren Dreiecke).');
});
