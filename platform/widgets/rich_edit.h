#pragma once
// The platform's rich-edit control: a text document with character and
// paragraph formats, undo, the clipboard, searching, links and pictures,
// read from and written to rich text (RTF) and plain text.
//
// The document lives in the control, not in its window: text, selection
// and formats can be set and read before the window exists, and survive
// the window being made again. Positions count UTF-16 code units, a
// paragraph break counts one (as "\r" in SelText and GetTextRange; Text and
// Lines use "\r\n"), a line break inside a paragraph is U+000B.
//
// Two levels of format access: the records of rich_edit_formats.h
// (GetCharFormat / SetCharFormat / GetParaFormat / SetParaFormat, with a
// mask of the attributes read alike or written), and the attribute objects
// SelAttributes, DefAttributes and Paragraph over them.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/gui/colors.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/export.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/tset.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/forms.h"
#include "platform/gui/rich_edit_formats.h"

namespace varnexa {

class TCustomRichEdit;
class TStream;

namespace detail {
class RichTextWidget;
}

inline constexpr uint32_t SEL_EMPTY = 0;
inline constexpr uint32_t SEL_TEXT = 1;
inline constexpr uint32_t SEL_OBJECT = 2;
inline constexpr uint32_t SEL_MULTICHAR = 4;
inline constexpr uint32_t SEL_MULTIOBJECT = 8;

// Which text an attributes object stands for.
enum TAttributeType : uint8_t { atSelected, atDefaultText, atWord };

// The attributes alike over a stretch of text, in the order of the format
// mask bits they stand for.
enum TConsistentAttribute : uint8_t {
  caBold,
  caColor,
  caFace,
  caItalic,
  caSize,
  caStrikeOut,
  caUnderline,
  caProtected,
  caOffset,
  caHidden,
  caCharset,
  caLink,
  caBackColor,
  caDisabled,
  caWeight,
  caSubscript,
  caRevAuthor
};
using TConsistentAttributes = TSet<TConsistentAttribute>;

// The character format of the selection (atSelected), of the word at the
// selection (atWord) or the control's default format (atDefaultText).
// Sizes in points, Height in pixels at the control's screen resolution.
class VARNEXA_API TTextAttributes : public TPersistent {
public:
  TTextAttributes(TCustomRichEdit* AOwner, TAttributeType AttributeType);

  // From a TFont (size, style, face, colour, charset, pitch) or another
  // TTextAttributes (every attribute); other sources raise EConvertError.
  void Assign(TPersistent* Source) override;
  // Into a TFont: colour, name, charset, style, size, pitch.
  void AssignTo(TPersistent* Dest) override;

  std::string Name() const;
  void SetName(const std::string& Value);
  int32_t Size() const;
  void SetSize(int32_t Value);
  int32_t Height() const;
  void SetHeight(int32_t Value);
  TFontStyles Style() const;
  void SetStyle(TFontStyles Value);
  // clWindowText for the automatic colour; writing clWindowText or clDefault
  // makes it automatic.
  TColor Color() const;
  void SetColor(TColor Value);
  // clWindow for no background; writing clWindow, clNone or clDefault
  // clears it.
  TColor BackColor() const;
  void SetBackColor(TColor Value);
  TFontCharset Charset() const;
  void SetCharset(TFontCharset Value);
  TFontPitch Pitch() const;
  void SetPitch(TFontPitch Value);
  bool Protected() const;
  void SetProtected(bool Value);
  // Points; positive raises the text.
  int32_t Offset() const;
  void SetOffset(int32_t Value);
  // The attributes alike over the whole text the object stands for.
  TConsistentAttributes ConsistentAttributes() const;

  TAttributeType AttributeType() const noexcept { return fType; }

private:
  uint32_t scope() const noexcept;
  TCharFormat2 read(uint32_t* Consistent = nullptr) const;
  void write(const TCharFormat2& Format) const;

  TCustomRichEdit* fRichEdit;
  TAttributeType fType;
};

enum TNumberingStyle : uint8_t {
  nsNone,
  nsBullet,
  nsArabicNumbers,
  nsLowerCaseLetter,
  nsUpperCaseLetter,
  nsLowerCaseRoman,
  nsUpperCaseRoman
};
enum TParaAlignment : uint8_t { paLeftJustify, paRightJustify, paCenter, paJustify };

// The paragraph format of the selection's paragraphs. Indents, spacings and
// tab positions in points.
class VARNEXA_API TParaAttributes : public TPersistent {
public:
  explicit TParaAttributes(TCustomRichEdit* AOwner);

  // From another TParaAttributes; others raise EConvertError.
  void Assign(TPersistent* Source) override;

  // taLeftJustify, taRightJustify, taCenter; justified paragraphs read as
  // taLeftJustify here and as paJustify through AlignmentEx.
  TAlignment Alignment() const;
  void SetAlignment(TAlignment Value);
  TParaAlignment AlignmentEx() const;
  void SetAlignmentEx(TParaAlignment Value);
  // Where the first line starts, and where the others start relative to it.
  int32_t FirstIndent() const;
  void SetFirstIndent(int32_t Value);
  int32_t LeftIndent() const;
  void SetLeftIndent(int32_t Value);
  int32_t RightIndent() const;
  void SetRightIndent(int32_t Value);
  int32_t SpaceBefore() const;
  void SetSpaceBefore(int32_t Value);
  int32_t SpaceAfter() const;
  void SetSpaceAfter(int32_t Value);
  // LSR_SINGLE .. LSR_MULTIPLE and its value (points, or twentieths of a
  // line for LSR_MULTIPLE).
  uint8_t LineSpacingRule() const;
  int32_t LineSpacing() const;
  void SetLineSpacing(uint8_t Rule, int32_t Value);
  TNumberingStyle Numbering() const;
  void SetNumbering(TNumberingStyle Value);
  int32_t Tab(uint8_t Index) const;
  void SetTab(uint8_t Index, int32_t Value);
  int32_t TabCount() const;
  void SetTabCount(int32_t Value);

private:
  TParaFormat2 read() const;
  void write(const TParaFormat2& Format) const;

  TCustomRichEdit* fRichEdit;
};

// Search options of FindText.
enum TSearchType : uint8_t { stWholeWord, stMatchCase, stBackward };
using TSearchTypes = TSet<TSearchType>;

// What LoadFromStream and SaveToStream read and write: rich text, or plain
// text in a code page (CP_ACP = 1252, CP_UTF8 ...) or UTF-16 little-endian.
enum TRichStreamFormat : uint8_t { sfRichText, sfPlainText, sfUnicodeText };

// Link notifications: the mouse moved over a link, a button went down or
// up on one. Start and End are the link's character range.
enum TRichLinkAction : uint8_t { rlaMouseMove, rlaButtonDown, rlaButtonUp, rlaDoubleClick };
using TRichLinkEvent = std::function<void(TObject* Sender, TRichLinkAction Action, TMouseButton Button,
                                          int32_t Start, int32_t End)>;

// A character range (End exclusive; -1: the end of the text).
struct TCharRange {
  int32_t cpMin = 0;
  int32_t cpMax = 0;
};

// The kind of an undo step, in the order of the window's undo-kind numbers
// (0 to 5).
enum TRichUndoKind : uint8_t { ukUnknown, ukTyping, ukDelete, ukDragDrop, ukCut, ukPaste };

// Word breaks of FindWordBreak.
enum TWordBreakAction : uint8_t { wbLeft, wbRight, wbMoveWordLeft, wbMoveWordRight, wbIsDelimiter };

class VARNEXA_API TCustomRichEdit : public TWinControl {
public:
  explicit TCustomRichEdit(TComponent* AOwner);
  ~TCustomRichEdit() override;

  // ---- content ----
  // The whole text, paragraphs ended by "\r\n" (the last one by nothing).
  std::string Text() const;
  void SetText(const std::string& Value) override;
  // One line per paragraph. Loading and saving go through the control:
  // rich text unless PlainText (loading detects rich text by its header).
  TStrings* Lines() const noexcept { return fLines.get(); }
  // Empties the document and its undo history.
  virtual void Clear();
  int32_t GetTextLen() const;
  // The text of [StartPos, EndPos) with "\r" paragraph breaks.
  std::string GetTextRange(int32_t StartPos, int32_t EndPos) const;

  // ---- selection ----
  int32_t SelStart() const;
  virtual void SetSelStart(int32_t Value);
  int32_t SelLength() const;
  virtual void SetSelLength(int32_t Value);
  TCharRange GetSelection() const;
  // The anchor goes to StartPos, the caret to EndPos (-1: the end).
  void SetSelection(int32_t StartPos, int32_t EndPos, bool ScrollCaret);
  std::string SelText() const;
  // Replaces the selection, in the format of its start. Undoable: one undo
  // step; otherwise no step, and the steps before it go too (they could
  // not be undone over a change the history does not hold). The new text is
  // left selected when KeepSelected, else the caret follows it.
  virtual void SetSelText(const std::string& Value);
  void ReplaceSelection(const std::string& Value, bool Undoable, bool KeepSelected);
  void SelectAll();
  void ClearSelection();
  // What the selection holds: SEL_EMPTY, or SEL_TEXT / SEL_OBJECT (pictures)
  // with SEL_MULTICHAR / SEL_MULTIOBJECT for more than one of them.
  uint32_t SelectionType() const;
  // The selection is shown only while the control has the focus.
  bool HideSelection() const noexcept { return fHideSelection; }
  void SetHideSelection(bool Value);

  // ---- formats ----
  TTextAttributes* SelAttributes() const noexcept { return fSelAttributes.get(); }
  TTextAttributes* DefAttributes() const noexcept { return fDefAttributes.get(); }
  TTextAttributes* WordAttributes() const noexcept { return fWordAttributes.get(); }
  TParaAttributes* Paragraph() const noexcept { return fParagraph.get(); }
  // Fills Format for Scope (SCF_DEFAULT, SCF_SELECTION, SCF_WORD) and
  // returns the mask of the attributes alike over that text (Format.dwMask
  // too).
  uint32_t GetCharFormat(uint32_t Scope, TCharFormat2& Format) const;
  // Applies the attributes Format.dwMask names to Scope (SCF_ALL: the whole
  // text); false for an unknown scope. Protection is an attribute only: the
  // control lets the user change protected text.
  bool SetCharFormat(uint32_t Scope, const TCharFormat2& Format);
  // The selection's first paragraph; dwMask: the attributes alike over all
  // of the selection's paragraphs.
  uint32_t GetParaFormat(TParaFormat2& Format) const;
  bool SetParaFormat(const TParaFormat2& Format);

  // ---- behaviour ----
  bool ReadOnly() const noexcept { return fReadOnly; }
  void SetReadOnly(bool Value);
  bool WordWrap() const noexcept { return fWordWrap; }
  void SetWordWrap(bool Value);
  TScrollStyle ScrollBars() const noexcept { return fScrollBars; }
  void SetScrollBars(TScrollStyle Value);
  // Plain text: Lines load and save plain text, pasting drops formats.
  bool PlainText() const noexcept { return fPlainText; }
  void SetPlainText(bool Value);
  bool WantTabs() const noexcept { return fWantTabs; }
  void SetWantTabs(bool Value);
  bool WantReturns() const noexcept { return fWantReturns; }
  void SetWantReturns(bool Value) { fWantReturns = Value; }
  // Most characters the user can type or paste in; 0: no limit.
  int32_t MaxLength() const noexcept { return fMaxLength; }
  virtual void SetMaxLength(int32_t Value);
  // The control's own alignment (taLeftJustify by default); the paragraphs
  // take it again when the bidirectional mode of a descendant changes.
  TAlignment Alignment() const noexcept { return fAlignment; }
  void SetAlignment(TAlignment Value) noexcept { fAlignment = Value; }
  TFormBorderStyle BorderStyle() const noexcept { return fBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value);
  bool Modified() const;
  void SetModified(bool Value);

  // ---- undo and clipboard ----
  bool CanUndo() const;
  bool CanRedo() const;
  void Undo();
  void Redo();
  void ClearUndo();
  // The undo depth: 0 switches undo off (and empties the history); any
  // depth above 0 is accepted as asked, the document keeping every step.
  // Returns the depth in force.
  int32_t SetUndoLimit(int32_t Value);
  int32_t UndoLimit() const noexcept { return fUndoLimit; }
  // The kind of the step Undo or Redo would take (ukUnknown when there is
  // none): typed text, deleted text (the delete keys, ClearSelection), a
  // drag and drop, a cut or a paste; other changes (formats, text set
  // through SetText) are ukUnknown. SetSelText and ReplaceSelection count
  // as typing.
  TRichUndoKind UndoKind() const;
  TRichUndoKind RedoKind() const;
  // Copying puts plain text, rich text (text/rtf) and HTML on the
  // clipboard; pasting takes rich text first, then plain text (only plain
  // text with PlainText).
  void CutToClipboard();
  void CopyToClipboard();
  void PasteFromClipboard();
  bool CanPaste() const;
  // Inserts the clipboard's plain text.
  void PasteAsPlainText();

  // ---- search and positions ----
  // The first match of SearchStr in [StartPos, StartPos + Length) (Length
  // -1: to the end; backwards from StartPos + Length towards StartPos with
  // stBackward); -1 when there is none.
  int32_t FindText(const std::string& SearchStr, int32_t StartPos, int32_t Length, TSearchTypes Options) const;
  int32_t FindWordBreak(TWordBreakAction Action, int32_t Position) const;
  // Character at a client point (the nearest one); -1 without a window.
  int32_t CharFromPos(int32_t X, int32_t Y) const;
  // The client position of a character's top left; (0, 0) without a window.
  TPoint GetCharPos(int32_t CharIndex) const;
  // Lines as laid out in the window (wrapped lines count), paragraphs
  // without a window.
  int32_t LineFromChar(int32_t CharIndex) const;
  int32_t GetLineIndex(int32_t LineNo) const;
  int32_t GetLineLength(int32_t CharIndex) const;
  int32_t LineCount() const;

  // ---- links ----
  // Shows http:, https:, ftp:, mailto:, file: and www. addresses as links
  // as the text changes; they report as links to OnLink and LinkTargetAt
  // but are no part of the document's formats (GetCharFormat shows no link
  // effect for them, rich text does not store them).
  bool AutoURLDetect() const noexcept { return fAutoURLDetect; }
  void SetAutoURLDetect(bool Value);
  // The target of the link at Position ("" when it has none; the text of
  // an automatic link).
  std::string LinkTargetAt(int32_t Position) const;
  TRichLinkEvent OnLink;

  // ---- zoom, drawing ----
  // Numerator / denominator of the zoom (0 / 0 or 1 / 1: none); the view
  // only, the document keeps its sizes.
  void SetZoom(int32_t Numerator, int32_t Denominator);
  void GetZoom(int32_t& Numerator, int32_t& Denominator) const;
  // Lays the text out RectTwips.Width() wide (no wrap when 0 or less) at
  // the resolution of DC and, with Render, draws it with its top left at
  // RectTwips' (twips on DC at its pixels per inch, scaled by ScaleX /
  // ScaleY). Returns the used rectangle in twips (left/top as given).
  // Clipped to RectTwips' height when it is above 0. With StraightAlpha the
  // context's 32-bit pixels carry a straight alpha that the text raises to
  // its coverage (the text is not blended onto them as onto opaque ones).
  TRect FormatRange(HDC DC, const TRect& RectTwips, bool Render, double ScaleX = 1, double ScaleY = 1,
                    bool StraightAlpha = false);

  // ---- streams ----
  // Rich text: false on a malformed document (the text stays as it was).
  // Plain text: CodePage for sfPlainText (CP_UTF8 skips a UTF-8 mark);
  // UTF-16 LE for sfUnicodeText (a mark is skipped). Selection only: the
  // loaded text replaces the selection, the saved text is the selection's.
  [[nodiscard]] bool LoadFromStream(TStream* Stream, TRichStreamFormat Format, uint32_t CodePage = CP_ACP,
                                    bool SelectionOnly = false);
  [[nodiscard]] bool SaveToStream(TStream* Stream, TRichStreamFormat Format, uint32_t CodePage = CP_ACP,
                                  bool SelectionOnly = false);
  // The document, or the selection, as RTF text.
  std::string RichText(bool SelectionOnly = false) const;
  [[nodiscard]] bool SetRichText(const std::string& Rtf, bool SelectionOnly = false);

  // ---- printing ----
  // Prints the document on the current printer (Printer()) as a document
  // named Caption, laid out over the printer's page and paginated there.
  // EPrinter when the printer cannot start (nothing is printed then).
  void Print(const std::string& Caption);

  // ---- window options ----
  // The scroll bars ScrollBars names stay visible (disabled) when there is
  // nothing to scroll.
  bool KeepScrollBars() const noexcept { return fKeepScrollBars; }
  void SetKeepScrollBars(bool Value);
  // Text dragged out of or dropped into the window.
  bool DragDropText() const noexcept { return fDragDropText; }
  void SetDragDropText(bool Value);
  // Whole-word selection: a mouse selection that leaves the word it started
  // in grows by whole words. An option of the window: false without one.
  bool AutoWordSelection() const;
  void SetAutoWordSelection(bool Value);
  // The input-language option bits of the window (the toolkit's input
  // methods take none of them; the window keeps them). 0 without a window.
  uint32_t LanguageOptions() const;
  void SetLanguageOptions(uint32_t Value);

  // ---- pictures ----
  // Inserts a PNG or JPEG file's bytes as a picture at the caret, shown
  // WidthTwips x HeightTwips (0: its own size); false when it is no image.
  [[nodiscard]] bool InsertPicture(const std::string& EncodedImage, int32_t WidthTwips = 0,
                                   int32_t HeightTwips = 0);

  TNotifyEvent OnChange;
  TNotifyEvent OnSelectionChange;

  void WndProc(TMessage& Message) override;

protected:
  detail::ControlWindow* CreatePlatformWindow(detail::ControlWindow* ParentWindow) override;
  void CreateWnd() override;
  void FontChanged() override;
  void TextChanged() override;
  virtual void Change();
  virtual void SelectionChange();

private:
  struct Impl;
  friend struct Impl;
  friend class detail::RichTextWidget;
  friend class TTextAttributes;
  friend class TParaAttributes;
  void applyWindowState();

  std::unique_ptr<Impl> fImpl;
  std::unique_ptr<TStrings> fLines;
  std::unique_ptr<TTextAttributes> fSelAttributes;
  std::unique_ptr<TTextAttributes> fDefAttributes;
  std::unique_ptr<TTextAttributes> fWordAttributes;
  std::unique_ptr<TParaAttributes> fParagraph;
  bool fReadOnly = false;
  bool fWordWrap = true;
  TScrollStyle fScrollBars = ssNone;
  bool fPlainText = false;
  bool fWantTabs = false;
  bool fWantReturns = true;
  bool fHideSelection = true;
  bool fAutoURLDetect = false;
  int32_t fMaxLength = 0;
  int32_t fUndoLimit = 100;
  TFormBorderStyle fBorderStyle = bsSingle;
  TAlignment fAlignment = taLeftJustify;
  bool fKeepScrollBars = false;
  bool fDragDropText = true;
};

class VARNEXA_API TRichEdit : public TCustomRichEdit {
public:
  using TCustomRichEdit::TCustomRichEdit;
};

}  // namespace varnexa
