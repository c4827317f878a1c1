// The pictures the benchmarks draw: the program's own from res/*.bmp when they are there,
// otherwise synthetic pictures of the same sizes, frames and shared colour table. Either way
// they become the benchmark program's bitmap resources 129 to 132.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wevo::bench {

inline constexpr unsigned kBackground = 129;
inline constexpr unsigned kSprite2 = 130;
inline constexpr unsigned kSprite1 = 131;
inline constexpr unsigned kSprite3 = 132;

// Fills the resource table from the BMP files in `res_dir`, recognised by their sizes
// (320 × 320, two of 450 × 50, 164 × 164), or from synthetic pictures when they are not all
// there. Returns what it used, for the report.
std::string LoadPictures(const std::string& res_dir);

// A packed DIB (header, colour table, bottom-up rows) of the resource table.
const std::vector<std::uint8_t>& PackedDib(unsigned id);

}  // namespace wevo::bench
