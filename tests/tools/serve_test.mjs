// The page's local server as scripts/web runs it (node web/serve.mjs DIR PORT), against a
// small page of its own: good and bad requests sent as raw bytes over a socket (an HTTP client
// would tidy the path first), each answer's status line and what it must carry; then a good
// request still answers; then revalidation by ETag; then ports that cannot be listened on.
//
//   node tests/tools/serve_test.mjs web/serve.mjs
import assert from 'node:assert/strict';
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import crypto from 'node:crypto';

const serveScript = path.resolve(process.argv[2]);
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'wevo-serve-'));
const root = path.join(work, 'page');

// The page, and beside it a file that no request may reach.
const files = {
  'index.html': '<!doctype html><title>Wevo</title>\n',
  'wevo.js': 'console.log("wevo");\n'.repeat(50),
  'page.css': 'body { margin: 0; }\n',
  'wevo.wasm': '\0asm\x01\0\0\0',
  'menu.woff2': 'wOF2 font',
  'menu.ttf': '\0\x01\0\0 font',
  'sky.png': '\x89PNG\r\n\x1a\n',
  'wevo.ico': '\0\0\x01\0 icon',
  'data.bin': 'bytes',
  'sub/page.html': '<p>sub</p>\n',
  // A name that claims a hash that is not its content's.
  'stale.0123456789ab.css': 'p { color: red; }\n',
};
// A name that carries its content's hash; the script's precompressed copies beside it.
const style = 'h1 { color: navy; }\n';
files[`style.${crypto.createHash('sha256').update(style).digest('hex').slice(0, 12)}.css`] = style;
const packed = {
  'wevo.js.br': zlib.brotliCompressSync(files['wevo.js']).toString('latin1'),
  'wevo.js.gz': zlib.gzipSync(files['wevo.js']).toString('latin1'),
};
for (const [name, text] of Object.entries({...files, ...packed})) {
  fs.mkdirSync(path.dirname(path.join(root, name)), {recursive: true});
  fs.writeFileSync(path.join(root, name), text, 'latin1');
}
fs.writeFileSync(path.join(work, 'secret.txt'), 'secret\n');
fs.symlinkSync(path.join(work, 'secret.txt'), path.join(root, 'escape.txt'));
fs.symlinkSync(work, path.join(root, 'up'));
fs.symlinkSync('page.css', path.join(root, 'inside.css'));

// Starts the server; resolves to {port} once it serves, or to {status, stderr} if it ends.
function start(portText) {
  const child = spawn(process.execPath, [serveScript, root, portText],
                      {stdio: ['ignore', 'pipe', 'pipe']});
  let stdout = '';
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  return new Promise((resolve) => {
    child.stdout.on('data', (d) => {
      stdout += d;
      const serving = /serving http:\/\/127\.0\.0\.1:(\d+)\//.exec(stdout);
      if (serving) resolve({child, port: Number(serving[1])});
    });
    child.on('exit', (status) => resolve({status, stderr}));
  });
}

// Sends `text` and collects the answer until the server closes the connection.
function send(port, text) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    const chunks = [];
    socket.on('data', (d) => chunks.push(d));
    socket.on('error', () => {});
    socket.on('close', () => {
      const bytes = Buffer.concat(chunks);
      const split = bytes.indexOf('\r\n\r\n');
      const head = (split < 0 ? bytes : bytes.subarray(0, split)).toString('latin1').split('\r\n');
      const headers = {};
      for (const line of head.slice(1)) {
        const colon = line.indexOf(':');
        headers[line.slice(0, colon).toLowerCase()] = line.slice(colon + 1).trim();
      }
      resolve({statusLine: head[0], headers, body: split < 0 ? Buffer.alloc(0) : bytes.subarray(split + 4)});
    });
    // A server that never answers fails the test rather than hanging it.
    socket.setTimeout(20000, () => socket.destroy());
    socket.end(text);  // half-closed after the request, as some clients do
  });
}

const request = (method, target, extra = '') =>
  `${method} ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n${extra}\r\n`;
const get = (target) => request('GET', target);
const accepting = (target, codings) => request('GET', target, `Accept-Encoding: ${codings}\r\n`);

// [what, raw request, status, check of the answer]
const file = (name, type) => (a) => {
  assert.equal(a.headers['content-type'], type);
  assert.equal(a.body.toString('latin1'), files[name]);
};
const cases = [
  ['the page', get('/'), 200, file('index.html', 'text/html; charset=utf-8')],
  ['a script', get('/wevo.js'), 200, file('wevo.js', 'text/javascript; charset=utf-8')],
  ['the style', get('/page.css'), 200, file('page.css', 'text/css; charset=utf-8')],
  ['the module', get('/wevo.wasm'), 200, file('wevo.wasm', 'application/wasm')],
  ['a WOFF2 font', get('/menu.woff2'), 200, file('menu.woff2', 'font/woff2')],
  ['a TrueType font', get('/menu.ttf'), 200, file('menu.ttf', 'font/ttf')],
  ['a picture', get('/sky.png'), 200, file('sky.png', 'image/png')],
  ['the icon', get('/wevo.ico'), 200, file('wevo.ico', 'image/vnd.microsoft.icon')],
  ['anything else', get('/data.bin'), 200, file('data.bin', 'application/octet-stream')],
  ['a query', get('/page.css?v=2'), 200, file('page.css', 'text/css; charset=utf-8')],
  ['a plain percent-encoding', get('/p%61ge.css'), 200, file('page.css', 'text/css; charset=utf-8')],
  ['a link inside', get('/inside.css'), 200, file('page.css', 'text/css; charset=utf-8')],
  ['a file in a folder', get('/sub/page.html'), 200, file('sub/page.html', 'text/html; charset=utf-8')],
  ['the absolute form', get('http://127.0.0.1/page.css'), 200,
   file('page.css', 'text/css; charset=utf-8')],
  ['HEAD', request('HEAD', '/wevo.js'), 200, (a) => {
    assert.equal(a.headers['content-length'], String(files['wevo.js'].length));
    assert.equal(a.body.length, 0);
  }],
  // The precompressed copy that the client accepts, brotli first; or the file as it is.
  ...[['gzip, deflate, br', 'br'], ['gzip', 'gzip'], ['br;q=0, gzip', 'gzip'],
      ['BR;Q=0.5', 'br'], ['*', 'br'], ['*, br;q=0', 'gzip'], ['deflate', undefined],
      ['br;q=0, gzip;q=0', undefined], ['', undefined]].map(([codings, coding]) =>
    [`Accept-Encoding: ${codings}`, accepting('/wevo.js', codings), 200, (a) => {
      assert.equal(a.headers['content-encoding'], coding);
      assert.equal(a.headers.vary, 'Accept-Encoding');
      const decode = {br: zlib.brotliDecompressSync, gzip: zlib.gunzipSync}[coding] || ((b) => b);
      assert.equal(decode(a.body).toString(), files['wevo.js']);
      assert.equal(a.headers['content-length'], String(a.body.length));
    }]),
  ['a file without a compressed copy', accepting('/page.css', 'br, gzip'), 200, (a) => {
    assert.equal(a.headers['content-encoding'], undefined);
    assert.equal(a.body.toString(), files['page.css']);
  }],
  // Cross-origin isolation and the content security policy on every answer, the refusals too.
  ...[['/', 200], ['/wevo.wasm', 200], ['/missing.js', 404], ['/%2e%2e/secret.txt', 400]].map(
    ([target, status]) => [`the site's headers on ${target}`, get(target), status, (a) => {
      assert.equal(a.headers['cross-origin-opener-policy'], 'same-origin');
      assert.equal(a.headers['cross-origin-embedder-policy'], 'require-corp');
      assert.match(a.headers['content-security-policy'] || '', /^default-src 'none'; /);
      assert.doesNotMatch(a.headers['content-security-policy'], /'unsafe-inline'|'unsafe-eval'/);
    }]),
  // A year unchanged only for a name whose hash is its content's; the rest revalidated.
  ...[[Object.keys(files).find((n) => n.startsWith('style.')), 'public, max-age=31536000, immutable'],
      ['stale.0123456789ab.css', 'no-cache'], ['index.html', 'no-cache']].map(([name, control]) =>
    [`Cache-Control of ${name}`, get(`/${name}`), 200, (a) => {
      assert.equal(a.headers['cache-control'], control);
      assert.match(a.headers.etag || '', /^"[0-9a-f]{16}"$/);
    }]),
  ['a malformed percent-encoding', get('/%E0%A4%A'), 400],
  ['a percent sign without digits', get('/%zz.html'), 400],
  ['a percent-encoding of no UTF-8', get('/%C0%AF'), 400],
  ['an encoded ..', get('/%2e%2e/secret.txt'), 400],
  ['an encoded ../', get('/%2e%2e%2fsecret.txt'), 400],
  ['an encoded slash', get('/sub%2fpage.html'), 400],
  ['a plain ..', get('/../secret.txt'), 400],
  ['a .. inside', get('/sub/../../secret.txt'), 400],
  ['an encoded NUL', get('/index.html%00.png'), 400],
  ['no leading slash', get('index.html'), 400],
  ['the asterisk', request('OPTIONS', '*'), 405],
  ['a folder', get('/sub'), 404],
  ['a folder with its slash and no index', get('/sub/'), 404],
  ['a link that leads out', get('/escape.txt'), 404],
  ['through a linked folder out', get('/up/secret.txt'), 404],
  ['a missing file', get('/missing.js'), 404],
  ['a name too long for the system', get('/' + 'n'.repeat(300)), 404],
  ['an over-long path', get('/' + 'a'.repeat(5000)), 414],
  ['a path over the header limit', get('/' + 'a'.repeat(20000)), 431],
  ['POST', request('POST', '/', 'Content-Length: 0\r\n'), 405, (a) => {
    assert.equal(a.headers.allow, 'GET, HEAD');
  }],
  ['PUT', request('PUT', '/index.html', 'Content-Length: 2\r\n') + 'hi', 405],
  ['DELETE', request('DELETE', '/index.html'), 405],
  ['OPTIONS', request('OPTIONS', '/'), 405],
  ['TRACE', request('TRACE', '/'), 405],
  ['CONNECT', request('CONNECT', '127.0.0.1:443'), 405],
  ['an unknown method', request('BREW', '/'), 400],
  ['not HTTP', 'hello\r\n\r\n', 400],
];

let failed = 0;
const server = await start('0');
assert.ok(server.port, `the server did not start: ${server.stderr}`);
try {
  for (const [what, text, status, check] of cases) {
    const a = await send(server.port, text);
    let problem = '';
    try {
      assert.match(a.statusLine, new RegExp(`^HTTP/1\\.1 ${status} `));
      if (check) check(a);
    } catch (error) {
      problem = `  FAILED: ${error.message.split('\n')[0]}`;
      ++failed;
    }
    console.log(`${a.statusLine || '(no answer)'}  <- ${what}${problem}`);
  }
  // The server goes on serving after all of that.
  const after = await send(server.port, get('/'));
  assert.match(after.statusLine, /^HTTP\/1\.1 200 /, 'a good request after the bad ones');
  assert.equal(server.child.exitCode, null, 'the server is still running');

  // Revalidation: the tag of what was sent gets 304 and no body, for GET and HEAD, alone or in
  // a list, weak or strong; another tag or another coding's gets the file.
  const plain = await send(server.port, get('/index.html'));
  const brotli = await send(server.port, accepting('/wevo.js', 'br'));
  const gzipped = await send(server.port, accepting('/wevo.js', 'gzip'));
  assert.notEqual(brotli.headers.etag, gzipped.headers.etag, 'one tag for two codings');
  const revalidations = [
    [get('/index.html'), `If-None-Match: ${plain.headers.etag}`, 304],
    [request('HEAD', '/index.html'), `If-None-Match: "other", W/${plain.headers.etag}`, 304],
    [get('/index.html'), 'If-None-Match: *', 304],
    [get('/index.html'), 'If-None-Match: "0000000000000000"', 200],
    [accepting('/wevo.js', 'br'), `If-None-Match: ${brotli.headers.etag}`, 304],
    [accepting('/wevo.js', 'br'), `If-None-Match: ${gzipped.headers.etag}`, 200],
  ];
  for (const [text, condition, status] of revalidations) {
    const a = await send(server.port, text.replace(/\r\n\r\n$/, `\r\n${condition}\r\n\r\n`));
    const line = `${a.statusLine}  <- ${text.split('\r\n')[0]}, ${condition}`;
    console.log(line);
    assert.match(a.statusLine, new RegExp(`^HTTP/1\\.1 ${status} `), line);
    if (status === 304) {
      assert.equal(a.body.length, 0, line);
      assert.ok(a.headers.etag && a.headers['cache-control'], `${line}: no tag or caching`);
    }
  }

  // Ports that cannot be used: one line that names the port; 1 when it cannot be listened
  // on, 2 when it is no port.
  for (const [portText, status] of [[String(server.port), 1], ['http', 2], ['70000', 2]]) {
    const ended = await start(portText);
    const lines = ended.stderr.trimEnd().split('\n');
    console.log(`status ${ended.status}: ${lines.join(' | ')}  <- port ${portText}`);
    assert.equal(ended.status, status, `port ${portText}`);
    assert.equal(lines.length, 1, `one line for port ${portText}`);
    if (status === 1) assert.match(lines[0], new RegExp(`port ${portText}\\b.*in use`));
  }
} finally {
  server.child.kill();
  fs.rmSync(work, {recursive: true, force: true});
}
assert.equal(failed, 0, `${failed} requests got the wrong answer`);
console.log('serve: all requests answered as they should be');
