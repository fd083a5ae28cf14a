#pragma once
// TRichText: a rich text (RTF) without a window, for what draws formatted
// text but shows no editor (the text layers of the imaging core). It holds
// one document, loaded from rich text or plain text, and measures it and
// draws it into a device context the way the rich-edit control does.
//
// Pixels are those of a 96 pixels-per-inch context; a context of another
// resolution scales the drawing by its own.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gui/gdi_handles.h"
#include "platform/rtl/types.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TFont;

class VARNEXA_API TRichText {
public:
  TRichText();
  ~TRichText();
  TRichText(const TRichText&) = delete;
  TRichText& operator=(const TRichText&) = delete;

  // Replaces the content; false (the content kept) for text that is no
  // rich text or is malformed.
  [[nodiscard]] bool LoadRichText(const std::string& Rtf);
  // Replaces the content by Text in the default format; CR LF, LF or CR
  // end paragraphs.
  void SetPlainText(const std::string& Text);
  // The text with paragraphs ended by CR LF (the last by nothing).
  std::string PlainText() const;
  std::string RichText() const;
  bool Empty() const;

  // The format of text that has none of its own (and of plain text): the
  // font's face, size, style and colour.
  void SetDefaultFont(const TFont& Font);
  // The height in pixels of the default format's font.
  int32_t DefaultFontHeight() const;

  // Width in pixels of the content laid out without wrapping.
  int32_t TextWidth() const;
  // Height in pixels of the content laid out Width pixels wide (no wrap
  // when Width is 0 or less).
  int32_t TextHeight(int32_t Width) const;

  // Lays the content out in Rect (pixels of DC, at DC's origin) and draws
  // it there, ScaleX x ScaleY times its size: the layout width is
  // Rect's width / ScaleX. Text is drawn over what DC holds. With
  // StraightAlpha the 32-bit pixels of DC keep a straight alpha that the
  // text raises to its own coverage (for targets whose alpha byte is the
  // image's transparency); otherwise the text is blended onto opaque
  // pixels. Clipped to Rect.
  void PaintTo(HDC DC, const TRect& Rect, double ScaleX, double ScaleY, bool StraightAlpha);

private:
  struct Impl;
  std::unique_ptr<Impl> fImpl;
};

}  // namespace varnexa
