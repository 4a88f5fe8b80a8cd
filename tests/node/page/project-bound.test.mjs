// The bound of what the program opens: the object count of a project's list (alone, and as an
// import would make it together with the open project), and the size of a file, checked before its
// text is parsed. The reader of project texts refuses over the bound with the figures in the user's
// words.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { REPO_DIR } from '../../support/page.mjs';

const read = (file) => fs.readFileSync(path.join(REPO_DIR, file), 'utf8');

function reader() {
  const context = vm.createContext({ QUVO3D: {} });
  for (const file of ['locale/quvo-texts.js', 'document/quvo-projectbound.js', 'document/quvo-projecttext.js']) {
    vm.runInContext(read(`app/tuvel/blocks/${file}`), context);
  }
  return context.QUVO3D;
}

const { projectBound: bound, projectText } = reader();
const MOST = bound.MOST_OBJECTS;
const cubes = (count) => Array.from({ length: count }, (unused, i) => ({ vid: `v${i}`, type: 'cube' }));
const projectOf = (count) => JSON.stringify({ vid: 'p', name: 'Viele', objects: cubes(count) });

test('a project opens up to the most objects and is refused above, with both figures named', () => {
  for (const [name, count, refused] of [
    ['none', 0, false], ['one', 1, false], ['20,000, which must keep opening', 20000, false],
    ['at the bound', MOST, false], ['one over', MOST + 1, true], ['200,000', 200000, true],
  ]) {
    const result = projectText.read(projectOf(count), { requireObjectList: true });
    assert.equal(result.ok, !refused, name);
    if (!refused) continue;
    assert.equal(result.reason, 'tooManyObjects', name);
    assert.equal(result.text, `zu groß zum Öffnen: ${count} Objekte, ZARNI3D öffnet höchstens ${MOST}`, name);
    assert.equal(result.error.message, result.text, name);
  }
  // An already parsed document (a remembered one, a fetched one) meets the same check.
  assert.equal(projectText.check({ objects: cubes(MOST + 1) }).reason, 'tooManyObjects');
  assert.equal(projectText.check({ objects: cubes(MOST) }), null);
});

test('an import is refused when the project it makes would be over the bound', () => {
  const open = { objects: cubes(MOST - 10) };
  for (const [name, imported, refused] of [
    ['filling it to the bound', 10, false], ['one over', 11, true], ['a file of attachments alone', null, false],
  ]) {
    const failure = projectText.mergeFailure(open, imported === null ? { attachments: [] } : { objects: cubes(imported) });
    assert.equal(failure !== null, refused, name);
    if (refused) {
      assert.equal(failure.reason, 'tooManyMerged');
      assert.match(failure.text, new RegExp(`wären es ${MOST + 1} Objekte, ZARNI3D öffnet höchstens ${MOST}$`));
    }
  }
});

test('a file over the size bound is refused by its size, before any text is parsed', () => {
  const most = bound.MOST_BYTES;
  for (const [name, bytes, refused] of [
    ['unknown', undefined, false], ['empty', 0, false], ['at the bound', most, false],
    ['one byte over', most + 1, true], ['a gigabyte', 1024 ** 3, true],
  ]) {
    const failure = projectText.sizeFailure(bytes);
    assert.equal(failure !== null, refused, name);
    if (refused) {
      assert.equal(failure.reason, 'tooLarge', name);
      assert.equal(failure.text, `zu groß zum Öffnen: ${Math.ceil(bytes / 2 ** 20)} MB, ZARNI3D öffnet Projekte bis ${most / 2 ** 20} MB`, name);
    }
  }
  // Broken JSON one character over the bound: parsed, it would read as damaged.
  const huge = '{' + ' '.repeat(most);
  assert.equal(projectText.read(huge).reason, 'tooLarge');
  assert.equal(projectText.read(huge.slice(0, most)).reason, 'damaged');
});
