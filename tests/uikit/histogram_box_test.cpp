// The histogram box: the histogram the core computes for a known image,
// shown bar by bar; the range marks following the mouse; the scales.

#include <gtest/gtest.h>

#include <chrono>

#include "bitmap/bitmap.h"
#include "procfront/proc_component.h"
#include "tests/uikit/colour_controls_support.h"
#include "uikit/histogrambox.h"

namespace varnexa {
namespace {

using testing::ControlOnForm;
using testing::darkest;
using testing::lightness;

class HistogramBoxTest : public ::testing::Test {
protected:
  void SetUp() override {
    box()->SetLabels({});
    box()->SetCompBar(false);
    ASSERT_EQ(box()->Width(), 256);
    ASSERT_EQ(box()->Height(), 105);
  }
  THistogramBox* box() { return ui.control; }
  ControlOnForm<THistogramBox> ui;
};

// Half the pixels at grey 64, a quarter each at 128 and 192.
void greyLevels(TVXBitmap& Image) {
  ASSERT_TRUE(Image.Allocate(64, 64, vx24RGB));
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      const uint8_t v = y < 32 ? 64 : x < 32 ? 128 : 192;
      Image.SetPixels_vx24RGB(x, y, TRGB{v, v, v});
    }
}

// 256 columns for 256 levels, 105 rows: level 64 (the largest count) fills
// its column, 128 and 192 rise Round(105 / 2) = 52 rows, the rest is empty.
void expectGreyPlot(const QImage& Shown) {
  EXPECT_LT(darkest(Shown, 63, 5, 64, 5), 160);
  EXPECT_LT(darkest(Shown, 63, 100, 64, 100), 160);
  for (int x : {128, 192}) {
    EXPECT_LT(darkest(Shown, x - 1, 104 - 45, x, 104 - 45), 160) << x;
    EXPECT_GT(darkest(Shown, x - 1, 104 - 60, x, 104 - 60), 200) << x;
  }
  for (int x : {10, 100, 160, 250}) EXPECT_GT(darkest(Shown, x - 1, 80, x, 80), 240) << x;
}

TEST_F(HistogramBoxTest, ShowsTheHistogramOfTheCore) {
  // A new box shows only its background.
  QImage shown = ui.grab();
  EXPECT_GT(lightness(shown, 64, 50), 250);

  TVXBitmap image;
  greyLevels(image);
  box()->UpdateFromBitmap(&image);
  shown = ui.grab();
  ui.save("histogrambox-bars");
  expectGreyPlot(shown);

  // The same through an attached processor; once it is freed the box
  // forgets it and draws its stored histogram again.
  auto proc = TVarnexaProc::CreateFromBitmap(&image);
  box()->Clear();
  box()->SetAttachedVarnexaProc(proc.get());
  box()->Update();
  expectGreyPlot(ui.grab());
  proc.reset();
  EXPECT_EQ(box()->AttachedVarnexaProc(), nullptr);
  box()->UpdateFromBitmap(&image);
  expectGreyPlot(ui.grab());

  // With labels and ramp, the plot moves right of the vertical labels and
  // the ramp runs dark to light under it.
  box()->SetLabels({hlVertical, hlHorizontal});
  box()->SetCompBar(true);
  box()->SetHistogramStyle(hsFilledLines);
  EXPECT_GT(box()->HistogramAbsXPos(), 10);
  shown = ui.grab();
  ui.save("histogrambox-labels");
  const int l = box()->HistogramAbsXPos();
  EXPECT_LT(lightness(shown, l + 2, 103), 20);
  EXPECT_GT(lightness(shown, 254, 103), 230);
}

TEST_F(HistogramBoxTest, ClippedScaleKeepsSmallCountsVisible) {
  // One tall peak among counts of 1000: linear, they are 1-pixel bars;
  // clipped, the scale maximum is 3 x SUM div CNT and they rise 7 rows.
  TVXHistogram hist(256);
  for (auto& item : hist) item.Gray = 1000;
  hist[100].Gray = 1000000;
  box()->UpdateFromHistogram(hist);
  QImage shown = ui.grab();
  EXPECT_LT(darkest(shown, 29, 103, 30, 104), 160);
  EXPECT_GT(darkest(shown, 29, 96, 30, 101), 200);
  box()->SetScale(vxhsLinearClipped);
  shown = ui.grab();
  ui.save("histogrambox-clipped");
  EXPECT_LT(darkest(shown, 29, 99, 30, 100), 160);
  EXPECT_GT(darkest(shown, 29, 88, 30, 92), 200);
  EXPECT_LT(darkest(shown, 99, 1, 100, 1), 160);  // the peak is cut at the top

  // A 16-bit histogram with a peak: the clipped scale is found at once.
  TVXHistogram wide(65536);
  for (size_t i = 0; i < wide.size(); i += 2) wide[i].Gray = 1;
  wide[7].Gray = uint64_t(1) << 40;
  const auto start = std::chrono::steady_clock::now();
  box()->UpdateFromHistogram(wide);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST_F(HistogramBoxTest, RangeMarksFollowTheMouse) {
  box()->Clear();
  box()->SetMouseInteract(mhSelectRange);
  int changing = 0, changed = 0;
  box()->OnSelectionChanging = [&](TObject*) { ++changing; };
  box()->OnSelectionChanged = [&](TObject*) { ++changed; };

  // Both marks start at column 0; a press nearer neither moves the end.
  ui.press(50, 40);
  ui.move(100, 40);
  EXPECT_EQ(changing, 1);
  ui.release(100, 40);
  EXPECT_EQ(changing, 2);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(box()->MinSelected(), 0);
  EXPECT_EQ(box()->MaxSelected(), 100);  // MulDiv(255, 100, 255)

  // The start, dragged past the end, is exchanged with it on the next paint.
  ui.press(10, 40);
  ui.move(200, 40);
  ui.release(200, 40);
  const QImage shown = ui.grab();
  EXPECT_EQ(box()->MinSelected(), 100);
  EXPECT_EQ(box()->MaxSelected(), 200);
  const QColor red(255, 0, 0);
  EXPECT_EQ(QColor(shown.pixel(100, 50)), red);
  EXPECT_EQ(QColor(shown.pixel(200, 50)), red);
  EXPECT_EQ(QColor(shown.pixel(150, 0)), red);
  EXPECT_NE(QColor(shown.pixel(150, 50)), red);
  ui.save("histogrambox-range");

  box()->SetMinSelected(-1);
  EXPECT_EQ(box()->MaxSelected(), -1);
  EXPECT_EQ(QColor(ui.grab().pixel(100, 50)), QColor(255, 255, 255));

  // Levels written go to columns; a hue-only box counts 0..359.
  box()->SetMinSelected(51);
  box()->SetMaxSelected(255);
  EXPECT_EQ(box()->MinSelected(), 51);
  EXPECT_EQ(box()->MaxSelected(), 255);
  box()->SetHistogramKind({hkHue});
  EXPECT_EQ(box()->MaxSelected(), 359);
}

TEST_F(HistogramBoxTest, SelectValueIgnoresTheLabelColumns) {
  box()->SetLabels({hlVertical});
  box()->Clear();
  box()->SetMouseInteract(mhSelectValue);
  const int l = box()->HistogramAbsXPos();
  ASSERT_GT(l, 2);
  const int32_t before = box()->MinSelected();
  ui.press(l - 2, 30);
  ui.release(l - 2, 30);
  EXPECT_EQ(box()->MinSelected(), before);  // a press on the labels selects nothing
  ui.press(255, 30);
  ui.move(1000, 30);
  ui.release(1000, 30);
  EXPECT_EQ(box()->MinSelected(), 255);
  EXPECT_EQ(box()->MaxSelected(), 255);
}

}  // namespace
}  // namespace varnexa
