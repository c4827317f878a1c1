// wevo-record: its files decoded with giflib and composed as a viewer composes them, frame by
// frame against what the window presented in an independent run at the same calendar time;
// its options, and its failures.
#include <fcntl.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gif_writer.h"
#include "recorder.h"
#include "resource.h"
#include "scene_fixture.h"
#include "user/testing.h"

namespace wevo::record {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using display::HeadlessDisplay;
using display::HeadlessWindowState;
using scenes::test::kCalendarTime;
using Pixels = std::vector<std::uint32_t>;  // 0x00RRGGBB, rows top-down

// What a picture shows where no image has drawn, or where one was disposed of to the
// background: no colour of the window's (their top byte is 0).
constexpr std::uint32_t kNothing = 0xFF000000u;

// A GIF read with giflib (DGifSlurp), its images composed as a viewer composes them: each
// drawn over what the one before left, its transparent index showing what lies beneath, then
// disposed of as its control block says (left, cleared to the background, or the picture put
// back as it was before the image).
class Decoded {
 public:
  struct Image {
    wevo::Rect rect;
    int delay = -1;
    int disposal = -1;
    int transparent = -2;
  };

  ::testing::AssertionResult Open(const fs::path& file) {
    int error = 0;
    gif_.reset(DGifOpenFileName(file.c_str(), &error));
    if (gif_ == nullptr) return ::testing::AssertionFailure() << GifErrorString(error);
    if (DGifSlurp(gif_.get()) == GIF_ERROR) {
      return ::testing::AssertionFailure() << GifErrorString(gif_->Error);
    }
    if (gif_->SColorMap == nullptr) return ::testing::AssertionFailure() << "no global colour map";
    width = gif_->SWidth;
    height = gif_->SHeight;
    for (int i = 0; i < gif_->SColorMap->ColorCount; ++i) {
      const GifColorType& c = gif_->SColorMap->Colors[i];
      colours.push_back((std::uint32_t{c.Red} << 16) | (std::uint32_t{c.Green} << 8) | c.Blue);
    }
    for (int n = 0; n < gif_->ImageCount; ++n) {
      const SavedImage& image = gif_->SavedImages[n];
      if (n == 0) {
        for (int b = 0; b + 1 < image.ExtensionBlockCount; ++b) {
          const ExtensionBlock& app = image.ExtensionBlocks[b];
          const ExtensionBlock& data = image.ExtensionBlocks[b + 1];
          loops = loops || (app.Function == APPLICATION_EXT_FUNC_CODE && app.ByteCount == 11 &&
                            std::string(reinterpret_cast<char*>(app.Bytes), 11) == "NETSCAPE2.0" &&
                            data.ByteCount == 3 && data.Bytes[0] == 1 && data.Bytes[1] == 0 &&
                            data.Bytes[2] == 0);
        }
      }
      Image d;
      const GifImageDesc& desc = image.ImageDesc;
      d.rect = {desc.Left, desc.Top, desc.Left + desc.Width, desc.Top + desc.Height};
      GraphicsControlBlock gcb{};
      if (DGifSavedExtensionToGCB(gif_.get(), n, &gcb) == GIF_OK) {
        d.delay = gcb.DelayTime;
        d.disposal = gcb.DisposalMode;
        d.transparent = gcb.TransparentColor;
      }
      if (desc.ColorMap != nullptr || desc.Interlace || d.rect.right > width ||
          d.rect.bottom > height) {
        return ::testing::AssertionFailure() << "image " << n << ": a local map, interlace or "
                                             << "a rectangle outside the screen";
      }
      images.push_back(d);
    }
    canvas_.assign(static_cast<std::size_t>(width) * height, kNothing);
    return ::testing::AssertionSuccess();
  }

  // Disposes of the image before, draws the next one, and returns the whole picture.
  const Pixels& Next() {
    if (next_ > 0) {
      const Image& before = images[next_ - 1];
      for (int y = before.rect.top; y < before.rect.bottom; ++y) {
        for (int x = before.rect.left; x < before.rect.right; ++x) {
          const std::size_t p = static_cast<std::size_t>(y) * width + x;
          if (before.disposal == DISPOSE_BACKGROUND) canvas_[p] = kNothing;
          if (before.disposal == DISPOSE_PREVIOUS) canvas_[p] = saved_[p];
        }
      }
    }
    const Image& image = images[next_];
    if (image.disposal == DISPOSE_PREVIOUS) saved_ = canvas_;
    const GifByteType* bits = gif_->SavedImages[next_].RasterBits;
    for (int y = image.rect.top; y < image.rect.bottom; ++y) {
      for (int x = image.rect.left; x < image.rect.right; ++x) {
        const int index = *bits++;
        if (index == image.transparent) continue;
        drawn[index] = true;
        canvas_[static_cast<std::size_t>(y) * width + x] = colours[index];
      }
    }
    ++next_;
    return canvas_;
  }

  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> colours;  // the global colour map
  bool loops = false;                  // NETSCAPE2.0 with a loop count of 0, before image 0
  std::vector<Image> images;
  std::array<bool, 256> drawn{};  // the indices that the images drawn so far show

 private:
  struct Closer {
    void operator()(GifFileType* g) const {
      int ignored = 0;
      DGifCloseFile(g, &ignored);
    }
  };
  std::unique_ptr<GifFileType, Closer> gif_;
  Pixels canvas_;
  Pixels saved_;
  std::size_t next_ = 0;
};

// The program's colour table: the background picture's, read from its BMP file.
std::vector<std::uint32_t> ProgramTable() {
  std::ifstream in(WEVO_BACKGROUND_BMP, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  std::vector<std::uint32_t> table;
  if (bytes.size() < 54 + 1024) return table;
  const std::size_t start = 14 + (bytes[14] | bytes[15] << 8);  // after the info header
  for (std::size_t i = 0; i < 256 && start + 4 * i + 3 < bytes.size(); ++i) {
    const unsigned char* q = &bytes[start + 4 * i];  // blue, green, red, reserved
    table.push_back((std::uint32_t{q[2]} << 16) | (std::uint32_t{q[1]} << 8) | q[0]);
  }
  return table;
}

// The smallest rectangle in which two frames differ; empty when they are equal.
wevo::Rect Changed(const Pixels& a, const Pixels& b, int width, int height) {
  wevo::Rect r{width, height, 0, 0};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (a[y * width + x] == b[y * width + x]) continue;
      r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1), y + 1};
    }
  }
  return r.Empty() ? wevo::Rect{} : r;
}

// Runs the recorder's executable; its exit status, and what it printed.
int RunTool(const std::string& args, std::string* output) {
  const std::string out =
      (fs::temp_directory_path() / ("wevo-record-out-" + std::to_string(::getpid()))).string();
  const int status =
      std::system((std::string(WEVO_RECORD_EXE) + " " + args + " >" + out + " 2>&1").c_str());
  std::ifstream in(out);
  output->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  fs::remove(out);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class RecordTest : public scenes::test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    dir_ = fs::temp_directory_path() /
           ("wevo-record-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    SceneTest::TearDown();
  }

  // The frames first..last as the window presented them in a run of its own, each passed to
  // `seen` with its number as it is presented: the scene started by its command posted to the
  // frame (no menu), so that every present after it is one of the scene's frames. The client
  // area, or the whole window.
  void WindowFrames(UINT command, int first, int last, bool window,
                    const std::function<void(int, const Pixels&)>& seen) {
    Pixels f;
    on_present_ = [&](HeadlessDisplay& d, CSpriteApp& app, const HeadlessWindowState& state,
                      std::size_t index) {
      const int n = static_cast<int>(index - SceneStart());
      if (n < first || n > last) return;
      RECT c = user::LayoutOf(Frame(app)->m_hWnd)->client;
      if (window) c = {0, 0, state.width, state.height};
      f.clear();
      for (int y = c.top; y < c.bottom; ++y) {
        for (int x = c.left; x < c.right; ++x) f.push_back(state.Pixel(x, y));
      }
      seen(n, f);
      if (n == last) d.RequestClose(Window(d));
    };
    EXPECT_EQ(Run({[&](HeadlessDisplay& d, CSpriteApp& app) { Command(d, app, command); }}), 0);
    on_present_ = nullptr;
  }

  fs::path dir_;
};

struct Case {
  const char* name;
  Scene scene;
  int first;
  int last;
  bool window;
};

bool Required() { return std::getenv("WEVO_REQUIRE_TOOLS") != nullptr; }

// What `gifsicle -O3` makes of `file`, in bytes; 0 when there is no gifsicle.
std::uintmax_t OptimisedSize(const fs::path& file) {
  const fs::path optimised = file.string() + ".O3";
  const std::string command =
      "gifsicle -O3 '" + file.string() + "' -o '" + optimised.string() + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0 || !fs::exists(optimised)) return 0;
  const std::uintmax_t size = fs::file_size(optimised);
  fs::remove(optimised);
  return size;
}

// Both whole scenes, frame 0 (the scene's first present) to 1999 (its last), Against Move
// trading depth every 100 frames; and the window variant, whose menu bar takes colours that
// the table lacks. (The window variant starts after frame 0, which still shows the edge under
// the drop-down that the menu just closed; the independent run posts the command and never
// opens the menu.) Each whole scene is also at most 1.15 times what gifsicle -O3 makes of it.
TEST_F(RecordTest, EveryFrameDecodesToWhatTheWindowPresented) {
  const Case cases[] = {
      {"free", Scene::kFreeMove, 0, 1999, false},
      {"against", Scene::kAgainstMove, 0, 1999, false},
      {"free-window", Scene::kFreeMove, 4, 7, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The tool runs in a process of its own: the program's application object is one per
    // process, and the independent run below has its own.
    const fs::path file = dir_ / (std::string(c.name) + ".gif");
    std::string printed;
    ASSERT_EQ(RunTool(std::string("--scene ") + (c.scene == Scene::kFreeMove ? "free" : "against") +
                          " --output " + file.string() + " --time " +
                          std::to_string(kCalendarTime) + (c.window ? " --window" : "") +
                          " --frames " + std::to_string(c.first) + ":" + std::to_string(c.last),
                      &printed),
              0)
        << printed;
    EXPECT_NE(printed.find("seed (--time): " + std::to_string(kCalendarTime) + "\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find(", " + std::to_string(fs::file_size(file)) + " bytes"),
              std::string::npos)
        << printed;

    Decoded gif;
    ASSERT_TRUE(gif.Open(file));
    const std::size_t frames = static_cast<std::size_t>(c.last - c.first + 1);
    ASSERT_EQ(gif.images.size(), frames);
    EXPECT_EQ(gif.width, c.window ? 324 : 320);
    EXPECT_EQ(gif.height, c.window ? 343 : 320);
    EXPECT_TRUE(gif.loops) << "no NETSCAPE2.0 loop extension before the first frame";

    // The colour map is the program's table; the client area needs nothing else, the window
    // puts its own colours only where the table repeats an earlier entry.
    ASSERT_EQ(gif.colours.size(), 256u);
    std::vector<std::uint32_t> table = ProgramTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
      const bool repeat = std::find(table.begin(), table.begin() + i, table[i]) !=
                          table.begin() + static_cast<std::ptrdiff_t>(i);
      if (!repeat || !c.window) {
        EXPECT_EQ(gif.colours[i], table[i]) << "entry " << i;
      }
    }

    // What a viewer shows for a colour: the first entry that holds it, else the closest
    // entry (the least squared distance over red, green and blue; the first of equals).
    std::map<std::uint32_t, std::pair<std::uint32_t, bool>> shown_as;  // colour: shown, exact
    auto ShownAs = [&](std::uint32_t colour) {
      auto [it, added] = shown_as.try_emplace(colour);
      if (!added) return it->second;
      long best = -1;
      for (const std::uint32_t entry : gif.colours) {
        long distance = 0;
        for (int shift : {16, 8, 0}) {
          const long d = static_cast<long>((colour >> shift) & 0xFF) - ((entry >> shift) & 0xFF);
          distance += d * d;
        }
        if (best < 0 || distance < best) {
          best = distance;
          it->second = {entry, distance == 0};
        }
      }
      return it->second;
    };
    // Frame by frame as the window presents them: each image has 2 cs, stays in place, and is
    // the smallest rectangle that changed (the first frame whole, one pixel for no change);
    // the picture is then the window's pixels, or the nearest entry for a colour without one.
    std::size_t compared = 0;
    int approximated = 0;
    std::set<int> transparent;
    Pixels before;
    bool failed = false;
    const UINT command = c.scene == Scene::kFreeMove ? ID_GO_FREEMOVE : ID_GO_AGAINSTMOVE;
    WindowFrames(command, c.first, c.last, c.window, [&](int number, const Pixels& window) {
      const std::size_t n = static_cast<std::size_t>(number - c.first);
      if (failed || n >= frames) return;
      const Decoded::Image& image = gif.images[n];
      wevo::Rect want{0, 0, gif.width, gif.height};
      if (n > 0) want = Changed(before, window, gif.width, gif.height);
      if (want.Empty()) want = {0, 0, 1, 1};
      if (image.delay != 2 || image.disposal != DISPOSE_DO_NOT || image.rect != want) {
        ADD_FAILURE() << "frame " << n << ": " << image.delay << " cs, disposal "
                      << image.disposal << ", rectangle " << image.rect.left << ","
                      << image.rect.top << " to " << image.rect.right << ","
                      << image.rect.bottom << " where " << want.left << "," << want.top
                      << " to " << want.right << "," << want.bottom << " changed";
        failed = true;
      }
      if (image.transparent != NO_TRANSPARENT_COLOR) transparent.insert(image.transparent);
      const Pixels& shown = gif.Next();
      for (std::size_t p = 0; p < window.size() && !failed; ++p) {
        if (shown[p] == window[p]) continue;
        const auto [as, exact] = ShownAs(window[p]);
        approximated += !exact;
        if (shown[p] != as) {
          ADD_FAILURE() << "frame " << n << " pixel " << p % gif.width << "," << p / gif.width
                        << " shows " << std::hex << shown[p] << ", " << window[p]
                        << " in the window";
          failed = true;
        }
      }
      before = window;
      ++compared;
    });
    EXPECT_EQ(compared, frames);
    if (c.window) continue;
    EXPECT_EQ(approximated, 0);
    // One transparent index for the whole file, shown by no frame.
    EXPECT_EQ(transparent.size(), 1u);
    for (const int index : transparent) EXPECT_FALSE(gif.drawn[index]) << "index " << index;

    const std::uintmax_t size = fs::file_size(file);
    const std::uintmax_t optimised = OptimisedSize(file);
    if (optimised == 0) {
      if (Required()) ADD_FAILURE() << "gifsicle is missing";
      continue;
    }
    std::printf("%s: %ju bytes, gifsicle -O3 %ju bytes (%.3f)\n", c.name, size, optimised,
                static_cast<double>(size) / static_cast<double>(optimised));
    EXPECT_LE(size * 100, optimised * 115) << size << " bytes, gifsicle -O3 " << optimised;
  }
}

// --zoom 3: the frames are three times the size, each pixel a 3 x 3 block of the zoom-1 one.
TEST_F(RecordTest, ZoomedFramesAreTheFramesInBlocks) {
  Decoded plain;
  Decoded zoomed;
  for (const int zoom : {1, 3}) {
    const fs::path file = dir_ / ("zoom" + std::to_string(zoom) + ".gif");
    std::string printed;
    ASSERT_EQ(RunTool("--scene free --window --frames 5:7 --time " +
                          std::to_string(kCalendarTime) + " --zoom " + std::to_string(zoom) +
                          " --output " + file.string(),
                      &printed),
              0)
        << printed;
    ASSERT_TRUE((zoom == 1 ? plain : zoomed).Open(file));
  }
  ASSERT_EQ(zoomed.width, plain.width * 3);
  ASSERT_EQ(zoomed.height, plain.height * 3);
  ASSERT_EQ(zoomed.images.size(), 3u);
  ASSERT_EQ(plain.images.size(), 3u);
  for (std::size_t n = 0; n < plain.images.size(); ++n) {
    const Pixels big = zoomed.Next();
    const Pixels& small = plain.Next();
    for (int y = 0; y < zoomed.height; ++y) {
      for (int x = 0; x < zoomed.width; ++x) {
        ASSERT_EQ(big[static_cast<std::size_t>(y) * zoomed.width + x],
                  small[static_cast<std::size_t>(y / 3) * plain.width + x / 3])
            << "frame " << n << " pixel " << x << "," << y;
      }
    }
  }
}

TEST(RecordOptions, ParsesGoodCommandLinesAndRejectsBadOnes) {
  struct Good {
    std::vector<const char*> args;
    Scene scene;
    bool window;
    int first;
    int last;
    std::optional<std::time_t> time;
    int zoom = 1;
  };
  const Good good[] = {
      {{"--scene", "free", "--output", "a.gif"}, Scene::kFreeMove, false, 0, 1999, {}},
      {{"--scene=against", "--output=a.gif", "--window", "--frames", "5:5", "--time", "0",
        "--zoom", "4"},
       Scene::kAgainstMove,
       true,
       5,
       5,
       0,
       4},
      {{"--frames=0:1999", "--time=1700000000", "--output", "a", "--scene", "free", "--zoom=2"},
       Scene::kFreeMove,
       false,
       0,
       1999,
       1700000000,
       2},
  };
  for (const Good& g : good) {
    const ParseResult r = ParseArguments(g.args);
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_EQ(r.options->scene, g.scene);
    EXPECT_EQ(r.options->window, g.window);
    EXPECT_EQ(r.options->first, g.first);
    EXPECT_EQ(r.options->last, g.last);
    EXPECT_EQ(r.options->time, g.time);
    EXPECT_EQ(r.options->zoom, g.zoom);
  }
  const std::vector<std::vector<const char*>> bad = {
      {},
      {"--output", "a.gif"},
      {"--scene", "free"},
      {"--scene", "fre", "--output", "a.gif"},
      {"--scene", "free", "--output"},
      {"--scene", "free", "--output", "a.gif", "--frames", "3:2"},
      {"--scene", "free", "--output", "a.gif", "--frames", "0:2000"},
      {"--scene", "free", "--output", "a.gif", "--frames", "-1:2"},
      {"--scene", "free", "--output", "a.gif", "--frames", "7"},
      {"--scene", "free", "--output", "a.gif", "--frames", "1:2x"},
      {"--scene", "free", "--output", "a.gif", "--time", "-5"},
      {"--scene", "free", "--output", "a.gif", "--time", "soon"},
      {"--scene", "free", "--output", "a.gif", "--time", "99999999999999999999999"},
      {"--scene", "free", "--output", "a.gif", "--window=yes"},
      {"--scene", "free", "--output", "a.gif", "--fast"},
      {"--scene", "free", "--output", "a.gif", "--zoom", "0"},
      {"--scene", "free", "--output", "a.gif", "--zoom", "5"},
      {"--scene", "free", "--output", "a.gif", "--zoom", "two"},
      {"--scene", "free", "--output", "a.gif", "--zoom"},
  };
  for (const auto& args : bad) {
    const ParseResult r = ParseArguments(args);
    EXPECT_FALSE(r.options) << "argument " << (args.empty() ? "(none)" : args.back());
    EXPECT_FALSE(r.error.empty());
  }
  EXPECT_TRUE(ParseArguments(std::vector<const char*>{"--help"}).help);
}

TEST(RecordTool, BadOptionsPrintTheUsageAndExitWith2) {
  std::string output;
  EXPECT_EQ(RunTool("--scene sideways --output x.gif", &output), 2);
  EXPECT_NE(output.find("usage:"), std::string::npos) << output;
  EXPECT_NE(output.find("sideways"), std::string::npos) << output;
}

// An output that cannot be written fails before the program runs, and leaves no file behind;
// an existing file stays as it was when the recording fails.
TEST_F(RecordTest, UnwritableOutputFailsClearlyAndLeavesNothing) {
  const fs::path not_a_folder = dir_ / "file";
  std::ofstream(not_a_folder) << "x";
  std::string output;
  EXPECT_EQ(
      RunTool("--scene free --frames 0:0 --output " + (not_a_folder / "a.gif").string(), &output),
      1);
  EXPECT_NE(output.find("cannot write " + (not_a_folder / "a.gif").string()), std::string::npos)
      << output;

  Options options;
  options.output = (dir_ / "missing" / "a.gif").string();
  options.first = options.last = 0;
  Result result = Record(options);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find("cannot write"), std::string::npos) << result.error;
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1)
      << "only the file made here is left";
}

// ---- The output file, run by run of the tool --------------------------------------------

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct ToolRun {
  int status = -1;  // the exit status; 128 + the signal when a signal ended it
  std::string err;  // what it wrote on standard error
};

// Runs the recorder on frame 0 of Free Move at the tests' calendar time, writing `output`.
// Its standard output goes to `out_fd` (or nowhere); `size_limit` sets RLIMIT_FSIZE.
// `started` runs once the process has started, with its id.
ToolRun RecordFrame(const std::string& output, int out_fd = -1,
                    std::optional<rlim_t> size_limit = std::nullopt,
                    const std::string& frames = "0:0",
                    const std::function<void(pid_t)>& started = nullptr) {
  int err_pipe[2];
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) return {};
  const std::string time = std::to_string(kCalendarTime);
  const char* argv[] = {WEVO_RECORD_EXE, "--scene",    "free",     "--frames",     frames.c_str(),
                        "--time",        time.c_str(), "--output", output.c_str(), nullptr};
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(out_fd >= 0 ? out_fd : null, STDOUT_FILENO);
    ::dup2(err_pipe[1], STDERR_FILENO);
    if (size_limit) {
      const rlimit limit{*size_limit, *size_limit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::execv(argv[0], const_cast<char* const*>(argv));
    ::_exit(127);
  }
  ::close(err_pipe[1]);
  if (started) started(pid);
  ToolRun run;
  run.err = ReadAll(err_pipe[0]);
  ::close(err_pipe[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// A folder written as a line of entries: "name=text" a file, "name->target" a symbolic link,
// "name|" a FIFO, "name/" a folder. A file that holds the recorded picture reads "name=GIF".
class RecordOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("wevo-record-output-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  void Make(const std::string& entries) {
    std::istringstream in(entries);
    for (std::string e; in >> e;) {
      if (const std::size_t arrow = e.find("->"); arrow != std::string::npos) {
        fs::create_symlink(e.substr(arrow + 2), dir_ / e.substr(0, arrow));
      } else if (const std::size_t eq = e.find('='); eq != std::string::npos) {
        std::ofstream(dir_ / e.substr(0, eq)) << e.substr(eq + 1);
      } else if (e.ends_with('|')) {
        ASSERT_EQ(::mkfifo((dir_ / e.substr(0, e.size() - 1)).c_str(), 0600), 0);
      } else if (e.ends_with('/')) {
        fs::create_directory(dir_ / e.substr(0, e.size() - 1));
      }
    }
  }

  std::string Describe(const std::string& picture) const {
    std::set<std::string> entries;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      const fs::file_status st = entry.symlink_status();
      if (fs::is_symlink(st)) {
        entries.insert(name + "->" + fs::read_symlink(entry.path()).string());
      } else if (fs::is_fifo(st)) {
        entries.insert(name + "|");
      } else if (fs::is_directory(st)) {
        entries.insert(name + "/");
      } else {
        const std::string text = ReadFile(entry.path());
        entries.insert(name + "=" + (text == picture ? "GIF" : text));
      }
    }
    std::string line;
    for (const std::string& e : entries) line += (line.empty() ? "" : " ") + e;
    return line;
  }

  fs::path dir_;
};

// Each kind of --output: the status, the one line that names the file and the reason, and
// what is left on disk. A regular file is replaced whole or left as it was; a link is followed
// and stays; a FIFO, a device and standard output are written through and stay what they are.
TEST_F(RecordOutputTest, EachKindOfTargetIsWrittenOrRefusedAndLeftAsItShouldBe) {
  ASSERT_EQ(RecordFrame((dir_ / "reference").string()).status, 0);
  const std::string picture = ReadFile(dir_ / "reference");
  ASSERT_EQ(picture.substr(0, 6), "GIF89a");

  // Who reads the picture while the tool runs: nobody, its standard output's pipe (or that
  // pipe with its reading end closed), or a reader of the FIFO "fifo".
  enum class Reader { kNone, kPipe, kClosedPipe, kFifo };
  struct Target {
    const char* name;
    const char* before;  // the folder's entries first
    const char* output;  // --output: a name in the folder, -, or @null or @full (the devices)
    int status = 0;
    const char* error = "";  // after "cannot write " when the status is 1; names in the folder
    const char* after = "";  // the folder's entries afterwards
    Reader reader = Reader::kNone;
    std::optional<rlim_t> size_limit = std::nullopt;
  };
  const Target targets[] = {
      {.name = "regular", .before = "a.gif=old", .output = "a.gif", .after = "a.gif=GIF"},
      {.name = "new", .before = "", .output = "a.gif", .after = "a.gif=GIF"},
      {.name = "symlink", .before = "a.gif=old link->a.gif", .output = "link",
       .after = "a.gif=GIF link->a.gif"},
      {.name = "symlink to a new file", .before = "link->a.gif", .output = "link",
       .after = "a.gif=GIF link->a.gif"},
      {.name = "FIFO with a reader", .before = "fifo|", .output = "fifo", .after = "fifo|",
       .reader = Reader::kFifo},
      {.name = "/dev/null", .before = "", .output = "@null"},
      {.name = "- into a pipe", .before = "", .output = "-", .reader = Reader::kPipe},
      {.name = "- into a closed pipe", .before = "", .output = "-", .status = 1,
       .error = "standard output: Broken pipe", .reader = Reader::kClosedPipe},
      {.name = "/dev/full", .before = "", .output = "@full", .status = 1,
       .error = "@full: No space left on device"},
      {.name = "a directory", .before = "sub/", .output = "sub", .status = 1,
       .error = "sub: Is a directory", .after = "sub/"},
      {.name = "a missing directory", .before = "", .output = "missing/a.gif", .status = 1,
       .error = "missing/a.gif: No such file or directory"},
      {.name = "a file as a directory", .before = "a.gif=old", .output = "a.gif/b.gif",
       .status = 1, .error = "a.gif/b.gif: Not a directory", .after = "a.gif=old"},
      {.name = "regular, over the size limit", .before = "a.gif=old", .output = "a.gif",
       .status = 1, .error = "a.gif: File too large", .after = "a.gif=old", .size_limit = 1000},
  };
  for (const Target& t : targets) {
    SCOPED_TRACE(t.name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Make(t.before);
    // The devices: nodes of their own in the folder where the system lets us make them, so
    // that a tool that replaced what it should write through cannot replace the system's.
    std::map<std::string, std::string> devices;
    for (const auto& [name, minor] : {std::pair{"null", 3u}, std::pair{"full", 7u}}) {
      const fs::path node = dir_ / name;
      devices["@"s + name] = ::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0
                                 ? node.string()
                                 : "/dev/"s + name;
    }
    auto in_folder = [&](const std::string& text) {
      const std::string first = text.substr(0, text.find(':'));
      if (devices.contains(first)) return devices[first] + text.substr(first.size());
      return text.starts_with("standard") || text == "-" ? text : dir_.string() + "/" + text;
    };
    std::string got;
    std::thread reader;
    std::atomic<bool> read = false;
    int pipe_ends[2] = {-1, -1};
    if (t.reader == Reader::kPipe || t.reader == Reader::kClosedPipe) {
      ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC), 0);
    }
    if (t.reader == Reader::kClosedPipe) ::close(pipe_ends[0]);
    if (t.reader == Reader::kPipe) {
      reader = std::thread([&, fd = pipe_ends[0]] {
        got = ReadAll(fd);
        ::close(fd);
      });
    }
    // The FIFO's inode, to let its reader go should the tool never open it (or replace it).
    const int fifo = t.reader == Reader::kFifo ? ::open((dir_ / "fifo").c_str(), O_PATH) : -1;
    if (fifo >= 0) {
      reader = std::thread([&] {
        const int fd = ::open((dir_ / "fifo").c_str(), O_RDONLY | O_CLOEXEC);
        got = ReadAll(fd);
        ::close(fd);
        read = true;
      });
    }
    const ToolRun run = RecordFrame(in_folder(t.output), pipe_ends[1], t.size_limit);
    if (pipe_ends[1] >= 0) ::close(pipe_ends[1]);
    const std::string inode = "/proc/self/fd/" + std::to_string(fifo);
    while (fifo >= 0 && !read) {
      if (const int w = ::open(inode.c_str(), O_WRONLY | O_NONBLOCK); w >= 0) ::close(w);
      std::this_thread::yield();
    }
    if (fifo >= 0) ::close(fifo);
    if (reader.joinable()) reader.join();

    EXPECT_EQ(run.status, t.status) << run.err;
    if (t.status != 0) {
      EXPECT_NE(run.err.find(": cannot write " + in_folder(t.error) + "\n"), std::string::npos)
          << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), t.output == "-"s ? 2 : 1)
          << "the error's line (and the seed's, kept off standard output)\n"
          << run.err;
    }
    for (const auto& [name, path] : devices) {
      struct stat st {};
      EXPECT_TRUE(::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode)) << path;
      if (path.starts_with(dir_.string())) fs::remove(path);
    }
    EXPECT_EQ(Describe(picture), t.after) << "no temporary file, nothing replaced";
    if (t.reader == Reader::kPipe || t.reader == Reader::kFifo) {
      EXPECT_TRUE(got == picture) << got.size() << " bytes read, not the picture";
    }
  }
}

// Ended by a signal half-way, the tool leaves no temporary file beside its output.
TEST_F(RecordOutputTest, ASignalRemovesTheTemporaryFile) {
  const fs::path output = dir_ / "a.gif";
  const ToolRun run = RecordFrame(output.string(), -1, std::nullopt, "0:1999", [&](pid_t pid) {
    // The temporary file is there before the program starts; the whole scene takes far longer.
    while (fs::is_empty(dir_)) std::this_thread::yield();
    ::kill(pid, SIGTERM);
  });
  EXPECT_EQ(run.status, 128 + SIGTERM) << run.err;
  EXPECT_EQ(Describe(""), "");
}

TEST(RecordColourMap, RepeatedEntriesAreFreeForColoursOfOurOwn) {
  const std::vector<std::uint32_t> table = {0x000000, 0xFF0000, 0x000000, 0x00FF00, 0xFF0000};
  ColourMap map(table);
  EXPECT_EQ(map.Find(0x000000), 0);
  EXPECT_EQ(map.Find(0xFF0000), 1);
  EXPECT_EQ(map.Find(0x123456), std::nullopt);
  EXPECT_EQ(map.FreeEntries(), 2 + 251);  // entries 2 and 4, and 5 to 255
  EXPECT_TRUE(map.Add(0x123456));
  EXPECT_EQ(map.Find(0x123456), 2) << "the lowest free entry";
  EXPECT_EQ(map.Entries()[2], 0x123456u);
  EXPECT_EQ(map.Find(0x000000), 0) << "the original entry keeps its colour";
  for (std::uint32_t c = 1; c <= 252; ++c) EXPECT_TRUE(map.Add(0x800000 + c));
  EXPECT_EQ(map.FreeEntries(), 0);
  EXPECT_FALSE(map.Add(0x0000FE));
  EXPECT_EQ(map.Entries()[map.Nearest(0x10FF10)], 0x00FF00u);
  EXPECT_EQ(map.Reserve(), std::nullopt) << "nothing left to reserve";

  // A reserved entry is given by nothing: not Add, not Nearest (entries 2 to 255 hold black).
  ColourMap two(std::vector<std::uint32_t>{0xFF0000, 0x00FF00});
  EXPECT_EQ(two.Nearest(0x010101), 2);
  EXPECT_EQ(two.Reserve(), 2);
  EXPECT_EQ(two.Nearest(0x010101), 3);
  EXPECT_TRUE(two.Add(0x123456));
  EXPECT_EQ(two.Find(0x123456), 3);
}

// With every entry of the table a colour of its own, no entry is free for transparency: each
// frame takes an index that none of its changed pixels needs, or none. A 64 x 64 picture of all
// 256 colours where two corners change to entries 0 and 1, then 255 pixels to entries 0 to 254,
// then 256 pixels to every entry.
TEST_F(RecordTest, WithoutAFreeEntryEachFrameTakesAnIndexItDoesNotNeed) {
  std::vector<std::uint32_t> table(256);
  for (std::uint32_t i = 0; i < 256; ++i) table[i] = i << 16 | (i * 7 % 256) << 8 | (255 - i);
  constexpr int kSide = 64;
  std::vector<Pixels> frames(4, Pixels(kSide * kSide));
  for (int p = 0; p < kSide * kSide; ++p) {
    const int i = p % 16 == 5 ? 255 : p % 16 == 9 ? (p / 16 + 1) % 256 : (p * 37 + p / 64) % 256;
    frames[0][p] = table[i];
  }
  frames[0][0] = table[2];
  frames[0][kSide * kSide - 1] = table[3];
  frames[1] = frames[0];
  frames[1][0] = table[0];
  frames[1][kSide * kSide - 1] = table[1];
  frames[2] = frames[1];
  for (int i = 0; i < 255; ++i) frames[2][i * 16 + 5] = table[i];
  frames[3] = frames[2];
  for (int i = 0; i < 256; ++i) frames[3][i * 16 + 9] = table[i];

  const fs::path file = dir_ / "full.gif";
  std::string error;
  std::unique_ptr<GifWriter> writer = GifWriter::Create(file.string(), &error);
  ASSERT_NE(writer, nullptr) << error;
  ASSERT_TRUE(writer->Start(kSide, kSide, table)) << writer->error();
  for (Pixels& f : frames) {
    ASSERT_TRUE(writer->AddFrame({f.data(), kSide, kSide, kSide * 4})) << writer->error();
  }
  ASSERT_TRUE(writer->Finish()) << writer->error();
  EXPECT_EQ(writer->ApproximatedPixels(), 0u);
  EXPECT_GE(writer->TransparentFrames(), 1);

  Decoded gif;
  ASSERT_TRUE(gif.Open(file));
  ASSERT_EQ(gif.images.size(), frames.size());
  for (std::size_t n = 0; n < frames.size(); ++n) {
    EXPECT_TRUE(gif.Next() == frames[n]) << "frame " << n;
  }
  EXPECT_NE(gif.images[1].transparent, NO_TRANSPARENT_COLOR) << "most of the frame is the same";
  EXPECT_EQ(gif.images[3].transparent, NO_TRANSPARENT_COLOR) << "every index is needed";
}

}  // namespace
}  // namespace wevo::record
