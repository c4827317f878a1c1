// The class library's standard command and message identifiers.
#pragma once

#include "framework/command_ids.h"

#ifndef ID_DEFAULT_HELP
#define ID_DEFAULT_HELP 0xE147
#endif
#ifndef ID_HELP_INDEX
#define ID_HELP_INDEX 0xE142
#endif

// Sent to the main window and its descendants at idle time to update their command UI.
#define WM_IDLEUPDATECMDUI 0x0363

// Notification codes of a command: run it, or report whether and how it is enabled.
#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI (static_cast<UINT>(-1))
