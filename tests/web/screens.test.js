'use strict';
// The page on the screens people have, phones to large monitors at
// fractional device pixel ratios, and the page in one file opened from disk.
// On every screen the window must be whole (no sideways scrolling) and sharp:
// each canvas pixel exactly a k x k block of device pixels, k whole.

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { openPage, openFile } = require('./page');
const { environment, repeat, assertSamePixels, enlarged } = require('./expected');
const { WIDTH, HEIGHT, BUTTONS, status, ticks, assertShows } = require('./steps');

const BUILD = environment('TAMBOREL_WEB_BUILD');
const ONE_FILE = 'tamborel-standalone.html';
const CAPTION = 26; // the caption bar's height, in the same pixels
const DEADLINE = 30000; // for anything the page does: the machine may be busy

// k: the largest whole number up to the rounded ratio at which the 526
// pixel wide window fits the page's width.
const SCREENS = [
  { name: 'phone', k: 2, viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true } },
  { name: 'small phone', k: 1, viewport: { width: 360, height: 640, deviceScaleFactor: 2 } },
  { name: 'tablet', k: 2, viewport: { width: 768, height: 1024, deviceScaleFactor: 2 } },
  { name: 'laptop', k: 1, viewport: { width: 1536, height: 864, deviceScaleFactor: 1.25 } },
  { name: 'desktop', k: 1, viewport: { width: 1920, height: 1080, deviceScaleFactor: 1 } },
  { name: 'large desktop', k: 2, viewport: { width: 2560, height: 1440, deviceScaleFactor: 1.5 } },
];
const screen = (name) => SCREENS.find((s) => s.name === name);


// The program has shown its window, in its font, sized for the screen the
// page is on now.
async function laidOut(session) {
  await session.waitFor(() => document.querySelector('.form:not([hidden])') && document.fonts.status === 'loaded'
    && globalThis.tamborel.layout?.ratio === devicePixelRatio
    && globalThis.tamborel.layout.width === document.body.clientWidth,
  { timeout: DEADLINE, what: 'the window, shown in its font and sized for the screen' });
}

async function loadOn(session, viewport) {
  await session.setViewport(viewport);
  await session.page.reload({ waitUntil: 'load' });
  await laidOut(session);
}

// Does something that presses a button, and waits until the press is handled.
async function pressed(session, action) {
  const { clicks } = await status(session);
  await action();
  await session.waitFor((n) => globalThis.tamborel.clicks >= n,
    { args: [clicks + 1], timeout: DEADLINE, what: `click ${clicks + 1}, handled` });
}


// Where the page put things, in CSS pixels, and how far it scrolls sideways.
const geometry = (session) => session.page.evaluate(() => {
  const box = (element) => {
    const { left, top, right, bottom, width, height } = element.getBoundingClientRect();
    return { left, top, right, bottom, width, height };
  };
  return {
    k: globalThis.tamborel.layout.k,
    ratio: devicePixelRatio,
    page: { width: document.documentElement.clientWidth, height: innerHeight },
    scrolls: document.documentElement.scrollWidth - document.documentElement.clientWidth,
    canvas: box(document.getElementById('client')),
    caption: box(document.querySelector('.form .caption')),
    Button1: box(document.getElementById('Button1')),
    Button2: box(document.getElementById('Button2')),
    // The buttons' font, as the screen shows it.
    fontSize: [...document.querySelectorAll('.form button')].map((b) =>
      parseFloat(getComputedStyle(b).fontSize) * b.getBoundingClientRect().height / b.offsetHeight),
    // A tap is a click at once, not maybe the first of a double-tap zoom.
    touch: [...document.querySelectorAll('.form button')].map((b) => getComputedStyle(b).touchAction),
  };
});

// The window fits the page, the canvas shows each pixel as k x k device
// pixels, and the buttons and the caption bar scale with it, in place.
function assertFits(g, k, name) {
  const unit = k / g.ratio; // CSS pixels per canvas pixel
  const near = (actual, expected, what) =>
    assert.ok(Math.abs(actual - expected) < 0.02, `${name}: ${what} is ${actual}, expected ${expected}`);
  assert.equal(g.k, k, `${name}: device pixels per canvas pixel`);
  assert.ok(g.scrolls <= 0, `${name}: the page scrolls sideways by ${g.scrolls} pixels`);
  for (const part of ['canvas', 'Button1', 'Button2']) {
    const b = g[part];
    assert.ok(b.left >= 0 && b.top >= 0 && b.right <= g.page.width && b.bottom <= g.page.height,
      `${name}: ${part} at ${JSON.stringify(b)} is not inside the ${g.page.width} x ${g.page.height} page`);
  }
  assert.deepEqual(g.touch, ['manipulation', 'manipulation'], `${name}: the buttons' touch-action`);
  near(g.canvas.width, WIDTH * unit, 'the canvas\'s width');
  near(g.canvas.height, HEIGHT * unit, 'the canvas\'s height');
  near(g.caption.height, CAPTION * unit, 'the caption bar\'s height');
  g.fontSize.forEach((size, i) => near(size, 16 * unit, `button ${i + 1}'s font size`));
  for (const [id, r] of Object.entries(BUTTONS)) {
    near(g[id].left - g.canvas.left, r.left * unit, `${id}'s left`);
    near(g[id].top - g.canvas.top, r.top * unit, `${id}'s top`);
    near(g[id].width, r.width * unit, `${id}'s width`);
    near(g[id].height, r.height * unit, `${id}'s height`);
  }
}

// A screenshot of the canvas at the screen's resolution is exactly its
// pixels, each as a k x k block. The buttons are hidden for it: they cover
// part of the canvas.
async function assertSharp(session, k, what) {
  const pixels = await session.canvasPixels();
  const show = await session.addStyle('.form button { visibility: hidden; }');
  try {
    assertSamePixels(await session.deviceScreenshot('#client'), enlarged(pixels, k), what);
  } finally {
    await show();
  }
}

describe('the page on each screen', () => {
  let session;
  before(async () => {
    session = await openPage(BUILD, 'tamborel.html');
  });
  after(async () => {
    await session?.close();
  });

  for (const { name, k, viewport } of SCREENS) {
    const { width, height, deviceScaleFactor: ratio } = viewport;
    it(`${name}, ${width} x ${height} at ${ratio}: whole, each canvas pixel ${k} x ${k} device pixels, One Step by ${viewport.hasTouch ? 'a tap' : 'a click'}`, async () => {
      await loadOn(session, viewport);
      assertFits(await geometry(session), k, name);
      await pressed(session, () => (viewport.hasTouch ? session.tap('#Button1') : session.click('#Button1')));
      await assertShows(session, ['step'], `${name}: the line after One Step`);
      await assertSharp(session, k, `${name}: the canvas at ${ratio} device pixels per CSS pixel`);
      assert.deepEqual(session.errors, []);
    });
  }

  it('keeps k = 1 where even that does not fit, and lets the page scroll', async () => {
    await loadOn(session, { width: 300, height: 600, deviceScaleFactor: 1 });
    const g = await geometry(session);
    assert.equal(g.k, 1);
    assert.ok(g.scrolls > 0, 'a window wider than the page scrolls sideways');
    assert.equal(g.canvas.width, WIDTH);
    await assertSharp(session, 1, 'the canvas in a narrow window');
  });

  // Changing the window's size or the device pixel ratio (browser zoom,
  // another monitor) resizes the window in place, with no reload. (A change
  // of the ratio alone cannot be had here: Chromium's device emulation then
  // sends no event at all, where a browser sends the media query's.)
  it('follows the screen as it changes under the page', async () => {
    const order = ['desktop', 'laptop', 'large desktop', 'tablet', 'small phone', 'desktop'].map(screen);
    await loadOn(session, order[0].viewport);
    await pressed(session, () => session.click('#Button1'));
    const { events } = await status(session);
    for (const { name, k, viewport } of order) {
      await session.setViewport(viewport);
      await laidOut(session);
      assertFits(await geometry(session), k, `${name}, resized to`);
      await assertSharp(session, k, `${name}, resized to`);
    }
    assert.equal((await status(session)).events, events, 'the page was not reloaded');
    await assertShows(session, ['step'], 'the line, kept through every change');
    assert.deepEqual(session.errors, []);
  });

  // The picture of the page on a phone, for the README.
  it('animates on a phone, pressed by taps', async () => {
    await loadOn(session, screen('phone').viewport);
    await pressed(session, () => session.tap('#Button1'));
    await pressed(session, () => session.tap('#Button2'));
    await ticks(session, 4, DEADLINE);
    await pressed(session, () => session.tap('#Button2'));
    const { ticks: count } = await status(session);
    await assertShows(session, ['step', ...repeat('tick', count)], `the phone, after ${count} ticks`);
    await session.page.evaluate(() => document.activeElement.blur());
    const link = await session.box('#licences-link');
    fs.writeFileSync(path.join(BUILD, 'tamborel-phone.png'), await session.page.screenshot({
      type: 'png', clip: { x: 0, y: 0, width: screen('phone').viewport.width, height: Math.ceil(link.y + link.height + 8) },
    }));
    assert.deepEqual(session.errors, []);
  });
});

describe('the page in one file, opened from disk', () => {
  let folder;
  let session;
  const loaded = [];
  before(async () => {
    // Alone in a folder: nothing beside it to lean on.
    folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tamborel-one-file-'));
    fs.copyFileSync(path.join(BUILD, ONE_FILE), path.join(folder, ONE_FILE));
    session = await openFile(path.join(folder, ONE_FILE));
    session.page.on('request', (request) => loaded.push(request.url()));
    await session.page.reload({ waitUntil: 'load' });
    await laidOut(session);
  });
  after(async () => {
    await session?.close();
    if (folder) fs.rmSync(folder, { recursive: true, force: true });
  });

  it('loads nothing but itself', () => {
    const outside = loaded.filter((url) => !url.startsWith('data:') && url !== session.page.url());
    assert.deepEqual(outside, []);
    assert.match(session.page.url(), /^file:/);
  });

  it('shows the picture, the One Step line and the animation as the served page does', async () => {
    const s = session;
    assert.equal(await s.page.evaluate(() => document.title), 'Tamborel');
    // Its script has no file of its own to be named after: the name its
    // boxes' captions take is the served page's.
    assert.equal(await s.page.evaluate(() => Module.thisProgram), 'tamborel.js');
    assert.ok(await s.page.evaluate(() => [...document.fonts].some((f) => f.family.replace(/"/g, '') === 'Arial Narrow' && f.status === 'loaded')),
      'the buttons\' face, from inside the file');
    await assertShows(s, [], 'the picture alone');
    await pressed(s, () => s.click('#Button1'));
    await assertShows(s, ['step'], 'after One Step');
    await pressed(s, () => s.click('#Button2'));
    await ticks(s, 3, DEADLINE);
    await pressed(s, () => s.click('#Button2'));
    assert.equal(await s.page.$eval('#Button2', (b) => b.textContent), 'Start');
    const { ticks: count } = await status(s);
    await assertShows(s, ['step', ...repeat('tick', count)], `after Start, ${count} ticks and Stop`);
    assert.deepEqual(s.errors, []);
  });
});

describe('the licences each page carries', () => {
  const root = path.join(__dirname, '..', '..');
  const ours = fs.readFileSync(path.join(root, 'LICENSE'), 'utf8').trim();

  for (const file of ['tamborel.html', ONE_FILE]) {
    it(`${file} names them at its top and shows them in full behind its Licences link`, async () => {
      const html = fs.readFileSync(path.join(BUILD, file), 'utf8');
      const top = html.slice(html.indexOf('<!--'), html.indexOf('-->'));
      for (const name of ['MIT', 'CC0', 'libjpeg-turbo', 'Independent JPEG Group', 'Liberation', 'GNU GPL version 2']) {
        assert.ok(top.includes(name), `the comment at the top names ${name}`);
      }

      const session = await openPage(BUILD, file);
      try {
        await laidOut(session);
        const shown = () => session.page.$eval('#licences', (section) => section.checkVisibility());
        assert.equal(await shown(), false, 'the licences are out of the way at first');
        await session.page.click('#licences-link a'); // scrolled to, as a person would
        await session.waitFor(() => document.getElementById('licences').checkVisibility(),
          { timeout: DEADLINE, what: 'the licences, shown by their link' });
        const texts = await session.page.$$eval('#licences pre', (blocks) => blocks.map((b) => b.textContent));
        assert.equal(texts[0], ours, 'our licence, word for word');
        assert.match(texts[1], /libjpeg-turbo Licenses[\s\S]*Redistribution and use in source and binary forms/);
        assert.match(texts[2], /LIBERATION font software/);
        assert.match(texts[3], /GNU GENERAL PUBLIC LICENSE\s+Version 2, June 1991/);
        assert.match(await session.page.$eval('#licences', (s) => s.textContent), /Rachel Michetti[\s\S]*CC0/);
        await session.page.click('#licences a[href="#"]');
        await session.waitFor(() => !document.getElementById('licences').checkVisibility(),
          { timeout: DEADLINE, what: 'the licences, put away again' });
        assert.deepEqual(session.errors, []);
      } finally {
        await session.close();
      }
    });
  }
});
