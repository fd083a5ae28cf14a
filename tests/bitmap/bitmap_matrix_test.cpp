// Every pixel format in every storage kind and both origins: allocation,
// pixel round trips, origin flips, storage switches, fills, gradients, alpha
// fills and saved states.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "bitmap/vxxBitmaps.h"
#include "bitmap_fixture.h"
#include "tests/support/cmyk_formula.h"
#include "foundation/pixel_formats.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa::testing {
namespace {

// Runs each pixel format through each storage kind with both origins, as one parameterised suite
// whose cases come from a generated list. A pixel travels as a fixed block of bytes: the pattern
// helpers compute it, write it through the setter for the bitmap's format, read it back through
// the matching getter and compare the blocks. The fixture first arranges the storage and then
// allocates; when the storage cannot hold the format it checks the refusal and the test ends
// early. Otherwise the tests go on to origin flips, storage moves, fills, gradients, alpha and
// saved states, working from the format the bitmap really holds rather than the one asked for.
enum class Storage { Memory, Fragments, File, PlatformBitmap };

struct MatrixCase {
  TVXPixelFormat format;
  Storage storage;
  TVXBitmapOrigin origin;
};

// At one bit per pixel 37 columns take four whole bytes and five bits, so a row ends inside a
// byte. The far ends of the gradients are column 36 and row 22.
constexpr int32_t kWidth = 37;
constexpr int32_t kHeight = 23;

// The enum value is the index into the array, so the names must stay in the enum's order and a new
// format needs its entry here. The strings become part of test names, which allow only letters,
// digits and underscores.
const char* formatName(TVXPixelFormat f) {
  static const char* const names[] = {"null", "1g",   "8p",    "8g",     "16g",  "24RGB",
                                      "32f",  "CMYK", "48RGB", "CIELab", "32RGB"};
  return names[f];
}

const char* storageName(Storage s) {
  switch (s) {
    case Storage::Memory: return "Memory";
    case Storage::Fragments: return "Fragments";
    case Storage::File: return "File";
    case Storage::PlatformBitmap: return "PlatformBitmap";
  }
  return "";
}

using PixelBytes = std::array<uint8_t, 8>;

// The block starts as zeros and the value covers its front, so two blocks of the same format can
// be compared whole. T must be trivially copyable and no larger than eight bytes.
template <typename T>
PixelBytes pixelBytesOf(const T& value) {
  PixelBytes bytes{};
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

// A pixel value that differs from its neighbours, for every format.
PixelBytes patternPixel(TVXPixelFormat f, int32_t x, int32_t y, int seed) {
  // The sum wraps at 256: x = 10, y = 0, seed = 1 gives 320, stored as 64. A step in x changes the
  // value by 31 and a step in y by 17, so shifted rows or columns show up.
  const auto h = static_cast<uint8_t>(x * 31 + y * 17 + seed * 7 + 3);
  switch (f) {
    // One pixel in three is set, in diagonal stripes. With seed 1, row 0 has its set pixels at x =
    // 2, 5, 8 and so on, and another seed can move the stripes.
    case vx1g: return pixelBytesOf<uint8_t>((x + y + seed) % 3 == 0 ? 1 : 0);
    case vx8p:
    case vx8g: return pixelBytesOf(h);
    // Multiplying by 257 puts h in both bytes, and adding x makes the two bytes differ: h = 75 and
    // x = 1 give 19276. A lost low byte would therefore be noticed.
    case vx16g: return pixelBytesOf(static_cast<uint16_t>(h * 257 + x));
    // Dividing by a power of two is exact in a float, so the value can be compared bit for bit
    // after the round trip.
    case vx32f: return pixelBytesOf(static_cast<float>(h) / 256.0f);
    case vx24RGB: return pixelBytesOf(TRGB{h, static_cast<uint8_t>(h + 1), static_cast<uint8_t>(h + 2)});
    case vx32RGB:
      return pixelBytesOf(
          TRGBA{h, static_cast<uint8_t>(h + 1), static_cast<uint8_t>(h + 2), static_cast<uint8_t>(h + 3)});
    case vxCMYK:
      // The four channels come from h in different ways, so swapped channels do not go unseen.
      return pixelBytesOf(
          TCMYK{h, static_cast<uint8_t>(h ^ 0x55), static_cast<uint8_t>(h + 9), static_cast<uint8_t>(255 - h)});
    case vxCIELab: return pixelBytesOf(TCIELab{h, static_cast<int8_t>(h + 1), static_cast<int8_t>(-h)});
    case vx48RGB:
      return pixelBytesOf(
          TRGB48{static_cast<uint16_t>(h * 3 + x), static_cast<uint16_t>(h * 5 + y), static_cast<uint16_t>(h * 7)});
    default: return PixelBytes{};
  }
}

// The reverse of pixelBytesOf: it takes the first sizeof(T) bytes. T must be the type the block
// was made from, and the copy avoids alignment and aliasing trouble.
template <typename T>
T as(const PixelBytes& bytes) {
  T value;
  std::memcpy(&value, bytes.data(), sizeof value);
  return value;
}

// The format passed in must be the one the bitmap holds, because it alone picks the typed setter
// and how the bytes are read.
void writePixel(TVXBitmap& b, TVXPixelFormat f, int32_t x, int32_t y, const PixelBytes& v) {
  switch (f) {
    case vx1g: b.SetPixels_vx1g(x, y, v[0] != 0); break;
    case vx8p:
    case vx8g: b.SetPixels_vx8(x, y, v[0]); break;
    case vx16g: b.SetPixels_vx16g(x, y, as<uint16_t>(v)); break;
    case vx32f: b.SetPixels_vx32f(x, y, as<float>(v)); break;
    case vx24RGB: b.SetPixels_vx24RGB(x, y, as<TRGB>(v)); break;
    case vx32RGB: b.SetPixels_vx32RGB(x, y, as<TRGBA>(v)); break;
    case vxCMYK: b.SetPixels_vxCMYK(x, y, as<TCMYK>(v)); break;
    case vxCIELab: b.SetPixels_vxCIELab(x, y, as<TCIELab>(v)); break;
    case vx48RGB: b.SetPixels_vx48RGB(x, y, as<TRGB48>(v)); break;
    default: break;
  }
}

// Mirrors writePixel case by case. A bilevel pixel is brought to exactly 0 or 1, the bytes
// patternPixel uses, so the blocks can be compared directly.
PixelBytes readPixel(TVXBitmap& b, TVXPixelFormat f, int32_t x, int32_t y) {
  switch (f) {
    case vx1g: return pixelBytesOf<uint8_t>(b.GetPixels_vx1g(x, y) ? 1 : 0);
    case vx8p:
    case vx8g: return pixelBytesOf(b.GetPixels_vx8(x, y));
    case vx16g: return pixelBytesOf(b.GetPixels_vx16g(x, y));
    case vx32f: return pixelBytesOf(b.GetPixels_vx32f(x, y));
    case vx24RGB: return pixelBytesOf(b.GetPixels_vx24RGB(x, y));
    case vx32RGB: return pixelBytesOf(b.GetPixels_vx32RGB(x, y));
    case vxCMYK: return pixelBytesOf(b.GetPixels_vxCMYK(x, y));
    case vxCIELab: return pixelBytesOf(b.GetPixels_vxCIELab(x, y));
    case vx48RGB: return pixelBytesOf(b.GetPixels_vx48RGB(x, y));
    default: return PixelBytes{};
  }
}

void writePattern(TVXBitmap& b, int seed) {
  // Asked of the bitmap and not of the test case, since a platform bitmap given vx16g holds vx8g.
  const TVXPixelFormat f = b.PixelFormat();
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) writePixel(b, f, x, y, patternPixel(f, x, y, seed));
}

// The first pixel that differs from the pattern, or "" when all match.
std::string patternMismatch(TVXBitmap& b, int seed) {
  const TVXPixelFormat f = b.PixelFormat();
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x)
      if (readPixel(b, f, x, y) != patternPixel(f, x, y, seed))
        return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
  return "";
}

// The format a platform bitmap keeps; vxnull for one it refuses.
TVXPixelFormat heldFormat(TVXPixelFormat f, Storage s) {
  if (s != Storage::PlatformBitmap) return f;
  switch (f) {
    case vx16g: return vx8g;
    case vx32f:
    case vxCMYK:
    case vx48RGB:
    case vxCIELab: return vxnull;
    default: return f;
  }
}

class BitmapMatrix : public BitmapTest, public ::testing::WithParamInterface<MatrixCase> {
protected:
  // As a member it is constructed before SetUp and destroyed after TearDown, so it is alive around
  // the CMYK conversions of a whole test.
  CMYKFormulaScope fFormula;
  void SetUp() override {
    // The base fixture is set up before memory is refused, so its own preparation does not run
    // under the refusal.
    BitmapTest::SetUp();
    // Every contiguous block refused: only fragments can hold the image.
    if (GetParam().storage == Storage::Fragments) fRefuse = std::make_unique<RefuseMemory>(0);
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp: the refusal ends before the base fixture cleans up.
    // For the other storage kinds the pointer is null and this does nothing.
    fRefuse.reset();
    BitmapTest::TearDown();
  }

  // Returns void because the ASSERT macros need it. A failed assertion leaves only this function,
  // so allocate still carries on after it.
  void placeIn(TVXBitmap& b, Storage s) {
    switch (s) {
      case Storage::Memory:
      case Storage::Fragments:
        // No image reaches this size limit, so the image stays out of a file. Fragments share the
        // branch because what sets them apart is the refusal made in SetUp.
        b.SetMinFileSize(INT64_MAX);
        ASSERT_TRUE(b.SetLocation(vxMemory));
        break;
      case Storage::File:
        // With a limit of zero even this small image is large enough for a file.
        b.SetMinFileSize(0);
        ASSERT_TRUE(b.SetLocation(vxFile));
        break;
      case Storage::PlatformBitmap: ASSERT_TRUE(b.SetLocation(vxTBitmap)); break;
    }
  }

  // Allocates the case's image in its storage; false (and the refusal
  // checked) for a format the storage cannot hold.
  bool allocate(TVXBitmap& b) {
    const MatrixCase c = GetParam();
    placeIn(b, c.storage);
    b.SetOrigin(c.origin);
    const bool allocated = b.Allocate(kWidth, kHeight, c.format);
    const TVXPixelFormat held = heldFormat(c.format, c.storage);
    // A refused format must also leave the bitmap empty. The false result tells the test to stop,
    // which counts as a pass.
    if (held == vxnull) {
      EXPECT_FALSE(allocated);
      EXPECT_TRUE(b.IsEmpty());
      return false;
    }
    EXPECT_TRUE(allocated);
    EXPECT_EQ(b.PixelFormat(), held);
    EXPECT_EQ(b.Width(), kWidth);
    EXPECT_EQ(b.Height(), kHeight);
    EXPECT_EQ(b.Origin(), c.origin);
    return allocated;
  }

  void expectStorage(TVXBitmap& b, Storage s) {
    switch (s) {
      case Storage::Memory:
        EXPECT_EQ(b.Location(), vxMemory);
        EXPECT_NE(b.Memory(), nullptr);
        EXPECT_EQ(b.FragmentsCount(), 0);
        break;
      case Storage::Fragments:
        EXPECT_EQ(b.Location(), vxMemory);
        // Fragments report the same location as a plain memory image; the null block together with
        // the fragment count tells them apart.
        EXPECT_EQ(b.Memory(), nullptr);
        EXPECT_EQ(b.FragmentsCount(), 4);
        break;
      case Storage::File:
        EXPECT_EQ(b.Location(), vxFile);
        EXPECT_EQ(b.Memory(), nullptr);
        EXPECT_FALSE(imageStoresIn(fFolder).empty());
        break;
      case Storage::PlatformBitmap:
        EXPECT_EQ(b.Location(), vxTBitmap);
        EXPECT_EQ(b.TBitmapScanlines().size(), static_cast<size_t>(kHeight));
        // There is one scanline pointer per row, and the pixel block starts at the last of them,
        // not the first.
        EXPECT_EQ(b.Memory(), b.TBitmapScanlines().back());
        break;
    }
  }

  // Set only in the Fragments cases; the refusal lasts as long as the object does.
  std::unique_ptr<RefuseMemory> fRefuse;
};

TEST_P(BitmapMatrix, PixelsSurviveOriginFlipsAndStorageSwitches) {
  const MatrixCase c = GetParam();
  TVXBitmap b;
  if (!allocate(b)) return;
  expectStorage(b, c.storage);
  if (b.PixelFormat() == vx8p) {
    // Any palette but a grey ramp, which a platform bitmap reads as vx8g.
    for (int i = 0; i < 256; ++i)
      b.SetPalette(i, TRGB{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i / 2)});
  }
  writePattern(b, 1);
  EXPECT_EQ(patternMismatch(b, 1), "");
  b.AlphaFill(0, 255, gdHorizontal);

  // Coordinates keep their meaning across the flip: the same x and y must still give the same
  // pixel, although the origin is now the other one.
  b.SetOrigin(c.origin == vxboTOPLEFT ? vxboBOTTOMLEFT : vxboTOPLEFT);
  EXPECT_EQ(patternMismatch(b, 1), "") << "after flipping the origin";
  EXPECT_EQ(b.AlphaChannel()->Origin(), b.Origin());
  // The ramp is alike in each row, so any row will do. Column 0 holds 0 and column 36 holds 255.
  EXPECT_EQ(b.GetAlpha(kWidth - 1, 3), 255);
  EXPECT_EQ(b.GetAlpha(0, 3), 0);

  // Round the other storage kinds a platform bitmap can follow, and back.
  const TVXPixelFormat format = b.PixelFormat();
  std::vector<Storage> route{Storage::File, Storage::Memory};
  // Only formats a platform bitmap keeps unchanged may go there. A vx16g image would come back as
  // vx8g and no longer match the pattern.
  if (heldFormat(format, Storage::PlatformBitmap) == format) route.push_back(Storage::PlatformBitmap);
  // Fragments go home as Memory, since both use the location vxMemory and the refusal is still in
  // force. A Memory case with vx24RGB visits File, Memory, PlatformBitmap and Memory.
  route.push_back(c.storage == Storage::Fragments ? Storage::Memory : c.storage);
  for (Storage next : route) {
    // The size limit is changed before the move, so that it agrees with the target. A platform
    // bitmap step leaves the limit as it was.
    if (next == Storage::File) b.SetMinFileSize(0);
    if (next == Storage::Memory) b.SetMinFileSize(INT64_MAX);
    const TVXLocation location = next == Storage::File             ? vxFile
                                 : next == Storage::PlatformBitmap ? vxTBitmap
                                                                   : vxMemory;
    EXPECT_TRUE(b.SetLocation(location)) << storageName(next);
    EXPECT_EQ(b.Location(), location) << storageName(next);
    EXPECT_EQ(b.PixelFormat(), format) << storageName(next);
    EXPECT_EQ(patternMismatch(b, 1), "") << "after moving to " << storageName(next);
    if (format == vx8p) {
      // Entry 10 of the palette set above is 10, 255 - 10 and 10 / 2.
      EXPECT_EQ(b.GetPalette(10), (TRGB{10, 245, 5}));
    }
  }
  EXPECT_EQ(b.GetAlpha(kWidth - 1, 3), 255);
}

// What Fill stores for each format, as a fill value and the pixel it gives.
struct FillCase {
  double value;
  PixelBytes pixel;
};

FillCase fillCaseFor(TVXPixelFormat f) {
  const TRGB colour{0x33, 0x66, 0x99};  // blue, green, red of the number 0x336699
  switch (f) {
    case vx1g: return {1, pixelBytesOf<uint8_t>(1)};
    case vx8p:
    // The fraction is cut off; rounding would have stored 201.
    case vx8g: return {200.9, pixelBytesOf<uint8_t>(200)};
    case vx16g: return {40000, pixelBytesOf<uint16_t>(40000)};
    case vx32f: return {0.5, pixelBytesOf(0.5f)};
    case vx24RGB: return {0x336699, pixelBytesOf(colour)};
    case vx32RGB: return {0x336699, pixelBytesOf(TRGBA{0x33, 0x66, 0x99, 0})};
    // Red 153, green 102 and blue 51 have the maximum 153, which becomes the last channel. The
    // others are scaled by it: 153 x 255 / 153 = 255, 102 x 255 / 153 = 170 and 51 x 255 / 153 =
    // 85.
    case vxCMYK: return {0x336699, pixelBytesOf(TCMYK{255, 170, 85, 153})};
    case vxCIELab: return {0x336699, pixelBytesOf(VXRGBToCIELab(colour))};
    // TRGB48 starts with red where TRGB starts with blue, and each byte is repeated: 0x99 becomes
    // 0x9999.
    case vx48RGB: return {0x336699, pixelBytesOf(TRGB48{0x9999, 0x6666, 0x3333})};
    default: return {};
  }
}

// The pixel FillRect stores: as Fill, but vx32f takes the truncated value
// and vx32RGB keeps its fourth byte.
PixelBytes rectPixelFor(TVXPixelFormat f, const PixelBytes& before) {
  PixelBytes pixel = fillCaseFor(f).pixel;
  // The fill value for this format is 0.5, which truncates to 0.
  if (f == vx32f) pixel = pixelBytesOf(0.0f);
  if (f == vx32RGB) pixel[3] = before[3];
  return pixel;
}

// start + MulDiv(p, end - start, n), the start value for a single line.
int64_t gradientLevel(int32_t p, int32_t n, int32_t start, int32_t end) {
  // The n of 0 is handled apart because it would be a division by zero. With n = 36 and levels 0
  // to 255, step 12 gives 12 x 255 / 36 = 85.
  return n == 0 ? start : start + MulDiv(p, end - start, n);
}

TEST_P(BitmapMatrix, FillsGradientsAndAlphaFillsReachEveryPixel) {
  TVXBitmap b;
  if (!allocate(b)) return;
  const TVXPixelFormat f = b.PixelFormat();
  const FillCase fill = fillCaseFor(f);

  b.Fill(fill.value);
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) ASSERT_EQ(readPixel(b, f, x, y), fill.pixel) << x << ", " << y;

  writePattern(b, 2);
  // Both corners belong to the rectangle and the part left of the image is cut off, so columns 0
  // to 10 of rows 4 to 7 change. The fresh pattern shows any write outside them.
  b.FillRect(-5, 4, 10, 7, fill.value);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      const PixelBytes before = patternPixel(f, x, y, 2);
      const bool inside = x <= 10 && y >= 4 && y <= 7;
      ASSERT_EQ(readPixel(b, f, x, y), inside ? rectPixelFor(f, before) : before) << x << ", " << y;
    }
  }

  // Black to white (or 0 to the format's top level), along and across rows.
  const bool colour = f == vx24RGB || f == vx32RGB || f == vxCMYK || f == vxCIELab || f == vx48RGB;
  const double top = colour ? 0xFFFFFF : f == vx16g ? 65535 : f == vx1g || f == vx32f ? 1 : 255;
  for (TVXGradientDir direction : {gdHorizontal, gdVertical}) {
    b.GradientFill(0, top, direction);
    // The last index, not the count, so that the final column or row reaches the end value
    // exactly.
    const int32_t n = direction == gdHorizontal ? kWidth - 1 : kHeight - 1;
    for (int32_t p = 0; p <= n; ++p) {
      const int32_t x = direction == gdHorizontal ? p : kWidth / 2;
      const int32_t y = direction == gdHorizontal ? kHeight / 2 : p;
      if (colour) {
        const int64_t grey = gradientLevel(p, n, 0, 255);
        // Reading through GetPixels brings the colour formats to eight-bit RGB, so one grey level
        // can be checked for them all.
        const TRGB rgb = b.GetPixels(x, y);
        // CIE L*a*b* keeps truncated coordinates; a grey comes back within 2.
        const int tolerance = f == vxCIELab ? 2 : 0;
        ASSERT_NEAR(rgb.r, grey, tolerance) << p;
        ASSERT_NEAR(rgb.g, grey, tolerance) << p;
        ASSERT_NEAR(rgb.b, grey, tolerance) << p;
      } else {
        const int64_t level = gradientLevel(p, n, 0, static_cast<int32_t>(top));
        PixelBytes expected = PixelBytes{};
        switch (f) {
          case vx1g: expected = pixelBytesOf<uint8_t>(level != 0 ? 1 : 0); break;
          case vx8p:
          case vx8g: expected = pixelBytesOf(static_cast<uint8_t>(level)); break;
          case vx16g: expected = pixelBytesOf(static_cast<uint16_t>(level)); break;
          // Levels are whole numbers, so a float gradient from 0 to 1 contains only 0 and 1, with
          // no fractions between.
          case vx32f: expected = pixelBytesOf(static_cast<float>(level)); break;
          default: break;
        }
        ASSERT_EQ(readPixel(b, f, x, y), expected) << p;
      }
    }
  }

  b.AlphaFill(128, false);
  EXPECT_TRUE(b.HasAlphaChannel());
  EXPECT_EQ(b.GetAlpha(0, 0), 128);
  EXPECT_EQ(b.GetAlpha(kWidth - 1, kHeight - 1), 128);
  EXPECT_FALSE(b.AlphaChannel()->Full());
  b.AlphaFill(0, 255, gdVertical);
  for (int32_t y = 0; y < kHeight; ++y) ASSERT_EQ(b.GetAlpha(5, y), gradientLevel(y, kHeight - 1, 0, 255)) << y;
  b.AlphaFill(255, false);
  EXPECT_TRUE(b.AlphaChannel()->Full());
  // With true the fill multiplies the alpha already there: 255 x 128 / 255 = 128. The corner (3,
  // 3) is included and (4, 4) is not, and one lowered area is enough to clear Full.
  b.AlphaFillRect(0, 0, 3, 3, 128, true);
  EXPECT_EQ(b.GetAlpha(3, 3), 128);
  EXPECT_EQ(b.GetAlpha(4, 4), 255);
  EXPECT_FALSE(b.AlphaChannel()->Full());
}

TEST_P(BitmapMatrix, RestoreStateGivesBackTheSavedImage) {
  TVXBitmap b;
  if (!allocate(b)) return;
  writePattern(b, 3);
  b.SetAlpha(2, 2, 77);
  const TVXPixelFormat format = b.PixelFormat();
  const TVXLocation location = b.Location();

  ASSERT_TRUE(b.SaveState());
  // The working copy is the image itself, in the same storage.
  EXPECT_EQ(patternMismatch(b, 3), "");
  EXPECT_EQ(b.GetAlpha(2, 2), 77);
  EXPECT_EQ(b.Location(), location);

  writePattern(b, 4);
  b.SetAlpha(2, 2, 5);
  // Pixels, alpha and width are all changed, so the restore has to bring back the size as well as
  // the contents.
  ASSERT_TRUE(b.SetWidth(kWidth + 5));
  b.RestoreState();

  EXPECT_EQ(b.Width(), kWidth);
  EXPECT_EQ(b.Height(), kHeight);
  EXPECT_EQ(b.PixelFormat(), format);
  EXPECT_EQ(patternMismatch(b, 3), "");
  EXPECT_EQ(b.GetAlpha(2, 2), 77);
  // Nothing more saved: a further restore changes nothing.
  b.RestoreState();
  EXPECT_EQ(patternMismatch(b, 3), "");
}

std::vector<MatrixCase> allCases() {
  std::vector<MatrixCase> cases;
  // Counts through the enum's ordinals, so the formats must stay contiguous from vx1g to vx32RGB;
  // vxnull is left out.
  for (int f = vx1g; f <= vx32RGB; ++f)
    for (Storage s : {Storage::Memory, Storage::Fragments, Storage::File, Storage::PlatformBitmap})
      for (TVXBitmapOrigin o : {vxboBOTTOMLEFT, vxboTOPLEFT}) cases.push_back({static_cast<TVXPixelFormat>(f), s, o});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(FormatsStoragesOrigins, BitmapMatrix, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<MatrixCase>& param) {
                           const MatrixCase& c = param.param;
                           // Gives names such as 24RGB_File_TopLeft. They must be unique within
                           // the suite, which holds because the three parts together identify a
                           // case.
                           return std::string(formatName(c.format)) + "_" + storageName(c.storage) +
                                  (c.origin == vxboTOPLEFT ? "_TopLeft" : "_BottomLeft");
                         });

}  // namespace
}  // namespace varnexa::testing
