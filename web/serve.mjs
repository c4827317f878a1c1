// Serves a built page (build/web) on the loopback interface.
//
//   node web/serve.mjs DIR [PORT]     PORT 0 or none: a free one; prints "serving http://…/"
//
// Files go out gzip-compressed to clients that accept it (as a web server would serve them);
// WEVO_SERVE_GZIP=0 sends them as they are. Only GET and HEAD of a file under DIR (a path
// ending in / means its index.html) are answered with it; everything else gets a 4xx answer
// and the server goes on: 400 for a path that does not decode or that names a place outside
// DIR (.., a NUL, an encoded slash), 404 for what is not a file under DIR (a folder, a
// symbolic link that leads out), 405 for other methods, 414 for a path over kMaxPath bytes.
// A port that cannot be listened on ends the program with one line and status 1.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import {fileURLToPath} from 'node:url';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.wasm': 'application/wasm',
  '.woff2': 'font/woff2',
  '.ttf': 'font/ttf',
  '.png': 'image/png',
  '.ico': 'image/vnd.microsoft.icon',
  '.svg': 'image/svg+xml',
  '.txt': 'text/plain; charset=utf-8',
};
const kMaxPath = 2048;  // bytes of the request's target
// Cross-origin isolation, which shared memory between the page and its worker needs.
const kIsolation = {
  'Cross-Origin-Opener-Policy': 'same-origin',
  'Cross-Origin-Embedder-Policy': 'require-corp',
  'Cross-Origin-Resource-Policy': 'same-origin',
};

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

// `root` ends with a separator.
function answer(root, gzip, request, response) {
  const send = (status, text, headers = {}) => {
    response.writeHead(status, {'Content-Type': 'text/plain; charset=utf-8', ...headers});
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
  // The file as the system finds it, links followed; it must still lie under root. (Read at
  // once, not awaited: a client that half-closes after its request still gets the answer.)
  let body = null;
  try {
    const file = fs.realpathSync(path.join(root, ...segments));
    if (file.startsWith(root) && fs.statSync(file).isFile()) body = fs.readFileSync(file);
  } catch {
    // missing, unreadable, or a name that the system refuses
  }
  if (body === null) {
    send(404, 'not found');
    return;
  }
  const type = kTypes[path.extname(segments.at(-1)).toLowerCase()] || 'application/octet-stream';
  const headers = {
    'Content-Type': type,
    'Cache-Control': 'no-cache',
    'X-Content-Type-Options': 'nosniff',
    'Vary': 'Accept-Encoding',
    ...kIsolation,
  };
  if (gzip && /\bgzip\b/.test(request.headers['accept-encoding'] || '')) {
    body = zlib.gzipSync(body, {level: 9});
    headers['Content-Encoding'] = 'gzip';
  }
  headers['Content-Length'] = body.length;
  response.writeHead(200, headers);
  response.end(request.method === 'HEAD' ? undefined : body);
}

// Resolves to the listening server; rejects when DIR is not a folder or the port cannot be
// listened on (the error's message names the port).
export async function serve(dir, port = 0, {gzip = true} = {}) {
  const root = await fs.promises.realpath(dir);
  if (!(await fs.promises.stat(root)).isDirectory()) throw new Error(`${dir} is not a folder`);
  const inside = root.endsWith(path.sep) ? root : root + path.sep;
  const server = http.createServer((request, response) => {
    try {
      answer(inside, gzip, request, response);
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
    const server = await serve(dir, port, {gzip: process.env.WEVO_SERVE_GZIP !== '0'});
    console.log(`serving http://127.0.0.1:${server.address().port}/`);
  } catch (error) {
    console.error(`serve: ${error.message}`);
    process.exit(1);
  }
}
