// The folder to deploy: the page's files and only them, as a static host serves them.
//
//   node web/site.mjs OUT_DIR ICON FILE...
//
// FILE... are the page's files (index.html, its scripts, style, font, the program's module,
// the manifest and the service worker's source); ICON is the program's icon resource, from
// which the manifest's icons are made (icon-192.png, icon-512.png). OUT_DIR is replaced whole:
//   - every file but the entry points (index.html, the manifest, the service worker) and the
//     texts (.txt: the font's licence) is named NAME.HASH.EXT, HASH the first 12 hex digits of
//     its content's SHA-256, so that a host may keep it unchanged for a year; the files that use
//     it (in a string, an attribute or a url(): the page, a script, the style, the manifest)
//     are rewritten to the new name first, so a change anywhere renames what leads to it;
//   - the service worker gets this version's name and list of files to keep for offline use, and
//     the headers that it adds to what it serves (web/headers.mjs);
//   - beside each text file and the module, its brotli (NAME.br) and gzip (NAME.gz) copies.
// A problem (a missing file, an unreadable icon, files that name each other) ends it with one
// line and status 1, and OUT_DIR is left as it was.
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import {fileURLToPath} from 'node:url';
import {kSiteHeaders} from './headers.mjs';
import {encodePng, enlarge, largestIconImage} from './icon.mjs';

const kIconSizes = [192, 512];
const kText = new Set(['.html', '.js', '.mjs', '.css', '.json', '.webmanifest', '.svg', '.txt']);
const kCompressed = new Set([...kText, '.wasm']);
const kServiceWorker = 'service-worker.js';
// The service worker's source holds this line; the build fills it in.
const kSiteLine = /^const kSite = \{version: '', files: \[\], headers: \{\}\};.*$/m;

const extension = (name) => path.extname(name).toLowerCase();
// The entry points keep their names, and so do the texts written for people (the font's
// licence), which nothing uses and someone may look for by name.
const isEntry = (name) => name === 'index.html' || name === kServiceWorker ||
    ['.webmanifest', '.txt'].includes(extension(name));
const hashOf = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex').slice(0, 12);
const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
// A name where it is used: a string's or an attribute's whole value (after "./", before a query
// or a fragment), or a style's url(). A comment that names a file is not a use.
const mention = (name) =>
  new RegExp(`(?<=(?:["'\`]|url\\()(?:\\./)?)${escape(name)}(?=["'\`)?#])`, 'g');

// The site from the page's files (name → bytes) and the icon resource's bytes: name → bytes.
export function buildSite(files, ico) {
  const sources = new Map(files);
  for (const name of ['index.html', kServiceWorker]) {
    if (!sources.has(name)) throw new Error(`the page's files hold no ${name}`);
  }
  if (!kSiteLine.test(sources.get(kServiceWorker).toString('utf8'))) {
    throw new Error(`${kServiceWorker} has no line ` +
                    `"const kSite = {version: '', files: [], headers: {}};"`);
  }
  const image = largestIconImage(ico);
  for (const size of kIconSizes) sources.set(`icon-${size}.png`, encodePng(enlarge(image, size)));

  // What each text file names among the others (not the entry points, whose names stay).
  const names = [...sources.keys()];
  const mentions = new Map();
  for (const [name, bytes] of sources) {
    const text = kText.has(extension(name)) ? bytes.toString('utf8') : '';
    mentions.set(name, names.filter((other) => other !== name && !isEntry(other) &&
                                                mention(other).test(text)));
  }

  // Each file after the files it names; its final name from its final content.
  const finalName = new Map();
  const output = new Map();
  const visiting = new Set();
  const visit = (name, from) => {
    if (finalName.has(name)) return;
    if (visiting.has(name)) throw new Error(`${name} and ${from} name each other`);
    visiting.add(name);
    for (const other of mentions.get(name)) visit(other, name);
    visiting.delete(name);
    let bytes = sources.get(name);
    if (mentions.get(name).length > 0) {
      let text = bytes.toString('utf8');
      for (const other of mentions.get(name)) {
        text = text.replace(mention(other), finalName.get(other));
      }
      bytes = Buffer.from(text, 'utf8');
    }
    const ext = path.extname(name);
    const renamed = isEntry(name) ? name : `${name.slice(0, -ext.length)}.${hashOf(bytes)}${ext}`;
    finalName.set(name, renamed);
    output.set(renamed, bytes);
  };
  for (const name of names) if (name !== kServiceWorker) visit(name, name);

  // What the service worker keeps: every file, the page under its folder's address ("./"), less
  // the TrueType fallback of a WOFF2 font (a browser with service workers reads WOFF2).
  const fallbacks = new Set([...sources.keys()]
    .filter((name) => extension(name) === '.ttf' && sources.has(name.replace(/\.ttf$/i, '.woff2')))
    .map((name) => finalName.get(name)));
  const kept = [...output.keys()].filter((name) => !fallbacks.has(name))
    .map((name) => (name === 'index.html' ? './' : name)).sort();
  const version = hashOf(Buffer.from(kept.map((name) =>
    `${name}\n${hashOf(output.get(name === './' ? 'index.html' : name))}\n`).join('')));
  const site = JSON.stringify({version, files: kept, headers: kSiteHeaders});
  const worker = sources.get(kServiceWorker).toString('utf8')
    .replace(kSiteLine, `const kSite = ${site};  // this version's, from the site's build`);
  output.set(kServiceWorker, Buffer.from(worker, 'utf8'));

  for (const [name, bytes] of [...output]) {
    if (!kCompressed.has(extension(name))) continue;
    output.set(`${name}.br`, zlib.brotliCompressSync(bytes, {params: {
      [zlib.constants.BROTLI_PARAM_QUALITY]: zlib.constants.BROTLI_MAX_QUALITY,
      [zlib.constants.BROTLI_PARAM_MODE]: extension(name) === '.wasm' ?
          zlib.constants.BROTLI_MODE_GENERIC : zlib.constants.BROTLI_MODE_TEXT,
      [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length}}));
    output.set(`${name}.gz`, zlib.gzipSync(bytes, {level: 9}));
  }
  return output;
}

// Writes the site to `out`, replacing what was there only once the whole site is written.
export function writeSite(out, site) {
  const fresh = `${out}.new`;
  fs.rmSync(fresh, {recursive: true, force: true});
  fs.mkdirSync(fresh, {recursive: true});
  for (const [name, bytes] of site) fs.writeFileSync(path.join(fresh, name), bytes);
  fs.rmSync(out, {recursive: true, force: true});
  fs.renameSync(fresh, out);
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [out, icon, ...files] = process.argv.slice(2);
  if (!out || !icon || files.length === 0) {
    console.error('usage: node web/site.mjs OUT_DIR ICON FILE...');
    process.exit(2);
  }
  try {
    const read = (file) => {
      try {
        return fs.readFileSync(file);
      } catch (error) {
        throw new Error(`cannot read ${file}: ${error.code || error.message}`);
      }
    };
    const inputs = new Map();
    for (const file of files) {
      const name = path.basename(file);
      if (inputs.has(name)) throw new Error(`two files are named ${name}`);
      inputs.set(name, read(file));
    }
    writeSite(out, buildSite(inputs, read(icon)));
  } catch (error) {
    console.error(`site: ${error.message}`);
    process.exit(1);
  }
}
