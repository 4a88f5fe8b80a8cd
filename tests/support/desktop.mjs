// Desktop tests: the program under an X server of the test's own, in a home and runtime folder of the
// test's own. `startDisplay` starts Xvfb on a display number that the server picks itself
// (-displayfd), so tests running side by side never share one. `DesktopUser` holds the folders and
// launches the program there; the probe build's pages report what they see into probe files in
// the application's cache folder (tests/desktop/probe/probe.js).
import { spawn, execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import assert from 'node:assert/strict';
import { REPO_DIR } from './page.mjs';

export const BUILD_DIR = process.env.QUVO_BUILD_DIR || path.join(REPO_DIR, 'build');
export const PROGRAM = path.join(BUILD_DIR, 'quvo3d');
export const PROBE_PROGRAM = path.join(BUILD_DIR, 'test-tools', 'quvo3d-probe');
const X11_WINDOW = path.join(BUILD_DIR, 'test-tools', 'x11-window');
// The names the toolkit gives a window of the program that has no title of its own, and the height
// below which such a window is a tooltip.
const PROGRAM_NAMES = [path.basename(PROGRAM), path.basename(PROBE_PROGRAM)];
const TOOLTIP_HEIGHT = 80;
export const IDENTIFIER = JSON.parse(fs.readFileSync(path.join(REPO_DIR, 'app-context.json'), 'utf8')).identifier;

// Polls `probe` until it returns a value that is not undefined, false or null.
export async function waitFor(probe, { timeout = 120000, interval = 100, what = 'the condition' } = {}) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await probe();
    if (value !== undefined && value !== false && value !== null) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, interval));
  }
}

export async function startDisplay() {
  const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1440x900x24', '-nolisten', 'tcp', '-noreset'], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  });
  let log = '';
  server.stderr.on('data', (chunk) => (log += chunk));
  const number = await new Promise((resolve, reject) => {
    let text = '';
    server.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(text.trim());
    });
    server.on('exit', (code) => reject(new Error(`Xvfb ended with ${code}: ${log}`)));
  });
  const run = promisify(execFile);
  return {
    display: `:${number}`,
    // A screenshot of the whole screen, taken once something more than a plain background shows
    // (a page paints a moment after it has loaded).
    async screenshot(file) {
      await waitFor(async () => {
        await run('import', ['-display', `:${number}`, '-window', 'root', file]);
        const { stdout } = await run('convert', [file, '-format', '%k', 'info:']);
        return Number(stdout) > 16;
      }, { timeout: 20000, interval: 250, what: 'the screen to show more than a background' });
    },
    async close() {
      server.kill();
      await new Promise((resolve) => server.once('exit', resolve));
    },
  };
}

// A launched program: its output so far, and its end.
class Launched {
  constructor(child) {
    this.child = child;
    this.stdout = '';
    this.stderr = '';
    child.stdout.on('data', (chunk) => (this.stdout += chunk));
    child.stderr.on('data', (chunk) => (this.stderr += chunk));
    this.exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  }
  // Ends the program as the desktop session would, and waits for it.
  async stop() {
    if (this.child.exitCode === null && this.child.signalCode === null) this.child.kill('SIGTERM');
    return this.exited;
  }
}

export class DesktopUser {
  constructor() {
    this.root = fs.mkdtempSync(path.join(os.tmpdir(), 'quvo3d-desktop-'));
    this.home = path.join(this.root, 'home');
    this.runtime = path.join(this.root, 'run');
    fs.mkdirSync(this.home);
    fs.mkdirSync(this.runtime, { mode: 0o700 });
    this.cacheDir = path.join(this.home, '.cache', IDENTIFIER);
  }

  // The environment of a launch: this user's folders, the display if any, nothing of the caller's
  // desktop session.
  env(display) {
    const env = { ...process.env, HOME: this.home, XDG_RUNTIME_DIR: this.runtime, NO_AT_BRIDGE: '1' };
    for (const name of ['DISPLAY', 'WAYLAND_DISPLAY', 'XDG_CACHE_HOME', 'XDG_DATA_HOME', 'XDG_CONFIG_HOME',
      'DBUS_SESSION_BUS_ADDRESS', 'XAUTHORITY']) delete env[name];
    if (display) env.DISPLAY = display;
    return env;
  }

  // `env`: variables added to the launch's environment (the probe build's settings).
  launch(program, args, { display, cwd = this.root, env = {} } = {}) {
    return new Launched(spawn(program, args, { cwd, env: { ...this.env(display), ...env }, stdio: ['ignore', 'pipe', 'pipe'] }));
  }

  writeFile(name, text) {
    const file = path.join(this.root, name);
    fs.writeFileSync(file, text);
    return file;
  }

  // The reports of the probe build's pages so far.
  reports() {
    if (!fs.existsSync(this.cacheDir)) return [];
    return fs.readdirSync(this.cacheDir)
      .filter((name) => /^probe-.*\.json$/.test(name))
      .flatMap((name) => {
        try {
          return [JSON.parse(fs.readFileSync(path.join(this.cacheDir, name), 'utf8'))];
        } catch {
          // Being written just now.
          return [];
        }
      });
  }

  // The first finished report that `match` accepts.
  waitForReport(match, what) {
    return waitFor(() => this.reports().find((report) => report.loaded && match(report)), { what });
  }

  // The processes that run with this user's home: the program's web engine processes may still
  // write its caches and storage a moment after the program itself has ended.
  processes() {
    const mark = `HOME=${this.home}\0`;
    return fs.readdirSync('/proc').filter((entry) => /^\d+$/.test(entry)).filter((pid) => {
      try {
        return fs.readFileSync(`/proc/${pid}/environ`, 'latin1').includes(mark);
      } catch {
        return false;
      }
    });
  }

  // Removes the user's folder once no process of the user runs any more (waiting up to 10 s).
  remove() {
    const pause = new Int32Array(new SharedArrayBuffer(4));
    for (let waited = 0; waited < 10000 && this.processes().length > 0; waited += 100) Atomics.wait(pause, 0, 0, 100);
    fs.rmSync(this.root, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
}

// The page of "main" of launch number `starts`, once `ready` accepts its view.
export function mainPageReport(user, starts, ready, what) {
  return user.waitForReport((r) => r.origin === 'ravik://localhost' && r.starts === starts && r.view && ready(r.view), what);
}

// A user's first steps in a new start with one project: the program opens `project` (written as
// werk.zarni), then the user adds a cube with the pointer from the add menu. Answers the program,
// its main window and the report that shows the cube in the project.
export async function startAndAddCube({ user, launch, display }, x, project, launchOptions = {}) {
  const file = user.writeFile('werk.zarni', JSON.stringify(project));
  const program = launch(PROBE_PROGRAM, [file], { display: display.display, ...launchOptions });
  const opened = await mainPageReport(user, 1, (view) => view.places.addButton, 'the add button');
  assert.deepEqual(opened.project, { name: project.name, objects: 0, isStartDocument: true });
  const [mainWindow] = await x.windows();
  const origin = await x.origin(mainWindow);
  await x.click(origin, opened.view.places.addButton);
  const menu = await mainPageReport(user, 1, (view) => view.places.addCube, 'the add menu');
  await x.click(origin, menu.view.places.addCube);
  const added = await mainPageReport(user, 1, (view) => view.document && view.document.objects.length === 1, 'the cube in the project');
  return { program, mainWindow, added };
}

// Saves through the main menu's Save and the native save dialog, typing `typed` as the name. `place`
// gives the page place of a probe name. Answers the windows known once the dialog showed (the dialog
// among them), so that a test can tell a question that follows it.
export async function saveThroughDialog(x, origin, place, typed) {
  const known = await x.windows();
  await x.click(origin, await place('menuButton'));
  await x.click(origin, await place('saveEntry'));
  const chooser = await x.newWindow(known, 'the save dialog');
  await x.focus(chooser);
  await x.key('ctrl+a');
  await x.type(typed);
  await x.key('Return');
  return [...known, chooser];
}

// The second start, without a file: its page opens the remembered project `name` holding the one
// cube added in the first, with no error and no alert. The program is stopped again.
export async function restartShowsTheCube({ user, launch, display }, name) {
  const again = launch(PROBE_PROGRAM, [], { display: display.display });
  const restarted = await mainPageReport(user, 2, (view) => view.document, 'the page of the new start');
  assert.deepEqual(restarted.project, { name, objects: 1, isStartDocument: true });
  assert.deepEqual(restarted.view.document.objects.map((object) => object.type), ['cube']);
  assert.deepEqual(restarted.errors, []);
  assert.deepEqual(restarted.alerts, []);
  assert.deepEqual(await again.stop(), { code: 0, signal: null });
}

// What a desktop test starts with: a display, a user of its own and `launch`, which starts a program
// for that user, its camera standing still once the page has started (a turning view would keep the
// software renderer busy for the whole test); the test's end stops every launched program, closes
// the display and removes the user's folder.
export async function desktopSession(t) {
  const display = await startDisplay();
  const user = new DesktopUser();
  const running = [];
  t.after(async () => {
    await Promise.all(running.map((program) => program.stop()));
    await display.close();
    user.remove();
  });
  const launch = (program, args, options = {}) => {
    const launched = user.launch(program, args, { ...options, env: { QUVO_PROBE_STILL_CAMERA: '1', ...options.env } });
    running.push(launched);
    return launched;
  };
  return { display, user, launch };
}

// A user's mouse and keyboard on a display, through xdotool (XTEST events, as real input arrives).
// Positions are given in the coordinates of a window's page; `windows()` lists the visible
// top-level windows, so that a test can wait for a dialog to appear and give it the focus. What a
// window manager would do (close a window, tell a dialog's window) goes through the x11-window
// helper (tests/native/x11_window.cpp).
export function xInput(display) {
  const run = promisify(execFile);
  const xdotool = async (...args) => (await run('xdotool', args, { env: { ...process.env, DISPLAY: display } })).stdout;
  return {
    xdotool,
    // The visible windows that carry a title (the toolkit's helper windows have none), tooltips left
    // out: a pointer resting on a control with a title shows one, a window of a line's height with
    // the program's name only, which no dialog is.
    async windows() {
      const out = await xdotool('search', '--onlyvisible', '--name', '.').catch(() => '');
      const ids = out.split('\n').filter(Boolean);
      const tooltip = async (id) => {
        const title = await xdotool('getwindowname', id).then((name) => name.trim(), () => '');
        if (!PROGRAM_NAMES.includes(title)) return false;
        const geometry = await xdotool('getwindowgeometry', id).catch(() => '');
        const size = /Geometry:\s*(\d+)x(\d+)/.exec(geometry);
        return Boolean(size) && Number(size[2]) < TOOLTIP_HEIGHT;
      };
      const tooltips = await Promise.all(ids.map(tooltip));
      return ids.filter((id, index) => !tooltips[index]);
    },
    async title(id) {
      return (await xdotool('getwindowname', id)).trim();
    },
    // Closes the window as a user does with its close mark (the window manager's close request).
    async close(id) {
      await run(X11_WINDOW, ['close', id], { env: { ...process.env, DISPLAY: display } });
    },
    // The window that dialog `id` belongs to, or null.
    async owner(id) {
      const { stdout } = await run(X11_WINDOW, ['owner', id], { env: { ...process.env, DISPLAY: display } });
      return stdout.trim() || null;
    },
    async origin(id) {
      const out = await xdotool('getwindowgeometry', '--shell', id);
      const value = (name) => Number(new RegExp(`^${name}=(-?\\d+)$`, 'm').exec(out)[1]);
      return { x: value('X'), y: value('Y') };
    },
    // The first visible window that is not among `known`, once it shows.
    async newWindow(known, what, timeout = 60000) {
      return waitFor(async () => (await this.windows()).find((id) => !known.includes(id)), { timeout, what });
    },
    // Gives the window the keyboard and waits, as a user does, until it has it and a moment more:
    // keys sent to a dialog that has only just been mapped can lose their modifiers (ctrl+a came
    // as a plain "a" on a loaded machine).
    async focus(id) {
      await xdotool('windowfocus', id);
      const focused = async () => (await xdotool('getwindowfocus').catch(() => '')).trim() === id;
      await waitFor(focused, { timeout: 5000, what: `the focus on window ${id}` }).catch(() => {});
      await new Promise((resolve) => setTimeout(resolve, 300));
    },
    // Keys to the window under the pointer: with no window manager to hand the keyboard to a clicked
    // window, the focus goes to the root window, from where X gives keys to the window below the
    // pointer.
    async focusUnderPointer() {
      const [root] = (await xdotool('search', '--maxdepth', '0', '--name', '')).split('\n').filter(Boolean);
      await xdotool('windowfocus', root);
    },
    async click(origin, place) {
      await xdotool('mousemove', String(origin.x + place.x), String(origin.y + place.y));
      await xdotool('click', '1');
    },
    async type(text) {
      await xdotool('type', '--delay', '20', text);
    },
    async key(...keys) {
      await xdotool('key', '--delay', '50', ...keys);
    },
  };
}

// Cubes of one blue side by side, 30 apart on x, named as given: a project whose rows a test walks.
export function cubesInARow(names) {
  return names.map((name, i) => ({
    vid: `vidCube${i}`, type: 'cube', name, visible: true, move: { x: i * 30, y: 0, z: 0 }, rotate: { x: 0, y: 0, z: 0 },
    size: { x: 10, y: 10, z: 10 }, color: { color: '#3498db' },
  }));
}
