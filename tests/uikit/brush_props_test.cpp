// The brush properties dialog, opened for the tool of the viewer's mouse
// mode: what it shows of the tool, and what OK and Cancel leave in the
// tools.

#include <gtest/gtest.h>

#include <QtCore/QTimer>

#include <functional>
#include <string>

#include "foundation/word_lookup.h"
#include "platform/widgets/group_box.h"
#include "tests/uikit/layer_props_support.h"
#include "uikit/vxxBrushProps.h"
#include "uikit/vxxColorButton.h"
#include "viewer/brush_tool.h"
#include "viewer/clone_tool.h"
#include "viewer/retouch_tool.h"
#include "viewer/vectorized_selection.h"

namespace varnexa::testing {
namespace {

// Fixture that GoogleTest builds anew for each case, so no tool setting carries over from one case
// to the next. A case picks a mouse mode, gives the tools their start values, arranges the answer
// with answerDialog and only then calls ShowProperties, during which the answer runs.
// ShowProperties gives true after OK and false after Cancel.
class BrushDialog : public ::testing::Test {
protected:
  // While the dialog is up: Act runs on it, then it closes with Answer.
  void answerDialog(std::function<void(TVXBrushProps&)> Act, TModalResult Answer) {
    // One call is made ahead of each dialog a case opens; shown lets the case check that the
    // dialog really came up.
    answerViewerDialog<TVXBrushProps>(viewer.view, vxfBrushProperties, std::move(Act), Answer, shown);
  }
  void mode(TVXMouseInteractItems Item) { viewer.view->SetMouseInteract(TVXMouseInteractGeneral{Item}); }

  EnglishWords english;
  ViewerOnForm viewer;
  int shown = 0;
};

TEST_F(BrushDialog, OkWritesTheBrushToolAndCancelWritesNothing) {
  mode(miBrushTool);
  TVXBrushToolInteraction* brush = viewer.view->BrushTool();
  // Each start value set here differs from what the edits below choose, so a value that OK failed
  // to write would show.
  brush->SetBrushFill(vxbfSolid);
  brush->SetBrushWidth(20);
  brush->SetBrushHeight(20);
  brush->SetBrushColor(TColor(0x0000FF));
  brush->SetTransparency(255);
  brush->SetFeathering(0);
  brush->SetBrushRotate(0);
  // The same edits serve both answers. Their opening checks run again for OK, so a width that
  // Cancel had let through would already fail there, as 34 instead of 20.
  auto edits = [](TVXBrushProps& D) {
    EXPECT_EQ(D.Caption(), VXGetMsgWord(VXMsg_BrushProperties));
    EXPECT_EQ(D.TrackbarMode(), 1);
    EXPECT_TRUE(D.chkLink->Checked());
    EXPECT_EQ(D.updBrushWidth->Position(), 20);
    choose(D.cmbBrushShape, 2);
    D.btnBrushColor->SetSelectedColor(TColor(0x00FF00));
    choose(D.cmbGradient, 3);
    EXPECT_TRUE(D.btnBrushColor2->Enabled()) << "a gradient takes a second colour";
    D.btnBrushColor2->SetSelectedColor(TColor(0xFF0000));
    userTypes(D.edtBrushWidth, "34");
    EXPECT_EQ(D.updBrushHeight->Position(), 34) << "linked: the height follows";
    userTypes(D.edtRotate, "45");
    // Two steps up from the start value 0 give the feathering of 2 expected after OK.
    stepUpDown(D.updFeathering, true);
    stepUpDown(D.updFeathering, true);
    // In track bar mode 1 the bar edits the transparency, so 128 is what the brush must hold after
    // OK.
    slide(D.Trackbar, 128);
    EXPECT_EQ(D.Trackbar->Hint(), D.lblTrackbar->Caption() + " 128");
  };
  answerDialog(edits, mrCancel);
  EXPECT_FALSE(TVXBrushProps::ShowProperties(viewer.view, false));
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(brush->BrushWidth(), 20);
  EXPECT_EQ(brush->BrushColor(), TColor(0x0000FF));

  answerDialog(
      [&](TVXBrushProps& D) {
        edits(D);
        grabTo(&D, "dialog-brush");
      },
      mrOk);
  EXPECT_TRUE(TVXBrushProps::ShowProperties(viewer.view, false));
  // Entry 2 of the shape list stands for vxcsRoundRect, while a gradient's list index is its enum
  // value, here 3.
  EXPECT_EQ(brush->BrushShape(), vxcsRoundRect);
  EXPECT_EQ(brush->BrushColor(), TColor(0x00FF00));
  EXPECT_EQ(brush->BrushColor2(), TColor(0xFF0000));
  EXPECT_EQ(brush->BrushFill(), vxbfGradient) << "a gradient turns the solid brush into a gradient one";
  EXPECT_EQ(brush->BrushGradient(), TVXGDIPlusGradient(3));
  EXPECT_EQ(brush->BrushWidth(), 34);
  // Only the width was typed; the height reaches 34 through the checked link box.
  EXPECT_EQ(brush->BrushHeight(), 34);
  EXPECT_DOUBLE_EQ(brush->BrushRotate(), 45);
  EXPECT_EQ(brush->Feathering(), 2);
  EXPECT_EQ(brush->Transparency(), 128);
}

// A gradient brush whose two colours are equal opens as a solid one and
// leaves as one.
TEST_F(BrushDialog, GradientOfEqualColoursBecomesSolid) {
  mode(miBrushTool);
  TVXBrushToolInteraction* brush = viewer.view->BrushTool();
  brush->SetBrushFill(vxbfGradient);
  brush->SetBrushColor(TColor(0x404040));
  brush->SetBrushColor2(TColor(0x404040));
  answerDialog(
      [](TVXBrushProps& D) {
        // Entry 0 of the list means no gradient, which leaves the second colour without a use.
        EXPECT_EQ(D.cmbGradient->ItemIndex(), 0);
        EXPECT_FALSE(D.btnBrushColor2->Enabled());
      },
      mrOk);
  EXPECT_TRUE(TVXBrushProps::ShowProperties(viewer.view, false));
  EXPECT_EQ(brush->BrushFill(), vxbfSolid);
}

// The track bar edits the mode's strength value, or nothing at all.
TEST_F(BrushDialog, TrackbarFollowsTheToolMode) {
  // One row gives the tool mode and settings, then the track bar mode and range expected for them.
  // In the brush rows the retouch mode is only a filler, as is the fill in the retouch rows, and
  // the clone row depends on neither.
  struct Case {
    TVXMouseInteractItems item;
    TVXRetouchMode retouch;
    TVXBrushFill fill;
    int32_t trackMode;
    int32_t min, max;
  } cases[] = {
      {miRetouchTool, vxrmWave, vxbfSolid, 0, 0, 255},
      {miRetouchTool, vxrmBlur, vxbfSolid, 5, 1, 20},
      {miRetouchTool, vxrmBrightness, vxbfSolid, 10, -255, 255},
      {miBrushTool, vxrmSmudge, vxbfEraser, 2, 0, 100},
      {miBrushTool, vxrmSmudge, vxbfSmartEraser, 3, 0, 100},
      {miCloneTool, vxrmSmudge, vxbfSolid, 1, 0, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trackMode);
    mode(c.item);
    // Both tools are set in every pass, so that nothing from the row before decides the result.
    viewer.view->RetouchTool()->SetRetouchMode(c.retouch);
    viewer.view->BrushTool()->SetBrushFill(c.fill);
    // No row expects -1, so a dialog that never opened fails the check of the mode.
    int32_t seenMode = -1;
    bool enabled = false;
    int32_t min = 0, max = 0;
    answerDialog(
        [&](TVXBrushProps& D) {
          seenMode = D.TrackbarMode();
          enabled = D.Trackbar->Enabled();
          min = D.Trackbar->Min();
          max = D.Trackbar->Max();
          // Only these two rows move the bar: one takes a negative value, the other a value that
          // is scaled on its way to the options.
          if (c.trackMode == 10) slide(D.Trackbar, -40);
          if (c.trackMode == 3) slide(D.Trackbar, 35);
        },
        mrOk);
    EXPECT_TRUE(TVXBrushProps::ShowProperties(viewer.view, false));
    EXPECT_EQ(seenMode, c.trackMode);
    // Mode 0 is the bar with nothing to edit: it keeps the range 0 to 255 but is disabled.
    EXPECT_EQ(enabled, c.trackMode != 0);
    EXPECT_EQ(min, c.min);
    EXPECT_EQ(max, c.max);
    if (c.trackMode == 10) {
      EXPECT_EQ(viewer.view->RetouchTool()->BrightnessAdjustment, -40);
    }
    if (c.trackMode == 3) {
      // The bar counts in hundredths: 35 on its range of 0 to 100 becomes a tolerance of 0.35.
      EXPECT_DOUBLE_EQ(viewer.view->ChromaKeyOptions()->Tolerance(), 0.35);
    }
  }
}

// With ApplyAll the values reach all three tools; without, only the shown one.
TEST_F(BrushDialog, ApplyAllReachesEveryTool) {
  mode(miCloneTool);
  // All three widths go back to 10 in each pass; otherwise the clone tool would enter the second
  // pass at 61 and its check would pass even if nothing were written.
  for (bool all : {false, true}) {
    SCOPED_TRACE(all);
    viewer.view->BrushTool()->SetBrushWidth(10);
    viewer.view->RetouchTool()->SetBrushWidth(10);
    viewer.view->CloneTool()->SetBrushWidth(10);
    answerDialog(
        [](TVXBrushProps& D) {
          // Without the link, typing the width leaves the height alone, so the case is about the
          // width only.
          setChecked(D.chkLink, false);
          userTypes(D.edtBrushWidth, "61");
        },
        mrOk);
    EXPECT_TRUE(TVXBrushProps::ShowProperties(viewer.view, all));
    EXPECT_EQ(viewer.view->CloneTool()->BrushWidth(), 61);
    EXPECT_EQ(viewer.view->BrushTool()->BrushWidth(), all ? 61 : 10);
    EXPECT_EQ(viewer.view->RetouchTool()->BrushWidth(), all ? 61 : 10);
  }
}

// An image brush of locked size shows no size to edit and writes none.
TEST_F(BrushDialog, LockedImageBrushKeepsItsSize) {
  mode(miBrushTool);
  TVXBrushToolInteraction* brush = viewer.view->BrushTool();
  // The checks below rely on this image, so the case stops here if it cannot be allocated.
  ASSERT_TRUE(brush->BrushImage()->Allocate(16, 12, vx24RGB));
  brush->SetBrushFill(vxbfImage);
  brush->SetBrushImageSizeLocked(true);
  // The width of 30 differs from the image's 16 on purpose: if OK wrote the image's size into the
  // brush, the check after the dialog would find 16.
  brush->SetBrushWidth(30);
  answerDialog(
      [](TVXBrushProps& D) {
        EXPECT_FALSE(D.edtBrushWidth->Enabled());
        EXPECT_FALSE(D.chkLink->Enabled());
        EXPECT_TRUE(D.btnLoadBrush->Visible());
        EXPECT_FALSE(D.edtRotate->Enabled());
        grabTo(&D, "dialog-brush-image");
      },
      mrOk);
  EXPECT_TRUE(TVXBrushProps::ShowProperties(viewer.view, false));
  EXPECT_EQ(brush->BrushWidth(), 30);
  EXPECT_EQ(brush->BrushImage()->Width(), 16);
}

}  // namespace
}  // namespace varnexa::testing
