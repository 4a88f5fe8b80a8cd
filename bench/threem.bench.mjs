// Medians of the 3D view in Chromium on SwiftShader, in the "matcapauto" and "standard" modes: the
// time from the first to the last of 200 and 1000 arriving meshes (each delivered in a task of its
// own, as worker replies come, and measured until the frame after the last one is drawn), and the
// frame time while the camera orbits 1000 objects, and the time from a real mouse click on one of
// 1000 objects to the panel being told its vid (ray cast, stack choice, highlight). For comparison the arrivals are also measured
// with the depth offsets applied after every mesh instead of once per frame.
//
// Wall-clock times on SwiftShader are mostly the browser's own software drawing and read-back of the
// canvas, so each figure comes with the main-thread time spent in the view's code: installing
// meshes and applying depth offsets ("meshes"), and the render calls ("render").
//
// The objects are small cubes on a square grid; every fourth one is larger and overlaps its
// neighbours, so the depth offsets have groups to work on.
import { leaveOutStartupViews, openBrowser } from '../tests/support/browser.mjs';
import { medianOf, reportTimes } from './timing.mjs';

// Runs are {wall, meshes, render} in ms.
function report(name, runs, counted = 'runs') {
  const ms = (key) => medianOf(runs.map((run) => run[key])).toFixed(1);
  console.log(`${name}: median ${ms('wall')} ms (meshes ${ms('meshes')} ms, render ${ms('render')} ms) over ${runs.length} ${counted}`);
}

// Page helpers: a document of n cubes and their meshes, made before the clock starts.
function installBench() {
  const nextTask = () => new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve();
    channel.port2.postMessage(null);
  });
  const nextFrame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  // Main-thread time spent inside the view's own work since the last `take`, by kind.
  const spent = { meshes: 0, render: 0 };
  const timed = (owner, name, kind) => {
    const original = owner[name];
    owner[name] = function () {
      const start = performance.now();
      try {
        return original.apply(this, arguments);
      } finally {
        spent[kind] += performance.now() - start;
      }
    };
  };
  timed(QUVO3D.threem, 'addCSGObject', 'meshes');
  timed(QUVO3D.threem._depth, 'applyIfPending', 'meshes');
  timed(QUVO3D.threem.getRenderer(), 'render', 'render');
  const take = () => {
    const taken = { ...spent };
    spent.meshes = spent.render = 0;
    return taken;
  };
  const columns = 32;
  const spacing = 6;
  const prepare = (count, mode) => {
    const vids = Array.from({ length: count }, (_, i) => 'm' + i);
    QUVO3D.tabs.tab1 = { file: { name: 'Bench', objects: vids.map((vid) => ({ vid, type: 'cube' })) } };
    QUVO3D.threem.clear();
    QUVO3D.threem.setRenderMode(mode);
    QUVO3D.threem.setDepthOrder(vids);
    const meshes = vids.map((vid, i) => {
      const centre = [(i % columns) * spacing, Math.floor(i / columns) * spacing, 2.5];
      const radius = i % 4 === 0 ? 4.5 : 2.5;
      return THREE.CSG.fromCSG(CSG.cube({ center: centre, radius }).setColor([0.2 + (i % 7) / 10, 0.5, 0.8, 1]));
    });
    return { vids, meshes };
  };
  window.bench = {
    async arrivals(count, mode, perMesh) {
      const { vids, meshes } = prepare(count, mode);
      await nextFrame();
      take();
      const start = performance.now();
      for (let i = 0; i < count; i++) {
        await nextTask();
        QUVO3D.threem.addCSGObject(vids[i], meshes[i], 1);
        if (perMesh) QUVO3D.threem._depth.applyIfPending();
      }
      await nextFrame();
      if (QUVO3D.threem.getObjectMap().size !== count) throw new Error('not every mesh arrived');
      return { wall: performance.now() - start, ...take() };
    },
    async orbit(count, mode, frames) {
      const { vids, meshes } = prepare(count, mode);
      vids.forEach((vid, i) => QUVO3D.threem.addCSGObject(vid, meshes[i], 1));
      const middle = (columns * spacing) / 2;
      const view = QUVO3D.threem._view;
      view.controls.target.set(middle, 0, middle);
      QUVO3D.threem.getCamera().position.set(-60, 220, -60);
      view.autoRotateStep = 0.01;
      QUVO3D.threem.startCameraAutoRotate();
      for (let i = 0; i < 5; i++) await nextFrame();
      const times = [];
      let last = await nextFrame();
      take();
      for (let i = 0; i < frames; i++) {
        const now = await nextFrame();
        times.push({ wall: now - last, ...take() });
        last = now;
      }
      QUVO3D.threem.stopCameraAutoRotate();
      return times;
    },
    // Shows `count` objects from above and returns the client positions of `samples` of them; each
    // click's time from its arrival at the view to the panel's call lands in `pickTimes`.
    async pickSetup(count, mode, samples) {
      const { vids, meshes } = prepare(count, mode);
      vids.forEach((vid, i) => QUVO3D.threem.addCSGObject(vid, meshes[i], 1));
      const middle = (columns * spacing) / 2;
      const rows = Math.ceil(count / columns) * spacing;
      const view = QUVO3D.threem._view;
      QUVO3D.threem.stopCameraAutoRotate();
      view.controls.target.set(rows / 2, 0, middle);
      view.camera.position.set(rows / 2, 260, middle + 1);
      view.controls.update();
      for (let i = 0; i < 5; i++) await nextFrame();
      const canvas = QUVO3D.threem.getRenderer().domElement;
      window.pickTimes = [];
      let clickedAt = 0;
      canvas.addEventListener('click', () => { clickedAt = performance.now(); }, { capture: true });
      QUVO3D.panel = QUVO3D.panel || {};
      QUVO3D.panel.selectobject = () => window.pickTimes.push(performance.now() - clickedAt);
      const rect = canvas.getBoundingClientRect();
      const positions = [];
      for (let k = 0; k < samples; k++) {
        const i = Math.floor((k + 0.5) * count / samples);
        const world = new THREE.Box3().setFromObject(QUVO3D.threem.getObject(vids[i])).getCenter(new THREE.Vector3()).project(view.camera);
        positions.push({ x: rect.left + (world.x + 1) / 2 * rect.width, y: rect.top + (1 - world.y) / 2 * rect.height });
      }
      return positions;
    },
  };
}

const session = await openBrowser();
try {
  const page = await session.newPage();
  await leaveOutStartupViews(page);
  await page.goto(session.url + 'index.html');
  await page.waitForFunction(() => window.QUVO3D && QUVO3D.threem && QUVO3D.threem.getScene() && QUVO3D.threem.isMatcapReady());
  await page.evaluate(installBench);
  const size = await page.evaluate(() => [QUVO3D.threem.getContainer().clientWidth, QUVO3D.threem.getContainer().clientHeight]);
  console.log(`view ${size[0]} × ${size[1]} CSS pixels`);

  for (const mode of ['matcapauto', 'standard']) {
    for (const [count, runs] of [[200, 5], [1000, 3]]) {
      const times = [];
      for (let run = 0; run < runs; run++) times.push(await page.evaluate(([c, m]) => bench.arrivals(c, m, false), [count, mode]));
      report(`${mode}: first to last of ${count} arriving meshes`, times);
    }
    for (const [count, runs] of [[200, 3], [1000, 1]]) {
      const times = [];
      for (let run = 0; run < runs; run++) times.push(await page.evaluate(([c, m]) => bench.arrivals(c, m, true), [count, mode]));
      report(`${mode}: the same with offsets applied after every mesh, ${count} meshes`, times);
    }
    const frames = await page.evaluate((m) => bench.orbit(1000, m, 90), mode);
    report(`${mode}: frame time while orbiting 1000 objects`, frames, 'frames');
    const positions = await page.evaluate((m) => bench.pickSetup(1000, m, 30), mode);
    for (const { x, y } of positions) {
      await page.mouse.click(x, y);
      await page.waitForTimeout(30);
    }
    const picks = await page.evaluate(() => window.pickTimes);
    reportTimes(`${mode}: click to selection among 1000 objects (${picks.length} of ${positions.length} clicks picked)`, picks);
  }
  if (page.errors.length > 0) console.log('page errors:', page.errors.join('\n'));
} finally {
  await session.close();
}
