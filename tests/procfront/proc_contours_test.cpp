// The component's measures of scanned pages on pages of real text set by
// ImageMagick with a Debian font and turned by known angles: skew, fine
// skew and orientation; the object rectangles of a page; and the analysis
// protocol (nothing changed, no undo step, the work ends at 100).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "procfront/proc_component.h"
#include "fake_viewer.h"
#include "procfront_fixture.h"
#include "tests/support/files.h"
#include "tests/support/reference_image.h"
#include "tests/support/tools.h"

namespace varnexa::testing {
namespace {

constexpr const char* kSkewFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int32_t kSkewPageWidth = 1240;
constexpr int32_t kSkewPageHeight = 1754;

// Lines of text a little shorter than the page is wide.
std::string skewPageText() {
  static const char* const words[] = {"the",   "skew",   "of",    "a",     "scanned", "page",  "shows", "in",
                                      "every", "line",   "of",    "its",   "text",    "which", "runs",  "across",
                                      "from",  "margin", "to",    "margin", "with",   "words", "and",   "spaces"};
  std::string text;
  size_t w = 0;
  for (int32_t line = 0; line < 40; ++line) {
    std::string row;
    while (row.size() < 88) {
      row += words[w % (sizeof(words) / sizeof(words[0]))];
      row += ' ';
      w += 7;
    }
    text += row + "\n";
  }
  return text;
}

// Pages made once per test program and kept as grey levels. The text goes
// on the command line: the distribution's policy forbids reading it from a
// file.
class SkewPages : public ProcTest {
protected:
  static void SetUpTestSuite() { sFolder = new TempFolder("vxskew"); }
  static void TearDownTestSuite() {
    delete sFolder;
    sFolder = nullptr;
    sPages.clear();
  }

  // The text page turned by Degrees (ImageMagick turns clockwise as shown,
  // so its lines then fall to the right); with Crop, cut back to the page
  // size around its centre.
  static const ReferenceImage& page(double Degrees, bool Crop) {
    char key[64];
    std::snprintf(key, sizeof key, "%.2f%s", Degrees, Crop ? "c" : "");
    auto found = sPages.find(key);
    if (found != sPages.end()) return found->second;
    const std::string out = sFolder->path(std::string("page") + key + ".pgm");
    std::vector<std::string> args{"-size",     std::to_string(kSkewPageWidth) + "x" + std::to_string(kSkewPageHeight),
                                  "xc:white",  "-font",
                                  kSkewFont,   "-pointsize",
                                  "20",        "-fill",
                                  "black",     "-annotate",
                                  "+90+140",   skewPageText(),
                                  "-background", "white",
                                  "-rotate",   std::to_string(Degrees)};
    if (Crop) {
      args.insert(args.end(), {"-gravity", "center", "-extent",
                               std::to_string(kSkewPageWidth) + "x" + std::to_string(kSkewPageHeight)});
    }
    args.insert(args.end(), {"-colorspace", "gray", "-depth", "8", out});
    EXPECT_TRUE(runImageMagick(args)) << key;
    return sPages[key] = readPnm(readFile(out));
  }

  // The page as vx1g (black below grey 128) or as grey vx24RGB.
  static std::unique_ptr<TVXBitmap> bitmapOf(const ReferenceImage& Page, TVXPixelFormat Format) {
    auto image = makeImage(Page.Width, Page.Height, Format);
    for (int32_t y = 0; y < Page.Height; ++y)
      for (int32_t x = 0; x < Page.Width; ++x) {
        const uint8_t level = Page.at(x, y)[0];
        if (Format == vx1g)
          image->SetPixels_vx1g(x, y, level >= 128);
        else
          image->SetPixels_vx24RGB(x, y, TRGB{level, level, level});
      }
    return image;
  }

  static TempFolder* sFolder;
  static std::map<std::string, ReferenceImage> sPages;
};

TempFolder* SkewPages::sFolder = nullptr;
std::map<std::string, ReferenceImage> SkewPages::sPages;

TEST_F(SkewPages, SkewDetectionGivesThePageAngleBack) {
  for (double degrees : {-3.5, -1.2, 0.0, 2.0, 3.5}) {
    const ReferenceImage& ref = page(degrees, true);
    ASSERT_EQ(ref.Width, kSkewPageWidth);
    // A black-and-white scan measured as it is, at precision 0.1.
    auto scan = bitmapOf(ref, vx1g);
    auto proc = undoingProc(*scan);
    EXPECT_NEAR(proc->SkewDetection(0, 20, 0.1, false), degrees, 0.15) << degrees << " vx1g";
    // A colour scan goes through its edges, here at half the width.
    auto colour = bitmapOf(ref, vx24RGB);
    auto colourProc = undoingProc(*colour);
    EXPECT_NEAR(colourProc->SkewDetection(620, 20, 0.1, true), degrees, 0.25) << degrees << " vx24RGB";
  }
}

TEST_F(SkewPages, SkewDetectionFineRefinesACoarseAngle) {
  for (double degrees : {-2.3, 1.7}) {
    auto scan = bitmapOf(page(degrees, true), vx1g);
    auto proc = undoingProc(*scan);
    // Whole degrees first, then tenths around them.
    const double coarse = proc->SkewDetection(0, 20, 1.0, false);
    EXPECT_NEAR(coarse, degrees, 1.0);
    EXPECT_NEAR(proc->SkewDetectionFine(coarse, 0.1, 2, true), degrees, 0.15) << degrees;
    EXPECT_NEAR(proc->SkewDetectionFine(coarse, 0.1, 2, false), degrees, 0.3) << degrees << " reduced";
  }
}

TEST_F(SkewPages, SkewDetectionFineEvaluatesOnlyOffsetsWithinTheRange) {
  auto scan = bitmapOf(page(0.0, true), vx1g);
  auto proc = undoingProc(*scan);
  // Range 0 evaluates nothing; range 2 with resolution 1 only the offset 0.
  EXPECT_DOUBLE_EQ(proc->SkewDetectionFine(0.7, 0.5, 0, false), 0.7);
  EXPECT_DOUBLE_EQ(proc->SkewDetectionFine(0.7, 1.0, 2, false), 0.7);
  // Resolutions that would never end, or take millions of turns, are refused.
  for (double resolution : {0.0, -0.5, 1e-9})
    EXPECT_DOUBLE_EQ(proc->SkewDetectionFine(1.5, resolution, 10, false), 1.5) << resolution;
}

TEST_F(SkewPages, OrientationOfTurnedPages) {
  const struct {
    double degrees;
    int32_t expected;
  } cases[] = {{0, 0}, {90, 90}, {180, 0}, {270, 90}};
  for (const auto& c : cases) {
    auto image = bitmapOf(page(c.degrees, false), vx24RGB);
    auto proc = undoingProc(*image);
    EXPECT_EQ(proc->CalcOrientation(), c.expected) << c.degrees;
  }
}

// Analysis members measure without touching the image or the undo list,
// and end their work with 100.
TEST_F(SkewPages, MeasuresLeaveTheImageAlone) {
  auto scan = bitmapOf(page(2.0, true), vx1g);
  TVXBitmap before(scan.get());
  ProcEvents events;
  auto proc = undoingProc(*scan, events);
  std::vector<int32_t> progress;
  proc->OnProgress = [&](TObject*, int32_t per) { progress.push_back(per); };
  (void)proc->SkewDetection(0, 10, 0.5, true);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), 100);
  EXPECT_EQ(events.finishes, 1);
  (void)proc->SkewDetectionFine(2.0, 0.5, 2, false);
  (void)proc->CalcOrientation();
  (void)proc->SeparateObjects(4, true);
  EXPECT_EQ(progress.back(), 100);
  EXPECT_EQ(events.finishes, 4);
  EXPECT_EQ(events.undoSaves, 0);
  EXPECT_FALSE(proc->CanUndo());
  EXPECT_EQ(scan->PixelFormat(), vx1g);
  EXPECT_EQ(bitRows(*scan), bitRows(before));
}

TEST_F(SkewPages, SeparateObjectsOfAPage) {
  // Four black blobs on a white page; two of them share bounds.
  auto image = makeImage(60, 40, vx1g);
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 60; ++x) image->SetPixels_vx1g(x, y, true);
  auto blob = [&](int32_t l, int32_t t, int32_t r, int32_t b) {
    for (int32_t y = t; y <= b; ++y)
      for (int32_t x = l; x <= r; ++x) image->SetPixels_vx1g(x, y, false);
  };
  blob(3, 2, 12, 5);
  blob(40, 5, 52, 30);
  blob(5, 20, 20, 22);    // a bar with a post:
  blob(5, 12, 7, 22);     // together one blob of bounds (5, 12)..(20, 22)
  blob(17, 10, 19, 16);   // a dot whose bounds overlap the blob's
  auto proc = undoingProc(*image);
  const std::optional<std::vector<TRect>> apart = proc->SeparateObjects(4, false);
  ASSERT_TRUE(apart.has_value());
  EXPECT_EQ(*apart, (std::vector<TRect>{{3, 2, 12, 5}, {40, 5, 52, 30}, {17, 10, 19, 16}, {5, 12, 20, 22}}));
  const std::optional<std::vector<TRect>> merged = proc->SeparateObjects(4, true);
  ASSERT_TRUE(merged.has_value());
  EXPECT_EQ(*merged, (std::vector<TRect>{{3, 2, 12, 5}, {40, 5, 52, 30}, {5, 10, 20, 22}}));
  // A viewer without an image: no list at all, and no end of work.
  FakeViewer view(std::make_unique<TVXBitmap>());
  TVarnexaProc idle(nullptr);
  ProcEvents events;
  events.attach(idle);
  idle.SetAttachedVarnexa(&view);
  EXPECT_FALSE(idle.SeparateObjects(4, false).has_value());
  EXPECT_EQ(idle.SkewDetection(0, 20, 0.1, false), 0.0);
  EXPECT_EQ(idle.SkewDetectionFine(1.5, 0.1, 4, false), 1.5);
  EXPECT_EQ(idle.CalcOrientation(), 0);
  EXPECT_EQ(events.finishes, 0);
}

}  // namespace
}  // namespace varnexa::testing
