'use strict';
// WebKitGTK for the page tests: Debian's WebKitWebDriver driving its
// MiniBrowser on a private Xvfb, over WebDriver (the classic protocol: JSON
// over HTTP). A session offers what page.js's sessions do where the
// protocol allows:
//
//   const session = await openFileInWebKit(path, { ratio: 3 });
//   await session.evaluate(fn, ...args); await session.click('#Button1');
//   await session.waitFor(fn, { args, timeout, what });
//   await session.canvasPixels(); await session.deviceScreenshot('#client');
//   await session.close();
//
// The device pixel ratio is GTK's scale (GDK_SCALE, whole numbers only), so
// it is fixed for a session. The protocol passes on nothing the page
// reports (its console, its exceptions): `errors` stays empty.
//
// Everything a session starts (Xvfb, a session bus (bus.js), the driver,
// MiniBrowser and its web processes, a folder for their files) goes away
// with close(), and also when the process exits, throws or gets a signal
// (page.js's atExit).

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { PNG } = require('pngjs');
const { atExit, readCanvas, decodeCanvas, onDevicePixels, cutOut } = require('./page');
const { startSessionBus } = require('./bus');

const DRIVER = process.env.TAMBOREL_WEBKIT_DRIVER || '/usr/bin/WebKitWebDriver';
// Debian puts MiniBrowser in the library's folder, under the machine's triplet.
const MINIBROWSER = process.env.TAMBOREL_MINIBROWSER || (() => {
  const found = fs.readdirSync('/usr/lib').map((d) => path.join('/usr/lib', d, 'webkit2gtk-4.1', 'MiniBrowser')).find((f) => fs.existsSync(f));
  return found || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
})();
const XVFB = process.env.TAMBOREL_XVFB || '/usr/bin/Xvfb';
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf'; // the protocol's key for an element reference
const REQUEST_TIMEOUT = 120000; // one command, on a busy machine

// A free TCP port of 127.0.0.1, for the driver to listen on.
function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// A process of its own group, so that it and everything it starts can be
// killed at once.
function start(program, args, options) {
  const child = spawn(program, args, { detached: true, ...options });
  child.exited = new Promise((resolve) => {
    child.once('exit', (code, signal) => resolve(signal || code));
    // A program that cannot start has no 'exit'.
    child.once('error', (error) => {
      child.failed = error;
      resolve(error.message);
    });
  });
  return child;
}

function killGroup(child) {
  if (child?.pid && child.exitCode === null && child.signalCode === null) {
    try { process.kill(-child.pid, 'SIGKILL'); } catch { /* already gone */ }
  }
}

// Starts Xvfb on a display number of its choosing; resolves to [process, ':N'].
async function startXvfb(width, height, logFile) {
  const log = fs.openSync(logFile, 'a');
  const xvfb = start(XVFB, ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp'],
    { stdio: ['ignore', log, log, 'pipe'] });
  fs.closeSync(log);
  const display = await new Promise((resolve, reject) => {
    let text = '';
    xvfb.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(`:${text.trim()}`);
    });
    xvfb.exited.then((how) => reject(new Error(`${XVFB} ended (${how}) before it had a display`)));
  });
  return [xvfb, display];
}

class WebKitSession {
  constructor(folder) {
    this.folder = folder; // Xvfb's and the driver's output, and the browser's own files
    this.xvfb = null;
    this.bus = null;
    this.driver = null;
    this.port = 0;
    this.id = null;
    this.display = null;
    this.ratio = 1;
    this.version = '';
    // The page's own reports: the protocol passes none on.
    this.errors = [];
    this.forget = atExit(() => this.killNow());
  }

  // One command: resolves to its value; a WebDriver error throws, named.
  // `route` is the session's ('/url'), or the driver's ('/status').
  command(method, route, body) {
    const data = body === undefined ? undefined : JSON.stringify(body);
    const where = /^\/(session|status)\b/.test(route) ? route : `/session/${this.id}${route}`;
    return new Promise((resolve, reject) => {
      const request = http.request({
        host: '127.0.0.1',
        port: this.port,
        method,
        path: where,
        headers: { 'Content-Type': 'application/json; charset=utf-8', ...(data && { 'Content-Length': Buffer.byteLength(data) }) },
        timeout: REQUEST_TIMEOUT,
      }, (response) => {
        const chunks = [];
        response.on('data', (chunk) => chunks.push(chunk));
        response.on('end', () => {
          let reply;
          try {
            reply = JSON.parse(Buffer.concat(chunks).toString('utf8'));
          } catch {
            return reject(new Error(`WebKitWebDriver: ${method} ${where}: HTTP ${response.statusCode}, not JSON`));
          }
          if (response.statusCode >= 400 || reply.value?.error) {
            return reject(new Error(`WebKitWebDriver: ${method} ${where}: ${reply.value?.error}: ${reply.value?.message}`));
          }
          resolve(reply.value);
        });
      });
      request.on('timeout', () => request.destroy(new Error(`WebKitWebDriver: ${method} ${where}: no answer in ${REQUEST_TIMEOUT} ms`)));
      request.on('error', reject);
      request.end(data);
    });
  }

  // Runs `fn` in the page with `args` (JSON values); resolves to what it
  // returns, a promise's value once it settles.
  async evaluate(fn, ...args) {
    return this.command('POST', '/execute/sync', { script: `return (${fn}).apply(null, arguments);`, args });
  }

  // Waits until `condition` (a function run in the page, with `args`)
  // returns something truthy; returns that value. A timeout's message says
  // `what` never came.
  async waitFor(condition, { timeout = 30000, args = [], what = 'the condition' } = {}) {
    const deadline = Date.now() + timeout;
    for (;;) {
      const value = await this.evaluate(condition, ...args);
      if (value) return value;
      if (Date.now() > deadline) throw new Error(`${what}: never came in ${timeout} ms (WebKit)`);
      // Once a frame, as puppeteer's waitFor polls.
      await this.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve())));
    }
  }

  // Loads the page again; resolves once it has.
  async reload() {
    await this.command('POST', '/refresh', {});
  }

  async element(selector) {
    const found = await this.command('POST', '/element', { using: 'css selector', value: selector });
    return found[ELEMENT];
  }

  // A click in the middle of the element, as a person's would be.
  async click(selector) {
    await this.command('POST', `/element/${await this.element(selector)}/click`, {});
  }

  async canvasPixels(selector = 'canvas') {
    return decodeCanvas(await this.evaluate(readCanvas, selector));
  }

  // Adds a style sheet of the test's own (as page.js's addStyle); resolves
  // to a function that takes it away.
  async addStyle(css) {
    const index = await this.evaluate((text) => {
      const added = new CSSStyleSheet();
      added.replaceSync(text);
      document.adoptedStyleSheets = [...document.adoptedStyleSheets, added];
      return document.adoptedStyleSheets.length - 1;
    }, css);
    return () => this.evaluate((at) => {
      document.adoptedStyleSheets = document.adoptedStyleSheets.filter((_, i) => i !== at);
    }, index);
  }

  // The element as the screen shows it, in device pixels: cut from a
  // screenshot of the viewport, which WebKit takes at the screen's
  // resolution. The element must be in view, its edges on device pixels.
  async deviceScreenshot(selector) {
    const box = await this.evaluate((s) => {
      const element = document.querySelector(s);
      if (!element) return null;
      const { left, top, right, bottom } = element.getBoundingClientRect();
      return { ratio: devicePixelRatio, left, top, right, bottom, width: innerWidth, height: innerHeight };
    }, selector);
    if (!box) throw new Error(`no element ${selector}`);
    const device = onDevicePixels(box, selector);
    // The screenshot is the last frame WebKit presented, a frame or two
    // behind the page: let two go by.
    for (let frame = 0; frame < 2; frame++) {
      await this.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve())));
    }
    const shot = PNG.sync.read(Buffer.from(await this.command('GET', '/screenshot'), 'base64'));
    if (shot.width !== Math.round(box.width * box.ratio) || shot.height !== Math.round(box.height * box.ratio)) {
      throw new Error(`WebKit's screenshot of the ${box.width} x ${box.height} viewport came ${shot.width} x ${shot.height} at ratio ${box.ratio}`);
    }
    if (device.left < 0 || device.top < 0 || device.right > shot.width || device.bottom > shot.height) {
      throw new Error(`${selector} is not all in view`);
    }
    return cutOut(shot, device.left, device.top, device.right - device.left, device.bottom - device.top);
  }

  // Ends the session, the driver and Xvfb, and removes the folder; safe to
  // call twice.
  async close() {
    if (this.id) {
      try {
        await this.command('DELETE', `/session/${this.id}`);
      } catch {
        // A browser that will not close is killed below all the same.
      }
      this.id = null;
    }
    const ended = [this.driver, this.xvfb].filter(Boolean).map((child) => child.exited);
    this.killNow();
    await Promise.all(ended);
  }

  killNow() {
    killGroup(this.driver);
    this.bus?.killNow();
    killGroup(this.xvfb);
    fs.rmSync(this.folder, { recursive: true, force: true, maxRetries: 5 });
    this.forget();
  }
}

// Starts Xvfb, the driver and MiniBrowser at `ratio` device pixels per CSS
// pixel (1, 2 or 3), its window `width` x `height`, and opens the page at
// `file` (a path) from disk. Resolves once the page has loaded.
async function openFileInWebKit(file, { ratio = 1, width = 800, height = 600 } = {}) {
  const session = new WebKitSession(fs.mkdtempSync(path.join(os.tmpdir(), 'tamborel-webkit-')));
  try {
    session.ratio = ratio;
    const log = path.join(session.folder, 'output.log');
    // Room for the window at the ratio, with its frame.
    [session.xvfb, session.display] = await startXvfb((width + 200) * ratio, (height + 200) * ratio, log);
    session.port = await freePort();
    session.bus = await startSessionBus(path.join(session.folder, 'session-bus'), (bus) => { session.bus = bus; });
    const home = path.join(session.folder, 'home');
    const env = {
      ...process.env,
      DISPLAY: session.display,
      GDK_BACKEND: 'x11',
      GDK_SCALE: String(ratio),
      ...session.bus.environment,
      HOME: home,
      XDG_CACHE_HOME: path.join(home, 'cache'),
      XDG_CONFIG_HOME: path.join(home, 'config'),
      XDG_DATA_HOME: path.join(home, 'data'),
    };
    delete env.WAYLAND_DISPLAY;
    const output = fs.openSync(log, 'a');
    session.driver = start(DRIVER, [`--port=${session.port}`], { env, stdio: ['ignore', output, output] });
    fs.closeSync(output);
    const deadline = Date.now() + 60000;
    for (;;) {
      const status = await session.command('GET', '/status').catch(() => null);
      if (status?.ready) break;
      if (session.driver.failed || session.driver.exitCode !== null || Date.now() > deadline) {
        throw new Error(`${DRIVER} did not start: ${session.driver.failed?.message || fs.readFileSync(log, 'utf8').trim() || 'no output'}`);
      }
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    const created = await session.command('POST', '/session', {
      capabilities: {
        alwaysMatch: {
          browserName: 'MiniBrowser',
          'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] },
        },
      },
    });
    session.id = created.sessionId;
    session.version = created.capabilities.browserVersion;
    await session.command('POST', '/timeouts', { script: REQUEST_TIMEOUT, pageLoad: REQUEST_TIMEOUT });
    await session.command('POST', '/window/rect', { x: 0, y: 0, width, height });
    // Under load a fresh MiniBrowser has answered its first navigation with
    // an "unknown error" and no message, the page not loaded; asked again,
    // it loads it. Any other error, or a third such answer, ends the test.
    for (let attempt = 1; ; attempt += 1) {
      try {
        await session.command('POST', '/url', { url: pathToFileURL(path.resolve(file)).href });
        break;
      } catch (error) {
        if (attempt === 3 || !/: unknown error: $/.test(error.message)) throw error;
      }
    }
    return session;
  } catch (error) {
    // What the driver and the browser said, before their folder goes.
    let said = '';
    try { said = fs.readFileSync(path.join(session.folder, 'output.log'), 'utf8').trim().split('\n').slice(-20).join('\n'); } catch { /* none */ }
    await session.close();
    if (said) error.message += `\nWebKitWebDriver and MiniBrowser said:\n${said}`;
    throw error;
  }
}

module.exports = { openFileInWebKit };
