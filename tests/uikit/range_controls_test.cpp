// The up-down and the track bar the pack's dialogs use.

#include <gtest/gtest.h>

#include "platform/widgets/choice_controls.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/range_controls.h"
#include "tests/uikit/layer_props_support.h"

namespace varnexa::testing {
namespace {

TEST(RangeControls, UpDownStepsTheNumberItsEditHolds) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 100);
  auto* edit = new TEdit(&form);
  edit->SetParent(&form);
  edit->SetBounds(10, 10, 80, 22);
  auto* upDown = new TUpDown(&form);
  upDown->SetParent(&form);
  upDown->SetMin(-5);
  upDown->SetMax(5);
  // Associating takes the up-down's width out of the edit's 80 and places it against the edit's
  // right side; it also writes the position, still 0, into the edit.
  upDown->SetAssociate(edit);
  EXPECT_EQ(edit->Width() + upDown->Width(), 80) << "the pair keeps the edit's room";
  EXPECT_EQ(upDown->Left(), edit->Left() + edit->Width());
  EXPECT_EQ(edit->Text(), "0");
  form.Show();

  int clicks = 0;
  bool allow = true;
  upDown->OnClick = [&](TObject*, TUDBtnType) { ++clicks; };
  upDown->OnChanging = [&](TObject*, bool& Allow) { Allow = allow; };
  // The cases share one up-down and run in order: "x" gives -4 only because the "-9" case before
  // it left the position at -5.
  struct Case {
    std::string typed;
    bool up;
    bool allowed;
    std::string shown;
  } cases[] = {
      {"3", true, true, "4"},    // the typed number is the position
      {"5", true, true, "5"},    // kept within the range
      {"-9", false, true, "-5"}, // a typed number outside it counts as the bound
      {"x", true, true, "-4"},   // not a number: the last position
      {"2", true, false, "2"},   // vetoed: nothing changes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    allow = c.allowed;
    userTypes(edit, c.typed);
    const int before = clicks;
    stepUpDown(upDown, c.up);
    EXPECT_EQ(edit->Text(), c.shown);
    // An allowed step clicks even when the bound stops it, as with "5" going up; a vetoed one does
    // not click.
    EXPECT_EQ(clicks, before + (c.allowed ? 1 : 0));
  }
  upDown->SetWrap(true);
  // The last case left the veto on, which would block the wrapping step.
  allow = true;
  upDown->SetPosition(5);
  stepUpDown(upDown, true);
  EXPECT_EQ(upDown->Position(), -5) << "wrapped round";
  // The up-down outlives its edit here, so it must forget the pointer, or the next SetPosition
  // would write to a deleted control.
  delete edit;
  EXPECT_EQ(upDown->Associate(), nullptr);
  upDown->SetPosition(3);
  EXPECT_EQ(upDown->Position(), 3);
}

TEST(RangeControls, TrackBarReportsEveryChangeWithinItsRange) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 100);
  auto* track = new TTrackBar(&form);
  track->SetParent(&form);
  int changes = 0;
  track->OnChange = [&](TObject*) { ++changes; };
  track->SetMax(100);
  track->SetPosition(40);
  EXPECT_EQ(changes, 1);
  track->SetPosition(40);
  EXPECT_EQ(changes, 1) << "no change, no event";
  track->SetPosition(400);
  EXPECT_EQ(track->Position(), 100);
  track->SetMin(-10);
  track->SetMax(50);
  EXPECT_EQ(track->Position(), 50) << "a narrowed range takes the position along";
  form.Show();
  slide(track, -3);
  EXPECT_EQ(track->Position(), -3);
  // The four are 0 to 40, 40 to 100, 100 to 50 through SetMax, and 50 to -3; SetMax(100) and
  // SetMin(-10) left the position alone and add nothing.
  EXPECT_EQ(changes, 4);
}

}  // namespace
}  // namespace varnexa::testing
