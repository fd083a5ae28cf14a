// The shape layer: its defaults, the picture it draws (against ImageMagick's
// rasterising of the same outline), the simple and outline paths, the kept
// ratio, super-sampled copies, its record and properties, and its SVG and
// PDF forms (the PDF checked by qpdf and rendered by pdftoppm).

#include "layers/shape_layer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/shape_catalogue.h"
#include "docwriters/pdf_document.h"
#include "formats/builtin_formats.h"
#include "foundation/vxsettings.h"
#include "io/format_registry.h"
#include "io/io_unit.h"
#include "layers/layer_drawing.h"
#include "layers/layer_factory.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/streams.h"
#include "tests/support/fake_layer_viewer.h"
#include "tests/support/files.h"
#include "tests/support/reference_image.h"
#include "tests/support/restorer.h"
#include "tests/support/tools.h"
#include "tests/layers/test_layers.h"

namespace varnexa {
namespace {

using testing::FakeLayerViewer;

// Test access to the outline caches.
class ProbeLayer : public TVXShapeLayer {
public:
  using TVXShapeLayer::TVXShapeLayer;
  using TVXLayer::fCachedShapePoints;
  using TVXLayer::fOriginalAspectRatio;
};

// Pictures (the fallback of SVG and PDF) are encoded by the built-in codecs.
class ShapeLayer : public testing::BuiltinCodecsSuite {};

// Packs a pixel as 0xRRGGBB. TColor has red in its low byte instead, so a fill of TColor(0x0000FF)
// reads here as 0xFF0000; expected values in this suite follow the packed order.
uint32_t rgbOf(TVXBitmap& bmp, int32_t x, int32_t y) {
  const TRGB p = bmp.GetPixels_vx24RGB(x, y);
  return (uint32_t(p.r) << 16) | (uint32_t(p.g) << 8) | p.b;
}

// RenderToBitmap creates the picture through the null pointer, and the returned pointer owns it.
// The size asked for need not be the layer's own: some tests draw a 100 by 100 layer at 50 by 50.
std::unique_ptr<TVXBitmap> render(TVXLayer& layer, int32_t w, int32_t h, bool alpha = false) {
  TVXBitmap* dest = nullptr;
  layer.RenderToBitmap(dest, w, h, false, alpha, false, 1, false);
  return std::unique_ptr<TVXBitmap>(dest);
}

// The bounds of the drawn outline.
TRect drawnBounds(const TVXLayer& layer) {
  // Inverted limits let the first point set all four sides. With no drawn points they come back
  // unchanged and Right - Left would overflow, so call this only after a rendering that went
  // through the outline.
  TRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (const TDPoint& p : layer.DrawnPoints().Points()) {
    r.Left = std::min(r.Left, int32_t(std::lround(p.X)));
    r.Top = std::min(r.Top, int32_t(std::lround(p.Y)));
    r.Right = std::max(r.Right, int32_t(std::lround(p.X)));
    r.Bottom = std::max(r.Bottom, int32_t(std::lround(p.Y)));
  }
  return r;
}

TEST_F(ShapeLayer, DefaultsAndFactory) {
  testing::Restorer keep;
  // The default shape is a process-wide setting, so it is kept for restoring before the next line
  // changes it; later tests would otherwise create stars.
  keep.keep(VXGetGlobalSettings()->DefaultLayerShape);
  VXGetGlobalSettings()->DefaultLayerShape = vxsStar6;
  FakeLayerViewer viewer;
  const std::unique_ptr<TVXLayer> made = detail::createLayerOfKind(&viewer, vxlkShape);
  // The factory returns the base type. The cast proves which class was made, while made goes on
  // owning the layer.
  auto* layer = dynamic_cast<TVXShapeLayer*>(made.get());
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->Kind(), vxlkShape);
  EXPECT_EQ(layer->Shape(), vxsStar6);
  EXPECT_EQ(layer->ShapeModifier(), 0);
  EXPECT_EQ(layer->Width(), 100);
  EXPECT_EQ(layer->Height(), 100);
  EXPECT_EQ(layer->BorderColor(), TColor(0));
  EXPECT_EQ(layer->BorderWidth(), 1);
  // Red, since TColor keeps red in the low byte.
  EXPECT_EQ(layer->FillColor(), TColor(0x0000FF));
  EXPECT_EQ(layer->FillColor2(), clNone);
  EXPECT_EQ(layer->FillGradient(), grdVertical);
  // Setting the defaults during creation must neither mark the layer as changed nor report a
  // change to the viewer.
  EXPECT_FALSE(layer->Modified());
  EXPECT_EQ(viewer.pendingChanges, 0);
}

// The drawn picture matches ImageMagick's fill of the same outline: no more
// than a sliver of pixels along the edge may differ.
TEST_F(ShapeLayer, DrawsTheCatalogueOutline) {
  testing::TempFolder folder("shapelayer");
  for (const TVXShape shape : {vxsTriangle, vxsStar5, vxsHeart, vxsCog, vxsArrowRight}) {
    ProbeLayer layer(nullptr);
    layer.SetShape(shape);
    // With no border the fill alone decides which pixels are red, as in the reference, which has
    // no stroke either.
    layer.SetBorderColor(clNone);
    layer.SetBounds(0, 0, 80, 60);
    const auto bmp = render(layer, 80, 60);
    ASSERT_EQ(bmp->Width(), 80);

    // The generator writes into a buffer already sized for the longest outline and reports the
    // used length in n. Its box equals the layer's, so both pictures come from the same points.
    std::vector<TPoint> pts(kVXMaxShapePoints);
    int32_t n = 0;
    VXGetShapePoints(pts, n, shape, 0, 0, 80, 60, 0, false, 0, 1.0);
    std::string polygon = "polygon";
    for (int32_t i = 0; i < n; ++i) polygon += " " + std::to_string(pts[size_t(i)].X) + "," + std::to_string(pts[size_t(i)].Y);
    const std::string file = folder.path("ref.png");
    // +antialias switches smoothing off, so reference pixels are pure red or pure white and the
    // test for exact red below is clear-cut. The file is overwritten for the next shape.
    ASSERT_TRUE(testing::runImageMagick({"-size", "80x60", "xc:white", "-fill", "red", "+antialias", "-draw", polygon,
                                         file}));
    const testing::ReferenceImage ref = testing::decodeWithImageMagick(file);
    int32_t differ = 0, filled = 0;
    for (int32_t y = 0; y < 60; ++y)
      for (int32_t x = 0; x < 80; ++x) {
        const uint8_t* p = ref.at(x, y);
        const uint32_t want = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        const uint32_t got = rgbOf(*bmp, x, y);
        filled += got == 0xFF0000u;
        // Counts pixels that are red in one picture and not in the other, whichever way round.
        differ += (want == 0xFF0000u) != (got == 0xFF0000u);
      }
    // Guards against a nearly empty picture; the whole box has 4800 pixels.
    EXPECT_GT(filled, 300) << VXShapeName(shape);
    // The allowance grows with the area: 2400 filled pixels let at most 299 differ.
    EXPECT_LT(differ, filled / 8) << VXShapeName(shape);
    // The layer's cache must hold the catalogue's own outline, point for point in number, not a
    // simplified one.
    EXPECT_EQ(layer.fCachedShapePoints.PtCount, n) << VXShapeName(shape);
  }
}

TEST_F(ShapeLayer, BasicShapesUnturnedByHalfTurnsTakeTheSimplePath) {
  struct Case {
    TVXShape shape;
    double rotate;
    bool locked;
    bool outline;  // drawn through the cached outline
  };
  // A rectangle turned by 180 degrees covers the same box, so it stays on the simple path, while
  // 90 or 45 degrees needs the outline. A locked ratio sends even an unturned ellipse through the
  // outline, and a diamond is not one of the basic shapes.
  const Case cases[] = {
      {vxsRectangle, 0, false, false}, {vxsRectangle, 180, false, false}, {vxsRectangle, 90, false, true},
      {vxsEllipse, 0, false, false},   {vxsRoundRect, 45, false, true},   {vxsEllipse, 0, true, true},
      {vxsDiamond, 0, false, true},
  };
  FakeLayerViewer viewer;
  for (const Case& c : cases) {
    ProbeLayer layer(&viewer);
    layer.SetShape(c.shape);
    layer.SetRotate(c.rotate);
    layer.SetAspectRatioLocked(c.locked);
    const auto bmp = render(layer, 100, 100);
    // An empty cache shows that the simple path was taken, because the outline path fills it while
    // drawing.
    EXPECT_EQ(layer.fCachedShapePoints.PtCount > 0, c.outline) << VXShapeName(c.shape) << " at " << c.rotate;
    EXPECT_EQ(layer.DrawnPointCount() > 0, c.outline) << VXShapeName(c.shape) << " at " << c.rotate;
    // Whichever path was taken, the middle has the default red fill.
    EXPECT_EQ(rgbOf(*bmp, 50, 50), 0xFF0000u) << VXShapeName(c.shape);
  }
}

TEST_F(ShapeLayer, ALockedRatioKeepsTheShapesOwnRatio) {
  FakeLayerViewer viewer;
  ProbeLayer layer(&viewer);
  layer.SetShape(vxsHeart);
  layer.SetBounds(0, 0, 200, 100);
  layer.SetAspectRatioLocked(true);
  // No recorded ratio: the heart's own (1) is kept.
  layer.fOriginalAspectRatio = 0;
  (void)render(layer, 200, 100);
  // The kept ratio of 1 limits the heart to the box's height: about 100 by 100 in a box of 200 by
  // 100, centred at x = 100. The tolerance of 2 takes up rounding of the points.
  const TRect b = drawnBounds(layer);
  EXPECT_NEAR(b.Right - b.Left, b.Bottom - b.Top, 2);
  EXPECT_NEAR((b.Left + b.Right) / 2.0, 100, 2);
  // Unlocked, the heart stretches over the box.
  layer.SetAspectRatioLocked(false);
  (void)render(layer, 200, 100);
  const TRect s = drawnBounds(layer);
  // Nearly the full 200, where the locked heart could reach only about 100.
  EXPECT_GT(s.Right - s.Left, 190);
}

TEST_F(ShapeLayer, AlphaRenderingIsTransparentOutsideTheShape) {
  ProbeLayer layer(nullptr);
  layer.SetShape(vxsDiamond);
  const auto bmp = render(layer, 100, 100, true);
  ASSERT_TRUE(bmp->HasAlphaChannel());
  // The diamond's edge runs where the distances from the centre add up to 50. Here they are 48 +
  // 48 = 96, far outside.
  EXPECT_EQ(bmp->AlphaChannel()->GetPixels_vx8(2, 2), 0);
  EXPECT_EQ(bmp->AlphaChannel()->GetPixels_vx8(50, 50), 255);
  EXPECT_EQ(rgbOf(*bmp, 50, 50), 0xFF0000u);
}

TEST_F(ShapeLayer, SmoothedCopiesBelowAMillionPixelsRenderAtTwiceTheSize) {
  FakeLayerViewer viewer;
  std::vector<std::pair<int32_t, int32_t>> rendered;
  // Notes the size of the bitmap handed to the viewer before drawing, which is the working size
  // and may differ from the size of the finished copy.
  viewer.onBeforeDraw = [&](TVXBitmap* Dest, int32_t) { rendered.push_back({Dest->Width(), Dest->Height()}); };
  ProbeLayer layer(&viewer);
  layer.SetShape(vxsStar5);
  struct Case {
    int32_t size;
    bool antiAlias;
    int32_t renderedSize;
  };
  // 800 x 800 is 640,000 pixels, below the limit, so it is drawn at 1600. 1000 x 1000 is exactly a
  // million, which is no longer below it, so it is drawn at its own size, as is any copy with
  // smoothing off.
  for (const Case& c : {Case{800, true, 1600}, Case{1000, true, 1000}, Case{800, false, 800}}) {
    rendered.clear();
    layer.SetAntiAlias(c.antiAlias);
    TVXBitmap* dest = nullptr;
    layer.CopyToBitmap(dest, c.size, c.size, false, false);
    // Owned at once, before the assertion below can leave the test early.
    const std::unique_ptr<TVXBitmap> owned(dest);
    // One drawing per copy: the double-sized picture is scaled down, not drawn again at the final
    // size.
    ASSERT_EQ(rendered.size(), 1u);
    EXPECT_EQ(rendered[0].first, c.renderedSize);
    // Whatever the working size, the caller gets the size asked for.
    EXPECT_EQ(dest->Width(), c.size);
    EXPECT_EQ(dest->Height(), c.size);
    EXPECT_EQ(rgbOf(*dest, c.size / 2, c.size / 2), 0xFF0000u);
  }
  // A box without size still gives a picture (of one pixel).
  layer.SetBounds(0, 0, 0, 0);
  TVXBitmap* dest = nullptr;
  layer.CopyToBitmap(dest, 0, 0, true, false);
  const std::unique_ptr<TVXBitmap> owned(dest);
  EXPECT_EQ(dest->Width(), 1);
  EXPECT_EQ(dest->Height(), 1);
}

TEST_F(ShapeLayer, SettersAlwaysInvalidateTheOutline) {
  FakeLayerViewer viewer;
  ProbeLayer layer(&viewer);
  layer.SetShape(vxsStar5);
  (void)render(layer, 50, 50);
  // The cache must be filled first, or finding it empty later would prove nothing.
  ASSERT_GT(layer.fCachedShapePoints.PtCount, 0);
  const int before = viewer.pendingChanges;
  // The same shape again: the setter does not compare with the old value, so the outline is
  // dropped and one change is reported all the same.
  layer.SetShape(vxsStar5);
  EXPECT_EQ(layer.fCachedShapePoints.PtCount, 0);
  EXPECT_EQ(viewer.pendingChanges, before + 1);
  (void)render(layer, 50, 50);
  // The rendering above filled the cache again, so an empty one now is the work of this setter,
  // once more with an unchanged value.
  layer.SetShapeModifier(layer.ShapeModifier());
  EXPECT_EQ(layer.fCachedShapePoints.PtCount, 0);
  EXPECT_TRUE(layer.Modified());
}

TEST_F(ShapeLayer, RecordRoundTripsAndDamagedRecordsFail) {
  TVXShapeLayer layer(nullptr);
  // Values away from the defaults, so a field that was not stored would show up in the copy.
  layer.SetShape(vxsCustomStar);
  layer.SetShapeModifier(7);
  layer.SetBounds(12, 34, 56, 78);
  layer.SetRotate(30);
  layer.SetFillColor2(TColor(0x00FF00));
  TMemoryStream first;
  layer.SaveToStream(&first, false, 0);

  TVXShapeLayer copy(nullptr);
  first.SetPosition(0);
  copy.LoadFromStream(&first);
  // Loading must use up exactly the record, because whatever follows it in a stream starts at this
  // position.
  EXPECT_EQ(first.Position(), first.Size());
  EXPECT_EQ(copy.Shape(), vxsCustomStar);
  EXPECT_EQ(copy.ShapeModifier(), 7);
  EXPECT_EQ(copy.LayerRect(), layer.LayerRect());
  EXPECT_EQ(copy.Rotate(), 30);
  EXPECT_EQ(copy.FillColor2(), TColor(0x00FF00));
  // Loading passes through the layer's state but must leave it unmodified.
  EXPECT_FALSE(copy.Modified());
  TMemoryStream second;
  copy.SaveToStream(&second, false, 0);
  ASSERT_EQ(second.Size(), first.Size());
  // Saving the copy again and comparing bytes also covers the stored fields that are not compared
  // one by one above.
  EXPECT_EQ(std::memcmp(first.Memory(), second.Memory(), size_t(first.Size())), 0);

  // The shape byte is the fifth byte from the end.
  const auto* bytes = static_cast<const uint8_t*>(first.Memory());
  std::vector<uint8_t> damaged(bytes, bytes + first.Size());
  // 100 is no shape number, so the load must raise instead of keeping it.
  damaged[damaged.size() - 5] = 100;
  TMemoryStream bad;
  bad.WriteBuffer(damaged.data(), int64_t(damaged.size()));
  bad.SetPosition(0);
  TVXShapeLayer target(nullptr);
  EXPECT_THROW(target.LoadFromStream(&bad), EVXException);
  // Cuts 1, 8, 15 and so on bytes off the end, so the record breaks off inside many different
  // fields. The same target is used throughout, so a failed load must leave it able to try again.
  for (int64_t cut = 1; cut < first.Size(); cut += 7) {
    TMemoryStream shortened;
    shortened.WriteBuffer(bytes, first.Size() - cut);
    shortened.SetPosition(0);
    EXPECT_THROW(target.LoadFromStream(&shortened), EVXException) << cut;
  }
}

TEST_F(ShapeLayer, PropertiesByKey) {
  TVXShapeLayer layer(nullptr);
  layer.SetShape(vxsCog);
  layer.SetShapeModifier(9);
  TStringList props;
  layer.GetProperties(&props);
  // The total covers the properties common to layers as well as the two of the shape, so adding a
  // property means raising this number.
  EXPECT_EQ(props.Count(), 42);
  // A shape is given as its number, not its name.
  EXPECT_EQ(props.Values("VXLP_Shape"), std::to_string(int(vxsCog)));
  EXPECT_EQ(props.Values("VXLP_ShapeModifier"), "9");
  // The lower-case key shows that keys are matched without regard to case.
  layer.SetProperties("vxlp_shape", std::to_string(int(vxsHeart)));
  layer.SetProperties("VXLP_ShapeModifier", "-3");
  EXPECT_EQ(layer.Shape(), vxsHeart);
  EXPECT_EQ(layer.ShapeModifier(), -3);
  // A number that is no shape is ignored and the old shape stays, unlike in a stored record, where
  // it raises.
  layer.SetProperties("VXLP_Shape", "100");
  EXPECT_EQ(layer.Shape(), vxsHeart);
}

TEST_F(ShapeLayer, SvgIsTheOutlineOrAPictureWhenThereIsNone) {
  TVXShapeLayer layer(nullptr);
  layer.SetShape(vxsCustomStar);
  layer.SetShapeModifier(5);
  layer.SetBounds(10, 10, 40, 40);
  const std::string star = layer.GetAsSVG();
  ASSERT_EQ(star.rfind("<polygon", 0), 0u) << star;
  // Five points: ten vertices in the points list.
  const std::string list = star.substr(star.find("points=\"") + 8);
  // There is one comma in each x,y pair, so the commas up to the closing quote count the vertices:
  // five tips and five notches.
  EXPECT_EQ(std::count(list.begin(), list.begin() + std::ptrdiff_t(list.find('"')), ','), 10);

  // An empty generator takes the outline away from every layer, and the returned one is needed to
  // put it back after the picture is made.
  const auto previous = detail::installLayerShapeOutline({});
  // The setter also drops an outline that the layer may have cached, so the next call has to ask
  // the generator.
  layer.SetShapeModifier(0);
  const std::string picture = layer.GetAsSVG();
  (void)detail::installLayerShapeOutline(previous);
  EXPECT_EQ(picture.rfind("<image", 0), 0u) << picture.substr(0, 40);
}

// On a page: as vector content, or as a picture when the page builder has no
// outline; either way qpdf accepts the file and pdftoppm shows the picture
// the layer draws itself, turned the same way.
TEST_F(ShapeLayer, PdfPagesShowTheLayersOwnPicture) {
  testing::TempFolder folder("shapepdf");
  struct Case {
    TVXShape shape;
    double rotate;
    bool vector;
  };
  const Case cases[] = {{vxsStar5, 0, true},    {vxsArrowUp, 90, true}, {vxsTriangle, 30, true},
                        {vxsStar5, 0, false},   {vxsArrowUp, 90, false}};
  for (const Case& c : cases) {
    const std::string what = VXShapeName(c.shape) + " at " + std::to_string(int(c.rotate)) +
                             (c.vector ? " as vector" : " as picture");
    FakeLayerViewer viewer;
    // Left, top, width and height. The paper below has the same size and no margin, so layer
    // coordinates and page points coincide.
    viewer.layersRect = TVXRectangle{0, 0, 200, 100};
    viewer.params.PDF_PaperWidth = 200;
    viewer.params.PDF_PaperHeight = 100;
    viewer.params.PDF_PageMargin = 0;
    TVXShapeLayer layer(&viewer);
    layer.SetShape(c.shape);
    // The layer takes the middle half of the page, columns 50 to 149, leaving empty strips on both
    // sides in which stray ink would show.
    layer.SetBounds(50, 0, 100, 100);
    layer.SetRotate(c.rotate);
    layer.SetBorderColor(clNone);
    layer.SetFillColor(clBlue);
    viewer.layers = {&layer};
    // The generator is taken away for the picture cases alone and put back right after AddToPDF.
    // For vector cases previous stays empty and unused.
    const auto previous = c.vector ? detail::ShapeOutlineGenerator{} : detail::installShapeOutlineGenerator({});
    TVXPaginor paginor;
    paginor.AddPage(200, 100);
    EXPECT_TRUE(layer.AddToPDF(&paginor)) << what;
    if (!c.vector) (void)detail::installShapeOutlineGenerator(previous);
    const std::string file = folder.path("page.pdf");
    paginor.SaveToFile(file, "", "", "", "", "", "", 46372.5);
    std::string output;
    EXPECT_TRUE(testing::runProgram({"qpdf", "--check", file}, &output)) << output;
    // At 72 dots per inch a point is one pixel, which gives the 200 by 100 asserted below.
    // -singlefile keeps the page number out of the name, hence page.ppm.
    ASSERT_TRUE(testing::runProgram({"pdftoppm", "-r", "72", "-singlefile", file, folder.path("page")}));
    const testing::ReferenceImage page = testing::decodeWithImageMagick(folder.path("page.ppm"));
    ASSERT_EQ(page.Width, 200);
    ASSERT_EQ(page.Height, 100);

    const auto drawn = render(layer, 100, 100);
    // White has a high blue part too, so a low red part is needed to tell ink from paper.
    const auto blue = [](uint32_t rgb) { return (rgb & 0xFF) > 128 && (rgb >> 16) < 128; };
    int32_t inked = 0, differ = 0, outside = 0;
    for (int32_t y = 0; y < 100; ++y) {
      for (int32_t x = 0; x < 200; ++x) {
        const uint8_t* p = page.at(x, y);
        const bool onPage = blue((uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]);
        if (x < 50 || x >= 150) {
          // The renderer smooths a scaled picture's edge into the pixel
          // next to it.
          const bool edge = !c.vector && (x == 49 || x == 150);
          outside += onPage && !edge;
          continue;
        }
        // The layer's own picture starts at its left edge, page column 50.
        const bool own = blue(rgbOf(*drawn, x - 50, y));
        inked += own;
        differ += onPage != own;
      }
    }
    EXPECT_EQ(outside, 0) << what;
    // Without enough ink the two pictures could agree merely by being blank.
    EXPECT_GT(inked, 1000) << what;
    // An embedded picture is scaled twice (the smoothed copy's halving, the
    // renderer's image scaling), which moves its edges by up to a pixel.
    EXPECT_LT(differ, c.vector ? inked / 12 : inked / 6) << what << ": " << differ << " of " << inked;
  }
}

// Layers without a cache render through the module's shared scratch bitmap;
// one of another size replaces it, and the next paint must find the new one.
TEST_F(ShapeLayer, LayersWithoutCachePaintInTurnThroughTheSharedScratch) {
  struct Case {
    int32_t w, h;
    TColor fill;
  } cases[] = {{20, 10, clRed}, {8, 6, clBlue}, {20, 10, clRed}, {13, 7, clBlue}};
  // A new viewer and layer for each turn, so the shared scratch is what carries over. The sizes go
  // large, small, large again and then odd, so each turn needs another size than the one before,
  // and the changing colour would give a stale picture away.
  for (const Case& c : cases) {
    FakeLayerViewer viewer;  // caches no layer
    TVXShapeLayer layer(&viewer);
    viewer.layers = {&layer};
    layer.SetShape(vxsRectangle);
    layer.SetBorderColor(clNone);
    layer.SetFillColor(c.fill);
    layer.SetBounds(2, 3, c.w, c.h);
    // Larger than any of the layers placed at 2, 3, so there is white ground left to check.
    TVXBitmap dst(40, 30, vx24RGB);
    dst.Fill(double(clWhite));
    std::vector<int32_t> xl, yl;
    layer.PaintTo(&dst, 1, xl, yl, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, true, false, rfNone, vxrNone, false);
    // The middle of the painted box: for 20 by 10 that is 12, 8.
    EXPECT_EQ(rgbOf(dst, 2 + c.w / 2, 3 + c.h / 2), c.fill == clRed ? 0xFF0000u : 0x0000FFu) << c.w << "x" << c.h;
    // Beyond the largest box, which ends at column 21 and row 12, so nothing may be painted here.
    EXPECT_EQ(rgbOf(dst, 35, 25), 0xFFFFFFu) << c.w << "x" << c.h;
  }
}

// A smoothed copy is drawn at twice the size and halved; the outline's
// borders keep their width on all four sides, the right and bottom ones
// included.
TEST_F(ShapeLayer, SmoothedBordersKeepEverySide) {
  // Steps from a starting pixel in one direction and counts dark pixels until a light one or the
  // edge of the picture. Red alone is enough to judge, because the colours are black, white and
  // the greys between. A light first pixel gives 0, which means the border is missing on that
  // side.
  auto darkRun = [](TVXBitmap& b, int32_t x0, int32_t y0, int32_t dx, int32_t dy) {
    int32_t n = 0;
    for (int32_t x = x0, y = y0; x >= 0 && y >= 0 && x < b.Width() && y < b.Height(); x += dx, y += dy, ++n)
      if (b.GetPixels_vx24RGB(x, y).r > 128) break;
    return n;
  };
  for (int32_t border : {1, 2, 3}) {
    for (TVXShape shape : {vxsRectangle, vxsEllipse, vxsRoundRect}) {
      SCOPED_TRACE("border " + std::to_string(border) + " shape " + std::to_string(int(shape)));
      ProbeLayer layer(nullptr);
      layer.SetShape(shape);
      layer.SetBounds(0, 0, 24, 24);
      layer.SetBorderWidth(border);
      layer.SetBorderColor(clBlack);
      layer.SetFillColor(clWhite);
      layer.SetAntiAlias(true);
      TVXBitmap* dest = nullptr;
      layer.CopyToBitmap(dest, 24, 24, false, false);
      const std::unique_ptr<TVXBitmap> owned(dest);
      // Row 12 and column 12 cross the middle of the 24 pixel box, where even the ellipse and the
      // rounded rectangle reach its sides. Left and top start at 0, right and bottom at 23, and
      // all runs go inwards.
      const int32_t left = darkRun(*dest, 0, 12, 1, 0), right = darkRun(*dest, 23, 12, -1, 0);
      const int32_t top = darkRun(*dest, 12, 0, 0, 1), bottom = darkRun(*dest, 12, 23, 0, -1);
      EXPECT_GE(left, 1);
      EXPECT_LE(left, border);
      // The shape is as wide as it is high, so the top must match the left, and the bottom the
      // right.
      EXPECT_EQ(top, left);
      // An even pen width cannot centre on a pixel: one side may be a pixel
      // thinner, never gone.
      EXPECT_GE(right, 1);
      EXPECT_LE(std::abs(right - left), 1);
      EXPECT_EQ(bottom, right);
    }
  }
}

}  // namespace
}  // namespace varnexa
