'use strict';
// The animation tick in the web page: CPU per tick as the page measures it
// (performance.now around each tick's handler, and around the putImageData
// within it), over many real ticks of the page's 200 ms interval.
//
//   node bench/web-tick.js [ticks]     (default 150; after script/test --web)
//
// Prints the mean, the median, the 10th and 90th percentiles and the
// extremes, in milliseconds, of the whole tick, its put, and the tick
// without the put. The first tick is left out: it also scales the figures'
// tables. A page that is not cross-origin isolated reads performance.now in
// steps of 0.1 ms (with jitter): single ticks round to those steps, and the
// mean over many is the finer figure.

const path = require('node:path');
const { openPage } = require('../tests/web/page');

const count = Number(process.argv[2] || 150);
const build = path.join(__dirname, '..', 'build-web');

const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
function describe(name, values) {
  const sorted = [...values].sort((a, b) => a - b);
  const f = (v) => v.toFixed(3).padStart(7);
  const mean = values.reduce((a, b) => a + b, 0) / values.length;
  console.log(`${name.padEnd(22)} mean ${f(mean)}  median ${f(quantile(sorted, 0.5))}  p10 ${f(quantile(sorted, 0.1))}  p90 ${f(quantile(sorted, 0.9))}  min ${f(sorted[0])}  max ${f(sorted[sorted.length - 1])}`);
}

(async () => {
  const session = await openPage(build, 'tamborel.html');
  try {
    await session.waitFor(() => document.querySelector('.form:not([hidden])'), { timeout: 10000 });
    await session.click('#Button2');
    const wanted = count + 1;
    await session.waitFor((n) => globalThis.tamborel.ticks >= n, { args: [wanted], timeout: wanted * 400 + 5000 });
    await session.click('#Button2');
    const { tickTimes, putTimes } = await session.page.evaluate(() => globalThis.tamborel);
    const ticks = tickTimes.slice(1, wanted);
    const puts = putTimes.slice(1, wanted);
    console.log(`${ticks.length} ticks of headless Chromium ${await session.browser.version()}, milliseconds:`);
    describe('tick', ticks);
    describe('putImageData', puts);
    describe('tick without the put', ticks.map((t, i) => t - puts[i]));
    if (session.errors.length) throw new Error(session.errors.join('\n'));
  } finally {
    await session.close();
  }
})().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
