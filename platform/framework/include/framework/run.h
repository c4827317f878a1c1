// Running an application: the process entry, and the same for tests on a display of their own.
#pragma once

#include <memory>
#include <string>

#include "framework/winapp.h"

namespace wevo::display {
class Display;
}

namespace wevo::framework {

struct RunOptions {
  std::shared_ptr<display::Display> display;  // required
  int show_command = SW_SHOWNORMAL;           // becomes m_nCmdShow
  std::string exe_name = "wevo";              // the program's file name, without directory
};

// Runs `app` on the display: InitApplication, InitInstance, then Run (or, when initialisation
// fails, ExitInstance after destroying the main window). Returns the exit code. Afterwards no
// window, menu, icon, window class or temporary wrapper of this run is left.
int RunApplication(CWinApp& app, const RunOptions& options);

// The process entry: opens the display (the environment may choose a headless one) and runs
// the application object. Without a display: one line on standard error and exit code 1.
int AfxWinMain(int argc, char** argv);

// Frees the temporary GDI wrappers (device contexts and GDI objects).
void DeleteGdiTempMaps();

}  // namespace wevo::framework
