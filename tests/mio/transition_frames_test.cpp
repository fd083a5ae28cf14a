// Transition frames inserted between, before and after the container's
// images: how many, at which progress, of which size, and the failures.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/definitions.h"
#include "multi_fixture.h"
#include "tests/support/exceptions.h"

namespace varnexa::testing {
namespace {

class TransitionFramesTest : public MultiBitmapTest {};

// The red level of the middle pixel of every image.
std::vector<int32_t> middleReds(TVXMultiBitmap& m) {
  std::vector<int32_t> reds;
  for (int32_t i = 0; i < m.Count(); ++i) {
    TVXBitmap b;
    m.CopyToVXBitmap(i, &b);
    reds.push_back(b.GetPixels(b.Width() / 2, b.Height() / 2).r);
  }
  return reds;
}

// A cross-dissolve from black to red shows its progress in the red level.
TEST_F(TransitionFramesTest, FramesSitAtEvenStepsOfTheProgress) {
  struct Case {
    const char* name;
    int32_t idx;
    std::vector<double> percents;  // of the inserted frames, in order
  };
  // Images: 0 black, 1 red. The blank image is red before the first image
  // and black after the last.
  const Case cases[] = {
      {"between the images", 1, {20, 40, 60, 80}},
      {"after the last, towards blank", 2, {25, 50, 75, 100}},
      {"before the first, from blank", 0, {0, 25, 50, 75}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TVXMultiBitmap m;
    auto black = plainImage(40, 30, TRGB{0, 0, 0});
    auto red = plainImage(40, 30, TRGB{0, 0, 255});
    m.AppendImage(black.get());
    m.AppendImage(red.get());
    m.InsertTransitionFrames(c.idx, 4, vxttCrossDissolve, -1, -1, c.idx == 0 ? 0x0000FF : 0x000000, rfNone);
    ASSERT_EQ(m.Count(), 6);
    const std::vector<int32_t> reds = middleReds(m);
    for (size_t k = 0; k < c.percents.size(); ++k) {
      const double p = c.percents[k] / 100.0;
      // From black to red between the images; from red to black before
      // the first and after the last.
      const double expected = c.idx == 1 ? 255.0 * p : 255.0 * (1.0 - p);
      EXPECT_NEAR(reds[size_t(c.idx) + k], expected, 1.5) << "frame " << k;
    }
    // The images around the frames are the container's own.
    EXPECT_EQ(reds[c.idx == 0 ? 4 : 0], 0);
    EXPECT_EQ(reds[c.idx == 0 ? 5 : (c.idx == 1 ? 5 : 1)], 255);
  }
}

TEST_F(TransitionFramesTest, FramesTakeTheLargerSidesOfTheTwoImages) {
  TVXMultiBitmap m;
  auto wide = plainImage(100, 50, TRGB{0, 0, 255});
  auto tall = plainImage(80, 60, TRGB{255, 0, 0});
  m.AppendImage(wide.get());
  m.AppendImage(tall.get());
  m.InsertTransitionFrames(1, 1, vxttCrossDissolve, -1, -1, 0x000000, rfNone);
  ASSERT_EQ(m.Count(), 3);
  EXPECT_EQ(m.GetImageWidth(1), 100);
  EXPECT_EQ(m.GetImageHeight(1), 60);
  // The neighbours are left as they were.
  EXPECT_EQ(m.GetImageWidth(0), 100);
  EXPECT_EQ(m.GetImageHeight(2), 60);
  // An explicit size.
  m.InsertTransitionFramesEx(1, 2, vxttWipeFromTopLeft, TRect{}, TRect{}, true, 32, 24, false, 0x000000, rfNone, 255,
                             vxttLinear);
  ASSERT_EQ(m.Count(), 5);
  EXPECT_EQ(m.GetImageWidth(1), 32);
  EXPECT_EQ(m.GetImageHeight(2), 24);
}

TEST_F(TransitionFramesTest, PanZoomRunsFromStartToEndOfTheImageBefore) {
  TVXMultiBitmap m;
  auto image = plainImage(200, 100, TRGB{0, 0, 0});
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 100; x < 200; ++x) image->SetPixels(x, y, TRGB{0, 0, 255});
  m.AppendImage(image.get());
  // From the black left half to the red right half over three frames: 0,
  // 50 and 100 %; a single frame shows the start.
  m.InsertTransitionFramesEx(1, 3, vxttPanZoom, TRect{0, 0, 100, 100}, TRect{100, 0, 200, 100}, true, 50, 50, false,
                             0x000000, rfNone, 255, vxttLinear);
  ASSERT_EQ(m.Count(), 4);
  TVXBitmap first, last;
  m.CopyToVXBitmap(1, &first);
  m.CopyToVXBitmap(3, &last);
  EXPECT_EQ(first.GetPixels(25, 25).r, 0);
  EXPECT_EQ(last.GetPixels(25, 25).r, 255);
  m.InsertTransitionFramesEx(4, 1, vxttPanZoom, TRect{0, 0, 100, 100}, TRect{100, 0, 200, 100}, true, 50, 50, false,
                             0x000000, rfNone, 255, vxttLinear);
  ASSERT_EQ(m.Count(), 5);
}

TEST_F(TransitionFramesTest, BadCallsFailAndInsertNothing) {
  TVXMultiBitmap m;
  auto image = plainImage(10, 10, TRGB{1, 2, 3});
  m.AppendImage(image.get());
  m.AppendImage(image.get());
  struct Case {
    int32_t idx;
    TVXTransitionType effect;
    const char* text;
  };
  const Case cases[] = {{-1, vxttCrossDissolve, "Invalid Index"},
                        {3, vxttCrossDissolve, "Invalid Index"},
                        {0, vxttPanZoom, "Invalid index for vxttPanZoom"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_TRUE(raisesContaining<EVXException>(
        [&] { m.InsertTransitionFrames(c.idx, 2, c.effect, -1, -1, 0, rfNone); }, c.text));
    EXPECT_EQ(m.Count(), 2);
  }
  // A blank end too large to hold.
  EXPECT_TRUE(raisesContaining<EVXException>(
      [&] { m.InsertTransitionFrames(2, 2, vxttCrossDissolve, 1 << 20, 1 << 20, 0, rfNone); },
      "Invalid transition frame size"));
  EXPECT_EQ(m.Count(), 2);
  // No frames asked: nothing happens, even at a bad index.
  m.InsertTransitionFrames(7, 0, vxttCrossDissolve, -1, -1, 0, rfNone);
  EXPECT_EQ(m.Count(), 2);
  TVXMultiBitmap empty;
  EXPECT_TRUE(raisesContaining<EVXException>(
      [&] { empty.InsertTransitionFrames(0, 2, vxttCrossDissolve, -1, -1, 0, rfNone); }, "Invalid image"));
  EXPECT_EQ(empty.Count(), 0);
}

}  // namespace
}  // namespace varnexa::testing
