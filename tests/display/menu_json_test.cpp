// The menu's description as the page reads it: JSON that JSON.parse takes whatever the text.
#include <gtest/gtest.h>

#include "menu_json.h"

namespace wevo::display {
namespace {

TEST(MenuJsonTest, AnOpenDropDownAsThePageReadsIt) {
  MenuDescription menu;
  // An entry is its text, then greyed, then separator. The & stays in the text as it is.
  menu.bar = {{"&Go", false, false}};
  menu.selected = 0;
  menu.open = true;
  menu.items = {{"Free Move", true, false}, {"", false, true}, {"E&xit", false, false}};
  // Counts the separator too, so 2 is the third item.
  menu.highlighted = 2;
  // Compared as one string, so the order of the keys and the lack of spaces are fixed as well.
  EXPECT_EQ(MenuJson(menu),
            R"({"bar":[{"text":"&Go","greyed":false,"separator":false}],"selected":0,"open":true,)"
            R"("items":[{"text":"Free Move","greyed":true,"separator":false},)"
            R"({"text":"","greyed":false,"separator":true},)"
            R"({"text":"E&xit","greyed":false,"separator":false}],"highlighted":2,"chosen":""})");
}

TEST(MenuJsonTest, TextIsEscapedAndBadUtf8BecomesAReplacementCharacter) {
  // Raw text and the quoted JSON string it must become. Valid UTF-8 passes unchanged, while in the
  // last case each bad byte gets its own replacement: two for C0 AF, three for ED A0 80.
  const std::pair<std::string, std::string> cases[] = {
      {"say \"hi\" \\ now", R"("say \"hi\" \\ now")"},
      {"tab\tand\nline\x01", R"("tab\u0009and\u000aline\u0001")"},
      {"caf\xC3\xA9 \xE2\x80\xA6 \xF0\x9F\xA6\x8B", "\"caf\xC3\xA9 \xE2\x80\xA6 \xF0\x9F\xA6\x8B\""},
      {"cut \xC3", "\"cut \xEF\xBF\xBD\""},
      {"lone \x80 tail", "\"lone \xEF\xBF\xBD tail\""},
      {"overlong \xC0\xAF, surrogate \xED\xA0\x80", "\"overlong \xEF\xBF\xBD\xEF\xBF\xBD, surrogate "
                                                    "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const auto& [text, expected] : cases) {
    MenuDescription menu;
    menu.chosen = text;
    const std::string json = MenuJson(menu);
    const std::string prefix = R"({"bar":[],"selected":-1,"open":false,"items":[],"highlighted":-1,"chosen":)";
    // Matches at position 0 only. It must stop the test on failure, since substr throws when the
    // text is shorter than the prefix.
    ASSERT_EQ(json.rfind(prefix, 0), 0u) << json;
    EXPECT_EQ(json.substr(prefix.size()), expected + "}") << text;
  }
}

}  // namespace
}  // namespace wevo::display
