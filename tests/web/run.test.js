'use strict';
// The page as script/run --web serves it: the script itself, run on the web
// build as a person runs it, builds what it builds, serves and prints the
// page's address; the page gets everything it asks for, its font among it,
// and shows each button's caption inside the button; the server hands out
// nothing of the build folder but the page; Ctrl-C ends it.
//
// The script serves site/, which holds only what the script's own build
// makes: a file the page needs that the script does not build is missing
// there, even in a build folder where script/test --web has built
// everything else.

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { openUrl, atExit } = require('./page');
const { environment } = require('./expected');

const ROOT = path.join(__dirname, '..', '..');
const BUILD = environment('TAMBOREL_WEB_BUILD');
// For the script (an up-to-date build is checked, and one target copied)
// and for the page: the machine may be busy.
const DEADLINE = 300000;

// Starts script/run --web on the web build, with no display (it would open
// a browser), in a process group of its own. Resolves once it has printed
// the page's address and the line after it, the one file's path (what its
// setup may say comes before): { child, page, oneFile, messages() }.
function startScript() {
  const env = { ...process.env, TAMBOREL_WEB_BUILD_DIR: BUILD };
  delete env.DISPLAY;
  const child = spawn(path.join(ROOT, 'script', 'run'), ['--web'], {
    cwd: ROOT, env, detached: true, stdio: ['ignore', 'pipe', 'pipe'],
  });
  child.forget = atExit(() => {
    try { process.kill(-child.pid, 'SIGKILL'); } catch { /* gone already */ }
  });
  child.ended = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  let out = '';
  let err = '';
  child.stderr.on('data', (chunk) => { err += chunk; });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`script/run --web printed no address in ${DEADLINE} ms:\n${out}${err}`)), DEADLINE);
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const lines = out.split('\n');
      const at = lines.findIndex((line) => line.startsWith('http://'));
      if (at !== -1 && lines.length > at + 2) {
        clearTimeout(timer);
        resolve({ child, page: lines[at], oneFile: lines[at + 1], messages: () => err });
      }
    });
    child.ended.then(({ code, signal }) => {
      clearTimeout(timer);
      reject(new Error(`script/run --web ended (${signal || code}) before printing an address:\n${out}${err}`));
    });
  });
}

// A GET on a connection of its own: one kept from an earlier request
// would tell nothing of the server as it is now.
function get(url) {
  return new Promise((resolve, reject) => {
    http.get(url, { agent: false }, (response) => {
      response.resume();
      response.on('end', () => resolve({ status: response.statusCode, type: response.headers['content-type'] }));
    }).on('error', reject);
  });
}

// Where each button's caption lies, and the inside of the button (its
// border box less its borders), in CSS pixels of the page.
function captionsAndButtons() {
  return [...document.querySelectorAll('.form button')].map((button) => {
    const text = document.createRange();
    text.selectNodeContents(button);
    const { left, top, right, bottom } = text.getBoundingClientRect();
    const box = button.getBoundingClientRect();
    const scale = box.width / button.offsetWidth; // the windows' layer is scaled
    const style = getComputedStyle(button);
    const border = (side) => parseFloat(style[`border${side}Width`]) * scale;
    return {
      caption: button.textContent,
      text: { left, top, right, bottom },
      inside: {
        left: box.left + border('Left'), top: box.top + border('Top'),
        right: box.right - border('Right'), bottom: box.bottom - border('Bottom'),
      },
    };
  });
}

describe('the page as script/run --web serves it', () => {
  let run;
  let session;
  before(async () => {
    run = await startScript();
  });
  after(async () => {
    await session?.close();
    if (run) {
      run.child.kill('SIGKILL');
      run.child.forget();
    }
  });

  it('prints the page\'s address on 127.0.0.1, then the path of the page in one file', () => {
    assert.match(run.page, /^http:\/\/127\.0\.0\.1:\d+\/tamborel\.html$/);
    assert.equal(run.oneFile, path.join(fs.realpathSync(BUILD), 'tamborel-standalone.html'));
    assert.ok(fs.existsSync(run.oneFile), `${run.oneFile} is there`);
  });

  it('serves the page with all it asks for, the buttons\' font among it', async () => {
    session = await openUrl(run.page);
    // The buttons' face is asked for once they are laid out, and ends
    // loaded, or in error when its file does not come.
    await session.waitFor(() => document.querySelector('.form:not([hidden])')
      && [...document.fonts].some((f) => f.family.replace(/"/g, '') === 'Arial Narrow' && /^(loaded|error)$/.test(f.status)),
    { timeout: DEADLINE, what: 'the window, its buttons\' face loaded or failed' });
    const loaded = await session.evaluate(() => ({
      fonts: [...document.fonts].map((f) => `${f.family.replace(/"/g, '')} ${f.weight}: ${f.status}`),
      files: performance.getEntriesByType('resource').map((r) => `${new URL(r.name).pathname} ${r.responseStatus}`).sort(),
    }));
    assert.deepEqual(loaded.fonts, ['Arial Narrow bold: loaded'], 'the page\'s own face');
    assert.deepEqual(loaded.files, ['/fonts/LiberationSansNarrow-Bold.ttf 200', '/tamborel.js 200', '/tamborel.wasm 200']);
    assert.deepEqual(session.errors, [], 'what the page reported (a file it did not get among it)');
  });

  it('shows each button\'s caption inside the button', async () => {
    const buttons = await session.evaluate(captionsAndButtons);
    assert.deepEqual(buttons.map((b) => b.caption), ['One Step', 'Start']);
    for (const { caption, text, inside } of buttons) {
      assert.ok(text.right > text.left && text.bottom > text.top, `"${caption}" is drawn`);
      assert.ok(text.left >= inside.left && text.right <= inside.right && text.top >= inside.top && text.bottom <= inside.bottom,
        `"${caption}" at ${JSON.stringify(text)} is not inside its button, ${JSON.stringify(inside)}`);
    }
  });

  it('serves nothing of the build folder but the page', async () => {
    const site = new URL('.', run.page).href;
    for (const file of ['CMakeCache.txt', 'tamborel_probe.html', 'tamborel-standalone.html']) {
      assert.equal((await get(site + file)).status, 404, file);
    }
    const font = await get(`${site}fonts/LiberationSansNarrow-Bold.ttf`);
    assert.deepEqual(font, { status: 200, type: 'font/ttf' });
    assert.deepEqual(await get(`${site}tamborel.wasm`), { status: 200, type: 'application/wasm' });
    // The site's own address, as a person might shorten it, is the page.
    assert.deepEqual(await get(site), { status: 200, type: 'text/html; charset=utf-8' });
  });

  it('stops serving at Ctrl-C', async () => {
    await session.close();
    session = null;
    run.child.kill('SIGINT');
    const { code, signal } = await run.child.ended;
    assert.ok(signal === 'SIGINT' || code === 130, `ended by ${signal || code}:\n${run.messages()}`);
    await assert.rejects(get(run.page), /ECONNREFUSED/);
  });
});
