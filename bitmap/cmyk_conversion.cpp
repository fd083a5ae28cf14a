#include "bitmap/cmyk_conversion.h"

#include <algorithm>
#include <atomic>

namespace varnexa {

namespace {
std::atomic<detail::CMYKToRGBConversion> installedConversion{nullptr};
}  // namespace

TRGB VXCMYKToRGB(const TCMYK& c) {
  if (const auto conversion = installedConversion.load(std::memory_order_acquire)) return conversion(c);
  return TRGB{static_cast<uint8_t>(c.y * c.k / 255), static_cast<uint8_t>(c.m * c.k / 255),
              static_cast<uint8_t>(c.c * c.k / 255)};
}

TCMYK VXRGBToCMYK(const TRGB& c) noexcept {
  const int k = std::max({c.r, c.g, c.b});
  if (k == 0) return TCMYK{255, 255, 255, 0};
  return TCMYK{static_cast<uint8_t>(c.r * 255 / k), static_cast<uint8_t>(c.g * 255 / k),
               static_cast<uint8_t>(c.b * 255 / k), static_cast<uint8_t>(k)};
}

namespace detail {
void installCMYKToRGBConversion(CMYKToRGBConversion Conversion) noexcept {
  installedConversion.store(Conversion, std::memory_order_release);
}
}  // namespace detail

}  // namespace varnexa
