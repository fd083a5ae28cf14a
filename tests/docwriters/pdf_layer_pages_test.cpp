// Pages made of layers: image layers and layers drawing vector content
// through the document builder, placed as the view places them on the
// paper, the page checked by qpdf and rendered by pdftoppm.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "codec_fixture.h"
#include "docwriters/pdf_document.h"
#include "io/io_params.h"
#include "layers/image_layer.h"
#include "layers/layer.h"
#include "layers/layer_viewer.h"
#include "tests/support/fake_layer_viewer.h"

namespace varnexa {
namespace {

using testing::CodecTest;
using testing::runProgram;

// A viewer holding a list of layers and the page settings.
struct PageViewer : testing::FakeLayerViewer {
  PageViewer() {
    layersRect = TVXRectangle{0, 0, 200, 100};
    rotateStep = 0;
  }
};

// A layer that puts its box on the page as a filled shape, placed and
// scaled the way the vector kinds place themselves.
class BoxLayer : public TVXLayer {
public:
  BoxLayer(IVXLayerViewer* Owner, TVXShape Shape, TColor Fill, double X, double Y, double W, double H)
      : TVXLayer(Owner), fShape(Shape) {
    fKind = vxlkShape;
    SetDefaults();
    fUpdating = false;
    SetBounds(X, Y, W, H);
    SetFillColor(Fill);
  }

  void RenderToBitmap(TVXBitmap*&, int32_t, int32_t, bool, bool, bool, uint8_t, bool) override {}
  std::string GetAsSVG() override { return {}; }
  void CopyToBitmap(TVXBitmap*&, int32_t, int32_t, bool, bool) override {}
  void LoadFromStream(TStream*) override {}
  void SaveToStream(TStream*, bool, int32_t) override {}
  using TVXLayer::AddToPDF;
  bool AddToPDF(TVXPaginor* Dest) override {
    if (Owner() == nullptr) return false;
    double s = 1;
    int32_t m = 0;
    int32_t ox = 0;
    int32_t oy = 0;
    GetPDFPlacement(s, m, ox, oy);
    return Dest->AddShape((PosX() + ox) * s + m, (PosY() + oy) * s + m, (PosX() + ox + Width()) * s + m,
                          (PosY() + oy + Height()) * s + m, fShape, 0, clNone, 0, Opacity(), FillColor() != clNone,
                          FillColor(), Opacity());
  }

private:
  TVXShape fShape;
};

class PdfLayerPages : public CodecTest {
protected:
  // The page saved, checked by qpdf and rendered at 72 dpi.
  testing::ReferenceImage render(TVXPaginor& Paginor) {
    const std::string file = path("layers.pdf");
    Paginor.SaveToFile(file, "", "", "", "", "", "", 46372.5);
    std::string output;
    EXPECT_TRUE(runProgram({"qpdf", "--check", file}, &output)) << output;
    EXPECT_EQ(output.find("WARNING"), std::string::npos) << output;
    EXPECT_TRUE(runProgram({"pdftoppm", "-r", "72", "-singlefile", file, path("layers")}));
    return testing::decodeWithImageMagick(path("layers.ppm"));
  }

  static int32_t worstDifference(const testing::ReferenceImage& Page, int32_t X0, int32_t Y0, int32_t X1, int32_t Y1,
                                 TColor Color) {
    int32_t worst = 0;
    for (int32_t y = Y0; y <= Y1; ++y)
      for (int32_t x = X0; x <= X1; ++x) {
        const uint8_t* p = Page.at(x, y);
        worst = std::max({worst, std::abs(p[0] - (Color & 0xFF)), std::abs(p[1] - ((Color >> 8) & 0xFF)),
                          std::abs(p[2] - ((Color >> 16) & 0xFF))});
      }
    return worst;
  }
};

TEST_F(PdfLayerPages, VisibleLayersDrawScaledOntoThePaperBottomFirst) {
  PageViewer viewer;
  // A layer box of 200 x 100 pixels on paper of 420 x 220 points with a
  // margin of 10: two points per pixel.
  viewer.params.PDF_PaperWidth = 420;
  viewer.params.PDF_PaperHeight = 220;
  viewer.params.PDF_PageMargin = 10;
  detail::installShapeOutlineGenerator([](std::vector<TPoint>& Points, TVXShape, int32_t X, int32_t Y,
                                          int32_t Width, int32_t Height, int32_t, double) {
    Points[0] = {X, Y};
    Points[1] = {X + Width, Y};
    Points[2] = {X + Width, Y + Height};
    Points[3] = {X, Y + Height};
    return 4;
  });
  BoxLayer background(&viewer, vxsRectangle, clYellow, 0, 0, 200, 100);
  BoxLayer red(&viewer, vxsRectangle, clRed, 20, 20, 60, 40);
  BoxLayer ellipse(&viewer, vxsEllipse, clBlue, 100, 20, 80, 60);
  BoxLayer hidden(&viewer, vxsRectangle, clBlack, 0, 0, 200, 100);
  hidden.SetVisible(false);
  BoxLayer mask(&viewer, vxsRectangle, clBlack, 0, 0, 200, 100);
  mask.SetIsMask(true);
  // The red one on top of the ellipse's box corner would hide it: order
  // matters, the later layer covers the earlier one.
  BoxLayer cover(&viewer, vxsRectangle, clLime, 60, 50, 60, 20);
  viewer.layers = {&background, &red, &ellipse, &hidden, &mask, &cover};

  TVXPaginor paginor;
  const std::vector<IVXPDFLayer*> layers(viewer.layers.begin(), viewer.layers.end());
  ASSERT_EQ(paginor.AddPageWithLayers(layers, viewer.params), 0);
  detail::installShapeOutlineGenerator({});
  const testing::ReferenceImage page = render(paginor);
  ASSERT_EQ(page.Width, 420);
  ASSERT_EQ(page.Height, 220);

  EXPECT_LE(worstDifference(page, 0, 0, 419, 7, clWhite), 3) << "the margin";
  EXPECT_LE(worstDifference(page, 12, 12, 40, 40, clYellow), 3) << "the background";
  EXPECT_LE(worstDifference(page, 52, 52, 108, 108, clRed), 3) << "the red layer";
  EXPECT_LE(worstDifference(page, 260, 70, 300, 110, clBlue), 3) << "the ellipse's centre";
  EXPECT_LE(worstDifference(page, 212, 52, 218, 58, clYellow), 3) << "outside the ellipse, in its box";
  EXPECT_LE(worstDifference(page, 132, 112, 228, 148, clLime), 3) << "the top layer";
}

// An image layer filled with one colour (the bitmap is 24-bit BGR).
void fill(TVXImageLayer& Layer, TColor Color) {
  TVXBitmap* bitmap = Layer.GetBitmap();
  for (int32_t y = 0; y < bitmap->Height(); ++y) {
    auto* row = static_cast<uint8_t*>(bitmap->ScanLine(y));
    for (int32_t x = 0; x < bitmap->Width(); ++x) {
      row[x * 3] = static_cast<uint8_t>(Color >> 16);
      row[x * 3 + 1] = static_cast<uint8_t>(Color >> 8);
      row[x * 3 + 2] = static_cast<uint8_t>(Color);
    }
  }
}

TEST_F(PdfLayerPages, ImageLayersWithTextAndVectorDrawing) {
  PageViewer viewer;
  viewer.params.PDF_PaperWidth = 400;
  viewer.params.PDF_PaperHeight = 200;
  viewer.params.PDF_PageMargin = 0;
  viewer.params.PDF_Compression = ioPDF_UNCOMPRESSED;

  // The background: cyan above, magenta below.
  TVXImageLayer background(&viewer, 200, 100);
  fill(background, clFuchsia);
  TVXBitmap* pixels = background.GetBitmap();
  for (int32_t y = 0; y < 50; ++y) {
    auto* row = static_cast<uint8_t*>(pixels->ScanLine(y));
    for (int32_t x = 0; x < 200; ++x) {
      row[x * 3] = 255;
      row[x * 3 + 1] = 255;
      row[x * 3 + 2] = 0;
    }
  }
  // Green at half opacity over the cyan.
  TVXImageLayer green(&viewer, 40, 40);
  fill(green, clLime);
  green.SetBounds(120, 10, 40, 40);
  green.SetOpacity(0.5);
  // Red on the left, blue on the right, turned a quarter counter-clockwise
  // about its centre: blue above, red below.
  TVXImageLayer turned(&viewer, 40, 20);
  fill(turned, clRed);
  for (int32_t y = 0; y < 20; ++y) {
    auto* row = static_cast<uint8_t*>(turned.GetBitmap()->ScanLine(y));
    for (int32_t x = 20; x < 40; ++x) {
      row[x * 3] = 255;
      row[x * 3 + 1] = 0;
      row[x * 3 + 2] = 0;
    }
  }
  turned.SetBounds(20, 50, 40, 20);
  turned.SetRotate(90);
  ASSERT_EQ(turned.PosX(), 20);
  ASSERT_EQ(turned.PosY(), 50);
  ASSERT_EQ(turned.Width(), 40);
  ASSERT_EQ(turned.Height(), 20);
  // Neither a hidden layer nor a mask reaches the page.
  TVXImageLayer hidden(&viewer, 200, 100);
  fill(hidden, clBlack);
  hidden.SetVisible(false);
  TVXImageLayer mask(&viewer, 200, 100);
  fill(mask, clBlack);
  mask.SetIsMask(true);
  viewer.layers = {&background, &green, &turned, &hidden, &mask};

  TVXPaginor paginor;
  const std::vector<IVXPDFLayer*> layers(viewer.layers.begin(), viewer.layers.end());
  ASSERT_EQ(paginor.AddPageWithLayers(layers, viewer.params), 0);
  EXPECT_EQ(paginor.ImageCount(), 3);
  // Text and a path on the same page, over the layers.
  paginor.AddText(250, 120, "MMM", 40, "Helvetica-Bold", 0, clBlack, 1, clBlack, 1, vxpdfFillText, 1);
  paginor.AddLinePath(std::vector<TDPoint>{{150, 150}, {230, 150}, {230, 190}, {150, 190}}, clNone, 0, 1,
                      vxpdfButtCaps, true, clBlue, 1);
  const testing::ReferenceImage page = render(paginor);
  ASSERT_EQ(page.Width, 400);
  ASSERT_EQ(page.Height, 200);

  EXPECT_LE(worstDifference(page, 2, 2, 230, 75, clAqua), 3) << "the background's upper half";
  EXPECT_LE(worstDifference(page, 2, 165, 145, 197, clFuchsia), 3) << "the background's lower half";
  EXPECT_LE(worstDifference(page, 330, 2, 397, 95, clAqua), 3) << "right of the green layer";
  int32_t worst = 0;
  for (int32_t y = 25; y <= 95; ++y)
    for (int32_t x = 245; x <= 315; ++x) {
      const uint8_t* p = page.at(x, y);
      worst = std::max({worst, std::abs(p[0] - 0), std::abs(p[1] - 255), std::abs(p[2] - 128)});
    }
  EXPECT_LE(worst, 3) << "green at half opacity over cyan";
  EXPECT_LE(worstDifference(page, 65, 85, 95, 115, clBlue), 3) << "the turned layer's upper half";
  EXPECT_LE(worstDifference(page, 65, 125, 95, 155, clRed), 3) << "the turned layer's lower half";
  EXPECT_LE(worstDifference(page, 40, 125, 55, 155, clFuchsia), 3) << "beside the turned layer";
  EXPECT_LE(worstDifference(page, 155, 155, 225, 185, clBlue), 3) << "the path";
  int32_t dark = 0;
  for (int32_t y = 130; y < 160; ++y)
    for (int32_t x = 250; x < 400; ++x) dark += page.at(x, y)[0] < 64 && page.at(x, y)[2] < 64 ? 1 : 0;
  EXPECT_GT(dark, 900) << "the text";
}

}  // namespace
}  // namespace varnexa
