// The dialogs' background picture after the settings' DialogBackgroundStyle
// (paper stripes, metal gradient, a tiled picture, the plain face), the
// previews dialog fitting its source once when a drag of its frame ends,
// and the soft-shadow page of a viewer whose alpha channel is off.

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QWindow>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <string>

#include "foundation/vxsettings.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/colors.h"
#include "platform/gui/gdi.h"
#include "platform/rtl/lists.h"
#include "platform/widgets/choice_controls.h"
#include "platform/widgets/picture_control.h"
#include "platform/widgets/range_controls.h"
#include "platform/widgets/std_controls.h"
#include "tests/support/background_style.h"
#include "tests/support/event_loop.h"
#include "tests/support/pixels.h"
#include "tests/support/window_system_input.h"
#include "tests/uikit/previews_support.h"
#include "uikit/iopreviews.h"
#include "uikit/print_forms.h"

namespace varnexa {
namespace {

using testing::BackgroundStyleScope;
using testing::grabPreviews;
using testing::previewsWidget;
using testing::processEventsUntil;
using testing::samePixels;
using testing::whenPreviewsShown;

int grayOf(const QColor& C) { return C.red() == C.green() && C.green() == C.blue() ? C.red() : -1; }

// The 3 x 2 tile of the custom background, one colour per pixel.
const TColor kTile[2][3] = {{0x0000C0, 0x00C000, 0xC00000}, {0x00C0C0, 0xC000C0, 0xC0C000}};

QColor tileColour(int X, int Y) {
  const TColor c = kTile[Y % 2][X % 3];
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

TBitmap* makeTile() {
  auto* tile = new TBitmap;
  tile->SetPixelFormat(pf24bit);
  tile->SetSize(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) tile->Canvas()->SetPixels(x, y, kTile[y][x]);
  return tile;
}

// What the background shows at a point of the form (client coordinates).
using BackgroundCheck = std::function<void(const QImage& Shown, int X, int Y, QColor Face)>;

struct StyleCase {
  const char* name;
  TVXDialogBackgroundStyle style;
  BackgroundCheck check;
};

std::vector<StyleCase> styleCases() {
  return {
      {"default", vxdbDefault,
       [](const QImage& Shown, int X, int Y, QColor Face) { EXPECT_EQ(Shown.pixelColor(X, Y), Face); }},
      // Rows of 240, 251, 255, 251 from the top.
      {"paper", vxdbPaper,
       [](const QImage& Shown, int X, int Y, QColor) {
         static const int kStripes[4] = {240, 251, 255, 251};
         EXPECT_EQ(grayOf(Shown.pixelColor(X, Y)), kStripes[Y % 4]);
       }},
      // Near the sides: 160 and a noise of at most 10.
      {"metal", vxdbMetal,
       [](const QImage& Shown, int X, int Y, QColor) {
         const int gray = grayOf(Shown.pixelColor(X, Y));
         EXPECT_GE(gray, 160);
         EXPECT_LE(gray, 175);
       }},
      {"custom", vxdbCustom,
       [](const QImage& Shown, int X, int Y, QColor) { EXPECT_EQ(Shown.pixelColor(X, Y), tileColour(X, Y)); }},
  };
}

class DialogBackgrounds : public testing::PreviewsOnView {};

// The previews dialog's background in each style, at the left margin beside
// the source viewer, also after the dialog grew; the gradient is lighter in
// the middle of the top margin.
TEST_F(DialogBackgrounds, PreviewsDialogPaintsItsStyle) {
  for (const StyleCase& c : styleCases()) {
    SCOPED_TRACE(c.name);
    BackgroundStyleScope style(c.style, c.style == vxdbCustom ? makeTile() : nullptr);
    bool seen = false;
    whenPreviewsShown(
        view.Proc(),
        [&](TfPreviews& form) {
          QWidget* widget = previewsWidget(form);
          const QColor face = [&] {
            const TColor rgb = ColorToRGB(form.Color());
            return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
          }();
          ASSERT_NE(form.Image1, nullptr);
          EXPECT_EQ(form.Image1->Width(), form.ClientWidth());
          EXPECT_EQ(form.Image1->Height(), form.ClientHeight());
          grabPreviews(form, std::string("background-") + c.name);
          QImage shown = widget->grab().toImage();
          ASSERT_LT(6, form.Varnexa1->Left());
          for (int y = 60; y < 64; ++y)
            for (int x = 1; x < 6; ++x) c.check(shown, x, y, face);
          if (c.style == vxdbMetal) {
            EXPECT_GE(grayOf(shown.pixelColor(form.ClientWidth() / 2, 2)), 200);
          }

          form.SetClientSize(form.ClientWidth() + 80, form.ClientHeight() + 40);
          testing::processPending();
          EXPECT_EQ(form.Image1->Width(), form.ClientWidth());
          shown = widget->grab().toImage();
          const int right = form.ClientWidth() - 3;
          ASSERT_GT(right - 2, form.OkButton->Left() + form.OkButton->Width());
          const int bottom = form.ClientHeight() - 4;
          if (c.style == vxdbMetal) {
            // The right side is near 160 again.
            c.check(shown, right, 60, face);
          } else {
            for (int y = 60; y < 64; ++y) c.check(shown, right, y, face);
            for (int y = bottom - 3; y <= bottom; ++y) c.check(shown, 4, y, face);
          }
          form.CancelButton->Click();
        },
        seen);
    EXPECT_FALSE(view.Proc()->DoPreviews(TPreviewEffects{peContrast}, true, -1, -1, -1, -1));
    EXPECT_TRUE(seen);
  }
}

// The print form and the save-parameters form have the same picture, sized
// to their client areas, from the first layout on.
TEST_F(DialogBackgrounds, PrintAndSaveParameterFormsPaintTheirStyle) {
  BackgroundStyleScope style(vxdbCustom, makeTile());
  auto checkPicture = [](TImageControl* Image, int32_t Width, int32_t Height) {
    ASSERT_NE(Image, nullptr);
    EXPECT_EQ(Image->Width(), Width);
    EXPECT_EQ(Image->Height(), Height);
    TBitmap* bitmap = Image->Picture()->Bitmap();
    ASSERT_EQ(bitmap->Width(), Width);
    ASSERT_EQ(bitmap->Height(), Height);
    for (int y : {0, 1, Height - 1})
      for (int x : {0, 1, 2, Width - 1}) {
        const TColor c = bitmap->Canvas()->Pixels(x, y);
        EXPECT_EQ(c, kTile[y % 2][x % 3]) << x << ", " << y;
      }
  };
  {
    TfvxPrnForm2 form(nullptr);
    form.SetClientSize(640, 450);
    checkPicture(form.Image1, 640, 450);
  }
  {
    TfIOPreviews form(nullptr);
    form.SetClientSize(600, 480);
    checkPicture(form.Image1, form.ClientWidth(), form.ClientHeight());
  }
}

// A drag of the dialog's frame: while the button holds it the source keeps
// its zoom; once the drag is over the source is fitted to its new size.
TEST_F(DialogBackgrounds, PreviewsDialogFitsTheSourceWhenTheFrameIsLetGo) {
  bool seen = false;
  whenPreviewsShown(
      view.Proc(),
      [&](TfPreviews& form) {
        QWidget* widget = previewsWidget(form);
        const double zoom = form.Varnexa1->Zoom();
        const int32_t width = form.Varnexa1->Width();
        testing::systemMouse(widget, QPoint(4, 60), QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
        testing::systemWindowOf(widget)->resize(widget->width() + 200, widget->height() + 150);
        ASSERT_TRUE(processEventsUntil([&] { return form.Varnexa1->Width() > width + 50; }));
        processEventsUntil([] { return false; }, 3 * kSizeMoveSettleMs);
        EXPECT_DOUBLE_EQ(form.Varnexa1->Zoom(), zoom) << "not fitted while the frame is held";
        EXPECT_TRUE(form.fResized);
        testing::systemMouse(widget, QPoint(4, 60), QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
        ASSERT_TRUE(processEventsUntil([&] { return !form.fResized; }));
        const double fitted = form.Varnexa1->Zoom();
        EXPECT_GT(fitted, zoom);
        form.Varnexa1->Fit(true);
        EXPECT_DOUBLE_EQ(form.Varnexa1->Zoom(), fitted);
        form.CancelButton->Click();
      },
      seen);
  EXPECT_FALSE(view.Proc()->DoPreviews(TPreviewEffects{peContrast}, true, -1, -1, -1, -1));
  EXPECT_TRUE(seen);
}

// With the viewer's alpha channel off the soft-shadow page shows its
// controls disabled, previews nothing, and OK leaves the image and the log
// as they were.
TEST_F(DialogBackgrounds, SoftShadowNeedsTheViewersAlphaChannel) {
  view.SetEnableAlphaChannel(false);
  view.Proc()->PreviewsLog()->Clear();
  bool seen = false;
  whenPreviewsShown(
      view.Proc(),
      [&](TfPreviews& form) {
        EXPECT_FALSE(form.Varnexa2->EnableAlphaChannel());
        for (TControl* control : std::initializer_list<TControl*>{form.edtShadowRadius, form.cmbShadowPosition,
                                                                 form.btnShadowColor, form.edtShadowOffset})
          EXPECT_FALSE(control->Enabled()) << control->Name();
        TVXBitmap clean(form.Varnexa2->GetVXBitmap());
        form.PreviewButton->Click();
        EXPECT_TRUE(form.CurrentOp.empty());
        EXPECT_TRUE(samePixels(*form.Varnexa2->GetVXBitmap(), clean));
        form.OkButton->Click();
      },
      seen);
  EXPECT_TRUE(view.Proc()->DoPreviews(TPreviewEffects{peSoftShadow}, true, -1, -1, -1, -1));
  EXPECT_TRUE(seen);
  EXPECT_TRUE(samePixels(*view.GetVXBitmap(), *original));
  EXPECT_FALSE(view.GetVXBitmap()->HasAlphaChannel());
  EXPECT_EQ(view.Proc()->PreviewsLog()->Count(), 0);
}

}  // namespace
}  // namespace varnexa
