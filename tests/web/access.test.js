'use strict';
// The pages for every visitor: what a screen reader finds in them, and
// axe-core's checks (its default rules: WCAG 2 A and AA, and its best
// practices) on the served page, the page in one file opened from disk, the
// licences shown and the message box open. Any finding fails, named with
// its impact and the elements it is about.
//
// axe runs in the page as evaluated source, not as a <script>: the pages'
// Content-Security-Policy would refuse one, and stays in force for the check.

const { describe, it, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const axe = require('axe-core');
const { openPage, openFile, atExit } = require('./page');
const { environment } = require('./expected');

const BUILD = environment('TAMBOREL_WEB_BUILD');
const ONE_FILE = 'tamborel-standalone.html';
const DEADLINE = 60000; // for anything the page does: the machine may be busy

// The program has shown its form or its box, in the page's font.
async function started(session) {
  await session.waitFor(() => (document.querySelector('.form:not([hidden])') || document.querySelector('dialog[open]'))
    && document.fonts.status === 'loaded', { timeout: DEADLINE, what: 'the window or the box, in its font' });
}

// The page in one file, alone in a folder and opened from disk, as it is
// handed out.
let folder;
const forget = atExit(() => folder && fs.rmSync(folder, { recursive: true, force: true }));
after(() => {
  if (folder) fs.rmSync(folder, { recursive: true, force: true });
  forget();
});
function oneFile() {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tamborel-access-'));
  fs.copyFileSync(path.join(BUILD, ONE_FILE), path.join(folder, ONE_FILE));
  return openFile(path.join(folder, ONE_FILE));
}

// axe-core's findings on the page as it is now, one line each, with the
// elements it found them on.
async function findings(session) {
  await session.page.evaluate(axe.source);
  const { violations } = await session.page.evaluate(() => globalThis.axe.run(document, { resultTypes: ['violations'] }));
  return violations.map((v) => `${v.id} (${v.impact}): ${v.help}\n${v.nodes.map((n) =>
    `    ${n.target.join(' ')}: ${n.failureSummary.replace(/\n\s*/g, '; ')}`).join('\n')}`);
}

// The page's accessibility tree as Chromium gives it to a screen reader:
// each node's role, name and heading level, text left out.
async function outline(session) {
  const shape = (node) => {
    const children = (node.children ?? []).filter((c) => c.role !== 'StaticText').map(shape);
    return {
      role: node.role, name: node.name, ...(node.level && { level: node.level }), ...(children.length && { children }),
    };
  };
  return shape(await session.page.accessibility.snapshot());
}

// What a screen reader must find in a page with the program's window: the
// window the page's main content, its caption the page's heading, the
// canvas a picture described as what it shows (the photograph and the
// dashed lines), both buttons, and the licences' link in the footer.
const PICTURE = /espresso cup.*dashes/;
function assertWindowOutline(tree, what) {
  const main = tree.children?.find((node) => node.role === 'main');
  assert.ok(main, `${what}: no main landmark in ${JSON.stringify(tree)}`);
  const picture = main.children?.find((node) => node.role === 'image');
  assert.match(picture?.name ?? '', PICTURE, `${what}: the canvas's name`);
  assert.deepEqual(tree, {
    role: 'RootWebArea',
    name: 'Tamborel',
    children: [
      {
        role: 'main',
        name: '',
        children: [
          { role: 'heading', name: 'Tamborel', level: 1 },
          { role: 'image', name: picture.name },
          { role: 'button', name: 'One Step' },
          { role: 'button', name: 'Start' },
        ],
      },
      { role: 'contentinfo', name: '', children: [{ role: 'link', name: 'Licences' }] },
    ],
  }, what);
}

const CASES = [
  {
    what: 'the served page',
    open: () => openPage(BUILD, 'tamborel.html'),
    outline: assertWindowOutline,
  },
  {
    what: 'the page in one file, opened from disk',
    open: oneFile,
    outline: assertWindowOutline,
  },
  {
    what: 'the served page with its licences shown',
    open: () => openPage(BUILD, 'tamborel.html'),
    async then(session) {
      await session.page.click('#licences-link a');
      await session.waitFor(() => document.getElementById('licences').checkVisibility(),
        { timeout: DEADLINE, what: 'the licences, shown by their link' });
    },
  },
  {
    what: 'a page with its message box open',
    open: () => openPage(BUILD, 'tamborel_notjpeg.html'),
    async then(session) {
      await session.waitFor(() => document.querySelector('dialog[open]'), { timeout: DEADLINE, what: 'the box' });
    },
    outline(tree, what) {
      const box = tree.children?.find((node) => node.role === 'dialog');
      assert.deepEqual(box && { role: box.role, name: box.name }, { role: 'dialog', name: 'tamborel_notjpeg' },
        `${what}: the box, named by its caption, in ${JSON.stringify(tree)}`);
    },
  },
];

describe('the pages for every visitor', () => {
  for (const { what, open, then, outline: assertOutline } of CASES) {
    it(`${what}: no finding of axe-core${assertOutline ? ', and its outline for a screen reader' : ''}`, async () => {
      const session = await open();
      try {
        await started(session);
        await then?.(session);
        const found = await findings(session);
        assert.ok(found.length === 0, `${what}: axe-core found\n  ${found.join('\n  ')}`);
        if (assertOutline) assertOutline(await outline(session), what);
        assert.deepEqual(session.errors, [], `${what}: what the page reported`);
      } finally {
        await session.close();
      }
    });
  }
});
