// The web backend: the program's one window on a page, through Emscripten's HTML5 API.
//
// The page plays the window manager (web/page.js): it draws the caption with the icon and the
// title and its close button, and shows the content in a canvas, one canvas pixel per content
// pixel. Waits yield to the browser through Asyncify and come back on input or time-out.
#pragma once

#include "display/display.h"

namespace wevo::display::web {

// The display of the page that runs this module, or the reason there is none ("cannot open a
// window: <reason>"). Only one can be open at a time; a page has room for one window.
OpenResult OpenWebDisplay();

}  // namespace wevo::display::web
