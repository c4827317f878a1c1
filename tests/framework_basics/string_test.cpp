// CString: construction, concatenation, comparison, substrings, search, formatting and
// the raw buffer.
#include <gtest/gtest.h>

#include <cstring>

#include "framework.h"

namespace {

// Checks CString as an independent value and its treatment of unusual arguments. A null pointer
// acts as an empty string in construction, assignment, comparison and search, and substring ranges
// are clamped. An index outside the string or a null format instead raises CInvalidArgException,
// caught by pointer and deleted. The last test writes through GetBuffer, after which ReleaseBuffer
// has to set the length again.
TEST(StringTest, ConstructAssignConcatenate) {
  CString empty;
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_STREQ(static_cast<LPCTSTR>(empty), "");
  EXPECT_EQ(CString(nullptr), "");
  // The argument is a small integer packed into a pointer, so the constructor must recognise it
  // and not read through it.
  EXPECT_EQ(CString(MAKEINTRESOURCE(128)), "");  // no string tables
  EXPECT_EQ(CString("abcdef", 3), "abc");
  EXPECT_EQ(CString("abc", -1), "");
  EXPECT_EQ(CString('x', 3), "xxx");

  CString s = "Wevo";
  CString copy = s;
  s += " MFC";
  s += '!';
  EXPECT_EQ(copy, "Wevo");  // copies are independent
  EXPECT_EQ(s, "Wevo MFC!");
  EXPECT_EQ(s.GetLength(), 9);
  EXPECT_EQ("<" + copy + ">", "<Wevo>");
  EXPECT_EQ(copy + CString("2"), "Wevo2");
  EXPECT_EQ('[' + copy + ']', "[Wevo]");
  s = nullptr;
  EXPECT_TRUE(s.IsEmpty());
  copy.Empty();
  EXPECT_EQ(copy.GetLength(), 0);
}

TEST(StringTest, Comparisons) {
  CString s = "Free Move";
  EXPECT_TRUE(s == "Free Move");
  EXPECT_TRUE("Free Move" == s);
  EXPECT_FALSE(s == "free move");
  EXPECT_TRUE(s != "Against Move");
  EXPECT_EQ(s.CompareNoCase("FREE MOVE"), 0);
  // Without case, "f" sorts before "g".
  EXPECT_LT(s.CompareNoCase("GO"), 0);
  EXPECT_GT(s.Compare("Free"), 0);
  EXPECT_GT(s.Compare(nullptr), 0);
  EXPECT_TRUE(CString("a") < CString("b"));
  // The explicit length of 3 carries the text past the NUL; as C strings both would be just "a"
  // and compare equal.
  EXPECT_FALSE(CString("a\0b", 3) == CString("a\0c", 3));  // NULs inside count
}

TEST(StringTest, SubstringsClampToTheString) {
  const CString s = "abcdef";
  // A negative start is moved to 0 without shortening the count, so Mid(-2, 2) gives "ab". A start
  // at or past the length of 6 gives nothing.
  const struct {
    CString actual;
    const char* expected;
  } kCases[] = {
      {s.Left(2), "ab"},       {s.Left(0), ""},      {s.Left(-3), ""},     {s.Left(99), "abcdef"},
      {s.Mid(2), "cdef"},      {s.Mid(2, 3), "cde"}, {s.Mid(4, 99), "ef"}, {s.Mid(-2, 2), "ab"},
      {s.Mid(6), ""},          {s.Mid(99, 1), ""},   {s.Mid(1, -1), ""},   {s.Right(2), "ef"},
      {s.Right(99), "abcdef"}, {s.Right(-1), ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.actual, c.expected);
}

TEST(StringTest, FindAndIndexing) {
  const CString s = "E&xit E&xit";
  EXPECT_EQ(s.Find('&'), 1);
  EXPECT_EQ(s.Find('&', 2), 7);
  EXPECT_EQ(s.Find('&', 8), -1);
  EXPECT_EQ(s.Find('&', 99), -1);
  EXPECT_EQ(s.Find('&', -5), 1);
  EXPECT_EQ(s.Find("xit"), 2);
  EXPECT_EQ(s.Find("xit", 3), 8);
  EXPECT_EQ(s.Find("zz"), -1);
  EXPECT_EQ(s.Find(nullptr), 0);  // the empty string is found at once
  EXPECT_EQ(s.GetAt(2), 'x');
  EXPECT_EQ(s[0], 'E');
  // The string has 11 characters, so 10 is the last valid index and the terminator's position is
  // refused.
  for (int bad : {-1, 11}) {
    try {
      s.GetAt(bad);
      ADD_FAILURE() << bad;
    } catch (CInvalidArgException* e) {
      e->Delete();
    }
  }
}

TEST(StringTest, Format) {
  CString s;
  s.Format("%s %d of %04X", "frame", 12, 0x7D0u);
  EXPECT_EQ(s, "frame 12 of 07D0");
  CString name = "Wevo";
  // The cast is needed because a variadic call does not convert a CString to a character pointer.
  s.Format("%s.EXE", static_cast<LPCTSTR>(name));
  EXPECT_EQ(s, "Wevo.EXE");
  std::string long_text(5000, 'y');
  s.Format("<%s>", long_text.c_str());
  EXPECT_EQ(s.GetLength(), 5002);
  try {
    s.Format(nullptr);
    ADD_FAILURE();
  } catch (CInvalidArgException* e) {
    e->Delete();
  }
}

TEST(StringTest, GetBufferAndReleaseBuffer) {
  CString s = "abc";
  char* buffer = s.GetBuffer(10);
  EXPECT_STREQ(buffer, "abc");        // the current text is in the buffer
  std::strcpy(buffer, "0123456789");  // ten characters and the terminator fit
  s.ReleaseBuffer();
  EXPECT_EQ(s, "0123456789");

  // Asking for 0 still exposes the ten characters present. ReleaseBuffer without a length then
  // measures up to the first NUL, here at index 3.
  buffer = s.GetBuffer(0);
  buffer[3] = '\0';
  s.ReleaseBuffer();
  EXPECT_EQ(s, "012");

  buffer = s.GetBuffer(8);
  // No terminator is copied, so the length must be passed to ReleaseBuffer.
  std::memcpy(buffer, "xyzw", 4);
  s.ReleaseBuffer(2);
  EXPECT_EQ(s, "xy");

  s.GetBuffer(-4);        // a negative size asks for nothing more
  s.ReleaseBuffer(1000);  // a length beyond the buffer is cut to it
  EXPECT_EQ(s, "xy");
}

}  // namespace
