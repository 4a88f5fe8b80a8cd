// The 3D view's auto-fit in Chromium under the page clock, asserted on camera and controls state:
// an opened project is framed once the page's own generation has delivered all its views; meshes
// that keep arriving every 300 ms get one fit at the 8 s deadline; a first mesh that comes late is
// still waited for; a user's orbit cancels a pending fit; a model too large for the orbit's maximum
// distance raises it; the preview and hidden meshes are left out of the frame; the built-in
// template, built by the engine addon, is framed with its last view, beside the panel; meshes that
// arrive while the camera is about to move are looked at for the camera's sight once it rests.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { leaveOutStartupViews, openBrowser, waitForStart } from '../../support/browser.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

// The camera distance at which the sphere of the radius fills the narrower field of view, 0.9 times
// as far, as a check independent of the view's code.
function expectedDistance(radius, fovDegrees, aspect) {
  const vertical = fovDegrees * Math.PI / 180;
  const horizontal = 2 * Math.atan(Math.tan(vertical / 2) * aspect);
  return 0.9 * radius / Math.sin(Math.min(vertical, horizontal) / 2);
}

const near = (actual, expected, tolerance, what) =>
  assert.ok(actual.every((value, i) => Math.abs(value - expected[i]) <= tolerance), `${what}: ${actual} vs ${expected}`);

// A page under the page clock with the view's loop paused (the clock would otherwise draw a frame
// every 16 ms it runs for, and fly the camera to its end), and helpers to open a document of cubes
// and deliver their meshes.
async function openClockedView() {
  const page = await session.newPage();
  await page.clock.install();
  await leaveOutStartupViews(page);
  await page.goto(session.url + 'index.html#autorotate=0');
  await waitForStart(page);
  // Well ahead of the page's time, which runs on while the test is busy elsewhere.
  await page.clock.pauseAt(await page.evaluate(() => Date.now()) + 10000);
  await page.evaluate(() => {
    QUVO3D.threem.pause();
    window.deliver = (vid, center, size = 10) => QUVO3D.threem.addCSGObject(vid, THREE.CSG.fromCSG(CSG.cube({ center, radius: size / 2 })), 1);
    window.openDocument = (vids) => {
      QUVO3D.tabs.tab1.file = { name: 'Uhr', objects: vids.map((vid) => ({ vid, type: 'cube' })) };
      QUVO3D.threem.clear();
      const view = QUVO3D.threem._view;
      view.fly.active = false;
      view.fly.startTime = -1;
      view.camera.position.set(-60, 100, -50);
      view.controls.target.set(0, 0, 0);
    };
    window.fitState = () => {
      const view = QUVO3D.threem._view;
      return { active: view.fly.active, startTime: view.fly.startTime, armed: QUVO3D.threem._autoFit.isArmed(),
        endTarget: view.fly.active ? view.fly.endTarget.toArray().map((value) => Math.round(value * 1e6) / 1e6 + 0) : null,
        maxDistance: view.controls.maxDistance };
    };
  });
  return page;
}

test('an opened project is framed once the page\'s own generation has delivered all its views', async () => {
  const page = await openClockedView();
  const project = {
    vid: 'vidFit', name: 'Zwei Quader', fileformat: 'quvo3d', objects: [
      { vid: 'a', type: 'cube', name: 'A', visible: true, size: { x: 20, y: 20, z: 20 }, move: { x: 0, y: 0, z: 0 }, color: { color: '#ff0000' } },
      // Slow to build on purpose, so that a debounce can pass while it is being made.
      { vid: 'b', type: 'cylinder', name: 'B', visible: true, size: { diameter: 20, height: 20, segments: 2000 }, move: { x: 60, y: 40, z: 0 }, color: { color: '#00ff00' } },
      { vid: 'hidden', type: 'cube', name: 'C', visible: false, size: { x: 5, y: 5, z: 5 }, move: { x: 500, y: 0, z: 0 } },
    ],
  };
  const progress = () => page.evaluate(() => ({ meshes: QUVO3D.threem.getObjectMap().size, waiting: QUVO3D.async.viewQueue.inFlight.size }));
  // The worker answers in real time; the page's own timers (its job pump among them) run only as
  // far as the test moves the clock, 1 ms at a time here, so the fit's deadline stays far away.
  const runUntil = async (check, what) => {
    for (const end = Date.now() + 120000; Date.now() < end; await new Promise((resolve) => setTimeout(resolve, 50))) {
      await page.clock.runFor(1);
      const state = await progress();
      if (check(state)) return state;
    }
    throw new Error('timed out waiting for ' + what);
  };
  const opened = await page.evaluate((text) => QUVO3D.project.open(text, { requireObjectList: true }).ok, JSON.stringify(project));
  const first = await runUntil((state) => state.meshes >= 1, 'the first view');
  // A debounce that passes while the other view is still being made ends no batch.
  await page.clock.runFor(450);
  const between = await page.evaluate(() => window.fitState());
  await runUntil((state) => state.meshes === 2 && state.waiting === 0, 'both views');
  await page.clock.runFor(450);
  const seen = await page.evaluate(() => {
    const view = QUVO3D.threem._view;
    return { ...window.fitState(), endPos: view.fly.endPos.toArray(), fov: view.camera.fov, aspect: view.camera.aspect };
  });
  assert.equal(opened, true);
  if (first.meshes === 1) assert.deepEqual([between.active, between.armed], [false, true], 'no fit between the two views');
  assert.deepEqual([seen.active, seen.armed], [true, false]);
  // Model box x 0..70, y 0..50, z 0..20: centre (35, 25, 10) at world (25, 10, 35), radius √7800 / 2.
  const centre = [25, 10, 35];
  near(seen.endTarget, centre, 1e-4, 'the target is the model\'s centre');
  const offset = seen.endPos.map((value, i) => value - centre[i]);
  const distance = Math.hypot(...offset);
  assert.ok(Math.abs(distance - expectedDistance(Math.sqrt(7800) / 2, seen.fov, seen.aspect)) < 1e-3, `distance ${distance}`);
  // The camera keeps the direction it came from, the start position (-60, 100, -50) seen from the origin.
  const start = [-60, 100, -50];
  near(offset.map((value) => value / distance), start.map((value) => value / Math.hypot(...start)), 1e-5, 'direction');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('meshes arriving every 300 ms get one fit, at the deadline 8 s after scheduling; a user orbit cancels it', async () => {
  const page = await openClockedView();
  const scheduled = await page.evaluate(() => {
    window.openDocument(['m0', 'm1', 'm2']);
    const start = performance.now();
    QUVO3D.threem.scheduleAutoFit();
    let count = 0;
    const timer = setInterval(() => {
      count++;
      window.deliver('m' + (count % 3), [count % 3 * 20, 0, 0]);
      if (count * 300 >= 10000) clearInterval(timer);
    }, 300);
    return start;
  });
  await page.clock.runFor(7990);
  const beforeDeadline = await page.evaluate(() => window.fitState());
  await page.clock.runFor(2600);
  const afterAll = await page.evaluate(() => window.fitState());
  assert.deepEqual([beforeDeadline.active, beforeDeadline.armed], [false, true], 'still waiting just before the deadline');
  assert.deepEqual([afterAll.active, afterAll.armed, afterAll.startTime - scheduled], [true, false, 8000], 'one fit, at 8000 ms, none after the last mesh');
  // Cubes of 10 at model x 0, 20 and 40: the centre is model (20, 0, 0), world (0, 0, 20).
  assert.deepEqual(afterAll.endTarget, [0, 0, 20]);

  // A user orbit before the deadline: no fit at all.
  await page.evaluate(() => {
    window.openDocument(['m0']);
    window.deliver('m0', [0, 0, 0]);
    QUVO3D.threem.scheduleAutoFit();
  });
  await page.clock.runFor(200);
  const box = await page.locator('#three-container canvas').boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 2 + 40, box.y + box.height / 2, { steps: 4 });
  await page.mouse.up();
  const cancelled = await page.evaluate(() => window.fitState());
  await page.clock.runFor(9000);
  assert.equal(cancelled.armed, false, 'the orbit disarmed the fit');
  assert.deepEqual((await page.evaluate(() => window.fitState())).active, false);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('the fit leaves out the preview and hidden meshes, raises the maximum distance for a huge model, and without a shown mesh does nothing', async () => {
  const page = await openClockedView();
  const fit = async (setUp) => {
    await page.evaluate(setUp);
    await page.clock.runFor(450);
    return page.evaluate(() => ({ ...window.fitState(), camera: QUVO3D.threem.getCamera().position.toArray(), fov: QUVO3D.threem.getCamera().fov, aspect: QUVO3D.threem.getCamera().aspect }));
  };
  const framed = await fit(() => {
    window.openDocument(['shown', 'hidden']);
    window.deliver('shown', [0, 0, 0]);
    window.deliver('hidden', [500, 0, 0]);
    QUVO3D.threem.setObjectVisibility('hidden', false);
    window.deliver('_preview_', [0, 500, 0]);
    QUVO3D.threem.scheduleAutoFit();
  });
  assert.deepEqual(framed.endTarget, [0, 0, 0]);
  assert.equal(framed.maxDistance, 5000);

  // An 8 m cube: radius 4000 √3 ≈ 6928, fit distance ≈ 10243, beyond the maximum of 5000.
  const huge = await fit(() => {
    window.openDocument(['huge']);
    window.deliver('huge', [0, 0, 4000], 8000);
    QUVO3D.threem.scheduleAutoFit();
  });
  const distance = expectedDistance(4000 * Math.sqrt(3), huge.fov, huge.aspect);
  assert.ok(Math.abs(huge.maxDistance - 1.05 * distance) < 1e-6, `maximum ${huge.maxDistance}`);
  assert.deepEqual(huge.endTarget, [0, 4000, 0]);

  // The maximum only grows.
  const small = await fit(() => {
    window.openDocument(['small']);
    window.deliver('small', [0, 0, 0]);
    QUVO3D.threem.scheduleAutoFit();
  });
  assert.equal(small.maxDistance, huge.maxDistance);

  // Before the first mesh the debounce does not end the wait; the mesh that comes later is framed.
  const waiting = await fit(() => {
    window.openDocument(['late']);
    QUVO3D.threem.scheduleAutoFit();
  });
  await page.clock.runFor(1000);
  await page.evaluate(() => window.deliver('late', [0, 30, 0]));
  await page.clock.runFor(450);
  const late = await page.evaluate(() => window.fitState());
  assert.deepEqual([waiting.active, waiting.armed], [false, true]);
  assert.deepEqual([late.active, late.armed, late.endTarget], [true, false, [30, 0, 0]]);

  // Nothing shown until the deadline: it disarms without moving the camera.
  const nothing = await fit(() => {
    window.openDocument(['hidden']);
    window.deliver('hidden', [0, 0, 0]);
    QUVO3D.threem.setObjectVisibility('hidden', false);
    QUVO3D.threem.scheduleAutoFit();
  });
  await page.clock.runFor(7600);
  const atDeadline = await page.evaluate(() => window.fitState());
  assert.deepEqual([nothing.active, nothing.armed], [false, true]);
  assert.deepEqual([atDeadline.active, atDeadline.armed, atDeadline.startTime], [false, false, -1]);

  // `clear` disarms a pending fit.
  const cleared = await fit(() => {
    window.openDocument(['a']);
    window.deliver('a', [0, 0, 0]);
    QUVO3D.threem.scheduleAutoFit();
    QUVO3D.threem.clear();
  });
  assert.deepEqual([cleared.active, cleared.armed], [false, false]);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

// Whether the camera sees a mesh is asked once it has come to rest: a mark made while the fit is
// armed or flies would be wrong once it has flown, and opening thousands of objects would mark row
// after row.
test('meshes that arrive while the camera is about to fit mark no row; one left out of sight once the flight has ended is marked', async () => {
  const page = await openClockedView();
  const marks = () => page.evaluate(() => ['near', 'far', 'late'].map((vid) => {
    const mark = QUVO3D.panel.buildMarks.get(vid);
    return mark && mark.kind;
  }));
  // Model x is world z: "far" lies some 57° off the start camera's line of sight.
  await page.evaluate(() => {
    window.openDocument(['near', 'far', 'late']);
    QUVO3D.threem.scheduleAutoFit();
    window.deliver('near', [0, 0, 0]);
    window.deliver('far', [600, 0, 0]);
  });
  const armed = await marks();
  await page.clock.runFor(450);
  // Arrives during the flight, far beyond the box the fit frames.
  await page.evaluate(() => window.deliver('late', [3000, 0, 0]));
  const flying = [await marks(), (await page.evaluate(() => window.fitState())).active];
  await page.evaluate(() => QUVO3D.threem.resume());
  await page.clock.runFor(2500);
  const rested = [await marks(), (await page.evaluate(() => window.fitState())).active];
  assert.deepEqual(armed, [null, null, null], 'nothing marked while the fit is armed');
  assert.deepEqual(flying, [[null, null, null], true], 'nothing marked during the flight');
  assert.deepEqual(rested, [[null, null, 'outside'], false], 'the mesh left out of sight is marked once the camera rests');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

// Runs before the page's scripts: notes, for each delivered view, whether the fit was still armed
// and whether the camera's flight had begun once the view was in, and what the view queue owed.
function recordArrivals() {
  window.arrivals = [];
  const watch = setInterval(() => {
    const view = window.QUVO3D && QUVO3D.threem;
    if (!view || !view._autoFit || !QUVO3D.async || !QUVO3D.async.viewQueue) return;
    clearInterval(watch);
    const add = view.addCSGObject;
    view.addCSGObject = function (vid) {
      const result = add.apply(this, arguments);
      const queue = QUVO3D.async.viewQueue;
      window.arrivals.push({ vid, armed: view._autoFit.isArmed(), flying: view._view.fly.active, owed: queue.inFlight.size + queue.pending.size });
      return result;
    };
  }, 5);
}

test('the template is framed as soon as its last view is in: every object inside the camera\'s view, none under the panel', async () => {
  const page = await session.newPage();
  await page.addInitScript(recordArrivals);
  await page.goto(session.url + 'index.html#autorotate=0');
  await page.waitForFunction(() => {
    const queue = QUVO3D.async && QUVO3D.async.viewQueue;
    return window.QUVO3Daddons && QUVO3Daddons.CSG_maniquvoinapp && QUVO3Daddons.CSG_maniquvoinapp.status === 'ready' &&
      window.arrivals.length > 0 && queue.inFlight.size === 0 && queue.pending.size === 0 && !QUVO3D.threem._view.fly.active;
  }, null, { timeout: 120000, polling: 100 });
  const seen = await page.evaluate(() => {
    const view = QUVO3D.threem._view;
    const camera = view.camera;
    camera.updateMatrixWorld(true);
    // Every corner of every shown mesh's box, in the camera's normalised coordinates.
    const outside = [];
    view.meshes.forEach((mesh, vid) => {
      const box = new THREE.Box3().setFromObject(mesh);
      for (const x of [box.min.x, box.max.x]) for (const y of [box.min.y, box.max.y]) for (const z of [box.min.z, box.max.z]) {
        const p = new THREE.Vector3(x, y, z).project(camera);
        if (Math.abs(p.x) > 1 || Math.abs(p.y) > 1 || p.z > 1) outside.push(vid);
      }
    });
    const canvas = view.renderer.domElement.getBoundingClientRect();
    const panel = document.querySelector('.right-pane').getBoundingClientRect();
    return { arrivals: window.arrivals, meshes: view.meshes.size, outside: [...new Set(outside)], besidePanel: canvas.right <= panel.left + 0.5 };
  });
  const last = seen.arrivals.findIndex((arrival) => arrival.owed === 0);
  assert.ok(last >= 0, 'a view arrived once the queue owed none');
  assert.deepEqual(seen.arrivals.slice(0, last).filter((arrival) => !arrival.armed), [], 'no fit before the last view');
  assert.deepEqual([seen.arrivals[last].armed, seen.arrivals[last].flying], [false, true], 'the flight begins with the last view');
  assert.ok(seen.meshes > 5, `the template shows its objects (${seen.meshes})`);
  assert.deepEqual(seen.outside, [], 'every object inside the camera\'s view');
  assert.equal(seen.besidePanel, true, 'the view ends where the panel begins');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
