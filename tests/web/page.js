'use strict';
// The browser side of the web tests: serves a folder on 127.0.0.1, opens a
// page of it in Debian's headless Chromium and reads back what it shows.
//
//   const session = await openPage(folder, 'index.html');
//   const { width, height, data } = await session.canvasPixels();
//   await session.close();
//
// openFile(path) opens a page from disk instead (file://), with no server;
// openUrl(url) a page another server serves. Each takes { browser: 'firefox' }
// to open it in Firefox ESR instead, over WebDriver BiDi. Everything a
// session starts (server, browser, the browser's session bus (bus.js),
// profile folder) goes away with close(), and also when the process exits,
// throws or gets a signal; atExit() lets other helpers' processes go the
// same way.

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { PNG } = require('pngjs');
const puppeteer = require('puppeteer-core');
const { startSessionBus } = require('./bus');
const { serveFolder, MIME_TYPES } = require('./serve');

const CHROMIUM = process.env.TAMBOREL_CHROMIUM || '/usr/bin/chromium';
const FIREFOX = process.env.TAMBOREL_FIREFOX || '/usr/bin/firefox-esr';

// The network is closed: anything Chromium does in the background only piles
// up refused connections, so all of it is switched off. Root needs
// --no-sandbox; --disable-gpu keeps drawing in software, the same on every
// machine.
const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--force-color-profile=srgb', // screenshots carry the page's own colours
];


// Sessions still open, and other helpers' clean-ups (synchronous
// functions), for the last moment below.
const live = new Set();
const endings = new Set();

// Runs `end` (synchronous) if the process exits, throws or gets a signal
// before the function this returns is called.
function atExit(end) {
  installExitHandlers();
  endings.add(end);
  return () => endings.delete(end);
}

function endAll() {
  for (const s of [...live]) killNow(s);
  for (const end of [...endings]) {
    endings.delete(end);
    try { end(); } catch { /* the rest must go all the same */ }
  }
}

// Synchronous, so it works from 'exit' and signal handlers: kills the
// browser's whole process group and its session bus, and removes its
// profile folder.
function killNow(session) {
  const pid = session.browser?.process()?.pid;
  if (pid) {
    try { process.kill(-pid, 'SIGKILL'); } catch { /* already gone */ }
  }
  session.bus?.killNow();
  fs.rmSync(session.profile, { recursive: true, force: true, maxRetries: 5 });
  live.delete(session);
}

let handlersInstalled = false;
function installExitHandlers() {
  if (handlersInstalled) return;
  handlersInstalled = true;
  // An uncaught exception or process.exit() still passes through 'exit'.
  process.on('exit', endAll);
  for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
    process.once(signal, () => {
      endAll();
      // Die of the same signal, so whoever started us sees why.
      process.kill(process.pid, signal);
    });
  }
}

// Run in the page: the pixels of the canvas that `selector` selects, as
// { width, height, base64 } (RGBA rows). base64 crosses a protocol far
// faster than an array of numbers.
function readCanvas(selector) {
  const canvas = document.querySelector(selector);
  if (!canvas) throw new Error(`no canvas ${selector}`);
  const { width, height } = canvas;
  const bytes = canvas.getContext('2d').getImageData(0, 0, width, height).data;
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  }
  return { width, height, base64: btoa(text) };
}

const decodeCanvas = ({ width, height, base64 }) => ({ width, height, data: Buffer.from(base64, 'base64') });

// An element's box { left, top, right, bottom } in CSS pixels, at `ratio`
// device pixels each, in device pixels. Throws when an edge does not fall on
// a device pixel's edge (layout keeps 1/64 CSS pixel, so a tenth of a device
// pixel off is taken as on).
function onDevicePixels(box, selector) {
  const device = {};
  for (const side of ['left', 'top', 'right', 'bottom']) {
    device[side] = Math.round(box[side] * box.ratio);
    if (Math.abs(device[side] - box[side] * box.ratio) > 0.1) {
      throw new Error(`${selector}'s ${side} edge is at ${box[side] * box.ratio} device pixels: not whole`);
    }
  }
  return device;
}

// The width x height pixels of a decoded image from (x0, y0).
function cutOut(image, x0, y0, width, height) {
  const data = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; y++) {
    image.data.copy(data, y * width * 4, ((y0 + y) * image.width + x0) * 4, ((y0 + y) * image.width + x0 + width) * 4);
  }
  return { width, height, data };
}

class Session {
  constructor(server, profile) {
    this.server = server;
    this.profile = profile;
    this.browser = null;
    this.bus = null;
    this.page = null;
    // Errors the page reported: its exceptions, console.error, failed loads.
    this.errors = [];
  }

  get url() { return this.server?.url; }

  // Runs `fn` in the page with `args`; resolves to what it returns (or its
  // promise resolves to).
  async evaluate(fn, ...args) {
    return this.page.evaluate(fn, ...args);
  }

  // Loads the page again; resolves once it has.
  async reload() {
    await this.page.reload({ waitUntil: 'load' });
  }

  // The canvas's pixels as { width, height, data }, data a Buffer of RGBA
  // rows, top to bottom, exactly as getImageData gives them.
  async canvasPixels(selector = 'canvas') {
    return decodeCanvas(await this.page.evaluate(readCanvas, selector));
  }

  // A click at (x, y) in CSS pixels: of the page, or of the element that
  // `relativeTo` selects (its border box's top left corner). Give whole
  // pixels: Chromium hands the page whole ones, and rounds a fraction down
  // in clientX but to the nearest in offsetX.
  async clickAt(x, y, { relativeTo } = {}) {
    let left = 0;
    let top = 0;
    if (relativeTo) ({ x: left, y: top } = await this.box(relativeTo));
    await this.page.mouse.click(left + x, top + y);
  }

  // A click in the middle of the element that `selector` selects.
  async click(selector) {
    const { x, y, width, height } = await this.box(selector);
    await this.page.mouse.click(x + width / 2, y + height / 2);
  }

  async box(selector) {
    const element = await this.page.$(selector);
    if (!element) throw new Error(`no element ${selector}`);
    const box = await element.boundingBox();
    if (!box) throw new Error(`${selector} is not shown`);
    return box;
  }

  // A key press: 'Tab', 'Space', 'Enter', or any other puppeteer key name.
  async press(key) {
    await this.page.keyboard.press(key);
  }

  // The id of the focused element ('' when none has one).
  async focusedId() {
    return this.page.evaluate(() => document.activeElement?.id ?? '');
  }

  // Waits until `condition` (a function run in the page, with `args`)
  // returns something truthy, checking once a frame; returns that value.
  // `condition` may also be an expression, as a string. A timeout's message
  // says `what` never came, and what the page reported, often the cause.
  async waitFor(condition, { timeout = 30000, args = [], what } = {}) {
    let handle;
    try {
      handle = await this.page.waitForFunction(condition, { timeout, polling: 'raf' }, ...args);
    } catch (error) {
      if (what) error.message = `${what}: never came in ${timeout} ms (${error.message})`;
      if (this.errors.length) error.message += `\nthe page reported:\n${this.errors.join('\n')}`;
      throw error;
    }
    const value = await handle.jsonValue();
    await handle.dispose();
    return value;
  }

  // Device pixels per CSS pixel; the page keeps its size in CSS pixels.
  async setScale(deviceScaleFactor) {
    const { width, height } = this.page.viewport();
    await this.page.setViewport({ width, height, deviceScaleFactor });
  }

  // The screen the page is on: { width, height } in CSS pixels,
  // deviceScaleFactor, and for a phone isMobile (the page is laid out as a
  // phone does, by its viewport <meta>) and hasTouch. Changing isMobile or
  // hasTouch reloads the page.
  async setViewport(viewport) {
    await this.page.setViewport({ isMobile: false, hasTouch: false, deviceScaleFactor: 1, ...viewport });
  }

  // A tap on the middle of the element (the viewport must have touch).
  async tap(selector) {
    const { x, y, width, height } = await this.box(selector);
    await this.page.touchscreen.tap(x + width / 2, y + height / 2);
  }

  // Adds a style sheet of the test's own to the page (CSS text), as a
  // constructed sheet: a page's Content-Security-Policy refuses a <style>
  // it does not know (puppeteer's addStyleTag), but not style set through
  // the CSS object model. Resolves to a function that takes it away again.
  async addStyle(css) {
    const sheet = await this.page.evaluateHandle((text) => {
      const added = new CSSStyleSheet();
      added.replaceSync(text);
      document.adoptedStyleSheets = [...document.adoptedStyleSheets, added];
      return added;
    }, css);
    return async () => {
      await sheet.evaluate((added) => {
        document.adoptedStyleSheets = document.adoptedStyleSheets.filter((s) => s !== added);
      });
      await sheet.dispose();
    };
  }

  // A PNG (Buffer) of the element as the screen shows it, in device pixels.
  async screenshot(selector) {
    const element = await this.page.$(selector);
    if (!element) throw new Error(`no element ${selector}`);
    return Buffer.from(await element.screenshot({ type: 'png' }));
  }

  // The element as the screen shows it, at the screen's own resolution
  // whatever the device pixel ratio: { width, height, data } (RGBA rows),
  // exactly the device pixels the element covers. Throws when its edges do
  // not fall on device pixels' edges (layout keeps 1/64 CSS pixel, so a
  // tenth of a device pixel off is taken as on).
  async deviceScreenshot(selector) {
    const box = await this.page.$eval(selector, (element) => {
      const { left, top, right, bottom } = element.getBoundingClientRect();
      return { ratio: devicePixelRatio, left: left + scrollX, top: top + scrollY, right: right + scrollX, bottom: bottom + scrollY };
    }).catch(() => { throw new Error(`no element ${selector}`); });
    const { ratio } = box;
    const device = onDevicePixels(box, selector);
    // Screenshots are clipped to whole CSS pixels: take one whose edges
    // are also on device pixels (every `step` CSS pixels), then cut.
    let step = 1;
    while (Math.abs(step * ratio - Math.round(step * ratio)) > 1e-9) step++;
    const clip = { x: Math.floor(box.left / step) * step, y: Math.floor(box.top / step) * step };
    clip.width = Math.ceil(box.right / step) * step - clip.x;
    clip.height = Math.ceil(box.bottom / step) * step - clip.y;
    const shot = PNG.sync.read(Buffer.from(await this.page.screenshot({ type: 'png', clip })));
    const width = device.right - device.left;
    const height = device.bottom - device.top;
    const x0 = device.left - Math.round(clip.x * ratio);
    const y0 = device.top - Math.round(clip.y * ratio);
    if (shot.width !== Math.round(clip.width * ratio) || x0 + width > shot.width || y0 + height > shot.height) {
      throw new Error(`a screenshot of ${clip.width} x ${clip.height} CSS pixels came ${shot.width} x ${shot.height} at ratio ${ratio}`);
    }
    return cutOut(shot, x0, y0, width, height);
  }

  // Closes the browser, the server and removes the profile; safe to call twice.
  async close() {
    if (!live.has(this)) return;
    try {
      await this.browser?.close();
    } catch {
      // A browser that will not close is killed below all the same.
    } finally {
      killNow(this);
      await this.server?.close();
    }
  }
}

// Serves `folder`, starts Chromium and opens `file` of the folder in a page
// on a screen of `width` x `height` CSS pixels at `deviceScaleFactor` (and
// the rest of setViewport's). Resolves once the page has loaded. With
// `browser: 'firefox'`, in Firefox ESR.
async function openPage(folder, file = 'index.html', viewport = {}) {
  installExitHandlers();
  return launch(await serveFolder(folder), (server) => new URL(file, server.url).href, viewport);
}

// Starts Chromium and opens the page at `file` (a path) from disk, with no
// server, as a person who was handed the file would; otherwise as openPage.
async function openFile(file, viewport = {}) {
  installExitHandlers();
  return launch(null, () => pathToFileURL(path.resolve(file)).href, viewport);
}

// Starts Chromium and opens the page at `url`, served by someone else (the
// session's close() leaves that server alone); otherwise as openPage.
async function openUrl(url, viewport = {}) {
  installExitHandlers();
  return launch(null, () => url, viewport);
}

// How puppeteer starts each browser. Over a pipe, Chromium also ends when
// this process is killed outright. Firefox talks WebDriver BiDi over a
// WebSocket (no pipe); puppeteer's own profile preferences keep it off the
// network.
const BROWSERS = {
  chromium: { executablePath: CHROMIUM, args: CHROMIUM_ARGS, pipe: true },
  firefox: { browser: 'firefox', executablePath: FIREFOX },
};

async function launch(server, address, { browser = 'chromium', width = 800, height = 600, deviceScaleFactor = 1, isMobile = false, hasTouch = false } = {}) {
  if (!BROWSERS[browser]) throw new Error(`no browser ${browser}: chromium or firefox`);
  const session = new Session(server, fs.mkdtempSync(path.join(os.tmpdir(), `tamborel-${browser}-`)));
  live.add(session);
  try {
    session.bus = await startSessionBus(path.join(session.profile, 'session-bus'), (bus) => { session.bus = bus; });
    session.browser = await puppeteer.launch({
      ...BROWSERS[browser],
      headless: true,
      userDataDir: session.profile,
      env: { ...process.env, ...session.bus.environment },
      // Our own handlers above clean up and end the process.
      handleSIGINT: false,
      handleSIGTERM: false,
      handleSIGHUP: false,
      defaultViewport: { width, height, deviceScaleFactor, isMobile, hasTouch },
    });
    const [page] = await session.browser.pages();
    session.page = page ?? await session.browser.newPage();
    // Firefox's first page does not take the default viewport.
    if (!session.page.viewport()) await session.page.setViewport({ width, height, deviceScaleFactor, isMobile, hasTouch });
    session.page.on('pageerror', (error) => session.errors.push(`exception: ${error.message}`));
    session.page.on('console', (message) => {
      if (message.type() === 'error') session.errors.push(`console: ${message.text()}`);
    });
    session.page.on('requestfailed', (request) => session.errors.push(`load: ${request.url()}`));
    session.page.on('response', (response) => {
      if (response.status() >= 400) session.errors.push(`HTTP ${response.status()}: ${response.url()}`);
    });
    const url = address(server);
    const response = await session.page.goto(url, { waitUntil: 'load' });
    // file:// gives no status: in Chromium, only a page that failed to load
    // has none at all; Firefox gives none for any file.
    const served = !url.startsWith('file:');
    if ((!response && (browser === 'chromium' || served)) || (served && !response.ok())) throw new Error(`${url}: HTTP ${response?.status()}`);
    return session;
  } catch (error) {
    await session.close();
    throw error;
  }
}

module.exports = {
  openPage, openFile, openUrl, serveFolder, atExit, readCanvas, decodeCanvas, onDevicePixels, cutOut, MIME_TYPES,
};
