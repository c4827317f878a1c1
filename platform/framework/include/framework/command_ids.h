// The class library's standard command identifiers, shared by resource scripts and code.
#pragma once

#define ID_APP_EXIT 0xE141  // 57665: ends the application (the main window is closed)
#define ID_HELP 0xE146      // 57670: the help command
