// The maker buttons of printer and manufacturer rows, clicked by mouse, send the project to a
// service on another origin (a server of the test's own on another port of 127.0.0.1): the form's
// fields and file, no cookie for the fixed endpoint, the destination confirmed first, and the
// program's messages for every kind of answer, including one the page may not read; a sending that
// shows while it runs, is not sent twice and ends, with "may have arrived" told apart from "not
// sent", against services that never answer, answer 500, or read the upload and hang up.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { openBrowser } from '../../support/browser.mjs';
import { objectOf, projectOf, openProject, row, field } from '../panel/panel-page.mjs';

let session;
let service;
// What the next request is answered with: {status, body, type, cors (default true), location}; or
// one of the faults: `silent` (the upload is read and never answered), `silentAll` (no request is
// ever answered) or `hangUp` (the upload is read, then the connection closed without an answer).
let answer;
const received = [];
// Requests left unanswered, ended when the test ends.
const unanswered = [];

// The parts of a multipart form: {name, filename, type, value}.
function formParts(body, contentType) {
  const boundary = /boundary=([^;]+)/.exec(contentType)[1];
  return body.split('--' + boundary).slice(1, -1).map((part) => {
    const [head, ...rest] = part.replace(/^\r\n/, '').split('\r\n\r\n');
    return {
      name: /name="([^"]*)"/.exec(head)[1],
      filename: (/filename="([^"]*)"/.exec(head) || [])[1],
      type: (/Content-Type: (.*)/i.exec(head) || [])[1],
      value: rest.join('\r\n\r\n').replace(/\r\n$/, ''),
    };
  });
}

before(async () => {
  session = await openBrowser();
  service = http.createServer((request, response) => {
    const chunks = [];
    request.on('data', (chunk) => chunks.push(chunk));
    request.on('end', () => {
      const body = Buffer.concat(chunks).toString('utf8');
      if (request.method === 'POST') {
        received.push({ path: request.url, cookie: request.headers.cookie, parts: formParts(body, request.headers['content-type']) });
      }
      if (answer.silentAll || (request.method === 'POST' && answer.silent)) {
        unanswered.push(response);
        return;
      }
      if (request.method === 'POST' && answer.hangUp) {
        request.socket.destroy();
        return;
      }
      const current = request.method === 'POST' ? answer : { status: 200, body: '<p id="landed">angekommen</p>', type: 'text/html' };
      // No connection is kept open: a browser sends a request again by itself when a connection it
      // reused closes before the answer, which is its choice, not the program's; so each upload the
      // service counts is one the program sent.
      const headers = { 'Content-Type': current.type || 'text/plain; charset=utf-8', Connection: 'close' };
      if (current.cors !== false) headers['Access-Control-Allow-Origin'] = '*';
      if (current.location) headers.Location = current.location;
      response.writeHead(current.status, headers);
      response.end(current.body || '');
    });
  });
  await new Promise((resolve) => service.listen(0, '127.0.0.1', resolve));
});
after(async () => {
  unanswered.forEach((response) => response.socket && response.socket.destroy());
  service.closeAllConnections();
  await new Promise((resolve) => service.close(resolve));
  if (session) await session.close();
});

const serviceUrl = (path) => `http://127.0.0.1:${service.address().port}${path}`;

const PROJECT = projectOf([
  objectOf('parameter', 'vidPort', { name: 'port', value: { value: 0, min: 0, max: 1 } }),
  objectOf('slicer', 'vidSlicer'),
  objectOf('fdm', 'vidPrinter', { slicer: 'vidSlicer' }),
  objectOf('factory', 'vidFactory'),
], { name: 'Ölkanne' });

// Opens the project and answers every confirmation (recorded in `dialogs`) and alert.
async function makerPage({ confirm = true } = {}) {
  const page = await openProject(session, PROJECT);
  // The test serves the page through its own routes, which leave the page without an address
  // space of its own; the service's loopback address then needs the permission a user would give.
  await page.context().grantPermissions(['local-network-access']);
  page.dialogs = [];
  page.on('dialog', (dialog) => {
    page.dialogs.push({ type: dialog.type(), message: dialog.message() });
    if (dialog.type() === 'confirm' && !confirm) dialog.dismiss();
    else dialog.accept();
  });
  // A cookie of the page's host, which a request with credentials would carry to the other port.
  await page.evaluate(() => { document.cookie = 'session=secret; path=/'; });
  // Waits short enough for a test, long enough for its clicks while a sending runs, on a loaded
  // machine too: four seconds for any answer, eight for the upload's.
  await page.evaluate(() => Object.assign(QUVO3D.doc.makerExport.limits, { reachMs: 4000, answerMs: 8000, msPerKilobyte: 0 }));
  return page;
}

async function alertAfter(page, action) {
  const count = page.dialogs.length;
  await action();
  for (let i = 0; i < 100 && !page.dialogs.slice(count).some((d) => d.type === 'alert'); i++) await page.waitForTimeout(50);
  return page.dialogs.slice(count);
}

async function setRemoteUrl(page, url) {
  await page.evaluate((address) => {
    QUVO3D.locale.data.makerButtons.find((button) => button.key === 'fdm').remoteUrl = address;
  }, url);
}

const printerButton = (page) => row(page, 'vidPrinter').locator('.maker-btn[data-maker-key="fdm"]');
const factoryButton = (page) => row(page, 'vidFactory').locator('.maker-btn[data-maker-key="factory"]');

async function typeFactoryUrl(page, text) {
  const factory = row(page, 'vidFactory');
  await factory.locator('.head .title').click();
  const input = field(page, 'vidFactory', 'sendfile.url');
  if (!(await input.isVisible())) await factory.locator('.i-btn[data-sub="sendfile"]').click();
  await input.click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type(text);
}

test('the printer button sends the stored project to the profile endpoint without cookies and shows each kind of answer', async () => {
  const page = await makerPage();
  await row(page, 'vidPrinter').locator('.head .title').click();
  await setRemoteUrl(page, serviceUrl('/uploadexternal.php'));
  const stored = await page.evaluate(() => JSON.stringify(QUVO3D.tabs.tab1.file, null, 2));

  received.length = 0;
  answer = { status: 200, body: 'ok: angenommen' };
  let dialogs = await alertAfter(page, () => printerButton(page).click());
  assert.equal(dialogs[0].type, 'confirm');
  assert.ok(dialogs[0].message.includes(`127.0.0.1:${service.address().port}`), 'the destination is named before sending');
  assert.deepEqual(dialogs[1], { type: 'alert', message: 'Server-Antwort: ok: angenommen' });
  assert.equal(received.length, 1);
  const [upload] = received;
  assert.equal(upload.path, '/uploadexternal.php');
  assert.equal(upload.cookie, undefined, 'no cookie');
  assert.deepEqual(upload.parts.map((part) => part.name), ['file', 'target', 'buttonKey']);
  assert.equal(upload.parts[0].filename, 'Ölkanne.zarni');
  assert.equal(upload.parts[0].type, 'application/json');
  assert.equal(upload.parts[0].value, stored, 'the project as a saved file holds it');
  assert.equal(upload.parts[1].value, 'fdm');
  assert.equal(upload.parts[2].value, 'fdm');

  const cases = [
    [{ status: 200, body: '' }, 'Server-Antwort: (leer)'],
    [{ status: 200, body: 'x'.repeat(150) + 'y'.repeat(150) }, 'Server-Antwort: ' + 'x'.repeat(150) + 'y'.repeat(50)],
    [{ status: 500, body: 'kaputt' }, 'Upload-Fehler: HTTP 500'],
    [{ status: 200, body: 'nicht lesbar', cors: false }, null],
  ];
  for (const [reply, message] of cases) {
    answer = reply;
    dialogs = await alertAfter(page, () => printerButton(page).click());
    const alert = dialogs.find((d) => d.type === 'alert');
    if (message) assert.equal(alert.message, message);
    else assert.match(alert.message, /^Keine lesbare Antwort von 127\.0\.0\.1:\d+ .*Das Projekt kann trotzdem angekommen sein\.$/);
  }
  assert.equal(received.length, 5, 'the unreadable reply still came from an upload that arrived');
  assert.deepEqual(page.errors.filter((error) => !/CORS|Failed to load resource|net::ERR_FAILED/.test(error)), []);
  await page.close();
});

test('an HTML answer opens over the program in a sandboxed frame whose scripts do not run', async () => {
  const page = await makerPage();
  await setRemoteUrl(page, serviceUrl('/uploadexternal.php'));
  answer = { status: 200, type: 'text/html', body: '<!DOCTYPE html><h1 id="thanks">Danke</h1><script>parent.QUVO3D.pwned = 1; document.title = "ran";</script>' };
  await row(page, 'vidPrinter').locator('.head .title').click();
  await printerButton(page).click();
  const frameElement = page.locator('#maker-answer iframe');
  await frameElement.waitFor();
  assert.equal(await frameElement.getAttribute('sandbox'), '');
  const frame = page.frameLocator('#maker-answer iframe');
  assert.equal(await frame.locator('#thanks').textContent(), 'Danke');
  assert.equal(await page.evaluate(() => QUVO3D.pwned), undefined);
  assert.ok(await page.locator('#elementList').isVisible(), 'the program stays where it was');
  await page.locator('#maker-answer .maker-answer-close').click();
  assert.equal(await page.locator('#maker-answer').count(), 0);
  assert.deepEqual(page.dialogs.map((d) => d.type), ['confirm']);
  await page.close();
});

test('the manufacturer button sends to the address typed into the object, after the user agrees', async () => {
  const page = await makerPage();
  let dialogs = await alertAfter(page, async () => {
    await row(page, 'vidFactory').locator('.head .title').click();
    await factoryButton(page).click();
  });
  assert.deepEqual(dialogs, [{ type: 'alert', message: 'Bitte zuerst die URL im Parameter "sendfile.url" setzen.' }]);

  await typeFactoryUrl(page, 'javascript:alert(1)');
  dialogs = await alertAfter(page, () => factoryButton(page).click());
  assert.deepEqual(dialogs, [{ type: 'alert', message: 'Sende-Fehler: Die Adresse muss eine vollständige http- oder https-Adresse sein.' }]);

  received.length = 0;
  await typeFactoryUrl(page, serviceUrl('/auftrag'));
  answer = { status: 201, body: 'gespeichert' };
  dialogs = await alertAfter(page, () => factoryButton(page).click());
  assert.deepEqual(dialogs.map((d) => d.type), ['confirm', 'alert']);
  assert.equal(dialogs[1].message, 'Erfolgreich gesendet.');
  assert.equal(received.length, 1);
  assert.deepEqual(received[0].parts.map((part) => [part.name, part.name === 'file' ? part.filename : part.value]),
    [['file', 'Ölkanne.zarni'], ['vid', 'vidFactory'], ['buttonKey', 'factory']]);
  assert.equal(received[0].cookie, undefined, 'cookies of the page stay with the page');

  answer = { status: 500, body: '' };
  dialogs = await alertAfter(page, () => factoryButton(page).click());
  assert.equal(dialogs[1].message, 'Sende-Fehler: HTTP 500');

  answer = { status: 303, location: serviceUrl('/danke') };
  await factoryButton(page).click();
  const frame = page.locator('#maker-answer iframe');
  await frame.waitFor();
  assert.equal(await frame.getAttribute('src'), serviceUrl('/danke'));
  assert.equal(await page.frameLocator('#maker-answer iframe').locator('#landed').textContent(), 'angekommen');
  await page.locator('#maker-answer .maker-answer-close').click();

  await page.close();
});

test('a declined destination sends nothing', async () => {
  const page = await makerPage({ confirm: false });
  received.length = 0;
  await typeFactoryUrl(page, serviceUrl('/auftrag'));
  await factoryButton(page).click();
  await page.waitForTimeout(300);
  assert.deepEqual(page.dialogs.map((d) => d.type), ['confirm']);
  assert.equal(received.length, 0);
  await page.close();
});

test('a refused connection is told as the failed upload or sending it is, with its reason', async () => {
  // A loopback port that was just free: nothing listens there.
  const closed = http.createServer();
  await new Promise((resolve) => closed.listen(0, '127.0.0.1', resolve));
  const port = closed.address().port;
  await new Promise((resolve) => closed.close(resolve));
  const address = `http://127.0.0.1:${port}/uploadexternal.php`;

  const page = await makerPage();
  await row(page, 'vidPrinter').locator('.head .title').click();
  await setRemoteUrl(page, address);
  const cases = [
    ['printer', () => printerButton(page).click(), 'Upload-Fehler: '],
    ['manufacturer', async () => { await typeFactoryUrl(page, address); await factoryButton(page).click(); }, 'Sende-Fehler: '],
  ];
  for (const [name, send, prefix] of cases) {
    const dialogs = await alertAfter(page, send);
    const alert = dialogs.find((d) => d.type === 'alert');
    assert.ok(alert, name);
    assert.ok(alert.message.startsWith(`${prefix}Keine Verbindung zu 127.0.0.1:${port} (`), `${name}: ${alert.message}`);
    assert.doesNotMatch(alert.message, /trotzdem angekommen/, name);
  }
  await page.close();
});

test('a sending shows at once, is not sent twice while it runs, and ends telling whether the project may have arrived', async () => {
  const page = await makerPage();
  await row(page, 'vidPrinter').locator('.head .title').click();
  await setRemoteUrl(page, serviceUrl('/uploadexternal.php'));
  const host = `127.0.0.1:${service.address().port}`;
  const busyLine = page.locator('#quvo-notice-box .quvo-notice-status');
  const mayHaveArrived = 'Das Projekt kann trotzdem angekommen sein.';
  // [the service's fault, whether the sending runs long enough to click again, uploads received,
  // the message]
  const cases = [
    [{ silent: true }, true, 1, `${host} hat nach 8 s nicht geantwortet. ${mayHaveArrived}`],
    [{ status: 500, body: '' }, false, 1, 'Upload-Fehler: HTTP 500'],
    [{ hangUp: true }, false, 1, new RegExp(`^Keine lesbare Antwort von ${host.replace(/\./g, '\\.')} \\(.*\\)\\. ${mayHaveArrived}$`)],
    [{ silentAll: true }, true, 0, `Upload-Fehler: ${host} hat nach 4 s nicht geantwortet. Das Projekt wurde nicht gesendet.`],
  ];
  for (const [fault, slow, uploads, message] of cases) {
    const name = JSON.stringify(fault);
    answer = fault;
    received.length = 0;
    const count = page.dialogs.length;
    await printerButton(page).click();
    if (slow) {
      await busyLine.filter({ hasText: `Das Projekt wird an ${host} gesendet …` }).waitFor();
      assert.equal(await printerButton(page).getAttribute('aria-busy'), 'true', name);
      // A second click while it runs sends nothing and says why (the mouse clicks the button, which
      // the pointer reaches although it is marked disabled; playwright would wait for it otherwise).
      const again = await alertAfter(page, () => printerButton(page).click({ force: true }));
      assert.deepEqual(again.map((d) => d.message),
        [`Das Projekt wird schon an ${host} gesendet. Ein weiteres Senden ist erst nach dem Ende dieser Sendung möglich.`], name);
    }
    const told = () => page.dialogs.slice(count).filter((d) => d.type === 'alert').length >= (slow ? 2 : 1);
    for (let i = 0; i < 400 && !told(); i++) await page.waitForTimeout(50);
    const dialogs = page.dialogs.slice(count);
    assert.deepEqual(dialogs.map((d) => d.type), slow ? ['confirm', 'alert', 'alert'] : ['confirm', 'alert'], name);
    const outcome = dialogs.at(-1);
    if (message instanceof RegExp) assert.match(outcome.message, message, name);
    else assert.equal(outcome.message, message, name);
    assert.equal(received.length, uploads, `${name}: uploads received`);
    assert.equal(await page.locator('#quvo-notice-box[aria-busy="true"]').count(), 0, `${name}: the busy line has gone`);
    assert.equal(await printerButton(page).getAttribute('aria-busy'), null, name);
  }
  await page.close();
});
