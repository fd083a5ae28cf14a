#pragma once
// TVXTextControl: the editor of memo text, a windowed control whose every
// character carries its own format (face, height, style, colour, background,
// paragraph alignment). The vector viewer places one over a memo while it is
// edited, and uses short-lived ones to lay out and draw memo objects through
// PaintTo.
//
// Text store: TextWideString holds the text (UTF-16, a line feed ends a
// paragraph, no carriage returns), TextFormatRef one index into TextFormat
// per character (plus one spare entry), TextFormat the format records. A
// record's refcount counts the characters that were given it; giving a
// character a format reuses an equal record (all fields but refcount) or
// appends one. Counts fall only when characters are deleted, and
// RemoveUnreferenced drops the records left at 0.
//
// The owner hands the three stores in (SetTextWideString, SetTextFormat,
// SetTextFormatRef), calls Init, and takes them back with the Take...
// calls; whatever is still in the control when it is freed goes with it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/enumerations.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/export.h"
#include "platform/widgets/controls.h"
#include "vect/vect_object.h"

namespace varnexa {

class TBitmap;
class TVXBitmap;
class TVXCanvas;

// How PaintTo outputs characters: platform text output, the drawing layer's
// text, or not at all (layout only).
enum TVXDrawTextMode : uint8_t { vxdWindowsTextOut, vxdGDIPlusDrawText, vxdNoDraw };

// The clipboard format id of "VARNEXA TEXTMEMO": the selected characters
// (UTF-16), a 16-bit zero, then one 280-byte format record per character.
VARNEXA_API uint32_t VXTextMemoClipboardFormat();

class VARNEXA_API TVXTextControl : public TCustomControl {
public:
  explicit TVXTextControl(TComponent* AOwner);
  ~TVXTextControl() override;
  TVXTextControl(const TVXTextControl&) = delete;
  TVXTextControl& operator=(const TVXTextControl&) = delete;

  // ---- text and formats
  // The text as UTF-8. Setting it replaces the text buffer (formats are not
  // rebuilt: call Init after).
  std::string Text() const;
  void SetText(const std::string& Value) override;
  // nullopt: no text.
  const std::optional<std::u16string>& TextWideString() const noexcept { return fText; }
  void SetTextWideString(std::optional<std::u16string> Value);
  std::optional<std::u16string> TakeTextWideString() noexcept;
  const std::optional<std::vector<TVXCharInfo>>& TextFormat() const noexcept { return fFormats; }
  void SetTextFormat(std::optional<std::vector<TVXCharInfo>> Value);
  std::optional<std::vector<TVXCharInfo>> TakeTextFormat() noexcept;
  const std::optional<std::vector<int32_t>>& TextFormatRef() const noexcept { return fFormatRef; }
  void SetTextFormatRef(std::optional<std::vector<int32_t>> Value);
  std::optional<std::vector<int32_t>> TakeTextFormatRef() noexcept;
  // Characters in the text (up to its first zero).
  int32_t TextLength() const noexcept { return fLength; }
  // The format the next typed character receives.
  const TVXCharInfo* InsertingCharInfo() const noexcept { return fInserting.get(); }

  // ---- appearance
  TFont* DefaultFont() const noexcept { return fDefaultFont.get(); }
  TBrush* DefaultFontBrush() const noexcept { return fDefaultFontBrush.get(); }
  TVXAlignment DefaultAlign() const noexcept { return fDefaultAlign; }
  void SetDefaultAlign(TVXAlignment Value) noexcept { fDefaultAlign = Value; }
  TPen* BorderPen() const noexcept { return fBorderPen.get(); }
  TBrush* Brush() const noexcept { return fBrush.get(); }
  TColor FillColor2() const noexcept { return fFillColor2; }
  void SetFillColor2(TColor Value) noexcept { fFillColor2 = Value; }
  TVXGradientDir GradientDir() const noexcept { return fGradientDir; }
  void SetGradientDir(TVXGradientDir Value) noexcept { fGradientDir = Value; }
  double Zoom() const noexcept { return fZoom; }
  // Values that are not finite or not above 0 are ignored.
  void SetZoom(double Value) noexcept;
  // Percent of the box width (left, right) and height (top, bottom).
  double MarginLeft() const noexcept { return fMarginLeft; }
  void SetMarginLeft(double Value) noexcept { fMarginLeft = Value; }
  double MarginTop() const noexcept { return fMarginTop; }
  void SetMarginTop(double Value) noexcept { fMarginTop = Value; }
  double MarginRight() const noexcept { return fMarginRight; }
  void SetMarginRight(double Value) noexcept { fMarginRight = Value; }
  double MarginBottom() const noexcept { return fMarginBottom; }
  void SetMarginBottom(double Value) noexcept { fMarginBottom = Value; }
  // Pixels added between lines.
  int32_t GlobalLineSpace() const noexcept { return fGlobalLineSpace; }
  void SetGlobalLineSpace(int32_t Value) noexcept { fGlobalLineSpace = Value; }
  // When not 0, the height of every character.
  int32_t GlobalFixedHeight() const noexcept { return fGlobalFixedHeight; }
  void SetGlobalFixedHeight(int32_t Value) noexcept { fGlobalFixedHeight = Value; }
  // The control grows its own height to fit the text.
  bool AutoSize() const noexcept { return fAutoSize; }
  void SetAutoSize(bool Value) noexcept { fAutoSize = Value; }
  // Largest number of characters; 0 or less = unlimited.
  int32_t MaxLength() const noexcept { return fMaxLength; }
  void SetMaxLength(int32_t Value) noexcept { fMaxLength = Value; }
  // Every character drawn with DefaultFont, DefaultFontBrush and
  // DefaultAlign; the font and background colour commands do nothing.
  bool IsFontLocked() const noexcept { return fIsFontLocked; }
  void SetIsFontLocked(bool Value);
  // Keep the colours the caller set on the canvas.
  bool ForceDefaultColors() const noexcept { return fForceDefaultColors; }
  void SetForceDefaultColors(bool Value) noexcept { fForceDefaultColors = Value; }
  // Kept for the owner (set while it draws an alpha mask); not read here.
  bool IsDrawingAlpha() const noexcept { return fIsDrawingAlpha; }
  void SetIsDrawingAlpha(bool Value) noexcept { fIsDrawingAlpha = Value; }
  TVXDrawTextMode DrawTextMode() const noexcept { return fDrawTextMode; }
  void SetDrawTextMode(TVXDrawTextMode Value) noexcept { fDrawTextMode = Value; }
  // PaintTo also records the laid-out text in FormattedString: one line feed
  // at the end of each displayed line.
  bool WriteFormattedString() const noexcept { return fWriteFormattedString; }
  void SetWriteFormattedString(bool Value) noexcept { fWriteFormattedString = Value; }
  const std::u16string& FormattedString() const noexcept { return fFormattedString; }
  // What lies under the control (in its parent's coordinates), shown through
  // a clear Brush; not owned.
  TVXBitmap* UnderBuffer() const noexcept { return fUnderBuffer; }
  void SetUnderBuffer(TVXBitmap* Value) noexcept { fUnderBuffer = Value; }
  // Lowest text bottom reached by the last PaintTo.
  int32_t IdealHeight() const noexcept { return fIdealHeight; }

  // ---- caret, selection and layout, as the last PaintTo left them
  // 0 .. TextLength: the caret stands before this character.
  int32_t InsertPosition() const noexcept { return fInsertPos; }
  // The selection is SelStart .. SelStop - 1; empty unless SelStart < SelStop.
  int32_t SelStart() const noexcept { return fSelStart; }
  int32_t SelStop() const noexcept { return fSelStop; }
  bool InsertMode() const noexcept { return fInsertMode; }
  int32_t CaretX() const noexcept { return fCaretX; }
  int32_t CaretY() const noexcept { return fCaretY; }
  int32_t CaretHeight() const noexcept { return fCaretHeight; }
  // Laid-out left position and line top of character Index (0 .. TextLength),
  // in the box's coordinates; 0 outside the text.
  int32_t CharLeft(int32_t Index) const noexcept;
  int32_t CharLineTop(int32_t Index) const noexcept;

  // ---- operations
  // Prepares editing of the text now held: caret and selection to 0, missing
  // or short format stores completed from DefaultFont, DefaultFontBrush and
  // DefaultAlign, caches rebuilt, the inserting format the default one.
  void Init();
  // Forgets every measurement and repaints.
  void Update() override;
  // Inserts Key at the caret with the inserting format.
  void AddChar(char16_t Key);
  // The alignment of the paragraph holding the caret and of the inserting
  // format.
  void InsertAlign(TVXAlignment Align);
  // Face, height, style and colour of Font (background colour Color) to the
  // selected characters and the inserting format.
  void SetXFont(TFont* Font);
  void SetXBackColor(TColor Color);
  // Removes the formats no character uses, renumbering the indices.
  void RemoveUnreferenced();
  // Lays the text out in a NonZoomDestWidth x NonZoomDestHeight box and
  // draws it at (DestX, DestY), scaled by Zoom.
  void PaintTo(TVXCanvas* DestCanvas, int32_t DestX, int32_t DestY, int32_t NonZoomDestWidth,
               int32_t NonZoomDestHeight, bool DrawingAlpha);

  // After every mouse press, and every mouse move while the mouse is held.
  TNotifyEvent OnCursorMoved;

  void WndProc(TMessage& Message) override;

protected:
  void Paint() override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char16_t& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void DblClick() override;

private:
  struct Measure;
  struct Placed;

  // Format store
  // The text, empty while there is none.
  const std::u16string& textRef() const noexcept;
  TVXCharInfo defaultCharInfo() const;
  void assignFormat(int32_t Index, const TVXCharInfo& Format);
  const TVXCharInfo& formatOf(int32_t Index) const;
  void inheritFormatAtCaret();
  void deleteAt(int32_t Pos);
  void deleteSelection();
  void clearSelection() noexcept { fSelStart = fSelStop = 0; }
  bool hasSelection() const noexcept { return fSelStart < fSelStop; }
  void invalidateFrom(int32_t Pos) noexcept;
  void resizeCaches();
  void reserveText(size_t Chars);
  template <class Change>
  void changeSelectedFormats(Change&& ChangeFormat);
  void stepHeight(bool Larger);
  void toggleStyle(TFontStyle Style);

  // Caret moves
  bool moveLeft();
  bool moveRight();
  void wordLeft();
  void wordRight();
  void lineHome();
  void lineEnd();
  void lineUp();
  void lineDown();
  void caretFromPoint(int32_t X, int32_t Y);
  void extendSelection(int32_t OldPos, TShiftState Shift);
  void repaint();

  // Clipboard
  void copySelection();
  void paste();

  // Layout
  void selectCharFont(TVXCanvas* Canvas, int32_t Index, double Scale);
  Measure measureChar(TVXCanvas* Canvas, int32_t Index);
  // Y is the baseline for platform text output, the top otherwise. The
  // background also covers GapFrom .. X and X .. FillTo.
  void drawChar(TVXCanvas* Canvas, int32_t Index, int32_t X, int32_t Y, int32_t GapFrom, int32_t FillTo,
                const TRect& Clip, double Scale);

  std::optional<std::u16string> fText;
  std::optional<std::vector<int32_t>> fFormatRef;
  std::optional<std::vector<TVXCharInfo>> fFormats;
  int32_t fLength = 0;
  std::unique_ptr<TVXCharInfo> fInserting;

  std::vector<uint16_t> fCharHeight;
  std::vector<uint16_t> fCharWidth;
  std::vector<uint8_t> fCharLeading;
  std::vector<uint8_t> fCharDescent;
  std::vector<int32_t> fCharLeft;
  std::vector<int32_t> fCharTop;

  int32_t fInsertPos = 0;
  int32_t fCaretX = 0, fCaretY = 0, fCaretHeight = 0;
  int32_t fSelStart = 0, fSelStop = 0;
  int32_t fMouseDownX = 0, fMouseDownY = 0;
  bool fInsertMode = true;

  std::unique_ptr<TFont> fDefaultFont;
  std::unique_ptr<TBrush> fDefaultFontBrush;
  TVXAlignment fDefaultAlign = vxjLeft;
  std::unique_ptr<TPen> fBorderPen;
  std::unique_ptr<TBrush> fBrush;
  TColor fFillColor2 = clNone;
  TVXGradientDir fGradientDir = gdVertical;
  double fZoom = 1.0;
  double fMarginLeft = 0, fMarginTop = 0, fMarginRight = 0, fMarginBottom = 0;
  int32_t fGlobalLineSpace = 0;
  int32_t fGlobalFixedHeight = 0;
  bool fAutoSize = false;
  int32_t fMaxLength = 0;
  bool fIsFontLocked = false;
  bool fForceDefaultColors = false;
  bool fIsDrawingAlpha = false;
  TVXDrawTextMode fDrawTextMode = vxdWindowsTextOut;
  bool fWriteFormattedString = false;
  std::u16string fFormattedString;
  TVXBitmap* fUnderBuffer = nullptr;
  int32_t fIdealHeight = 0;
  std::unique_ptr<TBitmap> fBackBuffer;
  bool fPainting = false;
  // The stores match fLength and the caches (Init ran since they were set).
  bool fInStep = false;
};

}  // namespace varnexa
