// Printing a view's image: its layers merged onto the printed page when
// asked (on white, whatever the view's background), and the imaging marks
// or the layers of the pack's own annotation block drawn onto it with the
// annotations. The page
// is the print preview at the printer's own resolution, so one image pixel
// is one preview pixel from the one-inch margins on.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "io/annotations.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/printer.h"
#include "tests/viewer/view_layers_support.h"
#include "viewer/viewer_module.h"

namespace varnexa::testing {
namespace {

constexpr int32_t kMargin = 50;

class ViewPrintLayers : public ViewLayers {
protected:
  void SetUp() override {
    viewerStartup();
    ViewLayers::SetUp();
    // 4 x 6 inches at 50 dots per inch: the preview is 200 x 300 pixels.
    printer.SetPaperSize(4, 6);
    printer.SetResolution(50);
    view->IO()->Params()->SetDpiX(50);
    view->IO()->Params()->SetDpiY(50);
  }
  void TearDown() override {
    f.reset();
    viewerShutdown();
  }
  // The printed page; image pixel (x, y) lands on (50 + x, 50 + y).
  void preview(bool Annotations, bool Layers) {
    view->IO()->PreviewPrintImage(&page, 205, 305, &printer, 1, 1, 1, 1, vxvpTop, vxhpLeft, vxsNormal, 0, 0, 1.0,
                                  Annotations, Layers, "", 5, 0, -1);
    ASSERT_EQ(page.Width(), 200);
    ASSERT_EQ(page.Height(), 300);
  }
  TColor at(int32_t x, int32_t y) { return page.Canvas()->Pixels(kMargin + x, kMargin + y); }
  // Drawn shapes may land a step off their colour.
  bool near(TColor Got, TColor Want) {
    for (int shift : {0, 8, 16})
      if (std::abs(int((Got >> shift) & 0xFF) - int((Want >> shift) & 0xFF)) > 4) return false;
    return true;
  }
  static TColor patternAt(int32_t x, int32_t y) {
    const TRGB p = patternPixel(x, y);
    return TColor(p.r | p.g << 8 | p.b << 16);
  }

  TPrinter printer;
  TBitmap page;
};

TEST_F(ViewPrintLayers, LayersAreMergedOntoThePageOnlyWhenAsked) {
  view->SetBackground(clGreen);
  view->LayersAdd(vxsRectangle, TRect(10, 5, 30, 25), clBlue, 0, clBlue);
  // An image layer reaching past the image's corner enlarges the page's
  // image; what no layer covers there is white.
  addImage(view, 10, 10, 35, 25, TRGB{0, 0, 255});

  preview(false, false);
  EXPECT_EQ(at(20, 15), patternAt(20, 15));
  EXPECT_EQ(at(42, 32), TColor(0xFFFFFF));  // past the image: the page

  preview(false, true);
  EXPECT_TRUE(near(at(20, 15), clBlue)) << std::hex << at(20, 15);
  EXPECT_EQ(at(2, 2), patternAt(2, 2));
  EXPECT_EQ(at(42, 32), clRed);
  EXPECT_EQ(at(42, 2), TColor(0xFFFFFF));
  EXPECT_EQ(at(2, 32), TColor(0xFFFFFF));
  EXPECT_EQ(view->Background(), clGreen);
  EXPECT_EQ(view->LayersCount(), 3);

  // A view with no layer above its image prints its image alone.
  view->LayersClear(false);
  preview(false, true);
  EXPECT_EQ(at(20, 15), patternAt(20, 15));
}

TEST_F(ViewPrintLayers, OwnAnnotationLayersArePrintedWithTheAnnotations) {
  view->LayersAdd(vxsRectangle, TRect(10, 5, 30, 25), clBlue, 0, clBlue);
  TVXVarnexaAnnot* own = view->IO()->Params()->VarnexaAnnot();
  own->CopyFromTVarnexaView(view);
  view->LayersRemove(view->LayersCount() - 1);
  ASSERT_EQ(view->LayersCount(), 1);

  preview(false, false);
  EXPECT_EQ(at(20, 15), patternAt(20, 15));
  preview(true, false);
  EXPECT_TRUE(near(at(20, 15), clBlue)) << std::hex << at(20, 15);
  EXPECT_EQ(at(2, 2), patternAt(2, 2));
  // The view and its image are as they were.
  EXPECT_EQ(view->LayersCount(), 1);
  EXPECT_EQ(view->GetVXBitmap()->GetPixels_vx24RGB(20, 15), patternPixel(20, 15));
}

// One filled-rectangle mark of Colour over Bounds, as a loaded block gives it.
void addPrintedFilledRectangle(TIOParams& Params, const TRect& Bounds, TColor Colour) {
  std::vector<uint8_t> block(8 + 8 + 164, 0);
  block[4] = 1;
  block[8] = 5;
  block[12] = 164;
  block[16] = 6;
  TVXImagingAnnot* marks = Params.ImagingAnnot();
  marks->LoadFromStandardBuffer(block.data(), int32_t(block.size()));
  ASSERT_EQ(marks->ObjectsCount(), 1);
  OIAN_MARK_ATTRIBUTES& a = marks->GetObject(0)->attrib;
  a.lrBounds = Bounds;
  a.rgbColor1 = TRGBQuad{uint8_t(Colour >> 16), uint8_t(Colour >> 8), uint8_t(Colour), 0};
}

// The imaging marks go on the page only when asked for, through a hidden
// view: the printing view keeps its layers and its image. On a grey image
// they print in colour, and the grey image stays grey.
TEST_F(ViewPrintLayers, ImagingAnnotationsArePrintedWithTheAnnotations) {
  addPrintedFilledRectangle(*view->IO()->Params(), TRect{10, 5, 30, 25}, clBlue);
  preview(false, false);
  EXPECT_EQ(at(20, 15), patternAt(20, 15));
  preview(true, false);
  EXPECT_TRUE(near(at(20, 15), clBlue)) << std::hex << at(20, 15);
  EXPECT_EQ(at(2, 2), patternAt(2, 2));
  EXPECT_EQ(at(35, 15), patternAt(35, 15));
  EXPECT_EQ(view->LayersCount(), 1);
  EXPECT_EQ(view->GetVXBitmap()->GetPixels_vx24RGB(20, 15), patternPixel(20, 15));

  TVXBitmap grey;
  ASSERT_TRUE(grey.Allocate(100, 50, vx8g));
  grey.Fill(128.0);
  const auto greyIO = TVarnexaIO::CreateFromBitmap(&grey);
  greyIO->Params()->SetDpiX(50);
  greyIO->Params()->SetDpiY(50);
  addPrintedFilledRectangle(*greyIO->Params(), TRect{60, 10, 90, 40}, clRed);
  greyIO->PreviewPrintImage(&page, 205, 305, &printer, 1, 1, 1, 1, vxvpTop, vxhpLeft, vxsNormal, 0, 0, 1.0, true,
                            false, "", 5, 0, -1);
  EXPECT_TRUE(near(at(75, 25), clRed)) << std::hex << at(75, 25);
  EXPECT_TRUE(near(at(25, 25), TColor(0x808080))) << std::hex << at(25, 25);
  EXPECT_EQ(grey.PixelFormat(), vx8g);
}

}  // namespace
}  // namespace varnexa::testing
