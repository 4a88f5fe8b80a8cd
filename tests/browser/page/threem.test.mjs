// The 3D view in Chromium on SwiftShader, asserted on scene state (WebGL pixels there are slow and
// fuzzy): the material class per render mode and the standard material while an image matcap
// loads or after it failed, disposal of replaced and removed meshes, the drop rules, the axis
// mapping, the depth offsets applied before a frame, the loop's animations and pause, the fragment
// appliers and setters, the camera's silent stop, and the themes, with a screenshot of a fixture
// scene in each theme kept with the test output.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { leaveOutStartupViews, openBrowser, waitForStart } from '../../support/browser.mjs';
import { testOutputPath } from '../../support/page.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

// Holds back the matcap images until the test releases them (with their own data or another).
function holdMatcapImages() {
  const source = Object.getOwnPropertyDescriptor(HTMLImageElement.prototype, 'src');
  window.heldImages = [];
  Object.defineProperty(HTMLImageElement.prototype, 'src', {
    configurable: true,
    get() { return source.get.call(this); },
    set(value) {
      const matcaps = window.QUVO3D && QUVO3D.threem && QUVO3D.threem._matcapImages;
      if (matcaps && Object.values(matcaps).includes(value) && !this.released) window.heldImages.push([this, value]);
      else source.set.call(this, value);
    },
  });
  window.releaseImage = (index, replacement) => {
    const [image, value] = window.heldImages[index];
    image.released = true;
    source.set.call(image, replacement === undefined ? value : replacement);
  };
}

// Page helpers: a fixture document, meshes of CSG solids as the generation queue makes them, and a
// plain description of a mesh's materials.
function installFixtures() {
  const materials = (mesh) => (Array.isArray(mesh.material) ? mesh.material : [mesh.material]);
  window.fixture = {
    open(vids) {
      QUVO3D.tabs.tab1.file = { name: 'Fixture', objects: vids.map((vid) => ({ vid, type: 'cube' })) };
      QUVO3D.threem.clear();
    },
    cube(center, size = 2, color = [0.2, 0.6, 0.86, 1]) {
      return THREE.CSG.fromCSG(CSG.cube({ center, radius: size / 2 }).setColor(color));
    },
    // Two boxes side by side, one opaque and one half transparent: two opacity groups.
    twoGroups() {
      const opaque = CSG.cube({ center: [0, 0, 0], radius: 1 }).setColor([1, 0, 0, 1]);
      const glass = CSG.cube({ center: [4, 0, 0], radius: 1 }).setColor([0, 0, 1, 0.5]);
      return THREE.CSG.fromCSG(opaque.union(glass));
    },
    materials,
    describe(mesh) {
      return materials(mesh).map((m) => ({
        type: m.type,
        matcap: m.matcap ? m.matcap.image.constructor.name : null,
        vertexColors: m.vertexColors,
        wireframe: !!m.wireframe,
        color: m.color.getHex(),
        opacity: m.opacity,
        transparent: m.transparent,
      }));
    },
    frames: (count = 2) => new Promise((resolve) => {
      const step = (left) => (left === 0 ? resolve() : requestAnimationFrame(() => step(left - 1)));
      step(count);
    }),
    until: async (check, what) => {
      const deadline = Date.now() + 10000;
      while (!check()) {
        if (Date.now() > deadline) throw new Error('timed out waiting for ' + what);
        await new Promise((resolve) => setTimeout(resolve, 10));
      }
    },
  };
}

async function openView({ fragment = '', holdImages = false, cameraTurns = false } = {}) {
  const page = await session.newPage({ cameraTurns });
  page.said = [];
  page.on('console', (message) => page.said.push(`${message.type()}: ${message.text()}`));
  await leaveOutStartupViews(page);
  if (holdImages) await page.addInitScript(holdMatcapImages);
  await page.goto(session.url + 'index.html' + fragment);
  await waitForStart(page);
  // The start theme depends on the hour; the fixtures' colours are those of the light theme.
  await page.evaluate(() => QUVO3D.ui.applyTheme('light'));
  await page.evaluate(installFixtures);
  return page;
}

test('each render mode builds its material; a mesh with two opacity groups gets one material per group', async () => {
  const page = await openView();
  const seen = await page.evaluate(async () => {
    await fixture.until(() => QUVO3D.threem.isMatcapReady(), 'the matcap image');
    await fixture.frames(2);
    fixture.open(['one', 'two']);
    QUVO3D.threem.addCSGObject('one', fixture.cube([0, 0, 0], 2, [0.2, 0.6, 0.86, 1]), 0.5);
    QUVO3D.threem.addCSGObject('two', fixture.twoGroups(), 1);
    const modes = {};
    for (const mode of ['matcapauto', 'matcap', 'matcaplight', 'standard', 'wireframe', 'shiny']) {
      QUVO3D.threem.setRenderMode(mode);
      modes[mode] = { one: fixture.describe(QUVO3D.threem.getObject('one')), two: fixture.describe(QUVO3D.threem.getObject('two')), hash: location.hash };
    }
    return { modes, current: QUVO3D.threem.getRenderMode(), matcap: QUVO3D.threem.getMatcapTexture().image.width };
  });
  const one = (type, matcap, extra = {}) => [{ type, matcap, vertexColors: true, wireframe: false, color: 0xffffff, opacity: 0.5, transparent: true, ...extra }];
  const two = (type, matcap, extra = {}) => [1, 0.5].map((opacity) => ({ type, matcap, vertexColors: true, wireframe: false, color: 0xffffff, opacity, transparent: opacity < 1, ...extra }));
  const expected = {
    matcapauto: ['MeshMatcapMaterial', 'HTMLCanvasElement'],
    matcap: ['MeshMatcapMaterial', 'HTMLImageElement'],
    matcaplight: ['MeshMatcapMaterial', 'HTMLImageElement'],
    standard: ['MeshStandardMaterial', null],
    wireframe: ['MeshBasicMaterial', null, { vertexColors: false, wireframe: true }],
    shiny: ['MeshStandardMaterial', null],
  };
  for (const [mode, [type, matcap, extra]] of Object.entries(expected)) {
    assert.deepEqual(seen.modes[mode].one, one(type, matcap, extra), mode);
    assert.deepEqual(seen.modes[mode].two, two(type, matcap, extra), mode);
    assert.equal(seen.modes[mode].hash, '#rendermode=' + mode);
  }
  assert.equal(seen.current, 'shiny');
  assert.equal(seen.matcap, 64);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('an image matcap mode shows the standard material until its image has loaded, and for good when it fails', async () => {
  const page = await openView({ holdImages: true });
  const seen = await page.evaluate(async () => {
    fixture.open(['a']);
    QUVO3D.threem.addCSGObject('a', fixture.cube([0, 0, 0]), 1);
    const type = () => QUVO3D.threem.getObject('a').material.type;
    QUVO3D.threem.setRenderMode('matcap');
    const waiting = { type: type(), ready: QUVO3D.threem.isMatcapReady(), held: window.heldImages.length };
    window.releaseImage(0);
    await fixture.until(() => QUVO3D.threem.isMatcapReady(), 'the matcap image');
    const loaded = type();
    QUVO3D.threem.setRenderMode('matcaplight');
    const lightWaiting = type();
    window.releaseImage(1, 'data:image/png;base64,AAAA');
    await fixture.until(() => window.heldImages[1][0].complete, 'the broken image');
    await fixture.frames(2);
    return { waiting, loaded, lightWaiting, lightFailed: type(), matcapStillReady: QUVO3D.threem.isMatcapReady() };
  });
  assert.deepEqual(seen, {
    waiting: { type: 'MeshStandardMaterial', ready: false, held: 2 },
    loaded: 'MeshMatcapMaterial',
    lightWaiting: 'MeshStandardMaterial',
    lightFailed: 'MeshStandardMaterial',
    matcapStillReady: true,
  });
  assert.deepEqual(page.errors, ['Failed to load Light MatCap image from base64']);
  await page.context().close();
});

test('a replaced mesh is disposed with its materials, and so is every mesh that is removed or cleared', async () => {
  const page = await openView();
  const seen = await page.evaluate(() => {
    const disposed = [];
    const watch = (name, meshes) => {
      meshes.colorMesh.geometry.addEventListener('dispose', () => disposed.push(name + ' geometry'));
      fixture.materials(meshes.colorMesh).forEach((m, i) => m.addEventListener('dispose', () => disposed.push(name + ' incoming ' + i)));
      return meshes;
    };
    const watchShown = (name, mesh) => fixture.materials(mesh).forEach((m, i) => m.addEventListener('dispose', () => disposed.push(name + ' shown ' + i)));
    const inScene = (vid) => QUVO3D.threem.getScene().children.filter((child) => child.userData.uid === vid).length;
    const steps = {};
    fixture.open(['a', 'b', 'c']);
    QUVO3D.threem.addCSGObject('a', watch('first', fixture.cube([0, 0, 0])), 1);
    steps.installed = disposed.splice(0);
    const first = QUVO3D.threem.getObject('a');
    watchShown('first', first);
    QUVO3D.threem.addCSGObject('a', watch('second', fixture.cube([0, 0, 0])), 1);
    steps.replaced = disposed.splice(0);
    steps.once = [inScene('a'), QUVO3D.threem.getObject('a') !== first, QUVO3D.threem.getObjectMap().size];
    QUVO3D.threem.addCSGObject('b', fixture.twoGroups(), 1);
    watchShown('groups', QUVO3D.threem.getObject('b'));
    QUVO3D.threem.getObject('b').geometry.addEventListener('dispose', () => disposed.push('groups geometry'));
    QUVO3D.threem.removeObject('b');
    QUVO3D.threem.removeObject('nothing');
    steps.removed = disposed.splice(0);
    steps.afterRemove = [inScene('b'), QUVO3D.threem.getObject('b'), QUVO3D.threem.getObjectMap().size];
    QUVO3D.threem.addCSGObject('c', fixture.cube([9, 0, 0]), 1);
    ['a', 'c'].forEach((vid) => watchShown(vid, QUVO3D.threem.getObject(vid)));
    QUVO3D.threem.addCSGObject('a', {}, 1);
    steps.emptyRecord = [disposed.splice(0), QUVO3D.threem.getObject('a'), inScene('a')];
    QUVO3D.threem.clear();
    steps.cleared = [disposed.splice(0), QUVO3D.threem.getObjectMap().size, inScene('c')];
    return steps;
  });
  assert.deepEqual(seen.installed, ['first incoming 0'], 'the incoming material gives way to the view material');
  assert.deepEqual(seen.replaced, ['first geometry', 'first shown 0', 'second incoming 0']);
  assert.deepEqual(seen.once, [1, true, 1]);
  assert.deepEqual(seen.removed, ['groups geometry', 'groups shown 0', 'groups shown 1']);
  assert.deepEqual(seen.afterRemove, [0, undefined, 1]);
  assert.deepEqual(seen.emptyRecord, [['second geometry', 'a shown 0'], undefined, 0], 'a record without a colour mesh leaves the vid without a mesh');
  assert.deepEqual(seen.cleared, [['c shown 0'], 0, 0]);
  await page.context().close();
});

test('results for dead and foreign vids are dropped; the preview needs no object and shows its colour washed', async () => {
  const page = await openView();
  const seen = await page.evaluate(() => {
    fixture.open(['kept', 'deleted']);
    const vids = () => [...QUVO3D.threem.getObjectMap().keys()];
    QUVO3D.threem.markDead('deleted');
    QUVO3D.threem.markDead('');
    QUVO3D.threem.addCSGObject('deleted', fixture.cube([0, 0, 0]), 1);
    QUVO3D.threem.addCSGObject('elsewhere', fixture.cube([0, 0, 0]), 1);
    QUVO3D.threem.addCSGObject('kept', fixture.cube([0, 0, 0]), 1);
    const dropped = vids();
    const preview = fixture.cube([0, 0, 0]);
    preview.colorMesh.userData.previewColor = '#3498db80';
    QUVO3D.threem.addCSGObject('_preview_', preview, 1);
    const shown = fixture.describe(QUVO3D.threem.getObject('_preview_'))[0];
    QUVO3D.threem.setRenderMode('standard');
    const rebuilt = fixture.describe(QUVO3D.threem.getObject('_preview_'))[0];
    QUVO3D.threem.clear();
    QUVO3D.threem.addCSGObject('deleted', fixture.cube([0, 0, 0]), 1);
    // Another tab's document is not the current one.
    QUVO3D.tabs.tab2 = { file: { objects: [{ vid: 'other' }] } };
    QUVO3D.threem.addCSGObject('other', fixture.cube([0, 0, 0]), 1);
    QUVO3D.currentCtx = { ...QUVO3D.currentCtx, tabid: 'tab2' };
    QUVO3D.threem.addCSGObject('other', fixture.cube([0, 0, 0]), 1);
    QUVO3D.currentCtx = { ...QUVO3D.currentCtx, tabid: 'tab1' };
    return { dropped, shown: [shown.color, shown.vertexColors], rebuilt: [rebuilt.color, rebuilt.vertexColors], afterClear: vids() };
  });
  assert.deepEqual(seen.dropped, ['kept']);
  assert.deepEqual(seen.shown, [0x59a5d9, false], 'the first six digits, washed for the light theme');
  assert.deepEqual(seen.rebuilt, [0xffffff, true], 'a rebuild shows the mesh\'s own colours');
  assert.deepEqual(seen.afterClear, ['deleted', 'other'], 'clear forgets the dead; each result is checked against the current tab');
  await page.context().close();
});

test('a model point (x, y, z) is shown at world (y, z, x)', async () => {
  const page = await openView();
  const seen = await page.evaluate(() => {
    const cases = { east: [10, 0, 0], north: [0, 10, 0], up: [0, 0, 10], mixed: [1, 2, 3] };
    fixture.open(Object.keys(cases));
    return Object.fromEntries(Object.entries(cases).map(([vid, point]) => {
      QUVO3D.threem.addCSGObject(vid, fixture.cube(point, 0.5), 1);
      const mesh = QUVO3D.threem.getObject(vid);
      const centre = new THREE.Box3().setFromObject(mesh).getCenter(new THREE.Vector3());
      return [vid, { centre: centre.toArray().map((v) => Math.round(v * 1000) / 1000 + 0), rotation: [mesh.rotation.x, mesh.rotation.y, mesh.rotation.z, mesh.rotation.order] }];
    }));
  });
  const turn = [-Math.PI / 2, 0, -Math.PI / 2, 'XYZ'];
  assert.deepEqual(seen, {
    east: { centre: [0, 0, 10], rotation: turn },
    north: { centre: [10, 0, 0], rotation: turn },
    up: { centre: [0, 10, 0], rotation: turn },
    mixed: { centre: [2, 3, 1], rotation: turn },
  });
  await page.context().close();
});

test('depth offsets of overlapping meshes are applied before the next frame, the priority object in front', async () => {
  const page = await openView();
  const seen = await page.evaluate(async () => {
    fixture.open(['A', 'B', 'C', 'far']);
    const offsets = (vids = ['A', 'B', 'C', 'far']) => Object.fromEntries(vids.map((vid) => {
      const mesh = QUVO3D.threem.getObject(vid);
      const material = fixture.materials(mesh)[0];
      return [vid, [material.polygonOffset, material.polygonOffsetUnits, mesh.renderOrder]];
    }));
    QUVO3D.threem.setDepthOrder(['A', 'B', 'C', 'far']);
    QUVO3D.threem.addCSGObject('C', fixture.cube([3, 0, 0], 4), 1);
    QUVO3D.threem.addCSGObject('B', fixture.cube([1.5, 0, 0], 4), 1);
    QUVO3D.threem.addCSGObject('A', fixture.cube([0, 0, 0], 4), 1);
    QUVO3D.threem.addCSGObject('far', fixture.cube([40, 0, 0], 4), 1);
    const beforeFrame = offsets();
    await fixture.frames(2);
    const ordered = offsets();
    QUVO3D.threem.setObjectPriority('B');
    await fixture.frames(2);
    const priority = offsets();
    QUVO3D.threem.setRenderMode('standard');
    await fixture.frames(2);
    const afterRebuild = offsets();
    QUVO3D.threem.removeObject('B');
    await fixture.frames(2);
    return { beforeFrame, ordered, priority, afterRebuild, afterRemove: offsets(['A', 'C', 'far']), priorityVid: QUVO3D.threem._view.priorityVid };
  });
  const off = [false, 0, 0];
  assert.deepEqual(seen.beforeFrame, { A: off, B: off, C: off, far: off });
  assert.deepEqual(seen.ordered, { A: off, B: [true, -8, 0], C: [true, -16, 0], far: off });
  assert.deepEqual(seen.priority, { A: off, B: [true, -32, 1], C: [true, -16, 0], far: off });
  assert.deepEqual(seen.afterRebuild, seen.priority, 'rebuilt materials get their offsets again');
  assert.deepEqual(seen.afterRemove, { A: off, C: [true, -8, 0], far: off });
  assert.equal(seen.priorityVid, null, 'removing the priority object clears the priority');
  await page.context().close();
});

test('the loop eases the focus and fly animations to their ends, and does nothing while paused', async () => {
  const page = await openView();
  const seen = await page.evaluate(async () => {
    const view = QUVO3D.threem._view;
    QUVO3D.threem.stopCameraAutoRotate();
    let clock = 10000;
    view.now = () => clock;
    const round = (vector) => vector.toArray().map((v) => Math.round(v * 1000) / 1000 + 0);
    const steps = {};
    view.focus = { active: true, start: new THREE.Vector3(0, 0, 0), end: new THREE.Vector3(8, 0, 0), startTime: clock - 250, duration: 500 };
    // Set from outside the view's own starters, so the test asks for the drawing itself.
    QUVO3D.threem.requestRender();
    await fixture.frames(1);
    steps.halfway = [round(view.controls.target), view.focus.active];
    clock += 250;
    await fixture.frames(1);
    steps.focused = [round(view.controls.target), view.focus.active];
    const from = view.camera.position.clone();
    view.fly = { active: true, startPos: from, endPos: new THREE.Vector3(0, 80, -80), startTarget: new THREE.Vector3(8, 0, 0),
      endTarget: new THREE.Vector3(0, 5, 0), startTime: clock, duration: 1500 };
    QUVO3D.threem.pause();
    clock += 5000;
    await fixture.frames(3);
    steps.paused = [round(view.camera.position).join() === round(from).join(), view.fly.active];
    QUVO3D.threem.resume();
    await fixture.frames(2);
    steps.flown = [round(view.camera.position), round(view.controls.target), view.fly.active];
    return steps;
  });
  // Eased: 1 − (1 − 0.5)³ = 0.875 of the way at half the time.
  assert.deepEqual(seen, { halfway: [[7, 0, 0], true], focused: [[8, 0, 0], false], paused: [true, true], flown: [[0, 80, -80], [0, 5, 0], false] });
  await page.context().close();
});

test('the fragment appliers at start-up: fragment in, state and fragment out', async (t) => {
  const cases = [
    { name: 'every key set', fragment: '#rendermode=wireframe&lights=spherical&grid=0&autorotate=0&rotationspeed=10',
      state: { mode: 'wireframe', lights: { mode: 'spherical', speed: 0.005 }, ground: [false, false, false], rotating: false, step: 0.0025,
        selects: ['wireframe', 'spherical', '10'], button: 'Start' },
      hash: '#rendermode=wireframe&lights=spherical&grid=0&autorotate=0&rotationspeed=10' },
    { name: 'grid and rotation switched on', fragment: '#grid=1&autorotate=1&rotationspeed=0',
      state: { mode: 'matcapauto', lights: { mode: 'circular', speed: 0.005 }, ground: [true, true, true], rotating: true, step: 0,
        // The speed select offers 3, 6 and 10 only, so it shows nothing for 0.
        selects: ['matcapauto', 'circular', ''], button: 'Stop' },
      hash: '#grid=1&autorotate=1&rotationspeed=0' },
    { name: 'values outside the accepted sets', fragment: '#rendermode=shiny&lights=disco&grid=maybe&autorotate=yes&rotationspeed=11',
      state: { mode: 'matcapauto', lights: { mode: 'circular', speed: 0.005 }, ground: [true, true, true], rotating: true, step: 0.000625,
        selects: ['matcapauto', 'circular', '6'], button: 'Stop' },
      hash: '#rendermode=shiny&lights=disco&grid=maybe&autorotate=yes&rotationspeed=11' },
    { name: 'no keys', fragment: '',
      state: { mode: 'matcapauto', lights: { mode: 'circular', speed: 0.005 }, ground: [true, true, true], rotating: true, step: 0.000625,
        selects: ['matcapauto', 'circular', '6'], button: 'Stop' },
      hash: '' },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const page = await openView({ fragment: c.fragment, cameraTurns: true });
      const seen = await page.evaluate(() => {
        const view = QUVO3D.threem._view;
        const value = (id) => document.getElementById(id).value;
        return {
          state: {
            mode: QUVO3D.threem.getRenderMode(), lights: QUVO3D.threem.getLightRotation(),
            ground: ['grid', 'frame', 'plate'].map((part) => view.ground[part].visible), rotating: view.autoRotating,
            step: Math.round(view.autoRotateStep * 1e7) / 1e7,
            selects: [value('opt-render-mode'), value('opt-light-rotation'), value('opt-camera-rotate-speed')],
            button: document.getElementById('opt-camera-rotate-btn').textContent,
          },
          hash: location.hash,
        };
      });
      assert.deepEqual(seen, { state: c.state, hash: c.hash });
      assert.deepEqual(page.errors, []);
      await page.context().close();
    });
  }
});

test('the setters write their fragment keys; lights stop where they are and go on from the same phase', async () => {
  // Lights turn only where they show: on a model in a lit render mode.
  const page = await openView({ fragment: '#theme=gray&rendermode=standard', cameraTurns: true });
  const seen = await page.evaluate(async () => {
    const view = QUVO3D.threem._view;
    const light = () => view.lights.rotating[0].position.toArray().map((v) => Math.round(v * 1e6) / 1e6);
    const steps = {};
    fixture.open(['lit']);
    QUVO3D.threem.addCSGObject('lit', fixture.cube([0, 0, 0]), 1);
    QUVO3D.threem.setLightRotation('off');
    const stoppedAt = [light(), view.lightRotation.phase];
    await fixture.frames(3);
    steps.off = { still: JSON.stringify(light()) === JSON.stringify(stoppedAt[0]) && view.lightRotation.phase === stoppedAt[1], hash: location.hash };
    QUVO3D.threem.setLightRotation('', 0.01);
    const phase = view.lightRotation.phase;
    await fixture.frames(1);
    steps.circular = { rotation: QUVO3D.threem.getLightRotation(), continued: view.lightRotation.phase > phase && view.lightRotation.phase - phase < 0.05, hash: location.hash };
    QUVO3D.threem.toggleGrid();
    steps.gridOff = [view.ground.plate.visible, location.hash];
    QUVO3D.threem.showGrid();
    steps.gridOn = [view.ground.grid.visible, location.hash];
    QUVO3D.threem.setCameraRotationSpeed('3');
    QUVO3D.threem.setCameraRotationSpeed('fast');
    steps.speed = [Math.round(view.autoRotateStep * 1e6) / 1e6, location.hash];
    const rotatingAtStart = view.autoRotating;
    QUVO3D.threem.toggleCameraAutoRotate();
    steps.toggled = [rotatingAtStart, view.autoRotating, view.controls.enabled, document.getElementById('opt-camera-rotate-btn').textContent, location.hash];
    QUVO3D.threem.setCameraAutoRotate(true);
    steps.labelOnly = [view.autoRotating, document.getElementById('opt-camera-rotate-btn').textContent, location.hash];
    return steps;
  });
  assert.deepEqual(seen.off, { still: true, hash: '#theme=gray&rendermode=standard&lights=off' });
  assert.deepEqual(seen.circular, { rotation: { mode: 'circular', speed: 0.01 }, continued: true, hash: '#theme=gray&rendermode=standard&lights=circular' });
  assert.deepEqual(seen.gridOff, [false, '#theme=gray&rendermode=standard&lights=circular&grid=0']);
  assert.deepEqual(seen.gridOn, [true, '#theme=gray&rendermode=standard&lights=circular&grid=1']);
  assert.deepEqual(seen.speed, [0.00075, '#theme=gray&rendermode=standard&lights=circular&grid=1&rotationspeed=3']);
  assert.deepEqual(seen.toggled, [true, false, true, 'Start', '#theme=gray&rendermode=standard&lights=circular&grid=1&rotationspeed=3&autorotate=0']);
  assert.deepEqual(seen.labelOnly, [false, 'Stop', '#theme=gray&rendermode=standard&lights=circular&grid=1&rotationspeed=3&autorotate=1']);
  await page.context().close();
});

test('a click on the view stops the rotation silently; a container without size is left alone', async () => {
  const page = await openView({ fragment: '#autorotate=1' });
  const canvas = await page.$('#three-container canvas');
  const box = await canvas.boundingBox();
  await page.mouse.click(box.x + 20, box.y + box.height - 20);
  const seen = await page.evaluate(() => {
    const view = QUVO3D.threem._view;
    const clicked = [view.autoRotating, view.controls.enabled, document.getElementById('opt-camera-rotate-btn').textContent, location.hash];
    const aspect = view.camera.aspect;
    const container = QUVO3D.threem.getContainer();
    container.style.display = 'none';
    QUVO3D.threem.handleResize();
    const hidden = view.camera.aspect === aspect;
    container.style.display = '';
    container.style.width = '400px';
    container.style.height = '300px';
    QUVO3D.threem.handleResize();
    const canvas = QUVO3D.threem.getRenderer().domElement;
    return { clicked, hidden, resized: [view.camera.aspect, canvas.style.width, canvas.style.height] };
  });
  assert.deepEqual(seen, { clicked: [false, true, 'Stop', '#autorotate=1'], hidden: true, resized: [400 / 300, '400px', '300px'] });
  await page.context().close();
});

test('themes recolour background, ground, lights and models (screenshots kept with the test output)', async (t) => {
  const page = await openView();
  await page.evaluate(async () => {
    QUVO3D.threem.stopCameraAutoRotate();
    QUVO3D.threem.setLightRotation('off');
    const solids = {
      plate: CSG.cube({ center: [0, 0, 1], radius: [30, 20, 1] }).setColor([0.98, 0.75, 0.64, 1]),
      tower: CSG.cylinder({ start: [15, 5, 2], end: [15, 5, 30], radius: 5, resolution: 32 }).setColor([0.56, 0.27, 0.68, 1]),
      ball: CSG.sphere({ center: [-10, -5, 10], radius: 8, resolution: 24 }).setColor([0.2, 0.8, 0.45, 1]),
      glass: CSG.cube({ center: [-15, 10, 8], radius: 6 }).setColor([0.2, 0.6, 0.86, 0.5]),
      dark: CSG.cube({ center: [10, -12, 5], radius: 3 }).setColor([0.1, 0.1, 0.12, 1]),
    };
    fixture.open(Object.keys(solids));
    for (const [vid, solid] of Object.entries(solids)) QUVO3D.threem.addCSGObject(vid, THREE.CSG.fromCSG(solid), vid === 'glass' ? 0.5 : 1);
    QUVO3D.threem.getCamera().position.set(-45, 55, -35);
    QUVO3D.threem._view.controls.target.set(0, 5, 0);
    await fixture.frames(3);
  });
  const cases = [
    { theme: 'light', bodyClass: '', background: 0xffffff, grid: [0x2d5f00, 0.5], frame: [0x2d5f00, 0.3], plate: 0xe0e0e0, ground: 0x2a2a30, tint: [0.75, [0.19706, 0.20098, 0.2049]] },
    { theme: 'gray', bodyClass: 'gray-mode', background: 0xe8e8ea, grid: [0xbcbcc0, 0.35], frame: [0xa0a0a4, 0.45], plate: 0xd4d4d6, ground: 0x3a3a42, tint: [0.5, [0.39412, 0.40196, 0.4098]] },
    { theme: 'dark', bodyClass: 'dark-mode', background: 'gradient', grid: [0x0071e3, 0.9], frame: [0x0071e3, 0.9], plate: 0x000000, ground: 0x1a1a20, tint: [0.75, [0.16471, 0.16961, 0.17745]] },
  ];
  for (const c of cases) {
    await t.test(c.theme, async () => {
      const seen = await page.evaluate(async (c) => {
        document.body.className = c.bodyClass;
        QUVO3D.threem.setThemeColors(c.theme);
        await fixture.frames(3);
        const view = QUVO3D.threem._view;
        const scene = QUVO3D.threem.getScene();
        const mesh = QUVO3D.threem.getObject('plate');
        const colors = mesh.geometry.getAttribute('color');
        const original = mesh.userData.originalVertexColors;
        const tinted = [0, 1, 2].every((i) => Math.abs(colors.array[i] - (original[i] * c.tint[0] + c.tint[1][i])) < 1e-6);
        const { grid, frame, plate } = view.ground;
        return {
          background: scene.background.isTexture ? (scene.background.image.width === 2 && scene.background.image.height === 256 ? 'gradient' : 'texture') : scene.background.getHex(),
          grid: [grid.material.color.getHex(), grid.material.opacity],
          frame: [frame.material.color.getHex(), frame.material.opacity],
          plate: plate.material.color.getHex(),
          plateLook: [plate.material.opacity, plate.material.metalness, plate.material.roughness],
          ground: view.lights.hemisphere.groundColor.getHex(),
          sky: view.lights.hemisphere.color.getHex(),
          tinted,
          matcap: fixture.describe(mesh)[0].matcap,
        };
      }, c);
      assert.deepEqual(seen, {
        background: c.background, grid: c.grid, frame: c.frame, plate: c.plate, plateLook: [0.15, 0.1, 0.9],
        ground: c.ground, sky: 0xffffff, tinted: true, matcap: 'HTMLCanvasElement',
      });
      await page.screenshot({ path: testOutputPath(`threem-theme-${c.theme}.png`) });
    });
  }
  const accent = await page.evaluate(() => {
    document.documentElement.style.setProperty('--ui-accent', '#ff8800cc');
    QUVO3D.threem.setThemeColors('dark');
    const dark = QUVO3D.threem._view.ground.grid.material.color.getHex();
    QUVO3D.threem.setThemeColors('sepia');
    return [dark, QUVO3D.threem._view.theme, QUVO3D.threem._view.ground.grid.material.color.getHex()];
  });
  assert.deepEqual(accent, [0xff8800, 'light', 0x2d5f00], 'the dark grid follows the root accent; unknown themes are light');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
