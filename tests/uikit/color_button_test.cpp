// The colour button: what it paints, and a colour picked in the colour
// dialog the way a user picks it.

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QWidget>

#include "foundation/colour_spaces.h"
#include "platform/widgets/dialog_controls.h"
#include "platform/rtl/lists.h"
#include "platform/widgets/forms.h"
#include "tests/support/modal_dialogs.h"
#include "uikit/vxxColorButton.h"

namespace varnexa {
namespace {

QColor qColorOf(TColor Color) {
  const TRGB c = VXColorToRGB(Color);
  return QColor(c.r, c.g, c.b);
}

class ColorButton : public ::testing::Test {
protected:
  void SetUp() override {
    form.SetBounds(0, 0, 200, 120);
    button = new TVXColorButton(&form);
    button->SetParent(&form);
    button->OnChange = [this](TObject*) { ++changes; };
  }
  QImage grab() { return static_cast<QWidget*>(detail::controlWidget(button))->grab().toImage(); }

  TForm form{nullptr};
  TVXColorButton* button = nullptr;
  int changes = 0;
};

TEST_F(ColorButton, PaintsFillAndFrame) {
  EXPECT_EQ(button->Width(), 50);
  EXPECT_EQ(button->Height(), 25);
  EXPECT_EQ(button->SelectedColor(), TColor(0xFFFFFF));
  struct Case {
    bool enabled;
    TColor frame;
    TColor expectedEdge;
    TColor expectedFill;
  };
  const TColor chosen = VXMakeColor(0x20, 0x90, 0xE0);
  const Case cases[] = {
      {true, VXMakeColor(255, 0, 0), VXMakeColor(255, 0, 0), chosen},
      {true, clNone, chosen, chosen},  // no frame: the fill reaches the edges
      {false, VXMakeColor(255, 0, 0), clBtnShadow, clBtnFace},
  };
  button->SetSelectedColor(chosen);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "enabled " << c.enabled << " frame " << c.frame);
    button->SetEnabled(c.enabled);
    button->SetFrameColor(c.frame);
    const QImage image = grab();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(QColor(image.pixel(0, 0)), qColorOf(c.expectedEdge));
    EXPECT_EQ(QColor(image.pixel(image.width() - 1, image.height() - 1)), qColorOf(c.expectedEdge));
    EXPECT_EQ(QColor(image.pixel(image.width() / 2, image.height() / 2)), qColorOf(c.expectedFill));
  }
}

// The button paints all of itself and may hold other controls: its window's
// background is never filled first.
TEST_F(ColorButton, ControlStyleSaysItIsOpaque) {
  EXPECT_TRUE(button->ControlStyle().Contains(csOpaque));
  EXPECT_TRUE(button->ControlStyle().Contains(csAcceptsControls));
  EXPECT_TRUE(button->ControlStyle().Contains(csClickEvents));
}

TEST_F(ColorButton, SetterFiresOnlyOnChange) {
  button->SetSelectedColor(0xFFFFFF);
  EXPECT_EQ(changes, 0);
  button->SetSelectedColor(0x123456);
  EXPECT_EQ(changes, 1);
  button->SetFrameColor(clNone);
  EXPECT_EQ(changes, 1);
}

// A confirmed pick lands in SelectedColor and fires OnChange once; a
// cancelled one changes nothing. An empty palette from OnGetPalette leaves
// the choice to the colour dialog.
TEST_F(ColorButton, PromptTakesTheConfirmedColour) {
  int paletteRequests = 0;
  button->OnGetPalette = [&](TObject*, PRGBROW& Palette, int32_t& NumCol) {
    ++paletteRequests;
    EXPECT_EQ(Palette, nullptr);
    EXPECT_EQ(NumCol, 0);
  };
  bool seen = false;
  testing::answerModalDialog<QColorDialog>([](QColorDialog& d) { d.reject(); }, seen);
  EXPECT_FALSE(button->PromptForColor(true));
  EXPECT_TRUE(seen);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(button->SelectedColor(), TColor(0xFFFFFF));

  testing::answerModalDialog<QColorDialog>(
      [](QColorDialog& d) {
        d.setCurrentColor(QColor(0x12, 0x34, 0x56));
        d.accept();
      },
      seen);
  EXPECT_TRUE(button->PromptForColor(false));
  EXPECT_TRUE(seen);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(button->SelectedColor(), VXMakeColor(0x12, 0x34, 0x56));
  EXPECT_EQ(paletteRequests, 2);
  // The dialog's custom colours stay with the button.
  EXPECT_EQ(button->CustomColors()->Count(), 16);
}

}  // namespace
}  // namespace varnexa
