// The page's worker starter (`QUVO3D.workers`) over a stand-in Worker and mock timers: what a worker
// is made from, what its owner hears and sends, time-outs, the end (after which nothing of the worker
// is heard, whatever it still sends), and the keeper that makes a fresh worker after the last ended.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import vm from 'node:vm';
import { elementText } from '../../support/page.mjs';

class FakeWorker {
  constructor(address) {
    if (FakeWorker.refuse) throw new Error(FakeWorker.refuse);
    Object.assign(this, { address, posts: [], terminations: 0 });
    FakeWorker.made.push(this);
  }
  postMessage(...args) {
    this.posts.push(args);
  }
  terminate() {
    this.terminations++;
    if (this.failsToTerminate) throw new Error('cannot');
  }
  // What a browser does when the worker sends, fails or sends what cannot be read.
  message(data) {
    this.onmessage({ data });
  }
  error(message) {
    const event = { message, cancelled: false, preventDefault() { this.cancelled = true; } };
    this.onerror(event);
    return event;
  }
  messageError() {
    this.onmessageerror({ type: 'messageerror' });
  }
}

function openWorkers(t, { withWorker = true } = {}) {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  FakeWorker.made = [];
  FakeWorker.refuse = null;
  const blobs = new Map();
  const context = vm.createContext({
    Blob,
    URL: { createObjectURL: (blob) => { const address = `blob:test/${blobs.size}`; blobs.set(address, blob); return address; } },
    setTimeout: (fn, ms) => setTimeout(fn, ms),
    clearTimeout: (id) => clearTimeout(id),
  });
  if (withWorker) context.Worker = FakeWorker;
  context.window = context;
  vm.runInContext(elementText('quvo-workers'), context, { filename: 'quvo-workers.js' });
  return { workers: context.QUVO3D.workers, blobs };
}

// A started worker whose owner records what it hears.
function started(workers, options = {}) {
  const heard = [];
  const running = workers.start({
    address: 'worker.js',
    onMessage: (data) => heard.push(['message', data]),
    onError: (message) => heard.push(['error', message]),
    onMessageError: (event) => heard.push(['messageerror', event.type]),
    ...options,
  });
  return { running, heard, fake: FakeWorker.made.at(-1) };
}

test('a worker is made from a script address or from a source text of its own blob', async (t) => {
  const { workers, blobs } = openWorkers(t);
  const fromAddress = started(workers);
  assert.equal(fromAddress.fake.address, 'worker.js');
  assert.equal(blobs.size, 0);
  const fromSource = started(workers, { address: undefined, source: 'self.onmessage = null;' });
  const blob = blobs.get(fromSource.fake.address);
  assert.equal(blob.type, 'application/javascript');
  assert.equal(await blob.text(), 'self.onmessage = null;');
  assert.equal(fromSource.running.worker, fromSource.fake);
  assert.equal(workers.supported(), true);
});

test('a worker that cannot be had throws, for the owner to fall back', async (t) => {
  await t.test('no Web Workers in the page', (t) => {
    const { workers } = openWorkers(t, { withWorker: false });
    assert.equal(workers.supported(), false);
    assert.throws(() => workers.start({ address: 'worker.js' }), /Web Workers are not supported/);
  });
  await t.test('the constructor refuses', (t) => {
    const { workers } = openWorkers(t);
    FakeWorker.refuse = 'no worker here';
    assert.throws(() => workers.start({ address: 'worker.js' }), /no worker here/);
  });
});

test('the owner hears replies, failures and unreadable replies, and sends with or without transfer', (t) => {
  const { workers } = openWorkers(t);
  const { running, heard, fake } = started(workers);
  fake.message({ id: 1 });
  const failure = fake.error('SyntaxError');
  const bare = fake.error('');
  fake.messageError();
  assert.deepEqual(heard, [['message', { id: 1 }], ['error', 'SyntaxError'], ['error', null], ['messageerror', 'messageerror']]);
  assert.deepEqual([failure.cancelled, bare.cancelled], [true, true], 'the owner reports the failure, not the page');
  const buffer = new ArrayBuffer(8);
  running.post({ op: 'a' });
  running.post({ op: 'b', buffer }, [buffer]);
  assert.deepEqual(fake.posts, [[{ op: 'a' }], [{ op: 'b', buffer }, [buffer]]]);
  // An owner that listens to nothing is not troubled by what comes.
  const quiet = workers.start({ address: 'quiet.js' });
  FakeWorker.made.at(-1).message({});
  assert.equal(FakeWorker.made.at(-1).error('x').cancelled, true);
  assert.equal(quiet.isRunning(), true);
});

test('a time-out runs while its worker runs, unless cancelled', (t) => {
  const { workers } = openWorkers(t);
  const { running } = started(workers);
  const ran = [];
  running.after(100, () => ran.push('first'));
  const cancel = running.after(50, () => ran.push('cancelled'));
  running.after(300, () => ran.push('late'));
  cancel();
  t.mock.timers.tick(99);
  assert.deepEqual(ran, []);
  t.mock.timers.tick(1);
  assert.deepEqual(ran, ['first']);
  running.end();
  t.mock.timers.tick(1000);
  assert.deepEqual(ran, ['first'], 'ending the worker ends its time-outs');
});

test('an ended worker is terminated once and heard no more, whatever it still sends', async (t) => {
  const late = [
    { name: 'a reply', send: (fake) => fake.message({ id: 2 }) },
    { name: 'a failure', send: (fake) => fake.error('gone') },
    { name: 'an unreadable reply', send: (fake) => fake.messageError() },
  ];
  for (const { name, send } of late) {
    await t.test(name, (t) => {
      const { workers } = openWorkers(t);
      const { running, heard, fake } = started(workers);
      assert.deepEqual([running.end(), running.end()], [true, false]);
      assert.equal(fake.terminations, 1);
      assert.equal(running.isRunning(), false);
      send(fake);
      assert.deepEqual(heard, []);
    });
  }
  await t.test('a terminate that throws', (t) => {
    const { workers } = openWorkers(t);
    const { running, heard, fake } = started(workers);
    fake.failsToTerminate = true;
    assert.equal(running.end(), true);
    fake.message({ id: 3 });
    assert.deepEqual(heard, []);
  });
  await t.test('ended from its own failure', (t) => {
    const { workers } = openWorkers(t);
    const heard = [];
    const running = workers.start({
      address: 'worker.js',
      onMessage: (data) => heard.push(data),
      onError: () => running.end(),
    });
    const fake = FakeWorker.made.at(-1);
    fake.error('crash');
    fake.message('after the crash');
    assert.deepEqual([heard, fake.terminations], [[], 1]);
  });
});

test('the keeper makes a worker when there is none, and a fresh one after the last ended', (t) => {
  const { workers } = openWorkers(t);
  let refuse = false;
  let makes = 0;
  const keeper = workers.restartable(() => {
    makes++;
    return refuse ? null : workers.start({ address: 'worker.js' });
  });
  assert.equal(keeper.current(), null);
  assert.equal(keeper.end(), false, 'nothing to end yet');
  const first = keeper.ensure();
  assert.equal(keeper.ensure(), first);
  assert.equal(keeper.current(), first);
  assert.equal(makes, 1);

  // A restart: ended through the keeper, the next ensure makes another.
  assert.equal(keeper.end(), true);
  assert.equal(first.isRunning(), false);
  assert.equal(keeper.current(), null);
  const second = keeper.ensure();
  assert.notEqual(second, first);
  assert.equal(FakeWorker.made.length, 2);

  // Ended by itself, it is gone for the keeper as well.
  second.end();
  assert.equal(keeper.current(), null);
  assert.equal(keeper.end(), false);

  // No worker to be had this time: the next call asks again.
  refuse = true;
  assert.equal(keeper.ensure(), null);
  refuse = false;
  assert.notEqual(keeper.ensure(), null);
  assert.deepEqual([makes, FakeWorker.made.length], [4, 3]);
});
