// Message maps and command routing: lookup through the chain, handler queries, and CCmdUI.
#include <gtest/gtest.h>

#include "framework.h"
#include "user/testing.h"

namespace {

// Command 100 has a handler and an update handler, 200 has only a handler, and 300 has neither.
// The counters show which handlers ran, and m_bAllow is what the update handler passes to Enable.
class CCounter : public CCmdTarget {
 public:
  int m_nRuns = 0;
  int m_nOther = 0;
  BOOL m_bAllow = TRUE;

  void OnRun() { ++m_nRuns; }
  void OnOther() { ++m_nOther; }
  void OnUpdateRun(CCmdUI* pCmdUI) { pCmdUI->Enable(m_bAllow); }

  DECLARE_MESSAGE_MAP()
};

// clang-format off
BEGIN_MESSAGE_MAP(CCounter, CCmdTarget)
  ON_COMMAND(100, OnRun)
  ON_UPDATE_COMMAND_UI(100, OnUpdateRun)
  ON_COMMAND(200, OnOther)
END_MESSAGE_MAP()
// clang-format on

class CDerivedCounter : public CCounter {
 public:
  // The derived map has an entry for 100 alone, so 100 tests overriding and 200 tests falling back
  // to the base map.
  int m_nDerivedRuns = 0;
  void OnDerivedRun() { ++m_nDerivedRuns; }

  DECLARE_MESSAGE_MAP()
};

// clang-format off
BEGIN_MESSAGE_MAP(CDerivedCounter, CCounter)
  ON_COMMAND(100, OnDerivedRun)
END_MESSAGE_MAP()
// clang-format on

TEST(CmdTargetTest, CommandsRunTheirHandlerAndUnknownOnesAreNotHandled) {
  CCounter target;
  EXPECT_TRUE(target.OnCmdMsg(100, CN_COMMAND, nullptr, nullptr));
  EXPECT_TRUE(target.OnCmdMsg(200, CN_COMMAND, nullptr, nullptr));
  EXPECT_FALSE(target.OnCmdMsg(300, CN_COMMAND, nullptr, nullptr));
  EXPECT_EQ(target.m_nRuns, 1);
  EXPECT_EQ(target.m_nOther, 1);
}

TEST(CmdTargetTest, AskingForAHandlerRunsNothing) {
  CCounter target;
  // Passing this structure turns OnCmdMsg into a query: it fills in pTarget and returns whether a
  // handler exists, without calling it.
  AFX_CMDHANDLERINFO info{nullptr};
  EXPECT_TRUE(target.OnCmdMsg(100, CN_COMMAND, nullptr, &info));
  EXPECT_EQ(info.pTarget, &target);
  EXPECT_EQ(target.m_nRuns, 0);
  // info still holds the target from the first query, so only the return value tells that 300 has
  // no handler.
  EXPECT_FALSE(target.OnCmdMsg(300, CN_COMMAND, nullptr, &info));
}

TEST(CmdTargetTest, ADerivedMapComesBeforeItsBase) {
  CDerivedCounter target;
  target.OnCmdMsg(100, CN_COMMAND, nullptr, nullptr);
  target.OnCmdMsg(200, CN_COMMAND, nullptr, nullptr);
  EXPECT_EQ(target.m_nDerivedRuns, 1);
  EXPECT_EQ(target.m_nRuns, 0);
  EXPECT_EQ(target.m_nOther, 1) << "what the derived map lacks comes from the base map";
}

TEST(CmdTargetTest, DoUpdateEnablesMenuItemsAsTheHandlersSay) {
  CCounter target;
  CMenu menu;
  ASSERT_TRUE(menu.Attach(::CreatePopupMenu()));
  ::AppendMenu(menu, MF_STRING, 100, "Run");    // update handler
  ::AppendMenu(menu, MF_STRING, 200, "Other");  // command handler only
  ::AppendMenu(menu, MF_STRING, 300, "None");   // neither
  // With auto_disable set, an item with no handler of either kind is greyed: 300 goes grey while
  // 200, which has a command handler, stays enabled. With it clear, 300 is left as it was.
  struct Case {
    UINT index, id;
    BOOL allow, auto_disable;
    UINT expected;
  } cases[] = {
      {0, 100, TRUE, TRUE, MF_ENABLED},  {0, 100, FALSE, TRUE, MF_GRAYED | MF_DISABLED},
      {1, 200, TRUE, TRUE, MF_ENABLED},  {2, 300, TRUE, TRUE, MF_GRAYED | MF_DISABLED},
      {2, 300, TRUE, FALSE, MF_ENABLED},
  };
  for (const auto& c : cases) {
    // Puts the item back to enabled, because the cases share one menu. The fourth case greys item
    // 2, and the fifth expects it enabled although DoUpdate leaves it alone.
    menu.EnableMenuItem(c.index, MF_BYPOSITION | MF_ENABLED);
    target.m_bAllow = c.allow;
    CCmdUI state;
    state.m_pMenu = &menu;
    state.m_nIndex = c.index;
    state.m_nID = c.id;
    state.DoUpdate(&target, c.auto_disable);
    // MF_ENABLED is 0, so comparing the whole state also shows that no other flag was set on the
    // item.
    EXPECT_EQ(::GetMenuState(menu, c.index, MF_BYPOSITION), c.expected)
        << "item " << c.id << " allow " << c.allow << " auto " << c.auto_disable;
  }
  EXPECT_EQ(target.m_nRuns + target.m_nOther, 0) << "an update pass runs no command";
}

TEST(CmdTargetTest, TemporaryMenuWrappersAreFreedAndPermanentOnesKept) {
  CMenu owned;
  ASSERT_TRUE(owned.Attach(::CreateMenu()));
  // An attached menu is found as the very object that owns the handle, not as a new wrapper.
  EXPECT_EQ(CMenu::FromHandle(owned.m_hMenu), &owned);
  HMENU loose = ::CreatePopupMenu();
  CMenu* temp = CMenu::FromHandle(loose);
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(CMenu::FromHandle(loose), temp);
  // From here on temp points to a freed object, so the checks below use only the handle. That
  // handle still has to be destroyed by hand, as the wrapper never owned it.
  CMenu::DeleteTempMap();
  EXPECT_TRUE(IsMenu(loose)) << "freeing a temporary wrapper leaves its menu alone";
  EXPECT_EQ(CMenu::FromHandle(nullptr), nullptr);
  ::DestroyMenu(loose);
}

}  // namespace
