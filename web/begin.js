// Begun as soon as the page is read: the program's compilation and the menu font's loading,
// so that both are done or nearly so when page.js starts the program.
'use strict';
if (window.WebAssembly && WebAssembly.compileStreaming) {
  window.wevoModule = WebAssembly.compileStreaming(fetch('wevo.wasm', {credentials: 'same-origin'}));
  window.wevoModule.catch(() => {});  // page.js reports a failure
}
document.fonts.load('12px "DejaVu Sans"').catch(() => {});  // the menu's font (page.js)
