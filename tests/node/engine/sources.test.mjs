// The engine sources stay joinable into every host's module: relative imports of engine files only,
// named exports only, and no Node or browser API (JavaScriptCore has neither).
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { REPO_DIR } from '../../support/page.mjs';

const ENGINE_DIR = path.join(REPO_DIR, 'engine');

function engineSources(folder = ENGINE_DIR) {
  return fs.readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const file = path.join(folder, entry.name);
    if (entry.isDirectory()) return engineSources(file);
    return entry.name.endsWith('.js') ? [file] : [];
  });
}

const HOST_APIS = /\b(process|Buffer|require|TextEncoder|TextDecoder|atob|btoa|fetch|console|window|globalThis|setTimeout|Blob)\b/;

test('engine sources import only engine files and use no host API', () => {
  const files = engineSources();
  assert.ok(files.length > 10);
  for (const file of files) {
    const name = path.relative(REPO_DIR, file);
    const code = fs.readFileSync(file, 'utf8').replace(/^\s*\/\/.*$/gm, '').replace(/\/\/ .*$/gm, '');
    for (const [, specifier] of code.matchAll(/^import .* from '([^']+)';$/gm)) {
      assert.match(specifier, /^\.\.?\/.*\.js$/, `${name} imports ${specifier}`);
      assert.ok(fs.existsSync(path.resolve(path.dirname(file), specifier)), `${name} imports ${specifier}`);
    }
    assert.doesNotMatch(code, /^import(?! \{ [^}]+ \} from ')/m, `${name}: named imports only`);
    assert.doesNotMatch(code, /export default|export \*/, `${name}: named exports only`);
    const host = HOST_APIS.exec(code);
    assert.equal(host, null, `${name} uses ${host && host[0]}`);
  }
});
