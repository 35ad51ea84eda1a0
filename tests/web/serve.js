'use strict';
// A static file server for a folder, over node's own http and nothing from
// npm: script/run --web serves the page with it before any of the test
// driver's packages are installed, and the tests serve their pages with it.

const fs = require('node:fs');
const fsp = require('node:fs/promises');
const http = require('node:http');
const path = require('node:path');

const MIME_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm', // streaming compilation insists on it
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.woff2': 'font/woff2',
  '.ttf': 'font/ttf',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.data': 'application/octet-stream',
};

// The file under base that the address's path names, or null: a path that
// does not decode, leaves the folder, or passes through a link is none.
async function fileFor(base, pathname, index) {
  let relative;
  try {
    relative = decodeURIComponent(pathname);
  } catch {
    return null;
  }
  if (relative.includes('\0')) return null;
  if (relative.endsWith('/')) relative += index;
  const file = path.resolve(base, '.' + path.posix.normalize('/' + relative));
  if (!file.startsWith(base + path.sep)) return null;
  try {
    // The real path is the path itself only when no part of it is a link.
    if ((await fsp.realpath(file)) !== file || !(await fsp.stat(file)).isFile()) return null;
  } catch {
    return null;
  }
  return file;
}

// Serves `root` on a free port of 127.0.0.1. Resolves to { url, close() };
// url ends with '/'. It sends nothing from outside the folder (no '..', no
// links followed), answers GET and HEAD only, gives each kind of file above
// its type (anything else application/octet-stream), lists no folders, and
// rewrites no addresses (tamborel.html stays tamborel.html); a folder's
// address gives its `index` (index.html unless told).
async function serveFolder(root, { index = 'index.html' } = {}) {
  const base = await fsp.realpath(root);
  const server = http.createServer(async (request, response) => {
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.writeHead(405, { 'Content-Type': 'text/plain', Allow: 'GET, HEAD' });
      response.end('GET only\n');
      return;
    }
    const file = await fileFor(base, new URL(request.url, 'http://x').pathname, index);
    if (!file) {
      response.writeHead(404, { 'Content-Type': 'text/plain', 'Cache-Control': 'no-store' });
      response.end('Not found\n');
      return;
    }
    const { size } = await fsp.stat(file);
    response.writeHead(200, {
      'Content-Type': MIME_TYPES[path.extname(file).toLowerCase()] || 'application/octet-stream',
      'Content-Length': size,
      'Cache-Control': 'no-store',
    });
    if (request.method === 'HEAD') {
      response.end();
      return;
    }
    fs.createReadStream(file).on('error', () => response.destroy()).pipe(response);
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    close: () => new Promise((resolve) => {
      server.closeAllConnections();
      server.close(() => resolve());
    }),
  };
}

module.exports = { serveFolder, MIME_TYPES };
