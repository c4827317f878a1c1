// Scripts the compiler must refuse: each gives file:line and a message, never a crash.
#include <string>

#include "rc_fixture.h"

namespace wevo::rc::testing {
namespace {

// One refusal case: the whole text of a script, with the line and wording its error must carry.
// The label names the case when an assertion fails.
struct BadScript {
  const char* what;
  std::string script;
  int line;  // of the script, or of bad.h when the message names 'Y'
  // Only a part of the error text, searched for anywhere in it, so a case need not spell out the
  // full message.
  const char* message;
};

// The line is where the problem is reported, which differs by kind: an unclosed comment or #ifdef
// at its opening, an empty pop-up at its BEGIN, a duplicate at the second definition. That
// duplicate is spelled "m" against "M", so names must match without regard to case. Several
// numbers sit just past their limit, such as 65536 for 16 bits and 4294967296 for 32.
const BadScript kBadScripts[] = {
    {"unsupported type", "1 DIALOG 0, 0, 10, 10\nBEGIN\nEND\n", 1, "DIALOG is not supported"},
    {"unknown type", "\n1 SOMETHING \"x\"\n", 2, "unknown resource type 'SOMETHING'"},
    {"string table", "STRINGTABLE\nBEGIN\nEND\n", 1, "STRINGTABLE is not supported"},
    {"not a bmp", "1 BITMAP \"text.bmp\"\n", 1, "not a BMP file"},
    {"bmp offset outside", "\n\n1 BITMAP \"short.bmp\"\n", 3, "pixel offset outside"},
    {"missing bitmap", "1 BITMAP \"missing.bmp\"\n", 1, "no such file"},
    {"bitmap is a folder", "1 BITMAP \"folder\"\n", 1, "not a regular file"},
    {"not an icon", "1 ICON \"text.bmp\"\n", 1, "not an icon file"},
    {"icon without images", "1 ICON \"empty.ico\"\n", 1, "holds no image"},
    {"icon image outside", "1 ICON \"truncated.ico\"\n", 1, "lies outside the file"},
    {"undefined id", "M MENU\nBEGIN\n  MENUITEM \"a\", ID_NOWHERE\nEND\n", 3,
     "'ID_NOWHERE' is not defined"},
    {"unterminated string", "M MENU\nBEGIN\n  MENUITEM \"a, 1\nEND\n", 3, "unterminated string"},
    {"unterminated comment", "\n/* no end\n\n", 2, "unterminated comment"},
    {"missing END", "M MENU\nBEGIN\n  MENUITEM \"a\", 1\n", 3, "before end of script"},
    {"empty pop-up", "M MENU\nBEGIN\n  POPUP \"p\"\n  BEGIN\n  END\nEND\n", 4, "empty menu"},
    {"bad menu option", "M MENU\nBEGIN\n  MENUITEM \"a\", 1, BOLD\nEND\n", 3,
     "expected a menu option"},
    {"item id too large", "M MENU\nBEGIN\n  MENUITEM \"a\", 65536\nEND\n", 3,
     "does not fit in 16 bits"},
    {"duplicate", "M MENU BEGIN MENUITEM \"a\", 1 END\nm MENU BEGIN MENUITEM \"a\", 1 END\n", 2,
     "duplicate resource"},
    {"unknown escape", "M MENU BEGIN MENUITEM \"a\\q\", 1 END\n", 1, "unknown escape"},
    {"bad number", "12ab MENU BEGIN MENUITEM \"a\", 1 END\n", 1, "invalid number '12ab'"},
    {"number too large", "M MENU BEGIN MENUITEM \"a\", 4294967296 END\n", 1,
     "does not fit in 32 bits"},
    {"id 0", "0 MENU BEGIN MENUITEM \"a\", 1 END\n", 1, "outside 1 to 65535"},
    {"id too large", "70000 MENU BEGIN MENUITEM \"a\", 1 END\n", 1, "outside 1 to 65535"},
    {"division by zero", "(4 / 0) MENU BEGIN MENUITEM \"a\", 1 END\n", 1, "division by zero"},
    {"if without endif", "#ifdef X\n\n", 1, "unterminated #ifdef"},
    {"else without if", "#else\n", 1, "#else without #if"},
    {"error directive", "#if 1\n#error stop here\n#endif\n", 2, "#error stop here"},
    {"include not found", "\n#include \"nowhere.h\"\n", 2, "nowhere.h: No such file"},
    {"self include", "#include \"test.rc\"\n", 1, "nested depth"},
    // After an include and a macro spread over lines, lines still count from the script.
    {"after an include", "#include \"ids.h\"\n#define TWO(a, b) \\\n  a b\nTWO(1, X)\n", 4,
     "unknown resource type 'X'"},
    {"in an included file", "\n#include \"bad.h\"\n", 3, "unknown resource type 'Y'"},
    {"invalid UTF-8", "M MENU BEGIN MENUITEM \"\xC3\x28\", 1 END\n", 1, "not valid UTF-8"},
    {"overlong UTF-8", "M MENU BEGIN MENUITEM \"\xC0\xAF\", 1 END\n", 1, "not valid UTF-8"},
    {"stray character", "M MENU BEGIN MENUITEM \"a\", 1; END\n", 1, "unexpected character ';'"},
    {"word value too large", "1 VERSIONINFO\nBEGIN\n  VALUE \"T\", 0x10000\nEND\n", 3,
     "does not fit in 16 bits"},
    {"mixed value", "1 VERSIONINFO\nBEGIN\n  VALUE \"T\", 1, \"x\"\nEND\n", 3,
     "one string or a list of numbers"},
    {"unknown fixed field", "1 VERSIONINFO\nFILEDATE 1\nBEGIN\nEND\n", 2,
     "unknown VERSIONINFO statement"},
    {"five version parts", "1 VERSIONINFO\nFILEVERSION 1,2,3,4,5\nBEGIN\nEND\n", 2,
     "at most four version parts"},
    {"bad language", "LANGUAGE 0x11\n", 1, "expected ','"},
    {"stray END", "END\n", 1, "unexpected 'END'"},
};

class RcErrorTest : public RcTest {
 protected:
  // Creates the files the scripts name. "missing.bmp" and "nowhere.h" are deliberately not
  // written, since their cases need a failed lookup.
  void SetUp() override {
    RcTest::SetUp();
    Write("text.bmp", std::string("just some text"));
    ByteVector short_bmp = MakeBmp(4, 4);
    // 154 bytes keep the 14-byte file header and the 40-byte info header whole, so the refusal
    // comes from the offset and not from a damaged header.
    short_bmp.resize(14 + 40 + 100);  // the pixel offset now lies beyond the end
    Write("short.bmp", short_bmp);
    std::filesystem::create_directory(dir_ / "folder");
    // A bare icon header with an image count of zero: recognised as an icon, yet with nothing to
    // load.
    Write("empty.ico", ByteVector{0, 0, 1, 0, 0, 0});
    ByteVector truncated = MakeIco({{16, 16, true, 296}});
    // One byte short is the smallest possible cut, so a bounds check that is off by one would let
    // it through.
    truncated.resize(truncated.size() - 1);
    Write("truncated.ico", truncated);
    Write("ids.h", "#define ID_A 1\n\n");
    Write("bad.h", "// a header with a resource in it\n\n1 Y \"x\"\n");
  }
};

// Every case overwrites the same test.rc; the name matters, because the self-include case includes
// "test.rc". An exception other than CompileError is not caught here and fails the test.
TEST_F(RcErrorTest, BadScriptsReportFileAndLine) {
  for (const BadScript& bad : kBadScripts) {
    SCOPED_TRACE(bad.what);
    std::filesystem::path script = Write("test.rc", bad.script);
    try {
      CompileScript(script, {});
      ADD_FAILURE() << "compiled without error";
    } catch (const CompileError& e) {
      // The quotes are part of the search, so only the case that reports 'Y' is expected to blame
      // bad.h.
      std::filesystem::path file =
          std::string(bad.message).find("'Y'") != std::string::npos ? dir_ / "bad.h" : script;
      std::string expected_prefix = file.string() + ":" + std::to_string(bad.line) + ": ";
      std::string what = e.what();
      // With a start position of 0, rfind can match only at the very beginning, so this is a
      // "starts with" test.
      EXPECT_EQ(what.rfind(expected_prefix, 0), 0u) << what;
      EXPECT_NE(what.find(bad.message), std::string::npos) << what;
    }
  }
}

// Every prefix of a script that uses every construct either compiles or is refused with a
// CompileError: a cut anywhere never crashes or throws anything else.
TEST_F(RcTest, EveryTruncationIsCompiledOrRefused) {
  Write("p.bmp", MakeBmp(3, 2));
  Write("i.ico", MakeIco({{16, 16, true, 120}}));
  Write("ids.h", "#define ID_A 5\n#define ID_B (ID_A + 1)\n");
  const std::string full =
      "#include \"ids.h\"\n"
      "/* block */ LANGUAGE LANG_JAPANESE, SUBLANG_DEFAULT // line\n"
      "1 BITMAP \"p.bmp\"\n"
      "2 ICON \"i.ico\"\n"
      "M MENU BEGIN POPUP \"&P\" BEGIN MENUITEM \"a\\tb\", ID_A, GRAYED\n"
      "MENUITEM SEPARATOR MENUITEM \"\xEF\xBD\xB1\", ID_B END END\n"
      "1 VERSIONINFO FILEVERSION 1,0,0,1 FILEOS 0x4L BEGIN BLOCK \"StringFileInfo\" BEGIN\n"
      "BLOCK \"041104B0\" BEGIN VALUE \"K\", \"v\"\"\" END END\n"
      "BLOCK \"VarFileInfo\" BEGIN VALUE \"Translation\", 0x411, 1200 END END\n";
  // Cut at the end of a line that closes a statement, the script compiles with the resources
  // made so far (the icon makes two: its image and its group); -1: a statement is still open.
  const int resources_after_line[] = {0, 0, 1, 3, -1, 4, -1, -1, 5};
  int lines = 0;
  // Runs from the empty script to the full one and cuts by bytes, so some cuts fall inside the
  // three-byte UTF-8 character.
  for (std::size_t n = 0; n <= full.size(); ++n) {
    SCOPED_TRACE("the first " + std::to_string(n) + " characters");
    std::filesystem::path script = Write("test.rc", full.substr(0, n));
    const bool line_end = n > 0 && full[n - 1] == '\n';
    // The prefix grows by one byte a round, so each newline is counted exactly once.
    lines += line_end;
    const int complete = line_end ? resources_after_line[lines - 1] : -1;
    try {
      const auto compiled = CompileScript(script, {});
      if (complete >= 0) {
        EXPECT_EQ(compiled.resources.size(), static_cast<std::size_t>(complete));
      }
    } catch (const CompileError& e) {
      // A refusal is accepted only where no resource count is expected; after a closed statement
      // it is a failure.
      EXPECT_LT(complete, 0) << e.what();
    }
  }
  // Ties the script to resources_after_line, which has one entry per line. A line added to the
  // script needs an entry there too, or the lookup above runs past the table.
  EXPECT_EQ(lines, 9);
}

}  // namespace
}  // namespace wevo::rc::testing
