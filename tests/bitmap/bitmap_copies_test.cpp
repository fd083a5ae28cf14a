// Rectangle copies and merges between bitmaps, platform and DIB-section
// bitmaps, packed DIBs (layout, round trips, foreign and hostile headers)
// and the clipboard.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/dib_bitmap.h"
#include "bitmap/packed_dib.h"
#include "bitmap/raw_record.h"
#include "bitmap_fixture.h"
#include "foundation/vxsettings.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/clipboard.h"
#include "platform/gui/gdi.h"
#include "platform/gui/image_list.h"
#include "tests/support/bytes.h"
#include "tests/support/pixels.h"
#include "tests/support/exceptions.h"

namespace varnexa {
namespace {

using testing::raises;

using testing::BitmapTest;

// The two empty classes share the setup of BitmapTest and exist to give the copy tests and the
// packed DIB tests separate suite names.
class BitmapCopies : public BitmapTest {};
class PackedDIB : public BitmapTest {};

// Builds a bitmap whose bytes depend just on its arguments, so a second call with the same size,
// format and seed yields the untouched original to compare with. Returns null when Allocate fails.
std::unique_ptr<TVXBitmap> makeBitmap(int32_t w, int32_t h, TVXPixelFormat f, TVXLocation location = vxMemory,
                                      uint8_t seed = 1) {
  auto b = std::make_unique<TVXBitmap>();
  // A threshold of 0 lets even these tiny images go to a file. Threshold and location are both set
  // before Allocate.
  if (location == vxFile) b->SetMinFileSize(0);
  b->SetLocation(location);
  if (!b->Allocate(w, h, f)) return nullptr;
  for (int32_t y = 0; y < h; ++y) {
    auto* row = static_cast<uint8_t*>(b->ScanLine(y));
    // Each byte is a pattern modulo 256: seed 1, row 2, byte 3 gives 37 + 106 + 33 = 176.
    // Neighbouring bytes and rows differ, so a copy shifted by one pixel or row shows up.
    for (int64_t i = 0; i < b->RowLen(); ++i) row[i] = static_cast<uint8_t>(seed * 37 + y * 53 + i * 11);
  }
  // Palette entries are all distinct, so a mixed-up entry or channel is noticed; entry 200 is
  // {200, 55, 120}, the last being 1400 modulo 256.
  if (f == vx8p)
    for (int32_t i = 0; i < 256; ++i)
      b->SetPalette(i, TRGB{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7)});
  return b;
}

using testing::putLE16;
using testing::putLE32;
using testing::readLE32;

// ---- rectangle copies ----------------------------------------------------------------

struct CopyCase {
  const char* name;
  // The rectangle as the caller asks for it, before clipping; corners may be negative and the size
  // may reach past either image.
  int32_t srcX, srcY, dstX, dstY, width, height;
};

// Every case keeps some part of the rectangle on both images, so each
// destination pixel either takes the source pixel the unclipped rectangle
// maps onto it or keeps its value.
const CopyCase kCopyCases[] = {
    {"inside", 1, 2, 3, 1, 4, 3},        {"left edge", 2, 1, -2, 0, 5, 3},
    {"top edge", 0, 3, 2, -2, 4, 4},     {"right edge", 0, 0, 7, 1, 6, 2},
    {"bottom edge", 1, 0, 0, 4, 3, 6},   {"negative source x", -3, 1, 2, 0, 6, 3},
    {"negative source y", 0, -2, 1, 1, 4, 5}, {"negative both", -2, -1, -1, 3, 6, 6},
    {"source right", 6, 0, 0, 0, 9, 2},  {"source bottom", 0, 4, 0, 0, 3, 9},
};

// One source and destination format with the destination's storage; the source image is kept in
// memory for every pair.
struct FormatPair {
  TVXPixelFormat source, dest;
  TVXLocation destLocation;
};

// Mostly equal formats, plus one conversion from one bit to 24-bit colour. The file rows repeat a
// byte-wise and a bit-wise copy against file storage.
const FormatPair kFormatPairs[] = {
    {vx1g, vx1g, vxMemory},     {vx1g, vx24RGB, vxMemory}, {vx8g, vx8g, vxMemory},
    {vx8p, vx8p, vxMemory},     {vx16g, vx16g, vxMemory},  {vx24RGB, vx24RGB, vxMemory},
    {vx32RGB, vx32RGB, vxMemory}, {vx48RGB, vx48RGB, vxMemory}, {vx24RGB, vx24RGB, vxFile},
    {vx1g, vx1g, vxFile},
};

// The bytes of pixel (x, y), or for one bit the bit as 0 or 1.
std::vector<uint8_t> pixelBytes(TVXBitmap& b, int32_t x, int32_t y) {
  const auto* row = static_cast<const uint8_t*>(b.ScanLine(y));
  // The leftmost pixel is the highest bit: x = 10 reads byte 1 and shifts it right by 5.
  if (b.BitCount() == 1) return {static_cast<uint8_t>((row[x >> 3] >> (7 - (x & 7))) & 1)};
  const int32_t n = b.BitCount() / 8;
  return std::vector<uint8_t>(row + int64_t{x} * n, row + int64_t{x + 1} * n);
}

// Gives the bytes a copied pixel must have in the destination. A one-bit pixel copied to 24-bit
// colour becomes three bytes of 255 or of 0; every other pair in the table copies the bytes
// unchanged.
std::vector<uint8_t> expectedFrom(TVXBitmap& source, TVXPixelFormat destFormat, int32_t x, int32_t y) {
  std::vector<uint8_t> bytes = pixelBytes(source, x, y);
  if (source.PixelFormat() == vx1g && destFormat == vx24RGB) return std::vector<uint8_t>(3, bytes[0] ? 255 : 0);
  return bytes;
}

TEST_F(BitmapCopies, CopyRectToClipsAtEveryEdgeAndKeepsPixelsInPlace) {
  // The two images differ in width and height, so clipping against the size of the other image
  // would give a different result.
  constexpr int32_t sw = 9, sh = 7, dw = 11, dh = 6;
  for (const FormatPair& pair : kFormatPairs) {
    for (const CopyCase& c : kCopyCases) {
      SCOPED_TRACE(std::string(c.name) + " format " + std::to_string(pair.source) + "->" +
                   std::to_string(pair.dest) + (pair.destLocation == vxFile ? " file" : ""));
      auto source = makeBitmap(sw, sh, pair.source, vxMemory, 3);
      auto dest = makeBitmap(dw, dh, pair.dest, pair.destLocation, 5);
      ASSERT_TRUE(source && dest);
      // Built with the destination's own seed, this holds what the destination held before the
      // copy, and in memory even when the destination is in a file.
      auto before = makeBitmap(dw, dh, pair.dest, vxMemory, 5);
      source->CopyRectTo(dest.get(), c.srcX, c.srcY, c.dstX, c.dstY, c.width, c.height, false);
      for (int32_t y = 0; y < dh; ++y) {
        for (int32_t x = 0; x < dw; ++x) {
          // Maps a destination pixel back to the source through the unclipped rectangle. In the
          // case "negative source x", x = 4 gives 4 - 2 - 3 = -1 and keeps its value, while x = 5
          // gives source column 0.
          const int32_t sx = x - c.dstX + c.srcX;
          const int32_t sy = y - c.dstY + c.srcY;
          const bool inRect = x >= c.dstX && x < c.dstX + c.width && y >= c.dstY && y < c.dstY + c.height;
          const bool inSource = sx >= 0 && sx < sw && sy >= 0 && sy < sh;
          const std::vector<uint8_t> want =
              inRect && inSource ? expectedFrom(*source, pair.dest, sx, sy) : pixelBytes(*before, x, y);
          ASSERT_EQ(pixelBytes(*dest, x, y), want) << "at " << x << "," << y;
        }
      }
    }
  }
}

TEST_F(BitmapCopies, NegativeSourceCornerMovesTheDestination) {
  auto source = makeBitmap(10, 10, vx8g);
  auto dest = makeBitmap(20, 20, vx8g, vxMemory, 9);
  dest->Fill(0);
  source->Fill(200);
  source->CopyRectTo(dest.get(), -5, -3, 2, 4, 8, 6, false);
  // Columns 2..6 and rows 4..6 lie over nothing of the source.
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x) {
      // The request spans columns 2 to 9 and rows 4 to 9. Source column 0 lands on 2 + 5 = 7 and
      // source row 0 on 4 + 3 = 7, which leaves a block of 3 by 3.
      const bool copied = x >= 7 && x < 10 && y >= 7 && y < 10;
      ASSERT_EQ(dest->GetPixels_vx8(x, y), copied ? 200 : 0) << x << "," << y;
    }
}

TEST_F(BitmapCopies, CopyWithinOneBitmapReadsTheOriginalPixels) {
  // The shifts need different copy orders. Moving down by one and copying from the top would
  // overwrite row 3 before it is read, moving up has the same trouble from the bottom, and {2, 0}
  // overlaps within a single row.
  for (const auto& shift : {std::pair{1, 1}, std::pair{-1, -2}, std::pair{2, 0}}) {
    auto b = makeBitmap(8, 8, vx24RGB);
    // Made with the same arguments as b, so it still holds the pixels that the copy inside b
    // overwrites.
    auto original = makeBitmap(8, 8, vx24RGB);
    b->CopyRectTo(b.get(), 2, 2, 2 + shift.first, 2 + shift.second, 4, 4, false);
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 4; ++x)
        ASSERT_EQ(b->GetPixels_vx24RGB(2 + shift.first + x, 2 + shift.second + y),
                  original->GetPixels_vx24RGB(2 + x, 2 + y));
  }
}

TEST_F(BitmapCopies, ChangeNotificationFollowsTheRectangle) {
  auto source = makeBitmap(4, 4, vx8g);
  auto dest = makeBitmap(4, 4, vx8g);
  int changes = 0;
  dest->OnChanged = [&](TObject*) { ++changes; };
  // A width of 0 or a negative height ends the call before any notification.
  source->CopyToEx(dest.get(), 0, 0, 0, 0, 0, 3, false, vxmmReplaceWithSrc, false);
  source->CopyToEx(dest.get(), 0, 0, 0, 0, 3, -1, false, vxmmReplaceWithSrc, false);
  EXPECT_EQ(changes, 0);
  // The rectangle has a positive size but lies wholly left of the destination, at columns -10 to
  // -6. No pixel changes, yet one notification is expected.
  source->CopyRectTo(dest.get(), 0, 0, -10, 0, 5, 2, false);
  EXPECT_EQ(changes, 1);
  // Different formats copy nothing but still notify.
  auto colour = makeBitmap(4, 4, vx24RGB);
  auto colourBefore = makeBitmap(4, 4, vx24RGB);
  source->CopyRectTo(colour.get(), 0, 0, 0, 0, 4, 4, false);
  EXPECT_EQ(colour->GetPixels_vx24RGB(1, 1), colourBefore->GetPixels_vx24RGB(1, 1));
  EXPECT_TRUE(colour->Modified());
}

TEST_F(BitmapCopies, CopyAlphaGivesTheDestinationAnAlphaChannel) {
  struct Case {
    // The three flags say whether the source alpha is marked full, whether the destination starts
    // with a full channel, and whether its channel must be full after the copy.
    bool sourceFull, destHasFullAlpha, wantFull;
  };
  for (const Case c : {Case{true, false, true}, Case{false, false, false}, Case{true, true, true}}) {
    auto source = makeBitmap(6, 6, vx24RGB);
    source->AlphaChannel()->Fill(c.sourceFull ? 255 : 77);
    source->AlphaChannel()->SetFull(c.sourceFull);
    auto dest = makeBitmap(6, 6, vx24RGB);
    // Calling AlphaChannel() is what creates the channel; the check below relies on the
    // destination having none where this call is skipped.
    if (c.destHasFullAlpha) dest->AlphaChannel()->SetFull(true);
    ASSERT_EQ(dest->HasAlphaChannel(), c.destHasFullAlpha);
    source->CopyRectTo(dest.get(), 0, 0, 1, 1, 3, 3, true);
    ASSERT_TRUE(dest->HasAlphaChannel());
    // (2, 2) lies inside the copied block, columns and rows 1 to 3. A source that is not full must
    // also clear the full mark on the destination, or its 77 would pass for opaque.
    EXPECT_EQ(dest->GetAlpha(2, 2), c.sourceFull ? 255 : 77);
    EXPECT_EQ(dest->AlphaChannel()->Full(), c.wantFull);
  }
  // Merging the alpha by maximum keeps the larger value.
  auto source = makeBitmap(4, 4, vx24RGB);
  source->AlphaChannel()->Fill(40);
  auto dest = makeBitmap(4, 4, vx24RGB);
  dest->AlphaChannel()->Fill(90);
  dest->AlphaChannel()->SetPixels_vx8(0, 0, 10);
  // At (0, 0) the maximum of 10 and 40 takes the source's 40; elsewhere 90 beats 40 and stays.
  source->CopyToEx(dest.get(), 0, 0, 0, 0, 4, 4, true, vxmmMax, false);
  EXPECT_EQ(dest->GetAlpha(0, 0), 40);
  EXPECT_EQ(dest->GetAlpha(1, 1), 90);
}

TEST_F(BitmapCopies, EllipticalCopyTakesTheInscribedRows) {
  auto source = makeBitmap(10, 5, vx8g);
  source->Fill(255);
  auto dest = makeBitmap(10, 5, vx8g);
  dest->Fill(0);
  source->CopyToEx(dest.get(), 0, 0, 0, 0, 10, 5, false, vxmmReplaceWithSrc, true);
  const int32_t widths[] = {7, 9, 10, 9, 7};
  // Rows are not centred exactly: the 7 pixels of row 0 cover columns 1 to 7, leaving one column
  // free on the left and two on the right.
  const int32_t starts[] = {1, 0, 0, 0, 1};
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 10; ++x)
      EXPECT_EQ(dest->GetPixels_vx8(x, y), x >= starts[y] && x < starts[y] + widths[y] ? 255 : 0) << x << "," << y;
}

TEST_F(BitmapCopies, VirtualPixelsRenderIntoColourImages) {
  TVXBitmap source;
  source.SetLocation(vxMemory);
  ASSERT_TRUE(source.Allocate(5, 5, vx24RGB));
  // The handler receives source coordinates and writes one pixel in the image's own format, here a
  // TRGB. The test stores nothing in the source itself, so the expected colours must come from
  // this handler.
  source.OnRenderVirtualPixel = [](TObject*, int32_t x, int32_t y, void* out) {
    *static_cast<TRGB*>(out) = TRGB{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 9};
  };
  auto dest = makeBitmap(5, 5, vx24RGB);
  source.CopyRectTo(dest.get(), 1, 2, 0, 0, 3, 2, false);
  EXPECT_EQ(dest->GetPixels_vx24RGB(0, 0), (TRGB{1, 2, 9}));
  // Destination (2, 1) is source (1 + 2, 2 + 1), hence {3, 3, 9}.
  EXPECT_EQ(dest->GetPixels_vx24RGB(2, 1), (TRGB{3, 3, 9}));
  source.OnRenderVirtualPixel = nullptr;
}

// ---- grey merges ------------------------------------------------------------------------

TEST_F(BitmapCopies, MergeRectToCombinesGreyValues) {
  struct Case {
    TVXMergeMethod method;
    double percent;
    // d is the destination value before the merge, s the source value and want the result.
    uint8_t d, s, want;
  };
  // The percentage scales the source before it is combined, and fractions are cut: 200 + 101 * 0.5
  // = 250.5 gives 250, and 9 * 0.5 gives 4. Add stops at 255 and Subtract at 0, whereas Replace
  // wraps, so 200 * 2 = 400 ends as 144. An unknown method leaves the destination as it is.
  const Case cases[] = {
      {vxmmMax, 1, 10, 20, 20},          {vxmmMin, 1, 10, 20, 10},       {vxmmAdd, 0.5, 200, 101, 250},
      {vxmmAdd, 1, 200, 100, 255},       {vxmmSubtract, 1, 50, 80, 0},   {vxmmSubtract, 0.5, 50, 20, 40},
      {vxmmReplaceWithSrc, 1, 50, 0, 50}, {vxmmReplaceWithSrc, 0.5, 50, 9, 4},
      {vxmmReplaceWithSrc, 2, 50, 200, 144},  // 400, low 8 bits
      {static_cast<TVXMergeMethod>(17), 1, 33, 99, 33},
  };
  for (const Case& c : cases) {
    auto source = makeBitmap(3, 3, vx8g);
    auto dest = makeBitmap(4, 4, vx8g);
    source->Fill(c.s);
    dest->Fill(c.d);
    source->MergeRectTo(dest.get(), 0, 0, 1, 1, 3, 3, c.method, c.percent, false);
    EXPECT_EQ(dest->GetPixels_vx8(2, 2), c.want) << int(c.method) << " " << c.percent;
    // The merge starts at (1, 1), so the corner pixel must keep its value whatever the method.
    EXPECT_EQ(dest->GetPixels_vx8(0, 0), c.d);
  }
}

TEST_F(BitmapCopies, MergeRectToClipsAndHandlesEllipses) {
  auto source = makeBitmap(6, 6, vx8g);
  source->Fill(100);
  auto dest = makeBitmap(6, 6, vx8g);
  dest->Fill(1);
  source->MergeRectTo(dest.get(), -2, 0, 1, 0, 6, 6, vxmmMax, 1, false);
  // The negative source corner moves the destination two columns right.
  for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(dest->GetPixels_vx8(x, 3), x >= 3 ? 100 : 1) << x;
  // Refilled so that the 100s of the previous merge cannot be taken for pixels of the ellipse.
  dest->Fill(1);
  // A one-pixel-high ellipse holds nothing.
  source->MergeRectTo(dest.get(), 0, 0, 0, 0, 6, 1, vxmmMax, 1, true);
  EXPECT_EQ(dest->GetPixels_vx8(3, 0), 1);
  source->MergeRectTo(dest.get(), 0, 0, 0, 0, 5, 5, vxmmMax, 1, true);
  // An ellipse of 5 by 5 includes its centre but not the corner of its rectangle.
  EXPECT_EQ(dest->GetPixels_vx8(2, 2), 100);
  EXPECT_EQ(dest->GetPixels_vx8(0, 0), 1);
}

TEST_F(BitmapCopies, MergeOfOtherFormatsCopiesIntoTheAlphaChannel) {
  auto source = makeBitmap(4, 4, vx8g);
  source->Fill(60);
  auto dest = makeBitmap(4, 4, vx24RGB);
  source->MergeRectTo(dest.get(), 0, 0, 0, 0, 2, 2, vxmmAdd, 1, false);
  ASSERT_TRUE(dest->HasAlphaChannel());
  // The grey values are copied, although Add was asked for: adding 60 to the fresh channel's 255
  // would have stayed at 255.
  EXPECT_EQ(dest->GetAlpha(1, 1), 60);
  // Outside the rectangle the newly created channel is opaque.
  EXPECT_EQ(dest->GetAlpha(3, 3), 255);

  auto withAlpha = makeBitmap(4, 4, vx24RGB);
  withAlpha->AlphaChannel()->Fill(100);
  withAlpha->MergeAlphaRectTo(dest.get(), 0, 0, 0, 0, 4, 4, vxmmMin, 1);
  // The minimum keeps the 60 written by the first merge, since 100 is larger; at (3, 3) it lowers
  // 255 to 100.
  EXPECT_EQ(dest->GetAlpha(1, 1), 60);
  EXPECT_EQ(dest->GetAlpha(3, 3), 100);
}

// ---- the 1-bit run copy --------------------------------------------------------------------

TEST_F(BitmapCopies, CopyBitRunMovesBitsAndNothingElse) {
  struct Case {
    // Offsets and count are in bits, counted from the highest bit of the first byte; sourceBytes
    // is how many source bytes may be read.
    int32_t destOffset, sourceOffset, count, sourceBytes;
    std::vector<uint8_t> want;
  };
  const std::vector<uint8_t> source = {0xF0, 0x0F, 0xAA};
  // In the fifth row, 14 bits from source bit 2 are two ones, eight zeros and four ones. Placed at
  // bit 5 they fill bits 5 to 6 and 15 to 18, which gives 06 01 E0. An offset below zero or a
  // count of zero copies nothing.
  const Case cases[] = {
      {0, 0, 8, 3, {0xF0, 0x00, 0x00}},
      {3, 0, 8, 3, {0x1E, 0x00, 0x00}},
      {0, 4, 8, 3, {0x00, 0x00, 0x00}},
      {0, 12, 8, 3, {0xFA, 0x00, 0x00}},
      {5, 2, 14, 3, {0x06, 0x01, 0xE0}},
      {0, 0, 24, 1, {0xF0, 0x00, 0x00}},  // the run ends at the readable bytes
      {0, 0, 0, 3, {0x00, 0x00, 0x00}},
      {-1, 0, 8, 3, {0x00, 0x00, 0x00}},
      {0, -1, 8, 3, {0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> dest(3, 0);
    VXCopyBitRun(dest.data(), source.data(), c.destOffset, c.sourceOffset, c.count, c.sourceBytes);
    EXPECT_EQ(dest, c.want) << c.destOffset << " " << c.sourceOffset << " " << c.count;
  }
  // Zeros must be written as well as ones: four zero bits at offset 6 clear the last two bits of
  // the first byte and the first two of the second, giving FC 3F.
  std::vector<uint8_t> ones(2, 0xFF);
  VXCopyBitRun(ones.data(), std::vector<uint8_t>{0x00}.data(), 6, 0, 4, 1);
  EXPECT_EQ(ones, (std::vector<uint8_t>{0xFC, 0x3F}));
}

// ---- platform and DIB-section bitmaps ------------------------------------------------------

TEST_F(BitmapCopies, CopyToTBitmapPicksThePlatformFormat) {
  struct Case {
    TVXPixelFormat format;
    TPixelFormat want;
  };
  for (const Case c : {Case{vx1g, pf1bit}, Case{vx8p, pf8bit}, Case{vx8g, pf8bit}, Case{vx24RGB, pf24bit},
                       Case{vx32RGB, pf32bit}}) {
    auto b = makeBitmap(7, 3, c.format);
    TBitmap platform;
    b->CopyToTBitmap(&platform);
    ASSERT_EQ(platform.PixelFormat(), c.want);
    ASSERT_EQ(platform.Width(), 7);
    ASSERT_EQ(platform.Height(), 3);
    TVXBitmap back;
    back.SetLocation(vxMemory);
    back.CopyFromTBitmap(&platform);
    // An 8-bit platform bitmap comes back as a palette image, so grey returns as vx8p. The pixels
    // are still compared by samePixels.
    const TVXPixelFormat backFormat = c.format == vx8g ? vx8p : c.format;
    ASSERT_EQ(back.PixelFormat(), backFormat);
    ASSERT_TRUE(testing::samePixels(back, *b)) << c.format;
  }
}

TEST_F(BitmapCopies, CopyToTBitmapScalesDeepGreyAndRefusesOtherSpaces) {
  auto grey16 = makeBitmap(2, 1, vx16g);
  grey16->SetPixels_vx16g(0, 0, 0x1234);
  auto grey32 = makeBitmap(2, 1, vx32f);
  grey32->SetPixels_vx32f(0, 0, 0.5f);
  TBitmap platform;
  grey16->CopyToTBitmap(&platform);
  EXPECT_EQ(platform.PixelFormat(), pf8bit);
  // 16-bit grey keeps its high byte, so 0x1234 becomes 0x12.
  EXPECT_EQ(static_cast<const uint8_t*>(platform.ScanLine(0))[0], 0x12);
  grey32->CopyToTBitmap(&platform);
  // Float grey is scaled by 255 and cut: 0.5 * 255 = 127.5 becomes 127.
  EXPECT_EQ(static_cast<const uint8_t*>(platform.ScanLine(0))[0], 127);

  struct Case {
    TVXPixelFormat format;
    const char* message;
  };
  for (const Case c : {Case{vxCMYK, "CMYK to TBitmap not supported"}, Case{vx48RGB, "RGB48 to TBitmap not supported"},
                       Case{vxCIELab, "CIELab to TBitmap not supported"}}) {
    auto b = makeBitmap(3, 3, c.format);
    TBitmap dest(5, 5);
    dest.SetPixelFormat(pf24bit);
    EXPECT_TRUE(raises<EVXException>([&] { b->CopyToTBitmap(&dest); }, c.message)) << c.message;
    // A refused conversion does not leave the target as it was: its 5 by 5 image is gone and the
    // width is 1, while its pixel format is kept.
    EXPECT_EQ(dest.Width(), 1);
    EXPECT_EQ(dest.PixelFormat(), pf24bit);
  }
}

TEST_F(BitmapCopies, CopyFromTBitmapExpandsSixteenBitPixels) {
  struct Case {
    TPixelFormat format;
    uint16_t word;
    TRGB want;
  };
  // Each field is shifted up to eight bits and the low bits stay 0: five set bits give 31 * 8 =
  // 248, six give 63 * 4 = 252. White therefore reads as {248, 252, 248} and not as 255. 0xF800
  // sets the red field alone.
  for (const Case c : {Case{pf16bit, 0xFFFF, TRGB{248, 252, 248}}, Case{pf15bit, 0x7FFF, TRGB{248, 248, 248}},
                       Case{pf16bit, 0xF800, TRGB{0, 0, 248}}}) {
    TBitmap platform(1, 1);
    platform.SetPixelFormat(c.format);
    std::memcpy(platform.ScanLine(0), &c.word, 2);
    TVXBitmap b;
    b.SetLocation(vxMemory);
    b.CopyFromTBitmap(&platform);
    ASSERT_EQ(b.PixelFormat(), vx24RGB);
    EXPECT_EQ(b.GetPixels_vx24RGB(0, 0), c.want);
  }
}

TEST_F(BitmapCopies, DibSectionBitmapsBothWaysAndAsOverlay) {
  for (const int32_t bits : {1, 24}) {
    SCOPED_TRACE(bits);
    const TVXPixelFormat format = bits == 1 ? vx1g : vx24RGB;
    auto image = makeBitmap(13, 5, format);
    TVXDibbitmap dib;
    ASSERT_TRUE(dib.AllocateBits(6, 4, static_cast<uint32_t>(bits)));
    // The size of 100 by 100 reaches far past both images. What arrives is the DIB's own 6 by 4
    // pixels, taken from (3, 1) of the source.
    image->CopyToTDibBitmap(&dib, 3, 1, 100, 100);
    TVXBitmap back;
    back.SetLocation(vxMemory);
    back.CopyFromTDibBitmap(&dib);
    ASSERT_EQ(back.PixelFormat(), format);
    ASSERT_EQ(back.Width(), 6);
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 6; ++x) ASSERT_EQ(back.GetPixels(x, y), image->GetPixels(x + 3, y + 1));

    auto target = makeBitmap(8, 6, format, vxMemory, 7);
    auto targetBefore = makeBitmap(8, 6, format, vxMemory, 7);
    target->MergeFromTDibBitmap(&dib, 5, 3);
    for (int32_t y = 0; y < 6; ++y)
      for (int32_t x = 0; x < 8; ++x) {
        // The overlay of 6 by 4 placed at (5, 3) is cut by the edges of the 8 by 6 target, leaving
        // columns 5 to 7 and rows 3 to 5.
        const bool covered = x >= 5 && y >= 3;
        ASSERT_EQ(target->GetPixels(x, y),
                  covered ? image->GetPixels(x - 5 + 3, y - 3 + 1) : targetBefore->GetPixels(x, y));
      }
    // A negative corner or an image of another format is left alone.
    auto other = makeBitmap(8, 6, vx8g);
    auto otherBefore = makeBitmap(8, 6, vx8g);
    other->MergeFromTDibBitmap(&dib, 0, 0);
    target->MergeFromTDibBitmap(&dib, -1, 0);
    EXPECT_EQ(other->GetPixels(0, 0), otherBefore->GetPixels(0, 0));
  }
}

// ---- packed DIBs ------------------------------------------------------------------------------

TEST_F(PackedDIB, HeaderIsWrittenFieldByField) {
  // Without parameters the resolution is the settings' default.
  auto b = makeBitmap(5, 3, vx8g);
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  const int32_t savedX = settings->DefaultDPIX, savedY = settings->DefaultDPIY;
  settings->DefaultDPIX = 300;
  settings->DefaultDPIY = 72;
  const std::vector<uint8_t> dib = b->CreateDIB();
  // The settings are shared by the whole program, so they are restored at once, before the first
  // ASSERT, which would leave the test early on failure.
  settings->DefaultDPIX = savedX;
  settings->DefaultDPIY = savedY;
  // A row of five one-byte pixels is padded to a multiple of four, so to 8 bytes.
  const uint32_t rowBytes = 8;
  ASSERT_EQ(dib.size(), 40u + 1024u + rowBytes * 3);
  EXPECT_EQ(readLE32(dib, 0), 40u);
  EXPECT_EQ(readLE32(dib, 4), 5u);
  EXPECT_EQ(readLE32(dib, 8), 3u);
  EXPECT_EQ(dib[12] | dib[13] << 8, 1);
  EXPECT_EQ(dib[14] | dib[15] << 8, 8);
  EXPECT_EQ(readLE32(dib, 16), 0u);
  EXPECT_EQ(readLE32(dib, 20), 0u);
  // Resolution is stored in pixels per metre with the fraction cut: 300 / 0.0254 gives 11811 and
  // 72 / 0.0254 = 2834.6 gives 2834.
  EXPECT_EQ(readLE32(dib, 24), 11811u);
  EXPECT_EQ(readLE32(dib, 28), 2834u);
  EXPECT_EQ(readLE32(dib, 32), 0u);
  EXPECT_EQ(readLE32(dib, 36), 0u);
  // An 8-bit grey image is written with a grey ramp as its colour table; entry 200 has 0xC8 in all
  // three channels and 0 in the fourth byte.
  EXPECT_EQ(readLE32(dib, 40 + 4 * 200), 0x00C8C8C8u);
  // Bottom row first.
  const uint8_t* bottom = static_cast<const uint8_t*>(b->ScanLine(2));
  // Compares five bytes, the pixels of the row, and leaves its three padding bytes out.
  EXPECT_EQ(std::memcmp(dib.data() + 40 + 1024, bottom, 5), 0);
}

TEST_F(PackedDIB, RoundTripsKeepPixels) {
  struct Case {
    TVXPixelFormat format;
    TVXPixelFormat readBack;
    int32_t width;
  };
  // The widths exercise row padding: 33 one-bit pixels take 5 bytes and are stored in 8, and one
  // 24-bit pixel takes 3 bytes and is stored in 4. vx32RGB and vx16g have no counterpart on the
  // way back and are read as vx24RGB.
  const Case cases[] = {{vx1g, vx1g, 9},       {vx1g, vx1g, 33},         {vx8p, vx8p, 5},
                        {vx8g, vx8g, 7},       {vx24RGB, vx24RGB, 3},    {vx24RGB, vx24RGB, 1},
                        {vx32RGB, vx24RGB, 6}, {vx16g, vx24RGB, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.format) + " width " + std::to_string(c.width));
    // The source is kept in a file, so CreateDIB is also tested on rows that do not live in
    // memory.
    auto b = makeBitmap(c.width, 4, c.format, vxFile);
    ASSERT_TRUE(b);
    const std::vector<uint8_t> dib = b->CreateDIB();
    ASSERT_FALSE(dib.empty());
    TVXBitmap back;
    back.SetLocation(vxMemory);
    ASSERT_TRUE(back.CopyFromDIB(dib));
    ASSERT_EQ(back.PixelFormat(), c.readBack);
    ASSERT_EQ(back.Width(), c.width);
    ASSERT_EQ(back.Height(), 4);
    // 16-bit grey loses depth when it returns as 24-bit colour, so for that case format and size
    // are checked but not the pixels.
    if (c.format == c.readBack || c.format == vx32RGB) {
      ASSERT_TRUE(testing::samePixels(back, *b));
    }
  }
}

TEST_F(PackedDIB, PlatformDrawingReadsOurDIB) {
  // The platform layer's own DIB drawing is the independent reader here.
  TVXBitmap image;
  ASSERT_TRUE(image.Allocate(3, 2, vx24RGB));
  // All 18 channel values differ, so swapped rows, columns or channels cannot go unnoticed.
  const TRGB colours[2][3] = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {{10, 11, 12}, {13, 14, 15}, {16, 17, 18}}};
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) image.SetPixels_vx24RGB(x, y, colours[y][x]);
  const std::vector<uint8_t> dib = image.CreateDIB();
  ASSERT_GE(dib.size(), 40u);
  BITMAPINFO info{};
  std::memcpy(&info.bmiHeader, dib.data(), 40);
  ASSERT_EQ(info.bmiHeader.biBitCount, 24);

  TBitmap platform;
  platform.SetPixelFormat(pf24bit);
  platform.SetSize(3, 2);
  // The pixels start right after the 40-byte header, because a 24-bit DIB written here has no
  // colour table.
  const int32_t rows = StretchDIBits(platform.Canvas()->Handle(), 0, 0, 3, 2, 0, 0, 3, 2, dib.data() + 40, &info,
                                     DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(rows, 2);
  for (int32_t y = 0; y < 2; ++y) {
    const auto* row = static_cast<const uint8_t*>(platform.ScanLine(y));
    for (int32_t x = 0; x < 3; ++x) {
      // The platform row stores blue first and red third.
      EXPECT_EQ(row[3 * x], colours[y][x].b) << x << "," << y;
      EXPECT_EQ(row[3 * x + 2], colours[y][x].r) << x << "," << y;
    }
  }
}

TEST_F(PackedDIB, RectanglesAreCutOrRefused) {
  auto b = makeBitmap(10, 8, vx24RGB);
  TVXBitmap part;
  part.SetLocation(vxMemory);
  // A bottom of 0 stands for the lower edge of the image: rows 3 to 7 give a height of 5, and
  // columns 2 to 6 a width of 5.
  ASSERT_TRUE(part.CopyFromDIB(b->CreateDIB(2, 3, 7, 0)));
  ASSERT_EQ(part.Width(), 5);
  ASSERT_EQ(part.Height(), 5);
  EXPECT_EQ(part.GetPixels(0, 0), b->GetPixels(2, 3));
  EXPECT_EQ(part.GetPixels(4, 4), b->GetPixels(6, 7));
  // A rectangle that passes an edge or has no width yields an empty vector instead of being
  // clipped. In turn: left below 0, right 11 on a width of 10, zero width, and bottom 9 on a
  // height of 8.
  for (const TRect r : {TRect{-1, 0, 3, 3}, TRect{0, 0, 11, 3}, TRect{4, 4, 4, 6}, TRect{0, 5, 3, 9}})
    EXPECT_TRUE(b->CreateDIB(r.Left, r.Top, r.Right, r.Bottom).empty()) << r.Left << "," << r.Right;
  TVXBitmap empty;
  EXPECT_TRUE(empty.CreateDIB().empty());
}

// A DIB built by hand, as other applications write them.
std::vector<uint8_t> foreignDib(int32_t w, int32_t h, uint16_t bits, uint32_t compression,
                                const std::vector<uint32_t>& tableOrMasks, const std::vector<uint8_t>& rows) {
  // The rows are appended exactly as given, so callers supply them already padded to four bytes
  // and in stored order, which is bottom row first unless h is negative.
  std::vector<uint8_t> dib(40);
  putLE32(dib, 0, 40);
  putLE32(dib, 4, static_cast<uint32_t>(w));
  putLE32(dib, 8, static_cast<uint32_t>(h));
  putLE16(dib, 12, 1);
  putLE16(dib, 14, bits);
  putLE32(dib, 16, compression);
  // The colour count is filled in just for formats with a table. The masks of a 16-bit or 32-bit
  // DIB follow the header without being counted.
  if (bits <= 8) putLE32(dib, 32, static_cast<uint32_t>(tableOrMasks.size()));
  for (uint32_t v : tableOrMasks) {
    dib.resize(dib.size() + 4);
    putLE32(dib, dib.size() - 4, v);
  }
  dib.insert(dib.end(), rows.begin(), rows.end());
  return dib;
}

TEST_F(PackedDIB, ForeignLayoutsAreRead) {
  struct Case {
    const char* name;
    std::vector<uint8_t> dib;
    TVXPixelFormat format;
    std::function<void(TVXBitmap&)> check;
  };
  // A negative height puts the first stored row on top. In the 4-bit row, 0x12 holds index 1 in
  // its high half and 2 in its low half. A one-bit image whose table is not black and white
  // becomes a palette image. The red mask of the 32-bit case covers the lowest byte, so the bytes
  // 10, 20, 30 read as red, green and blue.
  const Case cases[] = {
      {"top-down 24-bit", foreignDib(1, -2, 24, BI_RGB, {}, {1, 2, 3, 0, 4, 5, 6, 0}), vx24RGB,
       [](TVXBitmap& b) { EXPECT_EQ(b.GetPixels_vx24RGB(0, 0), (TRGB{1, 2, 3})); }},
      {"4-bit", foreignDib(3, 1, 4, BI_RGB, {0x000000, 0x0000FF, 0x00FF00}, {0x12, 0x00, 0, 0}), vx8p,
       [](TVXBitmap& b) {
         EXPECT_EQ(b.GetPixels_vx8(0, 0), 1);
         EXPECT_EQ(b.GetPixels_vx8(1, 0), 2);
         EXPECT_EQ(b.GetPixels(1, 0), (TRGB{0, 255, 0}));
       }},
      {"1-bit coloured", foreignDib(2, 1, 1, BI_RGB, {0x0000FF, 0xFF0000}, {0x40, 0, 0, 0}), vx8p,
       [](TVXBitmap& b) { EXPECT_EQ(b.GetPixels(1, 0), (TRGB{0, 0, 255})); }},
      {"16-bit 5-5-5", foreignDib(1, 1, 16, BI_RGB, {}, {0xFF, 0x7F, 0, 0}), vx24RGB,
       [](TVXBitmap& b) { EXPECT_EQ(b.GetPixels_vx24RGB(0, 0), (TRGB{248, 248, 248})); }},
      {"16-bit 5-6-5 fields", foreignDib(1, 1, 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, {0x00, 0xF8, 0, 0}),
       vx24RGB, [](TVXBitmap& b) { EXPECT_EQ(b.GetPixels_vx24RGB(0, 0), (TRGB{0, 0, 248})); }},
      {"32-bit fields", foreignDib(1, 1, 32, BI_BITFIELDS, {0x000000FF, 0x0000FF00, 0x00FF0000}, {10, 20, 30, 40}),
       vx32RGB, [](TVXBitmap& b) { EXPECT_EQ(b.GetPixels(0, 0), (TRGB{30, 20, 10})); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TVXBitmap b;
    b.SetLocation(vxMemory);
    // Stops the test when the DIB is refused, because check reads pixels of the image that would
    // have been loaded.
    ASSERT_TRUE(b.CopyFromDIB(c.dib));
    ASSERT_EQ(b.PixelFormat(), c.format);
    c.check(b);
  }
  // The header with its table in one block and the rows in another.
  auto source = makeBitmap(6, 3, vx8p);
  const std::vector<uint8_t> dib = source->CreateDIB();
  TVXBitmap split;
  split.SetLocation(vxMemory);
  // The header block is 40 bytes and a table of 256 entries; the six-pixel rows are padded to 8
  // bytes each.
  ASSERT_TRUE(split.CopyFromDIB(dib.data(), 40 + 1024, dib.data() + 40 + 1024, 8 * 3));
  EXPECT_EQ(split.GetPixels(5, 2), source->GetPixels(5, 2));
  // One byte less than the three rows need is enough for refusal.
  EXPECT_FALSE(split.CopyFromDIB(dib.data(), 40 + 1024, dib.data() + 40 + 1024, 8 * 3 - 1));
}

TEST_F(PackedDIB, HostileHeadersAreRefusedWithoutChange) {
  auto source = makeBitmap(4, 2, vx8g);
  const std::vector<uint8_t> valid = source->CreateDIB();  // 40 + 1024 + 2 x 4
  // Two 24-bit pixels take 6 bytes and are padded to 8, so two rows make 16.
  const std::vector<uint8_t> fields24 = foreignDib(2, 2, 24, BI_RGB, {}, std::vector<uint8_t>(16));
  // The three masks stand at offsets 40, 44 and 48, which the mask cases below overwrite or cut
  // off.
  const std::vector<uint8_t> fields16 = foreignDib(1, 1, 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, {0, 0, 0, 0});
  struct Case {
    const char* name;
    const std::vector<uint8_t>* base;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  // Each case makes one change to a valid DIB, so a refusal can be put down to that change. The
  // smallest height has no positive counterpart in 32 bits, an image size of 7 is one less than
  // the two rows of 4 need, and 300 colours would put a table of 1200 bytes past the end of the
  // data.
  const Case cases[] = {
      {"empty", &valid, [](auto& d) { d.clear(); }},
      {"shorter than a header", &valid, [](auto& d) { d.resize(39); }},
      {"core header", &valid, [](auto& d) { putLE32(d, 0, 12); }},
      {"odd header size", &valid, [](auto& d) { putLE32(d, 0, 41); }},
      {"header past the data", &fields24, [](auto& d) { putLE32(d, 0, 124); }},
      {"zero width", &valid, [](auto& d) { putLE32(d, 4, 0); }},
      {"negative width", &valid, [](auto& d) { putLE32(d, 4, 0xFFFFFFFF); }},
      {"zero height", &valid, [](auto& d) { putLE32(d, 8, 0); }},
      {"smallest height", &valid, [](auto& d) { putLE32(d, 8, 0x80000000); }},
      {"two planes", &valid, [](auto& d) { putLE16(d, 12, 2); }},
      {"no bits", &valid, [](auto& d) { putLE16(d, 14, 0); }},
      {"2 bits", &valid, [](auto& d) { putLE16(d, 14, 2); }},
      {"64 bits", &valid, [](auto& d) { putLE16(d, 14, 64); }},
      {"run-length", &valid, [](auto& d) { putLE32(d, 16, BI_RLE8); }},
      {"unknown compression", &valid, [](auto& d) { putLE32(d, 16, 9); }},
      {"fields on 24 bits", &fields24, [](auto& d) { putLE32(d, 16, BI_BITFIELDS); }},
      {"image size too small", &valid, [](auto& d) { putLE32(d, 20, 7); }},
      {"too many colours", &valid, [](auto& d) { putLE32(d, 32, 257); }},
      {"important past the table", &valid, [](auto& d) { putLE32(d, 36, 257); }},
      {"table past the data", &valid, [](auto& d) { d.resize(40 + 1000); }},
      {"rows end early", &valid, [](auto& d) { d.pop_back(); }},
      {"huge width", &valid, [](auto& d) { putLE32(d, 4, 0x7FFFFFFF); }},
      {"huge height", &valid, [](auto& d) { putLE32(d, 8, 0x7FFFFFFF); }},
      {"huge top-down height", &valid, [](auto& d) { putLE32(d, 8, 0x80000001); }},
      {"colours on 24 bits", &fields24, [](auto& d) { putLE32(d, 32, 300); }},
      {"overlapping masks", &fields16, [](auto& d) { putLE32(d, 44, 0xF800); }},
      {"zero mask", &fields16, [](auto& d) { putLE32(d, 48, 0); }},
      {"broken mask", &fields16, [](auto& d) { putLE32(d, 40, 0xF00F); }},
      {"mask past 16 bits", &fields16, [](auto& d) { putLE32(d, 40, 0x10000); }},
      {"masks cut off", &fields16, [](auto& d) { d.resize(48); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy is damaged, so the shared base stays valid for the cases after it.
    std::vector<uint8_t> dib = *c.base;
    c.damage(dib);
    // Size and format differ from the DIBs under test, so a header applied before the refusal
    // would show in the width, the format or the pixel.
    auto b = makeBitmap(3, 3, vx24RGB);
    const TRGB before = b->GetPixels(1, 1);
    EXPECT_FALSE(b->CopyFromDIB(dib));
    EXPECT_EQ(b->Width(), 3);
    EXPECT_EQ(b->PixelFormat(), vx24RGB);
    EXPECT_EQ(b->GetPixels(1, 1), before);
  }
  EXPECT_FALSE(VXCopyDIBToBitmap(nullptr, 100, *source, nullptr, 0));
}

TEST_F(PackedDIB, ClipboardRoundTripThroughThePlatformClipboard) {
  auto b = makeBitmap(6, 5, vx24RGB);
  ASSERT_TRUE(b->CopyToClipboard(true, false, 200, 200));
  EXPECT_TRUE(Clipboard()->HasFormat(CF_DIB));
  // The image is placed on the clipboard in two forms, the common CF_DIB and a raw format
  // registered by this code.
  EXPECT_TRUE(Clipboard()->HasFormat(rawClipboardFormat()));
  TVXBitmap pasted;
  pasted.SetLocation(vxMemory);
  ASSERT_TRUE(pasted.PasteFromClipboard());
  ASSERT_EQ(pasted.Width(), 6);
  ASSERT_EQ(pasted.PixelFormat(), vx24RGB);
  ASSERT_TRUE(testing::samePixels(pasted, *b));

  auto tiny = makeBitmap(1, 5, vx24RGB);
  // An image one pixel wide is refused, and the call reports it by its result.
  EXPECT_FALSE(tiny->CopyToClipboard(false, false, 96, 96));
  Clipboard()->Clear();
  EXPECT_FALSE(pasted.PasteFromClipboard());
  // A paste that finds nothing returns false and keeps the image pasted before.
  EXPECT_EQ(pasted.Width(), 6);
}

}  // namespace
}  // namespace varnexa

namespace varnexa {
namespace {

TEST(BitmapCopiesImageList, AddsA32BitImageCarryingTheAlpha) {
  TCustomImageList list;
  list.SetWidth(4);
  list.SetHeight(3);
  TVXBitmap image;
  ASSERT_TRUE(image.Allocate(4, 3, vx24RGB));
  // The fill's fourth value is 0 and the alpha channel is 0x80, so the check on the fourth byte
  // tells which of the two reached the list.
  image.Fill(TRGBA{0x99, 0x66, 0x33, 0});
  image.AlphaChannel()->Fill(0x80);
  image.AddToImageList(&list);
  ASSERT_EQ(list.Count(), 1);
  // Adding to the list converts the caller's own image to 32 bits; it does not stay vx24RGB.
  EXPECT_EQ(image.PixelFormat(), vx32RGB);

  TBitmap out;
  ASSERT_TRUE(list.GetBitmap(0, &out));
  EXPECT_EQ(out.PixelFormat(), pf32bit);
  EXPECT_EQ(out.Width(), 4);
  const auto* row = static_cast<const uint8_t*>(out.ScanLine(1));
  EXPECT_EQ(row[0], 0x99);  // blue
  EXPECT_EQ(row[1], 0x66);
  EXPECT_EQ(row[2], 0x33);
  EXPECT_EQ(row[3], 0x80) << "the alpha value travels in the fourth byte";
  // With one image in the list, index 1 is past the end, and this is reported by the result.
  EXPECT_FALSE(list.GetBitmap(1, &out));
}

}  // namespace
}  // namespace varnexa
