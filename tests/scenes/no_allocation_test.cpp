// After its first frame, a scene's frame loop (motion, composition, presentation, and the
// wait that pumps and idles) allocates nothing: every operator new of this program is
// counted.
#include <atomic>
#include <cstdlib>
#include <new>

#include "resource.h"
#include "scene_fixture.h"

// The replacements below pair malloc with free; GCC does not see through that.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace wevo::scenes::test {
namespace {

class NoAllocationTest : public SceneTest {};

TEST_F(NoAllocationTest, EitherScenesFrameLoopAllocatesNothingAfterItsFirstFrame) {
  hash_frames_ = false;
  for (UINT scene : {UINT{ID_GO_FREEMOVE}, UINT{ID_GO_AGAINSTMOVE}}) {
    long at_second_frame = -1, at_last_frame = -1;
    on_present_ = [&](HeadlessDisplay&, CSpriteApp&, const HeadlessWindowState&,
                      std::size_t index) {
      if (index == SceneStart() + 1) at_second_frame = g_allocations.load();
      if (index == SceneStart() + 1999) at_last_frame = g_allocations.load();
    };
    int code = Run({
        [&](HeadlessDisplay& d, CSpriteApp& app) { Command(d, app, scene); },
        [&](HeadlessDisplay& d, CSpriteApp&) { d.RequestClose(Window(d)); },
    });
    EXPECT_EQ(code, 0);
    ASSERT_EQ(SceneFrames(), 2000u);
    ASSERT_GT(at_second_frame, 0) << "the counter sees the start-up";
    EXPECT_EQ(at_last_frame, at_second_frame)
        << (scene == ID_GO_FREEMOVE ? "Free Move" : "Against Move");
  }
}

}  // namespace
}  // namespace wevo::scenes::test
