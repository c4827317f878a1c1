/*
 * Raises by throwing an object that owns a copy of the arguments, which thus outlive the raiser's
 * stack frame.
 */
#include "kernel/kernel.h"

void RaiseException(DWORD dwExceptionCode, DWORD dwExceptionFlags, DWORD nNumberOfArguments,
                    const std::uintptr_t* lpArguments) {
  std::vector<std::uintptr_t> arguments;
  if (lpArguments != nullptr) {
    // A count of 20 copies the first 15.
    DWORD n = nNumberOfArguments < EXCEPTION_MAXIMUM_PARAMETERS ? nNumberOfArguments
                                                               : EXCEPTION_MAXIMUM_PARAMETERS;
    arguments.assign(lpArguments, lpArguments + n);
  }
  // Other flag bits are dropped: 0x3 arrives as 0x1.
  throw wevo::kernel::StructuredException(dwExceptionCode,
                                          dwExceptionFlags & EXCEPTION_NONCONTINUABLE,
                                          std::move(arguments));
}
