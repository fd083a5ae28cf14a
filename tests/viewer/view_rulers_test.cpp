// The view's rulers: their places and the image area they leave, ticks in
// the window at several zooms and scroll positions (worked out from where
// the image's columns land on screen), grips dragged through the view's
// mouse messages without reaching the image tools, the cursor grips, units,
// snapping and bounds, arrow keys and the band's corner.

#include <gtest/gtest.h>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/definitions.h"
#include "foundation/vxsettings.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/colors.h"
#include "platform/gui/window.h"
#include "platform/widgets/dialog_controls.h"
#include "tests/viewer/view_test_support.h"
#include "viewer/ruler_engine.h"
#include "viewer/view_rulers.h"

namespace varnexa {
namespace {

using testing::ViewOnForm;
using testing::clientPointParam;

TColor viewRulerRgb(TRGB c) { return TColor(c.r | (c.g << 8) | (c.b << 16)); }

TRulerDirs bothRulers() {
  TRulerDirs d;
  d.Include(rdHorizontal);
  d.Include(rdVertical);
  return d;
}

// A 300 x 200 view without border or scroll bars showing a 400 x 300
// pattern (larger than the image area), with both rulers.
struct RulerView : ViewOnForm {
  explicit RulerView(int32_t ImageWidth = 400, int32_t ImageHeight = 300) : ViewOnForm(300, 200) {
    view->SetBorderStyle(bsNone);
    view->SetScrollBars(ssNone);
    setPattern(ImageWidth, ImageHeight);
    view->SetShowRulers(bothRulers());
    show();
  }
  TVXViewRulerParams* rp() { return view->RulerParams(); }
  void press(int32_t x, int32_t y) { view->Perform(WM_LBUTTONDOWN, MK_LBUTTON, clientPointParam(x, y)); }
  void move(int32_t x, int32_t y, WPARAM keys = MK_LBUTTON) {
    view->Perform(WM_MOUSEMOVE, keys, clientPointParam(x, y));
  }
  void release(int32_t x, int32_t y) { view->Perform(WM_LBUTTONUP, 0, clientPointParam(x, y)); }
};

// A new font on the form reaches the rulers' labels at once.
TEST(ViewRulers, TheParentsNewFontRedrawsTheLabels) {
  RulerView f;
  f.repaintNow();
  const auto darkInBand = [&] {
    int32_t dark = 0;
    for (int32_t y = 0; y < f.view->RulerAreaTop(); ++y)
      for (int32_t x = f.view->RulerAreaLeft(); x < 300; ++x) {
        const TRGB p = f.windowPixel(x, y);
        if (p.r + p.g + p.b < 200) ++dark;
      }
    return dark;
  };
  const int32_t before = darkInBand();
  f.form->Font()->SetSize(f.form->Font()->Size() * 2);
  f.repaintNow();
  EXPECT_GT(darkInBand(), before);
}

TEST(ViewRulers, AreasRectanglesAndTheImageArea) {
  RulerView f;
  auto* v = f.view;
  ASSERT_EQ(v->GetClientWidth(), 300);
  ASSERT_EQ(v->GetClientHeight(), 200);
  EXPECT_EQ(v->RulerAreaLeft(), 40);
  EXPECT_EQ(v->RulerAreaTop(), 40);
  EXPECT_EQ(v->RulerAreaRight(), 0);
  EXPECT_EQ(v->RulerAreaBottom(), 0);
  EXPECT_EQ(f.rp()->HorzRulerRect(), (TRect{40, 0, 300, 40}));
  EXPECT_EQ(f.rp()->VertRulerRect(), (TRect{0, 40, 40, 200}));
  // The image area starts at (40, 40) and is the client area less the rulers.
  EXPECT_EQ(v->OffsetX(), 40);
  EXPECT_EQ(v->OffsetY(), 40);
  EXPECT_EQ(v->ExtentX(), 260);
  EXPECT_EQ(v->ExtentY(), 160);
  EXPECT_EQ(f.rp()->HorzRuler()->Bitmap()->Width(), 260);
  EXPECT_EQ(f.rp()->HorzRuler()->Bitmap()->Height(), 40);
  EXPECT_EQ(f.rp()->VertRuler()->Bitmap()->Width(), 40);
  EXPECT_EQ(f.rp()->VertRuler()->Bitmap()->Height(), 160);
  EXPECT_EQ(f.view->XScr2Bmp(40), 0);

  f.rp()->SetVertPos(gdRight);
  EXPECT_EQ(f.rp()->HorzRulerRect(), (TRect{0, 0, 260, 40}));
  EXPECT_EQ(v->RulerAreaRight(), 40);
  EXPECT_EQ(v->RulerAreaLeft(), 0);
  EXPECT_EQ(v->OffsetX(), 0);
  f.rp()->SetHorzPos(gdDown);
  EXPECT_EQ(f.rp()->VertRulerRect(), (TRect{260, 0, 300, 160}));
  EXPECT_EQ(v->RulerAreaBottom(), 40);
  EXPECT_EQ(f.rp()->HorzRulerRect(), (TRect{0, 160, 260, 200}));
  f.rp()->SetHorzHeight(30);
  EXPECT_EQ(v->RulerAreaBottom(), 30);
  EXPECT_EQ(v->ExtentY(), 170);

  TRulerDirs horizontalOnly;
  horizontalOnly.Include(rdHorizontal);
  v->SetShowRulers(horizontalOnly);
  EXPECT_EQ(f.rp()->VertRulerRect(), (TRect{0, 0, -1, -1}));
  EXPECT_EQ(v->RulerAreaRight(), 0);
  EXPECT_EQ(f.rp()->HorzRulerRect(), (TRect{0, 170, 300, 200}));
  v->SetShowRulers(TRulerDirs());
  EXPECT_EQ(f.rp()->HorzRulerRect(), (TRect{0, 0, -1, -1}));
  EXPECT_EQ(v->RulerAreaBottom(), 0);
  EXPECT_EQ(v->ExtentX(), 300);
  EXPECT_EQ(v->ExtentY(), 200);
}

// The thickness follows the view's resolution with automatic scaling.
class ViewAt144Ppi : public TVarnexaView {
public:
  using TVarnexaView::TVarnexaView;
  int32_t CurrentPPI() const override { return 144; }
};

TEST(ViewRulers, ThicknessScalesWithTheResolution) {
  ASSERT_EQ(VXGetGlobalSettings()->AutoScale, vxdsEnabled);
  Application()->Initialize();
  TForm form(nullptr);
  auto* v = new ViewAt144Ppi(&form);
  v->SetParent(&form);
  v->SetBounds(0, 0, 300, 200);
  v->HandleNeeded();
  v->SetShowRulers(bothRulers());
  EXPECT_EQ(v->RulerAreaTop(), 60);
  EXPECT_EQ(v->RulerAreaLeft(), 60);
  v->RulerParams()->SetVertWidth(33);
  EXPECT_EQ(v->RulerAreaLeft(), 50) << "Round(33 x 1.5), halves to even";
}

TEST(ViewRulers, OnlyAViewCanOwnThem) {
  Application()->Initialize();
  TForm form(nullptr);
  try {
    TVXViewRulerParams params(&form);
    FAIL() << "no exception";
  } catch (const EVXException& e) {
    EXPECT_STREQ(e.what(), "Only TVarnexaView supported");
  }
}

// The ticks of the horizontal ruler in the window: the tick of image
// column t sits where that column starts on screen, OffsetX - ViewX +
// round(zoom x t); labelled ticks run from the band's edge (row 24 of a
// band of 25) up to row 15, minor ones to row 21, so row 17 holds labelled
// ticks only. Ticks beyond the image are grey.
TEST(ViewRulers, TicksFollowZoomAndScroll) {
  RulerView f;
  f.view->SetOnRulerGetText([](TObject*, TRulerDir, double, std::string& Text) { Text.clear(); });
  TVXRuler* h = f.rp()->HorzRuler();
  ASSERT_EQ(h->GetRulerBandSize(), 25);
  const TColor ink = ColorToRGB(h->Font()->Color());
  const TColor grey = ColorToRGB(clGrayText);
  const TColor band = ColorToRGB(clBtnShadow);
  struct Case {
    double zoom;
    int32_t viewX;
  };
  for (const Case c : {Case{100, 0}, Case{100, 37}, Case{200, 0}, Case{200, 333}, Case{50, 0}, Case{150, 21}}) {
    SCOPED_TRACE(::testing::Message() << "zoom " << c.zoom << " viewx " << c.viewX);
    f.view->SetZoom(c.zoom);
    f.view->SetViewX(c.viewX);
    f.repaintNow();
    const double z = c.zoom / 100;
    double lf = 40;
    while (30 > std::max(1.0, std::nearbyint(z * lf))) lf *= 2;
    const int32_t left = f.view->OffsetX() - f.view->ViewX();
    std::vector<TColor> expected(300, band);
    for (int32_t k = -20; k < 60; ++k) {
      const double t = k * lf;
      const int64_t x = left + int64_t(std::nearbyint(z * t));
      if (x > 40 && x < 300) expected[size_t(x)] = t >= 0 && t <= 400 ? ink : grey;
    }
    for (int32_t x = 41; x < 300; ++x) EXPECT_EQ(viewRulerRgb(f.windowPixel(x, 17)), expected[size_t(x)]) << x;
  }
}

TEST(ViewRulers, CornerAndBandsArePainted) {
  RulerView f;
  f.repaintNow();
  EXPECT_EQ(viewRulerRgb(f.windowPixel(5, 5)), ColorToRGB(clBtnShadow)) << "the corner's scale fill";
  EXPECT_EQ(viewRulerRgb(f.windowPixel(32, 32)), ColorToRGB(clBtnFace)) << "the corner beyond both bands";
  EXPECT_EQ(viewRulerRgb(f.windowPixel(150, 20)), ColorToRGB(clBtnShadow)) << "the horizontal band";
  EXPECT_EQ(viewRulerRgb(f.windowPixel(150, 32)), ColorToRGB(clBtnFace)) << "its grip area";
  EXPECT_EQ(viewRulerRgb(f.windowPixel(150, 39)), ColorToRGB(clBtnShadow)) << "its border";
  EXPECT_EQ(viewRulerRgb(f.windowPixel(32, 120)), ColorToRGB(clBtnFace)) << "the vertical grip area";
  EXPECT_EQ(viewRulerRgb(f.windowPixel(100, 100)), viewRulerRgb(testing::patternPixel(60, 60))) << "the image";
}

// The ruler guides: lines over the image at the rulers' label positions.
TEST(ViewRulers, RulerGuidesFollowTheLabels) {
  RulerView f;
  f.repaintNow();
  const TColor plain = viewRulerRgb(testing::patternPixel(40, 60));
  EXPECT_EQ(viewRulerRgb(f.windowPixel(80, 100)), plain);
  f.view->SetDisplayGridKind(vxdgRulerGuides);
  f.repaintNow();
  EXPECT_NE(viewRulerRgb(f.windowPixel(80, 100)), plain) << "the line of label 40";
  EXPECT_EQ(viewRulerRgb(f.windowPixel(81, 100)), viewRulerRgb(testing::patternPixel(41, 60)));
  EXPECT_NE(viewRulerRgb(f.windowPixel(150, 120)), viewRulerRgb(testing::patternPixel(110, 80)))
      << "the line of the vertical ruler's label 80";
}

// A press on a ruler reaches neither the tools nor the selection; a grip
// dragged through the view's messages moves and reports in the caller's
// numbering.
TEST(ViewRulers, GripDragThroughTheViewsMessages) {
  RulerView f;
  TVXMouseInteractGeneral select;
  select.Include(miSelect);
  f.view->SetMouseInteract(select);
  f.rp()->SetHorzGripsCount(1);
  f.rp()->SetHorzGripsPos(0, 50);
  EXPECT_EQ(f.rp()->HorzGripsPos(0), 50);
  std::vector<std::pair<int32_t, double>> moves;
  f.view->SetOnRulerGripPosChange([&](TObject*, TRulerDir Dir, int32_t Grip, double Pos) {
    EXPECT_EQ(Dir, rdHorizontal);
    moves.push_back({Grip, Pos});
  });
  // The grip of bitmap column 50 is at client x 90.
  f.press(90, 33);
  EXPECT_EQ(f.rp()->HorzRuler()->ClickedGrip(), 1);
  f.move(120, 33);
  EXPECT_EQ(f.rp()->HorzGripsPos(0), 80);
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves.back(), (std::pair<int32_t, double>{0, 80}));
  f.move(150, 120);
  EXPECT_EQ(f.rp()->HorzGripsPos(0), 110) << "the drag goes on over the image";
  f.release(150, 120);
  EXPECT_EQ(f.rp()->HorzRuler()->ClickedGrip(), -1);
  EXPECT_FALSE(f.view->Selected()) << "the image tools never saw the drag";
  // Dragged past the ruler's end, the grip scrolls the view one step
  // (ScrollRate / DotPerUnit pixels, rounded up) per move and sits at the
  // far edge: (260 + 110 - 1 - 110) + the new ViewPos 1 + 1.
  f.rp()->SetGripsPosBase(vxrbRuler);
  f.press(150, 33);
  f.move(305, 33);
  EXPECT_EQ(f.view->ViewX(), 1);
  EXPECT_EQ(f.rp()->HorzGripsPos(0), 261);
  f.move(310, 33);
  EXPECT_EQ(f.view->ViewX(), 2);
  EXPECT_EQ(f.rp()->HorzGripsPos(0), 262);
  f.release(310, 33);
  f.rp()->SetGripsPosBase(vxrbBitmap);
  // A drag on the band selects nothing either; the same drag over the
  // image does.
  f.press(100, 10);
  f.move(200, 10);
  f.release(200, 10);
  EXPECT_FALSE(f.view->Selected());
  f.press(100, 80);
  f.move(150, 120);
  f.move(200, 150);
  f.release(200, 150);
  EXPECT_TRUE(f.view->Selected());
}

TEST(ViewRulers, MouseRoutingAndCursorGrips) {
  RulerView f;
  TVXViewRulerParams* rp = f.rp();
  rp->HorzRuler()->SetSelectedGrip(1);
  EXPECT_FALSE(rp->HandleMouseDown(mbLeft, TShiftState(), 150, 100));
  EXPECT_EQ(rp->HorzRuler()->SelectedGrip(), -1);
  EXPECT_TRUE(rp->HandleMouseDown(mbLeft, TShiftState(), 150, 10));
  EXPECT_FALSE(rp->HandleMouseUp(mbLeft, TShiftState(), 150, 10)) << "no grip is dragged";
  // Over the image both cursor grips follow the mouse; over a ruler they stay.
  f.move(150, 120, 0);
  EXPECT_EQ(rp->HorzRuler()->GripsPos(0), 110);
  EXPECT_EQ(rp->VertRuler()->GripsPos(0), 80);
  f.move(170, 10, 0);
  EXPECT_EQ(rp->HorzRuler()->GripsPos(0), 110);
  EXPECT_EQ(rp->VertRuler()->GripsPos(0), 80);
  // The values follow the view's scroll position.
  f.view->SetViewX(140);
  f.move(299, 120, 0);
  EXPECT_EQ(rp->HorzRuler()->GripsPos(0), 399);
  rp->SetCursorGripKind(gkNone);
  f.move(200, 120, 0);
  EXPECT_EQ(rp->HorzRuler()->GripsPos(0), 399) << "no cursor grips with gkNone";
}

TEST(ViewRulers, GripCountsSnappingAndBounds) {
  RulerView f;
  TVXViewRulerParams* rp = f.rp();
  rp->SetHorzGripsCount(0);
  EXPECT_EQ(rp->HorzRuler()->GripsCount(), 1);
  rp->SetHorzGripsCount(3);
  EXPECT_EQ(rp->HorzRuler()->GripsCount(), 4);
  EXPECT_EQ(rp->HorzGripsCount(), 3);
  rp->SetGripsPosBase(vxrbRuler);
  rp->SetSnapGrips(vxsnSnapToWholeNumber);
  struct Case {
    double in, out;
  };
  for (const Case c : {Case{12.6, 13}, Case{-5, 0}, Case{1000, 400}, Case{399.4, 399}}) {
    rp->SetHorzGripsPos(0, c.in);
    EXPECT_EQ(rp->HorzGripsPos(0), c.out) << c.in;
  }
  rp->SetSnapGrips(vxsnSnapToLabel);
  rp->SetHorzGripsPos(1, 61);
  EXPECT_EQ(rp->HorzGripsPos(1), 80);
  rp->SetSnapGrips(vxsnSnapToTick);
  rp->SetVertGripsCount(1);
  rp->SetVertGripsPos(0, 64);
  EXPECT_EQ(rp->VertGripsPos(0), 60);
  rp->SetConstrainGrips(false);
  rp->SetSnapGrips(vxsnNone);
  rp->SetHorzGripsPos(0, -5);
  EXPECT_EQ(rp->HorzGripsPos(0), -5);
  // Turning constraints on brings grips in, and leaves the parked cursor
  // grip parked.
  rp->SetConstrainGrips(true);
  EXPECT_EQ(rp->HorzGripsPos(0), 0);
  EXPECT_EQ(rp->HorzRuler()->GripsPos(0), -10000);
}

TEST(ViewRulers, UnitsRescaleAndGripsKeepTheirPlace) {
  RulerView f;
  TVXViewRulerParams* rp = f.rp();
  f.view->SetDPI(254, 254);
  f.view->Update();
  rp->SetGripsPosBase(vxrbScreen);
  rp->SetHorzGripsCount(1);
  rp->SetHorzGripsPos(0, 140);
  rp->SetUnits(vxuMillimeters);
  EXPECT_DOUBLE_EQ(rp->HorzRuler()->DotPerUnit(), 10);
  EXPECT_DOUBLE_EQ(rp->VertRuler()->DotPerUnit(), 10);
  EXPECT_EQ(rp->LabelFrequency(), 2.5);
  EXPECT_EQ(rp->Frequency(), 0.5);
  EXPECT_EQ(rp->HorzGripsPos(0), 140) << "same place on screen";
  rp->SetGripsPosBase(vxrbRuler);
  EXPECT_DOUBLE_EQ(rp->HorzGripsPos(0), 10.0) << "100 pixels right of the image's left edge are 10 mm";
  f.view->SetZoom(200);
  EXPECT_DOUBLE_EQ(rp->HorzRuler()->DotPerUnit(), 20);
  rp->SetUnits(vxuInches);
  EXPECT_EQ(rp->LabelFrequency(), 0.25);
  EXPECT_EQ(rp->Frequency(), 0.03125);
  rp->SetUnits(vxuPixels);
  EXPECT_EQ(rp->LabelFrequency(), 100);
  EXPECT_EQ(rp->Frequency(), 10);
  // Without a resolution the rulers measure pixels whatever the unit.
  rp->SetUnits(vxuCentimeters);
  f.view->SetDPI(0, 0);
  f.view->Update();
  EXPECT_EQ(rp->Units(), vxuPixels);
  EXPECT_DOUBLE_EQ(rp->HorzRuler()->DotPerUnit(), 2);
}

TEST(ViewRulers, ArrowKeysMoveTheSelectedUserGrip) {
  RulerView f;
  TVXViewRulerParams* rp = f.rp();
  rp->SetGripsPosBase(vxrbRuler);
  rp->SetHorzGripsCount(1);
  rp->SetHorzGripsPos(0, 100);
  TVXRuler* h = rp->HorzRuler();
  h->SetSelectedGrip(-1);
  f.view->Perform(CM_WANTSPECIALKEY, VK_RIGHT, 0);
  EXPECT_EQ(rp->HorzGripsPos(0), 100) << "no grip selected";
  h->SetSelectedGrip(0);
  f.view->Perform(CM_WANTSPECIALKEY, VK_RIGHT, 0);
  EXPECT_EQ(rp->HorzGripsPos(0), 100) << "the cursor grip is never moved by keys";
  h->SetSelectedGrip(1);
  f.view->Perform(CM_WANTSPECIALKEY, VK_RIGHT, 0);
  EXPECT_EQ(rp->HorzGripsPos(0), 110);
  f.view->Perform(CM_WANTSPECIALKEY, VK_LEFT, 0);
  EXPECT_EQ(rp->HorzGripsPos(0), 100);
  // A real key press asks the view once and moves the grip one step.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  QApplication::sendEvent(static_cast<QWidget*>(detail::controlWidget(f.view)), &press);
  EXPECT_EQ(rp->HorzGripsPos(0), 110);
  f.view->Perform(CM_WANTSPECIALKEY, VK_LEFT, 0);
  TShiftState shift;
  shift.Include(ssShift);
  rp->HandleSpecialKey(VK_RIGHT, shift);
  EXPECT_EQ(rp->HorzGripsPos(0), 140) << "Shift moves by the label distance";
  // Moving past the view's right edge scrolls the grip into view.
  rp->SetHorzGripsPos(0, 395);
  rp->HandleSpecialKey(VK_RIGHT, shift);
  EXPECT_EQ(rp->HorzGripsPos(0), 400) << "stops at the high bound";
  EXPECT_EQ(f.view->ViewX(), 400 - 260);
  rp->HandleSpecialKey(VK_UP, shift);
  EXPECT_EQ(rp->HorzGripsPos(0), 400) << "up and down act on the vertical ruler";
}

// With the horizontal ruler inverted and the vertical one on the right,
// positions written in bitmap pixels read back the same.
TEST(ViewRulers, InvertedRulersRoundTripBitmapPositions) {
  RulerView f;
  TVXViewRulerParams* rp = f.rp();
  rp->SetVertPos(gdRight);
  rp->SetHorzInverted(true);
  rp->SetVertInverted(true);
  f.view->Update();
  rp->SetHorzGripsCount(1);
  rp->SetVertGripsCount(1);
  for (double v : {0.0, 17.0, 123.0, 259.0}) {
    rp->SetHorzGripsPos(0, v);
    EXPECT_EQ(rp->HorzGripsPos(0), v);
  }
  for (double v : {0.0, 9.0, 61.0, 159.0}) {
    rp->SetVertGripsPos(0, v);
    EXPECT_EQ(rp->VertGripsPos(0), v);
  }
}

}  // namespace
}  // namespace varnexa
