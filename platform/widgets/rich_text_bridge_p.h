#pragma once
// Private to platform/widgets: the rich-edit control's formats on the
// toolkit's text document. The format records map onto the document's
// character and block formats; what the toolkit has no property for
// (underline kind and colour, charset, pitch, protection, hidden text,
// offsets, the line-spacing rule, tab kinds, numbering style and start,
// table marks) travels in user properties of those formats. Indents and
// spacings are document units at 96 per inch (15 twips each).

#include <QtGui/QFont>
#include <QtGui/QTextBlock>
#include <QtGui/QTextCharFormat>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>

#include <string>

#include "platform/widgets/rich_edit_formats.h"
#include "platform/widgets/rtf_document_p.h"

namespace varnexa::detail {

// Reads every attribute of Format (full mask); unset font properties come
// from the document's default font.
TCharFormat2 readCharFormat(const QTextCharFormat& Format, const QFont& DocumentFont);
// Sets the attributes Format.dwMask names on Target.
void applyCharFormat(QTextCharFormat& Target, const TCharFormat2& Format);

TParaFormat2 readParaFormat(const QTextBlock& Block);
// The block format with the attributes Format.dwMask names applied
// (numbering is kept in the block's properties; syncLists shows it).
QTextBlockFormat applyParaFormat(const QTextBlockFormat& Current, const TParaFormat2& Format);
// Puts the blocks from First to Last into, or out of, the lists their
// numbering properties ask for, joining a list of the block before when it
// numbers alike.
void syncLists(QTextDocument& Document, int First, int Last);

// The part [From, To) of the document as the RTF model (To -1: the end).
rtf::Document toRtfModel(const QTextDocument& Document, int From, int To);
// Inserts the model at the cursor (its selection replaced); the first
// paragraph joins the cursor's block. A Piece (pasted, inserted) ends in a
// paragraph break when the model ends in a mark; a whole document's last
// paragraph is the document's. Returns the position after it.
int insertRtfModel(QTextCursor& Cursor, const rtf::Document& Model, bool Piece);

// Twips <-> document units.
inline double pxOfTwips(int32_t Twips) { return Twips / 15.0; }
int32_t twipsOfPx(double Px);

}  // namespace varnexa::detail
