// Medians of the 2D editor in Chromium for one flat outline of 1k, 10k and 100k sides: from the
// outline's arrival to the painted canvas (fit, and building the canvas path the outline keeps), a
// repaint from the kept path, and a
// drag frame (a pointer move of a Ctrl drag with guide snapping, its row fields and the repaint).
// Each figure also per 1k sides, which stays flat while the work grows linearly. Every timed part
// ends by reading a canvas pixel, so the browser has rasterised what was drawn.
//
// The outline stands in for the generation queue's answer (a polygon of the given side count), so
// only the editor's own work is timed.
import { openIndexPage, waitForStart } from '../tests/support/browser.mjs';
import { medianOf } from './timing.mjs';

const SIDE_COUNTS = [1000, 10000, 100000];
const RUNS = 9;

// A drawing of `sides` sides as rings of 100 sides in a square grid, as a perforated plate, a text
// or an SVG drawing gives many small loops. The editor's load of it paints at once; `loadPaints`
// collects the time from the answer to the painted canvas.
function installOutline(sides) {
  const RING_SIDES = 100;
  const rings = sides / RING_SIDES;
  const perRow = Math.ceil(Math.sqrt(rings));
  let all = [];
  for (let ring = 0; ring < rings; ring++) {
    const cx = (ring % perRow) * 4;
    const cy = Math.floor(ring / perRow) * 4;
    const points = [];
    for (let i = 0; i < RING_SIDES; i++) {
      const angle = (2 * Math.PI * i) / RING_SIDES;
      points.push([cx + Math.cos(angle) * 1.8, cy + Math.sin(angle) * 1.8]);
    }
    all = all.concat(CAG.fromPoints(points).sides);
  }
  const outline = CAG.fromSides(all);
  const item = JSON.parse(JSON.stringify(QUVO3D.locale.getDefaultForType('circle')));
  item.vid = 'vidBenchOutline';
  const span = perRow * 4;
  const file = { vid: 'vidBenchDoc', fileformat: 'quvo3d', name: 'Bench', objects: [item], attachments: [],
    guides: [{ axis: 'x', pos: span + 3 }, { axis: 'y', pos: -5 }, { axis: 'x', pos: -7 }] };
  QUVO3D.tabs.tab1.file = file;
  const canvas = document.getElementById('editor2d-canvas');
  window.loadPaints = [];
  QUVO3D.async.generateCAGs = (documentValue, vids, resolution, callback) => {
    const start = performance.now();
    callback([{ vid: item.vid, cag: outline }]);
    canvas.getContext('2d').getImageData(0, 0, 1, 1);
    window.loadPaints.push(performance.now() - start);
  };
  QUVO3D.editor2d.close();
  return file;
}

async function figures(page, sides) {
  return page.evaluate(async ({ sides, runs }) => {
    const file = window.installBenchOutline(sides);
    const canvas = document.getElementById('editor2d-canvas');
    const settle = () => canvas.getContext('2d').getImageData(0, 0, 1, 1);
    const state = QUVO3D.editor2d._state;
    const repaints = [];
    const frames = [];
    for (let run = 0; run < runs; run++) {
      QUVO3D.editor2d.close();
      QUVO3D.editor2d.open(file, null);
      await new Promise((resolve) => { const wait = () => (state.loading || state.reloadTimer ? setTimeout(wait, 5) : resolve()); wait(); });
      const start = performance.now();
      QUVO3D.editor2d.redraw();
      settle();
      repaints.push(performance.now() - start);
    }
    const rect = canvas.getBoundingClientRect();
    const centre = { x: rect.left + state.view.originX, y: rect.top + state.view.originY };
    const mouse = (type, dx, dy) => canvas.dispatchEvent(new MouseEvent(type, { bubbles: true, ctrlKey: true, button: 0, clientX: centre.x + dx, clientY: centre.y + dy }));
    mouse('mousedown', 0, 0);
    for (let i = 1; i <= runs; i++) {
      const start = performance.now();
      mouse('mousemove', i * 3, i * 2);
      settle();
      frames.push(performance.now() - start);
    }
    mouse('mouseleave', runs * 3, runs * 2);
    return { loadPaints: window.loadPaints, repaints, frames };
  }, { sides, runs: RUNS });
}

const { session, page } = await openIndexPage();
try {
  await waitForStart(page);
  await page.evaluate(`window.installBenchOutline = ${installOutline.toString()};`);
  for (const sides of SIDE_COUNTS) {
    const { loadPaints, repaints, frames } = await figures(page, sides);
    const line = (name, times) => {
      const median = medianOf(times);
      return `${name} ${median.toFixed(2)} ms (${((median * 1000) / sides).toFixed(3)} ms per 1k sides)`;
    };
    console.log(`2D editor, ${sides} sides over ${RUNS} runs: ${line('load to first paint', loadPaints)}; ${line('repaint', repaints)}; ${line('drag frame', frames)}`);
  }
} finally {
  await session.close();
}
