// The analysis operations of the processing component: results worked out
// by hand or by ImageMagick's compare, the selection they measure, their
// "nothing" results and the end-of-work reports.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "procfront/proc_component.h"
#include "tests/procfront/fake_viewer.h"
#include "tests/procfront/procfront_fixture.h"
#include "tests/support/files.h"
#include "tests/support/tools.h"

namespace varnexa::testing {
namespace {

// Measures small images whose results can be worked out by hand, and checks the error metrics
// against ImageMagick. Most tests build a StatisticsRun, which holds an image, a component over it
// and an event counter. The viewer tests attach a FakeViewer instead, so image and selection come
// from the view. After the calls the finish counter tells a measurement that ran from one that had
// nothing to work on. Outputs are often filled with marker values first, so that an untouched
// output can be told from a written one.
class ProcStatisticsTest : public ProcTest {};

// Image and a component over it that counts its end-of-work reports.
struct StatisticsRun {
  // The component gets only a raw pointer, so image is declared before proc and therefore outlives
  // it. attach() stores the address of events in the handlers, so a run has to stay where it was
  // built.
  explicit StatisticsRun(std::unique_ptr<TVXBitmap> Image) : image(std::move(Image)) {
    proc = TVarnexaProc::CreateFromBitmap(image.get());
    events.attach(*proc);
  }
  std::unique_ptr<TVXBitmap> image;
  std::unique_ptr<TVarnexaProc> proc;
  ProcEvents events;
};

// Builds a binary P6 file: for 31 x 17 pixels, a 13-byte header and then 1581 sample bytes.
// Channels are written by name because TRGB holds blue first, while PPM wants red first.
std::string statisticsPpm(TVXBitmap& B) {
  std::string out = "P6\n" + std::to_string(B.Width()) + " " + std::to_string(B.Height()) + "\n255\n";
  for (int32_t y = 0; y < B.Height(); ++y)
    for (int32_t x = 0; x < B.Width(); ++x) {
      const TRGB c = B.GetPixels(x, y);
      // Appending a list of chars keeps zero samples, which a C string would end at.
      out += {static_cast<char>(c.r), static_cast<char>(c.g), static_cast<char>(c.b)};
    }
  return out;
}

// ImageMagick's compare with Metric: the normalised value in brackets (the
// plain value for PSNR, which it prints alone).
double statisticsCompare(const std::string& A, const std::string& B, const std::string& Metric) {
  std::string compare = imageMagickConvert();
  // rfind picks the last "convert", so a folder of that name earlier in the path stays as it is. A
  // path without the word makes replace throw std::out_of_range.
  compare.replace(compare.rfind("convert"), 7, "compare");
  std::string out;
  runProgram({compare, "-metric", Metric, A, B, "null:"}, &out);  // exits 1 when they differ
  const auto open = out.find('(');
  // From "655.35 (0.01)" this reads 0.01, as stod stops at the closing bracket. Text without a
  // number makes it throw.
  return std::stod(open == std::string::npos ? out : out.substr(open + 1));
}

TEST_F(ProcStatisticsTest, HistogramOfTheViewersSelection) {
  auto picture = uniformRGB(6, 4, rgb(10, 20, 30));
  picture->SetPixels_vx24RGB(2, 1, rgb(200, 20, 30));
  FakeViewer view(std::move(picture));
  // Two of the 24 pixels are selected, one of them the changed one. Without the mask the red
  // counter at 10 would be 23 instead of 1.
  view.Mask->SetPixel(2, 1, 255);
  view.Mask->SetPixel(3, 1, 255);
  view.Mask->SyncRect();
  TVarnexaProc proc(nullptr);
  ProcEvents events;
  events.attach(proc);
  proc.SetAttachedVarnexa(&view);
  TVXHistogram hist = proc.GetHistogram({vxhcRed, vxhcBlue});
  ASSERT_EQ(hist.size(), 256u);
  EXPECT_EQ(hist[200].R, 1u);
  EXPECT_EQ(hist[10].R, 1u);
  EXPECT_EQ(hist[30].B, 2u);
  // Both selected pixels have green 20, but green was not asked for, so its counter stays 0.
  EXPECT_EQ(hist[20].G, 0u);
  // A caller's buffer may be longer than the 256 levels.
  std::vector<THistogramItem> buffer(300);
  proc.GetHistogram(buffer, {vxhcGreen});
  EXPECT_EQ(buffer[20].G, 2u);
  EXPECT_EQ(events.finishes, 0) << "the histogram ends no work";
  proc.SetAttachedVarnexa(nullptr);

  // A format the check refuses gives an empty table.
  StatisticsRun bits(makeImage(8, 2, vx1g));
  bits.proc->SetAutoConvertFormat(false);
  EXPECT_TRUE(bits.proc->GetHistogram({vxhcGray}).empty());
}

TEST_F(ProcStatisticsTest, AverageDeviationAndColourCounts) {
  auto picture = uniformRGB(2, 1, rgb(0, 0, 0));
  picture->SetPixels_vx24RGB(1, 0, rgb(30, 20, 10));
  StatisticsRun run(std::move(picture));
  // Means (15, 10, 5); each channel's deviation equals its mean.
  EXPECT_EQ(run.proc->CalcAverageRGB(0), rgb(15, 10, 5));
  // The deviation divides by the pixel count: red gives sqrt((15² + 15²) / 2) = 15, green 10 and
  // blue 5, and the mean of the three is 10.
  EXPECT_DOUBLE_EQ(run.proc->CalcStdDev(), 10.0);
  EXPECT_EQ(run.proc->CalcImageNumColors(), 2);
  EXPECT_EQ(run.events.finishes, 3);

  // A 3-pixel-wide selection samples its 3 columns.
  StatisticsRun wide(uniformRGB(9, 9, rgb(0, 0, 0)));
  for (int32_t y = 0; y < 9; ++y) wide.image->SetPixels_vx24RGB(4, y, rgb(90, 90, 90));
  wide.proc->SetSelected(true);
  // The right edge is exclusive: columns 3, 4 and 5 hold 0, 90 and 0, mean 30. The whole width
  // would give 90 / 9 = 10.
  wide.proc->SetSelectedRect(TRect{3, 0, 6, 9});
  EXPECT_EQ(wide.proc->CalcAverageRGB(100), rgb(30, 30, 30));

  // One bit per pixel: one or two colours.
  StatisticsRun bits(makeImage(10, 3, vx1g));
  // makeImage leaves the contents as allocated, so every pixel is set before counting.
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 10; ++x) bits.image->SetPixels_vx1g(x, y, false);
  EXPECT_EQ(bits.proc->CalcImageNumColors(), 1);
  // The last pixel lies in the partly used second byte of the last row, so a count that stops at
  // whole bytes would miss it.
  bits.image->SetPixels_vx1g(9, 2, true);
  EXPECT_EQ(bits.proc->CalcImageNumColors(), 2);
}

TEST_F(ProcStatisticsTest, DominantColourByFormat) {
  StatisticsRun bits(makeImage(4, 2, vx1g));
  for (int32_t x = 0; x < 4; ++x) {
    bits.image->SetPixels_vx1g(x, 0, true);
    bits.image->SetPixels_vx1g(x, 1, false);
  }
  TRGB colour{1, 2, 3};
  EXPECT_DOUBLE_EQ(bits.proc->GetDominantColor(colour), 50.0);
  EXPECT_EQ(colour, rgb(255, 255, 255)) << "a tie goes to white";
  // Now 5 of the 8 pixels are black: 62.5 percent.
  bits.image->SetPixels_vx1g(0, 0, false);
  EXPECT_DOUBLE_EQ(bits.proc->GetDominantColor(colour), 62.5);
  EXPECT_EQ(colour, rgb(0, 0, 0));

  StatisticsRun grey(makeImage(4, 2, vx8g));
  colour = TRGB{1, 2, 3};
  // An 8-bit grey image gives -1 and leaves the caller's colour alone, yet still reports its end
  // of work. The empty bitmap below gives -1 with no report.
  EXPECT_EQ(grey.proc->GetDominantColor(colour), -1);
  EXPECT_EQ(colour, (TRGB{1, 2, 3}));
  EXPECT_EQ(grey.events.finishes, 1) << "measured, if with no result";

  StatisticsRun empty(std::make_unique<TVXBitmap>());
  EXPECT_EQ(empty.proc->GetDominantColor(colour), -1);
  EXPECT_EQ(empty.events.finishes, 0);
}

TEST_F(ProcStatisticsTest, ImageEqualityAgreesWithImageMagickCompare) {
  // Channels that all differ alike, with no clipping, so ImageMagick's
  // metrics over all channels equal each channel's.
  auto first = makeImage(31, 17, vx24RGB);
  auto second = makeImage(31, 17, vx24RGB);
  uint32_t s = 5;
  for (int32_t y = 0; y < 17; ++y)
    for (int32_t x = 0; x < 31; ++x) {
      s = s * 1664525u + 1013904223u;
      // base lies in 30..219 and d in -20..20, so the second value stays within 10..239 and never
      // wraps in a byte. The fixed seed gives the same images on each run.
      const int32_t base = 30 + static_cast<int32_t>((s >> 24) % 190);
      const int32_t d = static_cast<int32_t>((s >> 8) % 41) - 20;
      const auto a = static_cast<uint8_t>(base), b = static_cast<uint8_t>(base + d);
      first->SetPixels_vx24RGB(x, y, rgb(a, a, a));
      second->SetPixels_vx24RGB(x, y, rgb(b, b, b));
    }
  TempFolder folder("vxequality");
  // Both files are written while first still owns its image; moving it into run leaves it null.
  const std::string a = folder.write("a.ppm", statisticsPpm(*first));
  const std::string b = folder.write("b.ppm", statisticsPpm(*second));
  StatisticsRun run(std::move(first));
  // Five pairs of minimum and maximum over the channels: PSNR, mean squared error, its root, peak
  // error and mean absolute error.
  double v[10] = {};
  EXPECT_FALSE(run.proc->ComputeImageEquality(second.get(), v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8],
                                              v[9]));
  for (int i = 0; i < 10; i += 2) EXPECT_NEAR(v[i], v[i + 1], 1e-9) << "channels alike: min = max for " << i;
  EXPECT_NEAR(v[0], statisticsCompare(a, b, "PSNR"), 0.01);
  // The component measures in levels of 0..255 and compare's bracketed value runs from 0 to 1,
  // hence the division. PSNR is in decibels on both sides and needs none.
  EXPECT_NEAR(v[4] / 255.0, statisticsCompare(a, b, "RMSE"), 1e-4);
  EXPECT_NEAR(v[6] / 255.0, statisticsCompare(a, b, "PAE"), 1e-4);
  EXPECT_NEAR(v[8] / 255.0, statisticsCompare(a, b, "MAE"), 1e-4);
  EXPECT_NEAR(v[2], v[4] * v[4], 1e-9);

  // An image against itself: true and every measure 0; one level darker
  // everywhere: false with a peak of 1.
  TVXBitmap same(run.image.get());
  EXPECT_TRUE(run.proc->ComputeImageEquality(&same, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]));
  // This includes PSNR, whose formula would divide by a zero error here.
  for (double value : v) EXPECT_EQ(value, 0.0);
  TVXBitmap darker(run.image.get());
  for (int32_t y = 0; y < 17; ++y) {
    auto* p = static_cast<uint8_t*>(darker.ScanLine(y));
    // Only the 93 sample bytes of a row are changed, not any padding. Samples start at 30 or more,
    // so none wraps below 0.
    for (int32_t i = 0; i < 31 * 3; ++i) --p[i];
  }
  EXPECT_FALSE(run.proc->ComputeImageEquality(&darker, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]));
  EXPECT_EQ(v[6], 1.0);
  EXPECT_EQ(v[7], 1.0);
  // Every difference is 1, so the mean squared error is 1 and PSNR is 20 * log10(255), about 48.13
  // dB.
  EXPECT_NEAR(v[0], 20 * std::log10(255.0), 1e-9);
  // Another size: false, outputs untouched.
  auto other = makeImage(3, 3, vx24RGB);
  v[0] = 77;
  EXPECT_FALSE(run.proc->ComputeImageEquality(other.get(), v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8],
                                              v[9]));
  EXPECT_EQ(v[0], 77);
}

TEST_F(ProcStatisticsTest, GreyAndHistogramSimilarity) {
  auto picture = uniformRGB(4, 2, rgb(0, 0, 0));
  for (int32_t x = 0; x < 4; ++x) picture->SetPixels_vx24RGB(x, 1, rgb(255, 255, 255));
  StatisticsRun run(std::move(picture));
  TVXBitmap same(run.image.get());
  // Starts at 1 x 1 to show that the call resizes a vx8g map to the compared area.
  auto diff = makeImage(1, 1, vx8g);
  EXPECT_DOUBLE_EQ(run.proc->CompareWith(&same, diff.get()), 1.0);
  ASSERT_EQ(diff->Width(), 4);
  ASSERT_EQ(diff->Height(), 2);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(diff->GetPixels_vx8(x, y), 0);
  // All black against the half-white picture: half the pixels differ by
  // 255; a vx24RGB difference map is ignored.
  auto black = uniformRGB(6, 2, rgb(0, 0, 0));
  auto ignored = makeImage(1, 1, vx24RGB);
  // The second image is two columns wider, and the result is that of the first image's 4 x 2 area:
  // 1 - (4 * 255) / (8 * 255) = 0.5.
  EXPECT_DOUBLE_EQ(run.proc->CompareWith(black.get(), ignored.get()), 0.5);
  EXPECT_EQ(ignored->Width(), 1);
  EXPECT_DOUBLE_EQ(run.proc->CompareWith(black.get(), diff.get()), 0.5);
  EXPECT_EQ(diff->GetPixels_vx8(3, 1), 255);

  EXPECT_DOUBLE_EQ(run.proc->CompareHistogramWith(&same, vxcmpRMSE, false), 1.0);
  EXPECT_DOUBLE_EQ(run.proc->CompareHistogramWith(&same, vxcmpHamming, true), 1.0);
  // Grey counters 4 at 0 and 4 at 255 against 8 at 0 (the second image's
  // height, 2 rows, of the first image's width): differences 4 and 4 at
  // two of 256 levels.
  auto blackSame = uniformRGB(4, 2, rgb(0, 0, 0));
  EXPECT_DOUBLE_EQ(run.proc->CompareHistogramWith(blackSame.get(), vxcmpHamming, true), 1.0 - 2.0 / 256);
  // Three CompareWith and three CompareHistogramWith calls, one report each.
  EXPECT_EQ(run.events.finishes, 6);
}

TEST_F(ProcStatisticsTest, DensityProfilesNormalisedWithoutOverflow) {
  auto picture = uniformRGB(5, 3, rgb(0, 0, 0));
  picture->SetPixels_vx24RGB(1, 0, rgb(100, 100, 100));
  picture->SetPixels_vx24RGB(1, 1, rgb(100, 100, 100));
  picture->SetPixels_vx24RGB(3, 1, rgb(50, 50, 50));
  StatisticsRun run(std::move(picture));
  std::vector<int32_t> reports;
  run.proc->OnProgress = [&](TObject*, int32_t p) { reports.push_back(p); };
  std::vector<int32_t> vert(3, -1), horiz(5, -1);
  run.proc->CalcDensityHistogram(vert, horiz, 100, 100);
  // Row sums are 100, 150 and 0. The largest maps to 100 and the rest are cut down to whole
  // numbers: 100 * 100 / 150 gives 66.
  EXPECT_EQ(vert, (std::vector<int32_t>{66, 100, 0}));
  // Column sums are 200 for column 1 and 50 for column 3, hence 100 and 25.
  EXPECT_EQ(horiz, (std::vector<int32_t>{0, 100, 0, 25, 0}));
  EXPECT_EQ(reports, (std::vector<int32_t>{40, 80, 120, 100}));
  // Rows of nine million white pixels sum past 2^31.
  StatisticsRun huge(makeImage(9000000, 2, vx24RGB));
  // The full row sums to 9000000 * 255 = 2295000000, above the int32_t limit of 2147483647, and
  // scaling by 1000 needs more than 32 unsigned bits too. The second row is half white, hence 500.
  std::memset(huge.image->ScanLine(0), 255, size_t{9000000} * 3);
  std::memset(huge.image->ScanLine(1), 255, size_t{4500000} * 3);
  std::memset(static_cast<uint8_t*>(huge.image->ScanLine(1)) + size_t{4500000} * 3, 0, size_t{4500000} * 3);
  std::vector<int32_t> rows(2);
  // An empty vector leaves out the column profile.
  huge.proc->CalcDensityHistogram(rows, {}, 1000, 1000);
  EXPECT_EQ(rows, (std::vector<int32_t>{1000, 500}));
}

TEST_F(ProcStatisticsTest, NoImageGivesNothingWithoutRaising) {
  // The viewer is attached but its bitmap has no pixels, so each call has to return its own
  // "nothing" value.
  FakeViewer view(std::make_unique<TVXBitmap>());
  TVarnexaProc proc(nullptr);
  ProcEvents events;
  events.attach(proc);
  proc.SetAttachedVarnexa(&view);
  TRGB colour{1, 2, 3};
  double v[10] = {};
  EXPECT_TRUE(proc.GetHistogram({vxhcGray}).empty());
  EXPECT_EQ(proc.CalcAverageRGB(0), TRGB{});
  EXPECT_EQ(proc.CalcStdDev(), 0.0);
  EXPECT_EQ(proc.CalcImageNumColors(), 0);
  EXPECT_EQ(proc.GetDominantColor(colour), -1);
  auto second = uniformRGB(2, 2, rgb(1, 1, 1));
  EXPECT_FALSE(proc.ComputeImageEquality(second.get(), v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]));
  EXPECT_EQ(proc.CompareWith(second.get(), nullptr), 0.0);
  EXPECT_EQ(proc.CompareHistogramWith(second.get(), vxcmpRMSE, true), 0.0);
  std::vector<int32_t> profile(2, -1);
  proc.CalcDensityHistogram(profile, profile, 10, 10);
  // The markers survive: without an image the profiles are not even cleared.
  EXPECT_EQ(profile, (std::vector<int32_t>{-1, -1}));
  EXPECT_EQ(events.finishes, 0);
  proc.SetAttachedVarnexa(nullptr);
}

}  // namespace
}  // namespace varnexa::testing
