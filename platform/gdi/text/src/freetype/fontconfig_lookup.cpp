#include "fontconfig_lookup.h"

#include <fontconfig/fontconfig.h>

#if defined(__linux__)
#include <link.h>
#endif

#include <cstdlib>
#include <string>
#include <string_view>

namespace wevo::text {
namespace {

#if defined(__linux__)
// True when a library loaded in the process links with Fontconfig (the program itself, which
// does, has no name here):
// Cairo and Pango under the title bar that libdecor draws on Wayland, for one. They keep
// Fontconfig's caches referenced to the end.
int NeedsFontconfig(dl_phdr_info* info, std::size_t, void* found) {
  const std::string_view name = info->dlpi_name != nullptr ? info->dlpi_name : "";
  if (name.empty()) return 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& header = info->dlpi_phdr[i];
    if (header.p_type != PT_DYNAMIC) continue;
    const auto* dynamic = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + header.p_vaddr);
    const char* strings = nullptr;
    for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL; ++d) {
      // The loader has relocated the string table's address (the vDSO's is left as it is).
      if (d->d_tag == DT_STRTAB) strings = reinterpret_cast<const char*>(d->d_un.d_ptr);
    }
    if (strings == nullptr || reinterpret_cast<ElfW(Addr)>(strings) < info->dlpi_addr) continue;
    for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL; ++d) {
      if (d->d_tag == DT_NEEDED &&
          std::string_view(strings + d->d_un.d_val).starts_with("libfontconfig.so")) {
        *static_cast<bool*>(found) = true;
        return 1;
      }
    }
  }
  return 0;
}
#endif

// Fontconfig keeps its configuration for the whole process; it is handed back at exit, when
// no font lookup can follow, so that leak checkers see it go. Not while another library still
// holds its caches: Fontconfig stops the process on that.
void StopFontconfig() {
  bool shared = false;
#if defined(__linux__)
  dl_iterate_phdr(NeedsFontconfig, &shared);
#endif
  if (!shared) FcFini();
}

bool StartFontconfig() {
  static const bool started = [] {
    if (!FcInit()) return false;
    std::atexit(StopFontconfig);
    return true;
  }();
  return started;
}

}  // namespace

std::string FindFontFile(std::string_view family, int pixel_size, std::string* error) {
  const std::string name(family);
  if (!StartFontconfig()) {
    if (error) *error = "cannot start Fontconfig";
    return {};
  }
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) {
    if (error) *error = "out of memory looking for a font";
    return {};
  }
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixel_size);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  FcChar8* file = nullptr;
  std::string path;
  if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
      file != nullptr) {
    path = reinterpret_cast<const char*>(file);
  }
  if (match != nullptr) FcPatternDestroy(match);
  if (path.empty() && error) *error = "no font found for \"" + name + "\"";
  return path;
}

}  // namespace wevo::text
