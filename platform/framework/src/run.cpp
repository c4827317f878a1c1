#include "framework/run.h"

#include <cctype>
#include <cstdio>
#include <new>
#include <string>

#include "framework.h"
#include "kernel/trace.h"
#include "user/class_library.h"

namespace wevo::framework {
namespace {

// After a failure that nobody caught: the main window (and with it the frame) goes, as it
// would at a close.
void Abandon(CWinApp& app) {
  if (app.m_pMainWnd != nullptr && app.m_pMainWnd->m_hWnd != nullptr) {
    app.m_pMainWnd->DestroyWindow();
  }
}

// The name that starts a line on standard error; the file name when even that cannot be had.
std::string NameForMessages(const CWinApp& app, const std::string& exe_name) {
  try {
    return ApplicationName(&app, exe_name);
  } catch (const std::bad_alloc&) {
    return exe_name;
  }
}

void Cleanup() {
  CMenu::DeleteTempMap();
  DeleteGdiTempMaps();
}

}  // namespace

std::string ApplicationName(const CWinApp* app, const std::string& exe_name) {
  if (app != nullptr && app->m_pszAppName != nullptr) return app->m_pszAppName;
  std::string name = user::VersionString("InternalName");
  return name.empty() ? exe_name : name;
}

void DeleteGdiTempMaps() {
  CDC::DeleteTempMap();
  CGdiObject::DeleteTempMap();
}

int RunApplication(CWinApp& app, const RunOptions& options) {
  if (options.display == nullptr) return 1;
  // What the class library raises and nobody catches (a resource or memory the program
  // cannot do without), and memory exhaustion anywhere, end the run with one line on standard
  // error and status 1.
  int code = 1;
  bool started = false;
  const char* failure = nullptr;
  char text[256] = "";
  LPCTSTR given_name = app.m_pszAppName;
  try {
    user::Start(options.display);

    // The names live as long as this run; the application sees them as plain strings.
    static std::string exe_name, app_name, help_path;
    exe_name = options.exe_name;
    app_name = ApplicationName(&app, exe_name);
    help_path = exe_name + ".HLP";
    app.m_pszAppName = app_name.c_str();
    app.m_pszExeName = exe_name.c_str();
    app.m_pszHelpFilePath = help_path.c_str();
    app.m_hInstance = AfxGetInstanceHandle();
    app.m_nCmdShow = options.show_command;

    bool initialised;
    {
      TRACE_SPAN("init_instance");
      initialised = app.InitInstance();
    }
    if (!initialised) {
      Abandon(app);
      code = app.ExitInstance();
    } else {
      started = true;
      code = app.Run();
    }
  } catch (CException* e) {
    if (e->IsKindOf(RUNTIME_CLASS(CMemoryException))) {
      failure = "out of memory";
    } else {
      e->GetErrorMessage(text, sizeof text);
      failure = text;
    }
    e->Delete();
  } catch (const std::bad_alloc&) {
    failure = "out of memory";
  }
  if (failure != nullptr) {
    // "<name>: cannot start: <reason>" before the message loop runs, "<name>: stopped:
    // <reason>" after; the reason as the exception words it, in lower case after the colon.
    std::string reason = failure;
    if (!reason.empty()) {
      reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    }
    std::fprintf(stderr, "%s: %s%s\n", NameForMessages(app, options.exe_name).c_str(),
                 started ? "stopped: " : "cannot start: ", reason.c_str());
    Abandon(app);
    code = 1;
  }

  Cleanup();
  user::Stop();
  Cleanup();
  app.m_pszAppName = given_name;
  app.m_pszExeName = nullptr;
  app.m_pszHelpFilePath = nullptr;
  return code;
}

}  // namespace wevo::framework
