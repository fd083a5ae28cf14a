/*
 * Compares bitmaps in three ways: by colour, by stored bytes, and as blended over white. For
 * colour, a reference image or a second bitmap is first wrapped in an Expectation, so that one
 * pass/fail loop and one measuring loop serve both kinds. Those loops read through GetPixels and
 * therefore work across pixel formats, while the stored-byte comparison reads raw rows and demands
 * equal formats. Sizes are checked before any pixel is read, because the loops run over one
 * image's coordinates and index the other with them.
 */
#include "tests/support/pixels.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <vector>

#include "tests/support/colours.h"

namespace varnexa::testing {

namespace {

// An image to compare against, seen as red, green and blue per pixel.
struct Expectation {
  int32_t Width;
  int32_t Height;
  std::function<TRGB(int32_t, int32_t)> Pixel;
};

// The lambda holds a reference, not a copy, so the Expectation must not outlive the image it was
// made from. The callers below pass it on as a temporary within a single call.
Expectation expectationOf(const ReferenceImage& Reference) {
  return {Reference.Width, Reference.Height, [&Reference](int32_t x, int32_t y) {
            const uint8_t* r = Reference.at(x, y);
            // Designated initialisers have to follow the declaration order of the fields, hence
            // blue first, while the reference stores red first.
            return TRGB{.b = r[2], .g = r[1], .r = r[0]};
          }};
}

Expectation expectationOf(TVXBitmap& Expected) {
  return {Expected.Width(), Expected.Height(), [&Expected](int32_t x, int32_t y) { return Expected.GetPixels(x, y); }};
}

::testing::AssertionResult compare(TVXBitmap& Image, const Expectation& Expected, int32_t Tolerance) {
  if (Image.Width() != Expected.Width || Image.Height() != Expected.Height)
    return ::testing::AssertionFailure() << "size " << Image.Width() << "x" << Image.Height() << ", expected "
                                         << Expected.Width << "x" << Expected.Height;
  int64_t differences = 0;
  std::ostringstream first;
  for (int32_t y = 0; y < Image.Height(); ++y)
    for (int32_t x = 0; x < Image.Width(); ++x) {
      const TRGB p = Image.GetPixels(x, y);
      const TRGB e = Expected.Pixel(x, y);
      if (worstChannelDifference(p, e) <= Tolerance) continue;
      // Every difference is counted but only the first five are written out, which keeps the
      // message short when whole images differ.
      if (++differences <= 5)
        first << " (" << x << "," << y << "): " << int(p.r) << "," << int(p.g) << "," << int(p.b) << " vs " << int(e.r)
              << "," << int(e.g) << "," << int(e.b) << ";";
    }
  if (differences == 0) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << differences << " pixels differ";
  if (Tolerance > 0) failure << " by more than " << Tolerance;
  return failure << ":" << first.str();
}

PixelDifference differenceOf(TVXBitmap& Image, const Expectation& Expected) {
  // Two 8-bit channels differ by 255 at most, so 256 cannot be mistaken for a measured result.
  if (Image.Width() != Expected.Width || Image.Height() != Expected.Height) return {256, 256};
  PixelDifference d;
  int64_t total = 0;
  for (int32_t y = 0; y < Image.Height(); ++y)
    for (int32_t x = 0; x < Image.Width(); ++x) {
      const TRGB p = Image.GetPixels(x, y);
      const TRGB e = Expected.Pixel(x, y);
      for (const int32_t delta : {std::abs(p.r - e.r), std::abs(p.g - e.g), std::abs(p.b - e.b)}) {
        total += delta;
        d.Worst = std::max(d.Worst, delta);
      }
    }
  // Three samples per pixel: a 2x1 image has 6, so deltas adding up to 9 give a mean of 1.5. An
  // image without pixels gets a mean of 0 instead of a division by zero.
  const int64_t samples = int64_t{Image.Width()} * Image.Height() * 3;
  d.Mean = samples == 0 ? 0 : static_cast<double>(total) / static_cast<double>(samples);
  return d;
}

}  // namespace

::testing::AssertionResult samePixels(TVXBitmap& Image, const ReferenceImage& Reference, int32_t Tolerance) {
  return compare(Image, expectationOf(Reference), Tolerance);
}

::testing::AssertionResult samePixels(TVXBitmap& Image, TVXBitmap& Expected, int32_t Tolerance) {
  return compare(Image, expectationOf(Expected), Tolerance);
}

::testing::AssertionResult sameStoredPixels(TVXBitmap& Image, TVXBitmap& Expected, PaddingBits Padding) {
  if (Image.Width() != Expected.Width() || Image.Height() != Expected.Height() ||
      Image.PixelFormat() != Expected.PixelFormat())
    return ::testing::AssertionFailure() << "size or format differ: " << Image.Width() << "x" << Image.Height() << " "
                                         << int(Image.PixelFormat()) << " vs " << Expected.Width() << "x"
                                         << Expected.Height() << " " << int(Expected.PixelFormat());
  const int64_t bits = int64_t{Image.Width()} * Image.BitCount();
  const auto bytes = static_cast<size_t>((bits + 7) / 8);
  // Keeps the high bits of the last byte, where the row's last pixels lie, and clears the rest.
  // With 10 pixels of 1 bit, bits % 8 is 2, 0xFF << 6 cut to a byte is 0xC0, and two bits remain.
  // When the row ends on a byte boundary, or padding counts, the mask is 0xFF and changes nothing.
  const uint8_t lastMask = Padding == PaddingBits::Ignored && bits % 8 != 0
                               ? static_cast<uint8_t>(0xFF << (8 - bits % 8))
                               : uint8_t{0xFF};
  for (int32_t y = 0; y < Image.Height(); ++y) {
    // Copies: at vxFile a row stays mapped only until the next ScanLine.
    std::vector<uint8_t> a(bytes), b(bytes);
    const void* rowA = Image.ScanLine(y);
    // The buffers start zeroed, so a row that is null in both images compares as equal; null in
    // just one of them is reported as missing.
    if (rowA != nullptr && bytes > 0) std::memcpy(a.data(), rowA, bytes);
    const void* rowB = Expected.ScanLine(y);
    if (rowB != nullptr && bytes > 0) std::memcpy(b.data(), rowB, bytes);
    if ((rowA == nullptr) != (rowB == nullptr)) return ::testing::AssertionFailure() << "row " << y << " is missing";
    // back() on an empty vector is undefined, so rows without bytes skip the masking.
    if (bytes > 0) {
      a.back() &= lastMask;
      b.back() &= lastMask;
    }
    const auto at = std::mismatch(a.begin(), a.end(), b.begin());
    if (at.first != a.end())
      return ::testing::AssertionFailure() << "row " << y << " differs at byte " << (at.first - a.begin()) << ": "
                                           << int(*at.first) << " vs " << int(*at.second);
  }
  return ::testing::AssertionSuccess();
}

// Reports numbers instead of passing or failing, so the caller sets its own limits on the worst
// and the mean difference.
PixelDifference pixelDifference(TVXBitmap& Image, const ReferenceImage& Reference) {
  return differenceOf(Image, expectationOf(Reference));
}

PixelDifference pixelDifference(TVXBitmap& Image, TVXBitmap& Expected) {
  return differenceOf(Image, expectationOf(Expected));
}

::testing::AssertionResult samePixelsOverWhite(TVXBitmap& Image, const ReferenceImage& Reference, int32_t Tolerance) {
  if (Image.Width() != Reference.Width || Image.Height() != Reference.Height)
    return ::testing::AssertionFailure() << "size " << Image.Width() << "x" << Image.Height() << ", reference "
                                         << Reference.Width << "x" << Reference.Height;
  // Without an alpha channel, or for a one-bit image, alpha stays null and each pixel counts as
  // opaque (255), which leaves its colour unchanged.
  TVXBitmap* alpha = Image.HasAlphaChannel() && Image.PixelFormat() != vx1g ? Image.AlphaChannel() : nullptr;
  // Starting below zero makes the very first channel count as the worst even when it matches. An
  // image without pixels keeps -1 and passes for any tolerance from 0 up.
  int32_t worst = -1;
  std::ostringstream where;
  for (int32_t y = 0; y < Image.Height(); ++y)
    for (int32_t x = 0; x < Image.Width(); ++x) {
      const TRGB p = Image.GetPixels(x, y);
      const int32_t a = alpha != nullptr ? static_cast<const uint8_t*>(alpha->ScanLine(y))[x] : 255;
      // Blends over white, with 127 added so that the division rounds to nearest. A channel of 100
      // at alpha 128 gives (12800 + 32385 + 127) / 255 = 177; alpha 0 gives 255 and alpha 255
      // gives the channel itself.
      const int32_t expected[3] = {(p.r * a + 255 * (255 - a) + 127) / 255, (p.g * a + 255 * (255 - a) + 127) / 255,
                                   (p.b * a + 255 * (255 - a) + 127) / 255};
      const uint8_t* r = Reference.at(x, y);
      // Only red, green and blue are compared; the reference's own alpha is not looked at.
      for (int k = 0; k < 3; ++k) {
        const int32_t difference = std::abs(expected[k] - r[k]);
        // Only a strictly larger difference replaces the record, so among equals the first one met
        // is named.
        if (difference <= worst) continue;
        worst = difference;
        where.str("");
        where << "(" << x << "," << y << ") channel " << k << ": " << int(r[k]) << " where " << expected[k]
              << " was expected";
      }
    }
  if (worst <= Tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "largest difference " << worst << " at " << where.str();
}

}  // namespace varnexa::testing
