// The transition engine beyond single frames: the timing of a timed run, the
// owner it needs, frames after the frame size changed, and the pan-zoom's
// rectangles and frames (cross-checked with ImageMagick).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/definitions.h"
#include "platform/gui/bitmap.h"
#include "platform/rtl/classes.h"
#include "procfront/transition_engine.h"
#include "procfront_fixture.h"
#include "tests/support/exceptions.h"
#include "tests/support/files.h"
#include "tests/support/reference_image.h"
#include "tests/support/tools.h"

namespace varnexa::testing {
namespace {

class TransitionRunTest : public ProcTest {};

// A 24-bit platform picture whose pixels tell Tag and position.
std::unique_ptr<TBitmap> taggedRunPicture(int32_t W, int32_t H, uint8_t Tag) {
  auto p = std::make_unique<TBitmap>();
  p->SetPixelFormat(pf24bit);
  p->SetSize(W, H);
  for (int32_t y = 0; y < H; ++y) {
    auto* row = static_cast<uint8_t*>(p->ScanLine(y));
    for (int32_t x = 0; x < W; ++x) {
      row[x * 3] = uint8_t(x * 5 + Tag);
      row[x * 3 + 1] = uint8_t(y * 3 + Tag * 7);
      row[x * 3 + 2] = uint8_t(Tag * 40 + (x ^ y));
    }
  }
  return p;
}

// Whether A and B agree on columns FromX..W-1 of every row.
bool sameRunPixels(TBitmap& A, TBitmap& B, int32_t W, int32_t H, std::string& Where, int32_t FromX = 0) {
  for (int32_t y = 0; y < H; ++y) {
    const auto* a = static_cast<const uint8_t*>(A.ScanLine(y));
    const auto* b = static_cast<const uint8_t*>(B.ScanLine(y));
    for (int32_t i = FromX * 3; i < W * 3; ++i)
      if (a[i] != b[i]) {
        Where = std::to_string(i / 3) + "," + std::to_string(y);
        return false;
      }
  }
  return true;
}

// The three profiles worked out by hand: linear is t / D x 1024; the
// exponential one starts near 6 and ends near 1002; the logarithmic one
// starts at 0 and reaches 1024 at about 98 % of the time.
TEST_F(TransitionRunTest, TimingProfilesMapElapsedTimeToSteps) {
  struct Case {
    TVXTransitionTiming timing;
    uint32_t elapsed;
    int32_t duration;
    int32_t step;
  };
  const Case cases[] = {
      {vxttLinear, 0, 1000, 0},          {vxttLinear, 500, 1000, 512},       {vxttLinear, 999, 1000, 1022},
      {vxttLinear, 1000, 1000, 1024},    {vxttLinear, 5000, 1000, 1024},     {vxttLinear, 1, 3, 341},
      {vxttExponential, 0, 1000, 6},     {vxttExponential, 1000, 1000, 1002}, {vxttExponential, 2000, 1000, 1024},
      // exp(2.5 - e) / 10 x 1024 = 82.2
      {vxttExponential, 500, 1000, 82},  {vxttLogarithmic, 0, 1000, 0},      {vxttLogarithmic, 6, 1000, 0},
      // (ln 5 + e) / 5 x 1024 = 886.3
      {vxttLogarithmic, 500, 1000, 886}, {vxttLogarithmic, 980, 1000, 1024}, {vxttLogarithmic, 970, 1000, 1022},
      {vxttLinear, 0xFFFFFFFFu, 1000, 1024},
  };
  for (const Case& c : cases)
    EXPECT_EQ(detail::transitionTimingStep(c.timing, c.elapsed, c.duration), c.step)
        << int(c.timing) << " at " << c.elapsed << " of " << c.duration;
}

// Image 1006 x 606 in a client of 400 x 300 at zoom 20: the usable area is
// 1000 x 600, the fit size 800 x 600 and the zoomed size 640 x 480.
TEST_F(TransitionRunTest, PanZoomPresetsPlaceTheirRectangles) {
  struct Case {
    TVXPanZoomType preset;
    int32_t zoom;
    TRect start, end;
  };
  const Case cases[] = {
      {vxpzPanTopLeftToBottomRight, 20, {2, 2, 642, 482}, {362, 122, 1002, 602}},
      {vxpzPanBottomRightToTopLeft, 20, {362, 122, 1002, 602}, {2, 2, 642, 482}},
      {vxpzPanTopRightToBottomLeft, 20, {362, 2, 1002, 482}, {2, 122, 642, 602}},
      {vxpzPanTopLeftToCenter, 20, {2, 2, 642, 482}, {182, 62, 822, 542}},
      // The aspects differ and the area is wider: a horizontal pan of the fit.
      {vxpzPanLeftToRightOrTopToBottom, 20, {2, 2, 802, 602}, {202, 2, 1002, 602}},
      {vxpzPanCenterToLeftToOrCenterToTop, 20, {102, 2, 902, 602}, {2, 2, 802, 602}},
      {vxpzZoomInToCenter, 20, {102, 2, 902, 602}, {182, 62, 822, 542}},
      {vxpzZoomOutFromBottomRight, 20, {362, 122, 1002, 602}, {202, 2, 1002, 602}},
      {vxpzFullZoomInToTop, 20, {2, 2, 1002, 602}, {102, 2, 902, 482}},
      {vxpzFullZoomOutFromBottomRight, 20, {202, 122, 1002, 602}, {2, 2, 1002, 602}},
      // Levels 0 and 1 count as 20; level 2 keeps 98 % of the fit size.
      {vxpzPanTopLeftToBottomRight, 0, {2, 2, 642, 482}, {362, 122, 1002, 602}},
      {vxpzPanTopLeftToBottomRight, 1, {2, 2, 642, 482}, {362, 122, 1002, 602}},
      {vxpzPanTopLeftToBottomRight, 2, {2, 2, 786, 590}, {218, 14, 1002, 602}},
  };
  for (const Case& c : cases) {
    TRect start, end;
    GetPanZoomRects(400, 300, 1006, 606, c.preset, c.zoom, start, end);
    EXPECT_EQ(start, c.start) << int(c.preset) << " zoom " << c.zoom;
    EXPECT_EQ(end, c.end) << int(c.preset) << " zoom " << c.zoom;
  }
  // Same aspect (area 600 x 450 for a 4:3 client): the pans along an axis
  // move the zoomed rectangle, vertically for a portrait image.
  TRect start, end;
  GetPanZoomRects(400, 300, 606, 456, vxpzPanLeftToRightOrTopToBottom, 20, start, end);
  EXPECT_EQ(start, (TRect{2, 47, 482, 407}));
  EXPECT_EQ(end, (TRect{122, 47, 602, 407}));
  GetPanZoomRects(300, 400, 456, 606, vxpzPanLeftToRightOrTopToBottom, 20, start, end);
  EXPECT_EQ(start, (TRect{47, 2, 407, 482}));
  EXPECT_EQ(end, (TRect{47, 122, 407, 602}));
  // Levels of 100 and more would leave empty or inverted rectangles.
  GetPanZoomRects(400, 300, 1006, 606, vxpzPanTopLeftToBottomRight, 150, start, end);
  EXPECT_GT(start.Width(), 0);
  EXPECT_GT(start.Height(), 0);
  for (const auto& [cw, ch, iw, ih] : {std::tuple{0, 300, 1006, 606}, std::tuple{400, -1, 1006, 606},
                                       std::tuple{400, 300, 6, 606}, std::tuple{400, 300, 1006, 0}})
    EXPECT_TRUE(raisesContaining<EVXException>(
        [&] { GetPanZoomRects(cw, ch, iw, ih, vxpzZoomInToCenter, 20, start, end); }, "Invalid pan-zoom size"));
}

TEST_F(TransitionRunTest, OwnerIsAViewOrNoneAndATimedRunNeedsOne) {
  TComponent notAView(nullptr);
  EXPECT_TRUE(raisesContaining<EVXException>([&] { TVXTransitionEffects engine(&notAView); }, "Invalid Owner"));
  TVXTransitionEffects engine(nullptr);
  EXPECT_EQ(engine.Owner(), nullptr);
  EXPECT_EQ(engine.Duration(), 1000);
  EXPECT_EQ(engine.Timing(), vxttLinear);
  int stops = 0;
  engine.OnTransitionStop = [&](TObject*) { ++stops; };
  engine.SetTransition(vxttCrossDissolve);
  engine.SetSizes(16, 16);
  // Nothing to draw on: the run does not start.
  engine.Run(true);
  EXPECT_FALSE(engine.Running());
  // Preparing and stopping off screen tell nobody.
  const auto s = taggedRunPicture(16, 16, 1);
  engine.PrepareBitmap(s.get(), s.get());
  engine.Stop();
  engine.SetSizes(8, 8);
  EXPECT_EQ(stops, 0);
  // A value beyond the last effect has no frames.
  engine.SetTransition(TVXTransitionType(vxttPanZoom + 1));
  engine.PrepareBitmap(s.get(), s.get());
  TBitmap frame;
  EXPECT_TRUE(raisesContaining<EVXException>([&] { engine.CreateBitmap(50, &frame); }, "Unknown Transition!"));
  EXPECT_TRUE(raisesContaining<EVXException>([&] { engine.Run(true); }, "Unknown Transition!"));
}

// The row-level, block, page, cube and soft-wipe effects draw from the
// pictures as they are now: after the frame size changed (bigger, then
// smaller) every frame has the new size and its last one is the target as
// resized. AddressSanitizer watches the rows. (The fade-out ends black, the
// random points and boxes need not cover the frame, the wipes with an edge
// line keep it on the border, and the forward page flips end with their
// fold on the left column. The widths are even: the reverse page flips
// squeeze the right half of an odd width by a column.)
TEST_F(TransitionRunTest, RowEffectsFollowAChangedFrameSize) {
  std::vector<int32_t> effects;
  for (int32_t e = 1; e <= 30; ++e) effects.push_back(e);
  for (int32_t e : {186, 187, 188, 189}) effects.push_back(e);
  for (int32_t e = 215; e <= 222; ++e) effects.push_back(e);
  for (int32_t e = 237; e <= 240; ++e) effects.push_back(e);
  for (const int32_t effect : effects) {
    SCOPED_TRACE(::testing::Message() << "effect " << effect);
    TVXTransitionEffects engine;
    engine.SetTransition(TVXTransitionType(effect));
    const auto s = taggedRunPicture(40, 30, 1);
    const auto t = taggedRunPicture(40, 30, 2);
    engine.PrepareBitmap(s.get(), t.get());
    TBitmap frame;
    engine.CreateBitmap(30, &frame);
    for (const auto& [w, h] : {std::pair{72, 53}, std::pair{14, 9}}) {
      engine.SetSizes(w, h);
      for (const float progress : {0.0f, 25.0f, 50.0f, 75.0f, 100.0f}) {
        engine.CreateBitmap(progress, &frame);
        ASSERT_EQ(frame.Width(), w);
        ASSERT_EQ(frame.Height(), h);
      }
      if (effect == vxttFadeOut || effect == vxttRandomPoints || effect == vxttRandomBoxes ||
          (effect >= vxttLeftRight2 && effect <= vxttDownUp2 && effect % 2 == 0))
        continue;
      const int32_t fromX = effect == vxttPageFlip || effect == vxttPageFlip2 ? 1 : 0;
      std::string where;
      EXPECT_TRUE(sameRunPixels(frame, *engine.TargetShot(), w, h, where, fromX))
          << w << "x" << h << " differs at " << where;
    }
    // A new preparation at yet another size starts over.
    const auto s2 = taggedRunPicture(24, 50, 3);
    const auto t2 = taggedRunPicture(24, 50, 4);
    engine.PrepareBitmap(s2.get(), t2.get());
    engine.CreateBitmap(100, &frame);
    ASSERT_EQ(frame.Width(), 24);
    ASSERT_EQ(frame.Height(), 50);
  }
}

// The full image as a binary pixmap for ImageMagick.
Bytes panZoomPixmap(TVXBitmap& Image) {
  const std::string header =
      "P6\n" + std::to_string(Image.Width()) + " " + std::to_string(Image.Height()) + "\n255\n";
  Bytes out(header.begin(), header.end());
  for (int32_t y = 0; y < Image.Height(); ++y)
    for (int32_t x = 0; x < Image.Width(); ++x) {
      const TRGB c = Image.GetPixels(x, y);
      out.push_back(c.r);
      out.push_back(c.g);
      out.push_back(c.b);
    }
  return out;
}

// Each pan-zoom frame is its rectangle of the full image scaled to the
// frame: at 0 % the start, at 100 % the end and at 50 % the rectangle
// halfway. ImageMagick crops and resizes the same rectangles; a smooth image
// keeps the two resamplers within a few levels of each other.
TEST_F(TransitionRunTest, PanZoomFramesShowTheRectangleScaled) {
  constexpr int32_t kIW = 300, kIH = 200, kFW = 120, kFH = 80;
  TVXBitmap image;
  ASSERT_TRUE(image.Allocate(kIW, kIH, vx24RGB));
  for (int32_t y = 0; y < kIH; ++y)
    for (int32_t x = 0; x < kIW; ++x)
      image.SetPixels(x, y, TRGB{uint8_t((x + y) * 255 / (kIW + kIH - 2)), uint8_t(y * 255 / (kIH - 1)),
                                 uint8_t(x * 255 / (kIW - 1))});
  TempFolder folder("vxpanzoom");
  const std::string full = folder.write("full.ppm", panZoomPixmap(image));
  TVXTransitionEffects engine;
  engine.SetTransition(vxttPanZoom);
  engine.SetFullImage(&image);
  engine.SetStartRect(TRect{0, 0, 150, 100});
  engine.SetEndRect(TRect{150, 100, 300, 200});
  const auto blank = taggedRunPicture(kFW, kFH, 0);
  engine.PrepareBitmap(blank.get(), blank.get());
  struct Case {
    float progress;
    TRect rect;
  };
  for (const Case& c : {Case{0, {0, 0, 150, 100}}, Case{50, {75, 50, 225, 150}}, Case{100, {150, 100, 300, 200}}}) {
    SCOPED_TRACE(::testing::Message() << "progress " << c.progress);
    TBitmap frame;
    engine.CreateBitmap(c.progress, &frame);
    ASSERT_EQ(frame.Width(), kFW);
    const std::string out = folder.path("frame.ppm");
    const std::string crop = std::to_string(c.rect.Width()) + "x" + std::to_string(c.rect.Height()) + "+" +
                             std::to_string(c.rect.Left) + "+" + std::to_string(c.rect.Top);
    ASSERT_TRUE(runImageMagick({full, "-crop", crop, "+repage", "-resize",
                                std::to_string(kFW) + "x" + std::to_string(kFH) + "!", out}));
    const ReferenceImage expected = readPnm(readFile(out));
    ASSERT_EQ(expected.Width, kFW);
    ASSERT_EQ(expected.Height, kFH);
    int worst = 0;
    for (int32_t y = 0; y < kFH; ++y) {
      const auto* row = static_cast<const uint8_t*>(frame.ScanLine(y));
      for (int32_t x = 0; x < kFW; ++x) {
        const uint8_t* e = expected.at(x, y);
        worst = std::max({worst, std::abs(row[x * 3 + 2] - e[0]), std::abs(row[x * 3 + 1] - e[1]),
                          std::abs(row[x * 3] - e[2])});
      }
    }
    EXPECT_LE(worst, 3);
  }
}

}  // namespace
}  // namespace varnexa::testing
