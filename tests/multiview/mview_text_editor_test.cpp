// The grid's in-place text editor: where the text rows lie, opening over a
// row, applying through OnEditText with Enter, dropping with Escape, what
// ReadOnly and hidden rows forbid, following its entry while the list
// changes, and closing without applying on scrolling and zooming.

#include <gtest/gtest.h>

#include <QtGui/QCursor>

#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "multiview/vxmview.h"
#include "platform/gui/keyboard.h"
#include "platform/gui/window.h"
#include "platform/widgets/choice_controls.h"
#include "tests/multiview/mview_model_fixture.h"
#include "tests/support/event_loop.h"
#include "tests/support/pattern_images.h"

namespace varnexa {
namespace {

using testing::MViewOnForm;

// A grid of Count pictures whose bottom and top rows show custom texts,
// and the edits OnEditText heard of.
struct TedGrid : MViewOnForm {
  explicit TedGrid(int32_t Count = 3) : MViewOnForm(400, 300) {
    view->LockUpdate();
    for (int32_t i = 0; i < Count; ++i) {
      auto image = testing::patternImage(40, 30, vx24RGB, false, uint32_t(i) + 1);
      view->AppendImage(image.get());
      view->SetImageBottomText(i, "bottom " + std::to_string(i));
      view->SetImageTopText(i, "top " + std::to_string(i));
    }
    view->UnlockUpdate();
    view->OnEditText = [this](TObject*, int32_t Index, TVXMTextPos Position, std::string& Text, bool& Allow) {
      edits.push_back({Index, Position, Text});
      if (Text == "refused") Allow = false;
      if (Text == "shout") Text = "SHOUT";
    };
  }
  // A key pressed in the open editor, and the posted closing handled.
  void press(uint16_t Key) {
    ASSERT_NE(view->TextEditor(), nullptr);
    view->TextEditor()->Perform(WM_KEYDOWN, Key, 0);
    testing::processPending();
  }
  struct Edit {
    int32_t index;
    TVXMTextPos position;
    std::string text;
  };
  std::vector<Edit> edits;
};

TEST(MViewTextEditor, TextRowsLieInsideTheCell) {
  TedGrid f;
  const TPoint cell = f.view->ThumbSizeInfo(itsCell);
  const int32_t x = f.view->ImageX(1) - f.view->ViewX(), y = f.view->ImageY(1) - f.view->ViewY();
  const TRect top = f.view->GetTextRect(1, vxmtpTop);
  const TRect bottom = f.view->GetTextRect(1, vxmtpBottom);
  EXPECT_EQ(top.Top, y);
  EXPECT_EQ(top.Left, x + 1);
  EXPECT_EQ(top.Right, x + cell.X - 2) << "inclusive: left + width - 1";
  EXPECT_EQ(top.Bottom - top.Top + 1, f.view->TopTextHeight());
  EXPECT_EQ(bottom.Bottom, y + cell.Y - 2);
  EXPECT_GT(bottom.Top, top.Bottom);
  const TRect none = f.view->GetTextRect(7, vxmtpTop);
  EXPECT_LT(none.Right, none.Left);

  // In columns, each row takes its own column width, left to right.
  f.view->SetStyle(vxmsColumns);
  f.view->SetTextColumnWidths(vxmtpTop, 40);
  f.view->SetTextColumnWidths(vxmtpBottom, 30);
  f.view->SetTextColumnWidths(vxmtpInfo, 20);
  const TRect c0 = f.view->GetTextRect(1, vxmtpTop);
  const TRect c1 = f.view->GetTextRect(1, vxmtpBottom);
  const TRect c2 = f.view->GetTextRect(1, vxmtpInfo);
  EXPECT_EQ(c0.Right - c0.Left + 1, 40);
  EXPECT_EQ(c1.Left, c0.Left + 40);
  EXPECT_EQ(c1.Right - c1.Left + 1, 30);
  EXPECT_EQ(c2.Left, c1.Left + 30);
  EXPECT_LE(c2.Right - c2.Left + 1, 20);
}

TEST(MViewTextEditor, EnterAppliesThroughOnEditTextAndEscapeDrops) {
  TedGrid f;
  f.view->ShowTextEditor(1, vxmtpBottom);
  ASSERT_TRUE(f.view->TextEditorShowing());
  TEdit* edit = f.view->TextEditor();
  EXPECT_EQ(edit->Text(), "bottom 1");
  const TRect r = f.view->GetTextRect(1, vxmtpBottom);
  EXPECT_EQ(edit->Left(), r.Left);
  EXPECT_EQ(edit->Top(), r.Top);
  EXPECT_EQ(edit->Width(), r.Right - r.Left + 1);
  EXPECT_EQ(edit->Parent(), f.view);

  edit->SetText("shout");
  f.press(VK_RETURN);
  EXPECT_FALSE(f.view->TextEditorShowing());
  ASSERT_EQ(f.edits.size(), 1u);
  EXPECT_EQ(f.edits[0].index, 1);
  EXPECT_EQ(f.edits[0].position, vxmtpBottom);
  EXPECT_EQ(f.view->ImageBottomText(1), "SHOUT") << "the text as the handler left it";

  // Escape: nothing is asked and nothing stored.
  f.view->ShowTextEditor(2, vxmtpTop);
  f.view->TextEditor()->SetText("dropped");
  f.press(VK_ESCAPE);
  EXPECT_FALSE(f.view->TextEditorShowing());
  EXPECT_EQ(f.edits.size(), 1u);
  EXPECT_EQ(f.view->ImageTopText(2), "top 2");

  // A refusal keeps the old text.
  f.view->ShowTextEditor(0, vxmtpTop);
  f.view->TextEditor()->SetText("refused");
  f.press(VK_RETURN);
  EXPECT_EQ(f.edits.size(), 2u);
  EXPECT_EQ(f.view->ImageTopText(0), "top 0");

  // Opened for the selected image: its first shown row, the bottom one.
  f.view->SetSelectedImage(2);
  EXPECT_TRUE(f.view->ShowTextEditor(false));
  EXPECT_EQ(f.view->TextEditor()->Text(), "bottom 2");
  // Opening another closes this one with its text.
  f.view->TextEditor()->SetText("changed");
  f.view->ShowTextEditor(0, vxmtpBottom);
  EXPECT_EQ(f.view->ImageBottomText(2), "changed");
  EXPECT_EQ(f.view->TextEditor()->Text(), "bottom 0");
  f.view->HideTextEditor(false);
  EXPECT_FALSE(f.view->TextEditorShowing());
}

TEST(MViewTextEditor, ReadOnlyAndHiddenRowsOpenNothing) {
  TedGrid f;
  f.view->SetReadOnly(true);
  f.view->ShowTextEditor(0, vxmtpBottom);
  EXPECT_FALSE(f.view->TextEditorShowing());
  f.view->SetSelectedImage(0);
  EXPECT_FALSE(f.view->ShowTextEditor(false));
  f.view->SetReadOnly(false);
  // The info row shows nothing (vxdtNone); an entry outside the list.
  f.view->ShowTextEditor(0, vxmtpInfo);
  EXPECT_FALSE(f.view->TextEditorShowing());
  // Shown once its default text is set, with the other two, in one step.
  f.view->SetAllText(vxdtCustom, vxdtCustom, vxdtNone);
  EXPECT_EQ(f.view->DefaultInfoText(), vxdtCustom);
  EXPECT_EQ(f.view->DefaultBottomText(), vxdtNone);
  f.view->ShowTextEditor(0, vxmtpInfo);
  EXPECT_TRUE(f.view->TextEditorShowing());
  f.view->HideTextEditor(false);
  f.view->SetAllText(vxdtCustom, vxdtNone, vxdtCustom);
  f.view->ShowTextEditor(5, vxmtpBottom);
  EXPECT_FALSE(f.view->TextEditorShowing());
  f.view->SetShowText(false);
  f.view->ShowTextEditor(0, vxmtpBottom);
  EXPECT_FALSE(f.view->TextEditorShowing());
}

TEST(MViewTextEditor, TheEditFollowsItsEntryAndOneGoneTakesNothing) {
  TedGrid f;
  f.view->ShowTextEditor(1, vxmtpBottom);
  f.view->TextEditor()->SetText("moved along");
  // An entry inserted before it while the grid does not refresh.
  f.view->LockUpdate();
  f.view->InsertImageEx(0, 0);
  f.view->HideTextEditor(true);
  (void)f.view->UnlockUpdate();
  ASSERT_EQ(f.edits.size(), 1u);
  EXPECT_EQ(f.edits[0].index, 2);
  EXPECT_EQ(f.view->ImageBottomText(2), "moved along");

  f.view->ShowTextEditor(2, vxmtpBottom);
  f.view->TextEditor()->SetText("lost");
  f.view->LockUpdate();
  f.view->DeleteImage(2);
  f.view->HideTextEditor(true);
  (void)f.view->UnlockUpdate();
  EXPECT_EQ(f.edits.size(), 1u);
}

TEST(MViewTextEditor, OpensOverTheRowUnderTheCursor) {
  TedGrid f;
  const TRect top = f.view->GetTextRect(1, vxmtpTop);
  const TPoint inside = f.view->ClientToScreen(TPoint{(top.Left + top.Right) / 2, (top.Top + top.Bottom) / 2});
  QCursor::setPos(inside.X, inside.Y);
  if (QCursor::pos() != QPoint(inside.X, inside.Y)) GTEST_SKIP() << "the platform does not move the cursor";
  EXPECT_TRUE(f.view->ShowTextEditor(true));
  ASSERT_TRUE(f.view->TextEditorShowing());
  EXPECT_EQ(f.view->TextEditor()->Text(), "top 1");
  f.view->HideTextEditor(false);
  // Between the rows (over the image) nothing opens.
  const TPoint image = f.view->ClientToScreen(TPoint{(top.Left + top.Right) / 2, top.Bottom + 10});
  QCursor::setPos(image.X, image.Y);
  EXPECT_FALSE(f.view->ShowTextEditor(true));
}

TEST(MViewTextEditor, ScrollingAndZoomingCloseWithoutApplying) {
  TedGrid f(40);
  ASSERT_GT(f.view->MaximumViewY(), 20);
  using Close = void (*)(TedGrid&);
  const std::pair<const char*, Close> closers[] = {
      {"view y", [](TedGrid& g) { g.view->SetViewY(20); }},
      {"scroll message", [](TedGrid& g) { g.scroll(false, SB_LINEDOWN); }},
      {"zoom", [](TedGrid& g) { g.view->SetZoom(150); }},
      {"refresh with a cache update", [](TedGrid& g) { g.view->UpdateEx(true); }},
  };
  for (const auto& [what, close] : closers) {
    SCOPED_TRACE(what);
    f.view->SetViewY(0);
    f.view->ShowTextEditor(0, vxmtpBottom);
    ASSERT_TRUE(f.view->TextEditorShowing());
    f.view->TextEditor()->SetText("never");
    close(f);
    EXPECT_FALSE(f.view->TextEditorShowing());
    testing::processPending();
    EXPECT_TRUE(f.edits.empty());
    EXPECT_EQ(f.view->ImageBottomText(0), "bottom 0");
  }
  // A refresh without a cache update keeps it open.
  f.view->ShowTextEditor(0, vxmtpBottom);
  f.view->UpdateEx(false);
  EXPECT_TRUE(f.view->TextEditorShowing());
  // A closing message of an editor closed before does not close this one.
  const HWND window = f.view->Handle();
  ASSERT_TRUE(PostMessage(window, TVXCustomMView::kMsgTextEditorDone, 1, 0));
  testing::processPending();
  EXPECT_TRUE(f.view->TextEditorShowing());
}

}  // namespace
}  // namespace varnexa
