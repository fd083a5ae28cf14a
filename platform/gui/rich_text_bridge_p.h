#pragma once
// Private to the platform layer: the rich-edit formats on the toolkit's
// text document, shared by the rich-edit control (platform/widgets) and
// the windowless rich text (platform/gui). The format records map onto the
// document's character and block formats; what the toolkit has no property for
// (underline kind and colour, charset, pitch, protection, hidden text,
// offsets, the line-spacing rule, tab kinds, numbering style and start,
// table marks) travels in user properties of those formats. Indents and
// spacings are document units at 96 per inch (15 twips each).

#include <QtCore/QRectF>
#include <QtGui/QFont>
#include <QtGui/QPainter>
#include <QtGui/QTextBlock>
#include <QtGui/QTextCharFormat>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>

#include <functional>
#include <string>

#include "platform/gui/gdi_handles.h"
#include "platform/rtl/types.h"
#include "platform/gui/rich_edit_formats.h"
#include "platform/rtl/export.h"
#include "platform/gui/rtf_document_p.h"

namespace varnexa::rtf {

// Reads every attribute of Format (full mask); unset font properties come
// from the document's default font.
VARNEXA_INTERNAL_API TCharFormat2 readCharFormat(const QTextCharFormat& Format, const QFont& DocumentFont);
// Sets the attributes Format.dwMask names on Target.
VARNEXA_INTERNAL_API void applyCharFormat(QTextCharFormat& Target, const TCharFormat2& Format);

VARNEXA_INTERNAL_API TParaFormat2 readParaFormat(const QTextBlock& Block);
// The block format with the attributes Format.dwMask names applied
// (numbering is kept in the block's properties; syncLists shows it).
VARNEXA_INTERNAL_API QTextBlockFormat applyParaFormat(const QTextBlockFormat& Current, const TParaFormat2& Format);
// Puts the blocks from First to Last into, or out of, the lists their
// numbering properties ask for, joining a list of the block before when it
// numbers alike.
VARNEXA_INTERNAL_API void syncLists(QTextDocument& Document, int First, int Last);

// The part [From, To) of the document as the RTF model (To -1: the end).
VARNEXA_INTERNAL_API Document toRtfModel(const QTextDocument& Document, int From, int To);
// Inserts the model at the cursor (its selection replaced); the first
// paragraph joins the cursor's block. A Piece (pasted, inserted) ends in a
// paragraph break when the model ends in a mark; a whole document's last
// paragraph is the document's. Returns the position after it.
VARNEXA_INTERNAL_API int insertRtfModel(QTextCursor& Cursor, const Document& Model, bool Piece);

// Lays Document out RectTwips wide (no wrap when its width is 0 or less)
// at the resolution of DC and, with Render, draws a copy of it with its top
// left at RectTwips' (twips on DC at its pixels per inch, scaled by ScaleX
// / ScaleY), over what DC holds. StraightAlpha: DC's 32-bit pixels carry a
// straight alpha that the text's coverage raises. Returns the used
// rectangle in twips (left and top as given), clipped to RectTwips' height
// when that is above 0.
VARNEXA_INTERNAL_API TRect formatRange(const QTextDocument& Document, HDC DC, const TRect& RectTwips, bool Render,
                                       double ScaleX, double ScaleY, bool StraightAlpha);

// Draws on the W x H area of DC at (X, Y), over what DC holds there: a
// 32-bit copy of the area (its alpha straight with StraightAlpha) goes to
// Paint as an image under an antialiasing painter, and back. False when
// the copy cannot be made (nothing is drawn then).
VARNEXA_INTERNAL_API bool paintOverDC(HDC DC, int32_t X, int32_t Y, int32_t W, int32_t H, bool StraightAlpha,
                                      const std::function<void(QPainter&)>& Paint);
// Draws the laid-out Document in black text, clipped to Clip (document
// units, under the painter's transform).
VARNEXA_INTERNAL_API void drawDocument(QPainter& Painter, const QTextDocument& Document, const QRectF& Clip);

// Twips <-> document units.
inline double pxOfTwips(int32_t Twips) { return Twips / 15.0; }
VARNEXA_INTERNAL_API int32_t twipsOfPx(double Px);

}  // namespace varnexa::rtf
