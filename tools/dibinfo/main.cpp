// dibinfo [--dump DIR] FILE...
//
// Loads each file with CDibBitmap::LoadFromFile and prints one tab-separated line per file:
// the path, TRUE or FALSE, and after TRUE the width, the height, the colour count and the
// number of palette entries. A file error raised by the load prints FALSE, and its reason
// on standard error. --dump DIR writes each loaded image's pixel block, height × stride
// bytes as stored, to DIR/<file name>.bits, whole or not at all (tools::WriteFile); two files
// of the same name would share a dump, so the second is not dumped and counts as a failure.
//
// Exit status: 0 when every file loaded, 1 when some did not, 2 for a usage error.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "DibBitmap.h"
#include "output_file.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: dibinfo [--dump DIR] FILE...\n");
  return 2;
}

bool Dump(const CDibBitmap& image, const std::filesystem::path& dir, const std::string& path,
          std::set<std::filesystem::path>* dumped) {
  const auto& h = image.m_pInfo->bmiHeader;
  const std::size_t stride =
      (static_cast<std::size_t>(h.biBitCount) * static_cast<std::size_t>(h.biWidth) + 31) / 32 * 4;
  const std::size_t size = stride * static_cast<std::size_t>(h.biHeight);
  const auto out_path = dir / (std::filesystem::path(path).filename().string() + ".bits");
  if (!dumped->insert(out_path).second) {
    std::fprintf(stderr, "dibinfo: cannot write %s: it holds the dump of an earlier file\n",
                 out_path.c_str());
    return false;
  }
  const std::span bits(reinterpret_cast<const std::byte*>(image.m_pBits), size);
  std::string error;
  if (!wevo::tools::WriteFile(out_path, bits, &error)) {
    std::fprintf(stderr, "dibinfo: %s\n", error.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  std::string dump_dir;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--dump") == 0) {
      if (++i == argc) return Usage();
      dump_dir = argv[i];
    } else {
      files.emplace_back(argv[i]);
    }
  }
  if (files.empty()) return Usage();
  if (!dump_dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(dump_dir, ec);
    if (ec) {
      std::fprintf(stderr, "dibinfo: cannot create %s: %s\n", dump_dir.c_str(),
                   ec.message().c_str());
      return 2;
    }
  }

  bool all_loaded = true;
  std::set<std::filesystem::path> dumped;
  for (const std::string& path : files) {
    CDibBitmap image;
    BOOL loaded = FALSE;
    try {
      loaded = image.LoadFromFile(CString(path.c_str()));
    } catch (CException* e) {
      char reason[256];
      e->GetErrorMessage(reason, sizeof reason);
      std::fprintf(stderr, "dibinfo: %s: %s\n", path.c_str(), reason);
      e->Delete();
    }
    if (!loaded) {
      std::printf("%s\tFALSE\n", path.c_str());
      all_loaded = false;
      continue;
    }
    std::printf("%s\tTRUE\t%d\t%d\t%d\t%d\n", path.c_str(), image.m_nWidth, image.m_nHeight,
                image.m_nColors, image.m_palette.GetEntryCount());
    if (!dump_dir.empty() && !Dump(image, dump_dir, path, &dumped)) all_loaded = false;
  }
  return all_loaded ? 0 : 1;
}
