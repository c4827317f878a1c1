// The program's worker: the page (page.js) starts one for each run of the program and ends it
// when the program has ended. Its first message brings the buffer shared with the page, the
// program's arguments, a port to the presenter (presenter.js), whether the presents go to it
// through a slot of shared memory or as messages, and, where the page compiled it already, the
// module; the worker loads the menu's font, then runs the program, which blocks
// here when it waits (web_display.js), sends its presents to the presenter and tells the page
// the rest with messages. Its own messages to the page:
//   {wevo: 'window' | 'show' | 'title' | 'icon' | 'focus', ...}   from the display
//   {wevo: 'exit', code}     the program has ended with this status
//   {wevo: 'failed', error}  it could not start: one line
'use strict';

importScripts('wevo.js');

const kFont = '12px "DejaVu Sans"';

function oneLine(error) {
  return String((error && error.message) || error).split('\n', 1)[0];
}

onmessage = async (event) => {
  onmessage = null;  // one program a worker
  const {shared, args, module, presenter, slot} = event.data;
  const failed = (error) => postMessage({wevo: 'failed', error: oneLine(error)});
  try {
    // The face that page.css declares, for the program's canvas text.
    const face = new FontFace('DejaVu Sans',
                              'url(DejaVuSans.woff2) format("woff2"), url(DejaVuSans.ttf) format("truetype")');
    self.fonts.add(face);
    await Promise.all([face.load(), self.fonts.load(kFont)]);
    await createWevo({
      shared,
      presenter,
      slot,
      arguments: args,
      onExit: (code) => postMessage({wevo: 'exit', code}),
      print: (text) => console.log(text),
      printErr: (text) => console.error(text),
      instantiateWasm: module && ((imports, receive) => {
        WebAssembly.instantiate(module, imports).then((instance) => receive(instance), failed);
        return {};
      }),
    });
  } catch (error) {
    failed(error);
  }
};
