// The ruler engine and the ruler control on a form: tick and label
// positions worked out from the drawing rules at several scales, offsets and
// resolutions and checked in the ruler's bitmap, the grip shapes and hit
// tests, grips dragged and clicked through the control's mouse messages, the
// grip limits, label texts, the control's uncovered strip and its repaint.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/vxsettings.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/colors.h"
#include "platform/gui/gdi.h"
#include "platform/gui/window.h"
#include "platform/widgets/application.h"
#include "platform/widgets/forms.h"
#include "tests/support/event_loop.h"
#include "tests/viewer/view_test_support.h"
#include "viewer/ruler_box.h"
#include "viewer/ruler_engine.h"

namespace varnexa {
namespace {

using testing::clientPointParam;

// The colour of one pixel of the ruler's bitmap (24-bit rows, blue first).
TColor rulerBitmapPixel(TBitmap* Bitmap, int32_t x, int32_t y) {
  const auto* row = static_cast<const uint8_t*>(Bitmap->ScanLine(y));
  return TColor(row[x * 3 + 2] | (row[x * 3 + 1] << 8) | (row[x * 3] << 16));
}

// A ruler control whose screen has the given resolution.
class RulerBoxAtPpi : public TRulerBox {
public:
  RulerBoxAtPpi(TComponent* Owner, int32_t Ppi) : TRulerBox(Owner), fPpi(Ppi) {}
  int32_t CurrentPPI() const override { return fPpi; }

private:
  int32_t fPpi;
};

// A ruler control on a shown form; labels are left out unless a test wants
// them (an empty text draws nothing), so the tick rows hold ticks alone.
struct RulerBoxOnForm {
  explicit RulerBoxOnForm(int32_t Ppi = 0) : form(std::make_unique<TForm>(nullptr)) {
    Application()->Initialize();
    form->SetBounds(0, 0, 400, 120);
    box = Ppi > 0 ? new RulerBoxAtPpi(form.get(), Ppi) : new TRulerBox(form.get());
    box->SetParent(form.get());
    box->SetBounds(0, 0, 300, 40);
    ruler()->OnRulerGetText = [](TObject*, TRulerDir, double, std::string& Text) { Text.clear(); };
    box->Update();
    form->Show();
    testing::processPending();
  }
  ~RulerBoxOnForm() { form.reset(); }
  TVXRuler* ruler() { return box->RulerEngine(); }
  TBitmap* bitmap() { return ruler()->Bitmap(); }
  TColor pixel(int32_t x, int32_t y) { return rulerBitmapPixel(bitmap(), x, y); }
  void press(int32_t x, int32_t y, WPARAM keys = 0) {
    box->Perform(WM_LBUTTONDOWN, keys | MK_LBUTTON, clientPointParam(x, y));
  }
  void move(int32_t x, int32_t y) { box->Perform(WM_MOUSEMOVE, MK_LBUTTON, clientPointParam(x, y)); }
  void release(int32_t x, int32_t y) { box->Perform(WM_LBUTTONUP, 0, clientPointParam(x, y)); }
  TColor windowPixel(int32_t x, int32_t y) {
    HDC dc = GetDC(box->Handle());
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(box->Handle(), dc);
    return TColor(c);
  }
  void repaintNow() {
    box->Invalidate();
    UpdateWindow(box->Handle());
    testing::processPending();
  }

  std::unique_ptr<TForm> form;
  TRulerBox* box = nullptr;  // owned by the form
};

// The pixels along a horizontal ruler of Width pixels where the ticks of
// step Step (units) land, worked out from the rules alone: the multiples of
// Step from the first one at or below ViewPos (truncated toward zero),
// placed at Round(Dpu * (t - ViewPos)), halves to even.
std::set<int32_t> expectedTickColumns(double ViewPos, double Dpu, double Step, int32_t Width) {
  std::set<int32_t> columns;
  const double first = std::trunc(ViewPos / Step) * Step;
  const int64_t n = int64_t(std::trunc(Width / Dpu / Step)) + 1;
  for (int64_t i = 0; i <= n; ++i) {
    const double t = first + double(i) * Step;
    const double x = Dpu * (t - ViewPos);
    const double r = std::nearbyint(x);  // the default mode rounds halves to even
    if (r >= 0 && r < Width) columns.insert(int32_t(r));
  }
  return columns;
}

// The label step after the minimum-spacing rule: doubled while the label
// distance in pixels (at least 1) stays below Spacing.
double expectedLabelStep(double Dpu, double LabelFreq, int32_t Spacing) {
  double lf = LabelFreq;
  while (Spacing > std::max<double>(1, std::nearbyint(Dpu * lf))) lf *= 2;
  return lf;
}

TEST(RulerBox, NewControlIsA300By40HorizontalRulerWithOneTriangleGrip) {
  RulerBoxOnForm f;
  EXPECT_EQ(f.box->Width(), 300);
  EXPECT_EQ(f.box->Height(), 40);
  EXPECT_EQ(f.bitmap()->Width(), 300);
  EXPECT_EQ(f.bitmap()->Height(), 40);
  EXPECT_EQ(f.box->RulerDir(), rdHorizontal);
  EXPECT_EQ(f.box->GripsCount(), 1);
  EXPECT_EQ(f.box->GripsKind(0), gkTriangle);
  EXPECT_EQ(f.box->GripsPos(0), 0);
  EXPECT_EQ(f.box->LabelFreq(), 40);
  EXPECT_EQ(f.box->Frequency(), 10);
  EXPECT_EQ(f.box->DotPerUnit(), 1);
  EXPECT_FALSE(f.ruler()->ParentFont());
  EXPECT_FALSE(f.box->StoreDotPerUnit());
  EXPECT_FALSE(f.box->StoreFrequency());
  EXPECT_FALSE(f.box->StoreLabelFreq());
  // The band of a control's horizontal ruler: 1.5 font heights plus 3.
  const int32_t band = int32_t(std::trunc(std::abs(f.ruler()->Font()->Height()) * 1.5)) + 3;
  EXPECT_EQ(f.ruler()->GetRulerBandSize(), band);

  // Labels every 40 units: the label texts asked for are the multiples of
  // 40 from 0 to past the end.
  std::vector<double> labelled;
  f.ruler()->OnRulerGetText = [&](TObject* Sender, TRulerDir Dir, double Value, std::string& Text) {
    EXPECT_EQ(Sender, f.box);
    EXPECT_EQ(Dir, rdHorizontal);
    labelled.push_back(Value);
    Text.clear();
  };
  f.box->Update();
  ASSERT_EQ(labelled.size(), 9u);
  for (size_t i = 0; i < labelled.size(); ++i) EXPECT_EQ(labelled[i], 40.0 * double(i));
  f.box->SetLabelFreq(40.0004);
  EXPECT_FALSE(f.box->StoreLabelFreq()) << "compared in thousandths";
  f.box->SetLabelFreq(40.002);
  EXPECT_TRUE(f.box->StoreLabelFreq());
}

// Labelled ticks reach half the band, minor ones a quarter; row band - 3
// holds labelled ticks only (a minor tick of a band of 19 covers the two
// rows above the band's edge).
TEST(RulerEngine, TicksLandWhereTheRulesPutThemAtSeveralScales) {
  struct Case {
    double dpu, viewPos, labelFreq, freq;
    int32_t spacing;
  };
  const Case cases[] = {
      {1.0, 0, 40, 10, 30},     {0.5, 0, 40, 10, 30},  {2.0, 0, 40, 10, 30},  {1.5, 0, 40, 10, 30},
      {1.25, 17.3, 40, 10, 30}, {3.0, -25, 25, 5, 0},  {0.2, 1000, 40, 10, 30}, {0.75, -3.5, 10, 2, 12},
  };
  RulerBoxOnForm f;
  const int32_t band = f.ruler()->GetRulerBandSize();
  ASSERT_GE(band, 16);
  const TColor ink = ColorToRGB(f.ruler()->Font()->Color());
  const TColor paper = ColorToRGB(f.ruler()->RulerColor());
  ASSERT_NE(ink, paper);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "dpu " << c.dpu << " viewpos " << c.viewPos);
    f.ruler()->LockUpdate();
    f.box->SetDotPerUnit(c.dpu);
    f.box->SetViewPos(c.viewPos);
    f.box->SetLabelFreq(c.labelFreq);
    f.box->SetFrequency(c.freq);
    f.box->SetMinLabelSpacing(c.spacing);
    // Every tick in range, so the colour does not change with the value.
    f.ruler()->SetDisplayNegativeValues(vxnvAlways);
    f.box->UnlockUpdate();
    const double lf = expectedLabelStep(c.dpu, c.labelFreq, c.spacing);
    const double tf = c.freq * (lf / c.labelFreq);
    const std::set<int32_t> labels = expectedTickColumns(c.viewPos, c.dpu, lf, 300);
    const std::set<int32_t> minors = expectedTickColumns(c.viewPos, c.dpu, tf, 300);
    for (int32_t x = 0; x < 300; ++x) {
      EXPECT_EQ(f.pixel(x, band - 3), labels.count(x) ? ink : paper) << "labelled row, x " << x;
      const bool any = labels.count(x) || minors.count(x);
      EXPECT_EQ(f.pixel(x, band - 1), any ? ink : paper) << "edge row, x " << x;
    }
  }
}

// The doubling rule: 40 units at 0.5 pixels per unit are 20 pixels, below
// 30, so labels go every 80 units (40 pixels) and ticks every 20.
TEST(RulerEngine, MinimumLabelSpacingDoublesBothSteps) {
  RulerBoxOnForm f;
  std::vector<double> labelled;
  f.ruler()->OnRulerGetText = [&](TObject*, TRulerDir, double Value, std::string& Text) {
    labelled.push_back(Value);
    Text.clear();
  };
  f.box->SetDotPerUnit(0.5);
  labelled.clear();
  f.box->Update();
  ASSERT_GE(labelled.size(), 3u);
  EXPECT_EQ(labelled[0], 0);
  EXPECT_EQ(labelled[1], 80);
  EXPECT_EQ(labelled[2], 160);
  const int32_t band = f.ruler()->GetRulerBandSize();
  const TColor ink = ColorToRGB(f.ruler()->Font()->Color());
  EXPECT_EQ(f.pixel(40, band - 1), ink);
  EXPECT_EQ(f.pixel(10, band - 1), ink) << "a tick every 20 units";
  EXPECT_NE(f.pixel(5, band - 1), ink) << "no tick at 10 units any more";
}

// At 144 pixels per inch the stored scale is the written one divided by
// 1.5, and the minimum label spacing grows by 1.5 with the settings'
// automatic scaling.
TEST(RulerEngine, DotPerUnitAndSpacingFollowTheControlsResolution) {
  ASSERT_EQ(VXGetGlobalSettings()->AutoScale, vxdsEnabled);
  RulerBoxOnForm f(144);
  EXPECT_DOUBLE_EQ(f.box->DotPerUnit(), 1.5) << "the stored 1.0 read at 144 DPI";
  f.box->SetDotPerUnit(2);
  EXPECT_DOUBLE_EQ(f.box->DotPerUnit(), 2);
  std::vector<double> labelled;
  f.ruler()->OnRulerGetText = [&](TObject*, TRulerDir, double Value, std::string& Text) {
    labelled.push_back(Value);
    Text.clear();
  };
  // 40 units at 1.0 pixel per unit is 40 pixels: enough for 30 at 96 DPI,
  // not for 45 at 144 DPI, so the labels double.
  f.box->SetDotPerUnit(1.0);
  labelled.clear();
  f.box->Update();
  ASSERT_GE(labelled.size(), 2u);
  EXPECT_EQ(labelled[1], 80);
  RulerBoxOnForm plain;
  plain.ruler()->OnRulerGetText = f.ruler()->OnRulerGetText;
  labelled.clear();
  plain.box->Update();
  ASSERT_GE(labelled.size(), 2u);
  EXPECT_EQ(labelled[1], 40);
  // The band's ticks at 144 DPI: the default stored scale shows 1.5
  // pixels per unit.
  RulerBoxOnForm hi(144);
  const int32_t band = hi.ruler()->GetRulerBandSize();
  const TColor ink = ColorToRGB(hi.ruler()->Font()->Color());
  const std::set<int32_t> ticks = expectedTickColumns(0, 1.5, 10, 300);
  for (int32_t x = 1; x < 300; ++x) EXPECT_EQ(hi.pixel(x, band - 1) == ink, ticks.count(x) == 1) << x;
}

// Settings that leave no sensible ticks draw the band without them, at
// once: no endless doubling of a zero label step, no pass of countless
// ticks.
TEST(RulerEngine, AbsurdSettingsNeitherHangNorCrash) {
  RulerBoxOnForm f;
  const int32_t band = f.ruler()->GetRulerBandSize();
  const TColor paper = ColorToRGB(f.ruler()->RulerColor());
  struct Case {
    double dpu, labelFreq, freq;
  };
  for (const Case c : {Case{0, 40, 10}, Case{1, 0, 0}, Case{1, -40, -10}, Case{1, 40, 1e-9}, Case{1e-300, 40, 10},
                       Case{1, std::nan(""), 10}}) {
    f.ruler()->LockUpdate();
    f.box->SetDotPerUnit(c.dpu);
    f.box->SetLabelFreq(c.labelFreq);
    f.box->SetFrequency(c.freq);
    f.box->UnlockUpdate();
    EXPECT_EQ(f.pixel(150, 1), paper);
  }
  // A frequency of a billionth: the labels still come, the minor pass
  // (three hundred billion ticks) is left out.
  f.ruler()->LockUpdate();
  f.box->SetDotPerUnit(1);
  f.box->SetLabelFreq(40);
  f.box->SetFrequency(1e-9);
  f.box->UnlockUpdate();
  EXPECT_EQ(f.pixel(0, band - 3), ColorToRGB(f.ruler()->Font()->Color()));
  EXPECT_EQ(f.pixel(5, band - 3), paper);
}

TEST(RulerEngine, LabelTexts) {
  RulerBoxOnForm f;
  f.ruler()->OnRulerGetText = nullptr;
  EXPECT_EQ(f.ruler()->GetLabelText(40), "40");
  EXPECT_EQ(f.ruler()->GetLabelText(2.5), "2.5");
  EXPECT_EQ(f.ruler()->GetLabelText(-0.125), "-0.125");
  f.box->SetLabelPrecision(1);
  EXPECT_EQ(f.ruler()->GetLabelText(2.25), "2.2") << "cut, not rounded";
  f.box->SetHexLabels(true);
  EXPECT_EQ(f.ruler()->GetLabelText(-255), "-FF");
  EXPECT_EQ(f.ruler()->GetLabelText(0), "0");
  EXPECT_EQ(f.ruler()->GetLabelText(4096.9), "1000");
  EXPECT_EQ(f.ruler()->GetLabelText(1e30), "FFFFFFFFFFFFFFFF");
  f.ruler()->OnRulerGetText = [](TObject*, TRulerDir, double Value, std::string& Text) {
    Text = "v" + Text + (Value < 0 ? "-" : "+");
  };
  EXPECT_EQ(f.ruler()->GetLabelText(16), "v10+");
}

// A label is drawn in the band above its tick, centred on it.
TEST(RulerEngine, LabelsAreDrawnCentredOverTheirTicks) {
  RulerBoxOnForm f;
  f.ruler()->OnRulerGetText = [](TObject*, TRulerDir, double, std::string& Text) { Text = "88"; };
  f.box->Update();
  const TColor ink = ColorToRGB(f.ruler()->Font()->Color());
  TCanvas* c = f.bitmap()->Canvas();
  c->Font()->Assign(f.ruler()->Font());
  const int32_t tw = c->TextWidth("88"), th = c->TextHeight("88");
  auto inkIn = [&](int32_t x1, int32_t x2) {
    int32_t n = 0;
    for (int32_t y = 0; y < th; ++y)
      for (int32_t x = x1; x < x2; ++x) n += f.pixel(x, y) == ink ? 1 : 0;
    return n;
  };
  EXPECT_GT(inkIn(40 - tw / 2, 40 - tw / 2 + tw), 0) << "the label of 40";
  EXPECT_EQ(inkIn(50, 70), 0) << "nothing between the labels";
  EXPECT_EQ(inkIn(1, 40 - tw / 2 - 2), 0) << "the label of 0 would start left of the ruler: not drawn";
}

TEST(RulerEngine, GripShapeHitTestsAndDrawing) {
  RulerBoxOnForm f;
  TVXRuler* r = f.ruler();
  const int32_t band = r->GetRulerBandSize();
  // The triangle from the base at row 40 - 2 to its tip on the band.
  const std::vector<TPoint> tri = r->GetGripPolygon(0);
  ASSERT_EQ(tri.size(), 3u);
  EXPECT_EQ(tri[0], (TPoint{-6, 38}));
  EXPECT_EQ(tri[1], (TPoint{6, 38}));
  EXPECT_EQ(tri[2], (TPoint{0, band}));
  EXPECT_EQ(r->GetGripRect(0), (TRect{-6, band, 7, 39}));
  r->SetGripColorDefault(clRed);
  f.box->SetGripsPos(0, 100);
  EXPECT_EQ(r->GetGripAt(100, 34), 0);
  EXPECT_EQ(r->GetGripAt(100, band - 1), -1);
  EXPECT_EQ(r->GetGripAt(120, 34), -1);
  EXPECT_EQ(f.pixel(100, 34), TColor(0x0000FF));
  EXPECT_EQ(f.pixel(120, 34), ColorToRGB(clBtnFace));
  // The other kinds' points, across the axis from 38 (base) to the band.
  const int32_t a = 38, bt = band, m = (a - bt) / 2 + bt;
  struct KindCase {
    TGripKind kind;
    std::vector<TPoint> pts;
  };
  const KindCase kinds[] = {
      {gkLeftTriangle, {{94, a}, {100, a}, {100, bt}}},
      {gkRightTriangle, {{100, a}, {106, a}, {100, bt}}},
      {gkArrow, {{97, a}, {103, a}, {103, m}, {106, m}, {100, bt}, {94, m}, {97, m}}},
      {gkArrow2, {{94, a}, {106, a}, {106, m}, {100, bt}, {94, m}}},
      {gkLine, {{100, a}, {100, bt}}},
      {gkRod, {{98, a}, {102, a}, {102, bt + 1}, {98, bt + 1}}},
      {gkDiamond, {{100, a}, {106, m}, {100, bt}, {94, m}}},
      {gkCircle, {{94, a}, {106, a}, {106, bt + 2}, {94, bt + 2}}},
      {gkNone, {}},
  };
  for (const KindCase& k : kinds) {
    f.box->SetGripsKind(0, k.kind);
    EXPECT_EQ(r->GetGripPolygon(0), k.pts) << int(k.kind);
  }
  EXPECT_EQ(r->GetGripRect(0), (TRect{0, 0, -1, -1})) << "gkNone";
  EXPECT_EQ(r->GetGripAt(100, 34), -1);
  // A hidden grip is not drawn but still hit.
  f.box->SetGripsKind(0, gkTriangle);
  f.box->SetGripsPos(0, -10000);
  f.box->SetViewPos(-10100);
  EXPECT_EQ(r->GetGripAt(100, 34), 0);
  EXPECT_EQ(f.pixel(100, 34), ColorToRGB(clBtnFace));
  // Without a grip height nothing is hit and the grip area is left alone.
  f.box->SetBackground(clBlue);
  f.box->SetMaxGripHeight(0);
  f.box->SetBackground(clLime);
  EXPECT_EQ(r->GetGripAt(100, 34), -1);
  EXPECT_EQ(f.pixel(200, 34), TColor(0xFF0000)) << "still the blue of before";
}

TEST(RulerEngine, GripLimitsAndTheirEvents) {
  RulerBoxOnForm f;
  std::vector<double> events;
  f.box->SetOnRulerPosChange([&](TObject* Sender, TRulerDir, int32_t Grip, double Pos) {
    EXPECT_EQ(Sender, f.ruler());
    EXPECT_EQ(Grip, 0);
    events.push_back(Pos);
  });
  // Min = Max = 0 (the defaults): never clamped.
  f.box->SetGripsPos(0, 150);
  EXPECT_EQ(f.box->GripsPos(0), 150);
  EXPECT_EQ(events, (std::vector<double>{150}));
  events.clear();
  f.box->SetGripsMax(0, 100);
  EXPECT_EQ(f.box->GripsPos(0), 100) << "the new limit clamps";
  events.clear();
  f.box->SetGripsPos(0, 150);
  EXPECT_EQ(f.box->GripsPos(0), 100);
  EXPECT_EQ(events, (std::vector<double>{100, 100})) << "the clamping write and the outer one";
  // Indexes outside the grips read neutral values and are ignored.
  f.box->SetGripsPos(5, 3);
  EXPECT_EQ(f.box->GripsPos(5), 0);
  EXPECT_EQ(f.box->GripsKind(-1), gkTriangle);
  EXPECT_EQ(f.box->GripsColor(9), clBlack);
  // New grips take the range; ViewMin and ViewMax become every grip's limits.
  f.box->SetViewMax(500);
  EXPECT_EQ(f.box->GripsMax(0), 500);
  f.box->SetGripsCount(3);
  EXPECT_EQ(f.box->GripsMax(2), 500);
  EXPECT_EQ(f.box->GripsMin(2), 0);
  // The view position keeps the visible span within the range.
  f.box->SetViewPos(400);
  EXPECT_EQ(f.box->ViewPos(), 200) << "500 less the 300 units shown";
  f.box->SetViewPos(-20);
  EXPECT_EQ(f.box->ViewPos(), 0);
}

TEST(RulerBox, GripsDragAndClickThroughMouseMessages) {
  RulerBoxOnForm f;
  f.box->SetGripsPos(0, 100);
  std::vector<std::pair<int32_t, double>> moves, clicks;
  std::vector<double> rulerClicks;
  f.box->SetOnRulerPosChange([&](TObject*, TRulerDir, int32_t Grip, double Pos) { moves.push_back({Grip, Pos}); });
  f.box->SetOnRulerGripClick([&](TObject* Sender, TRulerDir, int32_t Grip, double Pos) {
    EXPECT_EQ(Sender, f.box);
    clicks.push_back({Grip, Pos});
  });
  f.box->SetOnRulerClick([&](TObject* Sender, TRulerDir, double Value) {
    EXPECT_EQ(Sender, f.box);
    rulerClicks.push_back(Value);
  });
  int32_t downs = 0;
  f.box->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { ++downs; };
  // A drag 2 pixels right of the grip's centre: the grip keeps that offset.
  f.press(102, 34);
  EXPECT_EQ(downs, 1) << "the control's own event first";
  EXPECT_EQ(f.ruler()->ClickedGrip(), 0);
  EXPECT_EQ(f.ruler()->SelectedGrip(), 0);
  f.move(152, 34);
  EXPECT_EQ(f.box->GripsPos(0), 150);
  f.move(60, 20);
  EXPECT_EQ(f.box->GripsPos(0), 58);
  f.release(60, 20);
  EXPECT_EQ(f.ruler()->ClickedGrip(), -1);
  EXPECT_TRUE(clicks.empty()) << "moved: no click";
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[1], (std::pair<int32_t, double>{0, 58}));
  // Moves without a press move nothing.
  f.box->Perform(WM_MOUSEMOVE, 0, clientPointParam(200, 34));
  EXPECT_EQ(f.box->GripsPos(0), 58);
  // A click on the grip without moving.
  f.press(58, 30);
  f.release(58, 30);
  EXPECT_EQ(clicks, (std::vector<std::pair<int32_t, double>>{{0, 58}}));
  // A click beside the grips reports the value there.
  f.box->SetViewPos(10);
  f.box->SetDotPerUnit(2);
  f.press(200, 30);
  f.release(200, 30);
  EXPECT_EQ(rulerClicks, (std::vector<double>{110}));
  // A double click on a grip.
  std::vector<int32_t> doubles;
  f.box->SetOnRulerGripDblClick([&](TObject*, TRulerDir, int32_t Grip, double) { doubles.push_back(Grip); });
  const int32_t gx = f.ruler()->GripPosToPixel(0);
  f.box->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, clientPointParam(gx, 34));
  f.release(gx, 34);
  EXPECT_EQ(doubles, (std::vector<int32_t>{0}));
}

// A drag past the end scrolls the ruler's values one step per move while
// the pointer stays outside and the button is held; without a held button
// (the offscreen platform reports none) exactly one step is taken.
TEST(RulerBox, DragPastTheEndScrollsTheValues) {
  RulerBoxOnForm f;
  f.box->SetGripsPos(0, 100);
  f.box->SetScrollRate(5);
  f.press(100, 34);
  f.move(320, 34);
  EXPECT_EQ(f.box->ViewPos(), 5);
  // The grip sits at the far edge: (N + start - 1 - press) / dpu + view + rate / dpu.
  EXPECT_EQ(f.box->GripsPos(0), 300 + 100 - 1 - 100 + 0 + 5);
  f.release(320, 34);
}

TEST(RulerBox, OffsetLeavesAStripInTheBackgroundUntilTheNextResize) {
  RulerBoxOnForm f;
  f.box->SetBackground(clRed);
  f.box->SetRulerColor(clBlue);
  f.box->SetOffsetX(20);
  EXPECT_EQ(f.bitmap()->Width(), 280);
  f.repaintNow();
  EXPECT_EQ(f.windowPixel(10, 2), TColor(0x0000FF)) << "the strip in the background colour";
  EXPECT_EQ(f.windowPixel(25, 2), TColor(0xFF0000)) << "the band, drawn from x = 20";
  f.box->SetBounds(0, 0, 320, 40);
  testing::processPending();
  EXPECT_EQ(f.bitmap()->Width(), 320) << "as wide as the control again";
  // MaxGripHeight repaints nothing by itself.
  f.box->SetGripColorDefault(clLime);
  const TColor before = f.pixel(0, 30);
  f.box->SetMaxGripHeight(0);
  EXPECT_EQ(f.pixel(0, 30), before);
}

TEST(RulerEngine, VerticalRulersAndTheDownSide) {
  RulerBoxOnForm f;
  f.box->SetBounds(0, 0, 40, 200);
  testing::processPending();
  ASSERT_EQ(f.bitmap()->Width(), 40);
  ASSERT_EQ(f.bitmap()->Height(), 200);
  f.box->SetRulerDir(rdVertical);
  f.ruler()->SetDisplayNegativeValues(vxnvAlways);
  const int32_t band = f.ruler()->GetRulerBandSize();
  EXPECT_EQ(band, 40 - 15) << "a control's vertical band: the width less the grip height";
  const TColor ink = ColorToRGB(f.ruler()->Font()->Color());
  // gdUp: the band at the left; a labelled tick of length band / 2 runs
  // from column band - 1 leftwards.
  const int32_t len = band / 2;
  for (int32_t y : {40, 80, 120}) {
    EXPECT_EQ(f.pixel(band - 1, y), ink) << y;
    EXPECT_EQ(f.pixel(band - len, y), ink) << y;
    EXPECT_NE(f.pixel(band - len - 1, y), ink) << y;
  }
  // gdDown: the band at the right.
  f.box->SetGripsDir(gdDown);
  EXPECT_EQ(f.pixel(40 - band, 80), ink);
  EXPECT_EQ(f.pixel(40 - band + len - 1, 80), ink);
  EXPECT_NE(f.pixel(40 - band + len, 80), ink);
  const std::vector<TPoint> tri = f.ruler()->GetGripPolygon(0);
  ASSERT_EQ(tri.size(), 3u);
  EXPECT_EQ(tri[0], (TPoint{1, -6})) << "base at the left edge, exchanged axes";
  EXPECT_EQ(tri[2], (TPoint{40 - 1 - band, 0}));
  // Inverted: values grow upwards.
  f.box->SetGripsPos(0, 50);
  f.box->SetInverted(true);
  EXPECT_EQ(f.ruler()->GripPosToPixel(0), 150);
}

}  // namespace
}  // namespace varnexa
