/*
 * Raises exceptions through one helper, which catches the StructuredException that RaiseException
 * throws and returns a copy, so that the tests can check its code, flags and arguments once the
 * stack has unwound.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kernel/kernel.h"

namespace {

using wevo::kernel::StructuredException;

StructuredException Raise(DWORD code, DWORD flags, DWORD count, const std::uintptr_t* args) {
  try {
    RaiseException(code, flags, count, args);
  } catch (const StructuredException& e) {
    return e;
  }
  // Reached only when nothing was thrown; the empty exception below just lets the test carry on to
  // its own checks.
  ADD_FAILURE() << "RaiseException returned";
  return StructuredException(0, 0, {});
}

TEST(RaiseExceptionTest, CarriesCodeFlagsAndArguments) {
  const std::uintptr_t args[] = {1, 2, 3};
  StructuredException e = Raise(0x60000001u, EXCEPTION_NONCONTINUABLE, 3, args);
  EXPECT_EQ(e.code(), 0x60000001u);
  EXPECT_EQ(e.flags(), static_cast<DWORD>(EXCEPTION_NONCONTINUABLE));
  EXPECT_EQ(e.arguments(), (std::vector<std::uintptr_t>{1, 2, 3}));
}

TEST(RaiseExceptionTest, ArgumentsAreBoundedAndFlagsMasked) {
  std::vector<std::uintptr_t> many(20);
  for (std::size_t i = 0; i < many.size(); ++i) many[i] = i;
  StructuredException e = Raise(1, 0xFFFFFFFFu, 20, many.data());
  EXPECT_EQ(e.arguments().size(), static_cast<std::size_t>(EXCEPTION_MAXIMUM_PARAMETERS));
  // Of the arguments 0 to 19 the first 15 are kept, so the last one is 14.
  EXPECT_EQ(e.arguments().back(), 14u);
  EXPECT_EQ(e.flags(), static_cast<DWORD>(EXCEPTION_NONCONTINUABLE));
  // A count without an argument array gives no arguments, not a read through null.
  EXPECT_TRUE(Raise(1, 0, 5, nullptr).arguments().empty());
}

}  // namespace
