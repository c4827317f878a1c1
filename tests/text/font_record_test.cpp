/*
 * Checks that a FontRecord gives back a remembered font path only while the question, the
 * environment and the font file are unchanged, and that damaged records and unusable paths are
 * refused. The fixture looks up the interface's font, copies it into a fresh directory and names a
 * record path there whose parent directories do not exist yet. Tests then alter the copy, the
 * record or the environment around calls of Remember and Recall. The last test has
 * RefreshFontRecord replace the copy's path with the lookup's own answer and polls until it shows.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "text/text.h"

namespace wevo::text {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The temporary stream closes at the end of the statement, so the text is in the file before the
// next Recall.
void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Sets an environment variable for one scope, and puts back what was there.
class ScopedEnv {
 public:
  // A null value unsets the variable. The old value is copied first, because setenv may invalidate
  // what getenv returned.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    // An empty optional means the variable was not set, which is not the same as set to an empty
    // string.
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; string literals do.
  const char* name_;
  std::optional<std::string> old_;
};

// A private directory with a copy of the interface's font in it, whose file can be changed.
class FontRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests that run at the same time apart; remove_all clears
    // what an earlier run with the same id may have left.
    dir_ = fs::temp_directory_path() /
           ("wevo-font-record-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::string error;
    found_ = Font::Find(kUiFamily, kUiPixelSize, &error);
    ASSERT_FALSE(found_.empty()) << error;
    font_ = (dir_ / "copy.ttf").string();
    fs::copy_file(found_, font_);
    record_path_ = (dir_ / "cache" / "wevo" / "font").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
  std::string found_;  // what the lookup answers
  std::string font_;   // a copy of it
  std::string record_path_;
};

TEST_F(FontRecordTest, RecallsAnAnswerForTheSameQuestionWhileItsFileStaysTheSame) {
  const FontRecord record(record_path_);
  EXPECT_EQ(record.Recall(kUiFamily, kUiPixelSize), "") << "nothing recorded yet";
  ASSERT_TRUE(record.Remember(kUiFamily, kUiPixelSize, font_));
  EXPECT_EQ(record.Recall(kUiFamily, kUiPixelSize), font_);
  // The directories made for it are the user's alone.
  EXPECT_EQ(fs::status(dir_ / "cache").permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(dir_ / "cache" / "wevo").permissions(), fs::perms::owner_all);

  // Another question.
  EXPECT_EQ(record.Recall("DejaVu Serif", kUiPixelSize), "");
  EXPECT_EQ(record.Recall(kUiFamily, kUiPixelSize + 1), "");
  // Each change is undone at the end of its turn, so every variable is tried alone.
  for (const char* name : {"FONTCONFIG_FILE", "XDG_CONFIG_HOME", "LANG", "HOME"}) {
    ScopedEnv changed(name, "/elsewhere");
    EXPECT_EQ(record.Recall(kUiFamily, kUiPixelSize), "") << name;
  }
  EXPECT_EQ(record.Recall(kUiFamily, kUiPixelSize), font_) << "the environment put back";

  // The same answer again leaves the record as it is.
  struct stat before {};
  ASSERT_EQ(::stat(record_path_.c_str(), &before), 0);
  EXPECT_TRUE(record.Remember(kUiFamily, kUiPixelSize, font_));
  struct stat after {};
  ASSERT_EQ(::stat(record_path_.c_str(), &after), 0);
  // A record written anew and renamed into place would have another inode.
  EXPECT_EQ(before.st_ino, after.st_ino);

  // The file changed, or went.
  fs::last_write_time(font_, fs::last_write_time(font_) - std::chrono::seconds(5));
  EXPECT_EQ(record.Recall(kUiFamily, kUiPixelSize), "") << "another modification time";
  ASSERT_TRUE(record.Remember(kUiFamily, kUiPixelSize, font_));
  ASSERT_EQ(record.Recall(kUiFamily, kUiPixelSize), font_);
  { std::ofstream(font_, std::ios::app | std::ios::binary) << '\0'; }
  // The appended byte is now part of the recorded size. Cutting it off below changes the size
  // alone, because the time saved in `when` is put back after resize_file has changed it.
  fs::last_write_time(font_, fs::last_write_time(font_) - std::chrono::seconds(5));
  ASSERT_TRUE(record.Remember(kUiFamily, kUiPixelSize, font_));
  const auto when = fs::last_write_time(font_);
  fs::resize_file(font_, fs::file_size(font_) - 1);
  fs::last_write_time(font_, when);
  EXPECT_EQ(record.Recall(kUiFamily, kUiPixelSize), "") << "another size, the same time";
  fs::remove(font_);
  EXPECT_EQ(record.Recall(kUiFamily, kUiPixelSize), "") << "gone";
  fs::create_directory(font_);
  EXPECT_EQ(record.Recall(kUiFamily, kUiPixelSize), "") << "a directory in its place";
  EXPECT_FALSE(record.Remember(kUiFamily, kUiPixelSize, font_));
}

// Whatever the file holds, only a whole record for the question is an answer.
TEST_F(FontRecordTest, TakesNothingButAWholeRecord) {
  const FontRecord record(record_path_);
  ASSERT_TRUE(record.Remember(kUiFamily, kUiPixelSize, font_));
  const std::string whole = ReadFile(record_path_);
  ASSERT_EQ(whole.back(), '\n');
  // Runs from an empty file to one that lacks just the final newline.
  for (std::size_t length = 0; length < whole.size(); ++length) {
    WriteFile(record_path_, whole.substr(0, length));
    ASSERT_EQ(record.Recall(kUiFamily, kUiPixelSize), "") << "cut at " << length;
  }
  // Splits the record around its path line, so that the cases can alter one part and keep the rest
  // valid.
  const std::string path_line = "path " + font_ + "\n";
  const std::size_t at = whole.find(path_line);
  ASSERT_NE(at, std::string::npos);
  const std::string question = whole.substr(0, at);
  const std::string file_line = whole.substr(at + path_line.size());
  // This names the same file from the current directory, so being relative is the only thing wrong
  // with it.
  const std::string relative = fs::relative(font_, fs::current_path()).string();
  // In order: an extra line, a relative path, an empty path, lines swapped, a 0 added to the end
  // of the last line, another first line, a long text without a newline, and NUL bytes, whose
  // length must be given because a C string would end at the first.
  const std::string cases[] = {
      whole + "more\n",
      question + "path " + relative + "\n" + file_line,
      question + "path \n" + file_line,
      question + file_line + path_line,
      question + path_line + file_line.substr(0, file_line.size() - 1) + "0\n",
      "wevo font record 2" + whole.substr(whole.find('\n')),
      std::string(100000, 'x'),
      std::string("\0\0\0", 3),
  };
  for (const std::string& text : cases) {
    WriteFile(record_path_, text);
    EXPECT_EQ(record.Recall(kUiFamily, kUiPixelSize), "") << text.substr(0, 200);
  }
  fs::remove(record_path_);
  fs::create_directory(record_path_);
  EXPECT_EQ(record.Recall(kUiFamily, kUiPixelSize), "") << "a directory";
}

TEST_F(FontRecordTest, KeepsOnlyWhatItCanWriteOnALine) {
  EXPECT_EQ(FontRecord("").Recall(kUiFamily, kUiPixelSize), "");
  EXPECT_FALSE(FontRecord("").Remember(kUiFamily, kUiPixelSize, font_));
  const FontRecord record(record_path_);
  EXPECT_FALSE(record.Remember(kUiFamily, kUiPixelSize, ""));
  EXPECT_FALSE(record.Remember(kUiFamily, kUiPixelSize, "copy.ttf")) << "relative";
  EXPECT_FALSE(record.Remember(kUiFamily, kUiPixelSize, (dir_ / "none.ttf").string()));
  // The copy exists under this name, so a refusal is due to the newline and not to a missing file.
  const std::string odd = (dir_ / "two\nlines.ttf").string();
  fs::copy_file(font_, odd);
  EXPECT_FALSE(record.Remember(kUiFamily, kUiPixelSize, odd));
  EXPECT_FALSE(record.Remember("Two\nLines", kUiPixelSize, font_));
  {
    ScopedEnv odd_env("LANG", "a\nb");
    EXPECT_FALSE(record.Remember(kUiFamily, kUiPixelSize, font_));
  }
  // None of the refused calls above left a record behind.
  EXPECT_FALSE(fs::exists(record_path_));

  // Under a file, no record can be made, and nothing is left behind.
  WriteFile(dir_ / "plain", "");
  // "plain" is a regular file, so no directory can be made below it.
  const FontRecord blocked((dir_ / "plain" / "wevo" / "font").string());
  EXPECT_FALSE(blocked.Remember(kUiFamily, kUiPixelSize, font_));
  fs::create_directories(dir_ / "ro");
  fs::permissions(dir_ / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  const FontRecord read_only((dir_ / "ro" / "font").string());
  if (::access((dir_ / "ro").c_str(), W_OK) != 0) {  // not when the test runs as root
    EXPECT_FALSE(read_only.Remember(kUiFamily, kUiPixelSize, font_));
  }
  // Write permission comes back so that TearDown can remove the directory.
  fs::permissions(dir_ / "ro", fs::perms::owner_all);
  // Counts every entry, so a leftover temporary file would show as well as a record.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "ro"), fs::directory_iterator()), 0);
}

TEST(FontRecordPathTest, IsTheUsersCacheDirectory) {
  {
    ScopedEnv cache("XDG_CACHE_HOME", "/c");
    ScopedEnv home("HOME", "/h");
    EXPECT_EQ(FontRecord::DefaultPath(), "/c/wevo/font");
  }
  {
    // A relative XDG_CACHE_HOME is passed over in favour of HOME.
    ScopedEnv cache("XDG_CACHE_HOME", "relative");
    ScopedEnv home("HOME", "/h");
    EXPECT_EQ(FontRecord::DefaultPath(), "/h/.cache/wevo/font");
  }
  {
    // With neither variable set the path is empty, and a record with an empty path keeps nothing.
    ScopedEnv cache("XDG_CACHE_HOME", nullptr);
    ScopedEnv home("HOME", nullptr);
    EXPECT_EQ(FontRecord::DefaultPath(), "");
  }
}

// The refresh corrects a record that no longer says what the lookup answers, in a process that
// nobody has to wait for.
TEST_F(FontRecordTest, ARefreshKeepsWhatTheLookupAnswersNow) {
  const FontRecord record(record_path_);
  // Starts from the copy's path, which differs from found_, so that the refresh has something to
  // correct.
  ASSERT_TRUE(record.Remember(kUiFamily, kUiPixelSize, font_));
  ASSERT_TRUE(RefreshFontRecord(record, kUiFamily, kUiPixelSize));
  errno = 0;
  // With no child at all waitpid gives -1 and ECHILD; a running child would give 0, and an ended
  // one its process id.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a child was left to wait for";
  EXPECT_EQ(errno, ECHILD);
  // A bound on the wait, not a timing: the lookup runs in its own time.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (record.Recall(kUiFamily, kUiPixelSize) != found_ &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(record.Recall(kUiFamily, kUiPixelSize), found_);
  EXPECT_FALSE(RefreshFontRecord(FontRecord(""), kUiFamily, kUiPixelSize));
}

}  // namespace
}  // namespace wevo::text
