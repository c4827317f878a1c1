// The output file that the tools share: the paths that a run of the recorder does not reach
// (chains of relative links, a loop, a file given up half-way, modes), and dibinfo's dumps.
#include "output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace wevo::tools {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("wevo-output-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::size_t Entries(const fs::path& dir) const {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
  }

  fs::path dir_;
};

// Links relative to their own folders, followed through another folder to the file they name;
// every link stays, and nothing is left beside any of them.
TEST_F(OutputFileTest, ARelativeLinkChainIsFollowedToItsFile) {
  fs::create_directories(dir_ / "a");
  fs::create_directories(dir_ / "b");
  fs::create_symlink("../b/second", dir_ / "a" / "first");
  fs::create_symlink("file", dir_ / "b" / "second");
  std::ofstream(dir_ / "b" / "file") << "old";
  std::string error;
  ASSERT_TRUE(
      WriteFile((dir_ / "a" / "first").string(), std::as_bytes(std::span("new", 3)), &error))
      << error;
  EXPECT_EQ(ReadFile(dir_ / "b" / "file"), "new");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir_ / "a" / "first")));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir_ / "b" / "second")));
  EXPECT_EQ(Entries(dir_ / "a"), 1u);
  EXPECT_EQ(Entries(dir_ / "b"), 2u);
}

TEST_F(OutputFileTest, ALinkLoopIsRefused) {
  fs::create_symlink("two", dir_ / "one");
  fs::create_symlink("one", dir_ / "two");
  std::string error;
  EXPECT_EQ(OutputFile::Open((dir_ / "one").string(), &error), nullptr);
  EXPECT_EQ(error, "cannot write " + (dir_ / "one").string() + ": " + std::strerror(ELOOP));
  EXPECT_EQ(Entries(dir_), 2u);
}

// A file given up before its end (the program failed) leaves the old one as it was, or none.
TEST_F(OutputFileTest, AFileGivenUpLeavesWhatWasThere) {
  std::ofstream(dir_ / "old") << "old";
  for (const char* name : {"old", "new"}) {
    std::string error;
    auto file = OutputFile::Open((dir_ / name).string(), &error);
    ASSERT_NE(file, nullptr) << error;
    std::string big(200 * 1024, 'x');  // more than is buffered: some of it reached the disk
    EXPECT_TRUE(file->Write(big.data(), big.size()));
    EXPECT_EQ(file->Size(), big.size());
    EXPECT_EQ(Entries(dir_), 2u) << "the file and its temporary one";
  }
  EXPECT_EQ(ReadFile(dir_ / "old"), "old");
  EXPECT_EQ(Entries(dir_), 1u);
}

// A replaced file keeps its permissions; a new one has the usual ones. Once ended, a file
// takes no more bytes.
TEST_F(OutputFileTest, ModesAndTheEnd) {
  std::ofstream(dir_ / "kept") << "old";
  fs::permissions(dir_ / "kept",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const mode_t mask = ::umask(022);
  for (const char* name : {"kept", "new"}) {
    std::string error;
    auto file = OutputFile::Open((dir_ / name).string(), &error);
    ASSERT_NE(file, nullptr) << error;
    EXPECT_TRUE(file->Write("abc", 3));
    EXPECT_TRUE(file->Commit()) << file->error();
    EXPECT_TRUE(file->Commit()) << "a second Commit changes nothing";
    EXPECT_FALSE(file->Write("d", 1));
    EXPECT_NE(file->error().find(name), std::string::npos) << file->error();
  }
  ::umask(mask);
  EXPECT_EQ(ReadFile(dir_ / "kept"), "abc");
  EXPECT_EQ(fs::status(dir_ / "kept").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(fs::status(dir_ / "new").permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                        fs::perms::group_read |
                                                        fs::perms::others_read);
}

// dibinfo --dump: each loaded picture's dump is written whole; one that cannot be (its name
// is a folder, or an earlier file of the same name took it) is one line and status 1, and
// leaves nothing beside it.
using DibinfoDumpTest = OutputFileTest;

TEST_F(DibinfoDumpTest, DumpsWholeOrReportsWhyNot) {
  const fs::path sky = WEVO_SKY_BMP;
  fs::create_directories(dir_ / "again");
  fs::copy_file(sky, dir_ / "again" / sky.filename());
  fs::copy_file(sky, dir_ / "taken.bmp");
  const fs::path out = dir_ / "out";
  fs::create_directories(out / "taken.bmp.bits");
  const std::string command = std::string(WEVO_DIBINFO_EXE) + " --dump " + out.string() + " " +
                              sky.string() + " " + (dir_ / "again" / sky.filename()).string() +
                              " " + (dir_ / "taken.bmp").string() + " >/dev/null 2>" +
                              (dir_ / "log").string();
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const fs::path dump = out / (sky.filename().string() + ".bits");
  EXPECT_EQ(ReadFile(dir_ / "log"), "dibinfo: cannot write " + dump.string() +
                                        ": it holds the dump of an earlier file\n" +
                                        "dibinfo: cannot write " +
                                        (out / "taken.bmp.bits").string() + ": Is a directory\n");
  EXPECT_GT(fs::file_size(dump), 0u);
  EXPECT_EQ(Entries(out), 2u) << "the first dump and the folder, nothing beside them";
  EXPECT_EQ(Entries(out / "taken.bmp.bits"), 0u);
}

}  // namespace
}  // namespace wevo::tools
