// Kernel services: the program's module and its resources, the millisecond tick count,
// and structured exceptions.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "kernel/types.h"

// ---- Module resources ------------------------------------------------------------------
// Every program links exactly one resource table, made by the resource compiler (tools/rc)
// from its resource script with wevo_add_resources (cmake/Wevo.cmake); wevo_res_none is the
// empty one. Resource data stays valid and unchanged for the whole run, 16-byte aligned.

#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)
#define RT_VERSION MAKEINTRESOURCE(16)

HMODULE GetModuleHandle(LPCTSTR lpModuleName);  // null: the program's own module
// By integer identifier (MAKEINTRESOURCE) or by name, compared without case; of a resource
// stored in several languages, the first.
HRSRC FindResource(HMODULE hModule, LPCTSTR lpName, LPCTSTR lpType);
HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);
LPVOID LockResource(HGLOBAL hResData);
DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);

namespace wevo::kernel {

// One entry of a module's resource table. A type or name is either an integer identifier
// (the string pointer null) or a string (then the integer is 0). Strings compare without case.
struct ResourceEntry {
  WORD type_id;
  const char* type_name;
  WORD id;
  const char* name;
  WORD language;
  const BYTE* data;
  DWORD size;
};

// Defined by the resource table that the resource compiler generates for each program.
std::span<const ResourceEntry> ModuleResourceTable();

}  // namespace wevo::kernel

// ---- Time ------------------------------------------------------------------------------

// Milliseconds since an arbitrary start, wrapping to 0 after 2^32.
DWORD GetTickCount();

namespace wevo::kernel {
// Replaces the clock behind GetTickCount (the display backends install theirs); an empty
// function restores the default monotonic clock.
void SetTickSource(std::function<DWORD()> source);
}  // namespace wevo::kernel

// ---- Calendar time -----------------------------------------------------------------------
// The C library's `time` reaches the program through the kernel: every program that links it
// has its calls to `time` routed here (the link option --wrap=time), so that a test or the
// recorder can fix the calendar time that the program sees.

namespace wevo::kernel {
// From now on `time` answers `fixed` (and stores it through a non-null argument);
// std::nullopt gives the real calendar time again.
void SetCalendarTime(std::optional<std::time_t> fixed);
}  // namespace wevo::kernel

// ---- Structured exceptions ---------------------------------------------------------------
// RaiseException throws a C++ exception of type wevo::kernel::StructuredException. A guard
// is a try block that catches it, reads its code, and rethrows what it does not handle.

#define EXCEPTION_NONCONTINUABLE 0x1
#define EXCEPTION_MAXIMUM_PARAMETERS 15

[[noreturn]] void RaiseException(DWORD dwExceptionCode, DWORD dwExceptionFlags,
                                 DWORD nNumberOfArguments, const std::uintptr_t* lpArguments);

namespace wevo::kernel {

class StructuredException {
 public:
  StructuredException(DWORD code, DWORD flags, std::vector<std::uintptr_t> arguments)
      : code_(code), flags_(flags), arguments_(std::move(arguments)) {}
  DWORD code() const { return code_; }
  DWORD flags() const { return flags_; }
  const std::vector<std::uintptr_t>& arguments() const { return arguments_; }

 private:
  DWORD code_;
  DWORD flags_;
  std::vector<std::uintptr_t> arguments_;
};

}  // namespace wevo::kernel
