// The attribute objects of the rich-edit control: each property is one read
// or one masked write of the control's format records.

#include <algorithm>

#include "platform/gui/screen.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_math.h"
#include "platform/widgets/rich_edit.h"
#include "platform/gui/rtf_document_p.h"
#include "platform/widgets/rich_edit_format_helpers_p.h"

namespace varnexa {
namespace {

// Turns property values in points, font styles and colours into the twips, effect bits and masks
// of the control's format records, and back. Neither object stores any format: a getter fetches a
// fresh record through read(), so its answer follows the selection, and a setter hands a record to
// write(), where dwMask names what changes. Most setters fill a new record; those whose attribute
// shares its mask bit with other data, such as face with pitch or the tab array, read first and
// change only their part. Both objects hold a plain pointer to the control and need it alive for
// every call.
int32_t reaScreenPixelsPerInch() { return Screen() ? Screen()->PixelsPerInch() : 96; }

// Points to twips for indents and spacings, held to the record's range.
int32_t reaIndentTwips(int32_t Points) { return std::clamp(Points, -0x3FFFF, 0x3FFFF) * 20; }
// Negative spacing becomes 0, whereas indents may be negative. Clamping before multiplying keeps
// the largest result at 262143 * 20 = 5242860, well inside int32_t.
int32_t reaSpaceTwips(int32_t Points) { return std::clamp(Points, 0, 0x3FFFF) * 20; }

}  // namespace

// ---- TTextAttributes ----------------------------------------------------------------

TTextAttributes::TTextAttributes(TCustomRichEdit* AOwner, TAttributeType AttributeType)
    : fRichEdit(AOwner), fType(AttributeType) {}

uint32_t TTextAttributes::scope() const noexcept { return rtf::charFormatScope(fType); }

// The mask is the only sign that an attribute differs over the text. Getters that leave Consistent
// null return the record's field either way.
TCharFormat2 TTextAttributes::read(uint32_t* Consistent) const {
  TCharFormat2 format;
  const uint32_t mask = fRichEdit->GetCharFormat(scope(), format);
  if (Consistent) *Consistent = mask;
  return format;
}

void TTextAttributes::write(const TCharFormat2& Format) const { fRichEdit->SetCharFormat(scope(), Format); }

std::string TTextAttributes::Name() const { return rtf::faceName(read()); }

void TTextAttributes::SetName(const std::string& Value) {
  // Reading first keeps the pitch bits, which are written under the same CFM_FACE mask as the
  // name.
  TCharFormat2 f = read();
  f.dwMask = CFM_FACE;
  rtf::setFaceName(f, Value);
  write(f);
}

// Whole points only: 210 twips (10.5 points) reads as 10.
int32_t TTextAttributes::Size() const { return read().yHeight / 20; }

void TTextAttributes::SetSize(int32_t Value) {
  // The limits keep the result between 20 and 32760 twips; 12 points become 240.
  write(rtf::maskedRecord(CFM_SIZE, &TCharFormat2::yHeight, std::clamp(Value, 1, 1638) * 20));
}

int32_t TTextAttributes::Height() const { return MulDiv(Size(), reaScreenPixelsPerInch(), 72); }

// Heights pass through whole points, so not every pixel height reads back unchanged. At 96 pixels
// per inch, 16 pixels give exactly 12 points, but 17 would need 12.75.
void TTextAttributes::SetHeight(int32_t Value) { SetSize(MulDiv(Value, 72, reaScreenPixelsPerInch())); }

TFontStyles TTextAttributes::Style() const { return rtf::fontStyleOfEffects(read().dwEffects); }

void TTextAttributes::SetStyle(TFontStyles Value) {
  // All four bits are in the mask, so a style absent from Value is switched off: writing only
  // fsBold also removes italic.
  write(rtf::maskedRecord(CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT, &TCharFormat2::dwEffects,
                          rtf::effectsOfFontStyle(Value)));
}

TColor TTextAttributes::Color() const { return rtf::textColorOf(read()); }

void TTextAttributes::SetColor(TColor Value) {
  // Starts from a new record because setTextColor only adds the automatic bit and never clears
  // one; a bit carried over from read() would survive an explicit colour.
  TCharFormat2 f;
  f.dwMask = CFM_COLOR;
  rtf::setTextColor(f, Value);
  write(f);
}

TColor TTextAttributes::BackColor() const { return rtf::backColorOf(read()); }

void TTextAttributes::SetBackColor(TColor Value) {
  TCharFormat2 f;
  f.dwMask = CFM_BACKCOLOR;
  // clNone clears the background as well.
  rtf::setBackColor(f, Value == clNone ? clWindow : Value);
  write(f);
}

TFontCharset TTextAttributes::Charset() const { return read().bCharSet; }

void TTextAttributes::SetCharset(TFontCharset Value) {
  write(rtf::maskedRecord(CFM_CHARSET, &TCharFormat2::bCharSet, Value));
}

TFontPitch TTextAttributes::Pitch() const { return rtf::pitchOf(read().bPitchAndFamily); }

void TTextAttributes::SetPitch(TFontPitch Value) {
  // The pitch travels with the face name.
  TCharFormat2 f = read();
  f.dwMask = CFM_FACE;
  // Replaces the pitch and keeps the family in the high four bits: 0x22 with fpFixed becomes 0x21.
  f.bPitchAndFamily = uint8_t((f.bPitchAndFamily & 0xF0) | rtf::pitchBits(Value));
  write(f);
}

bool TTextAttributes::Protected() const { return (read().dwEffects & CFE_PROTECTED) != 0; }

void TTextAttributes::SetProtected(bool Value) {
  write(rtf::maskedRecord(CFM_PROTECTED, &TCharFormat2::dwEffects, Value ? CFE_PROTECTED : 0));
}

int32_t TTextAttributes::Offset() const { return read().yOffset / 20; }

void TTextAttributes::SetOffset(int32_t Value) {
  write(rtf::maskedRecord(CFM_OFFSET, &TCharFormat2::yOffset, std::clamp(Value, -1638, 1638) * 20));
}

TConsistentAttributes TTextAttributes::ConsistentAttributes() const {
  uint32_t mask = 0;
  (void)read(&mask);
  return rtf::consistentAttributesOf(mask);
}

void TTextAttributes::Assign(TPersistent* Source) {
  if (auto* font = dynamic_cast<TFont*>(Source)) {
    write(rtf::charFormatOfFont(*font, std::clamp(font->Size(), 1, 1638) * 20));
    return;
  }
  if (auto* other = dynamic_cast<TTextAttributes*>(Source)) {
    uint32_t mask = 0;
    TCharFormat2 f = other->read(&mask);
    // Only attributes alike over the source text are copied; mixed ones stay as they are in the
    // target.
    f.dwMask = mask;
    write(f);
    return;
  }
  TPersistent::Assign(Source);
}

void TTextAttributes::AssignTo(TPersistent* Dest) {
  auto* font = dynamic_cast<TFont*>(Dest);
  // A null Dest fails the cast as well and ends here.
  if (!font) throw EConvertError("Cannot assign a TTextAttributes to this object");
  rtf::copyToFont(*this, *font);
}

// ---- TParaAttributes ----------------------------------------------------------------

TParaAttributes::TParaAttributes(TCustomRichEdit* AOwner) : fRichEdit(AOwner) {}

TParaFormat2 TParaAttributes::read() const {
  TParaFormat2 format;
  fRichEdit->GetParaFormat(format);
  return format;
}

void TParaAttributes::write(const TParaFormat2& Format) const { fRichEdit->SetParaFormat(Format); }

TAlignment TParaAttributes::Alignment() const { return rtf::alignmentOf(AlignmentEx()); }

void TParaAttributes::SetAlignment(TAlignment Value) { SetAlignmentEx(rtf::paraAlignmentOf(Value)); }

TParaAlignment TParaAttributes::AlignmentEx() const {
  switch (read().wAlignment) {
    case PFA_RIGHT: return paRightJustify;
    case PFA_CENTER: return paCenter;
    case PFA_JUSTIFY: return paJustify;
    default: return paLeftJustify;
  }
}

void TParaAttributes::SetAlignmentEx(TParaAlignment Value) {
  // Relies on TParaAlignment following the order of the PFA_ values, which start at 1: paCenter is
  // 2 and is written as 3, PFA_CENTER.
  write(rtf::maskedRecord(PFM_ALIGNMENT, &TParaFormat2::wAlignment, Value + 1));
}

int32_t TParaAttributes::FirstIndent() const { return read().dxStartIndent / 20; }

void TParaAttributes::SetFirstIndent(int32_t Value) {
  write(rtf::maskedRecord(PFM_STARTINDENT, &TParaFormat2::dxStartIndent, reaIndentTwips(Value)));
}

int32_t TParaAttributes::LeftIndent() const { return read().dxOffset / 20; }

void TParaAttributes::SetLeftIndent(int32_t Value) {
  // A negative value makes a hanging indent: with FirstIndent 36, a LeftIndent of -18 starts the
  // other lines at 18 points.
  write(rtf::maskedRecord(PFM_OFFSET, &TParaFormat2::dxOffset, reaIndentTwips(Value)));
}

int32_t TParaAttributes::RightIndent() const { return read().dxRightIndent / 20; }

void TParaAttributes::SetRightIndent(int32_t Value) {
  write(rtf::maskedRecord(PFM_RIGHTINDENT, &TParaFormat2::dxRightIndent, reaIndentTwips(Value)));
}

int32_t TParaAttributes::SpaceBefore() const { return read().dySpaceBefore / 20; }

void TParaAttributes::SetSpaceBefore(int32_t Value) {
  write(rtf::maskedRecord(PFM_SPACEBEFORE, &TParaFormat2::dySpaceBefore, reaSpaceTwips(Value)));
}

int32_t TParaAttributes::SpaceAfter() const { return read().dySpaceAfter / 20; }

void TParaAttributes::SetSpaceAfter(int32_t Value) {
  write(rtf::maskedRecord(PFM_SPACEAFTER, &TParaFormat2::dySpaceAfter, reaSpaceTwips(Value)));
}

uint8_t TParaAttributes::LineSpacingRule() const { return read().bLineSpacingRule; }

int32_t TParaAttributes::LineSpacing() const {
  const TParaFormat2 f = read();
  return f.bLineSpacingRule == LSR_MULTIPLE ? f.dyLineSpacing : f.dyLineSpacing / 20;
}

void TParaAttributes::SetLineSpacing(uint8_t Rule, int32_t Value) {
  TParaFormat2 f;
  f.dwMask = PFM_LINESPACING;
  // An unknown rule falls back to single spacing, while its value is still converted as points
  // below.
  f.bLineSpacingRule = Rule <= LSR_MULTIPLE ? Rule : LSR_SINGLE;
  f.dyLineSpacing = Rule == LSR_MULTIPLE ? std::clamp(Value, 0, 0x3FFFF) : std::clamp(Value, 0, 0x3FFFF) * 20;
  write(f);
}

TNumberingStyle TParaAttributes::Numbering() const {
  const uint16_t n = read().wNumbering;
  // The cast needs TNumberingStyle in the order of the PFN_ numbers; numbers beyond the last style
  // read as bullets.
  return n <= PFN_UCROMAN ? TNumberingStyle(n) : nsBullet;
}

void TParaAttributes::SetNumbering(TNumberingStyle Value) {
  write(rtf::maskedRecord(PFM_NUMBERING, &TParaFormat2::wNumbering, Value));
}

int32_t TParaAttributes::Tab(uint8_t Index) const {
  const TParaFormat2 f = read();
  return Index < MAX_TAB_STOPS ? tabPosition(f.rgxTabs[Index]) / 20 : 0;
}

void TParaAttributes::SetTab(uint8_t Index, int32_t Value) {
  if (Index >= MAX_TAB_STOPS) return;
  TParaFormat2 f = read();
  f.dwMask = PFM_TABSTOPS;
  if (Index >= f.cTabCount) {
    // Zeroes the gap up to and including Index, so no leftover entries become tabs. With two tabs
    // and Index 4, slots 2 to 4 are cleared and the count becomes 5.
    for (int i = f.cTabCount; i <= Index; ++i) f.rgxTabs[i] = 0;
    f.cTabCount = int16_t(Index + 1);
  }
  const int32_t e = f.rgxTabs[Index];
  // An entry packs position, alignment and leader together, so the last two are carried over. The
  // position limit is 838860 points, or 16777200 twips, which stays within 0xFFFFFF.
  f.rgxTabs[Index] = makeTabEntry(std::clamp(Value, 0, 0xFFFFFF / 20) * 20, tabAlignment(e), tabLeader(e));
  write(f);
}

int32_t TParaAttributes::TabCount() const { return read().cTabCount; }

void TParaAttributes::SetTabCount(int32_t Value) {
  TParaFormat2 f = read();
  f.dwMask = PFM_TABSTOPS;
  // Lowering the count drops tabs from the end; the clamp keeps it within the record's array.
  f.cTabCount = int16_t(std::clamp(Value, 0, MAX_TAB_STOPS));
  write(f);
}

void TParaAttributes::Assign(TPersistent* Source) {
  if (auto* other = dynamic_cast<TParaAttributes*>(Source)) {
    TParaFormat2 f = other->read();
    // Unlike the text attributes' Assign, this names every PFM_ALL2 attribute, so the source's
    // first paragraph sets them even where its selection is mixed.
    f.dwMask = PFM_ALL2;
    write(f);
    return;
  }
  TPersistent::Assign(Source);
}

}  // namespace varnexa
