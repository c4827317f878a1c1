// Serves a built page (build/web/site, which scripts/web build writes) on the loopback
// interface.
//
//   node web/serve.mjs DIR [PORT]     PORT 0 or none: a free one; prints "serving http://…/"
//
// Every answer carries the site's headers (web/headers.mjs: cross-origin isolation and the
// content security policy). A file goes out as the precompressed copy beside it (NAME.br,
// NAME.gz) that the client accepts, brotli first, or else as it is; WEVO_SERVE_COMPRESSED=0
// sends every file as it is. A file whose name carries its content's hash (NAME.HASH.EXT, the
// first 12 hex digits of its SHA-256) may be kept a year unchanged; every other file is to be
// revalidated, by its ETag (If-None-Match: 304, Not Modified).
//
// Only GET and HEAD of a file under DIR (a path ending in / means its index.html) are answered
// with it; everything else gets a 4xx answer and the server goes on: 400 for a path that does
// not decode or that names a place outside DIR (.., a NUL, an encoded slash), 404 for what is
// not a file under DIR (a folder, a symbolic link that leads out), 405 for other methods, 414
// for a path over kMaxPath bytes. A port that cannot be listened on ends the program with one
// line and status 1.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import crypto from 'node:crypto';
import {fileURLToPath} from 'node:url';
import {kSiteHeaders} from './headers.mjs';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.wasm': 'application/wasm',
  '.woff2': 'font/woff2',
  '.ttf': 'font/ttf',
  '.png': 'image/png',
  '.ico': 'image/vnd.microsoft.icon',
  '.svg': 'image/svg+xml',
  '.txt': 'text/plain; charset=utf-8',
};
const kMaxPath = 2048;  // bytes of the request's target
// The precompressed copies, in the order the server prefers them.
const kEncodings = [['br', '.br'], ['gzip', '.gz']];
const kYear = 'public, max-age=31536000, immutable';

class Refusal extends Error {
  constructor(status, reason) {
    super(reason);
    this.status = status;
  }
}

// The file under root that a request's target names, as path segments; throws a Refusal.
function segmentsOf(target) {
  if (target.length > kMaxPath) throw new Refusal(414, 'the path is too long');
  // The absolute form (a proxy's) carries the path after its scheme and host.
  const absolute = /^https?:\/\/[^/?#]*/i.exec(target);
  if (absolute) target = target.slice(absolute[0].length) || '/';
  if (!target.startsWith('/')) throw new Refusal(400, 'the path must start with /');
  const raw = target.split(/[?#]/, 1)[0];
  const segments = [];
  for (const piece of raw.split('/').slice(1)) {
    let name;
    try {
      name = decodeURIComponent(piece);
    } catch {
      throw new Refusal(400, 'the path is not percent-encoded UTF-8');
    }
    if (name === '..' || name === '.' || name.includes('/') || name.includes('\0')) {
      throw new Refusal(400, 'the path leaves its folder');
    }
    segments.push(name);
  }
  if (segments.length === 0 || segments.at(-1) === '') segments.push('index.html');
  return segments.filter((name) => name !== '');
}

// The content codings that an Accept-Encoding header allows (a q of 0 refuses one; * stands
// for those it does not name).
function acceptedCodings(header) {
  const q = new Map();
  for (const part of (header || '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    if (!name) continue;
    const weight = params.map((p) => /^\s*q\s*=\s*([0-9.]+)\s*$/.exec(p)).find(Boolean);
    q.set(name, weight ? Number(weight[1]) : 1);
  }
  const star = q.get('*') || 0;
  return new Set(kEncodings.map(([coding]) => coding)
    .filter((coding) => (q.has(coding) ? q.get(coding) : star) > 0));
}

const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');

// The file under root that `file` names, read whole, or null (missing, a folder, a link that
// leads out, unreadable). Read at once, not awaited: a client that half-closes after its request
// still gets the answer.
function readUnder(root, file) {
  try {
    const real = fs.realpathSync(file);
    if (real.startsWith(root) && fs.statSync(real).isFile()) return fs.readFileSync(real);
  } catch {
    // missing, unreadable, or a name that the system refuses
  }
  return null;
}

// True if an If-None-Match header names `etag` (or is *).
function matches(header, etag) {
  if (!header) return false;
  return header.split(',').some((tag) => {
    const t = tag.trim();
    return t === '*' || t.replace(/^W\//, '') === etag;
  });
}

// `root` ends with a separator.
function answer(root, {compress, headers: siteHeaders}, request, response) {
  const send = (status, text, headers = {}) => {
    response.writeHead(status, {'Content-Type': 'text/plain; charset=utf-8', ...siteHeaders,
                                ...headers});
    response.end(request.method === 'HEAD' ? undefined : `${text}\n`);
  };
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    send(405, 'only GET and HEAD', {'Allow': 'GET, HEAD'});
    return;
  }
  let segments;
  try {
    segments = segmentsOf(request.url);
  } catch (error) {
    if (!(error instanceof Refusal)) throw error;
    send(error.status, error.message);
    return;
  }
  const file = path.join(root, ...segments);
  const plain = readUnder(root, file);
  if (plain === null) {
    send(404, 'not found');
    return;
  }
  const name = segments.at(-1);
  const type = kTypes[path.extname(name).toLowerCase()] || 'application/octet-stream';
  // A name's hash counts only if it is the content's: a stale or mistyped one must not be
  // kept for a year.
  const hashed = /\.([0-9a-f]{12})\.[^.]+$/.exec(name);
  const immutable = hashed !== null && sha256(plain).startsWith(hashed[1]);
  const headers = {
    'Content-Type': type,
    'Cache-Control': immutable ? kYear : 'no-cache',
    'X-Content-Type-Options': 'nosniff',
    'Vary': 'Accept-Encoding',
    ...siteHeaders,
  };
  let body = plain;
  if (compress) {
    const accepted = acceptedCodings(request.headers['accept-encoding']);
    for (const [coding, suffix] of kEncodings) {
      if (!accepted.has(coding)) continue;
      const packed = readUnder(root, file + suffix);
      if (packed === null) continue;
      body = packed;
      headers['Content-Encoding'] = coding;
      break;
    }
  }
  // Each representation its own tag, so that a cache never takes one coding for another.
  headers['ETag'] = `"${sha256(body).slice(0, 16)}${headers['Content-Encoding'] ? '-' +
                     headers['Content-Encoding'] : ''}"`;
  if (matches(request.headers['if-none-match'], headers['ETag'])) {
    delete headers['Content-Type'];
    response.writeHead(304, headers);
    response.end();
    return;
  }
  headers['Content-Length'] = body.length;
  response.writeHead(200, headers);
  response.end(request.method === 'HEAD' ? undefined : body);
}

// Resolves to the listening server; rejects when DIR is not a folder or the port cannot be
// listened on (the error's message names the port). `compress`: false sends every file as it
// is; `headers`: what every answer carries besides its own (a host that sets none: {}).
export async function serve(dir, port = 0, {compress = true, headers = kSiteHeaders} = {}) {
  const root = await fs.promises.realpath(dir);
  if (!(await fs.promises.stat(root)).isDirectory()) throw new Error(`${dir} is not a folder`);
  const inside = root.endsWith(path.sep) ? root : root + path.sep;
  const server = http.createServer((request, response) => {
    try {
      answer(inside, {compress, headers}, request, response);
    } catch (error) {
      // Nothing here should throw; if it does, the request fails and the server goes on.
      if (!response.headersSent) {
        response.writeHead(500, {'Content-Type': 'text/plain; charset=utf-8'});
      }
      response.end();
      console.error(`serve: ${request.method} ${request.url}: ${error.message}`);
    }
  });
  // CONNECT is not for a file server; without this the connection would just be dropped.
  server.on('connect', (request, socket) => {
    socket.on('error', () => {});
    socket.end('HTTP/1.1 405 Method Not Allowed\r\nAllow: GET, HEAD\r\nContent-Length: 0\r\n' +
               'Connection: close\r\n\r\n');
  });
  return new Promise((resolve, reject) => {
    server.once('error', (error) => {
      reject(new Error(`cannot listen on 127.0.0.1 port ${port}: ${error.code || error.message}` +
                       (error.code === 'EADDRINUSE' ? ' (the port is in use)' :
                        error.code === 'EACCES' ? ' (not allowed to use the port)' : '')));
    });
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [dir, portText = '0'] = process.argv.slice(2);
  const port = /^[0-9]{1,5}$/.test(portText) ? Number(portText) : -1;
  if (!dir || !fs.existsSync(path.join(dir, 'index.html')) || port < 0 || port > 65535) {
    console.error('usage: node web/serve.mjs DIR [PORT]   (DIR holds the built index.html;' +
                  ' PORT from 0 to 65535)');
    process.exit(2);
  }
  try {
    const server = await serve(dir, port, {compress: process.env.WEVO_SERVE_COMPRESSED !== '0'});
    console.log(`serving http://127.0.0.1:${server.address().port}/`);
  } catch (error) {
    console.error(`serve: ${error.message}`);
    process.exit(1);
  }
}
