// A menu's description as JSON, as the page's mirror of the menu reads it:
//   {"bar":[ITEM...],"selected":N,"open":BOOL,"items":[ITEM...],"highlighted":N,"chosen":"TEXT"}
// with each ITEM {"text":"E&xit","greyed":BOOL,"separator":BOOL}. Text is UTF-8; bytes that are
// not valid UTF-8 become U+FFFD, so that the result is always valid JSON.
#pragma once

#include <string>

#include "display/display.h"

namespace wevo::display {

std::string MenuJson(const MenuDescription& menu);

}  // namespace wevo::display
