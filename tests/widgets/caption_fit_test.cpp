// Captions fitted to their fonts when a form shows: a control whose caption
// would be cut off is widened clear of its neighbours (hidden ones too),
// wrapped where its height holds the lines, widened with the neighbour in
// the way moved aside, or else put where it overlaps least; everything else
// keeps the designed bounds, also after the form's own layout code ran again
// on a resize, and a resize gives the layout of that size whatever sizes
// came before.

#include <gtest/gtest.h>

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <sstream>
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

// The bounds of every control on Form (and which labels wrap), one line
// each, to compare whole layouts.
std::string fitLayoutOf(TCustomForm& Form) {
  std::ostringstream s;
  for (int32_t i = 0; i < Form.ControlCount(); ++i) {
    const TControl* c = Form.Controls(i);
    s << c->Name() << ' ' << c->Left() << ',' << c->Top() << ' ' << c->Width() << 'x' << c->Height();
    if (auto* label = dynamic_cast<const TLabel*>(c); label && label->WordWrap()) s << " wrapped";
    s << '\n';
  }
  return s.str();
}

int64_t fitCommonArea(const TRect& A, const TRect& B) {
  const int64_t w = std::min(A.Right, B.Right) - std::max(A.Left, B.Left);
  const int64_t h = std::min(A.Bottom, B.Bottom) - std::max(A.Top, B.Top);
  return w > 0 && h > 0 ? w * h : 0;
}

// The pairs of Form's controls, shown or hidden, whose bounds overlap.
std::string fitOverlaps(TCustomForm& Form) {
  std::string all;
  for (int32_t i = 0; i < Form.ControlCount(); ++i)
    for (int32_t j = i + 1; j < Form.ControlCount(); ++j)
      if (fitCommonArea(Form.Controls(i)->BoundsRect(), Form.Controls(j)->BoundsRect()) > 0)
        all += Form.Controls(i)->Name() + " / " + Form.Controls(j)->Name() + "\n";
  return all;
}

int32_t fitNeed(TLabel* Label) {
  TBitmap bitmap;
  bitmap.SetSize(1, 1);
  bitmap.Canvas()->SetFont(Label->Font());
  return bitmap.Canvas()->TextWidth(Label->Caption());
}

// Two designs whose fitting depends on the form's width: one placed once,
// one whose layout code places some controls by the width on every resize
// (as the print forms do). Either way the layout at a size depends on that
// size alone: a form resized there, through any sizes before, looks as one
// first shown at that size.
struct FitDesign {
  const char* name;
  bool laidOut;
};

void fitBuild(TForm& Form, bool LaidOut) {
  Form.SetName("FitDrift");
  auto* finish = fitPlace<TButton>(&Form, "btnFinish", "Finish the document now", Bounds(300, 8, 52, 25));
  auto* wide = fitPlace<TLabel>(&Form, "lblLong", "A caption far longer than its box", Bounds(8, 40, 40, 20));
  wide->SetAutoSize(false);
  fitPlace<TLabel>(&Form, "lblOne", "One", Bounds(60, 40, 40, 20))->SetAutoSize(false);
  auto* two = fitPlace<TLabel>(&Form, "lblTwo", "Two", Bounds(110, 40, 40, 20));
  two->SetAutoSize(false);
  fitPlace<TCheckBox>(&Form, "chkBW", "Black and White", Bounds(8, 70, 40, 17));
  auto* note = fitPlace<TLabel>(&Form, "lblNote", "several short words here", Bounds(200, 100, 90, 60));
  note->SetAutoSize(false);
  fitPlace<TEdit>(&Form, "edtNote", "", Bounds(292, 100, 60, 24));
  if (LaidOut) {
    Form.OnResize = [&Form, finish, two](TObject*) {
      finish->SetBounds(Form.ClientWidth() - 60, 8, 52, 25);
      two->SetBounds(std::max(Form.ClientWidth() - 250, 110), 40, 40, 20);
    };
  }
}

TEST(CaptionFitResize, LayoutDependsOnTheSizeAloneNotOnTheSizesBefore) {
  Application()->Initialize();
  const std::vector<TSize> sizes{{400, 200}, {260, 200}, {520, 240}, {180, 200}, {330, 180}};
  for (const FitDesign& design : {FitDesign{"placed once", false}, FitDesign{"laid out on resize", true}}) {
    SCOPED_TRACE(design.name);
    // Each size as a form first shown at it ends up (showing may take the
    // window's frame off the client area).
    std::vector<TSize> shown;
    std::vector<std::string> expected;
    for (const TSize& size : sizes) {
      TForm fresh(nullptr);
      fitBuild(fresh, design.laidOut);
      fresh.SetClientSize(size.cx, size.cy);
      fresh.Show();
      shown.push_back({fresh.ClientWidth(), fresh.ClientHeight()});
      expected.push_back(fitLayoutOf(fresh));
    }
    EXPECT_NE(expected[0], expected[1]) << "the sizes must make the fitting differ";
    TForm form(nullptr);
    fitBuild(form, design.laidOut);
    form.SetClientSize(sizes[0].cx, sizes[0].cy);
    form.Show();
    EXPECT_EQ(fitLayoutOf(form), expected[0]);
    for (const size_t step : {1, 2, 0, 3, 0, 4, 2, 1, 3, 4, 0}) {
      form.SetClientSize(shown[step].cx, shown[step].cy);
      ASSERT_EQ(form.ClientWidth(), shown[step].cx);
      EXPECT_EQ(fitLayoutOf(form), expected[step]) << "at " << shown[step].cx << " x " << shown[step].cy;
    }
  }
}

// A caption set after the form showed is measured anew at the next pass.
TEST_F(CaptionFit, CaptionChangedAfterShowingIsMeasuredAgain) {
  auto* button = fitPlace<TButton>(&form, "btnGo", "OK", Bounds(8, 8, 75, 25));
  auto* label = fitPlace<TLabel>(&form, "lblState", "Ready", Bounds(8, 40, 60, 17));
  label->SetAutoSize(false);
  form.Show();
  EXPECT_EQ(fitBounds(button), Bounds(8, 8, 75, 25));
  button->SetCaption("Print all the pages now");
  label->SetCaption("Scanning the second page");
  form.SetClientSize(410, 200);
  EXPECT_EQ(fitJoined(clippedCaptions(form)), "");
  EXPECT_EQ(button->Left(), 8);
}

// A control hidden when the form shows (one the form toggles, or part of a
// page shown later) keeps its place free: showing it afterwards uncovers
// no overlap.
TEST(CaptionFitHidden, HiddenControlsAreNeighboursToo) {
  Application()->Initialize();
  struct Case {
    const char* what;
    std::function<TControl*(TForm&)> hidden;
  };
  const std::vector<Case> cases{
      {"edit", [](TForm& f) { return fitPlace<TEdit>(&f, "edtHidden", "", Bounds(60, 36, 60, 24)); }},
      {"button", [](TForm& f) { return fitPlace<TButton>(&f, "btnHidden", "Go", Bounds(60, 36, 60, 24)); }},
      {"label", [](TForm& f) { return fitPlace<TLabel>(&f, "lblHidden", "dpi", Bounds(60, 40, 30, 20)); }},
      {"check box boxed in",
       [](TForm& f) {
         fitPlace<TEdit>(&f, "edtRight", "", Bounds(140, 36, 60, 24));
         return fitPlace<TCheckBox>(&f, "chkHidden", "Duplex", Bounds(60, 40, 78, 17));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TForm form(nullptr);
    form.SetName("FitHidden");
    form.SetClientSize(400, 200);
    auto* wide = fitPlace<TLabel>(&form, "lblWide", "A caption far longer than its box", Bounds(8, 40, 40, 20));
    wide->SetAutoSize(false);
    TControl* hidden = c.hidden(form);
    hidden->SetVisible(false);
    form.Show();
    hidden->SetVisible(true);
    EXPECT_EQ(fitOverlaps(form), "");
    EXPECT_EQ(fitJoined(clippedCaptions(form)), "");
  }
}

// Boxed in so that neither growing, wrapping nor moving the neighbour
// helps (the neighbour would run into a tall box), a caption takes the
// place along its row that overlaps nothing, or, where every place
// overlaps, one overlapping no more than any other would.
TEST(CaptionFitLastResort, TakesTheLeastOverlappingPlaceOnItsRow) {
  Application()->Initialize();
  for (const bool room : {true, false}) {
    SCOPED_TRACE(room ? "room beyond the box" : "no room anywhere");
    TForm form(nullptr);
    form.SetName("FitLastResort");
    auto* label = fitPlace<TLabel>(&form, "lblWide", "A caption far longer than its box", Bounds(62, 40, 40, 20));
    label->SetAutoSize(false);
    const int32_t need = fitNeed(label);
    ASSERT_GT(need, 120);
    fitPlace<TEdit>(&form, "edtLeft", "", Bounds(0, 36, 60, 24));
    fitPlace<TEdit>(&form, "edtRight", "", Bounds(104, 36, 60, 24));
    // Between edtRight and the box lies too little room for the caption,
    // and edtRight moved aside by the caption's growth would enter the box.
    auto* box = fitPlace<TPanel>(&form, "pnlBox", "", Bounds(100 + need, 0, 100, 200));
    const int32_t width = box->Left() + box->Width() + (room ? need + 10 : 0);
    form.SetClientSize(width, 200);
    EXPECT_FALSE(clippedCaptions(form).empty());
    form.Show();
    EXPECT_EQ(fitJoined(clippedCaptions(form)), "");
    EXPECT_EQ(label->Top(), 40);
    EXPECT_GE(label->Width(), need);
    // Every place on the row, tried one by one.
    auto overlapAt = [&](int32_t Left) {
      int64_t area = 0;
      for (int32_t i = 0; i < form.ControlCount(); ++i)
        if (form.Controls(i) != label)
          area += fitCommonArea(form.Controls(i)->BoundsRect(), Bounds(Left, 40, label->Width(), 20));
      return area;
    };
    int64_t least = overlapAt(0);
    for (int32_t left = 1; left + label->Width() <= width; ++left) least = std::min(least, overlapAt(left));
    EXPECT_EQ(room, least == 0);
    EXPECT_EQ(overlapAt(label->Left()), least) << "placed at " << label->Left();
  }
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
