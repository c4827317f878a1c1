// The module's resources: a table compiled into the program by the resource compiler.
#include <strings.h>

#include <cstdint>

#include "kernel/kernel.h"

namespace {

// The one module there is. The value is a tag, never dereferenced.
HMODULE ThisModule() { return reinterpret_cast<HMODULE>(std::uintptr_t{0x400000}); }

bool Matches(LPCTSTR wanted, WORD id, const char* name) {
  if (IS_INTRESOURCE(wanted)) {
    return name == nullptr && id == static_cast<WORD>(reinterpret_cast<std::uintptr_t>(wanted));
  }
  return name != nullptr && strcasecmp(wanted, name) == 0;
}

// Handles to resources are 1-based indices into the table, tagged so that a stray integer
// is not taken for one.
constexpr std::uintptr_t kResourceTag = std::uintptr_t{0x5EC} << 20;

const wevo::kernel::ResourceEntry* EntryOf(std::uintptr_t handle) {
  auto table = wevo::kernel::ModuleResourceTable();
  if ((handle & ~std::uintptr_t{0xFFFFF}) != kResourceTag) return nullptr;
  std::uintptr_t index = handle & 0xFFFFF;
  if (index == 0 || index > table.size()) return nullptr;
  return &table[index - 1];
}

bool IsOurModule(HMODULE module) { return module == nullptr || module == ThisModule(); }

}  // namespace

HMODULE GetModuleHandle(LPCTSTR lpModuleName) {
  return lpModuleName == nullptr ? ThisModule() : nullptr;
}

HRSRC FindResource(HMODULE hModule, LPCTSTR lpName, LPCTSTR lpType) {
  if (!IsOurModule(hModule) || lpType == nullptr || lpName == nullptr) return nullptr;
  auto table = wevo::kernel::ModuleResourceTable();
  for (std::size_t i = 0; i < table.size(); ++i) {
    const auto& e = table[i];
    if (Matches(lpType, e.type_id, e.type_name) && Matches(lpName, e.id, e.name)) {
      return reinterpret_cast<HRSRC>(kResourceTag | (i + 1));
    }
  }
  return nullptr;
}

HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo) {
  if (!IsOurModule(hModule) || EntryOf(reinterpret_cast<std::uintptr_t>(hResInfo)) == nullptr) {
    return nullptr;
  }
  // The loaded resource is the same table slot: the data is already in memory.
  return reinterpret_cast<HGLOBAL>(hResInfo);
}

LPVOID LockResource(HGLOBAL hResData) {
  const auto* e = EntryOf(reinterpret_cast<std::uintptr_t>(hResData));
  // Resource data is read-only; the platform's signature hands it out as LPVOID.
  return e != nullptr ? const_cast<BYTE*>(e->data) : nullptr;
}

DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo) {
  if (!IsOurModule(hModule)) return 0;
  const auto* e = EntryOf(reinterpret_cast<std::uintptr_t>(hResInfo));
  return e != nullptr ? e->size : 0;
}
