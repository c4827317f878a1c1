/*
 * Checks the span trace end to end: each test records spans to a fresh temporary file and reads
 * that file back as text. The trace is state of the whole process, so the fixture closes it after
 * each test. Finished spans are held back until TraceWaiting announces a long enough wait, so a
 * test that expects output calls it before reading. Closing the trace, or failing to open one, has
 * to leave it off.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "kernel/trace.h"

namespace {

struct Line {
  std::string name;
  std::uint64_t start = 0;
  std::uint64_t duration = 0;
};

class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkstemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char name[] = "/tmp/wevo-trace-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    // Only the name is wanted, since OpenTrace takes a path; the file stays behind empty.
    close(fd);
    path_ = name;
  }
  void TearDown() override {
    wevo::kernel::OpenTrace(nullptr);
    std::remove(path_.c_str());
  }

  // Every line, each of which must be "<name> <start_ns> <duration_ns>" and nothing more.
  std::vector<Line> Lines() const {
    std::vector<Line> lines;
    std::ifstream in(path_);
    std::string text;
    while (std::getline(in, text)) {
      std::istringstream fields(text);
      Line line;
      std::string rest;
      EXPECT_TRUE(fields >> line.name >> line.start >> line.duration) << text;
      // A fourth field would be read into rest and fail the line.
      EXPECT_FALSE(fields >> rest) << text;
      lines.push_back(line);
    }
    return lines;
  }

  std::string path_;
};

TEST_F(TraceTest, ScopeWritesOneLineOnTheMonotonicClockAsItEnds) {
  ASSERT_TRUE(wevo::kernel::OpenTrace(path_.c_str()));
  ASSERT_TRUE(wevo::kernel::TraceOn());
  const std::uint64_t before = wevo::kernel::TraceClock();
  {
    TRACE_SPAN("DrawAll");
    EXPECT_TRUE(Lines().empty());  // nothing until the span ends
  }
  const std::uint64_t after = wevo::kernel::TraceClock();
  // Held while the program is busy; written, and readable while the trace is open, once it is
  // about to wait a while.
  wevo::kernel::TraceWaiting(0);
  // A wait of 0 does not count as waiting, so the finished span is still held back.
  EXPECT_TRUE(Lines().empty());
  wevo::kernel::TraceWaiting(100);
  const std::vector<Line> lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].name, "DrawAll");
  EXPECT_GE(lines[0].start, before);
  EXPECT_LE(lines[0].start + lines[0].duration, after);
}

TEST_F(TraceTest, OpeningAppendsToWhatIsThere) {
  ASSERT_TRUE(wevo::kernel::OpenTrace(path_.c_str()));
  wevo::kernel::TraceSpan("exec", 5, 5);
  // Opened again without a close: the "exec" span recorded before must still come out, ahead of
  // the later ones.
  ASSERT_TRUE(wevo::kernel::OpenTrace(path_.c_str()));
  wevo::kernel::TraceSpan("present", 10, 7);  // an end before the start counts as no time
  // Numbers of every width, to the last digit of 64 bits.
  wevo::kernel::TraceSpan("DrawAll", 0, UINT64_MAX);
  wevo::kernel::TraceSpan("DrawAll", 1'767'225'600'123'456'789u, 1'767'225'600'123'456'789u + 48'500u);
  wevo::kernel::TraceWaiting(wevo::kernel::kTraceForever);
  const std::vector<Line> lines = Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].name, "exec");
  EXPECT_EQ(lines[0].start, 5u);
  EXPECT_EQ(lines[1].name, "present");
  EXPECT_EQ(lines[1].start, 10u);
  // Subtracting 10 from 7 in unsigned 64 bits would wrap to a huge number, so the duration is held
  // at 0.
  EXPECT_EQ(lines[1].duration, 0u);
  EXPECT_EQ(lines[2].start, 0u);
  EXPECT_EQ(lines[2].duration, UINT64_MAX);
  EXPECT_EQ(lines[3].start, 1'767'225'600'123'456'789u);
  EXPECT_EQ(lines[3].duration, 48'500u);
}

TEST_F(TraceTest, ALongNameIsCutAtSixtyFourCharacters) {
  ASSERT_TRUE(wevo::kernel::OpenTrace(path_.c_str()));
  const std::string name(100, 'x');
  wevo::kernel::TraceSpan(name.c_str(), 3, 4);
  // A name of exactly 64 characters is the longest that is kept whole.
  wevo::kernel::TraceSpan(name.substr(0, 64).c_str(), 5, 6);
  wevo::kernel::TraceWaiting(wevo::kernel::kTraceForever);
  const std::vector<Line> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].name, name.substr(0, 64));
  EXPECT_EQ(lines[0].start, 3u);
  EXPECT_EQ(lines[1].name, name.substr(0, 64));
}

TEST_F(TraceTest, ClosedOrUnopenableTraceWritesNothing) {
  ASSERT_TRUE(wevo::kernel::OpenTrace(path_.c_str()));
  wevo::kernel::OpenTrace(nullptr);
  EXPECT_FALSE(wevo::kernel::TraceOn());
  { TRACE_SPAN("DrawAll"); }
  // A failed open reports false and leaves the trace off, so the direct TraceSpan call below has
  // nowhere to write.
  EXPECT_FALSE(wevo::kernel::OpenTrace("/nonexistent-dir/trace"));
  EXPECT_FALSE(wevo::kernel::TraceOn());
  wevo::kernel::TraceSpan("present", 1, 2);
  EXPECT_TRUE(Lines().empty());
}

}  // namespace
