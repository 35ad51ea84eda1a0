'use strict';
// The page in one file, in each browser engine there is here: Chromium
// (puppeteer over the DevTools protocol), Firefox ESR (puppeteer over
// WebDriver BiDi) and WebKitGTK (WebKitWebDriver driving MiniBrowser on a
// private Xvfb). In each, opened from disk alone in a folder, as a person
// handed the file would: the canvas exactly the drawing code's pixels
// (expected.js), shown as k x k device pixels each at device pixel ratio 1
// and 3; One Step's line; the animation's ticks between Start and Stop; and
// every request to another address refused by the page's policy, the page
// unharmed.
//
// A CTest test of the web build (web_engines), and runnable on any one-file
// page with node alone, a release's for one:
//
//   TAMBOREL_ONE_FILE=dist/tamborel-<version>.html node --test tests/web/engines.test.js
//
// Environment, each optional:
//   TAMBOREL_ONE_FILE    the page (default: tamborel-standalone.html in the web build)
//   TAMBOREL_WEB_BUILD   the web build (default: build-web/ at the top of the source)
//   TAMBOREL_EXPECTED    the drawing code for node (default: tests/web/tamborel_expected.js
//                        in the web build); it must come from the page's source
//   TAMBOREL_BACKGROUND  the photograph the page holds (default: app/background.jpg)
//   TAMBOREL_ENGINES     the engines to run, comma-separated (default: chromium,firefox,webkit)
//   TAMBOREL_CHROMIUM, TAMBOREL_FIREFOX, TAMBOREL_WEBKIT_DRIVER, TAMBOREL_MINIBROWSER,
//   TAMBOREL_XVFB        the programs (default: Debian's)

const { describe, it, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const ROOT = path.join(__dirname, '..', '..');
const defaults = {
  TAMBOREL_WEB_BUILD: path.join(ROOT, 'build-web'),
  TAMBOREL_BACKGROUND: path.join(ROOT, 'app', 'background.jpg'),
};
for (const [name, value] of Object.entries(defaults)) process.env[name] ||= value;
process.env.TAMBOREL_EXPECTED ||= path.join(process.env.TAMBOREL_WEB_BUILD, 'tests', 'web', 'tamborel_expected.js');
const PAGE = path.resolve(process.env.TAMBOREL_ONE_FILE || path.join(process.env.TAMBOREL_WEB_BUILD, 'tamborel-standalone.html'));

const { openFile, atExit } = require('./page');
const { openFileInWebKit } = require('./webkit');
const { serveElsewhere, assertRefused } = require('./elsewhere');
const { repeat, assertSamePixels, enlarged } = require('./expected');
const { status, ticks, assertShows } = require('./steps');

const DEADLINE = 60000; // for anything the page does: the machine may be busy
// A window 800 CSS pixels wide: the 526-pixel window fits it at k = ratio.
const SCREEN = { width: 800, height: 600 };

const ENGINES = {
  chromium: { name: 'Chromium', open: (file, ratio) => openFile(file, { ...SCREEN, deviceScaleFactor: ratio }) },
  firefox: { name: 'Firefox ESR', open: (file, ratio) => openFile(file, { browser: 'firefox', ...SCREEN, deviceScaleFactor: ratio }) },
  webkit: { name: 'WebKitGTK', open: (file, ratio) => openFileInWebKit(file, { ...SCREEN, ratio }) },
};
const chosen = (process.env.TAMBOREL_ENGINES || Object.keys(ENGINES).join(',')).split(',').map((e) => e.trim()).filter(Boolean);
for (const engine of chosen) {
  if (!ENGINES[engine]) throw new Error(`TAMBOREL_ENGINES: no engine ${engine} (${Object.keys(ENGINES).join(', ')})`);
}

// Run in the page once it has loaded: hears what goes wrong in it from then
// on (WebKit's driver passes on nothing the page reports).
function listen() {
  const heard = globalThis.heardByTests = [];
  addEventListener('error', (event) => heard.push(`exception: ${event.message}`));
  addEventListener('unhandledrejection', (event) => heard.push(`rejected: ${event.reason}`));
  document.addEventListener('securitypolicyviolation', (event) => heard.push(`refused by ${event.effectiveDirective}: ${event.blockedURI}`));
}

// What the page reported: the browser's own reports where its driver passes
// them on, and what the page heard since it loaded.
async function reported(session) {
  return [...session.errors, ...await session.evaluate(() => globalThis.heardByTests)];
}

const caption = (session, id) => session.evaluate((selector) => document.querySelector(selector).textContent, `#${id}`);

// The page has shown its window, in its font, sized for the screen.
async function laidOut(session) {
  return session.waitFor(() => document.querySelector('.form:not([hidden])') && document.fonts.status === 'loaded'
    && globalThis.tamborel.layout?.ratio === devicePixelRatio
    && globalThis.tamborel.layout.width === document.body.clientWidth && globalThis.tamborel.layout,
  { timeout: DEADLINE, what: 'the window, shown in its font and sized for the screen' });
}

// Clicks a button and waits until the click is handled.
async function clickButton(session, id) {
  const { clicks } = await status(session);
  await session.click(`#${id}`);
  await session.waitFor((n) => globalThis.tamborel.clicks >= n,
    { args: [clicks + 1], timeout: DEADLINE, what: `click ${clicks + 1} (${id}), handled` });
}

// The canvas as the screen shows it is exactly its pixels, each a k x k
// block of device pixels. The buttons cover part of it: hidden for this.
// The screen may follow the page a little later (WebKit's screenshot is the
// last frame it presented): it is looked at until it shows them, or the
// deadline has passed.
async function assertSharp(session, k, what) {
  const expected = enlarged(await session.canvasPixels(), k);
  const show = await session.addStyle('.form button { visibility: hidden; }');
  try {
    const deadline = Date.now() + DEADLINE;
    let shot = await session.deviceScreenshot('#client');
    while (!shot.data.equals(expected.data) && Date.now() < deadline) shot = await session.deviceScreenshot('#client');
    assertSamePixels(shot, expected, what);
  } finally {
    await show();
  }
}

let folder;
let forget = () => {};
const removeFolder = () => {
  if (folder) fs.rmSync(folder, { recursive: true, force: true });
};
before(() => {
  assert.ok(fs.existsSync(PAGE), `no page at ${PAGE} (TAMBOREL_ONE_FILE)`);
  // Alone in a folder: nothing beside it to lean on.
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tamborel-engines-'));
  forget = atExit(removeFolder);
  fs.copyFileSync(PAGE, path.join(folder, path.basename(PAGE)));
});
after(() => {
  removeFolder();
  forget();
});

for (const engine of chosen) {
  const { name, open } = ENGINES[engine];

  for (const ratio of [1, 3]) {
    describe(`${name}, at device pixel ratio ${ratio}`, () => {
      let session;
      let loads = 0;
      before(async () => {
        session = await open(path.join(folder, path.basename(PAGE)), ratio).catch((error) => {
          error.message = `${name} did not open the page: ${error.message}`;
          throw error;
        });
      });
      after(async () => {
        await session?.close();
      });
      // Each test on the page afresh.
      beforeEach(async () => {
        if (loads++ > 0) await session.reload();
        const layout = await laidOut(session);
        assert.equal(layout.k, ratio, `${name}: device pixels per canvas pixel`);
        await session.evaluate(listen);
      });

      it(`${name}: the picture, then One Step's line, each canvas pixel ${ratio} x ${ratio} device pixels`, async () => {
        await assertShows(session, [], `${name}: the picture alone`);
        await clickButton(session, 'Button1');
        await assertShows(session, ['step'], `${name}: after One Step`);
        await assertSharp(session, ratio, `${name}: the canvas on the screen at ratio ${ratio}`);
        assert.deepEqual(await reported(session), [], `${name}: what the page reported`);
      });

      if (ratio !== 1) return;

      it(`${name}: the figures between Start and Stop, the caption following`, async () => {
        await clickButton(session, 'Button1');
        await clickButton(session, 'Button2');
        assert.equal(await caption(session, 'Button2'), 'Stop', `${name}: the caption while it runs`);
        await ticks(session, 3, DEADLINE);
        await clickButton(session, 'Button2');
        assert.equal(await caption(session, 'Button2'), 'Start', `${name}: the caption once stopped`);
        const { ticks: count } = await status(session);
        await assertShows(session, ['step', ...repeat('tick', count)], `${name}: after One Step, Start, ${count} ticks and Stop`);
        assert.deepEqual(await reported(session), [], `${name}: what the page reported`);
      });

      it(`${name}: every request to another address refused by the page's policy, the page unharmed`, async () => {
        const elsewhere = await serveElsewhere();
        try {
          await clickButton(session, 'Button1');
          await assertRefused(session, elsewhere, name, DEADLINE);
          await assertShows(session, ['step'], `${name}: after the refusals`);
          await clickButton(session, 'Button1');
          await assertShows(session, ['step', 'step'], `${name}: One Step after the refusals`);
          // The refusals themselves, and nothing else.
          const others = (await reported(session)).filter((report) => !report.includes(elsewhere.origin));
          assert.deepEqual(others, [], `${name}: what the page reported besides the refusals`);
        } finally {
          await elsewhere.close();
        }
      });
    });
  }
}
