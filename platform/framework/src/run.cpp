#include "framework/run.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "display/display.h"
#include "display/headless.h"
#include "framework/command_line.h"
#include "framework.h"
#include "kernel/trace.h"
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

// After a failure that nobody caught: the main window (and with it the frame) goes, as it
// would at a close.
void Abandon(CWinApp& app) {
  if (app.m_pMainWnd != nullptr && app.m_pMainWnd->m_hWnd != nullptr) {
    app.m_pMainWnd->DestroyWindow();
  }
}

// The name that starts a line on standard error; the file name when even that cannot be had.
std::string NameForMessages(const CWinApp& app, const std::string& exe_name) {
  if (app.m_pszAppName != nullptr) return app.m_pszAppName;
  try {
    return DefaultAppName(exe_name);
  } catch (const std::bad_alloc&) {
    return exe_name;
  }
}

// A user who starts the program on the headless display (WEVO_DISPLAY=headless) gets a window
// that nobody sees and input that never comes. When the program first waits for that input,
// one line says so and every window is asked to close, so that the run ends as a close would,
// with status 1. Only tests script the headless display; for them such a wait stays a fault.
void EndWhenStarved(display::HeadlessDisplay& headless, const std::string& name, bool& starved) {
  headless.SetStarvedHandler([name, &starved](display::HeadlessDisplay& d) {
    if (starved) {
      // The windows were asked to close and the program waits on: end it here.
      std::fflush(stdout);
      std::_Exit(1);
    }
    starved = true;
    std::fprintf(stderr,
                 "%s: nothing to do: the headless display shows nothing and takes no input "
                 "(it is for tests; leave WEVO_DISPLAY unset to see the window)\n",
                 name.c_str());
    for (display::WindowId window : d.Windows()) d.RequestClose(window);
  });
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
    app_name = app.m_pszAppName != nullptr ? app.m_pszAppName : DefaultAppName(exe_name);
    help_path = exe_name + ".HLP";
    app.m_pszAppName = app_name.c_str();
    app.m_pszExeName = exe_name.c_str();
    app.m_pszHelpFilePath = help_path.c_str();
    app.m_hInstance = AfxGetInstanceHandle();
    app.m_nCmdShow = options.show_command;

    bool initialised;
    {
      TRACE_SPAN("init_instance");
      initialised = app.InitApplication() && app.InitInstance();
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

int AfxWinMain(int argc, char** argv) {
  // Where the program's own code begins: what comes before it is the loader's and the static
  // objects' work.
  if (kernel::TraceOn()) kernel::TraceSpan("main", kernel::TraceClock(), kernel::TraceClock());
  CWinApp* app = AfxGetApp();
  std::string exe = BaseName(argc > 0 ? argv[0] : nullptr);
  std::string name =
      app != nullptr && app->m_pszAppName != nullptr ? app->m_pszAppName : DefaultAppName(exe);
  if (app == nullptr) {
    std::fprintf(stderr, "%s: no application object\n", name.c_str());
    return 1;
  }
  // The command line is read before any display opens: --help needs no window.
  const std::size_t given = argc > 1 ? static_cast<std::size_t>(argc - 1) : 0;
  CommandLine line = ParseCommandLine({given > 0 ? argv + 1 : argv, given});
  ReadEnvironment(line, std::getenv("WEVO_ZOOM"));
  if (line.action != CommandLine::Action::kRun) return ReportCommandLine(line, exe, name);
  // The menu font's lookup and the display's start-up each take a while: they overlap, the
  // lookup in a child process, so that this one starts the display with a single thread.
  user::PrefetchMenuFont();
  display::OpenResult opened;
  try {
    TRACE_SPAN("display_open");
    opened = display::Open(display::Kind::kAuto, {.zoom = line.zoom});
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: cannot start: out of memory\n", name.c_str());
    user::SettleMenuFont();
    return 1;
  }
  if (opened.display == nullptr) {
    // The display says what failed, as "cannot open a window: <reason>".
    std::fprintf(stderr, "%s: %s\n", name.c_str(), opened.error.c_str());
    user::SettleMenuFont();
    return 1;
  }
  RunOptions options;
  options.display = std::move(opened.display);
  options.exe_name = exe;
  bool starved = false;
  if (auto* headless = dynamic_cast<display::HeadlessDisplay*>(options.display.get())) {
    EndWhenStarved(*headless, name, starved);
  }
  const int code = RunApplication(*app, options);
  user::SettleMenuFont();
  return starved ? 1 : code;
}

}  // namespace wevo::framework
