// The module's resources as the program finds them: by number, name, "#number", type and
// language, through the table that resources.rc compiles into this test.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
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
  EXPECT_EQ(FindResource(nullptr, "#129", RT_BITMAP), by_number);
  EXPECT_EQ(FindResource(nullptr, "#129", "#2"), by_number);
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
      {"#", RT_BITMAP},
      {"#12x", RT_BITMAP},
      {"# 129", RT_BITMAP},
      {"#-129", RT_BITMAP},
      {"#65665", RT_BITMAP},  // 129 + 65536 must not wrap onto 129
      {"#129", "BITMAP"},     // a type name that no resource has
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

TEST(ResourceTest, LanguageSelectsTheVersion) {
  HRSRC japanese = FindResourceEx(nullptr, RT_MENU, MAKEINTRESOURCE(5), 0x0411);
  HRSRC english = FindResourceEx(nullptr, RT_MENU, MAKEINTRESOURCE(5), 0x0409);
  ASSERT_NE(japanese, nullptr);
  ASSERT_NE(english, nullptr);
  EXPECT_EQ(FirstItemText(japanese), u"Japanese");
  EXPECT_EQ(FirstItemText(english), u"English");
  EXPECT_EQ(FindResourceEx(nullptr, RT_MENU, MAKEINTRESOURCE(5), 0x0407), nullptr);
  // A neutral request, and FindResource, take the first language stored.
  EXPECT_EQ(FindResourceEx(nullptr, RT_MENU, MAKEINTRESOURCE(5), 0), japanese);
  EXPECT_EQ(FindResource(nullptr, MAKEINTRESOURCE(5), RT_MENU), japanese);
  // Everything before the English LANGUAGE statement is Japanese.
  EXPECT_NE(FindResourceEx(nullptr, RT_BITMAP, MAKEINTRESOURCE(129), 0x0411), nullptr);
  EXPECT_EQ(FindResourceEx(nullptr, RT_BITMAP, MAKEINTRESOURCE(129), 0x0409), nullptr);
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
