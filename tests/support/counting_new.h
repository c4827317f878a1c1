// Linking counting_new.cpp into a test program replaces the global operator new with one that
// counts every allocation of the program, keeps the bytes that are still allocated through
// it, and can be made to throw std::bad_alloc at a chosen call.
#pragma once

namespace wevo::testing {

// Calls of operator new (and new[]) since the program started, failed ones included.
long AllocationCount();
// Bytes allocated through operator new and not yet deleted (as the C library sizes them).
long long BytesInUse();
// The call of operator new that comes after `skip` more successful ones throws
// std::bad_alloc, once.
void FailAllocation(long skip = 0);
// Forgets a failure still to come.
void ClearAllocationFailure();

}  // namespace wevo::testing
