// The image control: its picture drawn from its top-left corner under the
// controls painted after it, the parent showing where the picture has no
// pixels, and the picture following the control's alignment.

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/widgets/application.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/picture_control.h"
#include "platform/widgets/tool_bar.h"
#include "tests/widgets/widget_test_support.h"

namespace varnexa {
namespace {

using testing::processEventsUntil;
using testing::processPending;
using testing::widgetOf;

QColor shownAt(TForm& Form, int X, int Y) {
  processPending();
  return widgetOf(&Form)->grab().toImage().pixelColor(X, Y);
}

TEST(ImageControl, ShowsItsPictureUnderLaterControlsAndTheParentElsewhere) {
  Application()->Initialize();
  TForm form(nullptr);
  form.SetColor(clWhite);
  form.SetBounds(40, 40, 240, 160);
  auto* image = new TImageControl(&form);
  image->SetParent(&form);
  image->SetAlign(alClient);
  // A box painted after the image, as a label over a dialog's background.
  auto* over = new TPaintBox(&form);
  over->SetParent(&form);
  over->SetBounds(100, 60, 20, 20);
  over->OnPaint = [over](TObject*) {
    over->Canvas()->Brush()->SetColor(clBlue);
    over->Canvas()->FillRect(Rect(0, 0, 20, 20));
  };
  form.Show();
  processEventsUntil([&] { return widgetOf(&form)->isVisible(); });
  EXPECT_EQ(image->Width(), form.ClientWidth());
  EXPECT_EQ(image->Height(), form.ClientHeight());

  // No picture yet: the form's face.
  EXPECT_EQ(shownAt(form, 10, 10), QColor(255, 255, 255));
  EXPECT_EQ(shownAt(form, 105, 65), QColor(0, 0, 255));

  // A picture smaller than the control: drawn from (0, 0), the rest is the
  // form's; the control painted later stays on top.
  TBitmap* bitmap = image->Picture()->Bitmap();
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSize(150, 90);
  bitmap->Canvas()->Brush()->SetColor(clRed);
  bitmap->Canvas()->FillRect(Rect(0, 0, 150, 90));
  bitmap->Canvas()->Brush()->SetColor(clLime);
  bitmap->Canvas()->FillRect(Rect(0, 0, 5, 5));
  image->Repaint();
  EXPECT_EQ(shownAt(form, 2, 2), QColor(0, 255, 0));
  EXPECT_EQ(shownAt(form, 149, 89), QColor(255, 0, 0));
  EXPECT_EQ(shownAt(form, 151, 91), QColor(255, 255, 255));
  EXPECT_EQ(shownAt(form, 105, 65), QColor(0, 0, 255));

  // A picture larger than the control is cut at its edges; a resized form
  // shows more of it.
  bitmap->SetSize(400, 300);
  bitmap->Canvas()->Brush()->SetColor(clRed);
  bitmap->Canvas()->FillRect(Rect(0, 0, 400, 300));
  image->Repaint();
  form.SetClientSize(300, 200);
  processEventsUntil([&] { return image->Width() == 300; });
  EXPECT_EQ(image->Height(), 200);
  EXPECT_EQ(shownAt(form, 290, 190), QColor(255, 0, 0));

  // Emptied again: nothing drawn.
  bitmap->SetSize(0, 0);
  image->Repaint();
  EXPECT_EQ(shownAt(form, 10, 10), QColor(255, 255, 255));
}

}  // namespace
}  // namespace varnexa
