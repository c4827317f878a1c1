// libFuzzer target: CDibBitmap::LoadFromFile on arbitrary bytes.
//
// Each input is written to a scratch file and loaded. Beyond what the sanitizers catch, the
// target checks the loader's promises: a load that does not return TRUE leaves no block and
// no bitmap; a TRUE load has a pixel block that can be read end to end and drawn; and no
// GDI object survives the image.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "DibBitmap.h"
#include "gdi/surface.h"

namespace wevo::kernel {
std::span<const ResourceEntry> ModuleResourceTable() { return {}; }
}  // namespace wevo::kernel

namespace {

const std::string& ScratchPath() {
  // Never destroyed, so that the exit handler can still name the file.
  static const std::string& path = *new std::string([] {
    // Memory-backed when the system has it: the file is rewritten for every input.
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(dir) + "/wevo-dib-fuzz-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) std::abort();
    close(fd);
    return pattern;
  }());
  static const bool registered = std::atexit([] { unlink(ScratchPath().c_str()); }) == 0;
  (void)registered;
  return path;
}

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

bool NoGdiObjectsLeft() {
  using wevo::gdi::LiveObjectCount;
  using wevo::gdi::ObjectKind;
  return LiveObjectCount(ObjectKind::kDc) == 0 && LiveObjectCount(ObjectKind::kBitmap) == 0 &&
         LiveObjectCount(ObjectKind::kPalette) == 0 && LiveObjectCount(ObjectKind::kBrush) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = ScratchPath();
  const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) std::abort();
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  close(fd);

  {
    CDibBitmap image;
    BOOL loaded = FALSE;
    try {
      loaded = image.LoadFromFile(CString(path.c_str()));
    } catch (CException* e) {
      e->Delete();
    }
    if (!loaded) {
      Check(image.m_pInfo == nullptr);
      Check(image.m_strPath.IsEmpty());
      Check(image.m_hObject == nullptr);
      Check(image.m_palette.m_hObject == nullptr);
    } else {
      Check(image.m_nWidth > 0 && image.m_nHeight > 0);
      Check(image.m_pBits != nullptr && image.m_palette.m_hObject != nullptr);
      // The block holds height × stride bytes: its first and last byte are the block's.
      const auto& h = image.m_pInfo->bmiHeader;
      const std::size_t stride =
          (static_cast<std::size_t>(h.biBitCount) * static_cast<std::size_t>(h.biWidth) + 31) / 32 *
          4;
      volatile BYTE sink = image.m_pBits[0];
      sink = image.m_pBits[stride * static_cast<std::size_t>(h.biHeight) - 1];
      (void)sink;
      auto surface = wevo::gdi::WindowSurface::Create(16, 16);
      CDC window;
      window.Attach(surface->CreateDC(POINT{0, 0}, RECT{0, 0, 16, 16}));
      image.Draw(&window);
    }
  }
  CGdiObject::DeleteTempMap();
  CDC::DeleteTempMap();
  Check(NoGdiObjectsLeft());
  return 0;
}
