// The processor time an idle page costs with the built-in template shown, as a share of one core:
//
//   Chromium   the browser's processes (browser, renderer, GPU with its software GL), after the
//              template's views have arrived, the camera's fit has flown and the view has settled
//   desktop    the program (build/quvo3d) with its web, network and helper processes under Xvfb,
//              a while after the template showed
//
// Start-up turns the camera about the model, an animation that is drawn on every frame; the user
// stops it with a click on the view, and so does the bench before it measures.
//
// Each measures the processes' user and system time (from /proc) over a quiet spell of
// `SPELL_MS`, three spells in a row, and prints the median; the goal is under 5 % of one core.
import fs from 'node:fs';
import path from 'node:path';
import { openBrowser } from '../tests/support/browser.mjs';
import { DesktopUser, PROGRAM, startDisplay, waitFor, xInput } from '../tests/support/desktop.mjs';
import { medianOf } from './timing.mjs';

const SPELLS = 3;
const SPELL_MS = 5000;
// How long the desktop program gets to start and show the template before the spells.
const DESKTOP_SETTLE_MS = 30000;
const TICKS_PER_SECOND = 100;

// The process and all its descendants, by the parent ids in /proc; `withoutRoot` leaves the
// process itself out.
function processTree(rootPid, withoutRoot = false) {
  const parents = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(path.join('/proc', name, 'stat'), 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(name), Number(fields[1]));
    } catch (error) {
      // The process ended meanwhile.
    }
  }
  const tree = new Set([rootPid]);
  for (let grown = true; grown;) {
    grown = false;
    for (const [pid, parent] of parents) {
      if (!tree.has(pid) && tree.has(parent)) {
        tree.add(pid);
        grown = true;
      }
    }
  }
  if (withoutRoot) tree.delete(rootPid);
  return tree;
}

// User and system ticks of the processes, by pid.
function ticksOf(pids) {
  const ticks = new Map();
  for (const pid of pids) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      ticks.set(pid, Number(fields[11]) + Number(fields[12]));
    } catch (error) {
      // Ended.
    }
  }
  return ticks;
}

// The tree's processor time over one spell in percent of one core; processes that start or end
// within the spell count with what they used while both readings saw them.
async function spellShare(rootPid, withoutRoot) {
  const before = ticksOf(processTree(rootPid, withoutRoot));
  const start = Date.now();
  await new Promise((resolve) => setTimeout(resolve, SPELL_MS));
  const after = ticksOf(processTree(rootPid, withoutRoot));
  const elapsed = (Date.now() - start) / 1000;
  let used = 0;
  for (const [pid, ticks] of after) if (before.has(pid)) used += ticks - before.get(pid);
  return (100 * used) / TICKS_PER_SECOND / elapsed;
}

async function shares(rootPid, withoutRoot = false) {
  const list = [];
  for (let spell = 0; spell < SPELLS; spell++) list.push(await spellShare(rootPid, withoutRoot));
  return list;
}

function report(side, list) {
  const median = medianOf(list);
  console.log(`${side}: median ${median.toFixed(1)} % of one core over ${list.length} spells of ${SPELL_MS / 1000} s ` +
    `(${list.map((share) => share.toFixed(1)).join(', ')}), ${median < 5 ? 'within' : 'over'} the goal of 5 %`);
}

async function chromiumShares() {
  const session = await openBrowser();
  try {
    const page = await session.newPage({ cameraTurns: true });
    await page.goto(session.url + 'index.html');
    await page.waitForFunction(() => {
      const queue = window.QUVO3D && QUVO3D.async && QUVO3D.async.viewQueue;
      const view = window.QUVO3D && QUVO3D.threem && QUVO3D.threem._view;
      return window.QUVO3Daddons && QUVO3Daddons.CSG_maniquvoinapp && QUVO3Daddons.CSG_maniquvoinapp.status === 'ready' &&
        queue && queue.inFlight.size === 0 && queue.pending.size === 0 && view && view.meshes.size > 0 &&
        !QUVO3D.threem._autoFit.isArmed() && !view.fly.active;
    }, null, { timeout: 120000, polling: 100 });
    const view = await page.locator('#three-container canvas').boundingBox();
    await page.mouse.click(view.x + 40, view.y + view.height - 40);
    // The last damping and the flight's end.
    await page.waitForTimeout(2000);
    // The browser's processes are this process's children.
    return await shares(process.pid, true);
  } finally {
    await session.close();
  }
}

async function desktopShares() {
  const display = await startDisplay();
  const user = new DesktopUser();
  const program = user.launch(PROGRAM, [], { display: display.display });
  try {
    await display.screenshot(path.join(user.root, 'started.png'));
    await new Promise((resolve) => setTimeout(resolve, DESKTOP_SETTLE_MS));
    const input = xInput(display.display);
    const [window] = await waitFor(() => input.windows().then((ids) => (ids.length > 0 ? ids : null)), { what: 'the program\'s window' });
    // Low in the view's left part, clear of the panel on the right.
    await input.click(await input.origin(window), { x: 40, y: 700 });
    await new Promise((resolve) => setTimeout(resolve, 2000));
    if (program.child.exitCode !== null) throw new Error('the program ended early: ' + program.stderr);
    return await shares(program.child.pid);
  } finally {
    await program.stop();
    user.remove();
    await display.close();
  }
}

report('Chromium: the idle page with the template', await chromiumShares());
report('desktop: the idle program with the template', await desktopShares());
