// Fault injection for tests: makes a drawing-layer operation fail as it would when the system
// has nothing left to give. Not for the program.
#pragma once

namespace wevo::gdi::testing {

enum class Operation {
  kCreateDc,  // every new DC: memory DCs, and the window DCs that the window layer hands out
};

// The call of `op` that comes after `skip` more successful ones fails, once.
void FailNext(Operation op, int skip = 0);
// Forgets every failure still to come.
void ClearFailures();

}  // namespace wevo::gdi::testing
