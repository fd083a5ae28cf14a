// The rich-text editor actions on the three kinds of target they accept
// (the pack's editor, the platform's rich edit, the pack's one-line edit):
// captions, shortcuts and images, what UpdateTarget enables and checks, and
// what executing changes.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ui/vx_edit.h"
#include "foundation/word_lookup.h"
#include "platform/gui/clipboard.h"
#include "platform/widgets/choice_controls.h"
#include "platform/widgets/rich_edit.h"
#include "uikit/vxxActions.h"
#include "uikit/vxxRichEdit.h"

namespace varnexa {
namespace {

// One editor of each accepted kind holding "Hello world" with "Hello"
// selected, modified, with one step to undo, and text on the clipboard.
struct RaTargets {
  // The clipboard is filled first because the one-line edit pastes from it. The members have
  // initializers, so the editors exist before this body runs.
  RaTargets() {
    Clipboard()->SetAsText("clip");
    for (TCustomRichEdit* e : {static_cast<TCustomRichEdit*>(pack.get()), static_cast<TCustomRichEdit*>(rich.get())}) {
      e->SetBounds(0, 0, 300, 100);
      e->HandleNeeded();
      e->SetText("Hello world");
      // Position 11 is the end of "Hello world", so the "!" is appended there and makes the one
      // step to undo. The text is then 12 characters long, and 0 to 5 selects "Hello".
      e->SetSelection(11, 11, false);
      e->SetSelText("!");
      e->SetSelection(0, 5, false);
      e->SetModified(true);
    }
    edit->HandleNeeded();
    edit->SetText("Hello world");
    // Pasting over the whole text replaces it, so the one-line edit ends up holding "clip", fully
    // selected, with the paste as its step to undo.
    edit->SelectAll();
    edit->PasteFromClipboard();
    edit->SelectAll();
  }
  std::unique_ptr<TVXRichEdit> pack = std::make_unique<TVXRichEdit>(nullptr);
  std::unique_ptr<TRichEdit> rich = std::make_unique<TRichEdit>(nullptr);
  std::unique_ptr<TVXEdit> edit = std::make_unique<TVXEdit>(nullptr);
  std::unique_ptr<TEdit> plainEdit = std::make_unique<TEdit>(nullptr);
};

enum RaTarget : uint8_t { raPack, raRich, raEdit };

// One row describes an action completely: how it is made, how it presents itself, where it is
// enabled and what it does. dialog adds "..." to the expected caption, and image is -1 for an
// action without one.
struct RaCase {
  const char* name;
  std::function<TBaseVXRichEditAction*(TComponent*)> make;
  TMsgLanguageWords caption;
  bool dialog;
  TMsgLanguageWords hint;
  TShortCut shortCut;
  int32_t image;
  TVXActionType type;
  // Enabled for the pack's editor, the platform's rich edit, the one-line
  // edit, in the state of RaTargets.
  bool enabled[3];
  // Checked on the pack's editor before and after executing there (for
  // toggles).
  bool checkedBefore, checkedAfter;
  // What executing on the pack's editor did.
  std::function<void(RaTargets&)> effect;
};

// Wraps the constructor of an action class in a common function type, so one table can hold
// classes that share only their base. The new object is handed to the caller, who has to free it
// when no owner is given.
template <class A>
std::function<TBaseVXRichEditAction*(TComponent*)> raMake() {
  return [](TComponent* Owner) { return new A(Owner); };
}

TEST(RichEditActions, TableOfStateAndEffect) {
  const TShortCut none = scNone;
  // Rows without an effect are not executed, among them those marked as opening a dialog. Redo is
  // disabled for all three targets because nothing has been undone yet. The expected texts start
  // from "Hello world!" with "Hello" selected, so Paste gives "clip world!" and Undo takes back
  // just the "!".
  const std::vector<RaCase> cases = {
      {"NewDocument", raMake<TVXRichEditNewDocument>(), VXMSG_CLEAR, false, VXMSG_CLEAR, ShortCut('N', {ssCtrl}), 25,
       vxaButton, {true, true, true}, false, false,
       [](RaTargets& t) {
         EXPECT_EQ(t.pack->Text(), "");
         EXPECT_FALSE(t.pack->Modified());
       }},
      {"PromptToOpen", raMake<TVXRichEditPromptToOpen>(), VXMsg_OpenFile, true, VXMsg_OpenFile,
       ShortCut('O', {ssCtrl}), 7, vxaButton, {true, false, false}, false, false, nullptr},
      {"Save", raMake<TVXRichEditSave>(), VXMSG_SAVE, false, VXMSG_SAVE, ShortCut('S', {ssCtrl}), 8, vxaButton,
       {true, false, false}, false, false, nullptr},
      {"PromptToSave", raMake<TVXRichEditPromptToSave>(), VXMsg_SaveAs, true, VXMsg_SaveAs,
       ShortCut('S', {ssCtrl, ssAlt}), 9, vxaButton, {true, false, false}, false, false, nullptr},
      {"PromptToPrint", raMake<TVXRichEditPromptToPrint>(), VXMSG_PRINT, true, VXMSG_PRINT, none, 26, vxaButton,
       {true, true, true}, false, false, nullptr},
      {"SelectFont", raMake<TVXRichEditSelectFont>(), VXMsg_SelectFont, true, VXMsg_SelectFont, none, -1, vxaButton,
       {true, false, false}, false, false, nullptr},
      {"SelectFontColor", raMake<TVXRichEditSelectFontColor>(), VXMsg_FontColor, false, VXMsg_FontColor, none, -1,
       vxaButton, {true, false, false}, false, false, nullptr},
      {"FontSize", raMake<TVXRichEditFontSize>(), VXMsg_FontSize, false, VXMsg_SpecifyTheFontSize, none, -1,
       vxaButton, {true, true, false}, false, false, nullptr},
      {"Bold", raMake<TVXRichEditBold>(), VXMsg_Bold, false, VXMsg_Bold, none, -1, vxaCheckbox, {true, true, false},
       false, true, [](RaTargets& t) { EXPECT_TRUE(t.pack->SelAttributes()->Bold()); }},
      {"Italic", raMake<TVXRichEditItalic>(), VXMsg_Italic, false, VXMsg_Italic, none, -1, vxaCheckbox,
       {true, true, false}, false, true, [](RaTargets& t) { EXPECT_TRUE(t.pack->SelAttributes()->Italic()); }},
      {"Underline", raMake<TVXRichEditUnderline>(), VXMsg_Underline, false, VXMsg_Underline, none, -1, vxaCheckbox,
       {true, true, false}, false, true, [](RaTargets& t) { EXPECT_TRUE(t.pack->SelAttributes()->Underline()); }},
      {"Bullets", raMake<TVXRichEditBullets>(), VXMsg_Bullets, false, VXMsg_Bullets, none, -1, vxaCheckbox,
       {true, true, false}, false, true,
       [](RaTargets& t) { EXPECT_EQ(t.pack->Paragraph()->Numbering(), nbBullet); }},
      {"Numbering", raMake<TVXRichEditNumbering>(), VXMsg_Numbering, false, VXMsg_Numbering, none, -1, vxaCheckbox,
       {true, false, false}, false, true,
       [](RaTargets& t) {
         // Switching numbering on sets three properties together, so the format and the start at 1
         // are checked along with the kind.
         EXPECT_EQ(t.pack->Paragraph()->Numbering(), nbArabicNumbers);
         EXPECT_EQ(t.pack->Paragraph()->NumberingStyle(), nsPeriod);
         EXPECT_EQ(t.pack->Paragraph()->NumberingStart(), 1);
       }},
      {"AlignLeft", raMake<TVXRichEditAlignLeft>(), VXMsg_AlignTextLeft, false, VXMsg_AlignTextLeft, none, -1,
       vxaRadioButton, {true, true, false}, true, true,
       [](RaTargets& t) { EXPECT_EQ(t.pack->Paragraph()->Alignment(), paLeftJustify); }},
      {"AlignRight", raMake<TVXRichEditAlignRight>(), VXMsg_AlignTextRight, false, VXMsg_AlignTextRight, none, -1,
       vxaRadioButton, {true, true, false}, false, true,
       [](RaTargets& t) { EXPECT_EQ(t.pack->Paragraph()->Alignment(), paRightJustify); }},
      {"AlignCenter", raMake<TVXRichEditAlignCenter>(), VXMsg_CenterText, false, VXMsg_CenterText, none, -1,
       vxaRadioButton, {true, true, false}, false, true,
       [](RaTargets& t) { EXPECT_EQ(t.pack->Paragraph()->Alignment(), paCenter); }},
      {"AlignJustify", raMake<TVXRichEditAlignJustify>(), VXMsg_JustifyText, false, VXMsg_JustifyText, none, -1,
       vxaRadioButton, {true, false, false}, false, true,
       [](RaTargets& t) { EXPECT_EQ(t.pack->Paragraph()->Alignment(), paJustify); }},
      {"Cut", raMake<TVXRichEditCut>(), VXMsg_Cut, false, VXMsg_Cut, none, -1, vxaButton, {true, true, true}, false,
       false,
       [](RaTargets& t) {
         // Cut removes the five selected characters and leaves the space in front of "world!". The
         // clipboard must change from "clip" to "Hello", which tells a cut from a plain delete.
         EXPECT_EQ(t.pack->Text(), " world!");
         EXPECT_EQ(Clipboard()->AsText(), "Hello");
       }},
      {"Copy", raMake<TVXRichEditCopy>(), VXMsg_Copy, false, VXMsg_Copy, none, -1, vxaButton, {true, true, true},
       false, false,
       [](RaTargets& t) {
         // The text stays whole; the new clipboard content is the one sign that the copy ran.
         EXPECT_EQ(t.pack->Text(), "Hello world!");
         EXPECT_EQ(Clipboard()->AsText(), "Hello");
       }},
      {"Paste", raMake<TVXRichEditPaste>(), VXMsg_Paste, false, VXMsg_Paste, none, -1, vxaButton, {true, true, true},
       false, false, [](RaTargets& t) { EXPECT_EQ(t.pack->Text(), "clip world!"); }},
      {"PasteSpecial", raMake<TVXRichEditPasteSpecial>(), VXMsg_PastePlain, false, VXMsg_PastePlain, none, -1,
       vxaButton, {true, true, false}, false, false,
       [](RaTargets& t) { EXPECT_EQ(t.pack->Text(), "clip world!"); }},
      {"Delete", raMake<TVXRichEditDelete>(), VXMsg_Delete, false, VXMsg_DeleteSelection, none, -1, vxaButton,
       {true, true, true}, false, false, [](RaTargets& t) { EXPECT_EQ(t.pack->Text(), " world!"); }},
      {"Undo", raMake<TVXRichEditUndo>(), VXMsg_Undo, false, VXMsg_Undo, none, -1, vxaButton, {true, true, true},
       false, false, [](RaTargets& t) { EXPECT_EQ(t.pack->Text(), "Hello world"); }},
      {"Redo", raMake<TVXRichEditRedo>(), VXMsg_Redo, false, VXMsg_Redo, none, -1, vxaButton, {false, false, false},
       false, false, nullptr},
      {"SelectAll", raMake<TVXRichEditSelectAll>(), VXMsg_SelectAll, false, VXMsg_SelectAll, none, -1, vxaButton,
       {true, true, true}, false, false, [](RaTargets& t) { EXPECT_EQ(t.pack->SelLength(), 12); }},
  };
  for (const RaCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh targets for each row, because an effect changes the text, the selection and the
    // clipboard that the next row depends on.
    RaTargets t;
    std::unique_ptr<TBaseVXRichEditAction> action(c.make(nullptr));
    EXPECT_EQ(action->Caption(), VXGetMsgWord(c.caption) + (c.dialog ? "..." : ""));
    EXPECT_EQ(action->Hint(), VXGetMsgWord(c.hint));
    EXPECT_EQ(action->ShortCut(), c.shortCut);
    EXPECT_EQ(action->ImageIndex(), c.image);
    EXPECT_EQ(action->ActionType(), c.type);
    // Toggles and alignments check themselves when clicked, plain buttons do not, so the
    // expectation follows from the type column.
    EXPECT_EQ(action->AutoCheck(), c.type != vxaButton);
    // The accepted kinds; a plain platform edit is none of them.
    EXPECT_TRUE(action->HandlesTarget(t.pack.get()));
    EXPECT_TRUE(action->HandlesTarget(t.rich.get()));
    EXPECT_TRUE(action->HandlesTarget(t.edit.get()));
    EXPECT_FALSE(action->HandlesTarget(t.plainEdit.get()));
    EXPECT_FALSE(action->HandlesTarget(nullptr));
    TObject* targets[3] = {t.pack.get(), t.rich.get(), t.edit.get()};
    // The loop runs backwards so that the pack's editor is updated last. The Checked test after
    // the loop reads the state left by that update.
    for (int k = 2; k >= 0; --k) {
      // Enabling the action first keeps a false result for one target from carrying over to the
      // next; what is read afterwards was decided by UpdateTarget.
      action->SetEnabled(true);
      action->UpdateTarget(targets[k]);
      EXPECT_EQ(action->Enabled(), c.enabled[k]) << "target " << k;
    }
    EXPECT_EQ(action->Checked(), c.checkedBefore);
    // A row without an effect stops here, and its checkedAfter is not looked at.
    if (c.effect) {
      action->ExecuteTarget(t.pack.get());
      c.effect(t);
      // The effect is checked first, then the action is updated from the changed editor, so
      // Checked reflects the new state.
      action->UpdateTarget(t.pack.get());
      EXPECT_EQ(action->Checked(), c.checkedAfter);
    }
  }
}

// Covers what the table leaves out: executing on the other two kinds of target, and executing
// twice to switch a toggle back.
TEST(RichEditActions, TogglesOnThePlatformsEditorAndTheOneLineEdit) {
  RaTargets t;
  TVXRichEditBold bold(nullptr);
  bold.ExecuteTarget(t.rich.get());
  EXPECT_TRUE(t.rich->SelAttributes()->Style().Contains(fsBold));
  bold.UpdateTarget(t.rich.get());
  EXPECT_TRUE(bold.Checked());
  // The second run on the same selection takes bold away again, so the action toggles instead of
  // only setting.
  bold.ExecuteTarget(t.rich.get());
  EXPECT_FALSE(t.rich->SelAttributes()->Style().Contains(fsBold));

  TVXRichEditBullets bullets(nullptr);
  bullets.ExecuteTarget(t.rich.get());
  // The platform's editor has its own constant, nsBullet, where the pack's editor uses nbBullet.
  EXPECT_EQ(t.rich->Paragraph()->Numbering(), nsBullet);
  // Numbering over bullets gives numbers with a period from 1; twice, none.
  TVXRichEditNumbering numbering(nullptr);
  bullets.ExecuteTarget(t.pack.get());
  numbering.ExecuteTarget(t.pack.get());
  // Numbering replaces the bullets set just before it. Executing again then gives no list at all;
  // it does not go back to bullets.
  EXPECT_EQ(t.pack->Paragraph()->Numbering(), nbArabicNumbers);
  numbering.ExecuteTarget(t.pack.get());
  EXPECT_EQ(t.pack->Paragraph()->Numbering(), nbNone);
  // The platform's editor has no numbering: nothing happens there.
  numbering.ExecuteTarget(t.rich.get());
  // The bullet set earlier in this test is still there, so the action neither numbers the
  // paragraph nor removes what it finds.
  EXPECT_EQ(t.rich->Paragraph()->Numbering(), nsBullet);

  // The one-line edit: delete, undo, select all.
  TVXRichEditDelete del(nullptr);
  t.edit->SelectAll();
  del.ExecuteTarget(t.edit.get());
  EXPECT_EQ(t.edit->Text(), "");
  TVXRichEditUndo undo(nullptr);
  // Enabled is valid only after an update, and the deletion has just given the box something to
  // undo.
  undo.UpdateTarget(t.edit.get());
  EXPECT_TRUE(undo.Enabled());
  undo.ExecuteTarget(t.edit.get());
  // Undo takes back just the deletion, so the text is "clip" again and not the "Hello world" from
  // before the paste.
  EXPECT_EQ(t.edit->Text(), "clip");
  // Style actions do nothing on it.
  bold.ExecuteTarget(t.edit.get());
  EXPECT_EQ(t.edit->Text(), "clip");
}

// Collects four special cases on one set of targets. Read-only is switched off again before the
// next case, because the later ones write to the same editor.
TEST(RichEditActions, ReadOnlySaveRightToLeftAndFontSizeSteps) {
  RaTargets t;
  TVXRichEditCut cut(nullptr);
  TVXRichEditBold bold(nullptr);
  t.pack->SetReadOnly(true);
  cut.UpdateTarget(t.pack.get());
  bold.UpdateTarget(t.pack.get());
  // "Hello" is still selected, so cut would be available; read-only alone turns it off.
  EXPECT_FALSE(cut.Enabled());
  EXPECT_FALSE(bold.Enabled());
  t.pack->SetReadOnly(false);

  TVXRichEditSave save(nullptr);
  // The targets start out modified, so the flag has to be cleared to see the save item go off.
  t.pack->SetModified(false);
  save.UpdateTarget(t.pack.get());
  EXPECT_FALSE(save.Enabled());
  // With this property off, the same unmodified editor no longer keeps the action disabled.
  save.SetEnableOnlyWhenChanged(false);
  save.UpdateTarget(t.pack.get());
  EXPECT_TRUE(save.Enabled());

  // Left in a right-to-left editor is written as right, which the paragraph
  // write turns back into left in the window.
  TVXRichEditAlignLeft left(nullptr);
  t.pack->SetBiDiMode(bdRightToLeft);
  left.ExecuteTarget(t.pack.get());
  TParaFormat2 f;
  t.pack->GetParaFormat(f);
  EXPECT_EQ(f.wAlignment, PFA_LEFT);
  // No UpdateTarget comes in between, so executing must itself leave the action checked.
  EXPECT_TRUE(left.Checked());

  // A step from a control: shrinking a 1-point selection keeps 1 point.
  TControl button(nullptr);
  TVXRichEditFontSize size(nullptr);
  // The smallest size is the interesting start, because a step down from 1 would reach 0.
  t.pack->SelAttributes()->SetSize(1);
  size.SetActionComponent(&button);
  // The direction is read from the same control that the action is given, so the test can expect
  // the right result for either one: 2 after a step up, otherwise still 1.
  const int32_t step = VXMouseStepDirection(&button);
  size.ExecuteTarget(t.pack.get());
  EXPECT_EQ(t.pack->SelAttributes()->Size(), step > 0 ? 2 : 1);
  // Detached while the control still exists.
  size.SetActionComponent(nullptr);
}

TEST(RichEditActions, AFreedEditorEmptiesTheProperty) {
  auto editor = std::make_unique<TVXRichEdit>(nullptr);
  TVXRichEditCopy copy(nullptr);
  copy.SetRichEdit(editor.get());
  EXPECT_EQ(copy.RichEdit(), editor.get());
  RaTargets t;
  // An action with an editor assigned accepts that one and refuses any other, even one of the same
  // class.
  EXPECT_FALSE(copy.HandlesTarget(t.pack.get()));
  EXPECT_TRUE(copy.HandlesTarget(editor.get()));
  editor.reset();
  // The action must notice that the editor is gone, or its property would keep pointing to freed
  // memory. Once it is empty, the action accepts other editors again.
  EXPECT_EQ(copy.RichEdit(), nullptr);
  EXPECT_TRUE(copy.HandlesTarget(t.pack.get()));
  // These editors were created without a form and hold no focus, so requiring focus is enough to
  // refuse the one that was accepted a moment before.
  copy.SetRequiresFocus(true);
  EXPECT_FALSE(copy.HandlesTarget(t.pack.get()));
}

}  // namespace
}  // namespace varnexa
