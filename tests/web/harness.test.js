'use strict';
// Tests of the browser harness itself (page.js) against a fixture
// page, so that a failing web test points at the program, not the harness.

const { describe, it, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync, spawn } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { openPage, openFile, serveFolder } = require('./page');
const { PNG } = require('pngjs');

const FIXTURE = path.join(__dirname, 'harness-fixture');
const WIDTH = 518;
const HEIGHT = 446;

// The fixture's pattern, written out independently of the page's code.
function pattern() {
  const data = Buffer.alloc(WIDTH * HEIGHT * 4);
  for (let y = 0; y < HEIGHT; y++) {
    for (let x = 0; x < WIDTH; x++) {
      data.set([x & 255, y & 255, (x * 3 + y * 5) & 255, 255], (y * WIDTH + x) * 4);
    }
  }
  return data;
}

// Equal RGBA images, or a failure naming the first pixel that differs.
function assertSamePixels(actual, expected) {
  assert.equal(`${actual.width}x${actual.height}`, `${expected.width}x${expected.height}`);
  if (actual.data.equals(expected.data)) return;
  for (let i = 0; i < actual.data.length; i += 4) {
    const a = [...actual.data.subarray(i, i + 4)];
    const e = [...expected.data.subarray(i, i + 4)];
    if (a.join() !== e.join()) {
      const p = i / 4;
      assert.fail(`pixel (${p % actual.width}, ${Math.floor(p / actual.width)}) is ${a}, expected ${e}`);
    }
  }
}

function get(url, method = 'GET') {
  return new Promise((resolve, reject) => {
    http.request(url, { method }, (response) => {
      const chunks = [];
      response.on('data', (c) => chunks.push(c));
      response.on('end', () => resolve({ status: response.statusCode, type: response.headers['content-type'], body: Buffer.concat(chunks) }));
    }).on('error', reject).end();
  });
}

describe('static server', () => {
  let folder;
  let server;
  before(async () => {
    folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tamborel-serve-'));
    fs.mkdirSync(path.join(folder, 'site', 'fonts'), { recursive: true });
    fs.mkdirSync(path.join(folder, 'site', 'sub'));
    for (const name of ['index.html', 'app.js', 'app.wasm', 'face.woff2', 'fonts/face.ttf', 'blob.bin', 'sub/index.html', 'page.html']) {
      fs.writeFileSync(path.join(folder, 'site', name), `contents of ${name}`);
    }
    fs.writeFileSync(path.join(folder, 'secret.txt'), 'not to be served');
    fs.symlinkSync(path.join(folder, 'secret.txt'), path.join(folder, 'site', 'link.txt'));
    server = await serveFolder(path.join(folder, 'site'));
  });
  after(async () => {
    await server.close();
    fs.rmSync(folder, { recursive: true, force: true });
  });

  it('listens on the loopback address only', () => {
    assert.match(server.url, /^http:\/\/127\.0\.0\.1:\d+\/$/);
  });

  it('gives each kind of file the type a browser needs', async () => {
    const types = {
      'index.html': 'text/html; charset=utf-8',
      'app.js': 'text/javascript; charset=utf-8',
      'app.wasm': 'application/wasm',
      'face.woff2': 'font/woff2',
      'fonts/face.ttf': 'font/ttf', // in a folder, as the pages' font is
      'blob.bin': 'application/octet-stream',
      'page.html': 'text/html; charset=utf-8', // not sent elsewhere, as to /page
    };
    for (const [name, type] of Object.entries(types)) {
      const response = await get(server.url + name);
      assert.equal(response.status, 200, name);
      assert.equal(response.type, type, name);
      assert.equal(response.body.toString(), `contents of ${name}`);
    }
    assert.equal((await get(server.url)).body.toString(), 'contents of index.html');
    assert.equal((await get(`${server.url}sub/`)).body.toString(), 'contents of sub/index.html');
  });

  it('answers HEAD without a body, and refuses other methods', async () => {
    const head = await get(server.url + 'app.wasm', 'HEAD');
    assert.equal(head.status, 200);
    assert.equal(head.body.length, 0);
    assert.equal((await get(server.url + 'app.wasm', 'POST')).status, 405);
  });

  it('serves nothing outside its folder', async () => {
    assert.equal((await get(server.url + 'missing.js')).status, 404);
    for (const escape of ['%2e%2e/secret.txt', '%2E%2E%2Fsecret.txt', 'link.txt']) {
      const response = await get(server.url + escape);
      assert.notEqual(response.status, 200, escape);
      assert.doesNotMatch(response.body.toString(), /not to be served/, escape);
    }
  });
});

describe('fixture page in Chromium', () => {
  let session;
  before(async () => {
    session = await openPage(FIXTURE, 'index.html');
  });
  after(async () => {
    await session?.close();
  });
  beforeEach(async () => {
    await session.setScale(1);
    await session.page.reload({ waitUntil: 'load' });
  });

  const waitForChanges = (n) => session.waitFor((n) => Number(document.body.dataset.changes || 0) >= n, { args: [n] });
  const inverted = () => {
    const data = pattern();
    for (let i = 0; i < data.length; i += 4) for (let c = 0; c < 3; c++) data[i + c] = 255 - data[i + c];
    return { width: WIDTH, height: HEIGHT, data };
  };

  it('reads back the canvas exactly', async () => {
    assertSamePixels(await session.canvasPixels(), { width: WIDTH, height: HEIGHT, data: pattern() });
  });

  it('clicks buttons, and waits for what they change', async () => {
    await session.click('#invert');
    await waitForChanges(1);
    assertSamePixels(await session.canvasPixels(), inverted());
    await session.click('#restore');
    await waitForChanges(2);
    assertSamePixels(await session.canvasPixels(), { width: WIDTH, height: HEIGHT, data: pattern() });
  });

  it('moves the focus with Tab and presses buttons with Space and Enter', async () => {
    await session.press('Tab');
    assert.equal(await session.focusedId(), 'invert');
    await session.press('Space');
    await waitForChanges(1);
    assertSamePixels(await session.canvasPixels(), inverted());
    await session.press('Tab');
    assert.equal(await session.focusedId(), 'restore');
    await session.press('Enter');
    await waitForChanges(2);
    assertSamePixels(await session.canvasPixels(), { width: WIDTH, height: HEIGHT, data: pattern() });
  });

  // A click at whole CSS pixel (x, y) is one on canvas pixel (x, y).
  it('clicks the canvas pixel it is asked to, at either scale', async () => {
    for (const scale of [1, 2]) {
      await session.setScale(scale);
      await session.page.reload({ waitUntil: 'load' });
      const points = [[0, 0], [WIDTH - 1, 0], [0, HEIGHT - 1], [WIDTH - 1, HEIGHT - 1], [123, 45]];
      const expected = pattern();
      for (const [x, y] of points) {
        await session.clickAt(x, y, { relativeTo: '#client' });
        expected.set([255, 0, 255, 255], (y * WIDTH + x) * 4);
      }
      await waitForChanges(points.length);
      assertSamePixels(await session.canvasPixels(), { width: WIDTH, height: HEIGHT, data: expected });
    }
  });

  it('screenshots the canvas as its pixels, and at scale 2 as their doubles', async () => {
    // The buttons cover part of the canvas; a screenshot shows them too.
    await session.page.addStyleTag({ content: 'button { visibility: hidden; }' });
    const pixels = await session.canvasPixels();
    assertSamePixels(PNG.sync.read(await session.screenshot('#client')), pixels);

    await session.setScale(2);
    const shot = PNG.sync.read(await session.screenshot('#client'));
    const doubled = Buffer.alloc(WIDTH * 2 * HEIGHT * 2 * 4);
    for (let y = 0; y < HEIGHT * 2; y++) {
      for (let x = 0; x < WIDTH * 2; x++) {
        pixels.data.copy(doubled, (y * WIDTH * 2 + x) * 4, ((y >> 1) * WIDTH + (x >> 1)) * 4, ((y >> 1) * WIDTH + (x >> 1)) * 4 + 4);
      }
    }
    assertSamePixels(shot, { width: WIDTH * 2, height: HEIGHT * 2, data: doubled });
  });

  it('reports no errors from the page', async () => {
    assert.deepEqual(session.errors, []);
  });

  it('reports the errors a page makes', async () => {
    await session.page.evaluate(() => {
      console.error('drawn badly');
      setTimeout(() => { throw new Error('lost a frame'); });
    });
    // The browser tells of both a moment later, each in a message of its own.
    const reported = () => session.errors.includes('console: drawn badly')
      && session.errors.some((e) => e.startsWith('exception:') && e.includes('lost a frame'));
    const deadline = Date.now() + 30000;
    while (!reported() && Date.now() < deadline) await new Promise((resolve) => setTimeout(resolve, 20));
    assert.ok(session.errors.includes('console: drawn badly'), session.errors.join('\n'));
    assert.ok(session.errors.some((e) => e.startsWith('exception:') && e.includes('lost a frame')), session.errors.join('\n'));
    session.errors.length = 0;
  });
});

describe('fixture page from disk, on other screens', () => {
  let session;
  before(async () => {
    session = await openFile(path.join(FIXTURE, 'index.html'));
  });
  after(async () => {
    await session?.close();
  });

  it('opens a page from file:// with no server', async () => {
    assert.match(session.page.url(), /^file:\/\/.*\/harness-fixture\/index\.html$/);
    assert.equal(session.url, undefined);
    assertSamePixels(await session.canvasPixels(), { width: WIDTH, height: HEIGHT, data: pattern() });
  });

  // The fixture's canvas is 518 CSS pixels wide at the page's left edge.
  it('screenshots at the screen\'s resolution, and refuses edges between device pixels', async () => {
    await session.page.addStyleTag({ content: 'button { visibility: hidden; }' });
    const pixels = { width: WIDTH, height: HEIGHT, data: pattern() };
    for (const ratio of [1, 2, 3]) {
      await session.setViewport({ width: 800, height: 600, deviceScaleFactor: ratio });
      const shot = await session.deviceScreenshot('#client');
      assert.equal(`${shot.width}x${shot.height}`, `${WIDTH * ratio}x${HEIGHT * ratio}`, `at ${ratio}`);
      for (const [x, y] of [[0, 0], [WIDTH - 1, HEIGHT - 1], [123, 45]]) {
        for (const [dx, dy] of [[0, 0], [ratio - 1, ratio - 1]]) {
          const at = ((y * ratio + dy) * shot.width + x * ratio + dx) * 4;
          assert.deepEqual([...shot.data.subarray(at, at + 4)], [...pixels.data.subarray((y * WIDTH + x) * 4, (y * WIDTH + x) * 4 + 4)],
            `canvas pixel (${x}, ${y}) at ${ratio}, device pixel (+${dx}, +${dy})`);
        }
      }
    }
    await session.setViewport({ width: 800, height: 600, deviceScaleFactor: 1.25 }); // 647.5 device pixels wide
    await assert.rejects(session.deviceScreenshot('#client'), /right edge is at 647\.5 device pixels: not whole/);
  });

  it('says what never came when a wait runs out', async () => {
    await assert.rejects(session.waitFor(() => false, { timeout: 200, what: 'a pink canvas' }),
      /a pink canvas: never came in 200 ms/);
  });

  it('taps with touch', async () => {
    await session.setViewport({ width: 800, height: 600, deviceScaleFactor: 1, isMobile: true, hasTouch: true });
    await session.tap('#invert');
    await session.waitFor(() => Number(document.body.dataset.changes || 0) >= 1, { timeout: 30000, what: 'the tapped button\'s change' });
    assert.equal(await session.page.evaluate(() => matchMedia('(pointer: coarse)').matches), true, 'a touch screen');
  });
});

// Whether `condition()` holds within 30 s: processes a test killed may take
// a moment to go on a busy machine.
async function eventually(condition) {
  const deadline = Date.now() + 30000;
  while (!condition() && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
  return condition();
}

// Whether the process (or with a negative number, the process group) is alive.
function alive(pid) {
  try { process.kill(pid, 0); return true; } catch { return false; }
}

describe('clean-up', () => {
  // Nothing of a session may outlive it: no browser process, no profile
  // folder, no server.
  async function assertGone({ profile, pid, url }) {
    assert.ok(await eventually(() => !alive(-pid)), `Chromium's process group ${pid} outlived the session`);
    assert.equal(fs.existsSync(profile), false, `${profile} outlived the session`);
    await assert.rejects(get(url), /ECONNREFUSED/);
  }

  it('close() ends the browser, the server and the profile', async () => {
    const session = await openPage(FIXTURE);
    const left = { profile: session.profile, pid: session.browser.process().pid, url: session.url };
    await session.close();
    await session.close(); // a second close is harmless
    await assertGone(left);
  });

  // A test process that ends without close(): by an uncaught exception, by
  // process.exit, or by a signal.
  for (const ending of ['throw', 'exit', 'SIGTERM', 'SIGINT']) {
    it(`leaves nothing behind when the process ends by ${ending}`, async () => {
      const child = spawn(process.execPath, ['-e', `
        const { openPage } = require(${JSON.stringify(path.join(__dirname, 'page.js'))});
        openPage(${JSON.stringify(FIXTURE)}).then((s) => {
          console.log(JSON.stringify({ profile: s.profile, pid: s.browser.process().pid, url: s.url }));
          if (${JSON.stringify(ending)} === 'throw') setTimeout(() => { throw new Error('test failed'); });
          else if (${JSON.stringify(ending)} === 'exit') process.exit(3);
          else setInterval(() => {}, 1000); // waits for the signal
        });
      `], { stdio: ['ignore', 'pipe', 'pipe'] });
      let out = '';
      const left = await new Promise((resolve, reject) => {
        child.stdout.on('data', (chunk) => {
          out += chunk;
          if (out.includes('\n')) resolve(JSON.parse(out));
        });
        child.on('exit', () => reject(new Error(`child ended before opening its page: ${out}`)));
      });
      const ended = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
      if (ending.startsWith('SIG')) child.kill(ending);
      const { code, signal } = await ended;
      if (ending === 'throw') assert.equal(code, 1);
      if (ending === 'exit') assert.equal(code, 3);
      if (ending.startsWith('SIG')) assert.equal(signal, ending);
      await assertGone(left);
    });
  }

  // A signal while the session's bus is still starting: the daemon, which
  // has not said where it listens yet, goes too. A stand-in for it that
  // never listens holds the session there.
  it('leaves no bus behind when a signal comes while the bus starts', async () => {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tamborel-slow-bus-'));
    let pid = 0;
    try {
      const daemon = path.join(folder, 'dbus-daemon');
      const pidFile = path.join(folder, 'pid');
      fs.writeFileSync(daemon, `#!/bin/sh\necho $$ > ${JSON.stringify(pidFile)}\nexec sleep 600\n`, { mode: 0o755 });
      const child = spawn(process.execPath, ['-e', `
        const { openPage } = require(${JSON.stringify(path.join(__dirname, 'page.js'))});
        openPage(${JSON.stringify(FIXTURE)});
      `], { stdio: 'ignore', env: { ...process.env, TAMBOREL_DBUS_DAEMON: daemon } });
      const ended = new Promise((resolve) => child.on('exit', (code, signal) => resolve(signal)));
      assert.ok(await eventually(() => fs.existsSync(pidFile) && fs.readFileSync(pidFile, 'utf8').endsWith('\n')),
        'the stand-in daemon never started');
      pid = Number(fs.readFileSync(pidFile, 'utf8'));
      child.kill('SIGTERM');
      assert.equal(await ended, 'SIGTERM');
      assert.ok(await eventually(() => !alive(-pid)), `the starting bus daemon ${pid} outlived the session`);
    } finally {
      if (pid && alive(-pid)) process.kill(-pid, 'SIGKILL'); // what a failure left
      fs.rmSync(folder, { recursive: true, force: true });
    }
  });
});

describe('the browser\'s session bus', () => {
  // The browser talks on a bus of the session's own, which has nothing to
  // start: a portal or an accessibility bus started for the browser would
  // outlive the test, and the document portal would mount a file system in
  // the browser's home.
  function busCall(address, method, ...args) {
    return execFileSync('dbus-send', [`--bus=${address}`, '--print-reply', '--dest=org.freedesktop.DBus',
      '/org/freedesktop/DBus', `org.freedesktop.DBus.${method}`, ...args], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  }
  // The process groups of the processes on the bus (dbus-send's own too).
  function groupsOnBus(address) {
    const names = [...busCall(address, 'ListNames').matchAll(/string "(:[^"]*)"/g)].map((m) => m[1]);
    const groups = [];
    for (const name of names) {
      try {
        const pid = busCall(address, 'GetConnectionUnixProcessID', `string:${name}`).match(/uint32 (\d+)/)[1];
        // /proc/<pid>/stat: pid (name) state ppid pgrp ...; the name may hold spaces.
        groups.push(Number(fs.readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /s, '').split(' ')[2]));
      } catch {
        // gone meanwhile
      }
    }
    return groups;
  }

  it('is the browser\'s own, offers nothing to start, and goes with the session', async () => {
    const session = await openPage(FIXTURE);
    const { address, pid } = session.bus;
    try {
      const browser = session.browser.process().pid;
      assert.ok(await eventually(() => groupsOnBus(address).includes(browser)), 'no process of Chromium\'s on the session\'s bus');
      const activatable = [...busCall(address, 'ListActivatableNames').matchAll(/string "([^"]*)"/g)].map((m) => m[1]);
      assert.deepEqual(activatable, ['org.freedesktop.DBus']);
    } finally {
      await session.close();
    }
    assert.ok(await eventually(() => !alive(pid)), `the bus daemon ${pid} outlived the session`);
  });
});
