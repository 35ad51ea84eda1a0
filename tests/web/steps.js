'use strict';
// What the page tests ask of a page on any session (page.js's or
// webkit.js's): its counters, the animation's ticks, and whether it shows
// what it should.

const { stretchedPicture, writes, drawn, assertSamePixels } = require('./expected');

const WIDTH = 518; // the canvas: the client area of the design's 526 x 480 window
const HEIGHT = 446;
// The buttons' design bounds in the client area.
const BUTTONS = {
  Button1: { left: 440, top: 408, width: 73, height: 33 },
  Button2: { left: 440, top: 373, width: 73, height: 33 },
};

// The page's counters (clicks, ticks, events, layout) as they are now.
const status = (session) => session.evaluate(() => ({ ...globalThis.tamborel }));

// Lets the animation run until it has ticked `count` more times.
async function ticks(session, count, timeout) {
  const { ticks: now } = await status(session);
  await session.waitFor((n) => globalThis.tamborel.ticks >= n,
    { args: [now + count], timeout, what: `tick ${now + count}` });
}

// The canvas is exactly the picture with the drawing operations' writes on
// it, but for those under a button.
async function assertShows(session, operations, what) {
  const expected = drawn(stretchedPicture(WIDTH, HEIGHT), writes(operations), Object.values(BUTTONS));
  assertSamePixels(await session.canvasPixels(), expected, what);
}

module.exports = { WIDTH, HEIGHT, BUTTONS, status, ticks, assertShows };
