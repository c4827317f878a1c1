// Registers the page's service worker (service-worker.js), which keeps the site for offline use
// and makes the page cross-origin isolated where the host does not. On the first visit to such a
// host the page is not isolated; once the worker serves it, one reload makes it so.
'use strict';

(function () {
  if (!('serviceWorker' in navigator)) return;  // a file: URL, or a browser without them
  if (!navigator.serviceWorker.controller && !window.crossOriginIsolated) {
    navigator.serviceWorker.addEventListener('controllerchange', () => location.reload(),
                                             {once: true});
  }
  // After the page's own loads, whose files the worker then takes from the browser's cache.
  window.addEventListener('load', () => {
    navigator.serviceWorker.register('service-worker.js').catch((error) => {
      console.warn('Wevo will not work offline: ' + error.message);
    });
  });
})();
