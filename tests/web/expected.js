'use strict';
// What a page should show, pixel for pixel: the picture as the program
// decodes it, stretched over the client area by dropping and repeating rows
// and columns, then the drawing code's pixel writes on top, except those
// under a button or outside the canvas. The decode and the writes come from
// tamborel_expected (Expected.cpp), the program's own code built for node.
//
// The web build's CTest tests set TAMBOREL_WEB_BUILD (the pages' folder),
// TAMBOREL_EXPECTED (the helper's script) and TAMBOREL_BACKGROUND (the
// picture the pages embed).

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');

function environment(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: run these tests with ctest in the web build (script/test --web)`);
  return value;
}

function helper(...args) {
  return execFileSync(process.execPath, [environment('TAMBOREL_EXPECTED'), ...args], { maxBuffer: 64 << 20 });
}

// The picture, decoded: { width, height, rgb }.
let decoded = null;
function picture() {
  if (!decoded) {
    const output = helper('picture', environment('TAMBOREL_BACKGROUND'));
    const end = output.indexOf(10);
    const [width, height] = output.subarray(0, end).toString().split(' ').map(Number);
    decoded = { width, height, rgb: output.subarray(end + 1) };
    assert.equal(decoded.rgb.length, width * height * 3, 'the decoded picture is whole');
  }
  return decoded;
}

// The picture stretched to width x height, as RGBA: target pixel (x, y)
// shows source pixel (floor(x * sw / width), floor(y * sh / height)).
function stretchedPicture(width, height) {
  const { width: sw, height: sh, rgb } = picture();
  const data = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; y++) {
    const sy = Math.floor((y * sh) / height);
    for (let x = 0; x < width; x++) {
      const from = (sy * sw + Math.floor((x * sw) / width)) * 3;
      data.set([rgb[from], rgb[from + 1], rgb[from + 2], 255], (y * width + x) * 4);
    }
  }
  return { width, height, data };
}

// The pixel writes of a run of 'step' (One Step) and 'tick' (animation)
// operations from the program's start, in order: [x, y, r, g, b] each.
function writes(operations) {
  if (operations.length === 0) return [];
  return helper('writes', ...operations).toString().trim().split('\n').map((line) => line.split(' ').map(Number));
}

// Frame with the writes made on it; those inside a rectangle of `covered`
// ({ left, top, width, height }: the buttons) or outside the frame are lost.
function drawn(frame, pixelWrites, covered = []) {
  const data = Buffer.from(frame.data);
  const under = (x, y) => covered.some((r) => x >= r.left && x < r.left + r.width && y >= r.top && y < r.top + r.height);
  for (const [x, y, r, g, b] of pixelWrites) {
    if (x < 0 || y < 0 || x >= frame.width || y >= frame.height || under(x, y)) continue;
    data.set([r, g, b, 255], (y * frame.width + x) * 4);
  }
  return { width: frame.width, height: frame.height, data };
}

// The repeated operation list: repeat('step', 3) is ['step', 'step', 'step'].
const repeat = (operation, count) => Array(count).fill(operation);

// Fails with the number of pixels that differ and the first few of them.
function assertSamePixels(actual, expected, what) {
  assert.equal(`${actual.width}x${actual.height}`, `${expected.width}x${expected.height}`, what);
  if (actual.data.equals(expected.data)) return;
  const differences = [];
  for (let i = 0; i < actual.data.length; i += 4) {
    const a = [...actual.data.subarray(i, i + 4)].join();
    const e = [...expected.data.subarray(i, i + 4)].join();
    if (a !== e) differences.push(`(${(i / 4) % actual.width}, ${Math.floor(i / 4 / actual.width)}) is ${a}, expected ${e}`);
  }
  assert.fail(`${what}: ${differences.length} pixels differ, first:\n  ${differences.slice(0, 8).join('\n  ')}`);
}

// Each pixel of frame as a k x k block.
function enlarged(frame, k) {
  const width = frame.width * k;
  const height = frame.height * k;
  const data = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const from = (Math.floor(y / k) * frame.width + Math.floor(x / k)) * 4;
      frame.data.copy(data, (y * width + x) * 4, from, from + 4);
    }
  }
  return { width, height, data };
}

const doubled = (frame) => enlarged(frame, 2);

module.exports = { environment, stretchedPicture, writes, drawn, repeat, assertSamePixels, doubled, enlarged };
