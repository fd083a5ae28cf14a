// TVXRichEdit: construction, the window state it keeps, editing, keys,
// links and the properties over the platform's rich-edit control.

#include "uikit/vx_rich_edit.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "foundation/prompts.h"
#include "foundation/vxsettings.h"
#include "platform/gui/keyboard.h"
#include "platform/gui/screen.h"
#include "platform/gui/window.h"
#include "platform/rtl/rtl_math.h"
#include "platform/gui/clipboard.h"
#include "platform/gui/image_list.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/actions.h"
#include "platform/widgets/application.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/release_later.h"
#include "uikit/hover_toolbars.h"
#include "uikit/popup_menus.h"

namespace varnexa {
namespace {

// The process's rich-edit version: 0 not yet asked, 1 none, 2 and up the
// version of the control. The platform's control is built in and offers the
// whole 2.0-and-later feature set, so it counts as the newest version.
int32_t& vreVersion() {
  // The one copy lives here and is handed out by reference, so the value vreLoadLibrary stores is
  // the one RichEditVersion, Zoom and SetZoom read.
  static int32_t version = 0;
  return version;
}

constexpr int32_t kVreNewestVersion = 6;
// These two are virtual-key codes, not characters: KeyDown compares them with Key to make the
// selected text smaller or larger while Ctrl is held.
constexpr uint16_t kVreCommaKey = 0xBC;
constexpr uint16_t kVrePeriodKey = 0xBE;

// The constructor calls this through a comma expression in its base initialiser, so the version is
// set before the platform control is built. Later editors find it above 0 and leave it alone.
void vreLoadLibrary() {
  int32_t& version = vreVersion();
  if (version > 0) return;
  version = kVreNewestVersion;
}

bool vreBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\x0B'; }

// The window's input-language bits 1, 2, 4, 8 of the options.
uint32_t vreLanguageBits(TVXLanguageOptions Options) {
  // Bit i stands for the enumerator with value i, so the order of TVXLanguageOption must not
  // change. The default set {rlAutoFont} gives 1 << 1 = 2.
  uint32_t bits = 0;
  for (uint8_t i = 0; i < 4; ++i)
    if (Options.Contains(TVXLanguageOption(i))) bits |= 1u << i;
  return bits;
}

// Finds the first and last characters that are not blank and copies what lies between. For text of
// blanks alone, a reaches b in the first loop, the second loop does not run and the result is
// empty.
std::string vreTrimmed(const std::string& Text) {
  size_t a = 0, b = Text.size();
  while (a < b && vreBlank(Text[a])) ++a;
  while (b > a && vreBlank(Text[b - 1])) --b;
  return Text.substr(a, b - a);
}

}  // namespace

// ---- construction ---------------------------------------------------------------------------

TVXRichEdit::TVXRichEdit(TComponent* AOwner) : TCustomRichEdit((vreLoadLibrary(), AOwner)) {
  // The attribute objects keep a plain pointer to this editor, so they must not outlive it.
  fDefAttributes = std::make_unique<TVXTextAttributes>(this, atDefaultText);
  fSelAttributes = std::make_unique<TVXTextAttributes>(this, atSelected);
  fWordAttributes = std::make_unique<TVXTextAttributes>(this, atWord);
  fParagraph = std::make_unique<TVXParaAttributes>(this);
  // Without a screen object the field keeps its initial 96 by 96.
  if (TScreen* screen = Screen()) fScreenLogPixels = TPoint{screen->PixelsPerInch(), screen->PixelsPerInch()};
  SetScrollBars(ssBoth);
  // KeepScrollBars has the opposite sense of fHideScrollBars, hence the negation here and in
  // SetHideScrollBars.
  SetKeepScrollBars(!fHideScrollBars);
  SetDragDropText(fOLEDragDrop);
  // The base setter is named on purpose: this class's own SetAutoURLDetect would return at once,
  // because the value passed equals the field.
  TCustomRichEdit::SetAutoURLDetect(fAutoURLDetect);
  TCustomRichEdit::SetUndoLimit(fUndoLimit);
  OnLink = [this](TObject*, TRichLinkAction Action, TMouseButton Button, int32_t Start, int32_t End) {
    linkEvent(Action, Button, Start, End);
  };
}

TVXRichEdit::~TVXRichEdit() {
  // Freed in the editor's order, before the platform control goes.
  fSelAttributes.reset();
  fDefAttributes.reset();
  fWordAttributes.reset();
  fParagraph.reset();
  // The field is cleared before the delete, so anything that looks at fToolbar while the toolbar
  // is being destroyed finds none and cannot free it a second time.
  if (TVXRichEditHoverToolbar* toolbar = fToolbar) {
    fToolbar = nullptr;
    delete toolbar;
  }
  fPopup.reset();
}

int32_t TVXRichEdit::RichEditVersion() { return vreVersion(); }

// Hands the stored options to each window as it is made. Setters such as SetWordSelection and
// SetLanguageOptions only fill their field while there is no window, so an option left out here
// would be lost.
void TVXRichEdit::CreateWnd() {
  TCustomRichEdit::CreateWnd();
  SetAutoWordSelection(fWordSelection);
  TCustomRichEdit::SetAutoURLDetect(fAutoURLDetect);
  // The call returns the limit now in force, which replaces the one asked for, so UndoLimit()
  // reports what the window took.
  fUndoLimit = TCustomRichEdit::SetUndoLimit(fUndoLimit);
  TCustomRichEdit::SetLanguageOptions(vreLanguageBits(fLanguageOptions));
  updateToolbar();
}

void TVXRichEdit::FontChanged() {
  TCustomRichEdit::FontChanged();
  // The pointer is empty before the constructor body makes the object and after the destructor
  // frees it; a font change at such a time must go no further than the base class.
  if (fDefAttributes) fDefAttributes->Assign(Font());
}

void TVXRichEdit::BiDiModeChanged() {
  // The paragraph format below is sent to the window, so the window has to exist first.
  HandleNeeded();
  TCustomRichEdit::BiDiModeChanged();
  // The paragraph alignment follows the control's alignment again.
  TParaFormat2 f;
  f.dwMask = PFM_ALIGNMENT;
  // The window counts alignments from 1 and the control from 0, so left-justified, 0, is sent as
  // 1. The mask names the alignment alone, which leaves the other paragraph settings as they are.
  f.wAlignment = uint16_t(Alignment() + 1);
  SetParaFormat(f);
}

void TVXRichEdit::WndProc(TMessage& Message) { TCustomRichEdit::WndProc(Message); }

// ---- content --------------------------------------------------------------------------------

void TVXRichEdit::Clear() {
  TCustomRichEdit::Clear();
  // Must follow the base call, since emptying the text may itself count as a modification.
  SetModified(false);
}

void TVXRichEdit::ClearUndo() { TCustomRichEdit::ClearUndo(); }
void TVXRichEdit::Undo() { TCustomRichEdit::Undo(); }
void TVXRichEdit::Redo() { TCustomRichEdit::Redo(); }

// Saves the selection, moves the caret to the insertion point, sets the font there and inserts the
// text. The Restore guard puts the saved offsets back on every way out, including an exception
// from one of these steps.
void TVXRichEdit::InsertFormattedText(int32_t Index, const std::string& NewText, TFont* AFont) {
  if (NewText.empty()) return;
  const int32_t start = SelStart(), length = SelLength();
  struct Restore {
    TVXRichEdit* Self;
    int32_t Start, Length;
    ~Restore() { Self->SetSelection(Start, Start + Length, false); }
  } restore{this, start, length};
  if (Index >= 0) TCustomRichEdit::SetSelStart(Index);
  else TCustomRichEdit::SetSelStart(start);
  // The selection is empty at this point, so the font applies to what is inserted next and not to
  // existing text. It therefore has to come before SetSelText.
  if (AFont) fSelAttributes->Assign(AFont);
  SetSelText(NewText);
}

void TVXRichEdit::InsertFormattedText(int32_t Index, const std::string& NewText, TFontStyles FontStyle,
                                      const std::string& FontName, TColor FontColor, int32_t FontHeight) {
  if (NewText.empty()) return;
  TFont font;
  // Read before the caret moves: a name, colour or height that is not given comes from the current
  // selection, not from the text around Index. The style has no such default, so an empty
  // FontStyle gives plain text.
  fSelAttributes->AssignTo(&font);
  font.SetStyle(FontStyle);
  if (!FontName.empty()) font.SetName(FontName);
  if (FontColor != clDefault) font.SetColor(FontColor);
  if (FontHeight != 0) font.SetHeight(FontHeight);
  InsertFormattedText(Index, NewText, &font);
}

void TVXRichEdit::AddFormattedText(const std::string& NewText, TFont* AFont) {
  InsertFormattedText(GetTextLen(), NewText, AFont);
}

void TVXRichEdit::AddFormattedText(const std::string& NewText, TFontStyles FontStyle, const std::string& FontName,
                                   TColor FontColor, int32_t FontHeight) {
  InsertFormattedText(GetTextLen(), NewText, FontStyle, FontName, FontColor, FontHeight);
}

void TVXRichEdit::AddLine(const std::string& NewText) {
  // Unlike AddFormattedText, no selection is saved here, so the caret stays at the end of the
  // document.
  TCustomRichEdit::SetSelStart(GetTextLen());
  SetSelText(NewText + "\r\n");
}

void TVXRichEdit::SetSelStart(int32_t Value) { SetSelection(Value, Value, false); }

void TVXRichEdit::SetSelLength(int32_t Value) {
  const int32_t start = SelStart();
  // The sum is made in 64 bits because start plus a large Value can exceed 32 bits; it is then
  // held between 0 and INT32_MAX. With start 5 and Value -8 the sum -3 becomes 0, and the call
  // selects (5, 0).
  SetSelection(start, int32_t(std::clamp<int64_t>(int64_t(start) + Value, 0, INT32_MAX)), true);
}

void TVXRichEdit::SetSelText(const std::string& Value) {
  fUpdatingLines = true;
  struct Reset {
    bool& Flag;
    ~Reset() { Flag = false; }
  } reset{fUpdatingLines};
  ReplaceSelection(Value, fUndoLimit > 1 && fUndoOnReplace, false);
}

void TVXRichEdit::SetMaxLength(int32_t Value) {
  // 0 means the most the window holds.
  TCustomRichEdit::SetMaxLength(Value);
}

int32_t TVXRichEdit::GetTextLengthEx() const { return GetTextLen(); }

// Looks for the word's start to the left of the caret and its end to the right, then trims the
// blanks the break search leaves at either end. A caret at 0 needs no search to the left.
std::string TVXRichEdit::WordAtCursor() {
  if (!HandleAllocated()) return {};
  const int32_t caret = SelStart();
  int32_t start = 0;
  if (caret > 0) {
    // On a delimiter the search moves back to the word before it; inside a word it goes to that
    // word's start. The loop below then steps over delimiters still at the front, stopping at the
    // end of the text.
    start = FindWordBreak(wbIsDelimiter, caret) ? FindWordBreak(wbMoveWordLeft, caret) : FindWordBreak(wbLeft, caret);
    while (start < GetTextLen() && FindWordBreak(wbIsDelimiter, start)) ++start;
  }
  const int32_t end = FindWordBreak(wbRight, caret);
  // Skipping delimiters can carry start beyond end; std::max then makes the range empty instead of
  // reversed.
  return vreTrimmed(GetTextRange(start, std::max(start, end)));
}

void TVXRichEdit::SetSelectionAsLink() {
  TCharFormat2 f;
  // Only the link bit is named in the mask, so font, colour and the rest of the selection's format
  // stay.
  f.dwMask = CFM_LINK;
  f.dwEffects = CFE_LINK;
  SetCharFormat(SCF_SELECTION, f);
}

void TVXRichEdit::PasteAsPlainText() {
  // The test is made here because SetSelText has none of its own.
  if (ReadOnly()) return;
  SetSelText(Clipboard()->AsText());
}

void TVXRichEdit::RemoveCurrentFormatting() {
  // Without a selection nothing is done, so the format for text typed next at the caret is not
  // reset.
  if (SelLength() > 0) fSelAttributes->Assign(fDefAttributes.get());
}

bool TVXRichEdit::PromptForFont(int32_t PosX, int32_t PosY) {
  TFont font;
  // The dialog works on this copy, so cancelling leaves the selection's format untouched.
  fSelAttributes->AssignTo(&font);
  if (!VXPromptForFont(&font, PosX, PosY)) return false;
  fSelAttributes->Assign(&font);
  return true;
}

bool TVXRichEdit::PromptForColor(int32_t PosX, int32_t PosY) {
  TColor color = fSelAttributes->Color();
  if (!VXPromptForColor(color, PosX, PosY)) return false;
  fSelAttributes->SetColor(color);
  return true;
}

std::string TVXRichEdit::RTFText() const { return RichText(false); }

void TVXRichEdit::SetRTFText(const std::string& Value) {
  if (Value.empty()) {
    SetText("");
    return;
  }
  // Text that is no rich text is shown as it stands.
  if (!SetRichText(Value)) SetText(Value);
}

// ---- properties -----------------------------------------------------------------------------

void TVXRichEdit::SetAdvancedTypography(bool Value) {
  // The toolkit's layout always shapes text fully: the setting is kept for
  // the window to be made.
  fAdvancedTypography = Value;
}

TVXSelectionTypes TVXRichEdit::SelectionTypes() const {
  TVXSelectionTypes result;
  if (!HandleAllocated()) return result;
  // Several bits can be set at once: SEL_TEXT with SEL_MULTICHAR gives {slText, slMultiChar}.
  const uint32_t t = SelectionType();
  if (t & SEL_TEXT) result.Include(slText);
  if (t & SEL_OBJECT) result.Include(slObject);
  if (t & SEL_MULTICHAR) result.Include(slMultiChar);
  if (t & SEL_MULTIOBJECT) result.Include(slMultiObject);
  return result;
}

// The base class is asked only while the window exists; before that these three answer false.
bool TVXRichEdit::CanUndo() const { return HandleAllocated() && TCustomRichEdit::CanUndo(); }
bool TVXRichEdit::CanRedo() const { return HandleAllocated() && TCustomRichEdit::CanRedo(); }
bool TVXRichEdit::CanPaste() const { return HandleAllocated() && TCustomRichEdit::CanPaste(); }

// The platform's kind is converted by number, so the order of TVXUndoName has to match it: 1
// becomes unTyping, 5 becomes unPaste.
TVXUndoName TVXRichEdit::UndoName() const { return HandleAllocated() ? TVXUndoName(UndoKind()) : unUnknown; }
TVXUndoName TVXRichEdit::RedoName() const { return HandleAllocated() ? TVXUndoName(RedoKind()) : unUnknown; }

void TVXRichEdit::SetAutoToolbar(bool Value) {
  fAutoToolbar = Value;
  updateToolbar();
}

void TVXRichEdit::SetAllowGutterSelection(bool Value) {
  // The toolkit's editor has no selection bar at its left edge; the setting
  // is kept.
  fGutterSelection = Value;
}

bool TVXRichEdit::AutoURLDetect() const {
  return HandleAllocated() ? TCustomRichEdit::AutoURLDetect() : fAutoURLDetect;
}

void TVXRichEdit::SetAutoURLDetect(bool Value) {
  if (Value == fAutoURLDetect) return;
  fAutoURLDetect = Value;
  // Without a window the field is enough, as CreateWnd passes it on.
  if (HandleAllocated()) TCustomRichEdit::SetAutoURLDetect(Value);
}

// The window takes the scroll-bar and drag-and-drop options as they change,
// so it is not made again for them.
void TVXRichEdit::SetHideScrollBars(bool Value) {
  if (Value == fHideScrollBars) return;
  fHideScrollBars = Value;
  SetKeepScrollBars(!Value);
}

void TVXRichEdit::SetOLEDragDrop(bool Value) {
  if (Value == fOLEDragDrop) return;
  fOLEDragDrop = Value;
  SetDragDropText(Value);
}

TVXLanguageOptions TVXRichEdit::LanguageOptions() const {
  if (!HandleAllocated()) return fLanguageOptions;
  const uint32_t bits = TCustomRichEdit::LanguageOptions();
  TVXLanguageOptions result;
  // The reverse of vreLanguageBits; bits above the lowest four have no enumerator and are dropped.
  for (uint8_t i = 0; i < 4; ++i)
    if (bits & (1u << i)) result.Include(TVXLanguageOption(i));
  return result;
}

void TVXRichEdit::SetLanguageOptions(TVXLanguageOptions Value) {
  // Stored even while a window exists, so a window made later starts with the same options.
  fLanguageOptions = Value;
  if (HandleAllocated()) TCustomRichEdit::SetLanguageOptions(vreLanguageBits(Value));
}

bool TVXRichEdit::WordSelection() const { return HandleAllocated() ? AutoWordSelection() : fWordSelection; }

void TVXRichEdit::SetWordSelection(bool Value) {
  fWordSelection = Value;
  if (HandleAllocated()) SetAutoWordSelection(Value);
}

void TVXRichEdit::SetUndoLimit(int32_t Value) {
  if (Value == fUndoLimit) return;
  fUndoLimit = Value;
  // The field takes the limit the window granted. If that differs from Value, a repeated call with
  // the same Value is not stopped by the test above and asks the window again.
  if (HandleAllocated()) fUndoLimit = TCustomRichEdit::SetUndoLimit(Value);
}

int32_t TVXRichEdit::Zoom() const {
  if (vreVersion() < 3 || !HandleAllocated()) return 100;
  int32_t numerator = 0, denominator = 0;
  GetZoom(numerator, denominator);
  // The window gives its zoom as a fraction: 3 over 2 is reported as 150. A zero denominator means
  // no zoom is set and reads as 100, which also avoids dividing by zero.
  return denominator > 0 ? MulDiv(100, numerator, denominator) : 100;
}

void TVXRichEdit::SetZoom(int32_t Value) {
  if (vreVersion() < 3 || !HandleAllocated()) return;
  // The ratio 0 to 0 turns zooming off; other values are sent as a percentage, 150 as 150 to 100.
  if (Value == 0) TCustomRichEdit::SetZoom(0, 0);
  else TCustomRichEdit::SetZoom(Value, 100);
}

void TVXRichEdit::SetReadOnly(bool Value) {
  TCustomRichEdit::SetReadOnly(Value);
  // A read-only editor has no hover toolbar, so the change can hide it or bring it back.
  updateToolbar();
}

// ---- events ---------------------------------------------------------------------------------

void TVXRichEdit::DoURLClick(const std::string& URLText, TMouseButton Button) {
  if (OnURLClick) OnURLClick(this, URLText, Button);
}

void TVXRichEdit::DoURLHover(const std::string& URLText) {
  if (OnURLHover) OnURLHover(this, URLText);
}

bool TVXRichEdit::DoDragAllowed(TShiftState ShiftState, TVXDropEffects& AllowedEffects) {
  // With no handler set, the result is false and AllowedEffects stays as the caller passed it.
  bool handled = false;
  if (OnDragAllowed) OnDragAllowed(this, ShiftState, AllowedEffects, handled);
  return handled;
}

bool TVXRichEdit::DoGetDragDropEffect(TShiftState ShiftState, TVXDropEffects& AllowedEffects) {
  bool handled = false;
  if (OnGetDragDropEffect) OnGetDragDropEffect(this, ShiftState, AllowedEffects, handled);
  return handled;
}

bool TVXRichEdit::DoQueryAcceptData(void* ADataObject, uint16_t& AFormat, uint32_t ClipboardOperation, bool Really,
                                    uintptr_t IconMetaPict) {
  bool handled = false;
  if (OnQueryAcceptData) OnQueryAcceptData(this, ADataObject, AFormat, ClipboardOperation, Really, IconMetaPict, handled);
  return handled;
}

// Turns the control's link notifications into hover and click events. A click needs a press and a
// release of the same button over the same link: press and release on 10 to 25 fire it, a release
// on 40 to 52 does not.
void TVXRichEdit::linkEvent(TRichLinkAction Action, TMouseButton Button, int32_t Start, int32_t End) {
  // With detection off no link fires events, not even one marked by SetSelectionAsLink.
  if (!AutoURLDetect()) return;
  switch (Action) {
    case rlaMouseMove: DoURLHover(GetTextRange(Start, End)); break;
    case rlaButtonDown:
      if (Button == mbLeft || Button == mbRight) {
        fURLClickRange = TCharRange{Start, End};
        fURLClickBtn = Button;
      }
      break;
    case rlaButtonUp: {
      const bool same = fURLClickBtn == Button && fURLClickRange.cpMin == Start && fURLClickRange.cpMax == End;
      // Each release disarms the stored press, matching or not, so one press gives at most one
      // click. It comes after the comparison, which needs the old range, and before the handler
      // runs.
      fURLClickRange = TCharRange{-1, -1};
      if (same && (Button == mbLeft || Button == mbRight)) DoURLClick(GetTextRange(Start, End), Button);
      break;
    }
    case rlaDoubleClick: break;
  }
}

void TVXRichEdit::Change() {
  TCustomRichEdit::Change();
  updateToolbar();
}

void TVXRichEdit::SelectionChange() {
  // The toolbar is brought up to date before the base class reports the change; in Change the
  // order is the other way round.
  updateToolbar();
  TCustomRichEdit::SelectionChange();
}

void TVXRichEdit::DoEnter() {
  TCustomRichEdit::DoEnter();
  // Focus, visibility and enabling are all conditions in updateToolbar, so each of these overrides
  // runs it again after the base class has handled the change.
  updateToolbar();
}

void TVXRichEdit::DoExit() {
  TCustomRichEdit::DoExit();
  updateToolbar();
}

void TVXRichEdit::VisibleChanged() {
  TCustomRichEdit::VisibleChanged();
  updateToolbar();
}

void TVXRichEdit::EnabledChanged() {
  TCustomRichEdit::EnabledChanged();
  updateToolbar();
}

void TVXRichEdit::SetToolbar(TVXRichEditHoverToolbar* Value) {
  // Needed for more than speed: without it, writing the current toolbar again would delete it
  // below while fToolbar still pointed to it.
  if (Value == fToolbar) return;
  TVXRichEditHoverToolbar* previous = fToolbar;
  // The new value is stored before the old toolbar is deleted, so code reached from its destructor
  // no longer finds it here.
  fToolbar = Value;
  if (Value != nullptr && Value->Owner() != this) {
    // Ownership moves in two steps, out of the old owner and into this editor, so that only one of
    // them will free the toolbar.
    if (TComponent* owner = Value->Owner()) owner->RemoveComponent(Value);
    InsertComponent(Value);
  }
  // A toolbar that is going already forgets itself here.
  if (previous != nullptr && !previous->ComponentState().Contains(csDestroying)) delete previous;
}

// Decides from the editor's current state whether the hover toolbar should show, then creates,
// shows, hides or releases it. It can be called at any time and repeatedly; when nothing has
// changed the toolbar is left as it is.
void TVXRichEdit::updateToolbar() {
  if (ComponentState().Contains(csDestroying)) return;
  try {
    bool wanted = fAutoToolbar && Visible() && Enabled() && !ReadOnly();
    // On the main form the toolbar stays, hidden, while it is not wanted.
    TCustomForm* form = GetParentForm(this);
    const bool atMainForm = form != nullptr && Application()->MainForm() == form;
    if (wanted && form != nullptr) wanted = form->Visible() && form->WindowState() != wsMinimized;
    if (wanted) {
      TCustomForm* active = activeCustomForm();
      // Focus inside the toolbar counts as well; otherwise clicking one of its controls would take
      // the focus from the editor and make the toolbar vanish.
      wanted = (HandleAllocated() && Focused()) || (fToolbar != nullptr && fToolbar->ToolbarHasFocus()) ||
               (active != nullptr && active->ActiveControl() == this);
    }
    if (!wanted) {
      if (fToolbar != nullptr) {
        if (atMainForm) {
          fToolbar->SetVisible(false);
        } else {
          // Hidden and forgotten now, freed once none of its own events
          // is being handled: the event may come from the toolbar itself
          // (a button that opens a dialog takes the focus away).
          TVXRichEditHoverToolbar* toolbar = fToolbar;
          fToolbar = nullptr;
          toolbar->SetVisible(false);
          ReleaseLater(toolbar);
        }
      }
    } else if (Parent() != nullptr && Parent()->Visible()) {
      if (fToolbar == nullptr) {
        auto* toolbar = new TVXRichEditHoverToolbar(this, 1);
        // Stored before the set-up calls, so an updateToolbar reached from them finds this toolbar
        // and does not create another.
        fToolbar = toolbar;
        toolbar->SetAttachedRichEdit(this);
        toolbar->SetLockUpdate(false);
      }
      if (fToolbar != nullptr && !fToolbar->Visible()) {
        fToolbar->SetVisible(true);
        // Gives the focus back to the editor in case showing the toolbar took it. This can lead
        // through DoEnter into updateToolbar again, which finds the toolbar visible and does not
        // repeat the step.
        if (CanFocus()) SetFocus();
      }
    }
  } catch (...) {
    // The editor goes on without a toolbar change.
  }
  // Reached after a caught exception too, but not while the editor is being destroyed.
  VXGetGlobalSettings()->UpdateToolbars(false);
}

// ---- keys and the context menu ---------------------------------------------------------------

void TVXRichEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
  // Only Enter without modifiers is dropped; with Shift or Ctrl held it goes on to the code below.
  if (!WantReturns() && Key == VK_RETURN && Shift.Empty()) {
    Key = 0;
    return;
  }
  // Only Ctrl is asked for, so Ctrl+Shift+B toggles bold as well. In a read-only editor these keys
  // go to the base class.
  if (fKeyboardShortcuts && Shift.Contains(ssCtrl) && !ReadOnly()) {
    bool taken = true;
    switch (Key) {
      case 'B': fSelAttributes->SetBold(!fSelAttributes->Bold()); break;
      case 'I': fSelAttributes->SetItalic(!fSelAttributes->Italic()); break;
      case 'U': fSelAttributes->SetUnderline(!fSelAttributes->Underline()); break;
      // The key counts as taken even when the dialog is cancelled.
      case 'D': PromptForFont(); break;
      case 'E': fParagraph->SetAlignment(paCenter); break;
      case 'J': fParagraph->SetAlignment(paJustify); break;
      case 'L': fParagraph->SetAlignment(paLeftJustify); break;
      case 'R': fParagraph->SetAlignment(paRightJustify); break;
      // The size stops at 1: from 1 the subtraction gives 0 and std::max returns 1.
      case kVreCommaKey: fSelAttributes->SetSize(std::max(1, fSelAttributes->Size() - 1)); break;
      case kVrePeriodKey: fSelAttributes->SetSize(fSelAttributes->Size() + 1); break;
      // The platform sends no character for a key it took: Ctrl+Space acts
      // here.
      case VK_SPACE: RemoveCurrentFormatting(); break;
      default: taken = false; break;
    }
    if (taken) {
      // A zero key tells the caller it has been used up, and the return keeps the base class from
      // acting on it too.
      Key = 0;
      return;
    }
  }
  TCustomRichEdit::KeyDown(Key, Shift);
}

void TVXRichEdit::KeyPress(char16_t& Key) {
  if (fKeyboardShortcuts && Key == u'\t' && GetKeyState(VK_CONTROL) < 0 && GetKeyState('I') < 0) {
    Key = 0;
    return;
  }
  TCustomRichEdit::KeyPress(Key);
}

void TVXRichEdit::DoContextPopup(TPoint MousePos, bool& Handled) {
  TCustomRichEdit::DoContextPopup(MousePos, Handled);
  // Whatever the base class answered is overridden. False on return leaves the request to the
  // platform, which is how a menu assigned through PopupMenu() still gets its turn.
  Handled = false;
  if (PopupMenu() != nullptr || !fPopupMenuAuto) return;
  // The previous menu goes first, then the actions its filling gave this
  // editor, so repeated requests leave nothing behind.
  std::vector<TBasicAction*> actions;
  // The actions are collected while the old menu still exists, since they are reached through its
  // items. Those owned by another component are left out and so not deleted.
  if (fPopup)
    for (int32_t i = 0; i < fPopup->Items()->Count(); ++i)
      if (TBasicAction* action = fPopup->Items()->Items(i)->Action(); action != nullptr && action->Owner() == this)
        actions.push_back(action);
  fPopup.reset();
  for (TBasicAction* action : actions) delete action;
  // The menu gets no owner because fPopup alone frees it.
  fPopup = std::make_unique<TPopupMenu>(nullptr);
  fPopup->SetImages(VXGetGlobalSettings()->PopupMenuImageList());
  VXFillRichEditPopupMenu(fPopup.get(), this, VXGetGlobalSettings()->RichEditorPopupMenu);
  // An empty menu is not shown, and Handled stays false.
  if (fPopup->Items()->Count() == 0) return;
  Handled = true;
  // MousePos is relative to the client area while the menu wants screen coordinates: with the
  // origin at (200, 100), a click at (15, 20) opens it at (215, 120).
  const TPoint origin = ClientOrigin();
  fPopup->SetPopupComponent(this);
  fPopup->Popup(origin.X + MousePos.X, origin.Y + MousePos.Y);
}

}  // namespace varnexa
