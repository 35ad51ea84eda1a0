'use strict';
// What script/run --web ends in: serves <web build>/site/ on 127.0.0.1 with
// the test harness's static server (the right types for .wasm and the font;
// node's own modules only: no npm package is needed to serve the page),
// prints the page's address and then the path of the page in one file, and
// with a display opens the page in a browser. Runs until Ctrl-C.
//
//   node script/serve-web.js <web build folder>
const path = require('node:path');
const { serveFolder } = require('../tests/web/serve.js');

const [web] = process.argv.slice(2);
const site = path.join(web, 'site');
// The site's own address shows the page too.
serveFolder(site, { index: 'tamborel.html' }).then(({ url }) => {
  const page = url + 'tamborel.html';
  console.log(page);
  console.log(path.join(web, 'tamborel-standalone.html'));
  console.error(`script/run: serving ${site} until Ctrl-C; the one file opens from disk, no server needed`);
  if (process.env.DISPLAY) {
    require('node:child_process').spawn('xdg-open', [page], { stdio: 'ignore', detached: true })
      .on('error', () => {}).unref();
  }
}, (error) => {
  console.error(`script/run: cannot serve ${site}: ${error.message}`);
  process.exit(1);
});
