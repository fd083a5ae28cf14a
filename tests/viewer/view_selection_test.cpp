// The selection engine of the single-image view: shapes, outlines by
// points, combining selections, content selections, moving, grips,
// measurements and the drawn outline.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bitmap/mask.h"
#include "tests/support/exceptions.h"
#include "tests/viewer/view_test_support.h"

namespace varnexa {
namespace {

using testing::ViewOnForm;

// A view of 200 x 150 client pixels showing a 120 x 80 pattern at 100 %,
// with selection coordinates in bitmap pixels.
struct SelectionView : ViewOnForm {
  SelectionView() : ViewOnForm(200, 150) {
    setPattern(120, 80);
    view->SetSelectionBase(vxsbBitmap);
  }
  TVXMask& mask() { return *view->SelectionMask(); }
  bool selected(int32_t x, int32_t y) { return mask().GetPixel(x, y) != 0; }
  int32_t count() { return testing::selectedPixelCount(mask()); }
  TVXRectangle box() { return TVXRectangle{view->SelX1(), view->SelY1(), view->SelX2(), view->SelY2()}; }
};

TEST(ViewSelection, RectangleSelectsItsPixelsWithTheRightAndBottomEdgesOpen) {
  SelectionView f;
  f.view->Select(50, 50, 10, 20, vxspReplace);  // dragged up and left
  ASSERT_TRUE(f.view->Selected());
  EXPECT_EQ(f.mask().Width(), 120);
  EXPECT_EQ(f.mask().Height(), 80);
  EXPECT_EQ(f.box(), (TVXRectangle{10, 20, 49, 49}));
  EXPECT_EQ(f.view->SelectedRect(), (TVXRectangle{10, 20, 40, 30}));
  EXPECT_EQ(f.count(), 40 * 30);
  EXPECT_TRUE(f.selected(10, 20));
  EXPECT_FALSE(f.selected(50, 50));
  EXPECT_EQ(f.view->PolySelCount(), 4);
  EXPECT_EQ(f.view->GetPolySel(0), (TPoint{10, 20}));
  EXPECT_EQ(f.view->GetPolySel(4), (TPoint{0, 0}));
  EXPECT_EQ(f.view->VectorizedSelection()->OutlineKind, 1);
}

TEST(ViewSelection, RectanglesAreClampedAndDegenerateOnesIgnored) {
  SelectionView f;
  f.view->Select(-30, -30, 500, 20, vxspReplace);
  EXPECT_EQ(f.box(), (TVXRectangle{0, 0, 119, 19}));
  // Zero width: nothing happens, the selection there stays.
  f.view->Select(10, 10, 10, 50, vxspReplace);
  EXPECT_EQ(f.box(), (TVXRectangle{0, 0, 119, 19}));
  EXPECT_TRUE(f.view->Selected());
}

TEST(ViewSelection, FixedAspectRatioSetsTheHeight) {
  SelectionView f;
  f.view->SetSelectionAspectRatio(0.5);
  f.view->Select(0, 0, 100, 10, vxspReplace);
  const TVXVectorizedSelection& vs = *f.view->VectorizedSelection();
  EXPECT_EQ((TVXRectangle{vs.X1(), vs.Y1(), vs.X2(), vs.Y2()}), (TVXRectangle{0, 0, 100, 50}));
}

TEST(ViewSelection, ClientCoordinatesGoThroughTheZoom) {
  SelectionView f;
  f.view->SetSelectionBase(vxsbClientArea);
  f.view->SetZoom(200);
  const int32_t cx = f.view->XBmp2Scr(10, true), cy = f.view->YBmp2Scr(5, true);
  f.view->Select(cx, cy, cx + 40, cy + 20, vxspReplace);
  EXPECT_EQ(f.box(), (TVXRectangle{10, 5, 29, 14}));
}

TEST(ViewSelection, EllipseHasTheComputedPointCountAndFillsInsideOnly) {
  SelectionView f;
  f.view->SelectEllipse(60, 40, 40, 40, vxspReplace);
  EXPECT_EQ(f.view->PolySelCount(), 31);  // Trunc(20 x 2 pi) div 4
  EXPECT_EQ(f.view->VectorizedSelection()->OutlineKind, 2);
  EXPECT_TRUE(f.selected(60, 40));
  EXPECT_TRUE(f.selected(45, 40));
  EXPECT_FALSE(f.selected(42, 22));  // corner of the bounding box
  EXPECT_GE(f.view->SelX1(), 40);
  EXPECT_LE(f.view->SelX2(), 80);
  // Nothing for a width of 0.
  f.view->SelectEllipse(10, 10, 0, 40, vxspReplace);
  EXPECT_TRUE(f.selected(60, 40));
}

TEST(ViewSelection, RoundedRectangleCutsItsCorners) {
  SelectionView f;
  f.view->SelectRoundRect(10, 10, 60, 50, 10, 10, vxspReplace);
  EXPECT_TRUE(f.selected(35, 30));
  EXPECT_TRUE(f.selected(35, 11));  // the straight top side
  EXPECT_TRUE(f.selected(11, 30));
  EXPECT_FALSE(f.selected(10, 10));  // the cut corners
  EXPECT_FALSE(f.selected(59, 49));
}

TEST(ViewSelection, PolygonByPoints) {
  SelectionView f;
  for (TPoint p : {TPoint{10, 10}, TPoint{70, 10}, TPoint{10, 70}}) f.view->AddSelPoint(p.X, p.Y);
  f.view->EndSelect();
  EXPECT_TRUE(f.view->Selected());
  EXPECT_TRUE(f.selected(20, 20));
  EXPECT_FALSE(f.selected(60, 60));
  f.view->DelLastSelPoint();
  EXPECT_EQ(f.view->PolySelCount(), 2);
  // Points are clamped to the image.
  f.view->AddSelPoint(1000, -5);
  EXPECT_EQ(f.view->GetPolySel(2), (TPoint{120, 0}));
}

TEST(ViewSelection, AddSubtractAndBreaks) {
  SelectionView f;
  f.view->Select(0, 0, 40, 40, vxspReplace);
  f.view->Select(60, 0, 100, 40, vxspAdd);
  EXPECT_TRUE(f.selected(10, 10));
  EXPECT_TRUE(f.selected(70, 10));
  EXPECT_FALSE(f.selected(50, 10));
  EXPECT_EQ(f.count(), 2 * 40 * 40);
  f.view->Select(10, 10, 30, 30, vxspSubtract);
  EXPECT_FALSE(f.selected(20, 20));
  EXPECT_TRUE(f.selected(5, 5));
  EXPECT_EQ(f.count(), 2 * 40 * 40 - 20 * 20);
  // Subtracting everything removes the selection.
  f.view->Select(0, 0, 120, 80, vxspSubtract);
  EXPECT_FALSE(f.view->Selected());
  EXPECT_EQ(f.view->PolySelCount(), 0);
  // A replace forgets what was there.
  f.view->Select(0, 0, 40, 40, vxspReplace);
  f.view->Select(60, 0, 100, 40, vxspReplace);
  EXPECT_FALSE(f.selected(10, 10));
}

TEST(ViewSelection, EightBitMaskWritesTheIntensity) {
  SelectionView f;
  f.view->Select(0, 0, 10, 10, vxspReplace);
  EXPECT_EQ(f.mask().BitsPerPixel(), 1);
  f.view->SetSelectionMaskDepth(8);
  EXPECT_FALSE(f.view->Selected());
  EXPECT_EQ(f.view->SelectionIntensity(), 255);
  f.view->Select(0, 0, 10, 10, vxspReplace);
  EXPECT_EQ(f.mask().GetPixel(5, 5), 255);
  f.view->SetSelectionIntensity(100);
  f.view->Select(20, 0, 30, 10, vxspAdd);
  EXPECT_EQ(f.mask().GetPixel(25, 5), 100);
}

TEST(ViewSelection, ContentSelections) {
  SelectionView f;
  TVXBitmap* bmp = f.view->OwnBitmap();
  // The pattern's red is x, green is y.
  f.view->SelectColors(TRGB{0, 0, 10}, TRGB{255, 5, 19}, vxspReplace);
  EXPECT_EQ(f.count(), 10 * 6);
  EXPECT_TRUE(f.selected(10, 0));
  EXPECT_FALSE(f.selected(20, 0));
  f.view->SelectColors(TRGB{0, 0, 12}, TRGB{255, 255, 13}, vxspSubtract);
  EXPECT_EQ(f.count(), 8 * 6);
  f.view->SelectColors(TRGB{0, 200, 200}, TRGB{0, 200, 200}, vxspReplace);
  EXPECT_FALSE(f.view->Selected());
  f.view->SelectColors(bmp->GetPixels_vx24RGB(7, 3), vxspReplace);
  EXPECT_TRUE(f.selected(7, 3));
  EXPECT_EQ(f.count(), 1);

  // Alpha: every mask value becomes the pixel's alpha.
  f.view->SetSelectionMaskDepth(8);
  TVXBitmap* alpha = bmp->AlphaChannel();
  alpha->Fill(0.0);
  alpha->SetPixels_vx8(3, 4, 77);
  f.view->SelectNonAlpha(vxspReplace);
  EXPECT_EQ(f.mask().GetPixel(3, 4), 77);
  EXPECT_EQ(f.count(), 1);
  f.view->SetEnableAlphaChannel(false);
  f.view->Deselect();
  f.view->SelectNonAlpha(vxspReplace);
  EXPECT_FALSE(f.view->Selected());
}

// A 60 x 40 green screen with a red 10 x 10 square at (20, 10), in the
// given format.
void loadChromaScreen(SelectionView& f, TVXPixelFormat Format) {
  TVXBitmap* bmp = f.view->OwnBitmap();
  ASSERT_TRUE(bmp->Allocate(60, 40, vx24RGB));
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 60; ++x) {
      const bool square = x >= 20 && x < 30 && y >= 10 && y < 20;
      bmp->SetPixels_vx24RGB(x, y, square ? TRGB{0, 0, 255} : TRGB{0, 255, 0});
    }
  if (Format != vx24RGB) {
    ASSERT_TRUE(bmp->SetPixelFormat(Format));
  }
  f.view->Update();
  f.view->ImageChange(0);
}

bool inChromaSquare(int32_t x, int32_t y) { return x >= 20 && x < 30 && y >= 10 && y < 20; }

TEST(ViewSelection, ChromaKeySelectsSubjectOrBackdrop) {
  SelectionView f;
  loadChromaScreen(f, vx24RGB);
  f.view->Proc()->SetAutoUndo(false);
  TVXChromaKeyOptions& options = *f.view->ChromaKeyOptions();
  ASSERT_EQ(options.KeyColor(), clNone);
  // Subject mode: the guessed key is the screen, and the mask holds the
  // pixels that do not match it: the square.
  f.view->SelectChromaKey(vxspReplace);
  ASSERT_TRUE(f.view->Selected());
  EXPECT_EQ(f.count(), 100);
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 60; ++x) ASSERT_EQ(f.selected(x, y), inChromaSquare(x, y)) << x << "," << y;
  // Backdrop mode inverts it; Add then makes the union.
  options.SetMode(vxcBackground);
  f.view->SelectChromaKey(vxspReplace);
  EXPECT_EQ(f.count(), 60 * 40 - 100);
  EXPECT_FALSE(f.selected(25, 15));
  options.SetMode(vxcSubject);
  f.view->SelectChromaKey(vxspAdd);
  EXPECT_EQ(f.count(), 60 * 40);
  // Subtract writes 0 where the backdrop matches.
  options.SetMode(vxcBackground);
  f.view->SelectChromaKey(vxspSubtract);
  EXPECT_EQ(f.count(), 100);
  EXPECT_TRUE(f.selected(25, 15));
  // A key pixel names the key: in backdrop mode its colour is what is taken.
  f.view->SelectChromaKey(22, 12, vxspReplace);
  EXPECT_EQ(options.KeyColor(), clRed);
  EXPECT_EQ(f.count(), 100);
  EXPECT_TRUE(f.selected(22, 12));
  // Outside the image nothing happens, the key included; -1 goes back to
  // the guess.
  f.view->SelectChromaKey(60, 5, vxspReplace);
  f.view->SelectChromaKey(5, -2, vxspReplace);
  EXPECT_EQ(options.KeyColor(), clRed);
  EXPECT_EQ(f.count(), 100);
  f.view->SelectChromaKey(-1, 7, vxspReplace);
  EXPECT_EQ(options.KeyColor(), clNone);
  EXPECT_EQ(f.count(), 60 * 40 - 100);
  // The image itself is never changed.
  TVXBitmap* bmp = f.view->OwnBitmap();
  EXPECT_EQ(bmp->GetPixels(25, 15), (TRGB{0, 0, 255}));
  EXPECT_EQ(bmp->GetPixels(0, 0), (TRGB{0, 255, 0}));
  EXPECT_EQ(bmp->GetAlpha(0, 0), 255);
  // Without the alpha channel enabled it does nothing.
  f.view->SetEnableAlphaChannel(false);
  f.view->Deselect();
  f.view->SelectChromaKey(vxspReplace);
  EXPECT_FALSE(f.view->Selected());
}

TEST(ViewSelection, ChromaKeyOnOtherFormatsKeepsTheImage) {
  // The key is found on a 24-bit copy: the image keeps its format and its
  // bytes, and the selection is the same as on the 24-bit image.
  SelectionView f;
  loadChromaScreen(f, vx32RGB);
  f.view->Proc()->SetAutoUndo(false);
  f.view->SelectChromaKey(vxspReplace);
  EXPECT_EQ(f.view->OwnBitmap()->PixelFormat(), vx32RGB);
  EXPECT_EQ(f.count(), 100);
  EXPECT_TRUE(f.selected(20, 10));
  // One bit: the guess takes the black top left, a grey key whose chroma
  // white shares too, so in backdrop mode the whole image is selected.
  TVXBitmap* bits = f.view->OwnBitmap();
  ASSERT_TRUE(bits->Allocate(19, 7, vx1g));
  for (int32_t y = 0; y < 7; ++y)
    for (int32_t x = 0; x < 19; ++x) bits->SetPixels(x, y, x >= 12 ? TRGB{255, 255, 255} : TRGB{0, 0, 0});
  f.view->Update();
  f.view->ImageChange(0);
  f.view->ChromaKeyOptions()->SetMode(vxcBackground);
  f.view->SelectChromaKey(vxspReplace);
  EXPECT_EQ(f.view->OwnBitmap()->PixelFormat(), vx1g);
  EXPECT_EQ(f.count(), 19 * 7);
}

TEST(ViewSelection, SelectCustomFollowsWhatWasPainted) {
  SelectionView f;
  f.view->Select(0, 0, 1, 1, vxspReplace);
  f.mask().Empty();
  f.mask().SetRectangle(5, 6, 7, 8, 1);
  f.view->SelectCustom();
  EXPECT_TRUE(f.view->Selected());
  EXPECT_EQ(f.box(), (TVXRectangle{5, 6, 7, 8}));
}

TEST(ViewSelection, CurvesAndTheirFailure) {
  SelectionView f;
  f.view->AddSelPoint(10, 40);
  f.view->AddSelCurve(50, 40, 1.0, 8);
  EXPECT_EQ(f.view->PolySelCount(), 9);
  EXPECT_EQ(f.view->GetPolySel(8), (TPoint{50, 40}));
  EXPECT_NE(f.view->GetPolySel(4).Y, 40);  // the middle lies off the chord
  EXPECT_TRUE(testing::raises<EVXException>([&] { f.view->AddSelCurve(50, 40, 1.0, 8); },
                                            "Cannot generate selection curve"));
}

TEST(ViewSelection, MovingKeepsTheSizeAndStaysInside) {
  SelectionView f;
  f.view->Select(10, 10, 30, 20, vxspReplace);
  f.view->MoveSelection(5, 7);
  EXPECT_EQ(f.box(), (TVXRectangle{15, 17, 34, 26}));
  f.view->MoveSelection(-100, 0);
  EXPECT_EQ(f.box(), (TVXRectangle{0, 17, 19, 26}));
  // A polygon moves with its mask.
  f.view->Deselect();
  for (TPoint p : {TPoint{10, 10}, TPoint{40, 10}, TPoint{10, 40}}) f.view->AddSelPoint(p.X, p.Y);
  f.view->EndSelect();
  const int32_t before = f.count();
  f.view->MoveSelection(20, 0);
  EXPECT_EQ(f.count(), before);
  EXPECT_TRUE(f.selected(32, 12));
  EXPECT_FALSE(f.selected(12, 12));
  // Sizing drags the bottom-right corner (free ratio: no least size).
  f.view->SetSelectionAspectRatio(0);
  f.view->Select(10, 10, 30, 20, vxspReplace);
  f.view->MoveSelection(10, 5, true);
  EXPECT_EQ(f.box(), (TVXRectangle{10, 10, 39, 24}));
}

TEST(ViewSelection, DeselectClearsEverything) {
  SelectionView f;
  f.view->Select(10, 10, 30, 20, vxspReplace);
  f.view->Deselect();
  EXPECT_FALSE(f.view->Selected());
  EXPECT_TRUE(f.mask().IsEmpty());
  EXPECT_EQ(f.view->PolySelCount(), 0);
  EXPECT_EQ(f.view->SelectedRect(), (TVXRectangle{0, 0, 120, 80}));
}

TEST(ViewSelection, GripsOfARectangle) {
  SelectionView f;
  f.view->Select(20, 20, 60, 50, vxspReplace);
  const int32_t left = f.view->XBmp2Scr(20, true), top = f.view->YBmp2Scr(20, true);
  const int32_t right = f.view->XBmp2Scr(60, true), bottom = f.view->YBmp2Scr(50, true);
  const int32_t midY = (top + bottom) / 2, midX = (left + right) / 2;
  struct Case {
    int32_t x, y;
    TVXGrip grip;
  };
  const Case cases[] = {
      {left - 2, midY, vxLeftSide},   {left - 3, midY, vxNone},       {right + 2, midY, vxRightSide},
      {midX, top - 1, vxTopSide},     {midX, bottom + 2, vxBottomSide}, {left + 4, top - 4, vxTopLeft},
      {right, top, vxTopRight},       {right - 5, bottom + 5, vxBottomRight}, {left, bottom, vxBottomLeft},
      {midX, midY, vxNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(f.view->GetGripAt(c.x, c.y), c.grip);
  }
  // Shift (adding to the selection) hides the grips from a press.
  EXPECT_EQ(f.view->SelectionGripHit(left - 2, midY, TShiftState{ssShift}), vxNone);
  EXPECT_EQ(f.view->SelectionMoveHit(midX, midY, TShiftState{}), 0);
  EXPECT_EQ(f.view->SelectionMoveHit(midX, midY, TShiftState{ssCtrl}), -1);
  EXPECT_EQ(f.view->SelectionMoveHit(left - 10, midY, TShiftState{}), -1);
  // An ellipse has grips only with vxsoCircleSizeable.
  f.view->SelectEllipse(60, 40, 40, 40, vxspReplace);
  EXPECT_NE(f.view->GetGripAt(f.view->XBmp2Scr(f.view->VectorizedSelection()->X1(), true) - 1,
                              f.view->YBmp2Scr(40, true)),
            vxNone);
  TVXSelectionOptions options = f.view->SelectionOptions();
  options.Exclude(vxsoCircleSizeable);
  f.view->SetSelectionOptions(options);
  EXPECT_EQ(f.view->GetGripAt(f.view->XBmp2Scr(f.view->VectorizedSelection()->X1(), true) - 1,
                              f.view->YBmp2Scr(40, true)),
            vxNone);
}

TEST(ViewSelection, ResizingByAGripFlipsPastTheOppositeEdge) {
  SelectionView f;
  f.view->SetSelectionAspectRatio(0);
  f.view->Select(20, 20, 60, 50, vxspReplace);
  // The left edge dragged beyond the right one becomes the right edge.
  const TVXGrip g = f.view->ResizeSelectionByGrip(vxLeftSide, 80, 30, false);
  EXPECT_EQ(g, vxRightSide);
  const TVXVectorizedSelection& vs = *f.view->VectorizedSelection();
  EXPECT_EQ((TVXRectangle{vs.X1(), vs.Y1(), vs.X2(), vs.Y2()}), (TVXRectangle{60, 20, 80, 50}));
  // Meeting the opposite edge stops one pixel short.
  f.view->ResizeSelectionByGrip(vxTopSide, 0, 50, false);
  EXPECT_EQ(vs.Y1(), 49);
  // With the ratio -1 the absolute sizes are the least box.
  f.view->SetSelectionAspectRatio(-1);
  f.view->SetSelectionAbsWidth(30);
  f.view->SetSelectionAbsHeight(10);
  f.view->Select(20, 20, 60, 50, vxspReplace);
  f.view->ResizeSelectionByGrip(vxRightSide, 24, 30, false);
  EXPECT_EQ(vs.X2() - vs.X1(), 30);
}

TEST(ViewSelection, Measurements) {
  SelectionView f;
  f.view->Select(10, 10, 30, 20, vxspReplace);
  EXPECT_EQ(f.view->CalcSelectionCentroid(), (TPoint{20, 15}));
  EXPECT_DOUBLE_EQ(f.view->CalcSelectionLen(vxuPixels), 60.0);
  EXPECT_DOUBLE_EQ(f.view->CalcSelectionArea(vxuPixels), 200.0);
  f.view->SetDPI(100, 100);
  EXPECT_NEAR(f.view->CalcSelectionArea(vxuInches), 200.0 / 10000.0, 1e-12);
  EXPECT_NEAR(f.view->CalcSelectionLen(vxuInches), 0.6, 1e-12);
  // A mask without an outline: the average of the set pixels.
  f.view->SelectColors(TRGB{0, 0, 4}, TRGB{255, 2, 6}, vxspReplace);
  EXPECT_EQ(f.view->CalcSelectionCentroid(), (TPoint{5, 1}));
}

TEST(ViewSelection, SettingsReachTheOutline) {
  SelectionView f;
  f.view->SetSelColor1(0x0000FF);
  f.view->SetSelColor2(0x00FF00);
  EXPECT_EQ(f.view->VectorizedSelection()->Color1, 0x0000FF);
  EXPECT_EQ(f.view->VectorizedSelection()->Color2, 0x00FF00);
  f.view->SetSelectionOptions(TVXSelectionOptions{vxsoShowCenter});
  EXPECT_FALSE(f.view->VectorizedSelection()->Animated);
  EXPECT_FALSE(f.view->VectorizedSelection()->Sizeable);
  EXPECT_TRUE(f.view->VectorizedSelection()->ShowCenter);
  f.view->SetSelectionGridSize(3);
  EXPECT_EQ(f.view->SelectionGridWidth(), 3);
  EXPECT_EQ(f.view->SelectionGridHeight(), 3);
  f.view->SetSelectionGridWidth(5);
  EXPECT_EQ(f.view->SelectionGridSize(), 5);
}

TEST(ViewSelection, OutlineIsDrawnInTwoColoursAndCrawls) {
  SelectionView f;
  f.view->SetSelColor1(0x0000FF);  // red
  f.view->SetSelColor2(0x00FF00);  // green
  f.view->SetDelayDisplaySelection(false);
  f.show();
  f.view->Select(20, 20, 100, 60, vxspReplace);
  f.repaintNow();
  auto isOutlineColour = [](TRGB c) {
    return (c.r == 255 && c.g == 0 && c.b == 0) || (c.r == 0 && c.g == 255 && c.b == 0);
  };
  const int32_t y = f.view->YBmp2Scr(20, true);
  int32_t red = 0, green = 0;
  // Left of the grip at the middle of the top side.
  for (int32_t x = f.view->XBmp2Scr(26, true); x < f.view->XBmp2Scr(52, true); ++x) {
    const TRGB c = f.windowPixel(x, y);
    EXPECT_TRUE(isOutlineColour(c)) << x;
    red += c.r == 255;
    green += c.g == 255;
  }
  EXPECT_GT(red, 8);
  EXPECT_GT(green, 8);
  // The grips in the grip style's fill colour: corners and side centres.
  const TRGB fill{0x9D, 0xF5, 0xFF};
  auto sameColour = [](TRGB a, TRGB b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
  EXPECT_TRUE(sameColour(f.windowPixel(f.view->XBmp2Scr(60, true), y), fill));
  EXPECT_TRUE(sameColour(f.windowPixel(f.view->XBmp2Scr(100, true) - 1, f.view->YBmp2Scr(60, true) - 1), fill));
  // Inside, the picture shows as it is.
  const TRGB inside = f.windowPixel(f.view->XBmp2Scr(50, true), f.view->YBmp2Scr(40, true));
  EXPECT_EQ(inside.r, 50);
  EXPECT_EQ(inside.g, 40);
  // An animation step moves the dashes on (the view's own timer may have
  // stepped them already on a busy machine).
  const int32_t counter = f.view->AniCounter();
  const int32_t dashes = f.view->VectorizedSelection()->AnimationCounter;
  f.view->AnimPolyStep(nullptr);
  EXPECT_GE(f.view->AniCounter(), counter + 1);
  EXPECT_GE(f.view->VectorizedSelection()->AnimationCounter, dashes + 1);
}

// White with two black blocks: A at 10..29 x 10..19 and, apart from it, B at
// 60..69 x 40..49; a dark grey pixel (level 6) sits inside A.
struct MagicWandView : SelectionView {
  MagicWandView() {
    TVXBitmap* bmp = view->OwnBitmap();
    for (int32_t y = 0; y < 80; ++y)
      for (int32_t x = 0; x < 120; ++x) {
        const bool a = x >= 10 && x <= 29 && y >= 10 && y <= 19;
        const bool b = x >= 60 && x <= 69 && y >= 40 && y <= 49;
        bmp->SetPixels_vx24RGB(x, y, a || b ? TRGB{0, 0, 0} : TRGB{255, 255, 255});
      }
    bmp->SetPixels_vx24RGB(20, 15, TRGB{6, 6, 6});
    view->Update();
  }
};

TEST(ViewSelection, MagicWandModes) {
  MagicWandView f;
  f.view->SetMagicWandTolerance(10);
  EXPECT_EQ(f.view->MagicWandMode(), vxwInclusive);

  // Inclusive: the outline of A becomes the selection's polygon.
  f.view->SelectMagicWand(12, 12, vxspReplace);
  ASSERT_TRUE(f.view->Selected());
  EXPECT_GT(f.view->PolySelCount(), 3);
  EXPECT_EQ(f.count(), 200);
  EXPECT_EQ(f.box(), (TVXRectangle{10, 10, 29, 19}));

  // Exclusive: A written into the mask, without outlines; the grey pixel
  // drops out at tolerance 5.
  f.view->SetMagicWandMode(vxwExclusive);
  f.view->SetMagicWandTolerance(5);
  f.view->SelectMagicWand(12, 12, vxspReplace);
  EXPECT_TRUE(f.view->Selected());
  EXPECT_EQ(f.view->PolySelCount(), 0);
  EXPECT_EQ(f.count(), 199);
  EXPECT_FALSE(f.selected(20, 15));
  // The maximum filter widens it by a pixel all round (and fills the hole).
  f.view->SetMagicWandMaxFilter(true);
  f.view->SelectMagicWand(12, 12, vxspReplace);
  EXPECT_EQ(f.count(), 22 * 12);
  EXPECT_EQ(f.box(), (TVXRectangle{9, 9, 30, 20}));
  f.view->SetMagicWandMaxFilter(false);

  // Subtracting from a rectangle.
  f.view->Select(0, 0, 50, 50, vxspReplace);
  f.view->SelectMagicWand(12, 12, vxspSubtract);
  EXPECT_EQ(f.count(), 50 * 50 - 199);
  EXPECT_FALSE(f.selected(15, 15));
  EXPECT_TRUE(f.selected(20, 15));

  // Global: both blocks, connected or not; added to what is selected.
  f.view->SetMagicWandMode(vxwGlobal);
  f.view->SetMagicWandTolerance(10);
  f.view->SelectMagicWand(12, 12, vxspReplace);
  EXPECT_EQ(f.count(), 200 + 100);
  EXPECT_TRUE(f.selected(65, 45));
  f.view->Select(100, 0, 110, 10, vxspReplace);
  f.view->SelectMagicWand(61, 41, vxspAdd);
  EXPECT_EQ(f.count(), 100 + 300);

  // A point outside the image leaves the selection alone.
  f.view->SelectMagicWand(500, 12, vxspReplace);
  f.view->SelectMagicWand(12, -1, vxspReplace);
  EXPECT_EQ(f.count(), 100 + 300);

  // Client coordinates go through the zoom.
  f.view->SetMagicWandMode(vxwExclusive);
  f.view->SetSelectionBase(vxsbClientArea);
  f.view->SetZoom(200);
  f.view->SelectMagicWand(f.view->XBmp2Scr(65, true), f.view->YBmp2Scr(45, true), vxspReplace);
  EXPECT_EQ(f.count(), 100);
  EXPECT_EQ(f.box(), (TVXRectangle{60, 40, 69, 49}));
}

TEST(ViewSelection, OverlayMarksOutsideOrFillsInside) {
  SelectionView f;
  f.show();
  f.view->SetSelectionMarkOuterStyle(255, 0x0000FF, false);
  f.view->SetSelectionOptions(TVXSelectionOptions{vxsoMarkOuter});
  f.view->Select(20, 20, 60, 50, vxspReplace);
  f.repaintNow();
  TVXBitmap* back = f.view->BackBuffer();
  auto at = [&](int32_t bx, int32_t by) {
    return back->GetPixels_vx24RGB(f.view->XBmp2Scr(bx, true), f.view->YBmp2Scr(by, true));
  };
  EXPECT_EQ(at(10, 10).r, 255);
  EXPECT_EQ(at(10, 10).g, 0);
  EXPECT_EQ(at(40, 30).r, 40);
  EXPECT_EQ(at(40, 30).g, 30);

  f.view->SetSelectionOptions(TVXSelectionOptions{vxsoFilled});
  f.view->SetUpdateBackBuffer();
  f.repaintNow();
  EXPECT_EQ(at(40, 30).r, 255 - 40);
  EXPECT_EQ(at(40, 30).g, 255 - 30);
  EXPECT_EQ(at(10, 10).r, 10);
}

}  // namespace
}  // namespace varnexa
