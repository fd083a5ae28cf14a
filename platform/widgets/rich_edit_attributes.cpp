// The attribute objects of the rich-edit control: each property is one read
// or one masked write of the control's format records.

#include <algorithm>

#include "platform/gui/screen.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_math.h"
#include "platform/widgets/rich_edit.h"
#include "platform/gui/rtf_document_p.h"

namespace varnexa {
namespace {

int32_t reaScreenPixelsPerInch() { return Screen() ? Screen()->PixelsPerInch() : 96; }

}  // namespace

// ---- TTextAttributes ----------------------------------------------------------------

TTextAttributes::TTextAttributes(TCustomRichEdit* AOwner, TAttributeType AttributeType)
    : fRichEdit(AOwner), fType(AttributeType) {}

uint32_t TTextAttributes::scope() const noexcept {
  switch (fType) {
    case atDefaultText: return SCF_DEFAULT;
    case atWord: return SCF_SELECTION | SCF_WORD;
    default: return SCF_SELECTION;
  }
}

TCharFormat2 TTextAttributes::read(uint32_t* Consistent) const {
  TCharFormat2 format;
  const uint32_t mask = fRichEdit->GetCharFormat(scope(), format);
  if (Consistent) *Consistent = mask;
  return format;
}

void TTextAttributes::write(const TCharFormat2& Format) const { fRichEdit->SetCharFormat(scope(), Format); }

std::string TTextAttributes::Name() const { return rtf::faceName(read()); }

void TTextAttributes::SetName(const std::string& Value) {
  TCharFormat2 f = read();
  f.dwMask = CFM_FACE;
  rtf::setFaceName(f, Value);
  write(f);
}

int32_t TTextAttributes::Size() const { return read().yHeight / 20; }

void TTextAttributes::SetSize(int32_t Value) {
  TCharFormat2 f;
  f.dwMask = CFM_SIZE;
  f.yHeight = std::clamp(Value, 1, 1638) * 20;
  write(f);
}

int32_t TTextAttributes::Height() const { return MulDiv(Size(), reaScreenPixelsPerInch(), 72); }

void TTextAttributes::SetHeight(int32_t Value) { SetSize(MulDiv(Value, 72, reaScreenPixelsPerInch())); }

TFontStyles TTextAttributes::Style() const {
  const TCharFormat2 f = read();
  TFontStyles style;
  if (f.dwEffects & CFE_BOLD) style.Include(fsBold);
  if (f.dwEffects & CFE_ITALIC) style.Include(fsItalic);
  if (f.dwEffects & CFE_UNDERLINE) style.Include(fsUnderline);
  if (f.dwEffects & CFE_STRIKEOUT) style.Include(fsStrikeOut);
  return style;
}

void TTextAttributes::SetStyle(TFontStyles Value) {
  TCharFormat2 f;
  f.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
  if (Value.Contains(fsBold)) f.dwEffects |= CFE_BOLD;
  if (Value.Contains(fsItalic)) f.dwEffects |= CFE_ITALIC;
  if (Value.Contains(fsUnderline)) f.dwEffects |= CFE_UNDERLINE;
  if (Value.Contains(fsStrikeOut)) f.dwEffects |= CFE_STRIKEOUT;
  write(f);
}

TColor TTextAttributes::Color() const {
  const TCharFormat2 f = read();
  return (f.dwEffects & CFE_AUTOCOLOR) ? clWindowText : TColor(f.crTextColor);
}

void TTextAttributes::SetColor(TColor Value) {
  TCharFormat2 f;
  f.dwMask = CFM_COLOR;
  if (Value == clWindowText || Value == clDefault) f.dwEffects = CFE_AUTOCOLOR;
  else f.crTextColor = COLORREF(ColorToRGB(Value)) & 0x00FFFFFF;
  write(f);
}

TColor TTextAttributes::BackColor() const {
  const TCharFormat2 f = read();
  return (f.dwEffects & CFE_AUTOBACKCOLOR) ? clWindow : TColor(f.crBackColor);
}

void TTextAttributes::SetBackColor(TColor Value) {
  TCharFormat2 f;
  f.dwMask = CFM_BACKCOLOR;
  if (Value == clWindow || Value == clDefault || Value == clNone) f.dwEffects = CFE_AUTOBACKCOLOR;
  else f.crBackColor = COLORREF(ColorToRGB(Value)) & 0x00FFFFFF;
  write(f);
}

TFontCharset TTextAttributes::Charset() const { return read().bCharSet; }

void TTextAttributes::SetCharset(TFontCharset Value) {
  TCharFormat2 f;
  f.dwMask = CFM_CHARSET;
  f.bCharSet = Value;
  write(f);
}

TFontPitch TTextAttributes::Pitch() const {
  switch (read().bPitchAndFamily & 3) {
    case 1: return fpFixed;
    case 2: return fpVariable;
    default: return fpDefault;
  }
}

void TTextAttributes::SetPitch(TFontPitch Value) {
  // The pitch travels with the face name.
  TCharFormat2 f = read();
  f.dwMask = CFM_FACE;
  f.bPitchAndFamily = uint8_t((f.bPitchAndFamily & 0xF0) | (Value == fpFixed ? 1 : Value == fpVariable ? 2 : 0));
  write(f);
}

bool TTextAttributes::Protected() const { return (read().dwEffects & CFE_PROTECTED) != 0; }

void TTextAttributes::SetProtected(bool Value) {
  TCharFormat2 f;
  f.dwMask = CFM_PROTECTED;
  f.dwEffects = Value ? CFE_PROTECTED : 0;
  write(f);
}

int32_t TTextAttributes::Offset() const { return read().yOffset / 20; }

void TTextAttributes::SetOffset(int32_t Value) {
  TCharFormat2 f;
  f.dwMask = CFM_OFFSET;
  f.yOffset = std::clamp(Value, -1638, 1638) * 20;
  write(f);
}

TConsistentAttributes TTextAttributes::ConsistentAttributes() const {
  uint32_t mask = 0;
  (void)read(&mask);
  TConsistentAttributes result;
  if (mask & CFM_BOLD) result.Include(caBold);
  if (mask & CFM_COLOR) result.Include(caColor);
  if (mask & CFM_FACE) result.Include(caFace);
  if (mask & CFM_ITALIC) result.Include(caItalic);
  if (mask & CFM_SIZE) result.Include(caSize);
  if (mask & CFM_STRIKEOUT) result.Include(caStrikeOut);
  if (mask & CFM_UNDERLINE) result.Include(caUnderline);
  if (mask & CFM_PROTECTED) result.Include(caProtected);
  if (mask & CFM_OFFSET) result.Include(caOffset);
  if (mask & CFM_HIDDEN) result.Include(caHidden);
  if (mask & CFM_CHARSET) result.Include(caCharset);
  if (mask & CFM_LINK) result.Include(caLink);
  if (mask & CFM_BACKCOLOR) result.Include(caBackColor);
  if (mask & CFM_DISABLED) result.Include(caDisabled);
  if (mask & CFM_WEIGHT) result.Include(caWeight);
  if (mask & (CFM_SUBSCRIPT | CFM_SUPERSCRIPT)) result.Include(caSubscript);
  if (mask & CFM_REVAUTHOR) result.Include(caRevAuthor);
  return result;
}

void TTextAttributes::Assign(TPersistent* Source) {
  if (auto* font = dynamic_cast<TFont*>(Source)) {
    TCharFormat2 f;
    f.dwMask = CFM_SIZE | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_FACE | CFM_COLOR | CFM_CHARSET;
    f.yHeight = std::clamp(font->Size(), 1, 1638) * 20;
    const TFontStyles style = font->Style();
    if (style.Contains(fsBold)) f.dwEffects |= CFE_BOLD;
    if (style.Contains(fsItalic)) f.dwEffects |= CFE_ITALIC;
    if (style.Contains(fsUnderline)) f.dwEffects |= CFE_UNDERLINE;
    if (style.Contains(fsStrikeOut)) f.dwEffects |= CFE_STRIKEOUT;
    if (font->Color() == clWindowText || font->Color() == clDefault) f.dwEffects |= CFE_AUTOCOLOR;
    else f.crTextColor = COLORREF(ColorToRGB(font->Color())) & 0x00FFFFFF;
    rtf::setFaceName(f, font->Name());
    f.bCharSet = font->Charset();
    f.bPitchAndFamily = font->Pitch() == fpVariable ? 2 : font->Pitch() == fpFixed ? 1 : 0;
    write(f);
    return;
  }
  if (auto* other = dynamic_cast<TTextAttributes*>(Source)) {
    uint32_t mask = 0;
    TCharFormat2 f = other->read(&mask);
    f.dwMask = mask;
    write(f);
    return;
  }
  TPersistent::Assign(Source);
}

void TTextAttributes::AssignTo(TPersistent* Dest) {
  auto* font = dynamic_cast<TFont*>(Dest);
  if (!font) throw EConvertError("Cannot assign a TTextAttributes to this object");
  font->SetColor(Color());
  font->SetName(Name());
  font->SetCharset(Charset());
  font->SetStyle(Style());
  font->SetSize(Size());
  font->SetPitch(Pitch());
}

// ---- TParaAttributes ----------------------------------------------------------------

TParaAttributes::TParaAttributes(TCustomRichEdit* AOwner) : fRichEdit(AOwner) {}

TParaFormat2 TParaAttributes::read() const {
  TParaFormat2 format;
  fRichEdit->GetParaFormat(format);
  return format;
}

void TParaAttributes::write(const TParaFormat2& Format) const { fRichEdit->SetParaFormat(Format); }

TAlignment TParaAttributes::Alignment() const {
  switch (read().wAlignment) {
    case PFA_RIGHT: return taRightJustify;
    case PFA_CENTER: return taCenter;
    default: return taLeftJustify;
  }
}

void TParaAttributes::SetAlignment(TAlignment Value) {
  SetAlignmentEx(Value == taRightJustify ? paRightJustify : Value == taCenter ? paCenter : paLeftJustify);
}

TParaAlignment TParaAttributes::AlignmentEx() const {
  switch (read().wAlignment) {
    case PFA_RIGHT: return paRightJustify;
    case PFA_CENTER: return paCenter;
    case PFA_JUSTIFY: return paJustify;
    default: return paLeftJustify;
  }
}

void TParaAttributes::SetAlignmentEx(TParaAlignment Value) {
  TParaFormat2 f;
  f.dwMask = PFM_ALIGNMENT;
  f.wAlignment = uint16_t(Value + 1);
  write(f);
}

int32_t TParaAttributes::FirstIndent() const { return read().dxStartIndent / 20; }

void TParaAttributes::SetFirstIndent(int32_t Value) {
  TParaFormat2 f;
  f.dwMask = PFM_STARTINDENT;
  f.dxStartIndent = std::clamp(Value, -0x3FFFF, 0x3FFFF) * 20;
  write(f);
}

int32_t TParaAttributes::LeftIndent() const { return read().dxOffset / 20; }

void TParaAttributes::SetLeftIndent(int32_t Value) {
  TParaFormat2 f;
  f.dwMask = PFM_OFFSET;
  f.dxOffset = std::clamp(Value, -0x3FFFF, 0x3FFFF) * 20;
  write(f);
}

int32_t TParaAttributes::RightIndent() const { return read().dxRightIndent / 20; }

void TParaAttributes::SetRightIndent(int32_t Value) {
  TParaFormat2 f;
  f.dwMask = PFM_RIGHTINDENT;
  f.dxRightIndent = std::clamp(Value, -0x3FFFF, 0x3FFFF) * 20;
  write(f);
}

int32_t TParaAttributes::SpaceBefore() const { return read().dySpaceBefore / 20; }

void TParaAttributes::SetSpaceBefore(int32_t Value) {
  TParaFormat2 f;
  f.dwMask = PFM_SPACEBEFORE;
  f.dySpaceBefore = std::clamp(Value, 0, 0x3FFFF) * 20;
  write(f);
}

int32_t TParaAttributes::SpaceAfter() const { return read().dySpaceAfter / 20; }

void TParaAttributes::SetSpaceAfter(int32_t Value) {
  TParaFormat2 f;
  f.dwMask = PFM_SPACEAFTER;
  f.dySpaceAfter = std::clamp(Value, 0, 0x3FFFF) * 20;
  write(f);
}

uint8_t TParaAttributes::LineSpacingRule() const { return read().bLineSpacingRule; }

int32_t TParaAttributes::LineSpacing() const {
  const TParaFormat2 f = read();
  return f.bLineSpacingRule == LSR_MULTIPLE ? f.dyLineSpacing : f.dyLineSpacing / 20;
}

void TParaAttributes::SetLineSpacing(uint8_t Rule, int32_t Value) {
  TParaFormat2 f;
  f.dwMask = PFM_LINESPACING;
  f.bLineSpacingRule = Rule <= LSR_MULTIPLE ? Rule : LSR_SINGLE;
  f.dyLineSpacing = Rule == LSR_MULTIPLE ? std::clamp(Value, 0, 0x3FFFF) : std::clamp(Value, 0, 0x3FFFF) * 20;
  write(f);
}

TNumberingStyle TParaAttributes::Numbering() const {
  const uint16_t n = read().wNumbering;
  return n <= PFN_UCROMAN ? TNumberingStyle(n) : nsBullet;
}

void TParaAttributes::SetNumbering(TNumberingStyle Value) {
  TParaFormat2 f;
  f.dwMask = PFM_NUMBERING;
  f.wNumbering = Value;
  write(f);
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
    for (int i = f.cTabCount; i <= Index; ++i) f.rgxTabs[i] = 0;
    f.cTabCount = int16_t(Index + 1);
  }
  const int32_t e = f.rgxTabs[Index];
  f.rgxTabs[Index] = makeTabEntry(std::clamp(Value, 0, 0xFFFFFF / 20) * 20, tabAlignment(e), tabLeader(e));
  write(f);
}

int32_t TParaAttributes::TabCount() const { return read().cTabCount; }

void TParaAttributes::SetTabCount(int32_t Value) {
  TParaFormat2 f = read();
  f.dwMask = PFM_TABSTOPS;
  f.cTabCount = int16_t(std::clamp(Value, 0, MAX_TAB_STOPS));
  write(f);
}

void TParaAttributes::Assign(TPersistent* Source) {
  if (auto* other = dynamic_cast<TParaAttributes*>(Source)) {
    TParaFormat2 f = other->read();
    f.dwMask = PFM_ALL2;
    write(f);
    return;
  }
  TPersistent::Assign(Source);
}

}  // namespace varnexa
