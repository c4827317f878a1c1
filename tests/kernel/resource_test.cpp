// The module's resources as the program finds them: by number, name and type, through the
// table that resources.rc compiles into this test, with each one's language.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "kernel/kernel.h"

namespace {

std::vector<BYTE> ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<BYTE> Bytes(HRSRC res) {
  HGLOBAL loaded = LoadResource(nullptr, res);
  const auto* data = static_cast<const BYTE*>(LockResource(loaded));
  if (data == nullptr) return {};
  return {data, data + SizeofResource(nullptr, res)};
}

// The text of the first item of a one-level menu template: header (4 bytes), flags, id.
std::u16string FirstItemText(HRSRC menu) {
  std::vector<BYTE> b = Bytes(menu);
  std::u16string text;
  for (std::size_t i = 8; i + 1 < b.size(); i += 2) {
    char16_t c = static_cast<char16_t>(b[i] | (b[i + 1] << 8));
    if (c == 0) break;
    text += c;
  }
  return text;
}

TEST(ResourceTest, BitmapByNumberIsThePackedDib) {
  HRSRC res = FindResource(nullptr, MAKEINTRESOURCE(129), RT_BITMAP);
  ASSERT_NE(res, nullptr);
  std::vector<BYTE> file = ReadFile(WEVO_TINY_BMP);
  ASSERT_EQ(file.size(), 1086u);
  EXPECT_EQ(SizeofResource(nullptr, res), 1072u);
  EXPECT_EQ(Bytes(res), std::vector<BYTE>(file.begin() + 14, file.end()));
  // The data is aligned for reading its header in place.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(LockResource(LoadResource(nullptr, res))) % 4, 0u);
  // The same data is handed out every time.
  EXPECT_EQ(
      LockResource(LoadResource(nullptr, res)),
      LockResource(LoadResource(nullptr, FindResource(nullptr, MAKEINTRESOURCE(129), RT_BITMAP))));
}

TEST(ResourceTest, WaysOfNamingTheSameResource) {
  HRSRC by_number = FindResource(nullptr, MAKEINTRESOURCE(129), RT_BITMAP);
  ASSERT_NE(by_number, nullptr);
  EXPECT_EQ(FindResource(GetModuleHandle(nullptr), MAKEINTRESOURCE(129), RT_BITMAP), by_number);

  HRSRC menu = FindResource(nullptr, "MAINMENU", RT_MENU);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(FindResource(nullptr, "mainMenu", RT_MENU), menu);  // names ignore case
}

TEST(ResourceTest, MissingResourcesAreNull) {
  const struct {
    LPCTSTR name;
    LPCTSTR type;
  } kCases[] = {
      {MAKEINTRESOURCE(130), RT_BITMAP},  // no such number
      {MAKEINTRESOURCE(129), RT_MENU},    // number of another type
      {"MAINMENU", RT_BITMAP},            // name of another type
      {"OTHERMENU", RT_MENU},
      {"#129", RT_BITMAP},  // a name, not a number
      {MAKEINTRESOURCE(129), "BITMAP"},  // a type name that no resource has
      {nullptr, RT_BITMAP},
      {MAKEINTRESOURCE(129), nullptr},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(FindResource(nullptr, c.name, c.type), nullptr)
        << (c.name != nullptr && !IS_INTRESOURCE(c.name) ? c.name : "(number)");
  }
  HMODULE other = reinterpret_cast<HMODULE>(std::uintptr_t{0x1234});
  EXPECT_EQ(FindResource(other, MAKEINTRESOURCE(129), RT_BITMAP), nullptr);
  EXPECT_EQ(GetModuleHandle("other.dll"), nullptr);
}

TEST(ResourceTest, EachResourceKeepsItsLanguageAndTheFirstIsFound) {
  // Menu 5 in Japanese, then in English; everything before the English LANGUAGE statement is
  // Japanese.
  std::vector<std::pair<WORD, std::u16string>> menus;
  WORD bitmap_language = 0;
  for (const auto& e : wevo::kernel::ModuleResourceTable()) {
    if (e.type_name == nullptr && e.type_id == 4 && e.name == nullptr && e.id == 5) {
      std::vector<BYTE> b(e.data, e.data + e.size);
      std::u16string text;
      for (std::size_t i = 8; i + 1 < b.size() && (b[i] | b[i + 1]) != 0; i += 2) {
        text += static_cast<char16_t>(b[i] | (b[i + 1] << 8));
      }
      menus.emplace_back(e.language, text);
    }
    if (e.type_name == nullptr && e.type_id == 2 && e.name == nullptr && e.id == 129) {
      bitmap_language = e.language;
    }
  }
  const std::vector<std::pair<WORD, std::u16string>> expected{{0x0411, u"Japanese"},
                                                              {0x0409, u"English"}};
  EXPECT_EQ(menus, expected);
  EXPECT_EQ(bitmap_language, 0x0411);
  HRSRC menu = FindResource(nullptr, MAKEINTRESOURCE(5), RT_MENU);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(FirstItemText(menu), u"Japanese");
}

TEST(ResourceTest, BadHandlesGiveNullAndZero) {
  HRSRC good = FindResource(nullptr, MAKEINTRESOURCE(129), RT_BITMAP);
  auto forged = [](std::uintptr_t v) { return reinterpret_cast<HRSRC>(v); };
  const HRSRC kBad[] = {
      nullptr,
      forged(1),
      forged(reinterpret_cast<std::uintptr_t>(good) + 100),                       // past the table
      forged(reinterpret_cast<std::uintptr_t>(good) & ~std::uintptr_t{0xFFFFF}),  // index 0
      forged(reinterpret_cast<std::uintptr_t>(&good)),
  };
  for (HRSRC bad : kBad) {
    EXPECT_EQ(LoadResource(nullptr, bad), nullptr);
    EXPECT_EQ(SizeofResource(nullptr, bad), 0u);
    EXPECT_EQ(LockResource(reinterpret_cast<HGLOBAL>(bad)), nullptr);
  }
  HMODULE other = reinterpret_cast<HMODULE>(std::uintptr_t{0x1234});
  EXPECT_EQ(LoadResource(other, good), nullptr);
  EXPECT_EQ(SizeofResource(other, good), 0u);
}

}  // namespace
