#pragma once
// TVXRichEdit: the pack's rich-text editor over the platform's rich-edit
// control, with the character and paragraph attributes of the full format
// records (TVXTextAttributes, TVXParaAttributes), formatted insertion, undo
// limits, zoom, link events, rich-text and plain-text files with ready-made
// prompts, word-processor interchange, and rendering of the document into
// device contexts, platform bitmaps and TVXBitmap images.
//
// "The window" below is the control's platform window: the editor and its
// document exist before it, but the attribute objects read neutral values
// and drop character writes until it exists (paragraph writes make it).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/definitions.h"
#include "foundation/enumerations.h"
#include "platform/gui/colors.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"
#include "platform/rtl/tset.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/rich_edit.h"

namespace varnexa {

class TBitmap;
class TPopupMenu;
class TVXBitmap;
class TVXRichEdit;
class TVXRichEditHoverToolbar;

// ---- attribute enumerations ---------------------------------------------------------------

// Which text an attributes object stands for (the platform's kinds).
using TVXAttributeType = TAttributeType;
// The attributes alike over a stretch of text.
using TVXConsistentAttribute = TConsistentAttribute;
using TVXConsistentAttributes = TSet<TVXConsistentAttribute>;
// paLeftJustify, paRightJustify, paCenter, paJustify (the window's alignment
// values 1 to 4, less 1).
using TVXParaAlignment = TParaAlignment;

enum TVXSubscriptStyle : uint8_t { sbNone, sbSubscript, sbSuperscript };
enum TVXUnderlineType : uint8_t {
  utNone,
  utSolid,
  utWord,
  utDouble,
  utDotted,
  utDash,
  utDashDot,
  utDashDotDot,
  utWave,
  utThick
};
// Indexes 0 to 15 of the underline palette.
enum TVXUnderlineColor : uint8_t {
  ucBlack,
  ucBlue,
  ucAqua,
  ucLime,
  ucFuchsia,
  ucRed,
  ucYellow,
  ucWhite,
  ucNavy,
  ucTeal,
  ucGreen,
  ucPurple,
  ucMaroon,
  ucOlive,
  ucGray,
  ucSilver
};
// 0: normal text, 1 to 9: heading levels.
using TVXHeadingStyle = int32_t;
enum TVXLineSpacing : uint8_t { lsSingle, lsOneAndHalf, lsDouble, lsSpecifiedOrMore, lsSpecified, lsMultiple };
enum TVXNumbering : uint8_t {
  nbNone,
  nbBullet,
  nbArabicNumbers,
  nbLowerCaseLetter,
  nbUpperCaseLetter,
  nbLowerCaseRoman,
  nbUpperCaseRoman
};
// A following parenthesis, a period, enclosing parentheses, the number alone.
enum TVXNumberingStyle : uint8_t { nsParenthesis, nsPeriod, nsEnclosed, nsSimple };
enum TVXParaTableStyle : uint8_t { ptNone, ptTableRow, ptTableCellEnd, ptTableCell };
enum TVXTabAlignment : uint8_t { tbOrdinary, tbCenter, tbRight, tbDecimal, tbVertical };
enum TVXTabLeader : uint8_t { tlNone, tlDotted, tlDashed, tlUnderlined, tlThick, tlDouble };

// ---- editor enumerations and events -----------------------------------------------------------

enum TVXLanguageOption : uint8_t { rlAutoKeyboard, rlAutoFont, rlImeCancelComplete, rlImeAlwaysSendNotify };
using TVXLanguageOptions = TSet<TVXLanguageOption>;
enum TVXSelectionType : uint8_t { slText, slObject, slMultiChar, slMultiObject };
using TVXSelectionTypes = TSet<TVXSelectionType>;
enum TVXUndoName : uint8_t { unUnknown, unTyping, unDelete, unDragDrop, unCut, unPaste };
enum TVXDropEffect : uint8_t { deCopy, deMove, deLink, deScroll };
using TVXDropEffects = TSet<TVXDropEffect>;

using TVXUrlClickEvent = std::function<void(TObject* Sender, const std::string& URLText, TMouseButton Button)>;
using TVXUrlHoverEvent = std::function<void(TObject* Sender, const std::string& URLText)>;
using TVXDragAllowedEvent =
    std::function<void(TObject* Sender, TShiftState ShiftState, TVXDropEffects& AllowedEffects, bool& Handled)>;
using TVXGetDragDropEffectEvent = TVXDragAllowedEvent;
// ADataObject is the platform's data object of the drop or paste (opaque
// here).
using TVXQueryAcceptData =
    std::function<void(TObject* Sender, void* ADataObject, uint16_t& AFormat, uint32_t ClipboardOperation,
                       bool Really, uintptr_t IconMetaPict, bool& Handled)>;

// ---- TVXTextAttributes --------------------------------------------------------------------------

// The character format of the editor's default text, selection or word at
// the selection. Reads ask the window (zero values without one); writes
// send exactly the attributes written (nothing without a window). Sizes and
// offsets in points, Height in screen pixels.
class VARNEXA_API TVXTextAttributes : public TPersistent {
public:
  TVXTextAttributes(TVXRichEdit* AOwner, TVXAttributeType AttributeType);

  // From a TFont, the platform's TTextAttributes or another
  // TVXTextAttributes; anything else raises the platform's conversion error.
  void Assign(TPersistent* Source) override;
  // Into a TFont or the platform's TTextAttributes.
  void AssignTo(TPersistent* Dest) override;

  bool Bold() const { return GetAttribute(1); }
  void SetBold(bool Value) { SetAttribute(1, Value); }
  bool Italic() const { return GetAttribute(2); }
  void SetItalic(bool Value) { SetAttribute(2, Value); }
  bool Underline() const { return GetAttribute(4); }
  void SetUnderline(bool Value) { SetAttribute(4, Value); }
  bool StrikeOut() const { return GetAttribute(8); }
  void SetStrikeOut(bool Value) { SetAttribute(8, Value); }
  // clWindow for no background of its own; writing clWindow or clDefault
  // removes it.
  TColor BackColor() const;
  void SetBackColor(TColor Value);
  TFontCharset Charset() const;
  void SetCharset(TFontCharset Value);
  // clWindowText for the automatic colour; writing clWindowText or
  // clDefault makes it automatic.
  TColor Color() const;
  void SetColor(TColor Value);
  TVXConsistentAttributes ConsistentAttributes() const;
  bool Disabled() const;
  void SetDisabled(bool Value);
  bool Hidden() const;
  void SetHidden(bool Value);
  bool Link() const;
  void SetLink(bool Value);
  bool Protected() const;
  void SetProtected(bool Value);
  int32_t Height() const;
  void SetHeight(int32_t Value);
  // At most 31 characters are kept.
  std::string Name() const;
  void SetName(const std::string& Value);
  int32_t Offset() const;
  void SetOffset(int32_t Value);
  TFontPitch Pitch() const;
  void SetPitch(TFontPitch Value);
  int32_t Size() const;
  void SetSize(int32_t Value);
  TFontStyles Style() const;
  void SetStyle(TFontStyles Value);
  TVXSubscriptStyle SubscriptStyle() const;
  void SetSubscriptStyle(TVXSubscriptStyle Value);
  // Only while the text is underlined; with no underline a write does
  // nothing.
  TVXUnderlineColor UnderlineColor() const;
  void SetUnderlineColor(TVXUnderlineColor Value);
  // utNone removes the underline; another kind keeps the underline colour.
  TVXUnderlineType UnderlineType() const;
  void SetUnderlineType(TVXUnderlineType Value);

  TVXAttributeType AttributeType() const noexcept { return fType; }

protected:
  // The shared accessors of the four effect bits (1, 2, 4, 8).
  bool GetAttribute(uint32_t Index) const;
  void SetAttribute(uint32_t Index, bool Value);

private:
  friend class TVXRichEdit;
  uint32_t scope() const noexcept;
  // The record for the scope; Mask gets the attributes alike over it.
  TCharFormat2 read(uint32_t* Mask = nullptr) const;
  void write(const TCharFormat2& Format) const;
  // One masked write of effect bits.
  void writeEffect(uint32_t Mask, uint32_t Effects) const;

  TVXRichEdit* fRichEdit;
  TVXAttributeType fType;
};

// ---- TVXParaAttributes --------------------------------------------------------------------------

// The paragraph format of the selection's paragraphs; indents, spacings and
// tab positions in points. Writes make the window.
class VARNEXA_API TVXParaAttributes : public TPersistent {
public:
  explicit TVXParaAttributes(TVXRichEdit* AOwner);

  // From the platform's TParaAttributes or another TVXParaAttributes.
  void Assign(TPersistent* Source) override;
  // Into the platform's TParaAttributes.
  void AssignTo(TPersistent* Dest) override;

  TVXParaAlignment Alignment() const;
  void SetAlignment(TVXParaAlignment Value);
  int32_t FirstIndent() const;
  void SetFirstIndent(int32_t Value);
  int32_t LeftIndent() const;
  void SetLeftIndent(int32_t Value);
  int32_t RightIndent() const;
  void SetRightIndent(int32_t Value);
  TVXHeadingStyle HeadingStyle() const;
  void SetHeadingStyle(TVXHeadingStyle Value);
  int32_t LineSpacing() const;
  void SetLineSpacing(int32_t Value);
  TVXLineSpacing LineSpacingRule() const;
  void SetLineSpacingRule(TVXLineSpacing Value);
  TVXNumbering Numbering() const;
  void SetNumbering(TVXNumbering Value);
  int32_t NumberingStart() const;
  void SetNumberingStart(int32_t Value);
  TVXNumberingStyle NumberingStyle() const;
  void SetNumberingStyle(TVXNumberingStyle Value);
  uint16_t NumberingTab() const;
  void SetNumberingTab(uint16_t Value);
  int32_t SpaceAfter() const;
  void SetSpaceAfter(int32_t Value);
  int32_t SpaceBefore() const;
  void SetSpaceBefore(int32_t Value);
  int32_t TabCount() const;
  void SetTabCount(int32_t Value);
  TVXParaTableStyle TableStyle() const;
  void SetTableStyle(TVXParaTableStyle Value);

  // Entries 0 to 30 are written; 31 and above are ignored by the writes and
  // read as absent (0, tbOrdinary, tlNone) except GetTab(31).
  int32_t GetTab(uint8_t Index) const;
  void SetTab(uint8_t Index, int32_t Value);
  TVXTabAlignment GetTabAlignment(uint8_t Index) const;
  void SetTabAlignment(uint8_t Index, TVXTabAlignment Value);
  TVXTabLeader GetTabLeader(uint8_t Index) const;
  void SetTabLeader(uint8_t Index, TVXTabLeader Value);

private:
  TParaFormat2 read() const;
  void write(TParaFormat2 Format) const;
  // The current record with entry Index set by Update (count raised first).
  template <class Update>
  void writeTab(uint8_t Index, Update&& Change);

  TVXRichEdit* fRichEdit;
};

// ---- TVXRichEdit ---------------------------------------------------------------------------------

class VARNEXA_API TVXRichEdit : public TCustomRichEdit {
public:
  explicit TVXRichEdit(TComponent* AOwner);
  ~TVXRichEdit() override;

  // ---- content ----
  // The platform's clear, then Modified := false.
  void Clear() override;
  void ClearUndo();
  void Undo();
  void Redo();
  // Inserts NewText at Index (below 0: at the selection start, without
  // replacing the selection) in AFont when given, restoring the selection
  // afterwards (also when the insertion fails).
  void InsertFormattedText(int32_t Index, const std::string& NewText, TFont* AFont);
  // The same in a font made from SelAttributes with FontStyle, and the
  // name, colour (not clDefault) and platform height (not 0) given.
  void InsertFormattedText(int32_t Index, const std::string& NewText, TFontStyles FontStyle,
                           const std::string& FontName, TColor FontColor, int32_t FontHeight);
  void AddFormattedText(const std::string& NewText, TFont* AFont);
  void AddFormattedText(const std::string& NewText, TFontStyles FontStyle, const std::string& FontName,
                        TColor FontColor, int32_t FontHeight);
  // NewText and a line break at the end of Text; the caret stays after it.
  void AddLine(const std::string& NewText);
  // Writing SelStart v selects (v, v); writing SelLength v selects (start,
  // start + v) and scrolls the caret into view.
  void SetSelStart(int32_t Value) override;
  void SetSelLength(int32_t Value) override;
  // Replaces the selection and leaves the caret after the new text;
  // undoable when UndoLimit is above 1 and UndoOnReplace is on.
  void SetSelText(const std::string& Value) override;
  void SetMaxLength(int32_t Value) override;
  int32_t GetTextLengthEx() const;
  // The word around the caret, blanks trimmed; empty without a window.
  std::string WordAtCursor();
  void SetSelectionAsLink();
  void PasteAsPlainText();
  // With a selection: the selection takes the default character format.
  void RemoveCurrentFormatting();
  // The font and colour dialogs over SelAttributes, at the screen point
  // when either coordinate is not 0; true when confirmed.
  bool PromptForFont(int32_t PosX = 0, int32_t PosY = 0);
  bool PromptForColor(int32_t PosX = 0, int32_t PosY = 0);
  std::string RTFText() const;
  void SetRTFText(const std::string& Value);

  // ---- files ----
  // Never raise: false on any failure (Filename then unchanged).
  bool OpenFromFile(const std::string& AFilename);
  bool PromptToOpen(const std::string& Caption = std::string(), bool AllowImport = true);
  bool SaveToFile(const std::string& AFilename = std::string());
  bool PromptToSave(const std::string& Caption = std::string(), bool AllowExport = true);
  // Word and PDF interchange through the installed word processor (run
  // headless, with an argument vector); false when there is none or the
  // conversion fails.
  bool ImportFromWord(const std::string& Filename);
  bool ExportToWord(const std::string& Filename);
  // Whether a word processor can be run for the interchange (cached).
  bool CanImportExport();

  // ---- rendering ----
  // Into R of a device context (an empty R: the client area), aligned and
  // scaled; nothing without a window, context or client area.
  void PaintTo(HDC DestDC, TRect R, TVXHAlign HAlign = vxhLeft, TVXVAlign VAlign = vxvTop, double ScaleX = 1,
               double ScaleY = 1);
  void PaintTo(TBitmap* Bitmap, TRect R, TVXHAlign HAlign = vxhLeft, TVXVAlign VAlign = vxvTop,
               bool PaintBackground = true, double ScaleX = 1, double ScaleY = 1);
  // With EnableAlpha (and no background) the alpha channel is the text's
  // own shape; otherwise the alpha channel is removed.
  void PaintTo(TVXBitmap* Bitmap, TRect R, TVXHAlign HAlign = vxhLeft, TVXVAlign VAlign = vxvTop,
               bool PaintBackground = true, bool EnableAlpha = false, double ScaleX = 1, double ScaleY = 1);
  // The rectangle forms with Margin on every side, inside the bitmap.
  void PaintTo(TBitmap* Bitmap, int32_t Margin, TVXHAlign HAlign, TVXVAlign VAlign, bool PaintBackground,
               double ScaleX, double ScaleY);
  void PaintTo(TVXBitmap* Bitmap, int32_t Margin, TVXHAlign HAlign, TVXVAlign VAlign, bool PaintBackground,
               bool EnableAlpha, double ScaleX, double ScaleY);
  // Device pixels of DestDC (nullptr: the screen's) the document needs
  // Width pixels wide (no wrap for 0 or less).
  int32_t TextHeight(HDC DestDC, int32_t Width);
  // Pixels of the widest line laid out without wrapping, plus 1.
  int32_t TextWidth();

  // ---- properties ----
  TVXTextAttributes* DefAttributes() const noexcept { return fDefAttributes.get(); }
  void SetDefAttributes(TVXTextAttributes* Value) { fDefAttributes->Assign(Value); }
  TVXTextAttributes* SelAttributes() const noexcept { return fSelAttributes.get(); }
  void SetSelAttributes(TVXTextAttributes* Value) { fSelAttributes->Assign(Value); }
  TVXTextAttributes* WordAttributes() const noexcept { return fWordAttributes.get(); }
  void SetWordAttributes(TVXTextAttributes* Value) { fWordAttributes->Assign(Value); }
  TVXParaAttributes* Paragraph() const noexcept { return fParagraph.get(); }
  // Kept only: the toolkit always lays text out with full shaping,
  // justification and tab kinds.
  bool AdvancedTypography() const noexcept { return fAdvancedTypography; }
  void SetAdvancedTypography(bool Value);
  TVXSelectionTypes SelectionTypes() const;
  static int32_t RichEditVersion();
  TVXRichEditHoverToolbar* Toolbar() const noexcept { return fToolbar; }
  // The editor owns the toolbar it holds: writing frees the previous one
  // and takes Value over from its owner.
  void SetToolbar(TVXRichEditHoverToolbar* Value);
  std::string Filename() const { return fFilename; }
  void SetFilename(const std::string& Value) { fFilename = Value; }
  bool CanUndo() const;
  bool CanRedo() const;
  bool CanPaste() const;
  TVXUndoName UndoName() const;
  TVXUndoName RedoName() const;
  bool UndoOnReplace() const noexcept { return fUndoOnReplace; }
  void SetUndoOnReplace(bool Value) noexcept { fUndoOnReplace = Value; }

  bool AutoToolbar() const noexcept { return fAutoToolbar; }
  void SetAutoToolbar(bool Value);
  bool PopupMenuAuto() const noexcept { return fPopupMenuAuto; }
  void SetPopupMenuAuto(bool Value) noexcept { fPopupMenuAuto = Value; }
  bool KeyboardShortcuts() const noexcept { return fKeyboardShortcuts; }
  void SetKeyboardShortcuts(bool Value) noexcept { fKeyboardShortcuts = Value; }
  // Kept only: the toolkit's editor has no selection bar.
  bool AllowGutterSelection() const noexcept { return fGutterSelection; }
  void SetAllowGutterSelection(bool Value);
  bool AutoURLDetect() const;
  void SetAutoURLDetect(bool Value);
  // False: the scroll bars stay visible when there is nothing to scroll.
  bool HideScrollBars() const noexcept { return fHideScrollBars; }
  void SetHideScrollBars(bool Value);
  // The window's options while it exists, else the stored ones.
  TVXLanguageOptions LanguageOptions() const;
  void SetLanguageOptions(TVXLanguageOptions Value);
  // False: text is neither dropped into the window nor dragged out of it.
  bool OLEDragDrop() const noexcept { return fOLEDragDrop; }
  void SetOLEDragDrop(bool Value);
  int32_t UndoLimit() const noexcept { return fUndoLimit; }
  void SetUndoLimit(int32_t Value);
  // The window's automatic whole-word selection while it exists, else the
  // stored option.
  bool WordSelection() const;
  void SetWordSelection(bool Value);
  // Percent; 100 and no effect before the window exists.
  int32_t Zoom() const;
  void SetZoom(int32_t Value);
  void SetReadOnly(bool Value);

  TVXUrlClickEvent OnURLClick;
  TVXUrlHoverEvent OnURLHover;
  TVXDragAllowedEvent OnDragAllowed;
  TVXGetDragDropEffectEvent OnGetDragDropEffect;
  TVXQueryAcceptData OnQueryAcceptData;

  // The firing operations: Handled starts false and is returned.
  virtual void DoURLClick(const std::string& URLText, TMouseButton Button);
  virtual void DoURLHover(const std::string& URLText);
  virtual bool DoDragAllowed(TShiftState ShiftState, TVXDropEffects& AllowedEffects);
  virtual bool DoGetDragDropEffect(TShiftState ShiftState, TVXDropEffects& AllowedEffects);
  virtual bool DoQueryAcceptData(void* ADataObject, uint16_t& AFormat, uint32_t ClipboardOperation, bool Really,
                                 uintptr_t IconMetaPict);

  void WndProc(TMessage& Message) override;

protected:
  void CreateWnd() override;
  void FontChanged() override;
  void BiDiModeChanged() override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char16_t& Key) override;
  void DoContextPopup(TPoint MousePos, bool& Handled) override;
  void Change() override;
  void SelectionChange() override;
  void DoEnter() override;
  void DoExit() override;
  void VisibleChanged() override;
  void EnabledChanged() override;

private:
  friend class TVXTextAttributes;
  friend class TVXParaAttributes;
  // Re-evaluates the hover toolbar.
  void updateToolbar();
  // Writes a file of the kind its extension names; false on failure.
  bool writeFile(const std::string& AFilename);
  // The editor's link notifications.
  void linkEvent(TRichLinkAction Action, TMouseButton Button, int32_t Start, int32_t End);

  std::unique_ptr<TVXTextAttributes> fSelAttributes;
  std::unique_ptr<TVXTextAttributes> fDefAttributes;
  std::unique_ptr<TVXTextAttributes> fWordAttributes;
  std::unique_ptr<TVXParaAttributes> fParagraph;
  bool fAdvancedTypography = true;
  bool fAutoURLDetect = true;
  bool fGutterSelection = true;
  bool fHideScrollBars = true;
  TVXLanguageOptions fLanguageOptions{rlAutoFont};
  bool fOLEDragDrop = true;
  TPoint fScreenLogPixels{96, 96};
  int32_t fUndoLimit = 100;
  bool fUndoOnReplace = true;
  bool fUpdatingLines = false;
  bool fWordSelection = true;
  bool fKeyboardShortcuts = true;
  TCharRange fURLClickRange{-1, -1};
  TMouseButton fURLClickBtn = mbLeft;
  TVXRichEditHoverToolbar* fToolbar = nullptr;
  bool fAutoToolbar = false;
  std::unique_ptr<TPopupMenu> fPopup;
  bool fPopupMenuAuto = true;
  int32_t fWordAvailable = -1;
  std::string fFilename;
};

}  // namespace varnexa
