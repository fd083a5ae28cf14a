// Captions fitted to their fonts when a form shows: a control whose caption
// would be cut off is widened clear of its neighbours, wrapped where its
// height holds the lines, or widened with the neighbour in the way moved
// aside; everything else keeps the designed bounds, also after the form's
// own layout code ran again on a resize.

#include <gtest/gtest.h>

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>

#include <string>
#include <vector>

#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/graphics.h"
#include "platform/widgets/caption_fit_p.h"
#include "platform/widgets/application.h"
#include "platform/widgets/choice_controls.h"
#include "platform/widgets/dialog_controls.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/std_controls.h"
#include "tests/support/caption_fit_check.h"
#include "tests/widgets/widget_test_support.h"

namespace varnexa {
namespace {

using testing::clippedCaptions;

std::string fitJoined(const std::vector<std::string>& Lines) {
  std::string all;
  for (const std::string& line : Lines) all += line + "\n";
  return all;
}

template <class T>
T* fitPlace(TWinControl* Parent, const std::string& Name, const std::string& Caption, TRect Bounds) {
  auto* control = new T(Parent);
  control->SetName(Name);
  control->SetParent(Parent);
  control->SetCaption(Caption);
  control->SetBounds(Bounds.Left, Bounds.Top, Bounds.Width(), Bounds.Height());
  return control;
}

TRect fitBounds(const TControl* Control) { return Control->BoundsRect(); }

class CaptionFit : public ::testing::Test {
protected:
  void SetUp() override {
    Application()->Initialize();
    form.SetName("FitForm");
    form.SetClientSize(400, 200);
  }
  // Shows the form after checking that its design does clip (the check
  // must see the fault the fitting mends).
  void showClipped() {
    EXPECT_FALSE(clippedCaptions(form).empty());
    form.Show();
    EXPECT_EQ(fitJoined(clippedCaptions(form)), "");
  }
  TForm form{nullptr};
};

// Each kind of captioned control, too narrow with room on its right: it
// grows to the right and keeps its place.
TEST_F(CaptionFit, EveryKindGrowsIntoFreeRoomOnItsRight) {
  auto* button = fitPlace<TButton>(&form, "button", "New Page from Scanner...", Bounds(8, 8, 60, 25));
  auto* label = fitPlace<TLabel>(&form, "label", "Note: you can add multiple pages", Bounds(8, 40, 40, 17));
  auto* check = fitPlace<TCheckBox>(&form, "check", "Black and White", Bounds(8, 64, 40, 17));
  auto* group = fitPlace<TRadioGroup>(&form, "group", "Output format of the pages", Bounds(8, 90, 60, 70));
  group->Items()->Add("Adobe PDF document");
  group->Items()->Add("PostScript");
  auto* fits = fitPlace<TButton>(&form, "fits", "OK", Bounds(300, 8, 75, 25));
  showClipped();
  for (TControl* c : std::vector<TControl*>{button, label, check, group}) {
    EXPECT_EQ(c->Left(), 8) << c->Name();
    EXPECT_GT(c->Width(), 40) << c->Name();
  }
  EXPECT_EQ(fitBounds(fits), Bounds(300, 8, 75, 25));
}

// Against the form's right edge the control grows to the left; a
// right-aligned label keeps its right edge first.
TEST_F(CaptionFit, AtTheRightEdgeGrowsToTheLeft) {
  auto* button = fitPlace<TButton>(&form, "finish", "Finish the document now", Bounds(340, 160, 52, 25));
  auto* label = fitPlace<TLabel>(&form, "note", "Note: you can add multiple pages", Bounds(200, 100, 60, 13));
  label->SetAutoSize(false);
  label->SetAlignment(taRightJustify);
  showClipped();
  EXPECT_EQ(button->Left() + button->Width(), 392);
  EXPECT_EQ(label->Left() + label->Width(), 260);
}

// A unit label between two edits and a label beside it ("inches" then
// "Height:"): neither side is free, so the neighbour label moves aside by
// the overlap and the edits stay.
TEST_F(CaptionFit, NeighbourMovesAsideByTheOverlap) {
  auto* width = fitPlace<TEdit>(&form, "edtWidth", "", Bounds(60, 36, 60, 24));
  auto* unit = fitPlace<TLabel>(&form, "lblUnit", "inches", Bounds(122, 40, 10, 20));
  auto* heightLabel = fitPlace<TLabel>(&form, "lblHeight", "Height:", Bounds(134, 40, 70, 20));
  auto* height = fitPlace<TEdit>(&form, "edtHeight", "", Bounds(206, 36, 60, 24));
  showClipped();
  EXPECT_EQ(unit->Left(), 122);
  EXPECT_GT(heightLabel->Left(), 134);
  EXPECT_EQ(heightLabel->Left(), unit->Left() + unit->Width()) << "moved by the overlap only";
  EXPECT_EQ(fitBounds(width), Bounds(60, 36, 60, 24));
  EXPECT_EQ(fitBounds(height), Bounds(206, 36, 60, 24));
}

// Several neighbours in the way move aside together and keep their order.
TEST_F(CaptionFit, NeighboursInTheWayMoveAsideTogether) {
  auto* caption = fitPlace<TLabel>(&form, "lblLong", "A caption far longer than its box", Bounds(8, 40, 40, 20));
  auto* one = fitPlace<TLabel>(&form, "lblOne", "One", Bounds(60, 40, 40, 20));
  auto* two = fitPlace<TLabel>(&form, "lblTwo", "Two", Bounds(110, 40, 40, 20));
  showClipped();
  EXPECT_EQ(caption->Left(), 8);
  EXPECT_GE(one->Left(), caption->Left() + caption->Width());
  EXPECT_EQ(two->Left() - one->Left(), 50) << "their spacing kept";
}

// Boxed in on both sides, a label tall enough for the lines wraps in place.
TEST_F(CaptionFit, BoxedInLabelWrapsWithinItsHeight) {
  fitPlace<TEdit>(&form, "left", "", Bounds(8, 8, 60, 24));
  auto* label = fitPlace<TLabel>(&form, "lblWrap", "several short words here", Bounds(70, 8, 90, 60));
  label->SetAutoSize(false);
  fitPlace<TEdit>(&form, "right", "", Bounds(162, 8, 60, 24));
  showClipped();
  EXPECT_TRUE(label->WordWrap());
  EXPECT_EQ(fitBounds(label), Bounds(70, 8, 90, 60));
}

// Controls designed on one spot, shown one at a time, do not push each
// other away.
TEST_F(CaptionFit, DesignedAlternativesDoNotCountAsNeighbours) {
  auto* a = fitPlace<TLabel>(&form, "lblWidth", "Width of the print:", Bounds(8, 40, 40, 20));
  auto* b = fitPlace<TLabel>(&form, "lblPagesWide", "Pages Across:", Bounds(8, 40, 40, 20));
  b->SetVisible(false);
  showClipped();
  EXPECT_EQ(a->Left(), 8);
  EXPECT_EQ(b->Left(), 8);
}

// Layout code that puts the designed bounds back on every resize does not
// bring the clipping back.
TEST_F(CaptionFit, StaysFittedAfterTheFormLaysItselfOutAgain) {
  auto* button = fitPlace<TButton>(&form, "btnSetup", "Printer Setup...", Bounds(8, 8, 50, 25));
  form.OnResize = [&](TObject*) { button->SetBounds(8, 8, 50, 25); };
  showClipped();
  form.SetClientSize(420, 220);
  EXPECT_GT(button->Width(), 50);
  EXPECT_EQ(fitJoined(clippedCaptions(form)), "");
}

// Toolkit widgets a dialog places on a form itself are fitted the same way;
// those in a toolkit layout are the layout's business.
TEST_F(CaptionFit, ToolkitWidgetsPlacedOnTheFormAreFittedToo) {
  auto* host = static_cast<QWidget*>(detail::controlWidget(&form));
  auto* button = new QPushButton(QStringLiteral("Advanced options..."), host);
  button->setGeometry(8, 8, 40, 26);
  auto* label = new QLabel(QStringLiteral("Source image"), host);
  label->setGeometry(8, 50, 20, 16);
  showClipped();
  EXPECT_EQ(button->x(), 8);
  EXPECT_GT(button->width(), 40);
  EXPECT_GT(label->width(), 20);
}

TEST(CaptionFitWrap, BreaksAtSpacesAndKeepsLongWords) {
  Application()->Initialize();
  TBitmap bitmap;
  bitmap.SetSize(1, 1);
  TCanvas& canvas = *bitmap.Canvas();
  const int32_t word = canvas.TextWidth("word");
  EXPECT_EQ(detail::wrapCaption(canvas, "word word word", word * 2).size(), 3u) << "no room for a space";
  EXPECT_EQ(detail::wrapCaption(canvas, "word word word", word * 3).size(), 2u);
  EXPECT_EQ(detail::wrapCaption(canvas, "extraordinarily", 5), std::vector<std::string>{"extraordinarily"});
  EXPECT_EQ(detail::wrapCaption(canvas, "one\ntwo", 1000), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(detail::wrapCaption(canvas, "", 10), std::vector<std::string>{""});
}

}  // namespace
}  // namespace varnexa
