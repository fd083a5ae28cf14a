// The foundation's routines on controls and forms: DPI scaling, placement on
// monitors, position codes below controls, the dialog font, the hint box and
// the palette dialog.

#include <gtest/gtest.h>

#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QPushButton>

#include <cmath>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/definitions.h"
#include "foundation/measure_units.h"
#include "foundation/prompts.h"
#include "foundation/ui/dpi_placement.h"
#include "foundation/ui/hint_box.h"
#include "foundation/ui/palette_dialog.h"
#include "foundation/ui/vx_edit.h"
#include "foundation/vxsettings.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/graphics.h"
#include "platform/gui/screen.h"
#include "platform/widgets/application.h"
#include "platform/widgets/std_controls.h"
#include "tests/support/modal_dialogs.h"
#include "tests/widgets/widget_test_support.h"

namespace varnexa {
namespace {

using testing::answerModalDialog;
using testing::processEventsUntil;
using testing::widgetOf;

// Keeps the settings this file changes as they were.
class SettingsGuard {
public:
  // Both values are read on construction and written back by the destructor, so a test that leaves
  // early through a failed ASSERT restores them too. The guard has to be created before the first
  // change.
  SettingsGuard()
      : fAutoScale(VXGetGlobalSettings()->AutoScale), fCenter(VXGetGlobalSettings()->DefDialogCenter) {}
  ~SettingsGuard() {
    VXGetGlobalSettings()->AutoScale = fAutoScale;
    VXGetGlobalSettings()->DefDialogCenter = fCenter;
  }

private:
  TVXDPIScaling fAutoScale;
  TVXDialogCenter fCenter;
};

TRect primaryMonitor() {
  TMonitorInfo info;
  // EXPECT is used because a fatal ASSERT can only stand in a function returning void, and this
  // one returns the rectangle.
  EXPECT_TRUE(GetMonitorInfo(monitorAt(0), info));
  return info.rcMonitor;
}

TEST(FoundationUi, DpiScaleAtTheStandardResolution) {
  Application()->Initialize();
  SettingsGuard guard;
  TForm form(nullptr);
  EXPECT_EQ(VXGetDPIScale(nullptr), 1.0);
  EXPECT_EQ(VXGetDPIScale(&form), form.CurrentPPI() / 96.0);
  VXSetBoundsScaled(&form, 10, 20, 301, 201);
  const double s = VXGetDPIScale(&form);
  // The product is cut off, not rounded. At 96 pixels per inch the scale is 1 and the values stay
  // as they are; at 1.5 the width 301 would become 451.5 and then 451.
  EXPECT_EQ(form.BoundsRect(), Bounds(int32_t(10 * s), int32_t(20 * s), int32_t(301 * s), int32_t(201 * s)));
}

// The second monitor of the two-monitor configuration has 144 pixels per
// inch.
class FoundationUiTwoMonitors : public ::testing::Test {
protected:
  // Puts the form on the second monitor and waits until it reports 144, since the new resolution
  // arrives through events and the tests below count on it. With fewer than two monitors the skip
  // returns from here and the test body does not run.
  void SetUp() override {
    Application()->Initialize();
    if (monitorCount() < 2) GTEST_SKIP() << "needs the two-monitor configuration";
    ASSERT_TRUE(GetMonitorInfo(monitorAt(1), second));
    form.SetBounds(second.rcMonitor.Left + 50, 50, 300, 200);
    form.Show();
    ASSERT_TRUE(processEventsUntil([&] { return form.CurrentPPI() == 144; }));
  }
  // Members are destroyed in reverse order, so the settings are put back only after the form below
  // is gone.
  SettingsGuard guard;
  TMonitorInfo second;
  TForm form{nullptr};
};

TEST_F(FoundationUiTwoMonitors, DpiScaleOfAControlAt144) {
  auto* button = new TButton(&form);
  button->SetParent(&form);
  EXPECT_EQ(VXGetDPIScale(button), 1.5);
  VXSetBoundsScaled(button, 10, 21, 75, 25);
  // In numbers: 10 gives 15, 21 gives 31.5 and so 31, 75 gives 112.5 and so 112, 25 gives 37.5 and
  // so 37.
  EXPECT_EQ(button->BoundsRect(), Bounds(15, 31, 112, 37)) << "each value times 1.5, truncated";
  // The button is still on the monitor with 144 pixels per inch; the setting alone brings the
  // scale down to 1.0.
  VXGetGlobalSettings()->AutoScale = vxdsDisabledInternalEx;
  EXPECT_EQ(VXGetDPIScale(button), 1.0);
}

TEST_F(FoundationUiTwoMonitors, DialogFontFollowsTheControlsResolution) {
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  TFont* font = VXGetDialogFont(nullptr);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->Name(), Screen()->IconFont()->Name());
  // Converts points to pixels at 96 per inch, so 9 points give -12. A negative height follows the
  // Windows convention of measuring the characters without the internal leading.
  EXPECT_DOUBLE_EQ(settings->DefaultDialogFont_Height, -Screen()->IconFont()->Size() * 96.0 / 72.0);
  const double base = settings->DefaultDialogFont_Height;
  struct Case {
    TVXDPIScaling mode;
    TControl* control;
    int32_t expected;
  };
  const int32_t unscaled = int32_t(std::trunc(base));
  // The fractional base is scaled before it is cut off. With 10 points the base is -13.33, which
  // gives -13 unscaled and -20 scaled; scaling the already truncated -13 would end at -19.
  const int32_t scaled = int32_t(std::trunc(base * 1.5));
  // The order of the rows matters. The last two expect the unscaled height only because the row
  // before them, with no control, has just set it.
  const Case cases[] = {
      {vxdsEnabled, &form, scaled},
      {vxdsDisabled, &form, scaled},
      {vxdsEnabled, nullptr, unscaled},
      // The internal modes leave the height as the last call made it.
      {vxdsDisabledInternalFontEx, &form, unscaled},
      {vxdsDisabledInternalEx, &form, unscaled},
  };
  for (const Case& c : cases) {
    settings->AutoScale = c.mode;
    // The pointer stays the same, so a call that changes the height also changes it for whoever
    // kept the font from an earlier call.
    EXPECT_EQ(VXGetDialogFont(c.control), font) << "one shared font";
    EXPECT_EQ(font->Height(), c.expected) << int(c.mode);
  }
}

TEST_F(FoundationUiTwoMonitors, ActiveFormScaledAndPlacementOnItsMonitor) {
  Application()->SetMainForm(&form);
  // The window placed is a hidden one: the active form is the main form on
  // the second monitor, or there is none and the main form's monitor counts.
  TForm dialog(nullptr);
  dialog.SetBounds(0, 0, 200, 100);
  // Creates the window without showing it, so there is a handle to place while the dialog cannot
  // become the active form and alter which monitor counts.
  dialog.HandleNeeded();
  TCustomForm* active = activeCustomForm();
  // The window system decides whether the main form has become active, so both outcomes are
  // accepted and the next check follows whichever it was.
  ASSERT_TRUE(active == nullptr || active == &form);
  EXPECT_EQ(VXIsActiveFormScaled(), active != nullptr);
  VXCenterWindowOnMonitor(dialog.Handle());
  const TRect m = second.rcMonitor;
  EXPECT_EQ(dialog.BoundsRect(), Bounds(m.Left + (m.Width() - 200) / 2, m.Top + (m.Height() - 100) / 2, 200, 100));
  // At Right - 10 only 10 of the 200 pixels would fit, so the window moves left until its right
  // edge meets the monitor's. The top at 5 fits and is kept.
  VXPlaceWindowWithinMonitor(dialog.Handle(), m.Right - 10, 5);
  EXPECT_EQ(dialog.BoundsRect(), Bounds(m.Right - 200, 5, 200, 100));
  Application()->SetMainForm(nullptr);
}

TEST(FoundationUi, PlaceWindowWithinMonitor) {
  Application()->Initialize();
  SettingsGuard guard;
  Application()->SetMainForm(nullptr);
  const TRect m = primaryMonitor();
  TForm window(nullptr);
  // With poDesigned the first showing leaves the bounds alone, so later positions come only from
  // the calls under test.
  window.SetPosition(poDesigned);
  window.Show();
  struct Case {
    int32_t width, height, x, y;
    TPoint expected;
  };
  // With a monitor spanning 0 to 1000, a window 200 wide asked for at 950 ends at 800. One 1300
  // wide asked for at 40 ends at -300, because only the right and bottom edges are brought in.
  const Case cases[] = {
      {200, 100, 10, 20, TPoint{10, 20}},
      {200, 100, m.Right - 50, m.Bottom - 30, TPoint{m.Right - 200, m.Bottom - 100}},
      // Wider than the monitor: the right edges meet, the left one is negative.
      {m.Width() + 300, 100, 40, 0, TPoint{m.Right - (m.Width() + 300), 0}},
      // The left and top edges are not checked.
      {200, 100, -500, -40, TPoint{-500, -40}},
  };
  for (const Case& c : cases) {
    window.SetBounds(0, 0, c.width, c.height);
    VXPlaceWindowWithinMonitor(window.Handle(), c.x, c.y);
    TRect r;
    ASSERT_TRUE(GetWindowRect(window.Handle(), r));
    EXPECT_EQ(r.TopLeft(), c.expected) << c.width << " at " << c.x << "," << c.y;
    // Placing may only move the window; its width has to survive even when it exceeds the
    // monitor's.
    EXPECT_EQ(r.Width(), c.width);
  }
  EXPECT_LT(window.Left(), 0) << "the widest case leaves the left edge off the monitor";
  window.SetBounds(0, 0, m.Width() + 300, 100);
  VXPlaceWindowWithinMonitor(window.Handle(), 40, 0);
  EXPECT_EQ(window.Left(), -300 + m.Left);

  // Centring, and the settings' own centring procedure instead.
  window.SetBounds(3, 4, 201, 101);
  VXCenterWindowOnMonitor(window.Handle());
  EXPECT_EQ(window.BoundsRect(), Bounds(m.Left + (m.Width() - 201) / 2, m.Top + (m.Height() - 101) / 2, 201, 101));
  // Static storage lets the lambda below write the variable without capturing it.
  static HWND centred = nullptr;
  VXGetGlobalSettings()->DefDialogCenter = [](HWND Wnd) { centred = Wnd; };
  window.SetBounds(3, 4, 201, 101);
  VXCenterWindowOnMonitor(window.Handle());
  EXPECT_EQ(centred, window.Handle());
  // The bounds are still the off-centre ones set just before, so the procedure in the settings
  // replaces the built-in centring and does not run in addition to it.
  EXPECT_EQ(window.BoundsRect(), Bounds(3, 4, 201, 101));
  // Stale handles change nothing.
  VXGetGlobalSettings()->DefDialogCenter = nullptr;
  // The address of a local variable serves as a handle value that belongs to no window. The
  // centring procedure was cleared first, so the built-in code is what meets this handle.
  int notAWindow = 0;
  VXCenterWindowOnMonitor(reinterpret_cast<HWND>(&notAWindow));
  VXPlaceWindowWithinMonitor(reinterpret_cast<HWND>(&notAWindow), 0, 0);
}

TEST(FoundationUi, PositionCodeBelowAControlAndOwnerWindow) {
  Application()->Initialize();
  TForm form(nullptr);
  form.SetBounds(100, 100, 300, 200);
  auto* button = new TButton(&form);
  button->SetParent(&form);
  button->SetBounds(20, 30, 75, 25);
  form.Show();
  const TPoint origin = button->ClientToScreen(TPoint{0, 0});
  const int32_t code = VXPosCodeBelowControl(button);
  // The expected point is the button's lower-left corner on the screen: its origin moved down by
  // its height of 25. Decoding the number afterwards must give the same point back.
  EXPECT_EQ(code, VXPosCodeFromPoint(origin.X, origin.Y + 25));
  TPoint p;
  VXPosCodeToPoint(code, p);
  EXPECT_EQ(p, (TPoint{origin.X, origin.Y + 25}));
  TComponent notAControl(nullptr);
  EXPECT_EQ(VXPosCodeBelowControl(&notAControl), 0);
  EXPECT_EQ(VXPosCodeBelowControl(nullptr), 0);

  // The owner window: the first windowed control up the owners, when it has
  // its window.
  auto* owned = new TComponent(button);
  // The component's owner is the button, which is itself a windowed control, so the search stops
  // there and does not go on to the form.
  EXPECT_EQ(VXGetOwnerWindowHandle(owned), button->Handle());
  TForm noWindow(nullptr);
  auto* inner = new TComponent(&noWindow);
  // The form was never shown and has no window yet; the lookup answers null and does not create
  // one.
  EXPECT_EQ(VXGetOwnerWindowHandle(inner), nullptr);
  EXPECT_EQ(VXGetOwnerWindowHandle(&notAControl), nullptr);
}

// The columns of the canvas where the box's frame colour appears on row y.
std::pair<int32_t, int32_t> frameColumns(TBitmap& b, int32_t y, TColor frame) {
  // Both ends stay -1 when the colour is missing from the row. Only the outermost matches are
  // kept, so gaps between them do not matter, and ColorToRGB brings both sides to plain RGB before
  // they are compared.
  int32_t first = -1, last = -1;
  for (int32_t x = 0; x < b.Width(); ++x) {
    if (ColorToRGB(b.Canvas()->Pixels(x, y)) != ColorToRGB(frame)) continue;
    if (first < 0) first = x;
    last = x;
  }
  return {first, last};
}

// The pack's edit swallows a typed Tab and passes every other character on.
TEST(FoundationUi, VXEditSwallowsTab) {
  Application()->Initialize();
  TVXEdit edit(nullptr);
  EXPECT_TRUE(edit.PopupMenuAuto());
  std::vector<char16_t> passed;
  edit.OnKeyPress = [&](TObject*, char16_t& Key) { passed.push_back(Key); };
  // Perform hands each WM_CHAR straight to the edit, so it needs neither focus nor a shown window.
  // The handler records only what the edit lets through.
  for (char16_t c : {u'a', u'\t', u'b'}) edit.Perform(WM_CHAR, c, 0);
  EXPECT_EQ(passed, (std::vector<char16_t>{u'a', u'b'}));
}

TEST(FoundationUi, HintBoxWidthComesFromTheWiderText) {
  Application()->Initialize();
  TVXHintStyle* style = VXGetGlobalSettings()->HintStyle();
  // The hint style is shared through the global settings and SettingsGuard does not hold it, so
  // its values are saved here and written back at the end of the test.
  const TColor border = style->BorderColor, fill = style->FillColor;
  const int32_t transparency = style->Transparency;
  style->BorderColor = clRed;
  style->FillColor = clYellow;
  style->Transparency = 255;
  auto boxOf = [&](const std::string& second, bool centred, int32_t x) {
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(400, 60);
    b.Canvas()->Brush()->SetColor(clWhite);
    b.Canvas()->FillRect(Rect(0, 0, 400, 60));
    VXDrawHintBox(nullptr, b.Canvas(), x, 0, "Hint", second, centred);
    // The box is drawn at y = 0 and its frame lies 6 pixels in from the given position, so row 6
    // is where the frame's columns are read.
    return frameColumns(b, 6, clRed);
  };
  TBitmap measure;
  measure.SetSize(1, 1);
  // The expected widths are measured in the shared dialog font, the one the box's text is compared
  // against; a bitmap of one pixel is enough to provide a canvas for measuring.
  measure.Canvas()->SetFont(VXGetDialogFont(nullptr));
  const int32_t w1 = measure.Canvas()->TextWidth("Hint");
  const int32_t w2 = measure.Canvas()->TextWidth("A much longer second text");

  const auto narrow = boxOf("", false, 10);
  EXPECT_EQ(narrow.first, 16);
  // The box is 16 pixels wider than its text. With a text of 20 pixels and x = 10, the frame runs
  // from column 16 to 16 + 20 + 16 - 1 = 51.
  EXPECT_EQ(narrow.second, 16 + w1 + 16 - 1);
  const auto wide = boxOf("A much longer second text", false, 10);
  EXPECT_EQ(wide.first, 16);
  EXPECT_EQ(wide.second, 16 + w2 + 16 - 1) << "the second text widens the box";
  // Centred on x: the box moves left by half its width and 6.
  const auto centred = boxOf("", true, 200);
  // With a text of 20 pixels the position becomes 200 - 18 - 6 = 176, and the frame, 6 further in,
  // starts at 182.
  EXPECT_EQ(centred.first, 200 - (w1 + 16) / 2 - 6 + 6);
  // A negative position becomes 0.
  EXPECT_EQ(boxOf("", true, 5).first, 6);

  // The first text is centred in the wider box: its ink lies around the middle.
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(400, 60);
  VXDrawHintBox(nullptr, b.Canvas(), 0, 0, "Hint", "A much longer second text", false);
  int32_t inkLeft = -1, inkRight = -1;
  for (int32_t y = 8; y < 8 + measure.Canvas()->TextHeight("Hint"); ++y)
    for (int32_t x = 7; x < 6 + w2 + 16 - 1; ++x) {
      const uint32_t c = uint32_t(ColorToRGB(b.Canvas()->Pixels(x, y)));
      // Inside the frame, whatever is neither fill nor border counts as ink, including the blended
      // pixels at the edges of the letters.
      if (c == uint32_t(ColorToRGB(clYellow)) || c == uint32_t(ColorToRGB(clRed))) continue;
      if (inkLeft < 0 || x < inkLeft) inkLeft = x;
      inkRight = std::max(inkRight, x);
    }
  ASSERT_GE(inkLeft, 0) << "the text was drawn";
  const int32_t middle = 6 + (w2 + 16) / 2;
  // The tolerance is needed because the ink of a text does not fill its measured width evenly on
  // both sides.
  EXPECT_NEAR((inkLeft + inkRight) / 2.0, middle, 3.0);

  // Translucent fill: the background shows through the box.
  style->Transparency = 128;
  TBitmap t;
  t.SetPixelFormat(pf24bit);
  t.SetSize(200, 60);
  t.Canvas()->Brush()->SetColor(clBlue);
  t.Canvas()->FillRect(Rect(0, 0, 200, 60));
  VXDrawHintBox(nullptr, t.Canvas(), 0, 0, "", "wide enough text", false);
  // A point inside the frame that is neither pure yellow nor pure blue can only come from mixing
  // the fill with the background.
  const uint32_t inside = uint32_t(ColorToRGB(t.Canvas()->Pixels(12, 8)));
  EXPECT_NE(inside, uint32_t(ColorToRGB(clYellow)));
  EXPECT_NE(inside, uint32_t(ColorToRGB(clBlue)));

  style->BorderColor = border;
  style->FillColor = fill;
  style->Transparency = transparency;
}

// Sends the whole sequence directly to the widget. The move comes first so that the dialog knows
// the cell under the pointer before the press. As Qt defines it, the set of held buttons describes
// the state after the event: left for the press, none for the release.
void moveAndClick(QWidget* w, QPoint p) {
  QMouseEvent move(QEvent::MouseMove, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(w, &move);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

TEST(FoundationUi, PaletteDialogReturnsTheClickedColour) {
  Application()->Initialize();
  std::vector<TRGB> palette(33);
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = VXMakeRGB(uint8_t(i * 7), uint8_t(255 - i), uint8_t(i));

  struct Case {
    const char* name;
    QPoint point;  // in the form's client area, at 96 DPI
    bool confirmed;
    int32_t cell;
  };
  // The grid starts 8 pixels in and has 32 columns of 16, so column 31 begins at 8 + 496 = 504.
  // For the margin case (3 - 8) / 16 is 0 in integer division; rounding down would give column -1.
  const Case cases[] = {
      {"first cell", {8 + 3, 8 + 3}, true, 0},
      {"last cell of the first row", {8 + 31 * 16 + 5, 8 + 5}, true, 31},
      {"the one cell of the second row", {8 + 2, 8 + 16 + 2}, true, 32},
      // The margin left of the grid still maps to column 0 (toward zero).
      {"margin left of the grid", {3, 8 + 16 + 4}, true, 32},
      // Past the last entry: no cell under the pointer, the click chooses
      // nothing; Cancel ends it.
      {"past the entries", {8 + 5 * 16 + 3, 8 + 16 + 3}, false, -1},
  };
  for (const Case& c : cases) {
    TColor color = 0x123456;
    bool seen = false;
    answerModalDialog<QWidget>(
        [&](QWidget& w) {
          moveAndClick(&w, c.point);
          if (!c.confirmed) {
            for (QPushButton* b : w.findChildren<QPushButton*>()) b->click();
          }
        },
        seen);
    const bool confirmed = VXPromptForPaletteColor(color, palette.data(), int32_t(palette.size()), 0, 0);
    EXPECT_TRUE(seen) << c.name;
    EXPECT_EQ(confirmed, c.confirmed) << c.name;
    // Palette entries hold red and blue in the opposite order from TColor, hence the swap. Without
    // a confirmed choice the caller's colour must stay untouched; the cell of -1 is then not used
    // as an index, since only the chosen branch is evaluated.
    const TColor expected = c.confirmed ? VXSwapRedBlue(palette[size_t(c.cell)]) : 0x123456;
    EXPECT_EQ(color, expected) << c.name;
  }
}

TEST(FoundationUi, PaletteDialogPaintsTheCells) {
  Application()->Initialize();
  std::vector<TRGB> palette(33);
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = VXMakeRGB(uint8_t(200 - i * 5), uint8_t(i * 6), 90);
  TVarnexaPaletteDialog dialog(nullptr);
  dialog.SetPalette(palette[0], int32_t(palette.size()));
  const int32_t c = dialog.CellSize();
  QImage shown;
  bool seen = false;
  answerModalDialog<QWidget>(
      [&](QWidget& w) {
        // The picture has to be taken while the dialog is shown. Closing it without a choice then
        // makes Execute return false.
        shown = w.grab().toImage();
        w.close();
      },
      seen);
  EXPECT_FALSE(dialog.Execute());
  ASSERT_TRUE(seen);
  const auto colourAt = [&](int32_t x, int32_t y) {
    const QColor q = shown.pixelColor(x, y);
    // TColor keeps red in the lowest byte, so the channels are put together by hand instead of
    // using Qt's own packed value.
    return TColor(q.red() | (q.green() << 8) | (q.blue() << 16));
  };
  // Cell i at column i mod 32, row i div 32; one full row and one cell of the
  // next; the frame in white (no cell under the pointer, none chosen).
  for (int32_t i : {0, 1, 31, 32}) {
    // Cell 32, for instance, falls in column 0 of row 1, at x = 8 and y = 8 + c. Its middle shows
    // the palette colour and its corner the frame.
    const int32_t x = 8 + (i % 32) * c, y = 8 + (i / 32) * c;
    EXPECT_EQ(colourAt(x + c / 2, y + c / 2), VXSwapRedBlue(palette[size_t(i)])) << i;
    EXPECT_EQ(colourAt(x, y), clWhite) << i;
  }
  // This is the middle of column 1 in row 1, which would be cell 33; the 33 entries end at index
  // 32, so the form's background is left.
  EXPECT_EQ(colourAt(8 + c + c / 2, 8 + c + c / 2), ColorToRGB(clBtnFace)) << "no cell past the entries";
}

TEST(FoundationUi, ColourPromptBelowAControl) {
  Application()->Initialize();
  TForm form(nullptr);
  form.SetBounds(60, 40, 300, 200);
  auto* button = new TButton(&form);
  button->SetParent(&form);
  button->SetBounds(20, 30, 75, 25);
  form.Show();
  // The button is 25 high, so this client point is its lower-left corner, taken to screen
  // coordinates.
  const TPoint below = button->ClientToScreen(TPoint{0, 25});
  QRect frame;
  bool seen = false;
  answerModalDialog<QColorDialog>(
      [&](QColorDialog& dialog) {
        // The position is noted while the dialog is open, and with its window frame, because the
        // outer corner is what must touch the button.
        frame = dialog.frameGeometry();
        dialog.setCurrentColor(QColor(1, 2, 3));
        dialog.accept();
      },
      seen);
  TColor color = clWhite;
  EXPECT_TRUE(VXPromptForColorBelowControl(button, color));
  ASSERT_TRUE(seen);
  // Red 1, green 2 and blue 3 become 0x030201, with red in the lowest byte.
  EXPECT_EQ(color, TColor(0x030201));
  EXPECT_EQ(frame.topLeft(), QPoint(below.X, below.Y)) << "just under the control's lower-left corner";
}

TEST(FoundationUi, PaletteDialogLayoutAndFailures) {
  Application()->Initialize();
  TVarnexaPaletteDialog dialog(nullptr);
  // The layout is scaled by the active form's resolution; with no active form the argument is null
  // and the scale 1.0.
  const double s = VXGetDPIScale(activeCustomForm());
  EXPECT_EQ(dialog.Caption(), "Palette");
  EXPECT_EQ(dialog.BorderStyle(), bsDialog);
  EXPECT_EQ(dialog.Position(), poScreenCenter);
  // The width is 32 cells of 16 plus a margin of 8 on each side, 528 in all. These sizes are
  // rounded and not cut off: at 1.5 the height 177 gives 265.5 and so 266.
  EXPECT_EQ(dialog.ClientWidth(), int32_t(std::lround(528 * s)));
  EXPECT_EQ(dialog.ClientHeight(), int32_t(std::lround(177 * s)));
  TButton* cancel = dialog.CancelButton();
  EXPECT_EQ(cancel->Caption(), VXGetGlobalSettings()->GetLanguageWord(VXMSG_CANCEL));
  EXPECT_EQ(cancel->BoundsRect().Right, dialog.ClientWidth() - int32_t(std::lround(8 * s)));
  EXPECT_EQ(cancel->BoundsRect().Bottom, dialog.ClientHeight() - int32_t(std::lround(8 * s)));
  EXPECT_TRUE(cancel->Cancel());
  EXPECT_EQ(dialog.SelectedColor(), -1);
  EXPECT_EQ(dialog.MouseCell(), -1);
  try {
    // SetPalette has not been called, so Execute must throw before it starts to run modally;
    // otherwise the test would wait for an answer nobody gives.
    dialog.Execute();
    ADD_FAILURE() << "no palette: an exception";
  } catch (const EVXException& e) {
    EXPECT_STREQ(e.what(), "Invalid Palette!");
  }
  // (0, 0) keeps it centred; a point where it fits places it there.
  dialog.SetCustomPos(0, 0);
  EXPECT_EQ(dialog.Position(), poScreenCenter);
  // A left edge at the full screen width leaves no room for the dialog, so the request is dropped
  // and the centring stays.
  dialog.SetCustomPos(Screen()->Width(), 10);
  EXPECT_EQ(dialog.Position(), poScreenCenter) << "it would not fit";
  dialog.SetCustomPos(20, 30);
  EXPECT_EQ(dialog.Position(), poDesigned);
  EXPECT_EQ(dialog.Left(), 20);
  EXPECT_EQ(dialog.Top(), 30);
}

}  // namespace
}  // namespace varnexa
