// Colour reduction and the pixel-format helpers.

#include <array>
#include <cstring>
#include <set>
#include <tuple>
#include <vector>

#include "procfront/colour_reduction.h"
#include "procfront/varnexaproc.h"
#include "procfront_fixture.h"

namespace varnexa::testing {
namespace {

// Checks how rows of different formats are read as RGB and how images are reduced to a few
// colours, either in place or into a palette image. Most reductions start from a synthetic
// gradient with far more colours than requested and are judged by counting the distinct colours
// left; small hand-made images cover cases with an exact answer. Sentinel values in the output
// buffers show where nothing may be written.
class ColourReduction : public ProcTest {};

// Reads through the vx24RGB accessor, so the image must have that format. Colours are stored as
// tuples because std::set needs an ordering.
std::set<std::tuple<uint8_t, uint8_t, uint8_t>> distinctColours(TVXBitmap& b) {
  std::set<std::tuple<uint8_t, uint8_t, uint8_t>> colours;
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) colours.insert(colourKey(b.GetPixels_vx24RGB(x, y)));
  return colours;
}

// No channel wraps (the maxima are 234, 232 and 204), and red and green together identify the
// position, so the 40 x 30 image has 1200 distinct colours.
std::unique_ptr<TVXBitmap> reductionPhoto() {
  auto b = makeImage(40, 30, vx24RGB);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x)
      b->SetPixels_vx24RGB(x, y, rgb(uint8_t(x * 6), uint8_t(y * 8), uint8_t((x + y) * 3)));
  return b;
}

TEST_F(ColourReduction, RowsReadAsRGB) {
  const TRGB sentinel = rgb(7, 7, 7);
  const TRGB white = rgb(255, 255, 255), black = rgb(0, 0, 0);
  // Ten one-bit pixels fill exactly 30 bytes: the first byte's entry, then
  // two pixels of the second byte's.
  auto bits = makeImage(10, 1, vx1g);
  static_cast<uint8_t*>(bits->ScanLine(0))[0] = 0b10110000;
  // Only the top two bits belong to the row, black then white. The other six are set, so reading
  // beyond the width would overwrite the sentinels with white.
  static_cast<uint8_t*>(bits->ScanLine(0))[1] = 0b01111111;
  std::vector<TRGB> buffer(12, sentinel);
  EXPECT_EQ(VXGetRowAsRGB(bits.get(), 0, buffer.data(), true), buffer.data());
  EXPECT_EQ(buffer, (std::vector<TRGB>{white, black, white, white, black, black, black, black, black, white,
                                        sentinel, sentinel}));

  struct Case {
    TVXPixelFormat format;
    uint16_t value;
    double black, white;
    uint8_t grey;
  };
  // A black and white value of 0 means no display range: vx8g passes through and vx16g gives its
  // high byte. With a range the sample is scaled and truncated: (128 - 100) / 100 x 255 = 71.4
  // gives 71, and (30000 - 20000) / 20000 x 255 = 127.5 gives 127.
  const Case cases[] = {
      {vx8g, 128, 0, 0, 128},
      {vx8g, 128, 100, 200, 71},
      {vx16g, 0x8012, 0, 0, 0x80},
      {vx16g, 30000, 20000, 40000, 127},
  };
  for (const Case& c : cases) {
    auto b = makeImage(1, 1, c.format);
    if (c.format == vx8g)
      b->SetPixels_vx8(0, 0, uint8_t(c.value));
    else
      b->SetPixels_vx16g(0, 0, c.value);
    b->SetBlackValue(c.black);
    b->SetWhiteValue(c.white);
    TRGB out = sentinel;
    VXGetRowAsRGB(b.get(), 0, &out, true);
    EXPECT_EQ(out, rgb(c.grey, c.grey, c.grey)) << c.value;
  }

  auto paletted = makeImage(1, 1, vx8p);
  paletted->SetPalette(3, rgb(1, 2, 250));
  paletted->SetPixels_vx8(0, 0, 3);
  TRGB out = sentinel;
  // The buffer is filled even though no copy was asked for, since a palette row has no RGB data to
  // point to.
  VXGetRowAsRGB(paletted.get(), 0, &out, false);
  EXPECT_EQ(out, rgb(1, 2, 250));

  // vx24RGB hands out its own row, copying it when asked.
  auto colour = makeImage(2, 1, vx24RGB);
  colour->SetPixels_vx24RGB(1, 0, rgb(9, 8, 7));
  std::array<TRGB, 2> copy{sentinel, sentinel};
  // Without the copy flag the buffer stays untouched, so callers must read through the returned
  // pointer and not through the buffer they passed in.
  EXPECT_EQ(VXGetRowAsRGB(colour.get(), 0, copy.data(), false), colour->ScanLine(0));
  EXPECT_EQ(copy[1], sentinel);
  VXGetRowAsRGB(colour.get(), 0, copy.data(), true);
  EXPECT_EQ(copy[1], rgb(9, 8, 7));

  // Other formats and rows outside the image leave the buffer alone.
  auto deep = makeImage(1, 1, vx48RGB);
  out = sentinel;
  EXPECT_EQ(VXGetRowAsRGB(deep.get(), 0, &out, true), &out);
  EXPECT_EQ(out, sentinel);
  // The image has one row, so row 5 is outside it; the call returns the buffer unchanged instead
  // of raising.
  EXPECT_EQ(VXGetRowAsRGB(colour.get(), 5, &out, true), &out);
  EXPECT_EQ(out, sentinel);
}

TEST_F(ColourReduction, ExpandOneBitAndSmallHelpers) {
  // Eleven pixels need a second, partly used byte, and pixel 10 lies in it.
  auto bits = makeImage(11, 2, vx1g);
  bits->Fill(0);
  bits->SetPixels_vx1g(0, 0, true);
  bits->SetPixels_vx1g(10, 1, true);
  TVXBitmap wide;
  TProgressRec progress{};
  std::vector<int32_t> reports;
  progress.fOnProgress = [&](TObject*, int32_t per) { reports.push_back(per); };
  VXExpand1BitTo24Bit(bits.get(), &wide, progress);
  ASSERT_EQ(wide.PixelFormat(), vx24RGB);
  ASSERT_EQ(wide.Width(), 11);
  EXPECT_EQ(wide.GetPixels_vx24RGB(0, 0), rgb(255, 255, 255));
  EXPECT_EQ(wide.GetPixels_vx24RGB(10, 0), rgb(0, 0, 0));
  EXPECT_EQ(wide.GetPixels_vx24RGB(10, 1), rgb(255, 255, 255));
  EXPECT_EQ(reports, (std::vector<int32_t>{40, 80}));  // trunc((y + 1) x 100 / 2.5)

  const std::vector<TRGB> palette{rgb(0, 0, 0), rgb(10, 20, 31), rgb(10, 21, 30)};
  // Entries 1 and 2 both differ from the colour by 1 in a single channel; the lower index wins the
  // tie.
  EXPECT_EQ(VXNearestPaletteColorAbs(palette, 3, rgb(10, 20, 30)), 1);
  // With no entries to search the result is index 0, so it does not prove that a match exists.
  EXPECT_EQ(VXNearestPaletteColorAbs(palette, 0, rgb(10, 20, 30)), 0);
  EXPECT_EQ(VXNearestPaletteColorAbs(palette, 99, rgb(10, 21, 30)), 2);  // held to the palette
  // Red is weighted by 21 in 100: 255 x 21 / 100 = 53.55, truncated to 53.
  EXPECT_EQ(VXRGBLuminance(rgb(255, 0, 0)), 53);
}

TEST_F(ColourReduction, ConvertToColourCounts) {
  TProgressRec progress{};
  // Below 3 colours: one bit, split at the average luminance.
  auto two = reductionPhoto();
  detail::convertToColors(*two, 2, vxThreshold, progress);
  EXPECT_EQ(two->PixelFormat(), vx1g);

  // 16 with error diffusion: a palette image with 16 entries in use.
  auto dithered = reductionPhoto();
  detail::convertToColors(*dithered, 16, vxDithering, progress);
  ASSERT_EQ(dithered->PixelFormat(), vx8p);
  // PaletteUsed limits which indices are meaningful, so the loop below checks that no pixel refers
  // to an entry beyond it.
  EXPECT_EQ(dithered->PaletteUsed(), 16);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) EXPECT_LT(dithered->GetPixels_vx8(x, y), 16);

  // 16 otherwise: still vx24RGB, at most 16 distinct colours.
  auto reduced = reductionPhoto();
  detail::convertToColors(*reduced, 16, vxOrdered, progress);
  ASSERT_EQ(reduced->PixelFormat(), vx24RGB);
  // The count is an upper limit; the reduction may end with fewer colours.
  EXPECT_LE(distinctColours(*reduced).size(), 16u);

  // 1025 and more: unchanged.
  auto many = reductionPhoto();
  // The conversion works in place, so the original colours must be collected first.
  const auto before = distinctColours(*many);
  detail::convertToColors(*many, 2000, vxOrdered, progress);
  EXPECT_EQ(distinctColours(*many), before);
}

TEST_F(ColourReduction, QuantizeInPlaceAndPaletteImage) {
  TProgressRec progress{};
  auto image = reductionPhoto();
  // The palette is an output: quantizeInPlace writes the colours it chose into these 8 entries.
  std::vector<TRGB> palette(8);
  detail::quantizeInPlace(*image, 8, palette, progress);
  std::set<std::tuple<uint8_t, uint8_t, uint8_t>> allowed;
  for (const TRGB& c : palette) allowed.insert(colourKey(c));
  // Each remaining colour must equal a palette entry exactly; a pixel that is merely close to one
  // fails.
  for (const auto& c : distinctColours(*image)) EXPECT_TRUE(allowed.count(c));

  // Two colours, two entries: the diffusion has no error to spread.
  auto flag = makeImage(4, 2, vx24RGB);
  for (int32_t x = 0; x < 4; ++x) {
    flag->SetPixels_vx24RGB(x, 0, rgb(200, 0, 0));
    flag->SetPixels_vx24RGB(x, 1, rgb(0, 0, 200));
  }
  TVXBitmap indexed;
  detail::reduceToPaletteImage(*flag, indexed, 2);
  ASSERT_EQ(indexed.PixelFormat(), vx8p);
  // The colour is looked up through the palette, so the test does not depend on which index each
  // colour received.
  EXPECT_EQ(indexed.GetPalette(indexed.GetPixels_vx8(3, 0)), rgb(200, 0, 0));
  EXPECT_EQ(indexed.GetPalette(indexed.GetPixels_vx8(0, 1)), rgb(0, 0, 200));

  std::vector<TRGB> learnt(4);
  // Four entries are requested though the image has two colours; asking for more than exist still
  // succeeds.
  EXPECT_TRUE(detail::calcImagePalette(*flag, learnt, 4));
  EXPECT_EQ(learnt[0], rgb(200, 0, 0));
  auto grey = makeImage(2, 2, vx8g);
  // A vx8g image is reported by a false result, not by an exception.
  EXPECT_FALSE(detail::calcImagePalette(*grey, learnt, 4));
  EXPECT_THROW(detail::quantizeInPlace(*flag, 300, {}, progress), EVXException);
}

}  // namespace
}  // namespace varnexa::testing
