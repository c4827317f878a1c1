// Resource strings as the menu and version readers decode them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "user/testing.h"

namespace {

// Low byte first: 0x20AC becomes AC 20.
std::vector<BYTE> Units(std::initializer_list<unsigned> units) {
  std::vector<BYTE> bytes;
  for (unsigned u : units) {
    bytes.push_back(static_cast<BYTE>(u & 0xFF));
    bytes.push_back(static_cast<BYTE>(u >> 8));
  }
  return bytes;
}

TEST(ResourceText, DecodesUpToTheTerminator) {
  // read counts source bytes, including the terminator if there is one: "&Go" and its NUL take 8,
  // and the x behind them is left alone.
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
    std::string utf8;
    std::size_t read;
    bool terminated;
  };
  // A surrogate without its partner turns into U+FFFD (EF BF BD) and the unit after it is kept.
  // The pair D83D DE00 combines to U+1F600. An odd last byte is neither decoded nor counted, so
  // three bytes give a read of 2.
  const Case cases[] = {
      {"ascii", Units({'&', 'G', 'o', 0, 'x'}), "&Go", 8, true},
      {"two and three bytes", Units({0xE9, 0x20AC, 0}), "\xC3\xA9\xE2\x82\xAC", 6, true},
      {"surrogate pair", Units({0xD83D, 0xDE00, 0}), "\xF0\x9F\x98\x80", 6, true},
      {"lone high before text", Units({0xD83D, 'a', 0}), "\xEF\xBF\xBD" "a", 6, true},
      {"lone low", Units({0xDE00, 0}), "\xEF\xBF\xBD", 4, true},
      {"high at the end", Units({'a', 0xD83D}), "a\xEF\xBF\xBD", 4, false},
      {"no terminator", Units({'a', 'b'}), "ab", 4, false},
      {"odd trailing byte", {'a', 0, 'b'}, "a", 2, false},
      {"empty", {}, "", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto text = wevo::user::DecodeUtf16Le(c.bytes);
    EXPECT_EQ(text.utf8, c.utf8);
    EXPECT_EQ(text.bytes, c.read);
    EXPECT_EQ(text.terminated, c.terminated);
  }
}

}  // namespace
