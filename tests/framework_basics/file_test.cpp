// CFile on a temporary file, a missing file and a directory; file exceptions.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "framework.h"

namespace {

// Runs CFile against real files in a temporary directory that the fixture makes before each test
// and removes with its contents afterwards. Failures arrive by two routes: Open returns false and
// can fill in a CFileException supplied by the caller, while the opening constructor, Read and
// Seek throw a pointer, which FileErrorCause reduces to a cause number. Sharing and descriptor
// lifetime are tested with several CFile objects, or raw fcntl calls, on the same path or
// descriptor. The last test needs no files and covers how exception objects are thrown,
// identified, described and deleted.
class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
    // string; afterwards it holds the real directory name.
    std::string pattern = (std::filesystem::temp_directory_path() / "wevo-file-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    path_ = (dir_ / "data.bin").string();
    // The temporary stream closes at the end of this statement, so all 12 bytes are in the file
    // before a test opens it. Digit n lies at offset n + 2, after "BM".
    std::ofstream(path_, std::ios::binary) << "BM0123456789";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_;
  std::string path_;
};

// Runs f and returns the cause of the CFileException it raised, or -1 if none.
template <typename F>
int FileErrorCause(F f) {
  try {
    f();
  } catch (CFileException* e) {
    // The cause is copied out first because Delete may free the exception.
    int cause = e->m_cause;
    e->Delete();
    return cause;
  }
  return -1;
}

TEST_F(FileTest, ReadSeekAndClose) {
  CFile file;
  ASSERT_TRUE(file.Open(path_.c_str(), CFile::modeRead | CFile::shareExclusive));
  EXPECT_EQ(fcntl(file.m_hFile, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);  // not inherited
  EXPECT_STREQ(file.GetFilePath(), path_.c_str());
  char header[2];
  EXPECT_EQ(file.Read(header, 2), 2u);
  EXPECT_EQ(std::string(header, 2), "BM");
  EXPECT_EQ(file.Seek(8, CFile::begin), 8);
  char rest[16] = {};
  EXPECT_EQ(file.Read(rest, sizeof rest), 4u);  // fewer at the end of the file
  EXPECT_STREQ(rest, "6789");
  EXPECT_EQ(file.Read(rest, sizeof rest), 0u);
  EXPECT_EQ(file.Read(nullptr, 0), 0u);
  EXPECT_EQ(file.Seek(100, CFile::begin), 100);  // past the end is allowed; reads give 0
  EXPECT_EQ(file.Read(rest, 4), 0u);

  EXPECT_EQ(FileErrorCause([&] { file.Seek(-1, CFile::begin); }), CFileException::badSeek);
  EXPECT_EQ(FileErrorCause([&] { file.Seek(0, 2); }), CFileException::badSeek);  // from the end
  EXPECT_EQ(FileErrorCause([&] { file.Read(nullptr, 4); }), CFileException::generic);
  file.Close();
  file.Close();  // a second close does nothing
  EXPECT_EQ(file.m_hFile, CFile::hFileNull);
  EXPECT_EQ(FileErrorCause([&] { file.Read(rest, 1); }), CFileException::generic);
  EXPECT_EQ(FileErrorCause([&] { file.Seek(0, CFile::begin); }), CFileException::generic);
}

TEST_F(FileTest, OpenFailuresReportTheirCause) {
  const struct {
    std::string path;
    int cause;
  } kCases[] = {
      {(dir_ / "missing.bmp").string(), CFileException::fileNotFound},
      {dir_.string(), CFileException::accessDenied},  // a directory
      {(dir_ / "data.bin" / "x").string(), CFileException::badPath},
      {"", CFileException::badPath},
  };
  for (const auto& c : kCases) {
    CFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(c.path.c_str(), CFile::modeRead | CFile::shareExclusive, &error))
        << c.path;
    EXPECT_EQ(error.m_cause, c.cause) << c.path;
    EXPECT_EQ(file.m_hFile, CFile::hFileNull);
    CFile quiet;
    EXPECT_FALSE(quiet.Open(c.path.c_str(), CFile::modeRead));  // no exception object
  }
  CFile file;
  EXPECT_FALSE(file.Open(nullptr, CFile::modeRead));
  CFileException error;
  EXPECT_FALSE(file.Open(path_.c_str(), 0x0001, &error));  // for writing: not this class's
  EXPECT_EQ(error.m_cause, CFileException::generic);
  EXPECT_EQ(file.m_hFile, CFile::hFileNull);
}

TEST_F(FileTest, ExclusiveOpenKeepsOthersOut) {
  CFile first;
  ASSERT_TRUE(first.Open(path_.c_str(), CFile::modeRead | CFile::shareExclusive));
  CFile second;
  CFileException error;
  EXPECT_FALSE(second.Open(path_.c_str(), CFile::modeRead | CFile::shareExclusive, &error));
  EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
  EXPECT_TRUE(second.Open(path_.c_str(), CFile::modeRead));  // takes no lock
  second.Close();
  // Opening an open CFile again fails without losing the file it holds.
  EXPECT_FALSE(first.Open(path_.c_str(), CFile::modeRead));
  EXPECT_NE(first.m_hFile, CFile::hFileNull);
  first.Close();
  EXPECT_TRUE(second.Open(path_.c_str(), CFile::modeRead | CFile::shareExclusive));
}

TEST_F(FileTest, TheDestructorCloses) {
  int fd;
  {
    CFile file;
    ASSERT_TRUE(file.Open(path_.c_str(), CFile::modeRead | CFile::shareExclusive));
    fd = file.m_hFile;
  }
  errno = 0;
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);  // the destructor closed the descriptor
  EXPECT_EQ(errno, EBADF);
  CFile file;
  EXPECT_TRUE(file.Open(path_.c_str(), CFile::modeRead | CFile::shareExclusive));  // unlocked
}

TEST(FileExceptionTest, DeleteAndMessages) {
  // A stack exception survives Delete; a thrown one is freed by it (the leak checker
  // would report it otherwise).
  CFileException on_stack(CFileException::fileNotFound, ENOENT, "sky.bmp");
  on_stack.Delete();
  char message[128];
  // Starts at a value other than 0 to show that GetErrorMessage writes the help context.
  UINT help = 99;
  ASSERT_TRUE(on_stack.GetErrorMessage(message, sizeof message, &help));
  EXPECT_EQ(help, 0u);
  EXPECT_NE(std::string(message).find("File not found"), std::string::npos) << message;
  EXPECT_NE(std::string(message).find("sky.bmp"), std::string::npos) << message;
  // The size counts the terminator, so 5 leaves room for four characters. The help pointer may be
  // left out.
  ASSERT_TRUE(on_stack.GetErrorMessage(message, 5));
  EXPECT_STREQ(message, "File");  // cut to fit, terminated
  EXPECT_FALSE(on_stack.GetErrorMessage(message, 0));
  EXPECT_FALSE(on_stack.GetErrorMessage(nullptr, 10));

  try {
    AfxThrowFileException(CFileException::diskFull, ENOSPC, "out.bin");
  } catch (CException* e) {
    EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CFileException)));
    EXPECT_EQ(static_cast<CFileException*>(e)->m_cause, CFileException::diskFull);
    e->Delete();
  }
  try {
    AfxThrowMemoryException();
  } catch (CException* e) {
    EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CMemoryException)));
    e->Delete();  // the shared object stays for the next time
  }
  // A second throw shows that the first Delete left the shared exception usable.
  try {
    AfxThrowMemoryException();
  } catch (CMemoryException* e) {
    e->Delete();
  }
  try {
    AfxThrowResourceException();
  } catch (CException* e) {
    EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CResourceException)));
    EXPECT_FALSE(e->IsKindOf(RUNTIME_CLASS(CFileException)));
    e->Delete();
  }
  EXPECT_EQ(CFileException::OsErrorToException(EACCES), CFileException::accessDenied);
  EXPECT_EQ(CFileException::OsErrorToException(EIO), CFileException::hardIO);
}

}  // namespace
