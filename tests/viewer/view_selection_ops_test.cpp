// Operations on the selected pixels: AssignSelTo and the copies it is made
// of, inversion, feathering, alpha and colour changes, pasting into the
// selection, the image-layer rule and the grip styles.

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>

#include "bitmap/mask.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/image_control.h"
#include "platform/rtl/lists.h"
#include "tests/support/exceptions.h"
#include "tests/support/files.h"
#include "tests/support/tools.h"
#include "tests/viewer/view_test_support.h"
#include "tests/viewer/viewer_pixels.h"

namespace varnexa {
namespace {

using testing::patternPixel;
using testing::ViewOnForm;

// Compares the three colour channels one by one; every pixel check in these tests goes through it,
// inside EXPECT_TRUE, so a failure shows only that the colours differ and not their values.
bool same(TRGB a, TRGB b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// Reads three bytes per pixel straight from the scan line, so the bitmap must be 24-bit: the tests
// either set pf24bit first or rely on the copy having made it so. The bytes lie in TRGB's own
// order, blue, green, red. Pixel 7 starts at byte 21 of its row.
TRGB platformPixel(TBitmap& bmp, int32_t x, int32_t y) {
  const auto* p = static_cast<const uint8_t*>(bmp.ScanLine(y)) + size_t(x) * 3;
  return TRGB{p[0], p[1], p[2]};
}

// The common starting point: a 120 x 80 pattern whose colours patternPixel can recompute for a
// position, a selection kept as a mask over the whole image, and a green background that stands
// out where a copy fills unselected pixels.
struct OpsView : ViewOnForm {
  OpsView() : ViewOnForm(200, 150) {
    setPattern(120, 80);
    view->SetSelectionBase(vxsbBitmap);
    view->SetBackground(0x00FF00);  // green
  }
};

const TRGB kGreen{0, 255, 0};

// The picture as a binary PPM, written and read here so that ImageMagick
// sees pixels no codec of ours touched.
std::string ppmOf(TVXBitmap& Bitmap) {
  // The header gives the size and the maximum 255, which means one byte per channel; the single
  // newline after it ends the header.
  std::string out = "P6\n" + std::to_string(Bitmap.Width()) + " " + std::to_string(Bitmap.Height()) + "\n255\n";
  for (int32_t y = 0; y < Bitmap.Height(); ++y)
    for (int32_t x = 0; x < Bitmap.Width(); ++x) {
      const TRGB c = Bitmap.GetPixels_vx24RGB(x, y);
      // PPM wants red, green, blue, the reverse of TRGB's storage order, so the channels are named
      // one by one and not copied as a block.
      out += {char(c.r), char(c.g), char(c.b)};
    }
  return out;
}

// Holds the samples in file order, red first. The method at() swaps them back into TRGB's
// blue-first order and does no range check, so the caller has to check the size of rgb first.
struct Ppm {
  int32_t width = 0, height = 0;
  std::string rgb;
  TRGB at(int32_t x, int32_t y) const {
    const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
    return TRGB{uint8_t(rgb[i + 2]), uint8_t(rgb[i + 1]), uint8_t(rgb[i])};
  }
};

Ppm readPpm(const std::string& Text) {
  Ppm p;
  std::istringstream in(Text);
  std::string magic;
  int32_t maxval = 0;
  in >> magic >> p.width >> p.height >> maxval;
  // Takes exactly the one whitespace byte that ends the header. Skipping whitespace with >> would
  // also swallow first samples that happen to have the value of a space or newline.
  in.get();
  // The stream buffer iterator copies raw bytes; a formatted read would drop samples that look
  // like whitespace.
  p.rgb.assign(std::istreambuf_iterator<char>(in), {});
  return p;
}

// Checks the copy against an independent crop. The right and bottom of Select are exclusive, so
// (10, 20, 50, 50) covers 40 x 30 pixels from (10, 20), the same area as the geometry 40x30+10+20.
TEST(ViewSelectionOps, AssignSelToAnotherViewMatchesImageMagicksCrop) {
  OpsView f, target;
  testing::TempFolder tmp;
  const std::string whole = tmp.write("whole.ppm", ppmOf(*f.view->OwnBitmap())), crop = tmp.path("crop.ppm");
  ASSERT_TRUE(testing::runImageMagick({whole, "-crop", "40x30+10+20", "+repage", crop}));
  const Ppm expected = readPpm(testing::readText(crop));
  // A short or failed read must stop the test here, since at() indexes the samples without
  // checking.
  ASSERT_EQ(expected.rgb.size(), size_t(expected.width) * size_t(expected.height) * 3);

  // Red differs from the source's green, so the last check proves that AssignSelTo carries the
  // background over with the pixels.
  target.view->SetBackground(0x0000FF);
  f.view->Select(10, 20, 50, 50, vxspReplace);
  f.view->AssignSelTo(target.view);
  TVXBitmap* got = target.view->OwnBitmap();
  ASSERT_EQ(got->Width(), expected.width);
  ASSERT_EQ(got->Height(), expected.height);
  for (int32_t y = 0; y < got->Height(); ++y)
    for (int32_t x = 0; x < got->Width(); ++x)
      ASSERT_TRUE(same(got->GetPixels_vx24RGB(x, y), expected.at(x, y))) << x << "," << y;
  EXPECT_EQ(target.view->Background(), 0x00FF00);
}

TEST(ViewSelectionOps, AssignSelToFillsUnselectedPixelsWithTheBackground) {
  OpsView f, target;
  f.view->SelectEllipse(60, 40, 40, 40, vxspReplace);
  f.view->AssignSelTo(target.view);
  TVXBitmap* got = target.view->OwnBitmap();
  TVXMask& m = *f.view->SelectionMask();
  // X1 and X2 of the mask are both inside the selection, hence the + 1 for a width.
  ASSERT_EQ(got->Width(), m.X2() - m.X1() + 1);
  EXPECT_TRUE(same(got->GetPixels_vx24RGB(0, 0), kGreen));  // a corner outside the ellipse
  // The copy's origin is the corner of the mask's box, so image positions are shifted by X1 and
  // Y1. If the box began at 40, the ellipse's centre at x = 60 would be column 20 of the copy.
  const int32_t cx = 60 - m.X1(), cy = 40 - m.Y1();
  EXPECT_TRUE(same(got->GetPixels_vx24RGB(cx, cy), patternPixel(60, 40)));
  // Without a selection the whole picture goes.
  f.view->Deselect();
  f.view->AssignSelTo(target.view);
  EXPECT_EQ(target.view->OwnBitmap()->Width(), 120);
  EXPECT_EQ(target.view->OwnBitmap()->Height(), 80);
  // The view itself as its destination keeps what it copies.
  f.view->Select(10, 20, 50, 50, vxspReplace);
  // Source and destination are the same bitmap here, so the selected pixels have to be taken out
  // before the picture is resized to 40 x 30.
  f.view->AssignSelTo(f.view);
  EXPECT_EQ(f.view->OwnBitmap()->Width(), 40);
  EXPECT_TRUE(same(f.view->OwnBitmap()->GetPixels_vx24RGB(0, 0), patternPixel(10, 20)));
}

TEST(ViewSelectionOps, AssignSelToPlatformBitmapsAndImageControls) {
  OpsView f;
  f.view->Select(10, 20, 50, 50, vxspReplace);
  TBitmap bmp;
  // Starts in another format on purpose: the copy has to switch the bitmap to 24 bits, which
  // platformPixel below also depends on.
  bmp.SetPixelFormat(pf8bit);
  f.view->AssignSelTo(&bmp);
  ASSERT_EQ(bmp.Width(), 40);
  ASSERT_EQ(bmp.Height(), 30);
  EXPECT_EQ(bmp.PixelFormat(), pf24bit);
  EXPECT_TRUE(bmp.Modified());
  EXPECT_TRUE(same(platformPixel(bmp, 0, 0), patternPixel(10, 20)));
  // The last pixel of the 40 x 30 copy: 10 + 39 and 20 + 29 both give 49, the last selected column
  // and row.
  EXPECT_TRUE(same(platformPixel(bmp, 39, 29), patternPixel(49, 49)));

  TImage image;
  f.view->Deselect();
  f.view->AssignSelTo(&image);
  // The image control receives the pixels through the bitmap of its picture, and without a
  // selection that is the whole 120 x 80 image.
  TBitmap& pic = *image.Picture()->Bitmap();
  ASSERT_EQ(pic.Width(), 120);
  EXPECT_TRUE(pic.Modified());
  EXPECT_TRUE(same(platformPixel(pic, 7, 9), patternPixel(7, 9)));
}

TEST(ViewSelectionOps, AssignSelToRefusesOtherDestinations) {
  OpsView f;
  f.view->Select(10, 20, 50, 50, vxspReplace);
  TStringList list;
  TPicture picture;
  // The casts give the list one element type. A bare TPicture is refused although the image
  // control that owns one is accepted, and null gives the same exception and not a crash.
  for (TPersistent* dest : {static_cast<TPersistent*>(&list), static_cast<TPersistent*>(&picture),
                            static_cast<TPersistent*>(nullptr)}) {
    EXPECT_TRUE(testing::raises<EVXException>([&] { f.view->AssignSelTo(dest); }, "Invalid Dest"));
  }
}

TEST(ViewSelectionOps, NonImageLayersRefuseThePixelOperations) {
  OpsView f;
  f.view->Select(10, 20, 50, 50, vxspReplace);
  const int32_t shape = f.view->LayersAdd(vxsRectangle, 5, 5, 30, 30);
  // The pixel operations look at the current layer, so the shape has to be made current; the
  // selection made before stays in place and cannot be the reason for the refusal.
  f.view->SetLayersCurrent(shape);
  ASSERT_EQ(f.view->LayersCurrent(), shape);
  TBitmap bmp;
  TVXBitmap vxbmp;
  OpsView other;
  // The calls are kept as closures so that one loop can run each and expect the same message.
  // Their destinations are otherwise acceptable, except for the null one at the end.
  const std::function<void()> calls[] = {
      [&] { f.view->AssignSelTo(other.view); },
      [&] { f.view->AssignSelTo(&bmp); },
      [&] { f.view->CopySelectionToBitmap(&vxbmp, true); },
      [&] { f.view->CopySelectionToBitmap(&bmp, false); },
      [&] { f.view->CopyToBitmapWithAlpha(&bmp, 0, 0); },
      [&] { f.view->SetSelectedPixelsColor(TRGB{}); },
      [&] { f.view->SetAlphaRangePixelsColor(0, 0, TRGB{}); },
      // The image-layer test comes before the destination test.
      [&] { f.view->AssignSelTo(nullptr); },
  };
  for (const auto& call : calls)
    EXPECT_TRUE(testing::raises<EVXException>(call, "Method only supported for image layers"));
}

TEST(ViewSelectionOps, CopySelectionToBitmapWithAlpha) {
  OpsView f;
  TVXBitmap dest;
  // A size no selection here would give, so the next check can tell an untouched bitmap from a
  // rewritten one.
  ASSERT_TRUE(dest.Allocate(3, 3, vx24RGB));
  f.view->CopySelectionToBitmap(&dest, false);  // nothing selected: left alone
  EXPECT_EQ(dest.Width(), 3);
  f.view->SelectEllipse(60, 40, 40, 40, vxspReplace);
  f.view->CopySelectionToBitmap(&dest, false);
  TVXMask& m = *f.view->SelectionMask();
  ASSERT_EQ(dest.Width(), m.X2() - m.X1() + 1);
  ASSERT_EQ(dest.Height(), m.Y2() - m.Y1() + 1);
  ASSERT_TRUE(dest.HasAlphaChannel());
  // The mask becomes the alpha channel: 0 in the corners of the box, which the ellipse does not
  // reach, and 255 at its centre.
  EXPECT_EQ(dest.GetAlpha(0, 0), 0);
  EXPECT_EQ(dest.GetAlpha(dest.Width() - 1, dest.Height() - 1), 0);
  EXPECT_EQ(dest.GetAlpha(60 - m.X1(), 40 - m.Y1()), 255);
  // Without FillBackground the corners keep the picture's pixels.
  EXPECT_TRUE(same(dest.GetPixels_vx24RGB(0, 0), patternPixel(m.X1(), m.Y1())));
}

TEST(ViewSelectionOps, CopyToBitmapWithAlphaBlendsOverTheDestination) {
  OpsView f;
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(200, 100);
  // Must come before the AlphaChannel call below, because that call gives the picture the channel
  // whose absence is tested here.
  EXPECT_TRUE(testing::raises<EVXException>([&] { f.view->CopyToBitmapWithAlpha(&bmp, 0, 0); },
                                            "Bitmap does not have an alpha channel"));
  TVXBitmap* alpha = f.view->OwnBitmap()->AlphaChannel();
  alpha->Fill(255.0);
  // One transparent pixel in an opaque picture. Copied to (10, 5), picture pixel (1, 1) lands on
  // (11, 6), where the destination must keep its earlier colour.
  alpha->SetPixels_vx8(1, 1, 0);
  const TRGB before = platformPixel(bmp, 11, 6);
  f.view->CopyToBitmapWithAlpha(&bmp, 10, 5);
  EXPECT_TRUE(same(platformPixel(bmp, 10, 5), patternPixel(0, 0)));
  EXPECT_TRUE(same(platformPixel(bmp, 11, 6), before));  // transparent pixel
}

TEST(ViewSelectionOps, InvertSelection) {
  OpsView f;
  f.view->Select(10, 20, 50, 50, vxspReplace);
  f.view->InvertSelection();
  TVXMask& m = *f.view->SelectionMask();
  EXPECT_TRUE(f.view->Selected());
  EXPECT_EQ(m.GetPixel(20, 30), 0);
  EXPECT_NE(m.GetPixel(0, 0), 0);
  EXPECT_NE(m.GetPixel(119, 79), 0);
  // The whole image selected: inverting removes the selection.
  f.view->Select(0, 0, 120, 80, vxspReplace);
  // Nothing remains to be selected, so the view drops the selection and does not keep an empty
  // mask marked as selected.
  f.view->InvertSelection();
  EXPECT_FALSE(f.view->Selected());
}

TEST(ViewSelectionOps, FeatherBlursAMarginAroundTheBox) {
  struct Case {
    double radius;
    int32_t margin;
  };
  // The margin is the furthest the blur may reach beyond the box of columns 40 to 59. For radius 2
  // it is 10, so the mask must stay within 30 to 69 and column 29 must be 0.
  for (const Case c : {Case{0.1, 1}, Case{2, 10}}) {
    SCOPED_TRACE(c.radius);
    OpsView f;
    f.view->SetSelectionMaskDepth(8);
    f.view->Select(40, 30, 60, 50, vxspReplace);
    f.view->MakeSelectionFeather(c.radius);
    TVXMask& m = *f.view->SelectionMask();
    EXPECT_GE(m.X1(), 40 - c.margin);
    EXPECT_LE(m.X2(), 59 + c.margin);
    // A radius of 0.1 is too small to demand a visible change at the edge, so only the larger one
    // is checked for it.
    if (c.radius >= 1) {
      EXPECT_LT(m.GetPixel(40, 40), 255);  // the edge softened
    }
    EXPECT_EQ(m.GetPixel(40 - c.margin - 1, 40), 0);
  }
  // A 1-bit mask is left alone.
  OpsView f;
  f.view->Select(40, 30, 60, 50, vxspReplace);
  f.view->MakeSelectionFeather(2);
  EXPECT_EQ(f.view->SelectionMask()->X1(), 40);
}

TEST(ViewSelectionOps, AntiAliasingSoftensTheEdgeOnly) {
  OpsView f;
  f.view->SetSelectionMaskDepth(8);
  f.view->SelectEllipse(60, 40, 40, 40, vxspReplace);
  // The reference is taken before the smoothing and read after it, so the test also needs the view
  // to keep the same mask object.
  TVXMask& m = *f.view->SelectionMask();
  f.view->MakeSelectionAntiAliased(rfTriangle);
  EXPECT_EQ(m.Width(), 120);
  EXPECT_EQ(m.Height(), 80);
  EXPECT_EQ(m.GetPixel(60, 40), 255);
  EXPECT_EQ(m.GetPixel(5, 5), 0);
  int32_t partial = 0;
  // Row 40 runs through the ellipse's centre, and columns 30 to 59 cross its left edge near 40.
  // Values strictly between 0 and 255 there are the softened pixels.
  for (int32_t x = 30; x < 60; ++x) partial += m.GetPixel(x, 40) > 0 && m.GetPixel(x, 40) < 255;
  EXPECT_GT(partial, 0);
  // A 1-bit mask stays as it is.
  OpsView g;
  g.view->SelectEllipse(60, 40, 40, 40, vxspReplace);
  const int32_t x1 = g.view->SelX1();
  g.view->MakeSelectionAntiAliased(rfTriangle);
  EXPECT_EQ(g.view->SelX1(), x1);
  EXPECT_EQ(g.view->SelectionMask()->BitsPerPixel(), 1);
}

TEST(ViewSelectionOps, AlphaAndColourOfSelectedPixels) {
  OpsView f;
  TVXBitmap* bmp = f.view->OwnBitmap();
  f.view->SetSelectedAreaAlpha(0);  // no selection: everything
  EXPECT_EQ(bmp->GetAlpha(0, 0), 0);
  EXPECT_EQ(bmp->GetAlpha(119, 79), 0);
  f.view->Select(10, 10, 20, 20, vxspReplace);
  f.view->SetSelectedAreaAlpha(300);  // the low byte
  EXPECT_EQ(bmp->GetAlpha(15, 15), 300 & 0xFF);
  // Outside the selection, so it still has the 0 set by the first call.
  EXPECT_EQ(bmp->GetAlpha(25, 15), 0);

  // Picks pixels by alpha and not by selection: (25, 15) is unselected with alpha 0 and is
  // painted, while (15, 15) is selected with alpha 44 and keeps its colour.
  f.view->SetAlphaRangePixelsColor(0, 0, TRGB{1, 2, 3});
  EXPECT_TRUE(same(bmp->GetPixels_vx24RGB(25, 15), TRGB{1, 2, 3}));
  EXPECT_TRUE(same(bmp->GetPixels_vx24RGB(15, 15), patternPixel(15, 15)));

  f.view->SetSelectedPixelsColor(TRGB{9, 8, 7});
  EXPECT_TRUE(same(bmp->GetPixels_vx24RGB(10, 10), TRGB{9, 8, 7}));
  // The right and bottom of the selection are exclusive, so (20, 20) is just outside and keeps the
  // colour from the step before.
  EXPECT_TRUE(same(bmp->GetPixels_vx24RGB(20, 20), TRGB{1, 2, 3}));
}

TEST(ViewSelectionOps, ApplyBitmapToSelectionKeepsTheAspectRatio) {
  OpsView f;
  TVXBitmap src;
  ASSERT_TRUE(src.Allocate(100, 50, vx24RGB));
  src.Fill(double(0x0000FF));
  // The 100 x 50 source has to fit a 40 x 40 box. The width decides the scale, 0.4, which gives 40
  // x 20: columns 10 to 49 and rows 10 to 29.
  f.view->Select(10, 10, 50, 50, vxspReplace);
  f.view->ApplyBitmapToSelection(&src, false, true, true);
  TVXBitmap* bmp = f.view->OwnBitmap();
  const TRGB red{0, 0, 255};
  EXPECT_TRUE(same(bmp->GetPixels_vx24RGB(10, 10), red));
  EXPECT_TRUE(same(bmp->GetPixels_vx24RGB(49, 29), red));
  EXPECT_TRUE(same(bmp->GetPixels_vx24RGB(30, 30), patternPixel(30, 30)));  // below the 40 x 20 copy
  EXPECT_TRUE(same(bmp->GetPixels_vx24RGB(9, 10), patternPixel(9, 10)));
}

TEST(ViewSelectionOps, PolygonCopiesInAndOutOfTheImage) {
  OpsView f;
  TVXBitmap* bmp = f.view->OwnBitmap();
  const TVXLocation location = bmp->Location();
  const auto red = testing::filledBitmap(10, 10, 0x0000FF);
  // The points are relative to the source, and the offset (20, 10) places them in the image. Image
  // pixel (21, 11) is (1, 1) in the triangle; (27, 17) is (7, 7), and 7 + 7 exceeds the
  // hypotenuse's 8.
  const TPoint triangle[] = {{0, 0}, {8, 0}, {0, 8}};
  f.view->CopyFromPolygon(red.get(), triangle, 3, TPoint{20, 10});
  EXPECT_TRUE(same(bmp->GetPixels_vx24RGB(21, 11), TRGB{0, 0, 255}));
  EXPECT_TRUE(same(bmp->GetPixels_vx24RGB(27, 17), patternPixel(27, 17)));  // beyond the hypotenuse
  // Copying through a polygon must leave the image's bitmap in the same kind of storage as before,
  // in either direction.
  EXPECT_EQ(bmp->Location(), location);

  TBitmap out;
  out.SetPixelFormat(pf24bit);
  out.SetSize(6, 6);
  const TPoint square[] = {{0, 0}, {5, 0}, {5, 5}, {0, 5}};
  // Here the offset is the place in the image to read from: output pixel (4, 2) comes from (44,
  // 32).
  f.view->CopyToPolygon(&out, square, 4, TPoint{40, 30});
  EXPECT_TRUE(same(platformPixel(out, 1, 1), patternPixel(41, 31)));
  EXPECT_TRUE(same(platformPixel(out, 4, 2), patternPixel(44, 32)));
  EXPECT_EQ(bmp->Location(), location);
}

TEST(ViewSelectionOps, GripStylesAndForcedAltKey) {
  OpsView f;
  f.view->SetSelectionGripStyle(0x111111, 0x222222, bsCross, 7, false, vxgsBox);
  // Each variable starts with a value other than the one expected, so an output the getter fails
  // to set is noticed.
  TColor c1 = 0, c2 = 0;
  TBrushStyle brush = bsSolid;
  int32_t size = 0;
  bool extended = true;
  TVXGripShape shape = vxgsCircle;
  f.view->GetSelectionGripStyle(c1, c2, brush, size, extended, shape);
  EXPECT_EQ(c1, 0x111111);
  EXPECT_EQ(c2, 0x222222);
  EXPECT_EQ(brush, bsCross);
  EXPECT_EQ(size, 7);
  EXPECT_FALSE(extended);
  EXPECT_EQ(shape, vxgsBox);
  f.view->SetLayersGripStyle(0x333333, 0x444444, bsClear, 3, vxgsBox);
  EXPECT_EQ(f.view->GetLayersGripStyle().FillColor, 0x444444);
  // Still 7 and not 3: the layer grips and the selection grips have separate styles.
  EXPECT_EQ(f.view->GetSelectionGripStyle().Size, 7);

  f.view->SetShiftKeyLock(TVXShiftLock{vxssCtrl_KeySizing});
  // Forcing Alt adds one member to the shift lock and releasing it removes only that one, so the
  // Ctrl lock set before survives both calls.
  f.view->SetForceALTkey(true);
  EXPECT_TRUE(f.view->ShiftKeyLock().Contains(vxssAlt_MaintainAR));
  EXPECT_TRUE(f.view->ShiftKeyLock().Contains(vxssCtrl_KeySizing));
  EXPECT_TRUE(f.view->ForceALTkey());
  f.view->SetForceALTkey(false);
  EXPECT_EQ(f.view->ShiftKeyLock(), TVXShiftLock{vxssCtrl_KeySizing});
}

}  // namespace
}  // namespace varnexa
