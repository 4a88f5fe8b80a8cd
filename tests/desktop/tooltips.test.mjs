// Tooltips in the desktop program under Xvfb, an X server without a compositing window manager: a
// pointer resting on a control with a title shows the toolkit's tooltip over the panel; once the
// pointer has moved on and the tooltip is gone, the screen where it stood shows the page again,
// pixel for pixel as before, while the page is idle (the camera stands still, nothing else
// repaints it).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { testOutputPath } from '../support/page.mjs';
import { PROBE_PROGRAM, waitFor, xInput, desktopSession, mainPageReport, cubesInARow } from '../support/desktop.mjs';

const run = promisify(execFile);
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The visible windows of a line's height: the tooltips (x.windows() leaves them out).
async function tooltipWindows(x) {
  const out = await x.xdotool('search', '--onlyvisible', '--name', '.').catch(() => '');
  const found = [];
  for (const id of out.split('\n').filter(Boolean)) {
    const geometry = await x.xdotool('getwindowgeometry', '--shell', id).catch(() => '');
    const value = (name) => Number(new RegExp(`^${name}=(-?\\d+)$`, 'm').exec(geometry)?.[1]);
    if (value('HEIGHT') < 80) found.push({ x: value('X'), y: value('Y'), width: value('WIDTH'), height: value('HEIGHT') });
  }
  return found;
}

// The pixels of a screen rectangle as raw RGB bytes.
async function pixels(file, box) {
  const { stdout } = await run('convert', [file, '-crop', `${box.width}x${box.height}+${box.x}+${box.y}`, '+repage', '-depth', '8', 'rgb:-'],
    { encoding: 'buffer', maxBuffer: 1 << 24 });
  return stdout;
}

test('a tooltip that has gone leaves the page as it was on the screen', async (t) => {
  const { display, user, launch } = await desktopSession(t);
  const x = xInput(display.display);
  const cubes = cubesInARow(['Erster', 'Zweiter', 'Dritter', 'Vierter']);
  const project = user.writeFile('werk.zarni', JSON.stringify({ name: 'Werk', objects: cubes }));
  launch(PROBE_PROGRAM, [project], { display: display.display });
  await mainPageReport(user, 1, (view) => view.places.newRowTitle, 'the newest row');
  const [mainWindow] = await x.windows();
  const origin = await x.origin(mainWindow);
  // A click into the view's corner stops the camera's turning: from then on the page draws nothing
  // by itself.
  const rest = { x: 40, y: 120 };
  await x.click(origin, rest);
  await pause(2000);
  const title = (await mainPageReport(user, 1, (view) => view.places.newRowTitle, 'the newest row')).view.places.newRowTitle;
  const before = testOutputPath('tooltip-before.png');
  await display.screenshot(before);

  // The name's tooltip stands over the rows below it; the pointer then goes back to the view.
  await x.xdotool('mousemove', String(origin.x + title.x), String(origin.y + title.y));
  const [tooltip] = await waitFor(async () => {
    const found = await tooltipWindows(x);
    return found.length > 0 ? found : null;
  }, { timeout: 20000, what: 'the tooltip of the row\'s name' });
  await x.xdotool('mousemove', String(origin.x + rest.x), String(origin.y + rest.y));
  await waitFor(async () => (await tooltipWindows(x)).length === 0, { timeout: 20000, what: 'the tooltip to go' });
  await pause(1500);
  const after = testOutputPath('tooltip-after.png');
  await display.screenshot(after);

  const [was, is] = [await pixels(before, tooltip), await pixels(after, tooltip)];
  let differing = 0;
  for (let i = 0; i < was.length; i++) if (Math.abs(was[i] - is[i]) > 8) differing++;
  assert.equal(differing, 0, `the place of the tooltip (${JSON.stringify(tooltip)}) shows the page again`);
});
