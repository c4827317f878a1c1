// The headers that every answer of the page's site carries, wherever it is served from: the
// local server (web/serve.mjs) sends them, and the service worker (web/service-worker.js, which
// the site's build fills in with these) adds them to what it serves, for hosts that cannot set
// headers.
//
// Cross-origin isolation: shared memory between the page and the program's worker needs it.
// The policy allows what the page uses and nothing more: its own scripts, styles, font, module
// (compiling WebAssembly is 'wasm-unsafe-eval'), worker, manifest and icons; the icons that the
// page makes from the program's own (data: URLs). No inline script, no eval, nothing from
// another origin, no frames, no forms.
export const kIsolation = {
  'Cross-Origin-Opener-Policy': 'same-origin',
  'Cross-Origin-Embedder-Policy': 'require-corp',
  'Cross-Origin-Resource-Policy': 'same-origin',
};

export const kPolicy = [
  "default-src 'none'",
  "script-src 'self' 'wasm-unsafe-eval'",
  "connect-src 'self'",
  "worker-src 'self'",
  "style-src 'self'",
  "font-src 'self'",
  "img-src 'self' data:",
  "manifest-src 'self'",
  "base-uri 'none'",
  "form-action 'none'",
  "frame-ancestors 'none'",
].join('; ');

export const kSiteHeaders = {...kIsolation, 'Content-Security-Policy': kPolicy};
