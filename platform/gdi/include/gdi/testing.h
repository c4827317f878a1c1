// Fault injection for tests: makes a drawing-layer (or window-layer) operation fail as it
// would when the system has nothing left to give, and counts the calls of each, so that a
// test can first count them in a clean run and then fail each one in turn. Not for the
// program.
#pragma once

namespace wevo::gdi::testing {

enum class Operation {
  // Every new DC: memory DCs, and the window DCs that the window layer hands out.
  kCreateDc,
  // GetDC: a window's client-area DC (window layer).
  kGetDc,
  // CreateCompatibleDC: memory DCs only.
  kCreateCompatibleDc,
  kCreateDibSection,
  // SelectObject of a bitmap into a DC.
  kSelectObject,
  kCreatePalette,
};
inline constexpr int kOperationCount = 6;

// The call of `op` that comes after `skip` more successful ones fails, once.
void FailNext(Operation op, int skip = 0);
// Forgets every failure still to come.
void ClearFailures();

// Calls of `op` since the process started, failed ones included.
long Calls(Operation op);

// For the platform's layers: counts a call of `op` and says whether it must fail.
bool Fails(Operation op);

}  // namespace wevo::gdi::testing
