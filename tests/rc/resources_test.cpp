// Each kind of resource compiled from a small script and checked byte for byte, and Wevo's
// own script: its pictures, icon, menu and version block.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "rc_fixture.h"

namespace wevo::rc::testing {
namespace {

// The terminator is written even for an empty string, so PutString(b, u"") adds one zero unit,
// which is the text a menu separator carries.
void PutString(ByteVector& b, const std::u16string& s) {
  for (char16_t c : s) PutU16(b, c);
  PutU16(b, 0);
}

// WEVO_SOURCE_DIR has to be a string literal, because both paths are built by joining adjacent
// literals. The second argument lists the folders searched for included headers.
CompiledScript CompileWevoScript() {
  return CompileScript(WEVO_SOURCE_DIR "/res/wevo.rc",
                       {WEVO_SOURCE_DIR "/platform/framework/include"});
}

TEST_F(RcTest, BitmapIsTheFileWithoutItsFileHeader) {
  ByteVector bmp = MakeBmp(5, 3);  // rows padded to 8 bytes
  Write("pictures/sky.bmp", bmp);
  // The same picture is named twice, once with a slash and once with an escaped backslash, and
  // both spellings have to find pictures/sky.bmp. DISCARDABLE is accepted and changes none of the
  // checked results.
  CompiledScript compiled = Compile(
      "LANGUAGE LANG_JAPANESE, SUBLANG_DEFAULT\n"
      "129 BITMAP \"pictures/sky.bmp\"\n"
      "SKY BITMAP DISCARDABLE \"pictures\\\\sky.bmp\"\n");
  ASSERT_EQ(compiled.resources.size(), 2u);
  for (const Resource& r : compiled.resources) {
    EXPECT_EQ(r.type.id, kRtBitmap);
    // A language id is the sublanguage shifted left by 10 bits, or'ed with the primary language: 1
    // << 10 | 0x11 = 0x0411.
    EXPECT_EQ(r.language, 0x0411);
    // A BMP file starts with a 14-byte file header that a bitmap resource does not keep; its data
    // begins at the info header.
    EXPECT_EQ(r.data, ByteVector(bmp.begin() + 14, bmp.end()));
  }
  EXPECT_EQ(compiled.resources[0].name.id, 129);
  EXPECT_EQ(compiled.resources[1].name.name, "SKY");
}

TEST_F(RcTest, IconBecomesImagesAndAGroupDirectory) {
  // The flag tells whether the icon file's directory gives planes and bit count. It is false for
  // the second image, so those two values can only come from the image's own header.
  std::vector<IcoImage> images = {{32, 32, true, 744}, {16, 16, false, 296}};
  Write("app.ico", MakeIco(images));
  Write("second.ico", MakeIco({{48, 48, true, 100}}));
  CompiledScript compiled = Compile(
      "LANGUAGE 0x11, 1\n"
      "128 ICON \"app.ico\"\n"
      "200 ICON \"second.ico\"\n");
  // Images get RT_ICON ids from 1 upward, across icons.
  for (std::uint16_t id = 1; id <= 2; ++id) {
    const Resource* image = FindIn(compiled, kRtIcon, id);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->data, IcoImageBytes(images[id - 1u], static_cast<std::uint8_t>(id - 1)));
    EXPECT_EQ(image->language, 0x0411);
  }
  // The numbering goes on in the next icon: app.ico uses 1 and 2, so the single image of
  // second.ico is 3.
  ASSERT_NE(FindIn(compiled, kRtIcon, 3), nullptr);

  // The group is a 6-byte header followed by 14 bytes for each image. An entry ends in a 2-byte
  // RT_ICON id, where the icon file has a 4-byte offset to the image.
  ByteVector expected;
  PutU16(expected, 0);  // reserved
  PutU16(expected, 1);  // type: icon
  PutU16(expected, 2);  // count
  // Width, height, number of colours and a reserved zero, one byte each.
  expected.insert(expected.end(), {32, 32, 16, 0});
  PutU16(expected, 1);  // planes
  PutU16(expected, 4);  // bits per pixel
  PutU32(expected, 744);
  PutU16(expected, 1);  // RT_ICON id
  expected.insert(expected.end(), {16, 16, 16, 0});
  PutU16(expected, 1);  // taken from the image's header, the directory had 0
  PutU16(expected, 4);
  PutU32(expected, 296);
  PutU16(expected, 2);
  const Resource* group = FindIn(compiled, kRtGroupIcon, 128);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->data, expected);
  ASSERT_NE(FindIn(compiled, kRtGroupIcon, 200), nullptr);
  // The id is 12 bytes into an entry and the entries start after the 6-byte header, so the first
  // one is at offset 18.
  EXPECT_EQ(GetU16(FindIn(compiled, kRtGroupIcon, 200)->data, 6 + 12), 3);
}

TEST_F(RcTest, WevoMainMenuTemplate) {
  CompiledScript compiled = CompileWevoScript();
  const Resource* menu = FindIn(compiled, kRtMenu, 0, "MAINMENU");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->language, 0x0411);
  ByteVector expected;
  PutU16(expected, 0);            // version
  PutU16(expected, 0);            // offset
  PutU16(expected, 0x10 | 0x80);  // POPUP, last item of the bar
  // A pop-up has no id, so its text comes straight after the flags and its items follow; an
  // ordinary item has its id between flags and text.
  PutString(expected, u"&Go");
  PutU16(expected, 0);
  PutU16(expected, 32771);
  PutString(expected, u"Free Move");
  PutU16(expected, 0);
  PutU16(expected, 32772);
  PutString(expected, u"Against Move");
  PutU16(expected, 0);  // separator
  PutU16(expected, 0);
  PutString(expected, u"");
  // No count is stored, so the 0x80 flag is all that ends a level. Here it closes the pop-up, and
  // the flag on the pop-up itself closes the bar.
  PutU16(expected, 0x80);  // last item of the pop-up
  PutU16(expected, 57665);
  PutString(expected, u"E&xit");
  EXPECT_EQ(menu->data, expected);
}

TEST_F(RcTest, WevoPicturesAndIcon) {
  CompiledScript compiled = CompileWevoScript();
  // The sizes exclude the 14-byte file header. They pin the pictures themselves: comparing with
  // the file alone would still pass if a picture were replaced by one of another size.
  const struct {
    std::uint16_t id;
    const char* file;
    std::size_t size;
  } kBitmaps[] = {{129, "background.bmp", 103464},
                  {130, "sprite2.bmp", 23664},
                  {131, "sprite1.bmp", 23664},
                  {132, "sprite3.bmp", 27960}};
  for (const auto& bitmap : kBitmaps) {
    const Resource* r = FindIn(compiled, kRtBitmap, bitmap.id);
    ASSERT_NE(r, nullptr);
    std::ifstream in(std::string(WEVO_SOURCE_DIR "/res/") + bitmap.file, std::ios::binary);
    ByteVector file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that cannot be opened reads as empty; stopping here keeps begin() + 14 inside the
    // vector.
    ASSERT_GT(file.size(), 14u);
    EXPECT_EQ(r->data, ByteVector(file.begin() + 14, file.end())) << bitmap.file;
    EXPECT_EQ(r->data.size(), bitmap.size) << bitmap.file;
    EXPECT_EQ(r->language, 0x0411);
  }
  // Icon 128: two 16-colour images, 32 x 32 and 16 x 16, stored as RT_ICON 1 and 2.
  const Resource* group = FindIn(compiled, kRtGroupIcon, 128);
  ASSERT_NE(group, nullptr);
  // The exact size, 6 + 2 * 14 = 34 bytes, is asserted first because the loop below indexes the
  // entries directly.
  ASSERT_EQ(group->data.size(), 6u + 2 * 14);
  EXPECT_EQ(GetU16(group->data, 4), 2);
  const std::uint8_t kSizes[] = {32, 16};
  for (std::size_t i = 0; i < 2; ++i) {
    std::size_t e = 6 + 14 * i;
    EXPECT_EQ(group->data[e], kSizes[i]);
    EXPECT_EQ(group->data[e + 1], kSizes[i]);
    EXPECT_EQ(group->data[e + 2], 16);
    std::uint16_t id = GetU16(group->data, e + 12);
    EXPECT_EQ(id, i + 1);
    const Resource* image = FindIn(compiled, kRtIcon, id);
    ASSERT_NE(image, nullptr);
    // The size stored in the directory entry must agree with the length of the RT_ICON resource
    // that the entry points to.
    EXPECT_EQ(GetU32(group->data, e + 8), image->data.size());
  }
}

TEST_F(RcTest, MenuOptionsNestingAndNumericNames) {
  // Braces and BEGIN/END are mixed on purpose of the syntax: both open and close a level, and
  // options may be separated by commas or by spaces alone.
  CompiledScript compiled = Compile(
      "7 MENU\n"
      "{\n"
      "  POPUP \"A\", GRAYED\n"
      "  BEGIN\n"
      "    MENUITEM \"x\", 1, CHECKED GRAYED\n"
      "    POPUP \"Sub\"\n"
      "    BEGIN\n"
      "      MENUITEM \"y\", 2, INACTIVE\n"
      "    END\n"
      "  END\n"
      "  MENUITEM \"z\", 0xFFFF\n"
      "}\n");
  const Resource* menu = FindIn(compiled, kRtMenu, 7);
  ASSERT_NE(menu, nullptr);
  ByteVector expected;
  // One 32-bit zero covers both 16-bit header words, version and offset.
  PutU32(expected, 0);
  PutU16(expected, 0x10 | 0x01);  // POPUP GRAYED, not last
  PutString(expected, u"A");
  // CHECKED is 0x08 and GRAYED 0x01. The item is not the last of its level, since the nested
  // pop-up follows, so 0x80 is absent.
  PutU16(expected, 0x08 | 0x01);
  PutU16(expected, 1);
  PutString(expected, u"x");
  PutU16(expected, 0x10 | 0x80);  // nested POPUP, last of its level
  PutString(expected, u"Sub");
  PutU16(expected, 0x02 | 0x80);
  PutU16(expected, 2);
  PutString(expected, u"y");
  PutU16(expected, 0x80);  // last of the bar
  // The largest id that fits the 16-bit field must come through unchanged.
  PutU16(expected, 0xFFFF);
  PutString(expected, u"z");
  EXPECT_EQ(menu->data, expected);
}

// A node of a version block as read back: key, value, children.
struct VersionNodeRead {
  std::u16string key;
  // Counted in UTF-16 units when type is 1 (text) and in bytes when it is 0 (binary).
  std::uint16_t value_length = 0;
  std::uint16_t type = 0;
  ByteVector value;
  std::vector<VersionNodeRead> children;

  // Returns the first child whose key matches exactly, or nullptr. The pointer refers into this
  // node's children, so it is valid only while the node lives unchanged.
  const VersionNodeRead* Child(const std::u16string& k) const {
    for (const auto& c : children) {
      if (c.key == k) return &c;
    }
    return nullptr;
  }
  // Joins the value's bytes into UTF-16 units and drops one trailing terminator, if there is one.
  // Testing i + 1 < size() leaves out an odd last byte and copes with an empty value.
  std::u16string Text() const {
    std::u16string s;
    for (std::size_t i = 0; i + 1 < value.size(); i += 2)
      s += static_cast<char16_t>(GetU16(value, i));
    if (!s.empty() && s.back() == 0) s.pop_back();
    return s;
  }
};

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
std::size_t Align4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

// Reads the node at `at`; every length must stay inside its parent.
VersionNodeRead ReadNode(const ByteVector& b, std::size_t at, std::size_t limit) {
  VersionNodeRead node;
  std::size_t length = GetU16(b, at);
  // A gtest ASSERT needs a function that returns void, so a failed check here is recorded and
  // reading goes on.
  EXPECT_LE(at + length, limit);
  node.value_length = GetU16(b, at + 2);
  node.type = GetU16(b, at + 4);
  std::size_t p = at + 6;
  while (GetU16(b, p) != 0) {
    node.key += static_cast<char16_t>(GetU16(b, p));
    p += 2;
  }
  // Skips the key's terminator, then the padding before the value. For the root, 6 header bytes,
  // 15 key units and the terminator end at 38, so the value starts at 40.
  p = Align4(p + 2);
  std::size_t value_bytes = node.type == 1 ? node.value_length * 2u : node.value_length;
  node.value.assign(b.begin() + static_cast<long>(p),
                    b.begin() + static_cast<long>(p + value_bytes));
  p += value_bytes;
  // Children start on 4-byte boundaries, while p stays at the unpadded end of what was read last.
  // That lets the check after the loop prove that no padding after the last child is counted in
  // this node's length.
  while (Align4(p) < at + length) {
    std::size_t child_at = Align4(p);
    node.children.push_back(ReadNode(b, child_at, at + length));
    p = child_at + GetU16(b, child_at);
  }
  EXPECT_EQ(p, at + length) << "node length does not end at its last child";
  return node;
}

TEST_F(RcTest, WevoVersionBlockReadsBack) {
  CompiledScript compiled = CompileWevoScript();
  const Resource* version = FindIn(compiled, kRtVersion, 1);
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->language, 0x0411);
  const ByteVector& b = version->data;
  // The root's length must span the whole resource before that size is used as the limit for
  // reading the tree.
  ASSERT_EQ(GetU16(b, 0), b.size());
  VersionNodeRead root = ReadNode(b, 0, b.size());
  EXPECT_EQ(root.key, u"VS_VERSION_INFO");
  EXPECT_EQ(root.type, 0);
  // 52 bytes are the 13 32-bit fields compared below, so every read in the loop stays inside the
  // value.
  ASSERT_EQ(root.value_length, 52);
  // Each version takes two fields, the high pair of parts first: 1, 0, 0, 1 becomes 0x00010000 and
  // 0x00000001.
  const std::uint32_t kFixed[] = {0xFEEF04BD, 0x00010000, 0x00010000, 0x00000001, 0x00010000,
                                  0x00000001, 0x3F,       0,          4,          1,
                                  0,          0,          0};
  for (std::size_t i = 0; i < std::size(kFixed); ++i) {
    EXPECT_EQ(GetU32(root.value, 4 * i), kFixed[i]) << "VS_FIXEDFILEINFO field " << i;
  }

  const VersionNodeRead* table = root.Child(u"StringFileInfo");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->type, 1);
  // The key is the language and the code page in hexadecimal: 0x0411, and 0x04B0, which is 1200
  // for Unicode. The Translation value below must name the same pair.
  table = table->Child(u"041104B0");
  ASSERT_NE(table, nullptr);
  const std::pair<std::u16string, std::u16string> kStrings[] = {
      {u"CompanyName", u""},
      {u"FileDescription", u"Wevo MFC \uFF71\uFF8C\uFF9F\uFF98\uFF79\uFF70\uFF7C\uFF6E\uFF9D"},
      {u"FileVersion", u"1, 0, 0, 1"},
      {u"InternalName", u"Wevo"},
      {u"LegalTrademarks", u""},
      {u"OriginalFilename", u"Wevo.EXE"},
      {u"ProductName", u"Wevo \uFF71\uFF8C\uFF9F\uFF98\uFF79\uFF70\uFF7C\uFF6E\uFF9D"},
      {u"ProductVersion", u"1, 0, 0, 1"},
  };
  for (const auto& [key, text] : kStrings) {
    const VersionNodeRead* value = table->Child(key);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->type, 1);
    EXPECT_EQ(value->Text(), text);
    // The terminator counts even for an empty string, so CompanyName has length 1 and "Wevo" has
    // 5.
    EXPECT_EQ(value->value_length, text.size() + 1);  // UTF-16 units with the terminator
  }

  const VersionNodeRead* var = root.Child(u"VarFileInfo");
  ASSERT_NE(var, nullptr);
  const VersionNodeRead* translation = var->Child(u"Translation");
  ASSERT_NE(translation, nullptr);
  EXPECT_EQ(translation->type, 0);
  // Two little-endian words, the language 0x0411 and then the code page 0x04B0.
  EXPECT_EQ(translation->value, (ByteVector{0x11, 0x04, 0xB0, 0x04}));
}

TEST_F(RcTest, VersionValuesEscapesAndWidths) {
  // Inside a script string both \" and a doubled quote stand for one quote. The VALUE lines sit
  // directly in the block, so they are read back as children of the root.
  CompiledScript compiled = Compile(
      "VS_VERSION_INFO VERSIONINFO\n"
      "FILEVERSION 2, 3\n"
      "BEGIN\n"
      "  VALUE \"Text\", \"a\\\"b\"\"c\\\\d\\te\\n\"\n"
      "  VALUE \"Words\", 1, 0x10000L, 2\n"
      "END\n");
  // The script includes no header, yet the name VS_VERSION_INFO has to end up as id 1.
  const Resource* version = FindIn(compiled, kRtVersion, 1);
  ASSERT_NE(version, nullptr);
  VersionNodeRead root = ReadNode(version->data, 0, version->data.size());
  EXPECT_EQ(GetU32(root.value, 8), 0x00020003u);  // missing parts are 0
  EXPECT_EQ(GetU32(root.value, 12), 0u);
  ASSERT_NE(root.Child(u"Text"), nullptr);
  EXPECT_EQ(root.Child(u"Text")->Text(), u"a\"b\"c\\d\te\n");
  ASSERT_NE(root.Child(u"Words"), nullptr);
  // A plain number takes a 16-bit word and the L suffix makes it 32 bits: 1 gives 1,0, then
  // 0x10000L gives 0,0,1,0 and 2 gives 2,0, with no padding between them.
  EXPECT_EQ(root.Child(u"Words")->value, (ByteVector{1, 0, 0, 0, 1, 0, 2, 0}));
}

TEST_F(RcTest, PreprocessorDefinesIncludesConditionsMacrosAndComments) {
  Write("inc/ids.h",
        "#pragma once\n"
        "// C++ declarations in a shared header are kept from the script\n"
        "#ifndef RC_INVOKED\n"
        "struct Unused { int x; };\n"
        "#endif\n"
        "#define PAIR(a, b) a MENU BEGIN MENUITEM \"p\", b END\n"
        "#define ID_BASE 0x100\n"
        "#define ID_NEXT (ID_BASE + 1)\n");
  // Not beside the script, so <common.h> is found only through the include folder passed to
  // Compile.
  Write("shared/common.h", "#define ID_SHARED 42\n");
  CompiledScript compiled = Compile(
      "#include \"inc/ids.h\"\n"
      "#include <common.h>\n"
      "/* a comment\n"
      "   over lines */ #define LOCAL ID_NEXT // trailing comment\n"
      "#if 0\n"
      "this is not looked at \"\n"
      "#else\n"
      "LOCAL MENU BEGIN MENUITEM \"a\", ID_SHARED END\n"
      "#endif\n"
      "#ifdef ID_BASE\n"
      "ID_BASE MENU BEGIN MENUITEM \"b\", 1 END\n"
      "#endif\n"
      "PAIR(7,\n"
      "     ID_SHARED)\n",
      {dir_ / "shared"});
  ASSERT_EQ(compiled.resources.size(), 3u);
  EXPECT_EQ(compiled.resources[2].name.id, 7);
  EXPECT_EQ(compiled.resources[2].where.line, 13);
  // LOCAL expands to ID_NEXT and that to (0x100 + 1), so a resource name may be an expression.
  EXPECT_EQ(compiled.resources[0].name.id, 0x101);
  // The item's id follows 4 bytes of menu header and 2 of flags.
  EXPECT_EQ(GetU16(compiled.resources[0].data, 6), 42);
  EXPECT_EQ(compiled.resources[1].name.id, 0x100);
  EXPECT_EQ(compiled.resources[0].language, 0);  // no LANGUAGE statement: neutral
  // Everything read is an input of the build.
  std::vector<std::filesystem::path> expected = {dir_ / "test.rc", dir_ / "inc/ids.h",
                                                 dir_ / "shared/common.h"};
  // The order counts too: the script first, then the headers as they are included.
  EXPECT_EQ(compiled.inputs, expected);
}

}  // namespace
}  // namespace wevo::rc::testing
