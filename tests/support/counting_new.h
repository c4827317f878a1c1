// Linking counting_new.cpp into a test program replaces the global operator new with one that
// counts every allocation of the program.
#pragma once

namespace wevo::testing {
long AllocationCount();
}  // namespace wevo::testing
