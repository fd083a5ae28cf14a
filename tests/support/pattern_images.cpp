/*
 * Fills bitmaps with repeatable bytes and compares two of them down to the stored byte. One filler
 * computes each byte from seed, row and column alone; the other runs a single generator through
 * the whole image, so its bytes depend on the order they are written in. The comparison goes from
 * the cheap checks to the long ones (shape, rows, palette, alpha) and stops at the first
 * difference, which it names in the result.
 */
#include "tests/support/pattern_images.h"

#include <cstring>
#include <string>

#include "bitmap/bitmap.h"

namespace varnexa::testing {

namespace {

// A pure function of its three arguments: the same place gets the same byte whatever the image's
// width or format. The unsigned arithmetic wraps by design, and the shifts fold the high bits into
// the low byte that is returned.
uint8_t patternByte(uint32_t Seed, int64_t Row, int64_t Column) {
  uint32_t v = Seed * 2654435761u + static_cast<uint32_t>(Row) * 40503u + static_cast<uint32_t>(Column) * 977u;
  v ^= v >> 13;
  v *= 0x5bd1e995u;
  return static_cast<uint8_t>(v ^ (v >> 15));
}

// Bytes of a row that hold pixels, rounded up to a whole byte: 10 pixels of 1 bit give (10 + 7) /
// 8 = 2, 3 pixels of 24 bits give 9. The product is 64-bit so a wide row cannot overflow it.
int64_t pixelBytes(TVXBitmap& Image) { return (int64_t{Image.Width()} * Image.BitCount() + 7) / 8; }

}  // namespace

void fillNoise(TVXBitmap& Image, int32_t Width, int32_t Height, uint32_t Seed) {
  // ASSERT_TRUE leaves only this function, so after a failed allocation the caller still runs on,
  // with an image that was not filled.
  ASSERT_TRUE(Image.Allocate(Width, Height, vx24RGB));
  uint32_t state = Seed;
  for (int32_t y = 0; y < Height; ++y) {
    auto* row = static_cast<uint8_t*>(Image.ScanLine(y));
    for (int32_t i = 0; i < Width * 3; ++i) {
      state = state * 1664525u + 1013904223u;
      // The top byte is taken because the low bits of such a generator repeat after short periods.
      row[i] = static_cast<uint8_t>(state >> 24);
    }
  }
}

std::unique_ptr<TVXBitmap> patternImage(int32_t Width, int32_t Height, TVXPixelFormat Format, bool Alpha,
                                        uint32_t Seed) {
  auto image = std::make_unique<TVXBitmap>();
  // A failed allocation still returns a non-null image, but with no pattern, palette or alpha set.
  if (!image->Allocate(Width, Height, Format)) return image;
  const int64_t bytes = pixelBytes(*image);
  for (int32_t y = 0; y < Height; ++y) {
    auto* row = static_cast<uint8_t*>(image->ScanLine(y));
    for (int64_t x = 0; x < bytes; ++x) row[x] = patternByte(Seed, y, x);
  }
  // Palette and alpha use Seed + 1 and Seed + 2, so they do not simply repeat the pixel bytes.
  if (Format == vx8p) {
    for (int32_t i = 0; i < image->PaletteLength() && i < 256; ++i)
      image->SetPalette(i, TRGB{patternByte(Seed + 1, i, 0), patternByte(Seed + 1, i, 1), patternByte(Seed + 1, i, 2)});
  }
  if (Alpha) {
    TVXBitmap* alpha = image->AlphaChannel();
    for (int32_t y = 0; y < Height; ++y) {
      auto* row = static_cast<uint8_t*>(alpha->ScanLine(y));
      for (int32_t x = 0; x < Width; ++x) row[x] = patternByte(Seed + 2, y, x);
    }
    alpha->SetFull(false);
  }
  return image;
}

::testing::AssertionResult sameImage(TVXBitmap& Actual, TVXBitmap& Expected) {
  if (Actual.Width() != Expected.Width() || Actual.Height() != Expected.Height() ||
      Actual.PixelFormat() != Expected.PixelFormat())
    return ::testing::AssertionFailure() << "shape " << Actual.Width() << "x" << Actual.Height() << " format "
                                         << int(Actual.PixelFormat()) << ", expected " << Expected.Width() << "x"
                                         << Expected.Height() << " format " << int(Expected.PixelFormat());
  // With shape and format already equal, one byte count serves both images.
  const int64_t bytes = pixelBytes(Expected);
  for (int32_t y = 0; y < Expected.Height(); ++y) {
    // Copies: at vxFile the next ScanLine may release the row.
    std::string a(static_cast<const char*>(Actual.ScanLine(y)), static_cast<size_t>(bytes));
    std::string b(static_cast<const char*>(Expected.ScanLine(y)), static_cast<size_t>(bytes));
    if (a != b) return ::testing::AssertionFailure() << "row " << y << " differs";
  }
  if (Expected.PixelFormat() == vx8p) {
    for (int32_t i = 0; i < 256 && i < Expected.PaletteLength(); ++i)
      if (!(Actual.GetPalette(i) == Expected.GetPalette(i)))
        return ::testing::AssertionFailure() << "palette entry " << i << " differs";
  }
  if (Actual.HasAlphaChannel() != Expected.HasAlphaChannel())
    return ::testing::AssertionFailure() << "alpha channel " << (Actual.HasAlphaChannel() ? "present" : "missing");
  // Both images have an alpha channel here, compared at one byte per pixel.
  if (Expected.HasAlphaChannel()) {
    TVXBitmap* a = Actual.AlphaChannelOpt();
    TVXBitmap* b = Expected.AlphaChannelOpt();
    for (int32_t y = 0; y < Expected.Height(); ++y) {
      std::string ra(static_cast<const char*>(a->ScanLine(y)), static_cast<size_t>(Expected.Width()));
      std::string rb(static_cast<const char*>(b->ScanLine(y)), static_cast<size_t>(Expected.Width()));
      if (ra != rb) return ::testing::AssertionFailure() << "alpha row " << y << " differs";
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace varnexa::testing
