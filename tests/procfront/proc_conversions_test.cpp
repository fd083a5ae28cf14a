// The component's conversion operations: bilevel and colour reduction,
// conversion to a pixel format, 1-bit expansion and palette computation,
// each run through the whole-image protocol.

#include <algorithm>
#include <array>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "procfront/bilevel.h"
#include "procfront/format_converter.h"
#include "procfront/proc_component.h"
#include "procfront_fixture.h"

namespace varnexa::testing {
namespace {

// Runs each conversion on a small in-memory image and then looks at what it left: pixel format,
// pixels, finish events and the newest undo step. A test binds a component to its image with
// undoingProc when the undo store matters, or with CreateFromBitmap when only the result does. The
// component works on that same image in place, so results are read from the test's own pointer.
// Where events are counted, they are attached before the conversion runs. Pixels are compared
// through scanlinePixels, which needs a vx24RGB image.
class ProcConversionsTest : public ProcTest {};

using Events = ProcEvents;

// A vx24RGB image whose every pixel differs from its neighbours.
std::unique_ptr<TVXBitmap> colourfulRamp(int32_t Width, int32_t Height) {
  // Red climbs from 0 to 255 across the columns and green down the rows, so both sizes must be at
  // least 2, or Width - 1 or Height - 1 would be a zero divisor. In an 8 x 8 image, pixel (3, 2)
  // gets red 109, green 72 and blue (111 + 182) & 0xFF = 37.
  auto image = makeImage(Width, Height, vx24RGB);
  for (int32_t y = 0; y < Height; ++y) {
    auto* row = static_cast<TRGB*>(image->ScanLine(y));
    for (int32_t x = 0; x < Width; ++x)
      row[x] = rgb(static_cast<uint8_t>(x * 255 / (Width - 1)), static_cast<uint8_t>(y * 255 / (Height - 1)),
                   static_cast<uint8_t>((x * 37 + y * 91) & 0xFF));
  }
  return image;
}

// Rows are read as TRGB whatever the image holds, so the format has to be vx24RGB by the time this
// is called.
std::vector<TRGB> scanlinePixels(TVXBitmap& Image) {
  std::vector<TRGB> out;
  for (int32_t y = 0; y < Image.Height(); ++y) {
    const auto* row = static_cast<const TRGB*>(Image.ScanLine(y));
    // Just Width pixels are taken from each row, which keeps alignment bytes at the row's end out
    // of the comparisons.
    out.insert(out.end(), row, row + Image.Width());
  }
  return out;
}


// One row of the bilevel table: op is the undo code that run must leave behind, and name labels a
// failure.
struct BilevelCase {
  const char* name;
  std::function<void(TVarnexaProc&)> run;
  int32_t op;
};

TEST_F(ProcConversionsTest, BilevelOperationsGiveOneBitAndRecordTheirStep) {
  // The four methods share one caption, so the undo code is what tells their steps apart.
  const std::vector<BilevelCase> cases = {
      {"ordered", [](TVarnexaProc& p) { p.ConvertToBWOrdered(); }, 32},
      {"threshold", [](TVarnexaProc& p) { p.ConvertToBWThreshold(128); }, 33},
      {"floyd", [](TVarnexaProc& p) { p.ConvertToBW_FloydSteinberg(); }, 30},
      {"local", [](TVarnexaProc& p) { p.ConvertToBWLocalThreshold(4, vxtMean, 0); }, 31},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh image, because the one before it has been turned into vx1g.
    auto image = colourfulRamp(12, 6);
    auto proc = undoingProc(*image);
    Events events;
    events.attach(*proc);
    c.run(*proc);
    EXPECT_EQ(image->PixelFormat(), vx1g);
    EXPECT_EQ(events.finishes, 1);
    const UndoInfo info = newestUndo(*proc);
    EXPECT_EQ(info.op, c.op);
    EXPECT_EQ(info.caption, "Monochrome");
  }
}

TEST_F(ProcConversionsTest, BilevelOfAnotherFormatConvertsFirst) {
  auto image = makeImage(8, 2, vx8g);
  // Full white has to stay white at every position of the dither pattern, so the expected rows do
  // not depend on that pattern.
  for (int32_t y = 0; y < 2; ++y) std::fill_n(static_cast<uint8_t*>(image->ScanLine(y)), 8, uint8_t{255});
  auto proc = TVarnexaProc::CreateFromBitmap(image.get());
  proc->ConvertToBWOrdered();
  EXPECT_EQ(image->PixelFormat(), vx1g);
  EXPECT_EQ(bitRows(*image), (std::vector<std::string>{"11111111", "11111111"}));
}

TEST_F(ProcConversionsTest, LocalThresholdWindowBelowTwoIsRefusedWithoutStep) {
  auto image = colourfulRamp(6, 6);
  auto proc = undoingProc(*image);
  // The window size of 1 is refused with an exception, and afterwards neither an undo step nor a
  // changed format may remain.
  EXPECT_THROW(proc->ConvertToBWLocalThreshold(1, vxtMedian, 0), EVXException);
  EXPECT_EQ(proc->UndoCount(), 0);
  EXPECT_EQ(image->PixelFormat(), vx24RGB);
}

TEST_F(ProcConversionsTest, TwoColoursByThresholdSplitAtTheAverage) {
  // Grays 0, 0, 0, 120: the average luminance is 30, so 120 is white though
  // it lies below the middle of the range.
  auto image = makeImage(4, 2, vx24RGB);
  const std::array<uint8_t, 4> grays{0, 0, 0, 120};
  for (int32_t y = 0; y < 2; ++y) {
    auto* row = static_cast<TRGB*>(image->ScanLine(y));
    for (int32_t x = 0; x < 4; ++x) row[x] = rgb(grays[x], grays[x], grays[x]);
  }
  auto proc = TVarnexaProc::CreateFromBitmap(image.get());
  // Two colours end in a one-bit image, unlike the 16-colour calls in the next test, which give
  // vx8p or stay vx24RGB.
  proc->ConvertTo(2, vxThreshold);
  ASSERT_EQ(image->PixelFormat(), vx1g);
  EXPECT_EQ(bitRows(*image), (std::vector<std::string>{"0001", "0001"}));
}

TEST_F(ProcConversionsTest, ColourCountsByMethod) {
  {
    SCOPED_TRACE("dithering gives a palette image");
    auto image = colourfulRamp(32, 32);
    auto proc = TVarnexaProc::CreateFromBitmap(image.get());
    proc->ConvertTo(16, vxDithering);
    EXPECT_EQ(image->PixelFormat(), vx8p);
    EXPECT_EQ(image->PaletteUsed(), 16);
  }
  {
    SCOPED_TRACE("ordered stays 24-bit with few colours");
    auto image = colourfulRamp(32, 32);
    auto proc = TVarnexaProc::CreateFromBitmap(image.get());
    proc->ConvertTo(16, vxOrdered);
    ASSERT_EQ(image->PixelFormat(), vx24RGB);
    // A 24-bit image has no palette to ask, so the colours are counted from the pixels. The 32 x
    // 32 ramp starts with 1024 different ones; the lower bound rules out a result that is one flat
    // colour.
    std::set<std::array<uint8_t, 3>> distinct;
    for (const TRGB& p : scanlinePixels(*image)) distinct.insert({p.r, p.g, p.b});
    EXPECT_LE(distinct.size(), 16U);
    EXPECT_GT(distinct.size(), 1U);
  }
}

TEST_F(ProcConversionsTest, TooManyColoursChangesNothingButRecordsTheStep) {
  auto image = colourfulRamp(8, 8);
  const auto before = scanlinePixels(*image);
  auto proc = undoingProc(*image);
  Events events;
  events.attach(*proc);
  // A count that is not carried out still goes through the whole protocol: one undo step, with the
  // requested number in its caption, and one finish event. A zero count given to ConvertToPalette
  // stops earlier and leaves neither.
  proc->ConvertTo(2000, vxOrdered);
  EXPECT_EQ(image->PixelFormat(), vx24RGB);
  EXPECT_EQ(scanlinePixels(*image), before);
  ASSERT_EQ(proc->UndoCount(), 1);
  const UndoInfo info = newestUndo(*proc);
  EXPECT_EQ(info.op, 26);
  EXPECT_EQ(info.caption, "Convert to 2000 colors");
  EXPECT_EQ(events.finishes, 1);
}

TEST_F(ProcConversionsTest, CheckOnlyLeavesImageAndStoreAlone) {
  auto image = colourfulRamp(8, 8);
  const auto before = scanlinePixels(*image);
  auto proc = undoingProc(*image);
  // With the last argument true the call only answers whether the conversion can be done. It
  // returns true here although nothing is converted.
  EXPECT_TRUE(proc->ConvertTo(vx8p, vxptFixedWebPalette, vxdtErrorDiffusion, true));
  EXPECT_EQ(image->PixelFormat(), vx24RGB);
  EXPECT_EQ(scanlinePixels(*image), before);
  EXPECT_EQ(proc->UndoCount(), 0);
}

TEST_F(ProcConversionsTest, ConversionToFormatRecordsItsCode) {
  {
    SCOPED_TRACE("palette type");
    auto image = colourfulRamp(8, 8);
    auto proc = undoingProc(*image);
    EXPECT_TRUE(proc->ConvertTo(vx8p, vxptFixedWebPalette, vxdtSolid, false));
    EXPECT_EQ(image->PixelFormat(), vx8p);
    // The web palette has 6 levels for each of the three channels, 6 x 6 x 6 = 216 entries.
    EXPECT_EQ(image->PaletteUsed(), 216);
    const UndoInfo info = newestUndo(*proc);
    EXPECT_EQ(info.op, 27);
    EXPECT_EQ(info.caption, VXGetMsgWord(VXMsg_CONVERTTO));
  }
  {
    SCOPED_TRACE("given palette");
    auto image = uniformRGB(4, 4, rgb(250, 240, 245));
    auto proc = undoingProc(*image);
    // The image colour (250, 240, 245) is only 5, 15 and 10 levels away from white, so without
    // dithering its pixels must take index 1. This overload also records its own code, 29 instead
    // of 27.
    const std::vector<TRGB> palette{rgb(0, 0, 0), rgb(255, 255, 255)};
    EXPECT_TRUE(proc->ConvertTo(vx8p, palette, vxdtSolid, false));
    ASSERT_EQ(image->PixelFormat(), vx8p);
    EXPECT_EQ(image->GetPalette(1), rgb(255, 255, 255));
    EXPECT_EQ(static_cast<const uint8_t*>(image->ScanLine(0))[0], 1);
    EXPECT_EQ(newestUndo(*proc).op, 29);
  }
}

TEST_F(ProcConversionsTest, PaletteOfTwoIsBlackThenWhite) {
  auto image = colourfulRamp(8, 8);
  auto proc = undoingProc(*image);
  // The palette is filled by the call. It starts with a gray that is neither black nor white, so
  // the comparison below proves that both entries were written.
  std::vector<TRGB> palette(2, rgb(7, 7, 7));
  proc->ConvertToPalette(2, palette, vxOrdered);
  EXPECT_EQ(image->PixelFormat(), vx1g);
  EXPECT_EQ(palette, (std::vector<TRGB>{rgb(0, 0, 0), rgb(255, 255, 255)}));
  EXPECT_EQ(newestUndo(*proc).op, 35);
}

TEST_F(ProcConversionsTest, PaletteReductionFillsThePaletteWithTheImageColours) {
  auto image = colourfulRamp(16, 16);
  auto proc = TVarnexaProc::CreateFromBitmap(image.get());
  // The starting colour is a filler: if the palette were left as it is, the ramp's pixels would
  // not be found in it.
  std::vector<TRGB> palette(8, rgb(1, 2, 3));
  proc->ConvertToPalette(8, palette, vxDithering);
  ASSERT_EQ(image->PixelFormat(), vx24RGB);
  // The entries go into a set so that each pixel can be looked up by value; repeated palette
  // entries do no harm.
  const std::set<std::array<uint8_t, 3>> entries = [&] {
    std::set<std::array<uint8_t, 3>> out;
    for (const TRGB& p : palette) out.insert({p.r, p.g, p.b});
    return out;
  }();
  for (const TRGB& p : scanlinePixels(*image)) EXPECT_TRUE(entries.contains({p.r, p.g, p.b}));
}

TEST_F(ProcConversionsTest, PaletteOfZeroColoursDoesNothingAtAll) {
  auto image = colourfulRamp(8, 8);
  auto proc = undoingProc(*image);
  Events events;
  events.attach(*proc);
  std::vector<TRGB> palette(2, rgb(7, 7, 7));
  // Zero colours end the call before the protocol begins, so there is no finish event, no undo
  // step, and the palette keeps its filler.
  proc->ConvertToPalette(0, palette, vxOrdered);
  EXPECT_EQ(events.finishes, 0);
  EXPECT_EQ(proc->UndoCount(), 0);
  EXPECT_EQ(palette[0], rgb(7, 7, 7));
}

TEST_F(ProcConversionsTest, ExpansionRunsOnlyOnOneBitImages) {
  {
    SCOPED_TRACE("24-bit image: nothing");
    auto image = colourfulRamp(8, 8);
    auto proc = undoingProc(*image);
    Events events;
    events.attach(*proc);
    proc->ConvertTo24Bit();
    EXPECT_EQ(image->PixelFormat(), vx24RGB);
    EXPECT_EQ(events.finishes, 0);
    EXPECT_EQ(proc->UndoCount(), 0);
  }
  {
    SCOPED_TRACE("one-bit image");
    // Ten pixels need a second byte per row, so the expansion has to cross a byte boundary. The
    // highest bit is the leftmost pixel: pixel 9 is the second bit of byte 1, which is 0x40.
    auto image = makeImage(10, 2, vx1g);
    for (int32_t y = 0; y < 2; ++y) {
      auto* row = static_cast<uint8_t*>(image->ScanLine(y));
      row[0] = 0xA0;  // white, black, white, then black
      row[1] = 0x40;  // pixel 9 white
    }
    auto proc = undoingProc(*image);
    Events events;
    events.attach(*proc);
    proc->ConvertTo24Bit();
    ASSERT_EQ(image->PixelFormat(), vx24RGB);
    const auto* row = static_cast<const TRGB*>(image->ScanLine(1));
    const TRGB white = rgb(255, 255, 255);
    const TRGB black = rgb(0, 0, 0);
    EXPECT_EQ(row[0], white);
    EXPECT_EQ(row[1], black);
    EXPECT_EQ(row[2], white);
    EXPECT_EQ(row[8], black);
    EXPECT_EQ(row[9], white);
    EXPECT_EQ(events.finishes, 1);
    EXPECT_EQ(newestUndo(*proc).op, 28);
  }
}

TEST_F(ProcConversionsTest, UndoRestoresTheImageBeforeAConversion) {
  // Each case leaves vx24RGB, for vx8p, vx8g and vx1g in turn, so undo has to bring back the
  // format as well as the pixels.
  const std::vector<std::pair<const char*, std::function<void(TVarnexaProc&)>>> cases = {
      {"colours", [](TVarnexaProc& p) { p.ConvertTo(16, vxDithering); }},
      {"format", [](TVarnexaProc& p) { (void)p.ConvertTo(vx8g, vxptFixedGray16, vxdtSolid, false); }},
      {"bilevel", [](TVarnexaProc& p) { p.ConvertToBW_FloydSteinberg(); }},
  };
  for (const auto& [name, run] : cases) {
    SCOPED_TRACE(name);
    auto image = colourfulRamp(12, 10);
    const auto before = scanlinePixels(*image);
    auto proc = undoingProc(*image);
    run(*proc);
    // Without this check a conversion that did nothing would pass, since the image would equal its
    // old pixels anyway.
    ASSERT_NE(image->PixelFormat(), vx24RGB);
    proc->Undo(false);
    ASSERT_EQ(image->PixelFormat(), vx24RGB);
    EXPECT_EQ(scanlinePixels(*image), before);
  }
}

TEST_F(ProcConversionsTest, ImagePaletteHoldsTheImageColours) {
  auto image = uniformRGB(4, 4, rgb(10, 20, 30));
  // One pixel out of 16 differs, and even so rare a colour must get one of the two entries. The
  // order of the entries is left open, hence the searches below.
  static_cast<TRGB*>(image->ScanLine(3))[3] = rgb(200, 100, 50);
  auto proc = undoingProc(*image);
  Events events;
  events.attach(*proc);
  std::vector<TRGB> palette(2);
  ASSERT_TRUE(proc->CalcImagePalette(palette, 2));
  EXPECT_TRUE(std::find(palette.begin(), palette.end(), rgb(10, 20, 30)) != palette.end());
  EXPECT_TRUE(std::find(palette.begin(), palette.end(), rgb(200, 100, 50)) != palette.end());
  // Computing a palette only reads the image, so it reports no finished work and saves no step.
  EXPECT_EQ(events.finishes, 0);
  EXPECT_EQ(proc->UndoCount(), 0);
  // The caller has to size the palette beforehand; an empty one makes the call return false.
  std::vector<TRGB> none;
  EXPECT_FALSE(proc->CalcImagePalette(none, 2));
}

}  // namespace
}  // namespace varnexa::testing
