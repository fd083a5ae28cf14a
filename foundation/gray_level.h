#pragma once
// The grey level of a colour: (red x RedToGrayCoef + green x GreenToGrayCoef +
// blue x BlueToGrayCoef) div 100, with the settings' percent weights. Pixel
// loops read the weights once and apply them per pixel.

#include <cstdint>

#include "foundation/pixel_records.h"
#include "platform/rtl/export.h"

namespace varnexa {

struct VARNEXA_API GrayWeights {
  int32_t red = 21;
  int32_t green = 71;
  int32_t blue = 8;

  // The weights the global settings hold now.
  static GrayWeights Current();

  // The level as the rule gives it; weights a user set beyond 100 in all can
  // take it past 255. Formed in 64 bits, so no weights overflow it.
  int32_t Level(uint8_t r, uint8_t g, uint8_t b) const noexcept {
    const int64_t sum = int64_t{r} * red + int64_t{g} * green + int64_t{b} * blue;
    const int64_t level = sum / 100;
    return level > INT32_MAX ? INT32_MAX : (level < INT32_MIN ? INT32_MIN : static_cast<int32_t>(level));
  }
  int32_t Level(const TRGB& c) const noexcept { return Level(c.r, c.g, c.b); }

  // The level held to 0..255, for grey pixels and masks.
  uint8_t Byte(const TRGB& c) const noexcept {
    const int32_t level = Level(c);
    return static_cast<uint8_t>(level < 0 ? 0 : (level > 255 ? 255 : level));
  }
};

}  // namespace varnexa
