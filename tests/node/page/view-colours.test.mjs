// An object's colour text looks the same in the 3D view whichever road built its mesh: the page's
// own (the evaluator paints the solid, the generation queue hands it over with its opacity) and the
// geometry engine addon's (a decoded engine mesh, coloured by the object's colour text, or by its
// vertex colours where the engine was asked for them). Each row is run through both roads, and
// what the view receives must agree: the colour it shows and the opacity.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openQueue } from './generation-harness.mjs';
import { openAddonWindow } from '../engineaddon/addon-window.mjs';

const WHITE = 0xffffff;
const RED = 0xff0000;

// [colour text, the colour shown, opacity]; `member` rows colour a union over a red cube.
const ROWS = [
  { text: '#f00', color: RED, opacity: 1 },
  { text: '#ff0000', color: RED, opacity: 1 },
  { text: '#FF0000', color: RED, opacity: 1 },
  { text: 'ff0000', color: RED, opacity: 1 },
  { text: '#abc', color: 0xaabbcc, opacity: 1 },
  { text: '#3498db80', color: 0x3498db, opacity: 128 / 255 },
  { text: '#ff000001', color: RED, opacity: 1 / 255 },
  // Colour names are no colour texts, nor are other lengths: opaque white, as on the page road.
  { text: 'blue', color: WHITE, opacity: 1 },
  { text: '#abcd', color: WHITE, opacity: 1 },
  { text: '#12345', color: WHITE, opacity: 1 },
  { text: 'zz0000ff', color: WHITE, opacity: 1 },
  { text: '', color: WHITE, opacity: 1 },
  // A see-through union shows its member's own colour, fully.
  { text: '#00000000', member: true, color: RED, opacity: 1 },
  { text: '#0000ff00', member: true, color: RED, opacity: 1 },
];

function documentFor(row) {
  const color = { color: row.text };
  if (!row.member) return { objects: [{ vid: 'x', type: 'cube', size: { x: 1, y: 1, z: 1 }, color }] };
  return {
    objects: [
      { vid: 'm', type: 'cube', size: { x: 1, y: 1, z: 1 }, color: { color: '#ff0000' } },
      { vid: 'x', type: 'union', baseObjects: ['m'], color },
    ],
  };
}

const byte = (fraction) => Math.round(fraction * 255);
const hex = (r, g, b) => (byte(r) << 16) | (byte(g) << 8) | byte(b);

// The page road: evaluated in the page, delivered by the queue; the solid's polygons carry the colour
// that becomes the mesh's vertex colours.
async function pageRoad(t, row) {
  const page = await openQueue(t, { workerFacility: false });
  const doc = page.open(documentFor(row));
  page.Q.async.requestView(doc, 'x');
  await page.run();
  const [shown] = page.shown;
  const painted = shown.solid.polygons[0].shared.color;
  return { color: painted ? hex(painted[0], painted[1], painted[2]) : null, opacity: shown.opacity };
}

// A triangle as the engine gives it, with the red of the member as vertex colours when the view
// asks for them.
function engineMesh(withColors) {
  const corners = [[0, 0, 0], [10, 0, 0], [0, 10, 0]];
  const properties = corners.flatMap((p) => (withColors ? [...p, 1, 0, 0] : p));
  return { numTri: 1, numProp: withColors ? 6 : 3, vertProperties: new Float32Array(properties), triVerts: new Uint32Array([0, 1, 2]), flipWinding: false };
}

const engineWindow = openAddonWindow({ start: false });

// The engine road: the request decides whether the engine paints vertex colours, the results
// deliver the mesh to the view.
async function engineRoad(row) {
  const window = await engineWindow;
  const { engineRequests, engineResults, enginePreprocess } = window.QUVO3D;
  const documentValue = window.JSON.parse(JSON.stringify(documentFor(row)));
  const working = enginePreprocess.preprocessDocument(documentValue);
  const withColors = engineRequests.wantsColors({ document: working }, 'x');
  window.calls.shown.length = 0;
  engineResults.deliverView(engineMesh(withColors), working, 'x');
  const [{ meshes, opacity }] = window.calls.shown;
  const colors = meshes.colorMesh.geometry.getAttribute('color');
  const color = colors ? hex(colors.getX(0), colors.getY(0), colors.getZ(0)) : meshes.colorMesh.material.color.getHex();
  return { color, opacity };
}

test('a colour text gives the same view colour and opacity on the page road and the engine road', async (t) => {
  for (const row of ROWS) {
    await t.test(JSON.stringify(row.text) + (row.member ? ' over a coloured member' : ''), async (t) => {
      const expected = { color: row.color, opacity: row.opacity };
      assert.deepEqual(await pageRoad(t, row), expected, 'page road');
      assert.deepEqual(await engineRoad(row), expected, 'engine road');
    });
  }
});

test('the preview and accent colours are read as colour texts, their alpha left aside', async () => {
  const { colorText } = (await engineWindow).QUVO3D;
  const cases = [['#0071e3', 0x0071e3], [' #0affad7d ', 0x0affad], ['3498DB', 0x3498db], ['#fff', WHITE], ['#f00', RED],
    ['#ff0000zz', RED], ['rgb(0, 113, 227)', null], ['#abcd', null], ['', null], [undefined, null]];
  for (const [text, expected] of cases) assert.equal(colorText.rgb(text), expected, String(text));
});
