// The window shows the page before the geometry engine is ready: the program (a copy of the test
// build, so that it finds a geometry tool of the test's own beside it) runs a stand-in tool that
// holds every answer until the test lets it go, so the engine's probe stays unanswered while the
// test looks at the screen.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';
import { PROBE_PROGRAM, desktopSession } from '../support/desktop.mjs';

const COMING = 'Das Modell wird geladen …';

// Answers nothing until the file named by QUVO_STANDIN_GO exists, then says it is not usable.
const STAND_IN_TOOL = `#!/bin/sh
cat >/dev/null
while [ ! -e "$QUVO_STANDIN_GO" ]; do sleep 0.05; done
echo '{"ok":false}'
`;

test('before the engine has answered, the window shows the layout with the sign that the model is coming', async (t) => {
  const { user, launch, display } = await desktopSession(t);
  const folder = path.join(user.root, 'program');
  fs.mkdirSync(path.join(folder, 'resources'), { recursive: true });
  const program = path.join(folder, path.basename(PROBE_PROGRAM));
  fs.copyFileSync(PROBE_PROGRAM, program);
  fs.chmodSync(program, 0o755);
  fs.writeFileSync(path.join(folder, 'resources', 'maniquvo-cli'), STAND_IN_TOOL, { mode: 0o755 });
  const go = path.join(user.root, 'go');
  launch(program, [], { display: display.display, env: { QUVO_STANDIN_GO: go } });
  try {
    await showsTheLayoutEarly(user, display);
  } finally {
    // The held tool runs end before the session stops the program.
    fs.writeFileSync(go, '');
  }
});

async function showsTheLayoutEarly(user, display) {
  // The page reports the drawn layout and the sign each as it comes; a ready engine ends the wait at
  // once, so that the failure says so.
  const shown = await user.waitForReport((r) => r.origin === 'ravik://localhost' && r.starts === 1 &&
    ((r.layoutPainted !== undefined && r.busyNotices.includes(COMING)) || r.engineReady !== undefined),
  'the drawn layout with the sign');
  assert.equal(shown.engineReady, undefined);
  assert.equal(typeof shown.layoutPainted, 'number', 'the layout was drawn');
  assert.ok(shown.busyNotices.includes(COMING), `the sign shows: ${JSON.stringify(shown.busyNotices)}`);

  const picture = path.join(user.root, 'early.png');
  await display.screenshot(picture);
  const { stdout } = await promisify(execFile)('convert', [picture, '-format', '%k', 'info:']);
  // The layout's panel, icons and texts, not a white window.
  assert.ok(Number(stdout) > 64, `${stdout} colours on the screen`);
  assert.equal(user.reports().find((report) => report.starts === 1).engineReady, undefined, 'the engine was still not ready');
}
