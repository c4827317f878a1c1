// The page's service worker: it keeps this version of the site for offline use and adds the
// site's headers (cross-origin isolation, the content security policy) to every answer that it
// gives, so that the page is isolated on a host that cannot set headers too, from the second
// load on (the script that registers it reloads the page once for it).
//
// The site's build (web/site.mjs) fills in kSite: the version's name, its files (the page as
// "./"), and the headers. A new version is installed beside the old one and takes over once no
// page of the old one is open; then the old version's files go. Until then every page is served
// by one version only: the one it was loaded with.
'use strict';

const kSite = {version: '', files: [], headers: {}};  // filled in by the site's build
// Caches are per origin; the scope in the name keeps another site's at the same origin apart.
const kPrefix = `wevo ${self.registration.scope} `;
const kCache = kPrefix + kSite.version;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(kSite.files)));
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(kPrefix) && name !== kCache) await caches.delete(name);
    }
  })());
  // The first version also serves the page that installed it. The activation does not wait for
  // that: Firefox settles a claim only once each client has taken it, the page's workers too, and
  // the program's worker is blocked (Atomics.wait) for as long as the program waits for input;
  // the worker would stay "activating", and hold back every request of the page until then.
  self.clients.claim().catch(() => {});
});

// A copy of the answer with the site's headers. Its body is already decoded, so the coding
// and the length of the coded body no longer apply.
function withSiteHeaders(response) {
  if (response.type === 'opaque' || response.type === 'error') return response;
  const headers = new Headers(response.headers);
  headers.delete('Content-Encoding');
  headers.delete('Content-Length');
  for (const [name, value] of Object.entries(kSite.headers)) headers.set(name, value);
  return new Response(response.body, {status: response.status, statusText: response.statusText,
                                      headers});
}

async function answer(request) {
  const cache = await caches.open(kCache);
  const scope = new URL(self.registration.scope);
  const url = new URL(request.url);
  // The page, however it is asked for: its folder, index.html, with a query (?time=).
  const page = request.mode === 'navigate' &&
      (url.pathname === scope.pathname || url.pathname === scope.pathname + 'index.html');
  const kept = await cache.match(page ? './' : request, {ignoreSearch: true});
  return withSiteHeaders(kept || await fetch(request));
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  if (request.cache === 'only-if-cached' && request.mode !== 'same-origin') return;
  event.respondWith(answer(request));
});
