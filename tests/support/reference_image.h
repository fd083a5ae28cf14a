#pragma once
// Images as an independent decoder gives them, to hold our readers and
// writers to: ImageMagick's decoding of any file, or a portable pixmap that
// a tool (djpeg, pdftoppm, Ghostscript) wrote.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/bytes.h"

namespace varnexa::testing {

// An image as 8-bit RGBA, rows top-down.
struct ReferenceImage {
  int32_t Width = 0;
  int32_t Height = 0;
  // The channels of the decoded source: 1 grey, 2 grey and alpha, 3 colour,
  // 4 colour and alpha (grey is spread over red, green and blue; a missing
  // alpha reads 255).
  int32_t Channels = 0;
  std::vector<uint8_t> Rgba;
  // Pixel (x, y) as r, g, b, a.
  const uint8_t* at(int32_t x, int32_t y) const { return &Rgba[(static_cast<size_t>(y) * Width + x) * 4]; }
};

// Decodes File with ImageMagick (its first image). Fails the test and
// returns an empty image when ImageMagick cannot.
ReferenceImage decodeWithImageMagick(const std::string& File);

// A binary portable graymap or pixmap of 8 bits (P5, P6); an empty image
// when Bytes hold none or too few pixels.
ReferenceImage readPnm(const Bytes& File);

}  // namespace varnexa::testing
