// CString: construction, assignment and concatenation, and what a null or an integer
// resource identifier stands for.
#include <gtest/gtest.h>

#include "framework.h"

namespace {

TEST(StringTest, ConstructAssignConcatenate) {
  CString empty;
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_STREQ(static_cast<LPCTSTR>(empty), "");
  EXPECT_STREQ(CString(nullptr), "");
  EXPECT_STREQ(CString(MAKEINTRESOURCE(128)), "");  // no string tables

  CString s = "Wevo";
  CString copy = s;
  s += " MFC";
  s += CString("!");
  s += static_cast<LPCTSTR>(nullptr);
  EXPECT_STREQ(copy, "Wevo");  // copies are independent
  EXPECT_STREQ(s, "Wevo MFC!");
  EXPECT_EQ(s.GetLength(), 9);
  EXPECT_STREQ(": " + copy, ": Wevo");
  s = nullptr;
  EXPECT_TRUE(s.IsEmpty());
  copy.Empty();
  EXPECT_EQ(copy.GetLength(), 0);
}

}  // namespace
