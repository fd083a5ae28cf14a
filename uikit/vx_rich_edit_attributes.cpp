// The character and paragraph attributes of the pack's rich-text editor:
// each property is one read of the window's format record, or one write
// naming exactly the attributes it changes.

#include <algorithm>
#include <cstdlib>

#include "platform/gui/screen.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_math.h"
#include "platform/widgets/rich_edit_format_helpers_p.h"
#include "uikit/vx_rich_edit.h"

namespace varnexa {
namespace {

// Points to twips, saturating at the record's 32 bits.
int32_t vxaTwips(int32_t Points) { return int32_t(std::clamp<int64_t>(int64_t(Points) * 20, INT32_MIN, INT32_MAX)); }

// A paragraph record naming one measure, Points in twips.
TParaFormat2 vxaParaMeasure(uint32_t Mask, int32_t TParaFormat2::*Member, int32_t Points) {
  return rtf::maskedRecord(Mask, Member, vxaTwips(Points));
}

}  // namespace

// ---- TVXTextAttributes ------------------------------------------------------------------------

TVXTextAttributes::TVXTextAttributes(TVXRichEdit* AOwner, TVXAttributeType AttributeType)
    : fRichEdit(AOwner), fType(AttributeType) {}

// The attribute type given at construction selects the range that both read() and write() address,
// so one object keeps working on the same range for its whole life.
uint32_t TVXTextAttributes::scope() const noexcept { return rtf::charFormatScope(fType); }

// The getters go through here. The record is cleared byte by byte and carries its own size, by
// which the control tells which version of the structure it was handed. Without a window nothing
// is queried: the record stays zero and the mask is 0, so callers see false, 0 or their own
// fallback instead of an error. Mask may be null when only the values matter.
TCharFormat2 TVXTextAttributes::read(uint32_t* Mask) const {
  TCharFormat2 format;
  std::fill(reinterpret_cast<uint8_t*>(&format), reinterpret_cast<uint8_t*>(&format) + sizeof format, 0);
  format.cbSize = sizeof(TCharFormat2);
  uint32_t mask = 0;
  if (fRichEdit->HandleAllocated()) mask = fRichEdit->GetCharFormat(scope(), format);
  if (Mask) *Mask = mask;
  return format;
}

// Without a window the change is dropped, not stored for later; TVXParaAttributes::write differs
// in that it asks for the window first.
void TVXTextAttributes::write(const TCharFormat2& Format) const {
  if (fRichEdit->HandleAllocated()) fRichEdit->SetCharFormat(scope(), Format);
}

// Mask names the effects to touch and Effects their new state. A bit set in Mask but clear in
// Effects turns that effect off, while effects outside Mask keep their state.
void TVXTextAttributes::writeEffect(uint32_t Mask, uint32_t Effects) const {
  write(rtf::maskedRecord(Mask, &TCharFormat2::dwEffects, Effects & Mask));
}

bool TVXTextAttributes::GetAttribute(uint32_t Index) const { return (read().dwEffects & Index) != 0; }

// Index is itself an effect bit and serves as both mask and value, which works only for effects
// whose mask bit and effect bit are the same.
void TVXTextAttributes::SetAttribute(uint32_t Index, bool Value) { writeEffect(Index, Value ? Index : 0); }

TColor TVXTextAttributes::BackColor() const { return rtf::backColorOf(read()); }

void TVXTextAttributes::SetBackColor(TColor Value) {
  TCharFormat2 f;
  f.dwMask = CFM_BACKCOLOR;
  rtf::setBackColor(f, Value);
  write(f);
}

TFontCharset TVXTextAttributes::Charset() const { return read().bCharSet; }

void TVXTextAttributes::SetCharset(TFontCharset Value) {
  write(rtf::maskedRecord(CFM_CHARSET, &TCharFormat2::bCharSet, Value));
}

TColor TVXTextAttributes::Color() const { return rtf::textColorOf(read()); }

void TVXTextAttributes::SetColor(TColor Value) {
  TCharFormat2 f;
  f.dwMask = CFM_COLOR;
  rtf::setTextColor(f, Value);
  write(f);
}

TVXConsistentAttributes TVXTextAttributes::ConsistentAttributes() const {
  // The default format is not a stretch of text that could be mixed, so it reports an empty set,
  // just as an editor without a window does.
  if (!fRichEdit->HandleAllocated() || fType == atDefaultText) return TVXConsistentAttributes();
  uint32_t mask = 0;
  (void)read(&mask);
  // The mask that comes back from a read names the attributes that are uniform over the range; the
  // values in the record are not needed here.
  return rtf::consistentAttributesOf(mask);
}

bool TVXTextAttributes::Disabled() const { return (read().dwEffects & CFE_DISABLED) != 0; }
void TVXTextAttributes::SetDisabled(bool Value) { writeEffect(CFM_DISABLED, Value ? CFE_DISABLED : 0); }
bool TVXTextAttributes::Hidden() const { return (read().dwEffects & CFE_HIDDEN) != 0; }
void TVXTextAttributes::SetHidden(bool Value) { writeEffect(CFM_HIDDEN, Value ? CFE_HIDDEN : 0); }
bool TVXTextAttributes::Link() const { return (read().dwEffects & CFE_LINK) != 0; }
void TVXTextAttributes::SetLink(bool Value) { writeEffect(CFM_LINK, Value ? CFE_LINK : 0); }
bool TVXTextAttributes::Protected() const { return (read().dwEffects & CFE_PROTECTED) != 0; }
void TVXTextAttributes::SetProtected(bool Value) { writeEffect(CFM_PROTECTED, Value ? CFE_PROTECTED : 0); }

// Points to pixels at the screen's vertical resolution, 72 points to the inch: size 12 at 96
// pixels per inch gives 16. The result is positive, and it inherits the whole-point rounding of
// Size().
int32_t TVXTextAttributes::Height() const { return MulDiv(Size(), fRichEdit->fScreenLogPixels.Y, 72); }

void TVXTextAttributes::SetHeight(int32_t Value) { SetSize(MulDiv(Value, 72, fRichEdit->fScreenLogPixels.Y)); }

std::string TVXTextAttributes::Name() const { return rtf::faceName(read()); }

void TVXTextAttributes::SetName(const std::string& Value) {
  TCharFormat2 f;
  f.dwMask = CFM_FACE;
  rtf::setFaceName(f, Value);
  write(f);
}

// The record holds twips, 20 to the point. Integer division drops the fraction towards zero, so 50
// twips read as 2 points and -30 as -1.
int32_t TVXTextAttributes::Offset() const { return read().yOffset / 20; }

void TVXTextAttributes::SetOffset(int32_t Value) {
  write(rtf::maskedRecord(CFM_OFFSET, &TCharFormat2::yOffset, vxaTwips(Value)));
}

TFontPitch TVXTextAttributes::Pitch() const { return rtf::pitchOf(read().bPitchAndFamily); }

void TVXTextAttributes::SetPitch(TFontPitch Value) {
  // The pitch byte travels with the face: written with the face it has, so
  // that the write takes effect.
  TCharFormat2 f = read();
  // The mask is replaced, not extended: the record is full of values just read, and only the face
  // group may be written back.
  f.dwMask = CFM_FACE;
  // The pitch sits in the two lowest bits. Masking with 0xFC keeps the font family bits above
  // them.
  f.bPitchAndFamily = uint8_t((f.bPitchAndFamily & 0xFC) | rtf::pitchBits(Value));
  write(f);
}

// Whole points only: a 10.5 point font is stored as 210 twips and reads as 10, so writing a size
// back after reading it can change the text.
int32_t TVXTextAttributes::Size() const { return read().yHeight / 20; }

void TVXTextAttributes::SetSize(int32_t Value) {
  write(rtf::maskedRecord(CFM_SIZE, &TCharFormat2::yHeight, vxaTwips(Value)));
}

TFontStyles TVXTextAttributes::Style() const { return rtf::fontStyleOfEffects(read().dwEffects); }

// The mask 0xF covers bold, italic, underline and strikeout together, so a style missing from
// Value is switched off, not left alone.
void TVXTextAttributes::SetStyle(TFontStyles Value) { writeEffect(0xF, rtf::effectsOfFontStyle(Value)); }

TVXSubscriptStyle TVXTextAttributes::SubscriptStyle() const {
  const uint32_t e = read().dwEffects;
  if (e & CFE_SUBSCRIPT) return sbSubscript;
  if (e & CFE_SUPERSCRIPT) return sbSuperscript;
  return sbNone;
}

// Both bits are in the mask, so choosing one position clears the other, and sbNone clears both.
void TVXTextAttributes::SetSubscriptStyle(TVXSubscriptStyle Value) {
  writeEffect(CFM_SUBSCRIPT | CFM_SUPERSCRIPT,
              Value == sbSubscript ? CFE_SUBSCRIPT : Value == sbSuperscript ? CFE_SUPERSCRIPT : 0);
}

// One byte carries two values: the line type in the low four bits and the color in the high four.
// It counts only when the underline effect is on and the mask confirms the byte; otherwise there
// is no underline to report. A type beyond utThick is shown as utSolid.
TVXUnderlineType TVXTextAttributes::UnderlineType() const {
  uint32_t mask = 0;
  const TCharFormat2 f = read(&mask);
  if (!(f.dwEffects & CFE_UNDERLINE) || !(mask & CFM_UNDERLINETYPE)) return utNone;
  const int kind = f.bUnderlineType & 0x0F;
  return kind <= utThick ? TVXUnderlineType(kind) : utSolid;
}

// Type and color share a byte, so the present color is read back and packed in again: type 3 with
// color 5 gives 3 + 5 * 16 = 83. For utNone the effect bit stays out while its mask bit is set,
// which turns underlining off and drops the color too.
void TVXTextAttributes::SetUnderlineType(TVXUnderlineType Value) {
  TCharFormat2 f;
  f.dwMask = CFM_UNDERLINE | CFM_UNDERLINETYPE;
  f.bUnderlineType = uint8_t(Value);
  if (Value != utNone) {
    f.bUnderlineType = uint8_t(f.bUnderlineType + UnderlineColor() * 16);
    f.dwEffects = CFE_UNDERLINE;
  }
  write(f);
}

TVXUnderlineColor TVXTextAttributes::UnderlineColor() const {
  uint32_t mask = 0;
  const TCharFormat2 f = read(&mask);
  if (!(f.dwEffects & CFE_UNDERLINE) || !(mask & CFM_UNDERLINETYPE)) return ucBlack;
  return TVXUnderlineColor(f.bUnderlineType >> 4);
}

// A color needs a line to belong to: on text without an underline this does nothing. Otherwise the
// current type is kept in the low half of the byte, and Value is cut to four bits so that it
// cannot spill out of the high half.
void TVXTextAttributes::SetUnderlineColor(TVXUnderlineColor Value) {
  const TVXUnderlineType type = UnderlineType();
  if (type == utNone) return;
  TCharFormat2 f;
  f.dwMask = CFM_UNDERLINE | CFM_UNDERLINETYPE;
  f.bUnderlineType = uint8_t(type + (Value & 0xF) * 16);
  f.dwEffects = CFE_UNDERLINE;
  write(f);
}

// Takes a font, another attribute object or the platform's own attributes. A null Source fails
// each cast and ends in the base class.
void TVXTextAttributes::Assign(TPersistent* Source) {
  if (auto* font = dynamic_cast<TFont*>(Source)) {
    TCharFormat2 f = rtf::charFormatOfFont(*font, vxaTwips(font->Size()));
    // The logical font's weight goes along.
    f.dwMask |= CFM_WEIGHT;
    // 700 and 400 are the usual weights for bold and regular.
    f.wWeight = font->Style().Contains(fsBold) ? 700 : 400;
    write(f);
    return;
  }
  if (auto* other = dynamic_cast<TVXTextAttributes*>(Source)) {
    uint32_t mask = 0;
    TCharFormat2 f = other->read(&mask);
    // Only what is uniform in the source range is copied. If its text mixes two sizes, the size
    // bit is missing from the mask and the target keeps its own sizes; a source without a window
    // yields mask 0 and changes nothing.
    f.dwMask = mask;
    write(f);
    return;
  }
  if (auto* platform = dynamic_cast<TTextAttributes*>(Source)) {
    SetName(platform->Name());
    SetCharset(platform->Charset());
    SetStyle(platform->Style());
    // This must follow SetName: SetPitch writes back the face it finds along with the pitch, while
    // a later SetName would write the face group again and lose the pitch.
    SetPitch(platform->Pitch());
    SetColor(platform->Color());
    return;
  }
  TPersistent::Assign(Source);
}

void TVXTextAttributes::AssignTo(TPersistent* Dest) {
  if (auto* font = dynamic_cast<TFont*>(Dest)) {
    rtf::copyToFont(*this, *font);
    return;
  }
  if (auto* platform = dynamic_cast<TTextAttributes*>(Dest)) {
    platform->SetColor(Color());
    platform->SetName(Name());
    platform->SetCharset(Charset());
    platform->SetStyle(Style());
    platform->SetPitch(Pitch());
    return;
  }
  TPersistent::AssignTo(Dest);
}

// ---- TVXParaAttributes ------------------------------------------------------------------------

TVXParaAttributes::TVXParaAttributes(TVXRichEdit* AOwner) : fRichEdit(AOwner) {}

// As with the character record, all bytes are zero when there is no window, so the getters have to
// make sense of a zero field.
TParaFormat2 TVXParaAttributes::read() const {
  TParaFormat2 format;
  std::fill(reinterpret_cast<uint8_t*>(&format), reinterpret_cast<uint8_t*>(&format) + sizeof format, 0);
  format.cbSize = sizeof(TParaFormat2);
  if (fRichEdit->HandleAllocated()) fRichEdit->GetParaFormat(format);
  return format;
}

// Format is taken by value because the alignment may be swapped before it is sent. Asking for the
// handle first lets a paragraph setting bring the window into being; if there still is none, the
// change is dropped.
void TVXParaAttributes::write(TParaFormat2 Format) const {
  fRichEdit->HandleNeeded();
  if (!fRichEdit->HandleAllocated()) return;
  // A right-to-left editor mirrors left and right.
  if (fRichEdit->UseRightToLeftAlignment() && (Format.dwMask & PFM_ALIGNMENT)) {
    if (Format.wAlignment == PFA_LEFT) Format.wAlignment = PFA_RIGHT;
    else if (Format.wAlignment == PFA_RIGHT) Format.wAlignment = PFA_LEFT;
  }
  fRichEdit->SetParaFormat(Format);
}

// The record counts alignments from 1 and the enumeration from 0. A zero field, as from an editor
// without a window, becomes -1 and falls back to left.
TVXParaAlignment TVXParaAttributes::Alignment() const {
  const int a = read().wAlignment - 1;
  return a >= 0 && a <= paJustify ? TVXParaAlignment(a) : paLeftJustify;
}

void TVXParaAttributes::SetAlignment(TVXParaAlignment Value) {
  // Justified text is laid out by the control's advanced typography, so that is switched on before
  // the alignment is written. It is not switched off again for other alignments.
  if (Value == paJustify) fRichEdit->SetAdvancedTypography(true);
  write(rtf::maskedRecord(PFM_ALIGNMENT, &TParaFormat2::wAlignment, Value + 1));
}

int32_t TVXParaAttributes::FirstIndent() const { return read().dxStartIndent / 20; }

void TVXParaAttributes::SetFirstIndent(int32_t Value) {
  write(vxaParaMeasure(PFM_STARTINDENT, &TParaFormat2::dxStartIndent, Value));
}

int32_t TVXParaAttributes::LeftIndent() const { return read().dxOffset / 20; }

void TVXParaAttributes::SetLeftIndent(int32_t Value) {
  write(vxaParaMeasure(PFM_OFFSET, &TParaFormat2::dxOffset, Value));
}

int32_t TVXParaAttributes::RightIndent() const { return read().dxRightIndent / 20; }

void TVXParaAttributes::SetRightIndent(int32_t Value) {
  write(vxaParaMeasure(PFM_RIGHTINDENT, &TParaFormat2::dxRightIndent, Value));
}

// Styles are stored as negative numbers: -1 is normal text, -2 heading 1, down to -10 for heading
// 9. For -3 the result is -(-3 + 1) = 2; anything outside 0 to 9, including a zero field, reads as
// 0.
TVXHeadingStyle TVXParaAttributes::HeadingStyle() const {
  const int32_t v = -(read().sStyle + 1);
  return v >= 0 && v <= 9 ? v : 0;
}

void TVXParaAttributes::SetHeadingStyle(TVXHeadingStyle Value) {
  // The clamp keeps the value within the 16 bits of the style field.
  write(rtf::maskedRecord(PFM_STYLE, &TParaFormat2::sStyle, std::clamp(-Value - 1, -32768, 32767)));
}

int32_t TVXParaAttributes::LineSpacing() const { return read().dyLineSpacing / 20; }

void TVXParaAttributes::SetLineSpacing(int32_t Value) {
  // One mask bit covers both the spacing and its rule, so the current record is read first; a
  // blank one would reset the rule. SetLineSpacingRule does the same to keep the distance.
  TParaFormat2 f = read();
  f.dwMask = PFM_LINESPACING;
  f.dyLineSpacing = vxaTwips(Value);
  write(f);
}

TVXLineSpacing TVXParaAttributes::LineSpacingRule() const {
  const uint8_t rule = read().bLineSpacingRule;
  return rule <= lsMultiple ? TVXLineSpacing(rule) : lsSingle;
}

void TVXParaAttributes::SetLineSpacingRule(TVXLineSpacing Value) {
  TParaFormat2 f = read();
  f.dwMask = PFM_LINESPACING;
  f.bLineSpacingRule = uint8_t(Value);
  write(f);
}

// A numbering kind the enumeration does not know still marks a list, so it reads as a bullet and
// not as none.
TVXNumbering TVXParaAttributes::Numbering() const {
  const uint16_t n = read().wNumbering;
  return n <= nbUpperCaseRoman ? TVXNumbering(n) : nbBullet;
}

void TVXParaAttributes::SetNumbering(TVXNumbering Value) {
  // Numbering also moves the left indent. Removing it resets the indent to 0, whatever it was;
  // turning it on raises the indent to at least 10 points, so 4 becomes 10 while 25 stays.
  if (Value == nbNone) SetLeftIndent(0);
  else if (LeftIndent() < 10) SetLeftIndent(10);
  write(rtf::maskedRecord(PFM_NUMBERING, &TParaFormat2::wNumbering, Value));
}

int32_t TVXParaAttributes::NumberingStart() const { return read().wNumberingStart; }

void TVXParaAttributes::SetNumberingStart(int32_t Value) {
  write(rtf::maskedRecord(PFM_NUMBERINGSTART, &TParaFormat2::wNumberingStart, Value));
}

TVXNumberingStyle TVXParaAttributes::NumberingStyle() const {
  switch (read().wNumberingStyle) {
    case PFNS_PARENS: return nsEnclosed;
    case PFNS_PERIOD: return nsPeriod;
    case PFNS_PLAIN: return nsSimple;
    // Covers the closing parenthesis, which is also what a zero field means, and any style word
    // not listed above.
    default: return nsParenthesis;
  }
}

void TVXParaAttributes::SetNumberingStyle(TVXNumberingStyle Value) {
  // Indexed by the enumeration's value, so the order must follow it. A value past nsSimple takes
  // the first entry.
  static constexpr uint16_t kWords[] = {PFNS_PAREN, PFNS_PERIOD, PFNS_PARENS, PFNS_PLAIN};
  write(rtf::maskedRecord(PFM_NUMBERINGSTYLE, &TParaFormat2::wNumberingStyle, kWords[Value <= nsSimple ? Value : 0]));
}

uint16_t TVXParaAttributes::NumberingTab() const { return uint16_t(read().wNumberingTab / 20); }

void TVXParaAttributes::SetNumberingTab(uint16_t Value) {
  write(rtf::maskedRecord(PFM_NUMBERINGTAB, &TParaFormat2::wNumberingTab, Value * 20));
}

int32_t TVXParaAttributes::SpaceAfter() const { return read().dySpaceAfter / 20; }

void TVXParaAttributes::SetSpaceAfter(int32_t Value) {
  write(vxaParaMeasure(PFM_SPACEAFTER, &TParaFormat2::dySpaceAfter, Value));
}

int32_t TVXParaAttributes::SpaceBefore() const { return read().dySpaceBefore / 20; }

void TVXParaAttributes::SetSpaceBefore(int32_t Value) {
  write(vxaParaMeasure(PFM_SPACEBEFORE, &TParaFormat2::dySpaceBefore, Value));
}

int32_t TVXParaAttributes::TabCount() const { return read().cTabCount; }

void TVXParaAttributes::SetTabCount(int32_t Value) {
  TParaFormat2 f = read();
  f.dwMask = PFM_TABSTOPS;
  // Negative counts become 0 and larger ones stop at the size of the record's tab array. The
  // positions are those just read, because count and array are written together.
  f.cTabCount = int16_t(std::clamp(Value, 0, MAX_TAB_STOPS));
  write(f);
}

TVXParaTableStyle TVXParaAttributes::TableStyle() const {
  // A table row is marked by both bits at once, so that pair is tested before either bit alone.
  const uint16_t e = read().wEffects & (PFE_TABLE | PFE_TABLECELLEND);
  if (e == (PFE_TABLE | PFE_TABLECELLEND)) return ptTableRow;
  if (e == PFE_TABLECELLEND) return ptTableCellEnd;
  if (e == PFE_TABLE) return ptTableCell;
  return ptNone;
}

void TVXParaAttributes::SetTableStyle(TVXParaTableStyle Value) {
  static constexpr uint16_t kBits[] = {0, PFE_TABLE | PFE_TABLECELLEND, PFE_TABLECELLEND, PFE_TABLE};
  write(rtf::maskedRecord(PFM_TABLE, &TParaFormat2::wEffects, kBits[Value <= ptTableCell ? Value : 0]));
}

int32_t TVXParaAttributes::GetTab(uint8_t Index) const {
  // Entries past the record's 32 are absent.
  if (Index >= MAX_TAB_STOPS) return 0;
  return tabPosition(read().rgxTabs[Index]) / 20;
}

// Tab stops can only be written as a whole table, so this reads it, lets Change turn one packed
// entry into its new form, and writes everything back. An Index at or beyond the count extends the
// table: with 2 stops, Index 2 makes the count 3. The new entry starts from 0, so no leftover
// value reaches Change.
template <class Update>
void TVXParaAttributes::writeTab(uint8_t Index, Update&& Change) {
  if (Index >= MAX_TAB_STOPS - 1) return;
  TParaFormat2 f = read();
  if (Index >= f.cTabCount) {
    f.cTabCount = int16_t(Index + 1);
    f.rgxTabs[Index] = 0;
  }
  f.rgxTabs[Index] = Change(f.rgxTabs[Index]);
  f.dwMask = PFM_TABSTOPS;
  write(f);
}

void TVXParaAttributes::SetTab(uint8_t Index, int32_t Value) {
  // A packed entry leaves 24 bits for the position, with alignment and leader above them. The
  // clamp keeps a negative or huge value from running into those: 36 points give 720 twips.
  const int32_t twips = int32_t(std::clamp<int64_t>(int64_t(Value) * 20, 0, 0xFFFFFF));
  writeTab(Index, [&](int32_t e) { return makeTabEntry(twips, tabAlignment(e), tabLeader(e)); });
}

TVXTabAlignment TVXParaAttributes::GetTabAlignment(uint8_t Index) const {
  if (Index >= MAX_TAB_STOPS - 1) return tbOrdinary;
  const int32_t a = tabAlignment(read().rgxTabs[Index]);
  return a <= tbVertical ? TVXTabAlignment(a) : tbOrdinary;
}

void TVXParaAttributes::SetTabAlignment(uint8_t Index, TVXTabAlignment Value) {
  // Repeats the check in writeTab so that an ignored index does not switch on advanced typography
  // as a side effect.
  if (Index >= MAX_TAB_STOPS - 1) return;
  if (Value != tbOrdinary) fRichEdit->SetAdvancedTypography(true);
  writeTab(Index, [&](int32_t e) { return makeTabEntry(tabPosition(e), Value, tabLeader(e)); });
}

TVXTabLeader TVXParaAttributes::GetTabLeader(uint8_t Index) const {
  if (Index >= MAX_TAB_STOPS - 1) return tlNone;
  const int32_t l = tabLeader(read().rgxTabs[Index]);
  return l <= tlDouble ? TVXTabLeader(l) : tlNone;
}

void TVXParaAttributes::SetTabLeader(uint8_t Index, TVXTabLeader Value) {
  writeTab(Index, [&](int32_t e) { return makeTabEntry(tabPosition(e), tabAlignment(e), Value); });
}

void TVXParaAttributes::Assign(TPersistent* Source) {
  if (auto* other = dynamic_cast<TVXParaAttributes*>(Source)) {
    TParaFormat2 f = other->read();
    // Unlike the character version, this copies every attribute, whether or not it is uniform in
    // the source.
    f.dwMask = PFM_ALL2;
    write(f);
    return;
  }
  if (auto* platform = dynamic_cast<TParaAttributes*>(Source)) {
    SetAlignment(rtf::paraAlignmentOf(platform->Alignment()));
    SetFirstIndent(platform->FirstIndent());
    SetLeftIndent(platform->LeftIndent());
    SetRightIndent(platform->RightIndent());
    // The platform's attributes know only bullets or nothing. AssignTo narrows the same way, so a
    // numbered list passed through them comes back as bullets.
    SetNumbering(platform->Numbering() == nsNone ? nbNone : nbBullet);
    for (int i = 0; i < MAX_TAB_STOPS; ++i) SetTab(uint8_t(i), platform->Tab(uint8_t(i)));
    return;
  }
  TPersistent::Assign(Source);
}

void TVXParaAttributes::AssignTo(TPersistent* Dest) {
  if (auto* platform = dynamic_cast<TParaAttributes*>(Dest)) {
    platform->SetAlignment(rtf::alignmentOf(Alignment()));
    platform->SetFirstIndent(FirstIndent());
    platform->SetLeftIndent(LeftIndent());
    platform->SetRightIndent(RightIndent());
    platform->SetNumbering(Numbering() == nbNone ? nsNone : nsBullet);
    for (int i = 0; i < MAX_TAB_STOPS; ++i) platform->SetTab(uint8_t(i), GetTab(uint8_t(i)));
    return;
  }
  TPersistent::AssignTo(Dest);
}

}  // namespace varnexa
