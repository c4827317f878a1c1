// The wevo-rc program as the build runs it: output, depfile and exit status.
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "rc_fixture.h"

namespace wevo::rc::testing {
namespace {

class RcToolTest : public RcTest {
 protected:
  // Runs wevo-rc with the arguments; returns its exit status, its stderr in *err.
  int Run(const std::string& args, std::string* err) {
    // Each run overwrites this file, so *err holds the output of the latest run only.
    std::filesystem::path err_path = dir_ / "stderr.txt";
    // The line goes through a shell, so callers must quote the paths in args themselves.
    std::string command =
        std::string("'") + WEVO_RC_PATH + "' " + args + " 2>'" + err_path.string() + "'";
    int status = std::system(command.c_str());
    *err = Read(err_path);
    // std::system returns a wait status, not an exit code. An abnormal end gives -1, which no test
    // expects.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // A file that cannot be opened reads as an empty string.
  std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Single quotes keep the shell from expanding spaces or $(...); the path itself must not contain
  // a single quote.
  std::string Quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }
};

TEST_F(RcToolTest, WritesTableAndDepfile) {
  Write("pic ture.bmp", MakeBmp(2, 2));
  Write("ids.h", "#define IDB_PIC 129\n");
  std::filesystem::path script =
      Write("app.rc", "#include \"ids.h\"\nIDB_PIC BITMAP \"pic ture.bmp\"\n");
  std::filesystem::path out = dir_ / "table.cpp";
  std::string err;
  ASSERT_EQ(
      Run("--depfile " + Quoted(dir_ / "table.d") + " -o " + Quoted(out) + " " + Quoted(script),
          &err),
      0)
      << err;
  std::string table = Read(out);
  EXPECT_NE(table.find("ModuleResourceTable"), std::string::npos);
  // Type 2 is RT_BITMAP and 0x0000 the neutral language. The size is 40 bytes of info header, 256
  // * 4 of colour table and 2 rows of 4 bytes: 1072.
  EXPECT_NE(table.find("{2, nullptr, 129, nullptr, 0x0000, kData0, 1072}"), std::string::npos)
      << table.substr(table.size() > 400 ? table.size() - 400 : 0);
  std::string dep = Read(dir_ / "table.d");
  // Searching backwards from position 0 can match only at the start, so the output must be the
  // rule's target.
  EXPECT_EQ(dep.rfind(out.string() + ":", 0), 0u) << dep;
  EXPECT_NE(dep.find(script.string()), std::string::npos) << dep;
  EXPECT_NE(dep.find((dir_ / "ids.h").string()), std::string::npos) << dep;
  // Make splits prerequisites at spaces, so the space in the name must be written with a backslash
  // before it.
  EXPECT_NE(dep.find((dir_ / "pic\\ ture.bmp").string()), std::string::npos) << dep;
}

TEST_F(RcToolTest, ErrorsExitNonZeroWithFileAndLine) {
  // The script's name reaches the preprocessor as one argument, never through a shell.
  std::filesystem::path script =
      Write("bad $(touch pwned).rc", "M MENU\nBEGIN\n  MENUITEM \"a\", ID_X\nEND\n");
  std::filesystem::path out = dir_ / "table.cpp";
  std::string err;
  EXPECT_EQ(Run("-o " + Quoted(out) + " " + Quoted(script), &err), 1);
  EXPECT_EQ(err, script.string() + ":3: 'ID_X' is not defined\n");
  EXPECT_FALSE(std::filesystem::exists(out));  // no half-written table
  // A relative path would land in the working directory, so both that and the test's folder are
  // checked.
  EXPECT_FALSE(std::filesystem::exists("pwned"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "pwned"));

  EXPECT_EQ(Run("--cpp /nowhere/cc -o " + Quoted(out) + " " + Quoted(script), &err), 1);
  EXPECT_EQ(err, script.string() + ": cannot run the preprocessor '/nowhere/cc': No such file or "
                                   "directory\n");

  // Status 2 means a wrong command line and 1 a run that failed, which is why the missing script
  // below gives 1.
  EXPECT_EQ(Run("", &err), 2);
  EXPECT_NE(err.find("usage"), std::string::npos);
  EXPECT_EQ(Run("-o", &err), 2);
  EXPECT_EQ(Run("--frobnicate " + Quoted(script), &err), 2);
  EXPECT_EQ(Run("-o " + Quoted(out) + " " + Quoted(dir_ / "missing.rc"), &err), 1);
  EXPECT_NE(err.find("no such file"), std::string::npos) << err;
}

}  // namespace
}  // namespace wevo::rc::testing
