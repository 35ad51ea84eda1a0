'use strict';
// The program's pages in headless Chromium, used as a person would (clicks,
// keys) and read back pixel for pixel: the canvas must be exactly the
// stretched picture with the drawing code's writes on top (expected.js).

const { describe, it, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { openPage, openFile, atExit } = require('./page');
const { PNG } = require('pngjs');
const { REQUESTS, serveElsewhere, assertRefused } = require('./elsewhere');
const { environment, writes, repeat, assertSamePixels, doubled } = require('./expected');
const { WIDTH, HEIGHT, BUTTONS, status, ticks, assertShows } = require('./steps');

const BUILD = environment('TAMBOREL_WEB_BUILD');
const ONE_FILE = 'tamborel-standalone.html';

// Opens a page once for a group of tests; each test starts on it afresh.
function pageSession(file) {
  const opened = { session: null };
  before(async () => {
    opened.session = await openPage(BUILD, file);
  });
  after(async () => {
    await opened.session?.close();
  });
  beforeEach(async () => {
    await opened.session.setScale(1);
    await opened.session.page.reload({ waitUntil: 'load' });
    await started(opened.session);
  });
  return opened;
}

// The program has shown its form (or its box) and the page's font is in.
async function started(session) {
  await session.waitFor(() => (document.querySelector('.form:not([hidden])') || document.querySelector('dialog[open]'))
    && document.fonts.status === 'loaded', { timeout: 60000 });
}

const caption = (session, id) => session.page.$eval(`#${id}`, (button) => button.textContent);

// Does something that clicks a button, and waits until the click is handled.
async function clicked(session, action) {
  const { clicks } = await status(session);
  await action();
  await session.waitFor((n) => globalThis.tamborel.clicks >= n, { args: [clicks + 1] });
}
const clickButton = (session, id) => clicked(session, () => session.click(`#${id}`));
const pressKey = (session, key) => clicked(session, () => session.press(key));


const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));


describe('the page', () => {
  const opened = pageSession('tamborel.html');
  const session = () => opened.session;

  it('shows only the picture, stretched over the whole client area', async () => {
    await assertShows(session(), [], 'the picture, stretched to 518 x 446');
    assert.deepEqual(session().errors, []);
  });

  it('lays the buttons over the canvas at their design bounds, captioned, in the buttons\' font', async () => {
    const layout = await session().page.evaluate(() => {
      const client = document.getElementById('client').getBoundingClientRect();
      const of = (id) => {
        const box = document.getElementById(id).getBoundingClientRect();
        return { left: box.left - client.left, top: box.top - client.top, width: box.width, height: box.height };
      };
      return {
        client: { width: client.width, height: client.height },
        Button1: of('Button1'),
        Button2: of('Button2'),
        order: [...document.querySelectorAll('.form button')].map((b) => b.id),
        font: getComputedStyle(document.getElementById('Button1')).font,
        // true only when the page's own face is loaded for it
        fontLoaded: [...document.fonts].some((f) => f.family.replace(/"/g, '') === 'Arial Narrow' && f.status === 'loaded'),
        title: document.title,
      };
    });
    assert.deepEqual(layout.client, { width: WIDTH, height: HEIGHT });
    assert.deepEqual(layout.Button1, BUTTONS.Button1);
    assert.deepEqual(layout.Button2, BUTTONS.Button2);
    assert.deepEqual(layout.order, ['Button1', 'Button2'], 'tab order');
    assert.match(layout.font, /^(bold|700) 16px "Arial Narrow"/);
    assert.ok(layout.fontLoaded, 'Liberation Sans Narrow Bold loaded as "Arial Narrow"');
    assert.equal(layout.title, 'Tamborel');
    assert.equal(await caption(session(), 'Button1'), 'One Step');
    assert.equal(await caption(session(), 'Button2'), 'Start');
  });

  it('draws the One Step line at every click, its dashes one pixel further on each time', async () => {
    const s = session();
    await clickButton(s, 'Button1');
    await assertShows(s, ['step'], 'after one click');
    for (let i = 0; i < 4; i++) await clickButton(s, 'Button1');
    await assertShows(s, repeat('step', 5), 'after five clicks');
  });

  it('animates the figures between Start and Stop, the caption following, the phases carrying on', async () => {
    const s = session();
    await clickButton(s, 'Button1');
    await clickButton(s, 'Button2');
    assert.equal(await caption(s, 'Button2'), 'Stop');
    await ticks(s, 3);
    await clickButton(s, 'Button2');
    assert.equal(await caption(s, 'Button2'), 'Start');
    const first = (await status(s)).ticks;
    await sleep(500); // two and a half intervals: a tick now would be a fault
    assert.equal((await status(s)).ticks, first, 'no tick after Stop');
    await assertShows(s, ['step', ...repeat('tick', first)], `after ${first} ticks`);

    // Started again, the dashes go on from where they stopped; One Step
    // draws over the figures.
    await clickButton(s, 'Button2');
    await ticks(s, 2);
    await clickButton(s, 'Button2');
    const all = (await status(s)).ticks;
    await clickButton(s, 'Button1');
    await assertShows(s, ['step', ...repeat('tick', all), 'step'], `after ${all} ticks and another click`);

    // The picture of the page for the README.
    await s.page.evaluate(() => document.activeElement.blur());
    fs.writeFileSync(path.join(BUILD, 'tamborel-web.png'), await s.screenshot('.form'));
    assert.deepEqual(s.errors, []);
  });

  it('moves the focus round the buttons with Tab and Shift+Tab, and presses them with Space and Enter', async () => {
    const s = session();
    assert.equal(await s.focusedId(), 'Button1', 'One Step has the focus at start');
    await pressKey(s, 'Space');
    await s.press('Tab');
    assert.equal(await s.focusedId(), 'Button2');
    await pressKey(s, 'Enter');
    assert.equal(await caption(s, 'Button2'), 'Stop');
    await ticks(s, 1);
    await pressKey(s, 'Space');
    assert.equal(await caption(s, 'Button2'), 'Start');
    const { ticks: count } = await status(s);
    for (const [key, focus] of [['Tab', 'Button1'], ['Shift+Tab', 'Button2'], ['Shift+Tab', 'Button1']]) {
      if (key === 'Shift+Tab') {
        await s.page.keyboard.down('Shift');
        await s.press('Tab');
        await s.page.keyboard.up('Shift');
      } else {
        await s.press(key);
      }
      assert.equal(await s.focusedId(), focus, `${key} goes round to ${focus}`);
    }
    await pressKey(s, 'Enter');
    await assertShows(s, ['step', ...repeat('tick', count), 'step'], 'after Space, Start, Stop and Enter');
  });

  it('shows each canvas pixel as a 2 x 2 block at device scale factor 2', async () => {
    const s = session();
    await clickButton(s, 'Button1');
    await s.addStyle('.form button { visibility: hidden; }');
    const pixels = await s.canvasPixels();
    await s.setScale(2);
    assert.equal(await s.page.evaluate(() => devicePixelRatio), 2);
    assertSamePixels(await s.canvasPixels(), pixels, 'the canvas keeps its 518 x 446 pixels');
    assertSamePixels(PNG.sync.read(await s.screenshot('#client')), doubled(pixels), 'the screenshot at scale 2');
  });
});

// The box's caption, message and icon, or null when none is open; run in
// the page.
function readOpenBox() {
  const box = document.querySelector('dialog[open]');
  return box && {
    caption: box.querySelector('.caption').textContent,
    message: box.querySelector('.message').textContent,
    icon: !!box.querySelector('.stop-icon'),
  };
}

// Waits until the open box is `expected` (null: none), then asserts it, so a
// box that never comes fails saying what was there instead. A box goes at
// once when answered, but the next one, and the focus given back, follow on
// the dialog's close event, which the browser fires a moment later.
async function expectBox(session, expected, what) {
  // An expression, for the page to run readOpenBox's source.
  const shown = `JSON.stringify((${readOpenBox})()) === ${JSON.stringify(JSON.stringify(expected))}`;
  await session.waitFor(shown).catch(() => {});
  assert.deepEqual(await session.page.evaluate(readOpenBox), expected, what);
}

// Waits until the element of id `id` has the focus, then asserts it.
async function expectFocus(session, id, what) {
  await session.waitFor((id) => document.activeElement?.id === id, { args: [id] }).catch(() => {});
  assert.equal(await session.focusedId(), id, what);
}

describe('the page asked to run handlers the program has not', () => {
  const opened = pageSession('tamborel_probe.html');

  it('drops the writes on the buttons and outside the canvas, and keeps the rest in order', async () => {
    const s = opened.session;
    const lines = writes(['across']);
    const under = Object.values(BUTTONS).map((r) => lines.filter(([x, y]) => x >= r.left && x < r.left + r.width && y >= r.top && y < r.top + r.height).length);
    const outside = lines.filter(([x, y]) => x < 0 || y < 0 || x >= WIDTH || y >= HEIGHT).length;
    assert.ok(under.every((n) => n > 0) && outside > 0, 'the lines reach both buttons and every side');
    await s.page.evaluate(() => _DispatchAcrossButtons()); // a handler, run to its end
    await assertShows(s, ['across'], 'the lines, except on the buttons and outside');
    await clickButton(s, 'Button1');
    await assertShows(s, ['across', 'step'], 'and One Step after them');
    assert.deepEqual(s.errors, []);
  });

  it('shows boxes asked for together one after another, then gives the focus back', async () => {
    const s = opened.session;
    await s.page.evaluate(() => _DispatchTwoErrors());
    for (const message of ['First.', 'Second:.']) {
      await expectBox(s, { caption: 'tamborel_probe', message, icon: true }, `the box "${message}"`);
      await s.press('Enter');
    }
    await expectBox(s, null, 'no box once both are answered');
    await expectFocus(s, 'Button1', 'the focus back where it was');
    await pressKey(s, 'Space');
    await assertShows(s, ['step'], 'One Step, pressed once the boxes are gone');
  });
});

describe('the page with no timer to be had', () => {
  const opened = pageSession('tamborel_failtimer.html');

  it('says so in a box when Start is clicked, keeps "Start", and gets going at the click after next', async () => {
    const s = opened.session;
    await clickButton(s, 'Button2');
    await expectBox(s, { caption: 'tamborel_failtimer', message: 'Not enough timers available.', icon: true });
    assert.equal(await caption(s, 'Button2'), 'Start');

    // The box is modal: a click on the form does not reach it. The page
    // handles input in order, so a click that got through would be counted
    // by the time the box's OK, clicked after it, has closed the box.
    const { clicks } = await status(s);
    await s.click('#Button1');
    await s.click('#message-box button');
    await expectBox(s, null, 'the box closed by its OK');
    assert.equal((await status(s)).clicks, clicks, 'no click reaches the form while the box is open');
    await expectFocus(s, 'Button2', 'the focus goes back where it was');
    await sleep(500);
    assert.equal((await status(s)).ticks, 0, 'the timer counts as enabled, without ticking');

    await clickButton(s, 'Button2'); // disables it
    assert.equal(await caption(s, 'Button2'), 'Start');
    await clickButton(s, 'Button2');
    assert.equal(await caption(s, 'Button2'), 'Stop');
    await ticks(s, 1);
    assert.equal(await s.page.evaluate(readOpenBox), null);
    assert.deepEqual(s.errors, []);
  });
});

describe('the page whose picture is no JPEG', () => {
  const opened = pageSession('tamborel_notjpeg.html');

  it('shows the decoder\'s message in a box at start, and leaves nothing to use', async () => {
    const s = opened.session;
    await expectBox(s, {
      caption: 'tamborel_notjpeg', message: 'Not a JPEG file: starts with 0x54 0x68.', icon: true,
    });
    assert.equal(await s.page.$('.form'), null, 'the form went with the failed start');
    await s.click('#message-box button');
    await expectBox(s, null, 'the box closed by its OK');
    assert.equal(await s.page.$$eval('button', (buttons) => buttons.filter((b) => b.checkVisibility()).length), 0);
    assert.deepEqual(s.errors, []);
  });
});

// What each page may load, by the Content-Security-Policy in its <meta>:
// the served page its own files only, the page in one file nothing at all.
// Its inline scripts and styles run by their hashes, taken here from the
// page itself. Given the hashes ('sha256-...' each, quoted), the policy's
// directives in order.
const POLICIES = {
  'tamborel.html': ({ scripts, styles }) => [
    ['default-src', "'none'"],
    ['script-src', "'self'", ...scripts, "'wasm-unsafe-eval'"],
    ['connect-src', "'self'"],
    ['style-src', ...styles],
    ['font-src', "'self'"],
    ['img-src', 'data:'],
    ['base-uri', "'none'"],
    ['form-action', "'none'"],
  ],
  [ONE_FILE]: ({ scripts, styles }) => [
    ['default-src', "'none'"],
    ['script-src', ...scripts, "'wasm-unsafe-eval'"],
    ['style-src', ...styles],
    ['font-src', 'data:'],
    ['img-src', 'data:'],
    ['base-uri', "'none'"],
    ['form-action', "'none'"],
  ],
};

// The hashes of a page's inline <script> and <style> elements, as a
// policy names them.
function inlineHashes(html) {
  const hashes = (pattern) => [...html.matchAll(pattern)]
    .filter(([, attributes]) => !/\bsrc=/.test(attributes))
    .map(([, , text]) => `'sha256-${crypto.createHash('sha256').update(text, 'utf8').digest('base64')}'`);
  return {
    scripts: hashes(/<script(\s[^>]*)?>([\s\S]*?)<\/script>/g),
    styles: hashes(/<style(\s[^>]*)?>([\s\S]*?)<\/style>/g),
  };
}

describe('what each page may load', () => {
  const root = path.join(__dirname, '..', '..');

  for (const [file, policy] of Object.entries(POLICIES)) {
    it(`${file} says it in its policy, before anything loads, and names no folder of the build`, () => {
      const html = fs.readFileSync(path.join(BUILD, file), 'utf8');
      const meta = html.match(/<meta http-equiv="Content-Security-Policy" content="([^"]*)">/);
      assert.ok(meta, 'the policy\'s <meta>');
      for (const tag of ['<style', '<script', '<link']) {
        assert.ok(meta.index < html.indexOf(tag), `the policy comes before the first ${tag}`);
      }
      const directives = meta[1].split(';').map((d) => d.trim().split(/\s+/));
      const hashes = inlineHashes(html);
      assert.ok(hashes.styles.length === 1 && hashes.scripts.length === (file === ONE_FILE ? 2 : 0), JSON.stringify(hashes));
      assert.deepEqual(directives, policy(hashes));
      // The same bytes on every build of the same source.
      for (const folder of [BUILD, root, fs.realpathSync(BUILD), fs.realpathSync(root)]) {
        assert.ok(!html.includes(folder), `the page names ${folder}`);
      }
    });
  }

  for (const file of Object.keys(POLICIES)) {
    it(`${file} refuses every request to another address, reports each, and shows exactly the same after`, async () => {
      let folder;
      let forget = () => {};
      let session;
      const elsewhere = await serveElsewhere();
      try {
        if (file === ONE_FILE) {
          // Opened from disk, alone in a folder, as it is handed out.
          folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tamborel-policy-'));
          forget = atExit(() => fs.rmSync(folder, { recursive: true, force: true }));
          fs.copyFileSync(path.join(BUILD, file), path.join(folder, file));
          session = await openFile(path.join(folder, file));
        } else {
          session = await openPage(BUILD, file);
        }
        await started(session);
        await clickButton(session, 'Button1');
        await assertRefused(session, elsewhere, file);

        // Chromium tells of each refusal in the console too, a moment later.
        const told = (kind) => session.errors.some((e) => e.includes(elsewhere.url(kind)) && e.includes('Content Security Policy'));
        const deadline = Date.now() + 30000;
        while (!REQUESTS.every(({ kind }) => told(kind)) && Date.now() < deadline) await sleep(20);
        for (const { kind } of REQUESTS) assert.ok(told(kind), `the ${kind}'s refusal in the console:\n${session.errors.join('\n')}`);
        assert.deepEqual(session.errors.filter((e) => !e.includes(elsewhere.origin)), [], 'what the page reported besides the refusals');

        await assertShows(session, ['step'], 'the line, after the refusals');
        await clickButton(session, 'Button1');
        await assertShows(session, ['step', 'step'], 'One Step after the refusals');
      } finally {
        await session?.close();
        await elsewhere.close();
        if (folder) fs.rmSync(folder, { recursive: true, force: true });
        forget();
      }
    });
  }
});
