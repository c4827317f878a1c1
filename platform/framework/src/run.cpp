#include "framework/run.h"

#include <cstdio>
#include <string>

#include "display/display.h"
#include "framework.h"
#include "user/internal.h"

namespace wevo::framework {
namespace {

std::string BaseName(const char* path) {
  std::string s = path != nullptr ? path : "";
  auto slash = s.find_last_of('/');
  if (slash != std::string::npos) s.erase(0, slash + 1);
  return s.empty() ? "wevo" : s;
}

// The application's name when it gives none: the program's internal name from its version
// block, else its file name.
std::string DefaultAppName(const std::string& exe_name) {
  std::string name = user::VersionString("InternalName");
  return name.empty() ? exe_name : name;
}

void Cleanup() {
  CWnd::DeleteTempMap();
  CMenu::DeleteTempMap();
  DeleteGdiTempMaps();
}

}  // namespace

void DeleteGdiTempMaps() {
  CDC::DeleteTempMap();
  CGdiObject::DeleteTempMap();
}

int RunApplication(CWinApp& app, const RunOptions& options) {
  if (options.display == nullptr) return 1;
  user::Start(options.display);

  // The names live as long as this run; the application sees them as plain strings.
  static std::string exe_name, app_name, help_path;
  exe_name = options.exe_name;
  app_name = app.m_pszAppName != nullptr ? app.m_pszAppName : DefaultAppName(exe_name);
  help_path = exe_name + ".HLP";
  LPCTSTR given_name = app.m_pszAppName;
  app.m_pszAppName = app_name.c_str();
  app.m_pszExeName = exe_name.c_str();
  app.m_pszHelpFilePath = help_path.c_str();
  app.m_hInstance = AfxGetInstanceHandle();
  app.m_nCmdShow = options.show_command;

  int code;
  if (!app.InitApplication() || !app.InitInstance()) {
    if (app.m_pMainWnd != nullptr && app.m_pMainWnd->m_hWnd != nullptr) {
      app.m_pMainWnd->DestroyWindow();
    }
    code = app.ExitInstance();
  } else {
    code = app.Run();
  }

  Cleanup();
  user::Stop();
  Cleanup();
  app.m_pszAppName = given_name;
  app.m_pszExeName = nullptr;
  app.m_pszHelpFilePath = nullptr;
  return code;
}

int AfxWinMain(int argc, char** argv) {
  CWinApp* app = AfxGetApp();
  std::string exe = BaseName(argc > 0 ? argv[0] : nullptr);
  std::string name =
      app != nullptr && app->m_pszAppName != nullptr ? app->m_pszAppName : DefaultAppName(exe);
  if (app == nullptr) {
    std::fprintf(stderr, "%s: no application object\n", name.c_str());
    return 1;
  }
  display::OpenResult opened = display::Open();
  if (opened.display == nullptr) {
    // The display says what failed, as "cannot open a window: <reason>".
    std::fprintf(stderr, "%s: %s\n", name.c_str(), opened.error.c_str());
    return 1;
  }
  RunOptions options;
  options.display = std::move(opened.display);
  options.exe_name = exe;
  return RunApplication(*app, options);
}

}  // namespace wevo::framework
