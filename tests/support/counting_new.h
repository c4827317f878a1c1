// Linking the wevo_counting_new library into a test program counts every allocation that the
// program's own code makes: every form of operator new (plain, array, nothrow, aligned) and the
// C library's malloc, calloc, realloc and aligned forms (the link routes the program's calls
// of those through counters). It also keeps the bytes still allocated through operator new,
// and can make operator new fail at a chosen call.
#pragma once

namespace wevo::testing {

// Allocations since the program started: every call of operator new in any form, failed ones
// included, and every call of the C library's allocation functions.
long AllocationCount();
// Calls of operator new in any form since the program started, failed ones included: the
// calls that FailAllocation counts.
long NewCount();
// Bytes allocated through operator new and not yet deleted (as the C library sizes them).
long long BytesInUse();
// The call of operator new that comes after `skip` more successful ones fails, once: the
// throwing forms throw std::bad_alloc, the nothrow forms return null.
void FailAllocation(long skip = 0);
// Forgets a failure still to come.
void ClearAllocationFailure();

}  // namespace wevo::testing
