// Helpers of the 2D editor's browser tests: opening a flat object's row so that the editor shows it
// with its outlines loaded, the editor's view transform for turning world millimetres into canvas
// pixels, integer pixels whose world coordinate meets a condition (the mouse moves in whole
// pixels), and pixel probes of the editor's canvas.
import { row } from '../panel/panel-page.mjs';

export const state = (page) => page.evaluate(() => {
  const s = QUVO3D.editor2d._state;
  return { open: s.open, loading: s.loading, view: { ...s.view }, width: s.width, height: s.height, selectedVid: s.selectedVid, outlines: [...s.outlines.keys()] };
});

export async function waitForOutlines(page, vids) {
  await page.waitForFunction((wanted) => {
    const s = QUVO3D.editor2d._state;
    return s.open && !s.loading && !s.reloadTimer && wanted.every((vid) => s.outlines.has(vid));
  }, vids);
}

// Clicks the object's row and waits until the editor shows the given outlines.
export async function openInEditor(page, vid, outlines = [vid]) {
  await row(page, vid).locator('.head .title').click();
  await waitForOutlines(page, outlines);
  return state(page);
}

export const toScreen = (view, x, y) => ({ x: x * view.scale + view.originX, y: view.originY - y * view.scale });
export const toWorld = (view, x, y) => ({ x: (x - view.originX) / view.scale, y: (view.originY - y) / view.scale });

// The first whole pixel column (axis "x") or row ("y") from `start` on whose world coordinate passes
// `test`; the mouse's positions are whole CSS pixels.
export function pixelWhere(view, axis, start, test) {
  for (let pixel = Math.round(start), n = 0; n < 2000; pixel++, n++) {
    const world = axis === 'x' ? (pixel - view.originX) / view.scale : (view.originY - pixel) / view.scale;
    if (test(world)) return { pixel, world };
  }
  throw new Error(`no pixel along ${axis} from ${start}`);
}

// The canvas's RGBA at a CSS pixel.
export function pixelAt(page, x, y) {
  return page.evaluate(({ x, y }) => {
    const canvas = document.getElementById('editor2d-canvas');
    const ratio = canvas.width / canvas.getBoundingClientRect().width;
    return Array.from(canvas.getContext('2d').getImageData(Math.floor(x * ratio), Math.floor(y * ratio), 1, 1).data);
  }, { x, y });
}

export const canvasVisible = (page) => page.evaluate(() => ({
  canvas: document.getElementById('editor2d-canvas').style.display,
  view: document.getElementById('three-container').style.display,
}));
