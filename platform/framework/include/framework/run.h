// Running an application on a display that its caller opened: the program's entry
// (platform/framework/main) and tests on a display of their own.
#pragma once

#include <memory>
#include <string>

#include "framework/winapp.h"

namespace wevo::display {
class Front;
}

namespace wevo::framework {

struct RunOptions {
  std::shared_ptr<display::Front> display;  // required
  int show_command = SW_SHOWNORMAL;           // becomes m_nCmdShow
  std::string exe_name = "wevo";              // the program's file name, without directory
};

// Runs `app` on the display: InitInstance, then Run (or, when initialisation
// fails, ExitInstance after destroying the main window). Returns the exit code. Afterwards no
// window, menu, icon, window class or temporary wrapper of this run is left.
int RunApplication(CWinApp& app, const RunOptions& options);

// The name an application goes by: its own m_pszAppName, else the internal name of the
// program's version block, else `exe_name`. `app` may be null.
std::string ApplicationName(const CWinApp* app, const std::string& exe_name);

// Frees the temporary GDI wrappers (device contexts and GDI objects).
void DeleteGdiTempMaps();

}  // namespace wevo::framework
