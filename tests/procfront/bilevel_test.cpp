// Bilevel conversion: ordered dither, thresholds, error diffusion, local
// threshold, the luminance histogram and the two-colour reduction.

#include <cstring>
#include <string>
#include <vector>

#include "foundation/vxsettings.h"
#include "procfront/bilevel.h"
#include "procfront_fixture.h"

namespace varnexa::testing {
namespace {

class Bilevel : public ProcTest {};

TProgressRec noProgress() { return TProgressRec{}; }

// A vx24RGB image from grey levels, one string row of levels per image row.
std::unique_ptr<TVXBitmap> greyImage(const std::vector<std::vector<uint8_t>>& Rows) {
  auto b = makeImage(static_cast<int32_t>(Rows[0].size()), static_cast<int32_t>(Rows.size()), vx24RGB);
  for (size_t y = 0; y < Rows.size(); ++y)
    for (size_t x = 0; x < Rows[y].size(); ++x)
      b->SetPixels_vx24RGB(int32_t(x), int32_t(y), rgb(Rows[y][x], Rows[y][x], Rows[y][x]));
  return b;
}

// Levels hand-picked against the matrix: pixel (x, y) has level L >> 2 and
// is white when that exceeds M[x][y] (x picks the printed row).
TEST_F(Bilevel, OrderedDitherMatchesAHandComputedCase) {
  // Row y of the image uses grey 4 x (y x 8 + 1): levels 1, 9, 17, ... 57.
  std::vector<std::vector<uint8_t>> rows;
  for (int y = 0; y < 8; ++y) rows.emplace_back(8, static_cast<uint8_t>(4 * (y * 8 + 1)));
  auto b = greyImage(rows);
  // Column y of the printed matrix against level y x 8 + 1:
  //   y=0: 0 48 12 60 3 51 15 63 vs 1  -> 1 0 0 0 0 0 0 0
  //   y=1: 32 16 44 28 35 19 47 31 vs 9 -> 0 0 0 0 0 0 0 0
  //   y=2: 8 56 4 52 11 59 7 55 vs 17   -> 1 0 1 0 1 0 1 0
  //   y=3: 40 24 36 20 43 27 39 23 vs 25 -> 0 1 0 1 0 0 0 1
  //   y=4: 2 50 14 62 1 49 13 61 vs 33  -> 1 0 1 0 1 0 1 0
  //   y=5: 34 18 46 30 33 17 45 29 vs 41 -> 1 1 0 1 1 1 0 1
  //   y=6: 10 58 6 54 9 57 5 53 vs 49   -> 1 0 1 0 1 0 1 0
  //   y=7: 42 26 38 22 41 25 37 21 vs 57 -> 1 1 1 1 1 1 1 1
  const std::vector<std::string> expected{"10000000", "00000000", "10101010", "01010001",
                                          "10101010", "11011101", "10101010", "11111111"};
  TProgressRec progress = noProgress();
  std::vector<int32_t> reports;
  progress.fOnProgress = [&](TObject*, int32_t per) { reports.push_back(per); };
  VXConvertToBWOrdered(b.get(), progress);
  ASSERT_EQ(b->PixelFormat(), vx1g);
  EXPECT_EQ(bitRows(*b), expected);
  // trunc((y + 1) x 100 / 8.5)
  EXPECT_EQ(reports, (std::vector<int32_t>{11, 23, 35, 47, 58, 70, 82, 94}));
}

TEST_F(Bilevel, OrderedDitherEdgeLevels) {
  TProgressRec progress = noProgress();
  // Near-white is white in every cell, black is black in every cell.
  auto nearWhite = uniformRGB(8, 8, rgb(251, 251, 251));
  VXConvertToBWOrdered(nearWhite.get(), progress);
  for (const std::string& row : bitRows(*nearWhite)) EXPECT_EQ(row, "11111111");
  auto black = uniformRGB(8, 8, rgb(0, 0, 0));
  VXConvertToBWOrdered(black.get(), progress);
  for (const std::string& row : bitRows(*black)) EXPECT_EQ(row, "00000000");
  // 250 in one channel is not near-white: level 62 misses cell 63 only.
  auto almost = uniformRGB(8, 8, rgb(255, 250, 255));
  VXConvertToBWOrdered(almost.get(), progress);
  EXPECT_EQ(bitRows(*almost)[0], "11111110");  // M[7][0] = 63
  // Other formats are left alone.
  auto grey = makeImage(4, 4, vx8g);
  VXConvertToBWOrdered(grey.get(), progress);
  EXPECT_EQ(grey->PixelFormat(), vx8g);
}

TEST_F(Bilevel, GlobalThresholds) {
  TProgressRec progress = noProgress();
  struct Case {
    const char* what;
    std::vector<uint8_t> levels;
    int32_t threshold;
    std::string expected;
  };
  const std::vector<Case> cases{
      {"fixed: level 128 is white", {127, 128, 129, 0}, 128, "0110"},
      {"average of 0, 0, 200, 200 is 100", {0, 0, 200, 200}, -1, "0011"},
      {"max entropy, one tone: all white", {90, 90, 90, 90}, -2, "1111"},
      // Every candidate scores 0 on two pure tones; the split still falls
      // between them instead of leaving the image all white.
      {"max entropy, two tones", {30, 200, 30, 200}, -2, "0101"},
      {"max entropy, two clusters", {10, 12, 14, 200, 205, 210}, -2, "000111"},
  };
  for (const Case& c : cases) {
    auto b = greyImage({c.levels});
    VXConvertToBWThreshold(b.get(), c.threshold, progress);
    ASSERT_EQ(b->PixelFormat(), vx1g) << c.what;
    EXPECT_EQ(bitRows(*b)[0], c.expected) << c.what;
  }
  // The threshold reads every format, and keeps the alpha channel.
  auto deep = makeImage(2, 1, vx48RGB);
  deep->SetPixels_vx48RGB(0, 0, TRGB48{0x7FFF, 0x7FFF, 0x7FFF});
  deep->SetPixels_vx48RGB(1, 0, TRGB48{0x8000, 0x8000, 0x8000});
  deep->SetAlpha(1, 0, 9);
  VXConvertToBWThreshold(deep.get(), 128, progress);
  EXPECT_EQ(bitRows(*deep)[0], "01");
  EXPECT_EQ(deep->GetAlpha(1, 0), 9);

  // A destination of another size or format is refused.
  auto src = greyImage({{1, 2}});
  auto wrong = makeImage(3, 1, vx1g);
  EXPECT_THROW(VXThresholdTo1Bit(src.get(), wrong.get(), 128, progress), EVXException);
  auto grey = makeImage(2, 1, vx8g);
  EXPECT_THROW(VXThresholdTo1Bit(src.get(), grey.get(), 128, progress), EVXException);
}

TEST_F(Bilevel, FloydSteinbergDiffusesTheError) {
  std::vector<int32_t> reports;
  auto grey = uniformRGB(6, 3, rgb(128, 128, 128));
  VXConvertToBWFloydSteinberg(grey.get(), nullptr, [&](TObject*, int32_t per) { reports.push_back(per); });
  ASSERT_EQ(grey->PixelFormat(), vx1g);
  const auto rows = bitRows(*grey);
  // 128 rounds to white first; its error (-127) pushes the next one black.
  EXPECT_EQ(rows[0].substr(0, 2), "10");
  // Half grey comes out close to half white.
  int white = 0;
  for (const auto& r : rows)
    for (char c : r) white += c == '1';
  EXPECT_NEAR(white, 9, 1);
  // trunc(y x 100 / 3) after row y: never 100 from the routine itself.
  EXPECT_EQ(reports, (std::vector<int32_t>{0, 33, 66}));

  auto black = uniformRGB(5, 2, rgb(0, 0, 0));
  VXConvertToBWFloydSteinberg(black.get(), nullptr, nullptr);
  for (const auto& r : bitRows(*black)) EXPECT_EQ(r, "00000");
}

TEST_F(Bilevel, LocalThresholdModes) {
  // A step from 40 to 200 over two rows; Offset lowers the threshold.
  auto image = [] { return greyImage({{40, 40, 60, 200, 200, 220}, {40, 40, 60, 200, 200, 220}}); };
  struct Case {
    TVXThreshMode mode;
    int32_t win, offset;
    std::string row0;
  };
  // Window of pixel x with WinSize 4 (h = 2): columns x-1 .. x+2, rows 0..1.
  const Case cases[] = {
      {vxtMean, 4, 0, "000101"},        // window means 46, 85, 125, 170, 206, 210
      {vxtMedian, 4, 0, "100111"},      // medians 40, 60, 200, 200, 200, 220
      {vxtMeanMinMax, 4, 0, "000101"},  // (max + min) div 2: 50, 120, 120, 140, 210, 210
      {vxtMean, 4, 100, "111111"},
  };
  for (const Case& c : cases) {
    auto src = image();
    auto dst = std::make_unique<TVXBitmap>();
    VXConvertToBWLocalThreshold(src.get(), dst.get(), c.win, nullptr, nullptr, c.offset, c.mode);
    ASSERT_EQ(dst->PixelFormat(), vx1g) << int(c.mode);
    EXPECT_EQ(bitRows(*dst)[0], c.row0) << int(c.mode) << " offset " << c.offset;
  }
  // In place: Source and Dest the same bitmap.
  auto same = image();
  VXConvertToBWLocalThreshold(same.get(), same.get(), 4, nullptr, nullptr, 0, vxtMean);
  EXPECT_EQ(bitRows(*same)[1], "000101");
}

TEST_F(Bilevel, LocalThresholdRefusesAWindowBelowTwo) {
  for (int32_t win : {-1, 0, 1}) {
    auto src = greyImage({{1, 2, 3}});
    TVXBitmap dst;
    EXPECT_THROW(VXConvertToBWLocalThreshold(src.get(), &dst, win, nullptr, nullptr, 0, vxtMean), EVXException)
        << win;
    EXPECT_EQ(src->PixelFormat(), vx24RGB);
  }
}

TEST_F(Bilevel, LuminanceHistogram) {
  // vx1g of 13 x 3 (padding bits set in the last byte must not count).
  auto bits = makeImage(13, 3, vx1g);
  for (int y = 0; y < 3; ++y) std::memset(bits->ScanLine(y), 0xFF, static_cast<size_t>(bits->RowLen()));
  bits->SetPixels_vx1g(0, 0, false);
  bits->SetPixels_vx1g(12, 2, false);
  LuminanceHistogram hist;
  VXCalcLuminanceHistogram(bits.get(), hist);
  EXPECT_EQ(hist[1], 37);
  EXPECT_EQ(hist[0], 2);
  for (int i = 2; i < 256; ++i) EXPECT_EQ(hist[i], 0);

  auto colour = greyImage({{10, 10, 200}});
  colour->SetPixels_vx24RGB(1, 0, rgb(255, 0, 0));  // luminance 53
  VXCalcLuminanceHistogram(colour.get(), hist);
  EXPECT_EQ(hist[10], 1);
  EXPECT_EQ(hist[53], 1);
  EXPECT_EQ(hist[200], 1);

  auto wide = makeImage(2, 1, vx16g);
  wide->SetPixels_vx16g(0, 0, 0x12FF);
  wide->SetPixels_vx16g(1, 0, 0x1200);
  VXCalcLuminanceHistogram(wide.get(), hist);
  EXPECT_EQ(hist[0x12], 2);
}

TEST_F(Bilevel, TwoColourReduction) {
  TRGB c0, c1;
  // White met first: black still gets the clear bits.
  auto bw = greyImage({{255, 0, 0, 255}});
  auto result = VXTwoColorTo1Bit(bw.get(), c0, c1);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(c0, rgb(0, 0, 0));
  EXPECT_EQ(c1, rgb(255, 255, 255));
  EXPECT_EQ(bitRows(*result)[0], "1001");

  // Equal brightness: the first colour met stays Color0.
  VXGetGlobalSettings()->RedToGrayCoef = 50;
  VXGetGlobalSettings()->GreenToGrayCoef = 50;
  VXGetGlobalSettings()->BlueToGrayCoef = 0;
  auto even = makeImage(2, 1, vx24RGB);
  even->SetPixels_vx24RGB(0, 0, rgb(200, 0, 0));
  even->SetPixels_vx24RGB(1, 0, rgb(0, 200, 0));
  result = VXTwoColorTo1Bit(even.get(), c0, c1);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(c0, rgb(200, 0, 0));
  EXPECT_EQ(bitRows(*result)[0], "01");

  auto one = greyImage({{7, 7}});
  EXPECT_EQ(VXTwoColorTo1Bit(one.get(), c0, c1), nullptr);
  auto three = greyImage({{1, 2, 3}});
  EXPECT_EQ(VXTwoColorTo1Bit(three.get(), c0, c1), nullptr);
}

}  // namespace
}  // namespace varnexa::testing
