// The view's crop tool driven through its mouse calls on a real view:
// frames dragged at several zooms and scroll positions, grips, moving,
// turning, locks, enacting against the processing component's own crop,
// undo, cancelling, frames outside the image and handlers that free the
// image or the view in mid-drag.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "layers/layer.h"
#include "platform/gui/keyboard.h"
#include "procfront/proc_component.h"
#include "procfront/proc_unit.h"
#include "tests/support/exceptions.h"
#include "tests/viewer/view_test_support.h"
#include "viewer/crop_tool.h"

namespace varnexa {
namespace {

using testing::ViewOnForm;

constexpr int32_t kCropImageWidth = 400;
constexpr int32_t kCropImageHeight = 300;

struct CropNotice {
  TVXUserInteractionEvent Event;
  int32_t Info;
};

// A 300 x 200 view showing a 400 x 300 pattern, the crop tool enabled and
// its notifications recorded.
struct CropToolView : ViewOnForm {
  CropToolView() : ViewOnForm(300, 200) {
    setPattern(kCropImageWidth, kCropImageHeight);
    tool = view->CropTool();
    tool->SetEnabled(true);
    view->OnUserInteraction = [this](TObject*, TVXUserInteractionEvent Event, int32_t Info) {
      notices.push_back(CropNotice{Event, Info});
    };
  }

  void press(int32_t X, int32_t Y, TShiftState Shift = {}) {
    EXPECT_TRUE(tool->MouseDownExclusive(mbLeft, Shift, X, Y));
  }
  void moveTo(int32_t X, int32_t Y, TShiftState Shift = {ssLeft}) {
    EXPECT_TRUE(tool->MouseMoveExclusive(Shift, X, Y, true));
  }
  void release(int32_t X, int32_t Y) { tool->MouseUp(mbLeft, {}, X, Y); }
  // Press, two moves (half way, then the end) and release.
  void drag(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, TShiftState Shift = {}) {
    press(X0, Y0, Shift);
    TShiftState held = Shift;
    held.Include(ssLeft);
    moveTo((X0 + X1) / 2, (Y0 + Y1) / 2, held);
    moveTo(X1, Y1, held);
    release(X1, Y1);
  }

  // The inclusive rectangle of bitmap corners 0 and 2.
  TRect frame() const {
    const auto& p = tool->BitmapPolygon();
    return TRect{int32_t(std::lround(p[0].X)), int32_t(std::lround(p[0].Y)), int32_t(std::lround(p[2].X)),
                 int32_t(std::lround(p[2].Y))};
  }

  bool noticed(TVXUserInteractionEvent Event) const {
    for (const CropNotice& n : notices)
      if (n.Event == Event) return true;
    return false;
  }

  TVXCropToolInteraction* tool = nullptr;
  std::vector<CropNotice> notices;
};

// The bitmap column under client X (row under client Y) worked out from the
// zoom, offset and scroll alone.
int32_t cropExpectedColumn(TVarnexaView* View, int32_t X) {
  return testing::expectedColumn(int64_t{X} - View->OffsetX() + View->ViewX(), View->Zoom(), kCropImageWidth);
}
int32_t cropExpectedRow(TVarnexaView* View, int32_t Y) {
  return testing::expectedColumn(int64_t{Y} - View->OffsetY() + View->ViewY(), View->Zoom(), kCropImageHeight);
}

// Same size, same colours and the same alpha (both opaque when neither has
// an alpha channel) everywhere.
::testing::AssertionResult cropSameImage(TVXBitmap& Image, TVXBitmap& Expected) {
  if (Image.GetWidth() != Expected.GetWidth() || Image.GetHeight() != Expected.GetHeight())
    return ::testing::AssertionFailure() << "size " << Image.GetWidth() << " x " << Image.GetHeight() << ", expected "
                                         << Expected.GetWidth() << " x " << Expected.GetHeight();
  if (Image.GetPixelFormat() != Expected.GetPixelFormat()) return ::testing::AssertionFailure() << "pixel format";
  if (Image.HasAlphaChannel() != Expected.HasAlphaChannel()) return ::testing::AssertionFailure() << "alpha channel";
  const bool alpha = Image.HasAlphaChannel();
  for (int32_t y = 0; y < Image.GetHeight(); ++y)
    for (int32_t x = 0; x < Image.GetWidth(); ++x)
      if (!(Image.GetPixels(x, y) == Expected.GetPixels(x, y)) ||
          (alpha && Image.GetAlpha(x, y) != Expected.GetAlpha(x, y)))
        return ::testing::AssertionFailure() << "first difference at " << x << "," << y;
  return ::testing::AssertionSuccess();
}

// The pattern's inclusive rectangle R, cut out by hand.
void cropPatternPart(TVXBitmap& Out, const TRect& R) {
  ASSERT_TRUE(Out.Allocate(R.Right - R.Left + 1, R.Bottom - R.Top + 1, vx24RGB));
  for (int32_t y = R.Top; y <= R.Bottom; ++y)
    for (int32_t x = R.Left; x <= R.Right; ++x) Out.SetPixels_vx24RGB(x - R.Left, y - R.Top, testing::patternPixel(x, y));
}

// The processing component's rectangle crop of a fresh pattern.
void cropWithProc(TVXBitmap& Out, const TRect& R) {
  testing::fillPattern(&Out, kCropImageWidth, kCropImageHeight);
  std::unique_ptr<TVarnexaProc> proc = TVarnexaProc::CreateFromBitmap(&Out);
  proc->Crop(R, 0, vxrFast);
}

struct CropDragCase {
  double Zoom;
  int32_t ViewX, ViewY;
  int32_t X0, Y0, X1, Y1;
};

TEST(ViewCropTool, DraggedFrameIsTheRectangleUnderTheMouseAndEnactCropsIt) {
  const CropDragCase cases[] = {
      {200, 60, 40, 30, 20, 250, 170},   // magnified and scrolled
      {200, 60, 40, 250, 170, 30, 20},   // the same frame dragged up and left
      {50, 0, 0, 20, 10, 170, 130},      // reduced, the whole image in the window
      {50, 0, 0, 199, 149, 0, 0},        // the same over the whole image
      {150, 90, 75, 280, 190, 11, 7},    // a zoom of uneven columns, scrolled
  };
  for (const CropDragCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "zoom " << c.Zoom << " view " << c.ViewX << "," << c.ViewY);
    CropToolView f;
    f.view->SetZoom(c.Zoom);
    f.view->SetViewXY(c.ViewX, c.ViewY);
    ASSERT_EQ(f.view->ViewX(), c.ViewX);
    ASSERT_EQ(f.view->ViewY(), c.ViewY);
    // Client points counted from the image's top-left corner in the window.
    const int32_t ox = f.view->OffsetX(), oy = f.view->OffsetY();
    const int32_t x0 = ox + c.X0, y0 = oy + c.Y0, x1 = ox + c.X1, y1 = oy + c.Y1;
    f.drag(x0, y0, x1, y1);
    ASSERT_EQ(f.tool->State(), vxctisSELECTED);
    const TRect expected{cropExpectedColumn(f.view, std::min(x0, x1)), cropExpectedRow(f.view, std::min(y0, y1)),
                         cropExpectedColumn(f.view, std::max(x0, x1)), cropExpectedRow(f.view, std::max(y0, y1))};
    EXPECT_EQ(f.frame(), expected);
    EXPECT_TRUE(f.noticed(vxiCropCreating));

    ASSERT_TRUE(f.tool->Enact());
    EXPECT_EQ(f.tool->State(), vxctisUNSELECTED);
    ASSERT_FALSE(f.notices.empty());
    EXPECT_EQ(f.notices.back().Event, vxiCropEnacted);
    TVXBitmap byHand, byProc;
    cropPatternPart(byHand, expected);
    cropWithProc(byProc, expected);
    EXPECT_FALSE(f.view->OwnBitmap()->HasAlphaChannel());
    EXPECT_TRUE(cropSameImage(*f.view->OwnBitmap(), byHand));
    EXPECT_TRUE(cropSameImage(*f.view->OwnBitmap(), byProc));
    EXPECT_FALSE(f.tool->Enact()) << "the frame is gone";
  }
}

TEST(ViewCropTool, EnterInMidDragCropsTheFrameAsDrawn) {
  CropToolView f;
  f.press(120, 90);
  f.moveTo(30, 20);  // up and left: corner 2 before corner 0
  f.tool->VirtualKey(VK_RETURN, 0, true);
  EXPECT_EQ(f.tool->State(), vxctisUNSELECTED);
  TVXBitmap byHand;
  cropPatternPart(byHand, TRect{30, 20, 120, 90});
  EXPECT_TRUE(cropSameImage(*f.view->OwnBitmap(), byHand));
  f.release(30, 20);
  EXPECT_EQ(f.tool->State(), vxctisUNSELECTED);
}

TEST(ViewCropTool, UndoAfterEnactRestoresTheImageExactly) {
  CropToolView f;
  f.view->Proc()->SetAutoUndo(true);
  f.tool->SetBitmapPolygon(TRect{37, 21, 250, 199});
  ASSERT_TRUE(f.tool->Enact());
  EXPECT_EQ(f.view->OwnBitmap()->GetWidth(), 214);
  EXPECT_EQ(f.view->OwnBitmap()->GetHeight(), 179);
  f.view->Proc()->Undo(false);
  TVXBitmap original;
  testing::fillPattern(&original, kCropImageWidth, kCropImageHeight);
  EXPECT_TRUE(cropSameImage(*f.view->OwnBitmap(), original));
}

// With layers above the image the cut moves them too: one undo brings the
// image, the layers' places and the cropped layer's box back together,
// whichever layer was cut.
TEST(ViewCropTool, UndoAfterEnactWithLayersRestoresTheWholeStack) {
  for (const bool cutBackground : {true, false}) {
    SCOPED_TRACE(cutBackground ? "background" : "upper layer");
    CropToolView f;
    f.view->Proc()->SetAutoUndo(true);
    TVXBitmap small;
    testing::fillPattern(&small, 120, 90);
    const int32_t index = f.view->LayersAdd(&small, 30, 20, true);
    f.view->SetLayersCurrent(cutBackground ? 0 : index);
    const auto place = [&](int32_t i) {
      TVXLayer* l = f.view->Layer(i);
      return TRect{l->PosX(), l->PosY(), l->PosX() + l->Width(), l->PosY() + l->Height()};
    };
    const TRect before0 = place(0), before1 = place(index);
    const int32_t steps = f.view->Proc()->UndoCount();
    f.tool->SetBitmapPolygon(TRect{10, 15, 69, 54});
    ASSERT_TRUE(f.tool->Enact());
    ASSERT_NE(place(index), before1);
    EXPECT_EQ(f.view->Proc()->UndoCount(), steps + 1);
    f.view->Proc()->Undo(true);
    ASSERT_EQ(f.view->LayersCount(), 2);
    EXPECT_EQ(place(0), before0);
    EXPECT_EQ(place(index), before1);
    TVXBitmap original;
    testing::fillPattern(&original, cutBackground ? kCropImageWidth : 120, cutBackground ? kCropImageHeight : 90);
    EXPECT_TRUE(cropSameImage(*f.view->Layer(cutBackground ? 0 : index)->GetBitmap(), original));
  }
}

struct CropGripCase {
  const char* Name;
  // The grip's centre in bitmap pixels (client = bitmap at 100 %, no scroll).
  int32_t GripX, GripY;
  int32_t Dx, Dy;
  TVXCropToolInteractionState Pressed;
  int32_t Info;  // of vxiCropSizing; -1 for a move
  TRect Expected;
};

TEST(ViewCropTool, GripsResizeAndTheInsideMovesTheFrame) {
  // The frame 50,40 .. 150,120 (client = bitmap pixels here).
  const CropGripCase cases[] = {
      {"bottom right", 150, 120, 20, 10, vxctisBOTTOM_RIGHT_SIZE, vxBottomRight, {50, 40, 170, 130}},
      {"top left", 50, 40, -10, 15, vxctisTOP_LEFT_SIZE, vxTopLeft, {40, 55, 150, 120}},
      {"top right", 150, 40, -30, -20, vxctisTOP_RIGHT_SIZE, vxTopRight, {50, 20, 120, 120}},
      {"bottom left", 50, 120, 5, 30, vxctisBOTTOM_LEFT_SIZE, vxBottomLeft, {55, 40, 150, 150}},
      {"left side", 50, 80, -25, 33, vxctisLEFT_SIZE, vxLeftSide, {25, 40, 150, 120}},
      {"right side", 150, 80, 12, -7, vxctisRIGHT_SIZE, vxRightSide, {50, 40, 162, 120}},
      {"top side", 100, 40, 9, -30, vxctisTOP_SIZE, vxTopSide, {50, 10, 150, 120}},
      {"bottom side", 100, 120, -9, 40, vxctisBOTTOM_SIZE, vxBottomSide, {50, 40, 150, 160}},
      {"right past the left edge", 150, 80, -130, 0, vxctisRIGHT_SIZE, vxRightSide, {20, 40, 50, 120}},
      {"inside", 80, 70, 33, 44, vxctisMOVING, -1, {83, 84, 183, 164}},
  };
  for (const CropGripCase& c : cases) {
    SCOPED_TRACE(c.Name);
    CropToolView f;
    ASSERT_EQ(f.view->Zoom(), 100);
    ASSERT_EQ(f.view->OffsetX(), 0);
    ASSERT_EQ(f.view->OffsetY(), 0);
    f.tool->SetBitmapPolygon(TRect{50, 40, 150, 120});
    f.press(c.GripX, c.GripY);
    EXPECT_EQ(f.tool->State(), c.Pressed);
    f.moveTo(c.GripX + c.Dx, c.GripY + c.Dy);
    f.release(c.GripX + c.Dx, c.GripY + c.Dy);
    EXPECT_EQ(f.tool->State(), vxctisSELECTED);
    EXPECT_EQ(f.frame(), c.Expected);
    ASSERT_FALSE(f.notices.empty());
    if (c.Info < 0) {
      EXPECT_EQ(f.notices.back().Event, vxiCropMoving);
    } else {
      EXPECT_EQ(f.notices.back().Event, vxiCropSizing);
      EXPECT_EQ(f.notices.back().Info, c.Info);
    }
  }
}

TEST(ViewCropTool, TurningFollowsTheMouseAndShiftSnapsToFifteenDegrees) {
  installProcessingServices();
  CropToolView f;
  f.tool->SetBitmapPolygon(TRect{50, 50, 150, 150});
  // Outside the frame: turning. The centre is (100, 100); from straight
  // right of it a quarter turn up (anticlockwise on the screen).
  f.press(200, 100);
  EXPECT_EQ(f.tool->State(), vxctisROTATE);
  f.moveTo(100, 0);
  EXPECT_NEAR(f.tool->Rotation(), 90, 1e-9);
  EXPECT_EQ(f.notices.back().Event, vxiCropRotating);
  EXPECT_EQ(f.notices.back().Info, 90);
  // The shown corner 0 (top-left) turned a quarter anticlockwise lands at
  // the bottom-left.
  EXPECT_NEAR(f.tool->RotatedPolygon()[0].X, 50, 1e-6);
  EXPECT_NEAR(f.tool->RotatedPolygon()[0].Y, 150, 1e-6);
  // With Shift, 20 degrees snap to 15 and 40 to 45.
  const double a20 = -20 * std::acos(-1.0) / 180, a40 = -40 * std::acos(-1.0) / 180;
  f.moveTo(100 + int32_t(std::lround(1000 * std::cos(a20))), 100 + int32_t(std::lround(1000 * std::sin(a20))),
           TShiftState{ssLeft, ssShift});
  EXPECT_NEAR(f.tool->Rotation(), 15, 1e-9);
  f.moveTo(100 + int32_t(std::lround(1000 * std::cos(a40))), 100 + int32_t(std::lround(1000 * std::sin(a40))),
           TShiftState{ssLeft, ssShift});
  EXPECT_NEAR(f.tool->Rotation(), 45, 1e-9);
  f.release(0, 0);
  EXPECT_EQ(f.tool->State(), vxctisSELECTED);

  // A turned frame is cut as the processing component cuts it.
  f.view->Proc()->SetAutoUndo(false);
  const TRect rect = f.frame();
  ASSERT_TRUE(f.tool->Enact());
  TVXBitmap expected;
  testing::fillPattern(&expected, kCropImageWidth, kCropImageHeight);
  TVarnexaProc::CreateFromBitmap(&expected)->Crop(rect, 45, vxrFast);
  EXPECT_TRUE(cropSameImage(*f.view->OwnBitmap(), expected));
}

TEST(ViewCropTool, CornerOfATurnedFrameFollowsTheMouseWhileTheOppositeCornerStays) {
  CropToolView f;
  f.tool->SetBitmapPolygon(TRect{60, 50, 160, 130});
  f.tool->SetRotation(30);
  const TVXCropToolInteraction::TCropPolygon before = f.tool->RotatedPolygon();
  const TDPoint grip = before[2];
  f.press(int32_t(std::lround(grip.X)), int32_t(std::lround(grip.Y)));
  ASSERT_EQ(f.tool->State(), vxctisBOTTOM_RIGHT_SIZE);
  f.moveTo(int32_t(std::lround(grip.X)) + 17, int32_t(std::lround(grip.Y)) + 9);
  const TVXCropToolInteraction::TCropPolygon& after = f.tool->RotatedPolygon();
  EXPECT_NEAR(after[0].X, before[0].X, 1e-6);
  EXPECT_NEAR(after[0].Y, before[0].Y, 1e-6);
  EXPECT_NEAR(after[2].X, grip.X + 17, 1e-6);
  EXPECT_NEAR(after[2].Y, grip.Y + 9, 1e-6);
  // Still a rectangle: the sides at the dragged corner meet square.
  const double ax = after[1].X - after[2].X, ay = after[1].Y - after[2].Y;
  const double bx = after[3].X - after[2].X, by = after[3].Y - after[2].Y;
  EXPECT_NEAR(ax * bx + ay * by, 0, 1e-6);
  EXPECT_NEAR(f.tool->Rotation(), 30, 1e-12);
}

TEST(ViewCropTool, PerspectiveCornersMoveAloneAndEnactStraightensTheQuadrilateral) {
  installProcessingServices();
  CropToolView f;
  f.tool->SetMode(vxctmPERSPECTIVE);
  f.tool->SetBitmapPolygon(TRect{40, 30, 240, 180});
  f.press(240, 180);
  ASSERT_EQ(f.tool->State(), vxctisBOTTOM_RIGHT_SIZE);
  f.moveTo(260, 170);
  f.release(260, 170);
  const TVXCropToolInteraction::TCropPolygon quad = f.tool->RotatedBitmapPolygon();
  const TVXCropToolInteraction::TCropPolygon expectedQuad{{{40, 30}, {240, 30}, {260, 170}, {40, 180}}};
  EXPECT_EQ(quad, expectedQuad);
  ASSERT_TRUE(f.tool->Enact());
  TVXBitmap expected;
  testing::fillPattern(&expected, kCropImageWidth, kCropImageHeight);
  TVarnexaProc::CreateFromBitmap(&expected)->Crop(std::span<const TDPoint>(expectedQuad));
  EXPECT_TRUE(cropSameImage(*f.view->OwnBitmap(), expected));

  // Back to rectangle mode, a bent frame becomes its bounding rectangle.
  CropToolView g;
  g.tool->SetMode(vxctmPERSPECTIVE);
  g.tool->SetBitmapPolygon(TRect{40, 30, 240, 180});
  g.press(40, 30);
  ASSERT_EQ(g.tool->State(), vxctisTOP_LEFT_SIZE);
  g.moveTo(20, 45);
  g.release(20, 45);
  g.tool->SetMode(vxctmRECTANGLE);
  EXPECT_EQ(g.frame(), (TRect{20, 30, 240, 180}));
}

TEST(ViewCropTool, HoverCursorsAndTheRotationGrip) {
  CropToolView f;
  EXPECT_FALSE(f.tool->MouseMoveExclusive({}, 10, 10, false)) << "no frame, nothing to do";
  f.tool->SetBitmapPolygon(TRect{50, 40, 150, 120});
  EXPECT_TRUE(f.tool->MouseMoveExclusive({}, 150, 120, false));
  EXPECT_EQ(f.view->Cursor(), kVXCropSizingCursor);
  f.tool->MouseMoveExclusive({}, 100, 80, false);
  EXPECT_EQ(f.view->Cursor(), 1790);  // "MOVE"
  f.tool->MouseMoveExclusive({}, 20, 10, false);
  EXPECT_EQ(f.view->Cursor(), 1814);  // "ROT4": left of and above the centre

  // With the rotation grip, only the grip turns the frame; a press elsewhere
  // outside starts a new frame.
  f.tool->SetOptions(f.tool->Options() + TVXCropToolOptions{vxcoRotationGrip});
  const int32_t gripY = 120 + 5 * f.tool->GripSize();
  f.press(100, gripY);
  EXPECT_EQ(f.tool->State(), vxctisROTATE);
  f.release(100, gripY);
  f.press(250, 20);
  EXPECT_EQ(f.tool->State(), vxctisCREATING);
  f.moveTo(280, 60);
  f.release(280, 60);
  EXPECT_EQ(f.frame(), (TRect{250, 20, 280, 60}));
}

TEST(ViewCropTool, CroppingAnUpperImageLayerMovesItOverTheCut) {
  CropToolView f;
  TVXBitmap small;
  testing::fillPattern(&small, 120, 90);
  const int32_t index = f.view->LayersAdd(&small, 30, 20, true);
  f.view->SetLayersCurrent(index);
  // Client = layer bitmap + layer position here.
  f.drag(30 + 10, 20 + 15, 30 + 69, 20 + 54);
  EXPECT_EQ(f.frame(), (TRect{10, 15, 69, 54}));
  ASSERT_TRUE(f.tool->Enact());
  TVXLayer* layer = f.view->Layer(index);
  EXPECT_EQ(layer->PosX(), 40);
  EXPECT_EQ(layer->PosY(), 35);
  EXPECT_EQ(layer->Width(), 60);
  EXPECT_EQ(layer->Height(), 40);
  TVXBitmap byHand;
  cropPatternPart(byHand, TRect{10, 15, 69, 54});
  EXPECT_TRUE(cropSameImage(*f.view->OwnBitmap(), byHand));
  // The background stays as it was.
  EXPECT_EQ(f.view->Layer(0)->PosX(), 0);
  EXPECT_EQ(f.view->Layer(0)->Width(), kCropImageWidth);
}

TEST(ViewCropTool, ASelectedFrameFollowsZoomAndScroll) {
  CropToolView f;
  f.tool->SetBitmapPolygon(TRect{50, 40, 150, 120});
  f.view->SetZoom(200);
  f.view->SetViewXY(100, 60);
  ASSERT_EQ(f.view->ViewX(), 100);
  ASSERT_EQ(f.view->ViewY(), 60);
  // Bitmap corner (150, 120) now shows at client (300 - 100, 240 - 60).
  f.press(200, 180);
  EXPECT_EQ(f.tool->State(), vxctisBOTTOM_RIGHT_SIZE);
  f.moveTo(220, 190);
  f.release(220, 190);
  EXPECT_EQ(f.frame(), (TRect{50, 40, 160, 125}));
}

TEST(ViewCropTool, InPerspectiveModeTheAspectLockNeedsAlt) {
  for (const bool alt : {false, true}) {
    SCOPED_TRACE(alt ? "with Alt" : "without Alt");
    CropToolView f;
    f.tool->SetMode(vxctmPERSPECTIVE);
    f.tool->SetLockAspectRatio(1.5);
    f.drag(10, 10, 100, 150, alt ? TShiftState{ssAlt} : TShiftState{});
    const auto& p = f.tool->RotatedPolygon();
    const double ratio = (p[2].X - p[0].X) / (p[2].Y - p[0].Y);
    if (alt)
      EXPECT_NEAR(ratio, 1.5, 1e-9);
    else
      EXPECT_NEAR(ratio, 90.0 / 140.0, 1e-9);
  }
}

// Dragging a corner of a bent frame: the locks hold for its bounding
// extents, the dragged corner giving way (the aspect only with Alt).
TEST(ViewCropTool, PerspectiveCornerDragsKeepTheLocks) {
  const auto extents = [](const TVXCropToolInteraction::TCropPolygon& q) {
    double x0 = q[0].X, x1 = x0, y0 = q[0].Y, y1 = y0;
    for (const TDPoint& p : q) {
      x0 = std::min(x0, p.X), x1 = std::max(x1, p.X);
      y0 = std::min(y0, p.Y), y1 = std::max(y1, p.Y);
    }
    return std::pair{x1 - x0, y1 - y0};
  };
  for (const bool alt : {false, true}) {
    SCOPED_TRACE(alt ? "with Alt" : "without Alt");
    CropToolView f;
    f.tool->SetMode(vxctmPERSPECTIVE);
    f.tool->SetBitmapPolygon(TRect{40, 30, 240, 180});
    f.tool->SetLockAspectRatio(2.0);
    const TShiftState shift = alt ? TShiftState{ssAlt} : TShiftState{};
    f.press(240, 180, shift);
    ASSERT_EQ(f.tool->State(), vxctisBOTTOM_RIGHT_SIZE);
    TShiftState held = shift;
    held.Include(ssLeft);
    f.moveTo(260, 170, held);
    f.release(260, 170);
    const auto q = f.tool->RotatedBitmapPolygon();
    const auto [w, h] = extents(q);
    // The other corners stay.
    EXPECT_EQ(q[0], (TDPoint{40, 30}));
    EXPECT_EQ(q[3], (TDPoint{40, 180}));
    if (alt)
      EXPECT_NEAR(w / h, 2.0, 1e-9);
    else
      EXPECT_EQ(q[2], (TDPoint{260, 170}));
  }
  // A width lock: the dragged corner stops where the frame is that wide.
  CropToolView f;
  f.tool->SetMode(vxctmPERSPECTIVE);
  f.tool->SetBitmapPolygon(TRect{40, 30, 240, 180});
  f.tool->SetLockWidth(250);
  f.press(240, 180);
  f.moveTo(300, 170);
  f.release(300, 170);
  const auto q = f.tool->RotatedBitmapPolygon();
  EXPECT_NEAR(extents(q).first, 250, 1e-9);
  EXPECT_NEAR(q[2].X, 290, 1e-9);
  EXPECT_NEAR(q[2].Y, 170, 1e-9);
}

TEST(ViewCropTool, LocksHoldTheAspectAndTheMinimumWidth) {
  {
    CropToolView f;
    f.tool->SetLockAspectRatio(1.5);
    f.drag(10, 10, 100, 150);
    const auto& p = f.tool->RotatedPolygon();
    EXPECT_NEAR((p[2].X - p[0].X) / (p[2].Y - p[0].Y), 1.5, 1e-9);
    // A corner grip keeps the ratio too.
    f.press(int32_t(p[2].X), int32_t(p[2].Y));
    ASSERT_EQ(f.tool->State(), vxctisBOTTOM_RIGHT_SIZE);
    f.moveTo(int32_t(p[2].X) + 40, int32_t(p[2].Y) - 70);
    f.release(0, 0);
    const auto& q = f.tool->RotatedPolygon();
    EXPECT_NEAR((q[2].X - q[0].X) / (q[2].Y - q[0].Y), 1.5, 1e-9);
  }
  {
    CropToolView f;
    f.view->SetZoom(50);
    f.tool->SetLockWidth(200);
    f.tool->SetOptions(f.tool->Options() + TVXCropToolOptions{vxcoSizeLocksAreMinimums});
    f.drag(10, 10, 40, 60);  // 60 bitmap pixels wide: snaps to 200
    EXPECT_EQ(f.frame().Right - f.frame().Left, 200);
    EXPECT_EQ(f.frame().Bottom - f.frame().Top, 100);
    f.tool->Cancel();
    f.drag(10, 10, 170, 60);  // 320 wide: kept
    EXPECT_EQ(f.frame().Right - f.frame().Left, 320);
  }
}

TEST(ViewCropTool, CancelAndEscapeLeaveTheImageAsItWas) {
  CropToolView f;
  TVXBitmap original;
  testing::fillPattern(&original, kCropImageWidth, kCropImageHeight);
  f.drag(20, 20, 120, 90);
  f.tool->Cancel();
  EXPECT_EQ(f.tool->State(), vxctisUNSELECTED);
  EXPECT_EQ(f.notices.back().Event, vxiCropCanceled);
  EXPECT_FALSE(f.tool->Enact());

  f.drag(20, 20, 120, 90);
  f.view->SetKeyboardShortcuts(false);
  f.tool->VirtualKey(VK_RETURN, 0, true);
  EXPECT_EQ(f.tool->State(), vxctisSELECTED) << "Enter does nothing without keyboard shortcuts";
  f.view->SetKeyboardShortcuts(true);
  f.tool->VirtualKey(VK_ESCAPE, 0, true);
  EXPECT_EQ(f.tool->State(), vxctisUNSELECTED);
  // A click that never dragged leaves no frame, and there is nothing to cut
  // before the first move.
  f.press(50, 50);
  EXPECT_FALSE(f.tool->Enact());
  f.release(50, 50);
  EXPECT_EQ(f.tool->State(), vxctisUNSELECTED);
  EXPECT_TRUE(cropSameImage(*f.view->OwnBitmap(), original));
}

TEST(ViewCropTool, FramesOutsideTheImageAreClampedOrCutAsTheProcessingComponentDoes) {
  {
    // At 50 % the image fills 200 x 150 of the 300 x 200 window.
    CropToolView f;
    f.view->SetZoom(50);
    f.tool->SetOptions(f.tool->Options() + TVXCropToolOptions{vxcoLimitToBounds});
    // The press beyond the image's bottom-right corner is held on its last
    // client pixel, which shows the first of the two bitmap columns (rows)
    // drawn there.
    const int32_t lastX = f.view->OffsetX() + kCropImageWidth / 2 - 1;
    const int32_t lastY = f.view->OffsetY() + kCropImageHeight / 2 - 1;
    ASSERT_LT(lastX, 290);
    ASSERT_LT(lastY, 195);
    f.drag(290, 195, f.view->OffsetX() + 50, f.view->OffsetY() + 25);
    const TRect expected{cropExpectedColumn(f.view, f.view->OffsetX() + 50), cropExpectedRow(f.view, f.view->OffsetY() + 25),
                         cropExpectedColumn(f.view, lastX), cropExpectedRow(f.view, lastY)};
    EXPECT_EQ(expected.Right, kCropImageWidth - 2);
    EXPECT_EQ(f.frame(), expected);
    ASSERT_TRUE(f.tool->Enact());
    TVXBitmap byHand;
    cropPatternPart(byHand, expected);
    EXPECT_TRUE(cropSameImage(*f.view->OwnBitmap(), byHand));
  }
  // Without the limit the frame may reach past the image, at any zoom; the
  // cut keeps its size, parts outside transparent, and never writes outside
  // either bitmap.
  const CropDragCase outside[] = {
      {1, 0, 0, -2, -2, 10, 8},         // a hundred bitmap pixels per client pixel
      {50, 0, 0, -30, -20, 299, 199},   // the whole window around the image
      {6400, 0, 0, 5, 3, 299, 199},     // bitmap pixels 64 client pixels wide
      {6400, 25550, 19150, 20, 30, 299, 199},  // at the image's far corner
  };
  for (const CropDragCase& c : outside) {
    SCOPED_TRACE(::testing::Message() << "zoom " << c.Zoom);
    CropToolView f;
    f.view->SetZoom(c.Zoom);
    f.view->SetViewXY(c.ViewX, c.ViewY);
    f.drag(c.X0, c.Y0, c.X1, c.Y1);
    ASSERT_EQ(f.tool->State(), vxctisSELECTED);
    const TRect rect = f.frame();
    ASSERT_TRUE(f.tool->Enact());
    EXPECT_EQ(f.view->OwnBitmap()->GetWidth(), rect.Right - rect.Left + 1);
    EXPECT_EQ(f.view->OwnBitmap()->GetHeight(), rect.Bottom - rect.Top + 1);
    TVXBitmap byProc;
    cropWithProc(byProc, rect);
    EXPECT_TRUE(cropSameImage(*f.view->OwnBitmap(), byProc));
  }
}

TEST(ViewCropTool, AFrameTooLargeToCutLeavesImageAndLayersAsTheyWere) {
  // At 1 % the whole window spans some 60000 x 40000 bitmap pixels: more
  // than the pack allocates for one image.
  CropToolView f;
  TVXBitmap small;
  testing::fillPattern(&small, 30, 20);
  const int32_t upper = f.view->LayersAdd(&small, 100, 50, true);
  f.view->SetLayersCurrent(0);
  f.view->SetZoom(1);
  f.drag(-300, -200, 299, 199);
  ASSERT_EQ(f.tool->State(), vxctisSELECTED);
  const TRect rect = f.frame();
  EXPECT_TRUE(testing::raises<EVXException>(
      [&f] { (void)f.tool->Enact(); },
      "The crop frame of " + std::to_string(rect.Right - rect.Left + 1) + " x " +
          std::to_string(rect.Bottom - rect.Top + 1) + " pixels is too large"));
  EXPECT_EQ(f.tool->State(), vxctisSELECTED);
  TVXBitmap original;
  testing::fillPattern(&original, kCropImageWidth, kCropImageHeight);
  EXPECT_TRUE(cropSameImage(*f.view->OwnBitmap(), original));
  EXPECT_EQ(f.view->Layer(upper)->PosX(), 100);
  EXPECT_EQ(f.view->Layer(upper)->PosY(), 50);
  EXPECT_EQ(f.view->LockUpdateCount(), 0);
}

TEST(ViewCropTool, PressOnAnotherKindOfLayerIsRefused) {
  CropToolView f;
  const int32_t text = f.view->LayersAdd(vxlkText, 10, 10, 80, 40);
  f.view->SetLayersCurrent(text);
  EXPECT_TRUE(testing::raises<EVXException>([&f] { (void)f.tool->MouseDownExclusive(mbLeft, {}, 20, 20); },
                                            "Cropping only supported for image layers"));
  EXPECT_EQ(f.tool->State(), vxctisUNSELECTED);
  EXPECT_FALSE(f.tool->MouseDownExclusive(mbRight, {}, 20, 20));
}

TEST(ViewCropTool, HandlersThatFreeTheImageOrTheViewInMidDragAreSurvived) {
  {
    // The image goes while the frame is dragged out: the tool starts over.
    CropToolView f;
    f.view->OnUserInteraction = [&f](TObject*, TVXUserInteractionEvent Event, int32_t) {
      if (Event == vxiCropCreating) f.view->ClearAll();
    };
    f.press(20, 20);
    f.moveTo(120, 90);
    EXPECT_EQ(f.tool->State(), vxctisUNSELECTED);
    EXPECT_FALSE(f.tool->MouseMoveExclusive({ssLeft}, 150, 120, true));
    f.release(150, 120);
    EXPECT_FALSE(f.tool->Enact());
  }
  {
    // The view itself goes from the sizing notification.
    CropToolView f;
    f.tool->SetBitmapPolygon(TRect{50, 40, 150, 120});
    f.view->OnUserInteraction = [&f](TObject*, TVXUserInteractionEvent Event, int32_t) {
      if (Event == vxiCropSizing) f.form.reset();
    };
    TVXCropToolInteraction* tool = f.tool;
    f.press(150, 120);
    EXPECT_TRUE(tool->MouseMoveExclusive({ssLeft}, 170, 130, true));
    EXPECT_FALSE(f.form);
  }
}

TEST(ViewCropTool, TheFrameIsDrawnInTheSelectionColours) {
  CropToolView f;
  f.show();
  f.view->SetSelColor1(clRed);
  f.view->SetSelColor2(clBlue);
  f.tool->SetBitmapPolygon(TRect{40, 30, 200, 150});
  EXPECT_TRUE(f.tool->NeedBackBufferUpdate());
  f.repaintNow();
  // Along the top edge, away from the grips and guides: red or blue.
  for (int32_t x = 60; x < 80; ++x) {
    const TRGB c = f.windowPixel(x, 30);
    const bool red = c.r == 255 && c.g == 0 && c.b == 0, blue = c.r == 0 && c.g == 0 && c.b == 255;
    EXPECT_TRUE(red || blue) << "x " << x;
  }
  // Inside the frame the image shows.
  EXPECT_EQ(f.windowPixel(70, 50), testing::patternPixel(70, 50));
  f.tool->Cancel();
  EXPECT_FALSE(f.tool->NeedBackBufferUpdate());
  f.repaintNow();
  EXPECT_EQ(f.windowPixel(70, 30), testing::patternPixel(70, 30));
}

}  // namespace
}  // namespace varnexa
