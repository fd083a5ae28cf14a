// The source list's background picture after the settings'
// DialogBackgroundStyle: painted over the whole client area when the form is
// made, under the list and the buttons; the plain style leaves it empty.

#include <gtest/gtest.h>

#include <QtWidgets/QWidget>

#include <memory>

#include "acquisition/vxxAcquireForm.h"
#include "foundation/vxsettings.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/gdi.h"
#include "platform/widgets/application.h"
#include "platform/widgets/list_box.h"
#include "platform/widgets/picture_control.h"
#include "platform/widgets/std_controls.h"
#include "tests/support/background_style.h"
#include "tests/support/event_loop.h"
#include "tests/support/files.h"

namespace varnexa {
namespace {

using testing::BackgroundStyleScope;

TEST(AcquireFormBackground, FollowsTheDialogBackgroundStyle) {
  Application()->Initialize();
  {
    // A 2 x 1 tile: red, then blue.
    auto* tile = new TBitmap;
    tile->SetPixelFormat(pf24bit);
    tile->SetSize(2, 1);
    tile->Canvas()->SetPixels(0, 0, 0x0000FF);
    tile->Canvas()->SetPixels(1, 0, 0xFF0000);
    BackgroundStyleScope style(vxdbCustom, tile);
    TVXAcquireForm form(nullptr);
    TImageControl* image = form.Image1();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Align(), alClient);
    EXPECT_EQ(image->Parent(), &form);
    TBitmap* bitmap = image->Picture()->Bitmap();
    ASSERT_EQ(bitmap->Width(), form.ClientWidth());
    ASSERT_EQ(bitmap->Height(), form.ClientHeight());
    for (int32_t y : {0, 1, bitmap->Height() - 1})
      for (int32_t x : {0, 1, 2, bitmap->Width() - 1})
        EXPECT_EQ(bitmap->Canvas()->Pixels(x, y), x % 2 == 0 ? TColor(0x0000FF) : TColor(0xFF0000)) << x << ", " << y;
    // The caption paints over the picture, not under it.
    int32_t imageAt = -1, captionAt = -1;
    for (int32_t i = 0; i < form.ControlCount(); ++i) {
      if (form.Controls(i) == image) imageAt = i;
      if (form.Controls(i) == form.lblCaption()) captionAt = i;
    }
    EXPECT_LT(imageAt, captionAt);
  }
  {
    // Paper: grey stripes of 240, 251, 255, 251 from the top.
    BackgroundStyleScope style(vxdbPaper, nullptr);
    TVXAcquireForm form(nullptr);
    TBitmap* bitmap = form.Image1()->Picture()->Bitmap();
    ASSERT_EQ(bitmap->Width(), form.ClientWidth());
    const int kStripes[4] = {240, 251, 255, 251};
    for (int32_t y = 0; y < 8; ++y) EXPECT_EQ(GetRValue(bitmap->Canvas()->Pixels(5, y)), kStripes[y % 4]) << y;
    // For a person to look at: the stripes behind the caption and the list.
    form.lbxSources()->Items()->Add("Flatbed");
    form.Show();
    testing::processPending();
    auto* widget = dynamic_cast<QWidget*>(form.Handle());
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->grab().save(QString::fromStdString(testing::grabFolder("acquire-form-grabs") + "/paper.png")));
    form.Hide();
  }
  {
    BackgroundStyleScope style(vxdbDefault, nullptr);
    TVXAcquireForm form(nullptr);
    EXPECT_TRUE(form.Image1()->Picture()->Bitmap()->Empty());
  }
}

}  // namespace
}  // namespace varnexa
