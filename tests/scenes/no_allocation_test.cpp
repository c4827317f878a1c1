// After its first frame, a scene's frame loop (motion, composition, presentation, and the
// wait that pumps and idles) allocates nothing: every allocation of this program, by any form
// of operator new or by the C library's functions, is counted.
#include "counting_new.h"
#include "resource.h"
#include "scene_fixture.h"

namespace wevo::scenes::test {
namespace {

class NoAllocationTest : public SceneTest {};

TEST_F(NoAllocationTest, EitherScenesFrameLoopAllocatesNothingAfterItsFirstFrame) {
  hash_frames_ = false;
  for (UINT scene : {UINT{ID_GO_FREEMOVE}, UINT{ID_GO_AGAINSTMOVE}}) {
    long at_second_frame = -1, at_last_frame = -1;
    on_present_ = [&](HeadlessDisplay&, CSpriteApp&, const HeadlessWindowState&,
                      std::size_t index) {
      if (index == SceneStart() + 1) at_second_frame = wevo::testing::AllocationCount();
      if (index == SceneStart() + 1999) at_last_frame = wevo::testing::AllocationCount();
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
