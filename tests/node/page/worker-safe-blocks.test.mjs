// The blocks that the geometry worker joins must load in a global that has nothing but `self`: no
// window, no document, no location, no storage.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import vm from 'node:vm';
import { elementText } from '../../support/page.mjs';

const WORKER_SAFE_BLOCKS = ['quvo-utils'];

test('worker-safe blocks load with only self', () => {
  const context = vm.createContext({});
  vm.runInContext('var self = this;', context);
  for (const id of WORKER_SAFE_BLOCKS) vm.runInContext(elementText(id), context, { filename: `${id}.js` });
  const keys = vm.runInContext('Object.keys(self.QUVO3D)', context);
  assert.ok(keys.includes('utils'), 'the helpers are defined');
  assert.equal(vm.runInContext('typeof window', context), 'undefined', 'no block creates a window');
  assert.equal(vm.runInContext('JSON.stringify(Object.keys(self).filter(k => k !== "self" && k !== "QUVO3D"))', context), '[]',
    'no block leaves a global beside the namespace');
});
