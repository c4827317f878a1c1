// The colour table that all four pictures share, byte for byte.
#ifndef WEVO_TOOLS_PICGEN_PALETTE_H_
#define WEVO_TOOLS_PICGEN_PALETTE_H_

#include "image.h"

namespace wevo::picgen {

// Index ranges of the table's regions.
inline constexpr int kDarkGreyFirst = 10;  // 10..21: twelve greys, (4,4,4)..(85,85,85)
inline constexpr int kSkyFirst = 22;       // 22..85: sky blues up to near-white
inline constexpr int kSkyLevels = 64;      // 22..85; 86 is a second white
inline constexpr int kSecondWhite = 86;
inline constexpr int kYellowFirst = 96;       // 96..111: yellow band shades
inline constexpr int kBlueFirst = 112;        // 112..121: blue spot shades
inline constexpr int kOrangeFirst = 122;      // 122..127: eyespot oranges
inline constexpr int kBrownBlackFirst = 128;  // 128..137: warm blacks of the velvet wings
inline constexpr int kWarmGreyFirst = 138;    // 138..146: warm greys of the black butterfly's body
inline constexpr int kSpareFirst = 147;       // 147..198: used by no picture
inline constexpr int kBlackFirst = 199;       // 199..233: black, used by no picture
inline constexpr int kLightGreyFirst = 234;   // 234..245: twelve greys, (95,95,95)..(248,248,248)
inline constexpr int kKeyIndex = 254;         // cyan, the sprites' transparent colour
inline constexpr int kWhite = 255;

// The table. Entries 0..9 and 246..255 are the system palette's static colours in their
// usual places.
const Palette& SharedPalette();

// Integer luma (0..255 * 1000 scale) used to order shading ramps.
int Luma(const Rgb& c);

}  // namespace wevo::picgen

#endif  // WEVO_TOOLS_PICGEN_PALETTE_H_
