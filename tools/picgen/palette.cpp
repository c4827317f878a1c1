#include "palette.h"

#include <initializer_list>

namespace wevo::picgen {
namespace {

// a + (b - a) * num / den, rounded half up; all operands non-negative except b - a.
int Lerp(int a, int b, int num, int den) {
  const int scaled = (b - a) * num * 2;
  const int rounded = scaled >= 0 ? (scaled + den) / (2 * den) : -((-scaled + den) / (2 * den));
  return a + rounded;
}

Rgb LerpRgb(const Rgb& a, const Rgb& b, int num, int den) {
  return Rgb{static_cast<uint8_t>(Lerp(a.r, b.r, num, den)),
             static_cast<uint8_t>(Lerp(a.g, b.g, num, den)),
             static_cast<uint8_t>(Lerp(a.b, b.b, num, den))};
}

// Fills count entries from first with evenly spaced points along a polyline of anchors.
void FillRamp(Palette& p, int first, int count, std::initializer_list<Rgb> anchors) {
  const int segments = static_cast<int>(anchors.size()) - 1;
  const Rgb* a = anchors.begin();
  for (int i = 0; i < count; ++i) {
    const int pos = i * segments * 1000 / (count - 1);  // position along the polyline, x1000
    const int seg = pos / 1000 < segments ? pos / 1000 : segments - 1;
    p[first + i] = LerpRgb(a[seg], a[seg + 1], pos - seg * 1000, 1000);
  }
}

Palette BuildPalette() {
  Palette p{};
  const Rgb statics_low[10] = {{0, 0, 0},       {128, 0, 0},    {0, 128, 0},   {128, 128, 0},
                               {0, 0, 128},     {128, 0, 128},  {0, 128, 128}, {192, 192, 192},
                               {192, 220, 192}, {166, 202, 240}};
  const Rgb statics_high[10] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},
                                {0, 255, 0},     {255, 255, 0},   {0, 0, 255},     {255, 0, 255},
                                {0, 255, 255},   {255, 255, 255}};
  for (int i = 0; i < 10; ++i) {
    p[i] = statics_low[i];
    p[246 + i] = statics_high[i];
  }

  // Two evenly spaced grey ramps. The light one passes exactly through (192,192,192) at 241,
  // the same colour as static entry 7; that, the blacks at 199..233 and the second white at 86
  // are the table's only repeated colours (219 distinct in all).
  for (int k = 0; k < 12; ++k) {
    const uint8_t dark = static_cast<uint8_t>(Lerp(4, 85, k, 11));
    const uint8_t light = static_cast<uint8_t>(Lerp(95, 248, k, 11));
    p[kDarkGreyFirst + k] = Rgb{dark, dark, dark};
    p[kLightGreyFirst + k] = Rgb{light, light, light};
  }

  // The sky: from a clear light blue to a near-white with a trace of blue.
  for (int k = 0; k < kSkyLevels; ++k) {
    p[kSkyFirst + k] = LerpRgb(Rgb{123, 173, 214}, Rgb{247, 250, 254}, k, kSkyLevels - 1);
  }
  p[kSecondWhite] = Rgb{255, 255, 255};

  // The purple butterfly: a purple ramp (with static 5 and 253 and a sky blue for its sheen)
  // and two yellows that, with static 251, paint its spots; 89 and 92 also serve the yellow
  // bands of the black butterfly.
  p[87] = Rgb{44, 6, 60};
  p[88] = Rgb{78, 14, 100};
  p[89] = Rgb{236, 178, 8};
  p[90] = Rgb{106, 34, 150};
  p[91] = Rgb{140, 66, 188};
  p[92] = Rgb{255, 238, 120};
  p[93] = Rgb{172, 108, 218};
  p[94] = Rgb{204, 160, 238};
  p[95] = Rgb{222, 118, 150};  // a rose, unused

  FillRamp(
      p, kYellowFirst, 16,
      {Rgb{96, 74, 6}, Rgb{176, 124, 8}, Rgb{242, 196, 28}, Rgb{255, 224, 64}, Rgb{255, 246, 170}});
  FillRamp(p, kBlueFirst, 10,
           {Rgb{14, 24, 84}, Rgb{30, 70, 170}, Rgb{80, 150, 236}, Rgb{140, 196, 250}});
  FillRamp(p, kOrangeFirst, 6, {Rgb{118, 22, 4}, Rgb{214, 74, 18}, Rgb{255, 178, 96}});
  FillRamp(p, kBrownBlackFirst, 10, {Rgb{14, 10, 8}, Rgb{50, 38, 28}, Rgb{94, 76, 58}});
  FillRamp(p, kWarmGreyFirst, 9, {Rgb{70, 64, 52}, Rgb{150, 140, 112}, Rgb{214, 206, 176}});

  // Unused by every picture: a spread of hues, kept distinct from everything above.
  for (int i = kSpareFirst; i < kBlackFirst; ++i) {
    const int k = i - kSpareFirst;  // 0..51
    const int hue = (k * 37) % 52;
    const int level = 60 + (k % 4) * 45;
    p[i] = Rgb{static_cast<uint8_t>(level), static_cast<uint8_t>((hue * 255) / 51),
               static_cast<uint8_t>(255 - (hue * 255) / 51)};
  }
  for (int i = kBlackFirst; i < kLightGreyFirst; ++i) p[i] = Rgb{0, 0, 0};
  return p;
}

}  // namespace

const Palette& SharedPalette() {
  static const Palette palette = BuildPalette();
  return palette;
}

int Luma(const Rgb& c) { return 299 * c.r + 587 * c.g + 114 * c.b; }

}  // namespace wevo::picgen
