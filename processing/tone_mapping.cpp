// Tone and colour rules per pixel, through lookup tables where a channel is
// mapped on its own.

#include "processing/tone_mapping.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/colour_spaces.h"
#include "foundation/gray_level.h"
#include "platform/rtl/rtl_math.h"
#include "processing/pixel_area_p.h"

namespace varnexa {

namespace {

using detail::clampByte64;
using detail::PixelArea;
using detail::RowProgress;

// Which of the blue, green and red samples (memory order of TRGB) a gamma
// correction maps.
struct MappedChannels {
  bool blue, green, red;
};

MappedChannels mappedChannels(const TVXChannels& Channel) {
  // The set is read once per call into plain flags. The callers apply them to opposite sample
  // orders: blue first in 8-bit pixels, red first in 16-bit ones.
  return {Channel.Contains(vxcBlue), Channel.Contains(vxcGreen), Channel.Contains(vxcRed)};
}

// Zero is refused because gammaLevel divides by Gamma. Negative and infinite values pass, and they
// send every level to Top.
bool usableGamma(double Gamma) { return Gamma != 0 && !std::isnan(Gamma); }

// Power(i / Top, 1 / Gamma) x Top in extended precision, rounded and held to
// 0..Top (a negative Gamma sends level 0 to infinity, which is held too).
int64_t gammaLevel(int32_t i, int32_t Top, double Gamma) {
  // Gamma 2 with i = 64 and Top = 255 gives the square root of 0.251, about 0.501, times 255 =
  // 127.75, so level 128.
  const long double v = std::pow(static_cast<long double>(i) / Top, 1.0L / Gamma) * Top;
  // The negated test also catches NaN. Both bounds are settled before Round, so it never gets an
  // infinite value and the callers' narrowing casts lose nothing.
  if (!(v >= 0)) return 0;
  if (v > Top) return Top;
  return Round(v);
}

}  // namespace

void VXGammaCorrect8(TVXBitmap* Bitmap, const TVXChannels& Channel, TObject* Sender, double Gamma,
                     const TVXProgressEvent& OnProgress) {
  if (Bitmap == nullptr || Bitmap->IsEmpty() || !usableGamma(Gamma)) return;
  const int32_t step = detail::rgbStep(Bitmap);
  if (step == 0) return;
  // Channels left out go through an identity table, so the pixel loop does three plain lookups
  // without testing the flags for each pixel.
  std::array<uint8_t, 256> mapped{}, same{};
  for (int32_t i = 0; i < 256; ++i) {
    mapped[i] = static_cast<uint8_t>(gammaLevel(i, 255, Gamma));
    same[i] = static_cast<uint8_t>(i);
  }
  const MappedChannels c = mappedChannels(Channel);
  const auto& blue = c.blue ? mapped : same;
  const auto& green = c.green ? mapped : same;
  const auto& red = c.red ? mapped : same;
  const RowProgress progress(OnProgress, Sender);
  const int32_t width = Bitmap->Width();
  const int32_t height = Bitmap->Height();
  for (int32_t y = 0; y < height; ++y) {
    auto* p = detail::rowAt(Bitmap, y);
    // A row that cannot be had is skipped and reports no progress either.
    if (p == nullptr) continue;
    // step is the pixel size in bytes, so a fourth byte is stepped over and stays as it was.
    for (int32_t x = 0; x < width; ++x, p += step) {
      p[0] = blue[p[0]];
      p[1] = green[p[1]];
      p[2] = red[p[2]];
    }
    progress.wholeRowScaled(y, height);
  }
}

void VXGammaCorrect16(TVXBitmap* Bitmap, const TVXChannels& Channel, TObject* Sender, double Gamma,
                      const TVXProgressEvent& OnProgress) {
  if (Bitmap == nullptr || Bitmap->IsEmpty() || Bitmap->PixelFormat() != vx48RGB || !usableGamma(Gamma)) return;
  std::vector<uint16_t> table(65536);
  // One power per possible level, 65536 in all, whatever the size of the image, so even a tiny
  // bitmap pays for the full table.
  for (int32_t i = 0; i < 65536; ++i) table[i] = static_cast<uint16_t>(gammaLevel(i, 65535, Gamma));
  const MappedChannels c = mappedChannels(Channel);
  const RowProgress progress(OnProgress, Sender);
  const int32_t width = Bitmap->Width();
  const int32_t height = Bitmap->Height();
  for (int32_t y = 0; y < height; ++y) {
    // Red, green, blue words.
    auto* p = reinterpret_cast<uint16_t*>(detail::rowAt(Bitmap, y));
    if (p == nullptr) continue;
    for (int32_t x = 0; x < width; ++x, p += 3) {
      // Words of channels left out are not written at all, so no identity table is needed here.
      if (c.red) p[0] = table[p[0]];
      if (c.green) p[1] = table[p[1]];
      if (c.blue) p[2] = table[p[2]];
    }
    progress.wholeRowScaled(y, height);
  }
}

void VXConvertToGray(TVXBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                     const TVXProgressEvent& OnProgress, TObject* Sender) {
  PixelArea area;
  if (!detail::clipArea(Bitmap, x1, y1, x2, y2, area) || Bitmap->PixelFormat() != vx24RGB) return;
  const GrayWeights weights = GrayWeights::Current();
  const RowProgress progress(OnProgress, Sender);
  // area holds inclusive bounds, unlike the x2 and y2 passed in, hence the <= in both loops.
  for (int32_t y = area.y1; y <= area.y2; ++y) {
    auto* p = detail::rowAt(Bitmap, y, int64_t{area.x1} * 3);
    if (p == nullptr) continue;
    // The gray level is worked out from all three samples before the first of them is overwritten.
    for (int32_t x = area.x1; x <= area.x2; ++x, p += 3) p[0] = p[1] = p[2] = weights.Byte(TRGB{p[0], p[1], p[2]});
    progress.rectangleRow(area, y);
  }
}

void VXConvertToSepia(TVXBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t Depth,
                      const TVXProgressEvent& OnProgress, TObject* Sender) {
  PixelArea area;
  if (!detail::clipArea(Bitmap, x1, y1, x2, y2, area) || Bitmap->PixelFormat() != vx24RGB) return;
  // Only the low byte counts: 256 acts as 0 and -1 as 255.
  const int32_t d = Depth & 0xFF;
  const RowProgress progress(OnProgress, Sender);
  for (int32_t y = area.y1; y <= area.y2; ++y) {
    auto* p = detail::rowAt(Bitmap, y, int64_t{area.x1} * 3);
    if (p == nullptr) continue;
    for (int32_t x = area.x1; x <= area.x2; ++x, p += 3) {
      // The samples (30, 60, 91) sum to 181, so g is 60; with Depth 20 the pixel becomes blue 60,
      // green 80, red 100. The global gray weights play no part here.
      const int32_t g = (p[0] + p[1] + p[2]) / 3;
      p[0] = static_cast<uint8_t>(g);
      // g + d can reach 510 and g + 2 * d 765, so both are held to 255 before the cast, which
      // would otherwise wrap them to dark values.
      p[1] = static_cast<uint8_t>(std::min(255, g + d));
      p[2] = static_cast<uint8_t>(std::min(255, g + 2 * d));
    }
    progress.rectangleRow(area, y);
  }
}

void VXColorize(TVXBitmap* Bitmap, int32_t hue, int32_t saturation, double luminosity,
                const TVXProgressEvent& OnProgress, TObject* Sender) {
  if (Bitmap == nullptr || Bitmap->IsEmpty()) return;
  const TVXPixelFormat format = Bitmap->PixelFormat();
  if (format != vx24RGB && format != vx8p) return;
  // Read once before the loops, so that one call uses the same weights for every colour.
  const GrayWeights weights = GrayWeights::Current();
  const auto colorize = [&](TRGB& c) {
    // With weights summing to 100, white gives 25500 >> 8 = 99. A luminosity of 0.5 then makes
    // 49.5, cut to a value of 49.
    const int64_t gray = (int64_t{c.r} * weights.red + int64_t{c.g} * weights.green + int64_t{c.b} * weights.blue) >> 8;
    // The value is held to 0..99 by VXHSV2RGB; holding it first keeps a huge
    // luminosity inside the integer's range.
    const long double v = std::trunc(static_cast<long double>(gray) * luminosity);
    const int32_t value = v < -1 ? -1 : (v > 100 ? 100 : static_cast<int32_t>(v));
    VXHSV2RGB(c, hue, saturation, value);
  };
  if (format == vx8p) {
    // At most 256 entries are recoloured, as many as an 8-bit index can reach.
    const int32_t count = std::min(Bitmap->GetPaletteLen(), 256);
    for (int32_t i = 0; i < count; ++i) {
      // c is a copy of the entry, so the new colour takes effect only through SetPalette.
      TRGB c = Bitmap->GetPalette(i);
      colorize(c);
      Bitmap->SetPalette(i, c);
    }
    // The pixels hold indexes and must not go through the loop below, which treats them as colour
    // triples. This path reports no progress.
    return;
  }
  const RowProgress progress(OnProgress, Sender);
  const int32_t width = Bitmap->Width();
  const int32_t height = Bitmap->Height();
  for (int32_t y = 0; y < height; ++y) {
    auto* p = detail::rowAt(Bitmap, y);
    if (p == nullptr) continue;
    for (int32_t x = 0; x < width; ++x, p += 3) {
      // The samples lie in memory as blue, green, red, the field order of TRGB; the write back
      // below keeps that order.
      TRGB c{p[0], p[1], p[2]};
      colorize(c);
      p[0] = c.b;
      p[1] = c.g;
      p[2] = c.r;
    }
    progress.wholeRowScaled(y, height);
  }
}

void VXMapGrayToColor(TVXBitmap* Bitmap, std::span<const TRGB> Map, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      const TVXProgressEvent& /*OnProgress*/, TObject* /*Sender*/) {
  PixelArea area;
  // The rectangle and the format are settled, and an empty map turned away, before the copy is
  // made.
  if (!detail::clipArea(Bitmap, x1, y1, x2, y2, area) || Bitmap->PixelFormat() != vx24RGB || Map.empty()) return;
  // A copy: the map may lie in the caller's storage that the pixels share.
  const std::vector<TRGB> map(Map.begin(), Map.begin() + std::min<size_t>(Map.size(), 256));
  const GrayWeights weights = GrayWeights::Current();
  for (int32_t y = area.y1; y <= area.y2; ++y) {
    auto* p = detail::rowAt(Bitmap, y, int64_t{area.x1} * 3);
    if (p == nullptr) continue;
    for (int32_t x = area.x1; x <= area.x2; ++x, p += 3) {
      const uint8_t gray = weights.Byte(TRGB{p[0], p[1], p[2]});
      // With a map of 100 colours, levels 100 to 255 have no entry and their pixels keep their
      // colour. Without the test the lookup would read past the end.
      if (gray >= map.size()) continue;
      const TRGB& c = map[gray];
      p[0] = c.b;
      p[1] = c.g;
      p[2] = c.r;
    }
  }
}

void VXInvertWords16(TVXBitmap* Bitmap) {
  if (Bitmap == nullptr || Bitmap->IsEmpty()) return;
  // The division drops an odd last byte: a row length of 7 gives 3 words, so 6 bytes are inverted
  // and the seventh stays. The format is not looked at, and a second call restores the rows.
  const int64_t words = Bitmap->RowLen() / 2;
  for (int32_t y = 0; y < Bitmap->Height(); ++y) {
    auto* p = detail::rowAt(Bitmap, y);
    if (p == nullptr) continue;
    // Byte by byte: a row need not be aligned for 16-bit access, and
    // inverting both bytes of a word inverts the word.
    for (int64_t i = 0; i < words * 2; ++i) p[i] = static_cast<uint8_t>(~p[i]);
  }
}

}  // namespace varnexa
