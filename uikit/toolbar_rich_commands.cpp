// The rich-text toolbar's commands: caption and hint from the word table,
// enabled and checked from the attached editor, and the editor operation
// they run.
//
// Incomplete: the editor's ready-made action classes (TVXRichEditBold and
// the others of the rich-text action family) have not landed; these
// stand-ins serve the toolbar's buttons on any platform rich-edit control
// until they do. The commands that need the pack's own editor (open, save,
// save as, print, font and colour prompts, numbering, justify, redo) stay
// disabled until then.

#include "uikit/toolbar_rich_commands_p.h"

#include <string>

#include "foundation/definitions.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "platform/widgets/actions.h"
#include "platform/widgets/rich_edit.h"
#include "uikit/view_action_base.h"
#include "uikit/view_toolbars.h"

namespace varnexa {

namespace {

// Turns a table of button rows into actions whose state and effect depend on the control attached
// to the toolbar at that moment. vtbCreateRichCommand() finds a row and builds an RtcRichCommand,
// which hooks its own refresh() and run() to the update and execute events. Both fetch the editor
// anew through editor() and then switch on the row's id, so attaching another control needs no
// rewiring here. A new command needs a row and a case in both switches: without the one in
// refresh() it stays disabled, and without the one in run() it does nothing.
struct RtcCommand {
  int32_t id;
  TMsgLanguageWords caption;
  TMsgLanguageWords hint;
  // "..." after the caption: the command opens a dialog.
  bool dialog;
  // Only decides AutoCheck here: off for vxaButton, on for check boxes and radio buttons.
  TVXActionType type;
};

// Rows are found by id, so their order is free, but an id must not occur twice because the first
// match wins.
constexpr RtcCommand rtcCommands[] = {
    {6000, VXMSG_CLEAR, VXMSG_CLEAR, false, vxaButton},
    {6001, VXMsg_OpenFile, VXMsg_OpenFile, true, vxaButton},
    {6002, VXMSG_SAVE, VXMSG_SAVE, false, vxaButton},
    {6003, VXMsg_SaveAs, VXMsg_SaveAs, true, vxaButton},
    {6004, VXMSG_PRINT, VXMSG_PRINT, true, vxaButton},
    {6005, VXMsg_SelectFont, VXMsg_SelectFont, true, vxaButton},
    {6007, VXMsg_FontSize, VXMsg_SpecifyTheFontSize, false, vxaButton},
    {6008, VXMsg_FontColor, VXMsg_FontColor, false, vxaButton},
    {6009, VXMsg_Bold, VXMsg_Bold, false, vxaCheckbox},
    {6010, VXMsg_Italic, VXMsg_Italic, false, vxaCheckbox},
    {6011, VXMsg_Underline, VXMsg_Underline, false, vxaCheckbox},
    {6013, VXMsg_AlignTextLeft, VXMsg_AlignTextLeft, false, vxaRadioButton},
    {6014, VXMsg_AlignTextRight, VXMsg_AlignTextRight, false, vxaRadioButton},
    {6015, VXMsg_CenterText, VXMsg_CenterText, false, vxaRadioButton},
    {6016, VXMsg_JustifyText, VXMsg_JustifyText, false, vxaRadioButton},
    {6017, VXMsg_Bullets, VXMsg_Bullets, false, vxaCheckbox},
    {6018, VXMsg_Numbering, VXMsg_Numbering, false, vxaCheckbox},
    {6019, VXMsg_SelectAll, VXMsg_SelectAll, false, vxaButton},
    {6020, VXMsg_Cut, VXMsg_Cut, false, vxaButton},
    {6021, VXMsg_Copy, VXMsg_Copy, false, vxaButton},
    {6022, VXMsg_Paste, VXMsg_Paste, false, vxaButton},
    {6023, VXMsg_PastePlain, VXMsg_PastePlain, false, vxaButton},
    {6024, VXMsg_Delete, VXMsg_DeleteSelection, false, vxaButton},
    {6025, VXMsg_Undo, VXMsg_Undo, false, vxaButton},
    {6026, VXMsg_Redo, VXMsg_Redo, false, vxaButton},
};

class RtcRichCommand : public TAction, public IVXLanguageUpdatable {
public:
  // The toolbar becomes the owner and is also kept in fToolbar, which is used without a null
  // check, so Toolbar must not be null.
  RtcRichCommand(TCustomVarnexaToolbar* Toolbar, const RtcCommand& Command)
      : TAction(Toolbar), fToolbar(Toolbar), fCommand(Command) {
    SetAutoCheck(Command.type != vxaButton);
    UpdateLanguage();
    // The handlers capture this and are stored in the action itself, so they go away together with
    // the object they point to.
    OnExecute = [this](TObject*) { run(); };
    OnUpdate = [this](TObject*) { refresh(); };
  }

  // Caption and hint are looked up again from the word ids on each call, so calling this after a
  // language change is enough to retranslate the button.
  void UpdateLanguage() override {
    const std::string caption = VXGetMsgWord(fCommand.caption);
    SetCaption(fCommand.dialog ? caption + "..." : caption);
    SetHint(VXGetMsgWord(fCommand.hint));
  }

private:
  // Gives nullptr both when nothing is attached and when the attached control is not a rich edit;
  // refresh() and run() treat the two cases alike.
  TCustomRichEdit* editor() const { return dynamic_cast<TCustomRichEdit*>(fToolbar->GetAttachedControl()); }

  static bool hasStyle(TCustomRichEdit* Edit, TFontStyle Style) {
    return Edit->SelAttributes()->Style().Contains(Style);
  }
  static void toggleStyle(TCustomRichEdit* Edit, TFontStyle Style) {
    // The whole style set is read, changed in one member and written back, so turning on bold
    // keeps an italic that is already set.
    TFontStyles styles = Edit->SelAttributes()->Style();
    if (styles.Contains(Style))
      styles.Exclude(Style);
    else
      styles.Include(Style);
    Edit->SelAttributes()->SetStyle(styles);
  }

  void refresh() {
    TCustomRichEdit* e = editor();
    if (e == nullptr) {
      // Checked is left as it was; it is brought up to date once an editor is attached again.
      SetEnabled(false);
      return;
    }
    const bool writable = !e->ReadOnly();
    const bool selection = e->SelLength() > 0;
    switch (fCommand.id) {
      case 6000: SetEnabled(true); break;
      case 6007: SetEnabled(writable); break;
      case 6009: SetEnabled(writable); SetChecked(hasStyle(e, fsBold)); break;
      case 6010: SetEnabled(writable); SetChecked(hasStyle(e, fsItalic)); break;
      case 6011: SetEnabled(writable); SetChecked(hasStyle(e, fsUnderline)); break;
      case 6013: SetEnabled(true); SetChecked(e->Paragraph()->AlignmentEx() == paLeftJustify); break;
      case 6014: SetEnabled(true); SetChecked(e->Paragraph()->AlignmentEx() == paRightJustify); break;
      case 6015: SetEnabled(true); SetChecked(e->Paragraph()->AlignmentEx() == paCenter); break;
      case 6017: SetEnabled(writable); SetChecked(e->Paragraph()->Numbering() == nsBullet); break;
      case 6019: SetEnabled(true); break;
      case 6020:
      case 6021:
      case 6024: SetEnabled(selection && writable); break;
      case 6022:
      case 6023: SetEnabled(writable && e->CanPaste()); break;
      case 6025: SetEnabled(e->CanUndo()); break;
      default: SetEnabled(false); break;
    }
  }

  void run() {
    TCustomRichEdit* e = editor();
    if (e == nullptr) return;
    switch (fCommand.id) {
      case 6000:
        e->Clear();
        e->SetModified(false);
        break;
      case 6007: {
        // Takes the direction from the component that triggered the action; 0 means no step, and
        // the size stays as it is.
        const int32_t step = VXMouseStepDirection(ActionComponent());
        if (step == 0) break;
        const int32_t size = e->SelAttributes()->Size();
        // A negative size grows away from zero: with a step of 1, 12 becomes 13 and -12 becomes
        // -13. A result of 0 is replaced by 1, so size 1 with a step of -1 stays 1.
        int32_t next = size + (size < 0 ? -step : step);
        if (next == 0) next = 1;
        e->SelAttributes()->SetSize(next);
        break;
      }
      case 6009: toggleStyle(e, fsBold); break;
      case 6010: toggleStyle(e, fsItalic); break;
      case 6011: toggleStyle(e, fsUnderline); break;
      // The check is set here as well as in refresh(), so a second click on the alignment already
      // in force leaves the button checked whatever AutoCheck did to it.
      case 6013: e->Paragraph()->SetAlignmentEx(paLeftJustify); SetChecked(true); break;
      case 6014: e->Paragraph()->SetAlignmentEx(paRightJustify); SetChecked(true); break;
      case 6015: e->Paragraph()->SetAlignmentEx(paCenter); SetChecked(true); break;
      // Anything other than nsBullet, including another kind of numbering, turns into bullets;
      // only bullets are switched off.
      case 6017: e->Paragraph()->SetNumbering(e->Paragraph()->Numbering() == nsBullet ? nsNone : nsBullet); break;
      case 6019: e->SelectAll(); break;
      case 6020: e->CutToClipboard(); break;
      case 6021: e->CopyToClipboard(); break;
      case 6022: e->PasteFromClipboard(); break;
      case 6023: e->PasteAsPlainText(); break;
      case 6024: e->ClearSelection(); break;
      case 6025: e->Undo(); break;
      default: break;
    }
  }

  TCustomVarnexaToolbar* fToolbar;
  RtcCommand fCommand;
};

}  // namespace

TBasicAction* vtbCreateRichCommand(TCustomVarnexaToolbar* Toolbar, int32_t ButtonID) {
  // 6006 and 6012 have no row and so give nullptr. 6008 has one, but refresh() keeps its action
  // disabled.
  for (const RtcCommand& c : rtcCommands)
    if (c.id == ButtonID) return new RtcRichCommand(Toolbar, c);
  return nullptr;
}

}  // namespace varnexa
