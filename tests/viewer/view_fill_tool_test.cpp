// The fill tool and colour picker driven through their mouse calls on a real
// view: the recoloured area is checked against a 4-connected fill worked
// out here from the picture, at several zooms and scroll positions.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/colour_spaces.h"
#include "layers/layer.h"
#include "platform/rtl/exceptions.h"
#include "procfront/proc_component.h"
#include "tests/viewer/view_layers_support.h"
#include "tests/viewer/view_test_support.h"
#include "viewer/fill_tool.h"
#include "viewer/varnexa_view.h"

namespace varnexa {
namespace {

using testing::expectedColumn;
using testing::ViewOnForm;

// Both sizes are also the stride and bounds of the area vectors below, which hold one flag per
// pixel at y * kFillPicW + x. At zoom 100 the picture fits whole into the 200 x 150 view, so
// client points less the view's offset are bitmap pixels there.
constexpr int32_t kFillPicW = 60;
constexpr int32_t kFillPicH = 40;

// White ground; a red block with a white hole (not connected to the
// ground), a block of the same red touching it only at a corner, and a
// strip of a red that differs by at most 10 per channel right beside it.
TRGB fillPicturePixel(int32_t x, int32_t y) {
  // The first match wins, so the order of the tests shapes the picture: the hole lies inside the
  // red block's range and has to be asked for first. Pixel 10,9 returns white only because of
  // that.
  const TRGB white = VXMakeRGB(255, 255, 255), red = VXMakeRGB(200, 30, 30);
  if (x >= 10 && x <= 11 && y >= 9 && y <= 10) return white;
  if (x >= 5 && x <= 20 && y >= 4 && y <= 16) return red;
  // Touches the first block only where 20,16 meets 21,17. A fill that also stepped diagonally
  // would leak into it.
  if (x >= 21 && x <= 30 && y >= 17 && y <= 25) return red;
  // Differs from the red by 8, 5 and 7. Tolerance 0 or 5 leaves the strip out and tolerance 10
  // takes it in, which the shift test relies on.
  if (x == 21 && y >= 4 && y <= 12) return VXMakeRGB(208, 25, 37);
  if (x >= 40 && y >= 30) return VXMakeRGB(10, 120, 240);
  return white;
}

// A shown view holding the test picture, with its fill tool enabled and each reported interaction
// recorded. The handler captures this, so an instance has to stay where it was built; the tests
// construct it in place or on the heap.
struct FillToolView : ViewOnForm {
  FillToolView() : ViewOnForm(200, 150) {
    TVXBitmap* bmp = view->OwnBitmap();
    EXPECT_TRUE(bmp->Allocate(kFillPicW, kFillPicH, vx24RGB));
    for (int32_t y = 0; y < kFillPicH; ++y)
      for (int32_t x = 0; x < kFillPicW; ++x) bmp->SetPixels_vx24RGB(x, y, fillPicturePixel(x, y));
    view->Update();
    view->ImageChange(0);
    show();
    tool = view->FillTool();
    tool->SetEnabled(true);
    view->OnUserInteraction = [this](TObject*, TVXUserInteractionEvent Event, int32_t Info) {
      events.push_back({Event, Info});
    };
  }

  // The bitmap pixel under a client point, worked out from the zoom and
  // the scroll position alone.
  TPoint bitmapPixelAt(int32_t cx, int32_t cy) {
    // Takes off the image's offset in the client area, adds the scroll position, and lets
    // expectedColumn turn the result into a bitmap index; the same helper serves rows with the
    // height as its limit. With the image scrolled to 30,20, a click 10,10 from its corner hands
    // over 40 and 30.
    return TPoint{expectedColumn(cx - view->OffsetX() + view->ViewX(), view->ZoomX(), kFillPicW),
                  expectedColumn(cy - view->OffsetY() + view->ViewY(), view->ZoomY(), kFillPicH)};
  }

  // Calls the tool's mouse-up directly, with no mouse-down before it, and passes on its answer.
  // The coordinates are client coordinates, so callers add the view's offset themselves.
  bool click(int32_t cx, int32_t cy, TShiftState Shift = TShiftState(), TMouseButton Button = mbLeft) {
    return tool->MouseUpExclusive(Button, Shift, cx, cy);
  }

  struct Event {
    TVXUserInteractionEvent event;
    int32_t info;
  };
  // Borrowed from the view, whose interaction list holds it; it must not be used once the view is
  // gone.
  TVXFillToolInteraction* tool = nullptr;
  // Grows until a test clears it. Clearing right before a click lets the size check count that
  // click's events alone.
  std::vector<Event> events;
};

// The 4-connected area of colours within Tolerance of the seed's, grown by
// a 3 x 3 block per pixel with MaxFilter.
std::vector<bool> fillToolExpectedArea(TPoint Seed, int32_t Tolerance, bool MaxFilter) {
  // The reference colours come from fillPicturePixel, not from the bitmap. The result therefore
  // holds only for a click on the untouched picture, which is why the tests undo one fill before
  // the next. Seed has to lie inside the picture, since it is used as an index unchecked.
  std::vector<bool> in(size_t(kFillPicW * kFillPicH), false);
  const TRGB ref = fillPicturePixel(Seed.X, Seed.Y);
  // Compares with the seed's colour, not with the neighbour's, so the tolerance cannot add up from
  // pixel to pixel along a gradient.
  auto similar = [&](int32_t x, int32_t y) {
    const TRGB c = fillPicturePixel(x, y);
    return std::abs(c.r - ref.r) <= Tolerance && std::abs(c.g - ref.g) <= Tolerance &&
           std::abs(c.b - ref.b) <= Tolerance;
  };
  std::deque<TPoint> todo{Seed};
  // Pixels are marked when they are queued, not when they are taken out, so none enters the queue
  // twice and the loop ends.
  in[size_t(Seed.Y * kFillPicW + Seed.X)] = true;
  while (!todo.empty()) {
    const TPoint p = todo.front();
    todo.pop_front();
    const TPoint next[4] = {{p.X + 1, p.Y}, {p.X - 1, p.Y}, {p.X, p.Y + 1}, {p.X, p.Y - 1}};
    for (const TPoint& n : next) {
      // The bounds test has to precede the lookup: x = -1 would otherwise index the last pixel of
      // the row above, or fall before the vector's start.
      if (n.X < 0 || n.Y < 0 || n.X >= kFillPicW || n.Y >= kFillPicH) continue;
      if (in[size_t(n.Y * kFillPicW + n.X)] || !similar(n.X, n.Y)) continue;
      in[size_t(n.Y * kFillPicW + n.X)] = true;
      todo.push_back(n);
    }
  }
  if (!MaxFilter) return in;
  // The growth goes into a second vector. Written back into the one being scanned, new pixels
  // would be grown again and the area would run on to the right and downwards.
  std::vector<bool> grown(in.size(), false);
  for (int32_t y = 0; y < kFillPicH; ++y)
    for (int32_t x = 0; x < kFillPicW; ++x) {
      if (!in[size_t(y * kFillPicW + x)]) continue;
      for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
          const int32_t gx = x + dx, gy = y + dy;
          // Blocks around pixels at the border are clipped to the picture.
          if (gx >= 0 && gy >= 0 && gx < kFillPicW && gy < kFillPicH) grown[size_t(gy * kFillPicW + gx)] = true;
        }
    }
  return grown;
}

// Every pixel: Colour inside the area, the picture's own outside.
void fillToolExpectArea(TVXBitmap* Bitmap, const std::vector<bool>& Area, TRGB Colour, const std::string& Where) {
  int32_t wrong = 0;
  for (int32_t y = 0; y < kFillPicH; ++y)
    for (int32_t x = 0; x < kFillPicW; ++x) {
      const TRGB want = Area[size_t(y * kFillPicW + x)] ? Colour : fillPicturePixel(x, y);
      // Every wrong pixel is counted, but only the first three are listed, so a failed fill does
      // not flood the log; the check after the loops gives the total.
      if (!VXSameRGB(Bitmap->GetPixels_vx24RGB(x, y), want) && ++wrong <= 3)
        ADD_FAILURE() << Where << ": pixel " << x << "," << y;
    }
  EXPECT_EQ(wrong, 0) << Where;
}

// With no pixel flagged, the comparison is with the picture everywhere and the empty colour passed
// along is never looked at.
void fillToolExpectPictureIntact(TVXBitmap* Bitmap, const std::string& Where) {
  fillToolExpectArea(Bitmap, std::vector<bool>(size_t(kFillPicW * kFillPicH), false), TRGB{}, Where);
}

// Zoom, scroll position and the client points clicked, from the image's
// top-left corner in the client area.
struct FillToolViewCase {
  // In percent: at 400 one bitmap pixel covers 4 x 4 client pixels.
  double zoom;
  int32_t viewX, viewY;
  std::vector<TPoint> clicks;
  // False for a case whose clicks must all miss, so that click has to return false and leave the
  // picture alone.
  bool onImage = true;
};

// Other tests pick cases by position, [1] for the alpha fill and [2] for the picker's hover, so
// new cases belong at the end.
const std::vector<FillToolViewCase>& fillToolViewCases() {
  // At 100 % the clicks hit the red block, its hole, the second block, the strip and the blue
  // corner in turn. At 6400 % the scroll position 3840 - 186 = 3654 plus the click's 185 gives
  // 3839, the last client pixel of column 59; downwards, 2424 + 135 = 2559 ends row 39.
  static const std::vector<FillToolViewCase> cases = {
      {100, 0, 0, {{8, 6}, {10, 9}, {25, 20}, {21, 5}, {50, 35}}},
      {400, 30, 20, {{3, 3}, {10, 10}, {65, 80}, {90, 130}}},
      {500, 17, 9, {{1, 1}, {40, 30}, {29, 28}, {120, 100}}},
      {50, 0, 0, {{5, 4}, {3, 2}, {12, 10}, {25, 17}}},
      // The extremes: scrolled to the end at 6400 % (the scroll bars take
      // 14 pixels), and 1 %, where the picture shows no row at all.
      {6400, kFillPicW * 64 - 186, kFillPicH * 64 - 136, {{185, 135}, {0, 0}, {150, 20}}},
      {1, 0, 0, {{0, 0}, {0, -1}, {1, 0}}, false},
  };
  return cases;
}

// Shown as a user would see it before clicking.
void applyFillToolViewCase(FillToolView& f, const FillToolViewCase& c) {
  // The zoom comes first because the scroll positions are meant at that zoom: 3654 lies far beyond
  // a picture that is 60 pixels wide at 100 %.
  f.view->SetZoom(c.zoom);
  f.view->SetViewXY(c.viewX, c.viewY);
  f.repaintNow();
  // The view keeps the scroll position it asked for.
  ASSERT_EQ(f.view->ViewX(), c.viewX);
  // An ASSERT in a helper leaves only the helper. The calling test is marked as failed but runs
  // on.
  ASSERT_EQ(f.view->ViewY(), c.viewY);
}

TEST(ViewFillTool, ColourFillRecoloursTheConnectedAreaUnderTheClickAndUndoes) {
  FillToolView f;
  // Without automatic undo there would be no step for the Undo after each click to take back.
  f.view->Proc()->SetAutoUndo(true);
  f.tool->SetColorFillValue(VXMakeColor(0x12, 0x34, 0x56));
  const TRGB fillRGB = VXMakeRGB(0x12, 0x34, 0x56);
  for (const FillToolViewCase& c : fillToolViewCases()) {
    applyFillToolViewCase(f, c);
    for (TPoint p : c.clicks) {
      // p is a copy, so the shared table stays as it is. The offset is read after the case was
      // applied, since it belongs to the current zoom.
      p = TPoint{p.X + f.view->OffsetX(), p.Y + f.view->OffsetY()};
      const std::string where = "zoom " + std::to_string(c.zoom) + " click " + std::to_string(p.X) + "," +
                                std::to_string(p.Y);
      // Worked out before the click from the view's state at that moment, independently of what
      // the tool computes.
      const TPoint seed = f.bitmapPixelAt(p.X, p.Y);
      f.events.clear();
      if (!c.onImage) {
        EXPECT_FALSE(f.click(p.X, p.Y)) << where;
        fillToolExpectPictureIntact(f.view->OwnBitmap(), where);
        continue;
      }
      ASSERT_TRUE(f.click(p.X, p.Y)) << where;
      // Tolerance 0 without growth: a plain click fills only pixels of exactly the seed's colour.
      fillToolExpectArea(f.view->OwnBitmap(), fillToolExpectedArea(seed, 0, false), fillRGB, where);
      ASSERT_EQ(f.events.size(), 1u) << where;
      EXPECT_EQ(f.events[0].event, vxiColorFill);
      EXPECT_EQ(f.events[0].info, VXMakeColor(0x12, 0x34, 0x56));
      // Needed by the next click as well, whose expected area is again worked out from the
      // original picture.
      f.view->Proc()->Undo(false);
      fillToolExpectPictureIntact(f.view->OwnBitmap(), where + " after undo");
    }
  }
}

TEST(ViewFillTool, UnderASelectionTheClickedAreaInsideItIsFilled) {
  FillToolView f;
  f.tool->SetColorFillValue(VXMakeColor(0, 0, 255));
  f.view->SetSelectionBase(vxsbBitmap);
  // The box holds the whole red block; the fill stays inside the selection.
  f.view->Select(3, 2, 24, 19);
  TVXMask* mask = f.view->SelectionMask();
  ASSERT_FALSE(mask->IsEmpty());
  // The white hole in the red block.
  std::vector<bool> area = fillToolExpectedArea(TPoint{10, 9}, 0, false);
  // Cuts the expected area down with the view's own mask, so the test does not depend on whether
  // the box includes its right and bottom edges.
  for (int32_t y = 0; y < kFillPicH; ++y)
    for (int32_t x = 0; x < kFillPicW; ++x)
      if (mask->GetPixel(x, y) == 0) area[size_t(y * kFillPicW + x)] = false;
  ASSERT_TRUE(f.click(f.view->OffsetX() + 10, f.view->OffsetY() + 9));
  fillToolExpectArea(f.view->OwnBitmap(), area, VXMakeRGB(0, 0, 255), "inside the selection");
  // A click beside the selection's box finds nothing to fill there.
  ASSERT_TRUE(f.click(f.view->OffsetX() + 40, f.view->OffsetY() + 30));
  // The click returned true although it changed nothing. Pixel 40,30 lies in the blue corner,
  // outside the selection, so the area expected is still the one from the first click.
  fillToolExpectArea(f.view->OwnBitmap(), area, VXMakeRGB(0, 0, 255), "outside the selection");
}

TEST(ViewFillTool, AlphaFillSetsTheAlphaOfTheConnectedArea) {
  FillToolView f;
  f.tool->SetMode(vxftmAlphaFill);
  f.tool->SetAlphaFillValue(70);
  f.view->Proc()->SetAutoUndo(true);
  // At 400 %, scrolled to 30,20, the click at 10,10 falls on view position 40,30, which is bitmap
  // pixel 10,7 in the red block. The hole must therefore keep its alpha of 255.
  const FillToolViewCase& c = fillToolViewCases()[1];
  applyFillToolViewCase(f, c);
  const TPoint click = {c.clicks[1].X + f.view->OffsetX(), c.clicks[1].Y + f.view->OffsetY()};
  const TPoint seed = f.bitmapPixelAt(click.X, click.Y);
  ASSERT_TRUE(f.click(click.X, click.Y));
  const std::vector<bool> area = fillToolExpectedArea(seed, 0, false);
  TVXBitmap* bmp = f.view->OwnBitmap();
  // The picture was allocated as 24-bit RGB, so the fill itself has to bring the alpha channel
  // into being, opaque outside the area.
  ASSERT_TRUE(bmp->HasAlphaChannel());
  for (int32_t y = 0; y < kFillPicH; ++y)
    for (int32_t x = 0; x < kFillPicW; ++x)
      ASSERT_EQ(bmp->GetAlpha(x, y), area[size_t(y * kFillPicW + x)] ? 70 : 255) << x << "," << y;
  fillToolExpectPictureIntact(bmp, "alpha fill keeps the colours");
  ASSERT_EQ(f.events.size(), 1u);
  EXPECT_EQ(f.events[0].event, vxiAlphaFill);
  // For an alpha fill the event carries the alpha value, where a colour fill carries the colour.
  EXPECT_EQ(f.events[0].info, 70);
  f.view->Proc()->Undo(false);
  for (int32_t y = 0; y < kFillPicH; ++y)
    for (int32_t x = 0; x < kFillPicW; ++x) ASSERT_EQ(f.view->OwnBitmap()->GetAlpha(x, y), 255);
}

TEST(ViewFillTool, ShiftWidensTheToleranceAndGrowsTheAreaButLeavesTheProcessingSettings) {
  FillToolView f;
  f.tool->SetColorFillValue(VXMakeColor(0, 0, 0));
  TVarnexaProc* proc = f.view->Proc();
  // Both settings are chosen to differ from what a shift click uses. Tolerance 5 would leave out
  // the strip, whose red differs by 8, so a click that took the proc's value would fill the wrong
  // area.
  proc->setFloodFillValue(5);
  proc->setFloodFillFlag(false);
  const int32_t cx = f.view->OffsetX() + 8, cy = f.view->OffsetY() + 6;  // zoom 100: the red block
  ASSERT_TRUE(f.click(cx, cy, TShiftState{ssShift}));
  // Tolerance 10 takes in the strip. The growth by one pixel then closes the 2 x 2 hole and paints
  // 21,17, the near corner of the second block, without spreading through that block.
  fillToolExpectArea(f.view->OwnBitmap(), fillToolExpectedArea(TPoint{8, 6}, 10, true), VXMakeRGB(0, 0, 0),
                   "shift click");
  EXPECT_EQ(proc->floodFillValue(), 5);
  EXPECT_FALSE(proc->floodFillFlag());
}

TEST(ViewFillTool, ClicksOffTheImageChangeNothingAndRestoreTheCursor) {
  FillToolView f;
  // Centring leaves a margin on all sides, even at 300 %, where the picture measures 180 x 120 in
  // a 200 x 150 view. The points left of and above the image need it.
  f.view->SetCenter(true);
  for (const TVXFillToolMode mode : {vxftmColorFill, vxftmAlphaFill, vxftmColorPicker}) {
    f.tool->SetMode(mode);
    for (const double zoom : {50.0, 200.0, 300.0}) {
      f.view->SetZoom(zoom);
      const int32_t left = f.view->OffsetX(), top = f.view->OffsetY();
      // Right and bottom are the first positions past the image, so they already count as misses.
      const int32_t right = left + f.view->ExtentX(), bottom = top + f.view->ExtentY();
      ASSERT_GT(left, 1);
      ASSERT_GT(top, 1);
      const TColor background = f.view->Background();
      // Just beside each edge (inside the layers' hit margin), and far off.
      const std::vector<TPoint> points = {{left - 1, top + 3}, {left + 3, top - 1}, {right, top + 3},
                                          {left + 3, bottom}, {left - 2, top - 2}, {0, 0}, {5000, -5000}};
      for (const TPoint& p : points) {
        f.events.clear();
        // Puts another cursor in place first; otherwise the check for the base cursor could pass
        // without the click having done anything.
        f.view->SetTempCursor(1790, false);
        EXPECT_FALSE(f.click(p.X, p.Y)) << zoom << " " << p.X << "," << p.Y;
        EXPECT_EQ(f.view->Cursor(), f.view->BaseCursor());
        EXPECT_FALSE(f.tool->MouseMoveExclusive(TShiftState(), p.X, p.Y, false));
        EXPECT_TRUE(f.events.empty());
      }
      fillToolExpectPictureIntact(f.view->OwnBitmap(), "clicks off the image");
      // Holds in alpha mode too: a missed click must not even add the channel.
      EXPECT_FALSE(f.view->OwnBitmap()->HasAlphaChannel());
      EXPECT_EQ(f.view->Background(), background);
    }
  }
}

TEST(ViewFillTool, PickerClickHandsTheColourUnderTheMouseToEachChosenTarget) {
  FillToolView f;
  f.tool->SetMode(vxftmColorPicker);
  // A current shape layer away from the clicked point takes the layer colours.
  const int32_t shape = f.view->LayersAddEx(vxlkShape, 45, 2, 10, 10, nullptr, false, false, false, true);
  ASSERT_EQ(f.view->LayersCurrent(), shape);
  TVXLayer* layer = f.view->GetLayer(shape);
  const TColor before = VXMakeColor(1, 2, 3);

  // The brush colour and the rotate background are among the chosen actions, but no check below
  // reads them.
  const TVXColorSelectActions all{vxccBackground, vxccChromaKeyColor, vxccBrushColor, vxccFillColor,
                                  vxccRotateBackground, vxccLayerBorder, vxccLayerFill};
  const TVXColorSelectActions defaults = f.tool->ColorSelectActions();
  EXPECT_EQ(defaults, (TVXColorSelectActions{vxccBackground, vxccFillColor, vxccRotateBackground, vxccLayerBorder,
                                             vxccLayerFill}));
  for (const TVXColorSelectActions actions : {defaults, all, TVXColorSelectActions{vxccChromaKeyColor},
                                              TVXColorSelectActions{}}) {
    // Every target goes back to the same colour in each round, so a blue left by an earlier set of
    // actions cannot pass for a new pick.
    f.view->SetBackground(before);
    f.view->ChromaKeyOptions()->SetKeyColor(before);
    f.tool->SetColorFillValue(before);
    layer->SetBorderColor(before);
    layer->SetFillColor(before);
    f.tool->SetColorSelectActions(actions);
    const TPoint pick = {f.view->OffsetX() + 45, f.view->OffsetY() + 35};  // the blue corner
    const TColor blue = VXMakeColor(10, 120, 240);
    f.events.clear();
    ASSERT_TRUE(f.click(pick.X, pick.Y));
    // Checks both directions: a chosen target must be blue and one not chosen must still have its
    // former colour. The empty set therefore demands that nothing changes, while the click is
    // still reported.
    auto expectSet = [&](TVXColorSelectAction a, TColor now) { EXPECT_EQ(now, actions.Contains(a) ? blue : before) << a; };
    expectSet(vxccBackground, f.view->Background());
    expectSet(vxccChromaKeyColor, f.view->ChromaKeyOptions()->KeyColor());
    expectSet(vxccFillColor, f.tool->ColorFillValue());
    expectSet(vxccLayerBorder, layer->BorderColor());
    expectSet(vxccLayerFill, layer->FillColor());
    ASSERT_EQ(f.events.size(), 1u);
    EXPECT_EQ(f.events[0].event, vxiColorPickerClick);
    EXPECT_EQ(f.events[0].info, blue);
    fillToolExpectPictureIntact(f.view->GetLayer(0)->Bitmap(), "the picker paints nothing");
  }

  // Layer 0 current: its colours are not the picker's to change.
  f.view->SetLayersCurrent(0);
  f.tool->SetColorSelectActions(all);
  TVXLayer* ground = f.view->GetLayer(0);
  ground->SetBorderColor(before);
  ground->SetFillColor(before);
  ASSERT_TRUE(f.click(f.view->OffsetX() + 2, f.view->OffsetY() + 2));
  EXPECT_EQ(ground->BorderColor(), before);
  EXPECT_EQ(ground->FillColor(), before);
  // Shows that the pick did take place, at a white pixel, so the unchanged colours of layer 0 are
  // not just the result of a missed click.
  EXPECT_EQ(f.view->Background(), VXMakeColor(255, 255, 255));

  // Other buttons pick nothing.
  f.view->SetBackground(before);
  f.events.clear();
  // The click still returns true; only the colours and the event list show that nothing was
  // picked.
  EXPECT_TRUE(f.click(f.view->OffsetX() + 2, f.view->OffsetY() + 2, TShiftState(), mbRight));
  EXPECT_EQ(f.view->Background(), before);
  EXPECT_TRUE(f.events.empty());
}

TEST(ViewFillTool, PickerHoverReportsTheColourUnderTheMouseOncePerPosition) {
  FillToolView f;
  f.tool->SetMode(vxftmColorPicker);
  const FillToolViewCase& c = fillToolViewCases()[2];
  applyFillToolViewCase(f, c);
  for (TPoint p : c.clicks) {
    p = TPoint{p.X + f.view->OffsetX(), p.Y + f.view->OffsetY()};
    const TPoint seed = f.bitmapPixelAt(p.X, p.Y);
    f.events.clear();
    ASSERT_TRUE(f.tool->MouseMoveExclusive(TShiftState(), p.X, p.Y, false));
    EXPECT_EQ(f.view->Cursor(), 1798);
    ASSERT_EQ(f.events.size(), 1u);
    EXPECT_EQ(f.events[0].event, vxiColorPickerHover);
    // The event carries a TColor, so the picture's pixel has its red and blue swapped before the
    // comparison.
    EXPECT_EQ(f.events[0].info, VXSwapRedBlue(fillPicturePixel(seed.X, seed.Y)));
    // The same position again reports nothing.
    EXPECT_FALSE(f.tool->MouseMoveExclusive(TShiftState(), p.X, p.Y, false));
    EXPECT_EQ(f.events.size(), 1u);
  }
  // The fills show their own cursor and report nothing while hovering.
  f.tool->SetMode(vxftmColorFill);
  f.events.clear();
  // A position not used before in this test, so the call is not dropped as a repeat.
  ASSERT_TRUE(f.tool->MouseMoveExclusive(TShiftState(), 50, 50, false));
  EXPECT_EQ(f.view->Cursor(), 1799);
  EXPECT_TRUE(f.events.empty());
  // Turning the tool off puts the cursor back and forgets the position.
  f.tool->SetEnabled(false);
  EXPECT_EQ(f.view->Cursor(), f.view->BaseCursor());
  f.tool->SetEnabled(true);
  // The same 50,50 as before is accepted again. Had the position outlived the switching off, this
  // would return false like any repeated move.
  EXPECT_TRUE(f.tool->MouseMoveExclusive(TShiftState(), 50, 50, false));
}

TEST(ViewFillTool, ResetAfterColorSelectReturnsToTheModesBeforeThePicker) {
  FillToolView f;
  f.view->SetMouseInteract(TVXMouseInteractGeneral{miSelect, miMovingScroll});
  f.view->SetMouseInteractLayers(TVXMouseInteractLayers{mlMoveLayers});
  // The pair as the view reconciled it.
  const TVXMouseInteractGeneral general = f.view->MouseInteractGeneral();
  const TVXMouseInteractLayers layers = f.view->MouseInteractLayers();
  // Choosing the picker as mouse mode is what turns the tool on here and sets its mode; the test
  // does neither directly.
  f.view->SetMouseInteract(TVXMouseInteractGeneral{miColorPicker});
  EXPECT_TRUE(f.tool->Enabled());
  EXPECT_EQ(f.tool->Mode(), vxftmColorPicker);
  f.tool->SetResetAfterColorSelect(true);
  ASSERT_TRUE(f.click(f.view->OffsetX() + 2, f.view->OffsetY() + 2));
  // Compared with the values read back earlier, not with the sets passed in, because the view may
  // have adjusted those.
  EXPECT_EQ(f.view->MouseInteractGeneral(), general);
  EXPECT_EQ(f.view->MouseInteractLayers(), layers);
  EXPECT_FALSE(f.tool->Enabled());
}

TEST(ViewFillTool, FillsAnImageLayerUnderTheMouseAndMakesItCurrentButNotOtherLayers) {
  FillToolView f;
  f.tool->SetColorFillValue(VXMakeColor(0, 255, 0));
  const int32_t image = testing::addImage(f.view, 8, 6, 30, 2, VXMakeRGB(9, 9, 9));
  const int32_t shape = f.view->LayersAddEx(vxlkShape, 2, 30, 10, 8, nullptr, false, false, false, false);
  // Makes layer 0 current again, so the later check proves that the click itself switched to the
  // image layer.
  f.view->SetLayersCurrent(0);
  f.repaintNow();
  // The image layer: its whole bitmap takes the colour, layer 0 keeps its own.
  ASSERT_TRUE(f.click(f.view->OffsetX() + 33, f.view->OffsetY() + 4));
  EXPECT_EQ(f.view->LayersCurrent(), image);
  TVXBitmap* lb = f.view->GetLayer(image)->Bitmap();
  // The layer was made in a single colour, so the connected area is its whole 8 x 6 bitmap.
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 8; ++x) ASSERT_TRUE(VXSameRGB(lb->GetPixels_vx24RGB(x, y), VXMakeRGB(0, 255, 0)));
  fillToolExpectPictureIntact(f.view->GetLayer(0)->Bitmap(), "layer 0 under the image layer");
  // A shape layer is no target for the fills.
  f.events.clear();
  // The shape covers 5,33 and stops the fill: the click fails rather than falling through to layer
  // 0 beneath.
  EXPECT_FALSE(f.click(f.view->OffsetX() + 5, f.view->OffsetY() + 33));
  EXPECT_TRUE(f.events.empty());
  EXPECT_EQ(f.view->LayersCurrent(), image);
  fillToolExpectPictureIntact(f.view->GetLayer(0)->Bitmap(), "under the shape layer");
  // The picker reads the image under it.
  f.tool->SetMode(vxftmColorPicker);
  f.tool->SetColorSelectActions(TVXColorSelectActions{vxccFillColor});
  ASSERT_TRUE(f.click(f.view->OffsetX() + 5, f.view->OffsetY() + 33));
  // The fill colour was green until now, and 5,33 is white in the picture, so the value must come
  // from layer 0 below the shape.
  EXPECT_EQ(f.tool->ColorFillValue(), VXSwapRedBlue(fillPicturePixel(5, 33)));
  (void)shape;
}

TEST(ViewFillTool, AHandlerThatFreesTheViewEndsTheClick) {
  for (const TVXFillToolMode mode : {vxftmColorFill, vxftmColorPicker}) {
    // On the heap, so that the handler can destroy the fixture, and the view with it, in the
    // middle of the click.
    auto f = std::make_unique<FillToolView>();
    f->tool->SetMode(mode);
    f->tool->SetResetAfterColorSelect(true);
    // Once the handler runs, f is null and this pointer dangles. It serves only to start the
    // click, whose arguments are read beforehand; nothing may go through it afterwards.
    FillToolView* raw = f.get();
    f->view->OnUserInteraction = [&f](TObject*, TVXUserInteractionEvent, int32_t) { f.reset(); };
    EXPECT_TRUE(raw->click(raw->view->OffsetX() + 2, raw->view->OffsetY() + 2));
    // Proves that the handler ran; otherwise a click that reported nothing would pass too.
    EXPECT_TRUE(f == nullptr);
  }
}

TEST(ViewFillTool, TheViewHoldsOneFillToolInItsList) {
  FillToolView f;
  int32_t count = 0;
  for (auto& ui : f.view->UserInteractions())
    if (ui.get() == f.tool) ++count;
  EXPECT_EQ(count, 1);
  // A view without an owner also has the tool from the start, but switched off; the fixture
  // enables it explicitly.
  TVarnexaView bare(nullptr);
  EXPECT_FALSE(bare.FillTool()->Enabled());
  // Without it the accessor raises the list's index error.
  bare.UserInteractions().clear();
  EXPECT_THROW(bare.FillTool(), EListError);
}

}  // namespace
}  // namespace varnexa
