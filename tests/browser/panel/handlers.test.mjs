// Every inline handler of the started page and of every object row names functions that exist: a
// button whose handler throws on click is a fault. The rows come from a project holding one object
// of every type the profile offers, so every widget and sub-panel of a row is walked (hidden ones
// included, since a row builds all of its sub-panels at once when its body is made; the test makes
// every row's body, which the list leaves for the row's first opening).
//
// PENDING lists the functions that the page's handlers name but that parts still to come will
// provide; each must still be missing, so the list shrinks as they arrive and cannot hide a loss.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openBrowser } from '../../support/browser.mjs';
import { elementText } from '../../support/page.mjs';
import { objectOf, projectOf, openProject } from './panel-page.mjs';

const PENDING = [];

const localeText = elementText('quvo-locale-json');
const PROFILE = JSON.parse(localeText.slice(localeText.indexOf('{'), localeText.lastIndexOf('}') + 1));

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

// The namespace paths that the page's inline handlers call, with where each was seen.
function calledPaths(page) {
  return page.evaluate(() => {
    const calls = new Map();
    for (const element of document.querySelectorAll('*')) {
      for (const attribute of element.attributes) {
        if (!attribute.name.startsWith('on')) continue;
        for (const match of attribute.value.matchAll(/\b(QUVO3D(?:\.[A-Za-z_$][\w$]*)+)\s*\(/g)) {
          if (!calls.has(match[1])) calls.set(match[1], `${element.tagName.toLowerCase()}.${element.className} ${attribute.name}`);
        }
      }
    }
    const resolve = (path) => path.split('.').slice(1).reduce((node, key) => (node == null ? undefined : node[key]), window.QUVO3D);
    return [...calls].map(([path, where]) => ({ path, where, isFunction: typeof resolve(path) === 'function' }));
  });
}

test('every inline handler of the page and of a row of every object type names an existing function', async () => {
  const objects = PROFILE.defaults.map((entry, index) => objectOf(entry.type, `vid${index}`, { variant: entry.variant }));
  objects.push(objectOf('cube', 'vidFormula', { size: { x: '={{vid0}}*2', y: 1, z: 1 } }));
  const page = await openProject(session, projectOf(objects));
  await page.evaluate(() => document.querySelectorAll('#elementList .item').forEach((row) => QUVO3D.panel.object.ensureRowBody(row)));
  const calls = await calledPaths(page);
  const missing = calls.filter((call) => !call.isFunction && !PENDING.includes(call.path));
  assert.deepEqual(missing, [], 'handlers naming functions that do not exist');
  const arrived = calls.filter((call) => call.isFunction && PENDING.includes(call.path)).map((call) => call.path);
  assert.deepEqual(arrived, [], 'functions that exist now: take them off the pending list');
  const unused = PENDING.filter((path) => !calls.some((call) => call.path === path));
  assert.deepEqual(unused, [], 'pending functions that no handler names any more');
  assert.ok(calls.some((call) => call.path === 'QUVO3D.panel.oninput'), 'the rows were walked');
  assert.deepEqual(page.errors, []);
  await page.close();
});
