// The screen capture's window calls as the widget half serves them: the
// windows' rectangles on the desktop, the foreground window and a window
// painting itself into a bitmap.

#include <gtest/gtest.h>

#include <memory>

#include "foundation/pixel_records.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/screen_capture.h"
#include "platform/widgets/application.h"
#include "platform/widgets/forms.h"
#include "widget_test_support.h"

namespace varnexa {
namespace {

using testing::processEventsUntil;
using testing::widgetOf;

// Fills its top-left 10 x 10 pixels red and leaves the rest to its own colour, so a captured
// bitmap shows both what Paint drew and the background behind it.
class Square : public TCustomControl {
public:
  using TCustomControl::TCustomControl;
  // Goes up with each Paint, which lets a test wait for the first real drawing.
  int paints = 0;

protected:
  void Paint() override {
    ++paints;
    Canvas()->Brush()->SetColor(clRed);
    Canvas()->FillRect(Rect(0, 0, 10, 10));
  }
};

// Works on pf24bit bitmaps only: it steps three bytes per pixel and hands them over in memory
// order, blue first, so pure red reads as {0, 0, 255}.
TRGB pixelOf(TBitmap& Bitmap, int32_t X, int32_t Y) {
  const auto* row = static_cast<const uint8_t*>(Bitmap.ScanLine(Y));
  return TRGB{row[3 * X], row[3 * X + 1], row[3 * X + 2]};
}

TEST(WindowCapture, WindowsPaintThemselvesAtTheirPlaceOnTheDesktop) {
  Application()->Initialize();
  const WindowCaptureHooks& hooks = windowCaptureHooks();
  ASSERT_NE(hooks.PaintWindow, nullptr) << "the widget half serves the window calls";
  TForm form(nullptr);
  form.SetBounds(40, 60, 160, 120);
  auto* square = new Square(&form);
  square->SetParent(&form);
  square->SetBounds(20, 30, 40, 30);
  square->SetColor(clBlue);
  form.Show();
  widgetOf(&form)->activateWindow();
  ASSERT_TRUE(processEventsUntil([&] { return square->paints > 0; }));

  TRect client;
  ASSERT_TRUE(hooks.ClientRect(square->Handle(), client));
  const TPoint origin = square->ClientToScreen(TPoint{0, 0});
  // The hook answers in desktop coordinates, so the 40 x 30 control is expected at its own screen
  // origin, not at (20, 30) within the form.
  EXPECT_EQ(client, (TRect{origin.X, origin.Y, origin.X + 40, origin.Y + 30}));
  TRect outer;
  ASSERT_TRUE(hooks.WindowRect(form.Handle(), outer));
  // Only a lower bound, because a window frame may add to the form's 160 pixels.
  EXPECT_GE(outer.Width(), 160);
  EXPECT_FALSE(hooks.IsMaximized(form.Handle()));

  TBitmap shot;
  shot.SetPixelFormat(pf24bit);
  shot.SetSize(40, 30);
  ASSERT_TRUE(hooks.PaintWindow(square->Handle(), true, shot));
  // (5, 5) lies inside the red 10 x 10 corner; (25, 20) lies outside it and must show the blue
  // background.
  EXPECT_EQ(pixelOf(shot, 5, 5), (TRGB{0, 0, 255}));
  EXPECT_EQ(pixelOf(shot, 25, 20), (TRGB{255, 0, 0}));
  // A bitmap of another size is refused.
  shot.SetSize(10, 10);
  EXPECT_FALSE(hooks.PaintWindow(square->Handle(), true, shot));

  // The activated form is the foreground window.
  ASSERT_TRUE(processEventsUntil([&] { return hooks.ForegroundWindow() != nullptr; }, 10000));
  EXPECT_EQ(hooks.ForegroundWindow(), form.Handle());
}

TEST(WindowCapture, GoneWindowsAnswerNothing) {
  Application()->Initialize();
  const WindowCaptureHooks& hooks = windowCaptureHooks();
  // Outlives the form of the inner block, so from the closing brace on it names a destroyed
  // window.
  HWND gone;
  {
    TForm form(nullptr);
    gone = form.Handle();
  }
  TRect r;
  EXPECT_FALSE(hooks.WindowRect(gone, r));
  EXPECT_FALSE(hooks.ClientRect(gone, r));
  int32_t w = 0, h = 0;
  EXPECT_FALSE(hooks.FrameSize(gone, w, h));
  TBitmap shot;
  shot.SetPixelFormat(pf24bit);
  shot.SetSize(4, 4);
  EXPECT_FALSE(hooks.PaintWindow(gone, true, shot));
}

}  // namespace
}  // namespace varnexa
