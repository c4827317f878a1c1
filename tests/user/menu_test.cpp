// Menus as data: building, loading from a template, state, and malformed templates.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "user/testing.h"
#include "user/user.h"

namespace {

// Writes a menu template: header, then items as the resource compiler lays them out.
class TemplateBuilder {
 public:
  // Starts with a header of two zero words, version 0 and a header offset of 0, so the first item
  // begins at byte 4.
  TemplateBuilder() { Word(0), Word(0); }
  // Unlike Item, writes no id word: the text follows the flags directly. Items written next belong
  // to this pop-up until one of them carries MF_END.
  TemplateBuilder& Popup(WORD flags, const std::u16string& text) {
    Word(flags | MF_POPUP);
    Text(text);
    return *this;
  }
  // MF_END in flags marks the last item of the current level, so a level without it would make a
  // reader run on past the data.
  TemplateBuilder& Item(WORD flags, WORD id, const std::u16string& text) {
    Word(flags);
    Word(id);
    Text(text);
    return *this;
  }
  // Low byte first, whatever the host's byte order: 32771 (0x8003) is stored as 03 80.
  TemplateBuilder& Word(WORD w) {
    bytes.push_back(static_cast<BYTE>(w & 0xFF));
    bytes.push_back(static_cast<BYTE>(w >> 8));
    return *this;
  }
  // The closing NUL is written even for an empty string, so u"" takes one zero word.
  TemplateBuilder& Text(const std::u16string& s) {
    for (char16_t c : s) Word(c);
    return Word(0);
  }
  std::vector<BYTE> bytes;
};

// The program's menu: "&Go" with Free Move, Against Move, a separator and E&xit.
std::vector<BYTE> MainMenuTemplate() {
  // MF_END appears twice, once per level: on "&Go" as the last entry of the bar and on "E&xit" as
  // the last entry of the pop-up. The item with zero flags, id 0 and empty text is the separator.
  TemplateBuilder b;
  b.Popup(MF_END, u"&Go")
      .Item(0, 32771, u"Free Move")
      .Item(0, 32772, u"Against Move")
      .Item(0, 0, u"")
      .Item(MF_END, 57665, u"E&xit");
  return b.bytes;
}

class MenuTest : public ::testing::Test {
 protected:
  // Fails a test that leaves a menu alive, so each test has to destroy what it creates. Destroying
  // a bar is enough for the pop-ups attached to it.
  void TearDown() override { EXPECT_EQ(wevo::user::LiveMenuCount(), 0u); }
};

TEST_F(MenuTest, LoadsTheMainMenuTemplate) {
  auto bytes = MainMenuTemplate();
  HMENU bar = wevo::user::LoadMenuFromTemplate(bytes);
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(wevo::user::IsPopupMenu(bar));
  ASSERT_EQ(GetMenuItemCount(bar), 1);
  // An entry that opens a pop-up has no command id, and the call reports that as all ones.
  EXPECT_EQ(GetMenuItemID(bar, 0), 0xFFFFFFFFu);
  char text[32];
  // The returned length leaves out the NUL but counts the ampersand: "&Go" gives 3.
  EXPECT_EQ(GetMenuString(bar, 0, text, sizeof text, MF_BYPOSITION), 3);
  EXPECT_STREQ(text, "&Go");

  HMENU go = GetSubMenu(bar, 0);
  ASSERT_NE(go, nullptr);
  EXPECT_TRUE(wevo::user::IsPopupMenu(go));
  ASSERT_EQ(GetMenuItemCount(go), 4);
  EXPECT_EQ(GetMenuItemID(go, 0), 32771u);
  EXPECT_EQ(GetMenuItemID(go, 1), 32772u);
  EXPECT_EQ(GetMenuItemID(go, 2), 0u);
  // The template sets no separator flag on this item; the loader derives it from the empty entry.
  EXPECT_EQ(GetMenuState(go, 2, MF_BYPOSITION) & MF_SEPARATOR, UINT{MF_SEPARATOR});
  EXPECT_EQ(GetMenuItemID(go, 3), 57665u);
  EXPECT_EQ(GetMenuString(go, 57665, text, sizeof text, MF_BYCOMMAND), 5);
  EXPECT_STREQ(text, "E&xit");
  // A pop-up's state carries its item count in the high byte.
  EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION), (4u << 8) | MF_POPUP);
  EXPECT_TRUE(DestroyMenu(bar));
  EXPECT_FALSE(IsMenu(go)) << "destroying a bar destroys its pop-ups";
}

TEST_F(MenuTest, EnableByCommandReachesIntoPopupsAndReportsThePreviousState) {
  auto bytes = MainMenuTemplate();
  HMENU bar = wevo::user::LoadMenuFromTemplate(bytes);
  HMENU go = GetSubMenu(bar, 0);
  // The search starts at the bar but the item lives in the pop-up. The return value is the state
  // before the call, here MF_ENABLED, which is 0.
  EXPECT_EQ(EnableMenuItem(bar, 32771, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
  EXPECT_EQ(GetMenuState(go, 32771, MF_BYCOMMAND), UINT{MF_GRAYED});
  // Position 0 of the pop-up is the same item as command 32771, so the previous state is the gray
  // set just above.
  EXPECT_EQ(EnableMenuItem(go, 0, MF_BYPOSITION | MF_ENABLED), MF_GRAYED);
  EXPECT_EQ(GetMenuState(go, 0, MF_BYPOSITION), UINT{MF_ENABLED});
  // No item has this id, and position 9 is past the four items. The result is -1 because 0 would
  // mean "was enabled".
  EXPECT_EQ(EnableMenuItem(go, 12345, MF_BYCOMMAND | MF_GRAYED), -1);
  EXPECT_EQ(EnableMenuItem(go, 9, MF_BYPOSITION | MF_GRAYED), -1);
  EXPECT_EQ(GetMenuState(go, 9, MF_BYPOSITION), 0xFFFFFFFFu);
  DestroyMenu(bar);
}

TEST_F(MenuTest, TemplateFlagsBecomeItemState) {
  TemplateBuilder b;
  b.Popup(MF_END, u"&File")
      .Item(MF_GRAYED | MF_CHECKED, 7, u"One")
      .Item(MF_END | MF_DISABLED, 8, u"Two");
  HMENU bar = wevo::user::LoadMenuFromTemplate(b.bytes);
  ASSERT_NE(bar, nullptr);
  HMENU file = GetSubMenu(bar, 0);
  // Flags are compared whole, without a mask, so the test also proves that MF_END stays behind in
  // the template and does not leak into the state of item 8.
  EXPECT_EQ(GetMenuState(file, 7, MF_BYCOMMAND), UINT{MF_GRAYED | MF_CHECKED});
  EXPECT_EQ(GetMenuState(file, 8, MF_BYCOMMAND), UINT{MF_DISABLED});
  DestroyMenu(bar);
}

TEST_F(MenuTest, MalformedTemplatesGiveNoMenuAndLeakNothing) {
  auto good = MainMenuTemplate();
  std::vector<std::vector<BYTE>> bad;
  bad.push_back({});                                 // no header
  bad.push_back({1, 0, 0, 0, 0x80, 0, 1, 0, 0, 0});  // version 1
  bad.push_back({0, 0, 0xFF, 0xFF});                 // header offset past the end
  // The good template is 90 bytes long. Steps of 3 from 4 give odd and even lengths in turn, so
  // cuts fall inside words as well as between them; the first leaves a header with no items.
  for (std::size_t cut = 4; cut < good.size(); cut += 3) {
    bad.emplace_back(good.begin(), good.begin() + static_cast<long>(cut));  // truncated
  }
  {
    TemplateBuilder deep;  // pop-ups nested deeper than any menu needs
    // Each level is well formed and ends properly, so depth is the sole reason to refuse this one.
    for (int i = 0; i < 40; ++i) deep.Popup(MF_END, u"x");
    deep.Item(MF_END, 1, u"y");
    bad.push_back(deep.bytes);
  }
  {
    TemplateBuilder unterminated;  // text that runs to the end without its NUL
    unterminated.Word(MF_END).Word(1).Word(u'a').Word(u'b');
    bad.push_back(unterminated.bytes);
  }
  for (std::size_t i = 0; i < bad.size(); ++i) {
    // The live count is checked after each case as well as at teardown, so a half-built menu that
    // was not released is pinned to the template that caused it.
    EXPECT_EQ(wevo::user::LoadMenuFromTemplate(bad[i]), nullptr) << "case " << i;
    EXPECT_EQ(wevo::user::LiveMenuCount(), 0u) << "case " << i;
  }
}

TEST_F(MenuTest, StaleAndForeignHandlesAreRefused) {
  HMENU menu = CreatePopupMenu();
  ASSERT_TRUE(AppendMenu(menu, MF_STRING, 5, "Five"));
  ASSERT_TRUE(DestroyMenu(menu));
  // The handle value is kept after the menu is gone; from here on each call must recognise it as
  // dead and fail in its own way: FALSE, -1 or null.
  EXPECT_FALSE(DestroyMenu(menu));
  EXPECT_FALSE(IsMenu(menu));
  EXPECT_EQ(GetMenuItemCount(menu), -1);
  EXPECT_FALSE(AppendMenu(menu, MF_STRING, 6, "Six"));
  EXPECT_EQ(GetSubMenu(menu, 0), nullptr);
  EXPECT_EQ(GetMenuItemCount(reinterpret_cast<HMENU>(std::uintptr_t{0x1234})), -1);
  EXPECT_EQ(GetMenuItemCount(nullptr), -1);
  EXPECT_EQ(GetMenuItemID(menu, -1), 0xFFFFFFFFu);
}

TEST_F(MenuTest, APopupGoesIntoOneMenuOnlyAndNeverIntoItself) {
  HMENU bar = CreateMenu();
  HMENU popup = CreatePopupMenu();
  // With MF_POPUP the id argument carries the submenu's handle, hence the cast.
  EXPECT_FALSE(AppendMenu(popup, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "Self"));
  ASSERT_TRUE(AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "&Go"));
  EXPECT_FALSE(AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "Again"));
  // The pop-up already hangs below the bar, so accepting the bar as its child would close a ring
  // of owners.
  EXPECT_FALSE(AppendMenu(popup, MF_POPUP, reinterpret_cast<UINT_PTR>(bar), "Cycle"));
  DestroyMenu(bar);
}

TEST_F(MenuTest, GetMenuStringTruncatesToTheBuffer) {
  HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_STRING, 1, "Against Move");
  // Six bytes hold five characters and the NUL, so "Against Move" is cut to "Again" and the result
  // is the copied length, 5.
  char small[6];
  EXPECT_EQ(GetMenuString(menu, 1, small, sizeof small, MF_BYCOMMAND), 5);
  EXPECT_STREQ(small, "Again");
  // A null buffer of size 0 asks for the full length: 12 characters.
  EXPECT_EQ(GetMenuString(menu, 1, nullptr, 0, MF_BYCOMMAND), 12);
  DestroyMenu(menu);
}

}  // namespace
