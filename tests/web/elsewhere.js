'use strict';
// Another address for a page to reach for, which its Content-Security-Policy
// must refuse: a server on another port of 127.0.0.1 that answers every
// kind of request a page can make with something it would take (an image,
// a script, a style sheet, a font, data anyone may read), and keeps a list
// of what reached it. A page whose policy let a request through would load
// it; a refused one never arrives.
//
//   const elsewhere = await serveElsewhere();
//   await assertRefused(session, elsewhere, 'Chromium'); // every kind of request
//   await elsewhere.close();

const assert = require('node:assert/strict');
const http = require('node:http');
const { MIME_TYPES } = require('./page');

// What a page asks for, and the directive of the policy that refuses each.
// An engine may name the directive it applied ('script-src-elem') or the
// one it fell back to ('script-src'): both match.
const REQUESTS = [
  { kind: 'fetch', path: 'data.json', directive: /^connect-src$/ },
  { kind: 'image', path: 'image.png', directive: /^img-src$/ },
  { kind: 'script', path: 'script.js', directive: /^script-src(-elem)?$/ },
  { kind: 'style sheet', path: 'style.css', directive: /^style-src(-elem)?$/ },
  { kind: 'font', path: 'font.ttf', directive: /^font-src$/ },
];

// A 1 x 1 PNG, for the image to load if it ever got through.
const PIXEL = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==', 'base64');
const BODIES = {
  'data.json': '{"reached":true}\n',
  'image.png': PIXEL,
  'script.js': 'globalThis.reachedElsewhere = true;\n',
  'style.css': 'body { outline: 1px solid red; }\n',
  'font.ttf': Buffer.alloc(0), // only what arrives counts: a font is never loaded
};

async function serveElsewhere() {
  const requests = [];
  const server = http.createServer((request, response) => {
    requests.push(request.url);
    const name = new URL(request.url, 'http://x').pathname.slice(1);
    response.writeHead(200, {
      'Content-Type': MIME_TYPES[name.slice(name.lastIndexOf('.'))] || 'application/octet-stream',
      'Access-Control-Allow-Origin': '*', // not the server's rules that refuse it, the page's
      'Cache-Control': 'no-store',
    });
    response.end(BODIES[name] ?? '');
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  const origin = `http://127.0.0.1:${server.address().port}`;
  return {
    origin,
    requests,
    url: (kind) => `${origin}/${REQUESTS.find((r) => r.kind === kind).path}`,
    close: () => new Promise((resolve) => {
      server.closeAllConnections();
      server.close(() => resolve());
    }),
  };
}

// Run in the page (so it names nothing outside itself): asks for `url` as
// a page does for `kind`, and resolves to what came of it: `loaded` (true,
// or false when the request failed), and the policy violations the page was
// told of for that address, each { directive, blocked }. It resolves once
// the request has ended and a violation has come, or `deadline` ms after it
// ended with none (a refusal the browser never reports).
function requestFromPage(kind, url, deadline) {
  return new Promise((resolve) => {
    const origin = new URL(url).origin;
    const violations = [];
    let loaded = null;
    const finish = () => {
      document.removeEventListener('securitypolicyviolation', heard);
      resolve({ loaded, violations });
    };
    function heard(event) {
      if (!event.blockedURI.startsWith(origin)) return;
      violations.push({ directive: event.effectiveDirective, blocked: event.blockedURI });
      if (loaded !== null) finish();
    }
    document.addEventListener('securitypolicyviolation', heard);
    const ended = (outcome) => {
      if (loaded !== null) return;
      loaded = outcome;
      if (violations.length) finish();
      else setTimeout(finish, deadline);
    };
    const element = (tag, properties) => {
      const made = Object.assign(document.createElement(tag), properties);
      made.onload = () => { made.remove(); ended(true); };
      made.onerror = () => { made.remove(); ended(false); };
      document.head.append(made);
    };
    if (kind === 'fetch') {
      fetch(url, { cache: 'no-store' }).then((response) => response.text()).then(() => ended(true), () => ended(false));
    } else if (kind === 'image') {
      const image = new Image();
      image.onload = () => ended(true);
      image.onerror = () => ended(false);
      image.src = url;
    } else if (kind === 'script') {
      element('script', { src: url });
    } else if (kind === 'style sheet') {
      element('link', { rel: 'stylesheet', href: url });
    } else if (kind === 'font') {
      new FontFace('Elsewhere', `url(${JSON.stringify(url)})`).load().then(() => ended(true), () => ended(false));
    } else {
      throw new Error(`no such request: ${kind}`);
    }
  });
}

// Has the page of `session` (page.js's or webkit.js's) ask `elsewhere` for
// each kind of thing, and asserts that each was refused by the page's
// policy, the refusal reported to the page naming the address, and that
// nothing reached the address. `name` says whose page it is.
async function assertRefused(session, elsewhere, name, deadline = 60000) {
  for (const { kind, directive } of REQUESTS) {
    const url = elsewhere.url(kind);
    const { loaded, violations } = await session.evaluate(requestFromPage, kind, url, deadline);
    assert.equal(loaded, false, `${name}: the ${kind} from ${url} loaded`);
    assert.ok(violations.length > 0, `${name}: no violation reported for the ${kind} from ${url}`);
    for (const v of violations) {
      assert.match(v.directive, directive, `${name}: the ${kind}'s refusal`);
      assert.ok(v.blocked.startsWith(elsewhere.origin), `${name}: the ${kind}'s refusal names ${v.blocked}`);
    }
  }
  assert.deepEqual(elsewhere.requests, [], `${name}: requests that reached the other address`);
}

module.exports = { REQUESTS, serveElsewhere, requestFromPage, assertRefused };
