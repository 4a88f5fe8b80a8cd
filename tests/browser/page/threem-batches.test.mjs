// The 3D view draws its objects in batches, in Chromium on SwiftShader, asserted on scene state and
// the renderer's own counts (WebGL pixels there are slow and fuzzy): a frame draws thousands of
// objects from either road (the page's own meshes and the engine's) with a few draw calls and each
// object's triangles exactly once; see-through meshes are drawn by themselves while they are few.
// In a project opened through the page, with the mouse and the keyboard: a click picks the object
// under the pointer and its highlight is drawn on its own triangles only; the eye of a row hides
// only that object; a dragged object leaves its batch while it follows the pointer and comes back
// where it was dropped; a typed colour, a deleted object and every render mode show in the batches.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { leaveOutStartupViews, openBrowser, waitForStart } from '../../support/browser.mjs';
import { objectOf, projectOf, openProject, row, storedObject } from '../panel/panel-page.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

// Page helpers: the renderer's counts of the last frame, a fresh frame, the batches in the scene and
// what they hold of one object.
function installProbe() {
  const view = QUVO3D.threem._view;
  const renderer = QUVO3D.threem.getRenderer();
  const render = renderer.render;
  const probe = (window.probe = { renders: 0, last: null });
  // Only a drawing on the screen is a frame of the view: the view also draws into textures of its own.
  renderer.render = function () {
    const onScreen = renderer.getRenderTarget() === null;
    const outcome = render.apply(this, arguments);
    if (!onScreen) return outcome;
    probe.renders++;
    probe.last = { calls: renderer.info.render.calls, triangles: renderer.info.render.triangles };
    return outcome;
  };
  probe.draw = () => new Promise((resolve) => {
    const start = probe.renders;
    QUVO3D.threem.requestRender();
    const wait = () => (probe.renders > start ? resolve(probe.last) : requestAnimationFrame(wait));
    requestAnimationFrame(wait);
  });
  const ground = () => [view.ground.grid, view.ground.frame, view.ground.plate];
  // Meshes of the scene that are neither an object's own mesh nor the ground.
  probe.batches = () => view.scene.children.filter((child) => child.isMesh && !child.userData.uid && !ground().includes(child));
  probe.alone = (vid) => QUVO3D.threem.getObject(vid).layers.test(view.camera.layers);
  probe.ownTriangles = (vid) => {
    const geometry = QUVO3D.threem.getObject(vid).geometry;
    return (geometry.index ? geometry.index.count : geometry.getAttribute('position').count) / 3;
  };
  probe.boxOf = (vid) => {
    const box = new THREE.Box3().setFromObject(QUVO3D.threem.getObject(vid));
    return [box.min.toArray(), box.max.toArray()];
  };
  // The batches' triangles whose middle lies in the world box, with the looks and the colours of
  // the batches they are in.
  probe.inBox = ([min, max]) => {
    const box = new THREE.Box3(new THREE.Vector3(...min), new THREE.Vector3(...max)).expandByScalar(0.01);
    const middle = new THREE.Vector3();
    const corner = new THREE.Vector3();
    const seen = { triangles: 0, looks: new Set(), colors: new Set() };
    for (const batch of probe.batches()) {
      batch.updateMatrixWorld();
      const positions = batch.geometry.getAttribute('position');
      const colors = batch.geometry.getAttribute('color');
      const material = batch.material;
      const drawn = Math.min(positions.count, batch.geometry.drawRange.count);
      for (let first = 0; first < drawn; first += 3) {
        middle.set(0, 0, 0);
        for (let k = 0; k < 3; k++) middle.add(corner.fromBufferAttribute(positions, first + k));
        middle.divideScalar(3).applyMatrix4(batch.matrixWorld);
        if (!box.containsPoint(middle)) continue;
        seen.triangles++;
        seen.looks.add(material.type + (material.wireframe ? ' wireframe' : '') + (material.emissive ? ' emissive ' + material.emissive.getHex().toString(16) : ''));
        if (colors) seen.colors.add([0, 1, 2].map((c) => colors.array[3 * first + c].toFixed(3)).join(' '));
      }
    }
    return { triangles: seen.triangles, looks: [...seen.looks], colors: [...seen.colors] };
  };
  probe.of = (vid) => probe.inBox(probe.boxOf(vid));
}

test('a frame draws thousands of objects of either road with a few draw calls, each object once', async () => {
  const page = await session.newPage();
  await leaveOutStartupViews(page);
  await page.goto(session.url + 'index.html#autorotate=0');
  await waitForStart(page);
  await page.waitForFunction(() => QUVO3D.threem.getRenderer() && QUVO3D.engineResults);
  await page.evaluate(installProbe);
  const seen = await page.evaluate(async () => {
    // A cube of the page's own road (indexed, vertex colours) and one as the engine's decoded mesh
    // comes (flat, one colour).
    const pageCube = (x, y) => THREE.CSG.fromCSG(CSG.cube({ center: [x, y, 2], radius: 2 }).setColor([0.2, 0.6, 0.86, 1]));
    const engineCube = (x, y) => {
      const corners = [];
      for (let i = 0; i < 8; i++) corners.push(x + (i & 1 ? 2 : -2), y + (i & 2 ? 2 : -2), i & 4 ? 4 : 0);
      const faces = [0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4, 2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5];
      return { numTri: 12, numProp: 3, vertProperties: new Float32Array(corners), triVerts: new Uint32Array(faces) };
    };
    const objects = [];
    for (let i = 0; i < 3000; i++) objects.push({ vid: 'p' + i, type: 'cube', color: { color: '#3498dbff' } }, { vid: 'e' + i, type: 'cube', color: { color: '#e67e22ff' } });
    objects.push({ vid: 'glass1', type: 'cube' }, { vid: 'glass2', type: 'cube' });
    const file = { name: 'Viele', objects };
    QUVO3D.tabs.tab1.file = file;
    QUVO3D.threem.clear();
    // High above the whole field, so that nothing is culled.
    const view = QUVO3D.threem._view;
    view.camera.position.set(590, 2500, 300.01);
    view.controls.target.set(590, 0, 300);
    view.controls.update();
    const empty = await probe.draw();
    const add = (from, to) => {
      for (let i = from; i < to; i++) {
        const x = (i % 100) * 6;
        const y = Math.floor(i / 100) * 6;
        QUVO3D.threem.addCSGObject('p' + i, pageCube(x, y), 1);
        QUVO3D.engineResults.deliverView(engineCube(x, y + 1000), file, 'e' + i);
      }
    };
    add(0, 40);
    const few = await probe.draw();
    add(40, 3000);
    const many = await probe.draw();
    const registered = QUVO3D.threem.getObjectMap().size;
    const drawnAlone = [...QUVO3D.threem.getObjectMap().keys()].filter(probe.alone).length;
    // Two see-through cubes are drawn by themselves (sorted back to front), not in a batch.
    QUVO3D.threem.addCSGObject('glass1', pageCube(-20, 0), 0.5);
    QUVO3D.threem.addCSGObject('glass2', pageCube(-30, 0), 0.5);
    await probe.draw();
    return {
      empty, few, many, registered, drawnAlone,
      glass: ['glass1', 'glass2'].map((vid) => [probe.alone(vid), probe.of(vid).triangles]),
    };
  });
  assert.equal(seen.registered, 6000);
  assert.equal(seen.drawnAlone, 0, 'no object is drawn by itself');
  assert.equal(seen.few.triangles - seen.empty.triangles, 80 * 12);
  assert.equal(seen.many.triangles - seen.empty.triangles, 6000 * 12, 'every object drawn, each once');
  const callsOf = (frame) => frame.calls - seen.empty.calls;
  assert.ok(callsOf(seen.many) <= 2 * callsOf(seen.few), `${callsOf(seen.many)} draw calls for 6,000 objects, ${callsOf(seen.few)} for 80`);
  assert.deepEqual(seen.glass, [[true, 0], [true, 0]]);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

// A project of cubes in a grid, 20 mm apart, seen from above; opened through the page, its views
// made by the page's own generation.
const SIDE = 5;
const cubeAt = (i, j) => objectOf('cube', `vid${i}${j}`, { name: `Würfel ${i}${j}`, size: { x: 10, y: 10, z: 10, offset: 0 }, move: { x: 20 * i, y: 20 * j, z: 0 } });
const GRID = [];
for (let i = 0; i < SIDE; i++) for (let j = 0; j < SIDE; j++) GRID.push(cubeAt(i, j));

async function openGrid() {
  const page = await openProject(session, projectOf(GRID), { viewport: { width: 1000, height: 700 } });
  await page.evaluate((vids) => vids.forEach((vid) => QUVO3D.async.requestView(QUVO3D.tabs.tab1.file, vid, 32)), GRID.map((cube) => cube.vid));
  await page.waitForFunction((count) => QUVO3D.threem.getObjectMap().size === count, GRID.length, { timeout: 120000 });
  await page.evaluate(installProbe);
  await page.evaluate(() => {
    const view = QUVO3D.threem._view;
    QUVO3D.threem.stopCameraAutoRotate();
    view.fly.active = false;
    view.controls.enableDamping = false;
    view.camera.position.set(40, 160, 40.01);
    view.controls.target.set(40, 0, 40);
    view.controls.update();
    view.controls.enableDamping = true;
  });
  await page.evaluate(() => probe.draw());
  // The client position of a model point.
  page.screenOf = (model) => page.evaluate(([x, y, z]) => {
    const view = QUVO3D.threem._view;
    view.camera.updateMatrixWorld();
    const projected = new THREE.Vector3(y, z, x).project(view.camera);
    const rect = QUVO3D.threem.getRenderer().domElement.getBoundingClientRect();
    return { x: rect.left + (projected.x + 1) / 2 * rect.width, y: rect.top + (1 - projected.y) / 2 * rect.height };
  }, model);
  // The middle of an object's top face in model coordinates.
  page.topOf = (vid) => page.evaluate((id) => {
    const box = new THREE.Box3().setFromObject(QUVO3D.threem.getObject(id));
    const centre = box.getCenter(new THREE.Vector3());
    return [centre.z, centre.x, box.max.y];
  }, vid);
  page.clickOn = async (vid) => {
    const at = await page.screenOf(await page.topOf(vid));
    await page.mouse.click(at.x, at.y);
  };
  return page;
}

test('in a batched scene a click picks the object under the pointer, whose highlight is drawn on its triangles only', async () => {
  const page = await openGrid();
  await page.locator('#bottombar a[onclick*="toggleOptMenu"]').click();
  await page.locator('#opt-render-mode').selectOption('standard');
  await page.keyboard.press('Escape');
  const picks = [];
  for (const vid of ['vid00', 'vid23', 'vid41']) {
    await page.clickOn(vid);
    await page.evaluate(() => probe.draw());
    picks.push(await page.evaluate((picked) => ({
      selected: QUVO3D.threem._view.selectedVid,
      activeRow: document.querySelector('#elementList .item.active').dataset.vid,
      picked: probe.of(picked).looks,
      neighbour: probe.of(picked === 'vid00' ? 'vid01' : 'vid00').looks,
      drawn: probe.of(picked).triangles === probe.ownTriangles(picked),
    }), vid));
  }
  assert.deepEqual(picks, ['vid00', 'vid23', 'vid41'].map((vid) => ({
    selected: vid, activeRow: vid, picked: ['MeshStandardMaterial emissive 333333'], neighbour: ['MeshStandardMaterial emissive 0'], drawn: true,
  })));
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the eye hides one object of a batch, a drag takes it out while it moves, and colours, deletes and render modes reach the batches', async () => {
  const page = await openGrid();
  const total = async () => (await page.evaluate(() => probe.draw())).triangles;
  const of = (vid) => page.evaluate((id) => probe.of(id), vid);
  const all = await total();
  const one = (await of('vid11')).triangles;

  // Hidden by its eye: its triangles leave the batches, nothing else does; a click there picks nothing.
  await row(page, 'vid11').locator('.head .visibility-icon').click();
  const hidden = await page.evaluate(() => probe.draw().then(() => ({ gone: probe.inBox(probe.boxOf('vid11')).triangles, neighbour: probe.of('vid12').triangles })));
  assert.deepEqual(hidden, { gone: 0, neighbour: one });
  assert.equal(await total(), all - one);
  const hiddenTop = await page.topOf('vid11');
  await page.clickOn('vid12');
  const place = await page.screenOf(hiddenTop);
  await page.mouse.click(place.x, place.y);
  assert.equal(await page.evaluate(() => QUVO3D.threem._view.selectedVid), null, 'a hidden object is not picked');
  await row(page, 'vid11').locator('.head .visibility-icon').click();
  assert.equal(await total(), all);

  // A Ctrl drag: the dragged mesh is drawn by itself and its batch no longer holds it; after the
  // drop its new view is batched at the new place.
  // Moved by 10 mm along both model axes, into the gap between four cubes.
  const start = await page.evaluate(() => probe.boxOf('vid22'));
  const top = await page.topOf('vid22');
  const from = await page.screenOf(top);
  const to = await page.screenOf([top[0] + 10, top[1] + 10, top[2]]);
  await page.keyboard.down('Control');
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move((from.x + to.x) / 2, (from.y + to.y) / 2, { steps: 3 });
  const during = await page.evaluate((box) => probe.draw().then(() => ({ alone: probe.alone('vid22'), left: probe.inBox(box).triangles })), start);
  await page.mouse.move(to.x, to.y, { steps: 3 });
  await page.mouse.up();
  await page.keyboard.up('Control');
  assert.deepEqual(during, { alone: true, left: 0 });
  const moved = (await storedObject(page, 'vid22')).move;
  assert.ok(Math.abs(moved.x - 50) < 1 && Math.abs(moved.y - 50) < 1, JSON.stringify(moved));
  await page.waitForFunction((x) => {
    const mesh = QUVO3D.threem.getObject('vid22');
    return mesh.position.lengthSq() === 0 && Math.abs(new THREE.Box3().setFromObject(mesh).getCenter(new THREE.Vector3()).z - x) < 1;
  }, top[0] + 10, { timeout: 60000 });
  const after = await page.evaluate((box) => probe.draw().then(() => ({ alone: probe.alone('vid22'), atStart: probe.inBox(box).triangles, atEnd: probe.of('vid22').triangles })), start);
  assert.deepEqual(after, { alone: false, atStart: 0, atEnd: one });

  // A colour chosen on the hue slider of the row's colour: the batch shows the object's new
  // colours, the neighbours keep theirs.
  const neighbourColors = (await of('vid33')).colors;
  const ownColor = () => page.evaluate(() => {
    const own = QUVO3D.threem.getObject('vid32').geometry.getAttribute('color').array;
    return [0, 1, 2].map((c) => own[c].toFixed(3)).join(' ');
  });
  const oldColor = await ownColor();
  await row(page, 'vid32').locator('.head .color-icon').click();
  const hue = await row(page, 'vid32').locator('.subpanel[data-sub="color"] #hue').boundingBox();
  await page.mouse.click(hue.x + hue.width * 0.7, hue.y + hue.height / 2);
  await page.waitForFunction((old) => {
    const own = QUVO3D.threem.getObject('vid32').geometry.getAttribute('color').array;
    return [0, 1, 2].map((c) => own[c].toFixed(3)).join(' ') !== old;
  }, oldColor, { timeout: 60000 });
  await page.evaluate(() => probe.draw());
  assert.deepEqual((await of('vid32')).colors, [await ownColor()]);
  assert.deepEqual((await of('vid33')).colors, neighbourColors);

  // Deleted by its row's action: its triangles leave the batches.
  const deletedBox = await page.evaluate(() => probe.boxOf('vid44'));
  await row(page, 'vid44').locator('.head .title').click();
  await row(page, 'vid44').locator('.icon-row .i-btn[data-sub="X"]').click();
  const remove = row(page, 'vid44').locator('.x-action-buttons .x-action-btn.delete-btn');
  await remove.click();
  await remove.click();
  await page.waitForFunction(() => !QUVO3D.threem.getObject('vid44'));
  assert.equal(await page.evaluate((box) => probe.draw().then(() => probe.inBox(box).triangles), deletedBox), 0);
  assert.equal(await total(), all - one);

  // Every render mode, chosen in the options menu, is the batches' look, and every object stays drawn.
  await page.locator('#bottombar a[onclick*="toggleOptMenu"]').click();
  const modes = {};
  for (const mode of ['standard', 'matcap', 'matcaplight', 'wireframe', 'matcapauto']) {
    await page.locator('#opt-render-mode').selectOption(mode);
    modes[mode] = await page.evaluate(() => probe.draw().then(() => {
      const own = QUVO3D.threem.getObject('vid00').material;
      return { look: probe.of('vid00').looks, own: own.type + (own.wireframe ? ' wireframe' : ''), triangles: probe.of('vid00').triangles };
    }));
  }
  for (const [mode, seen] of Object.entries(modes)) {
    assert.equal(seen.look.length, 1, mode);
    assert.equal(seen.look[0].replace(/ emissive \w+$/, ''), seen.own, mode);
    assert.equal(seen.triangles, one, mode);
  }
  assert.equal(modes.wireframe.own, 'MeshBasicMaterial wireframe');
  assert.deepEqual(page.errors, []);
  await page.close();
});
