#pragma once
// Private to the rich-edit attribute objects: building and reading the
// format records, shared by the control's own attributes
// (platform/widgets) and those of the pack's editor (uikit). A record
// written names in its mask exactly the attributes it sets. Free of the
// toolkit.

#include <cstdint>

#include "platform/gui/colors.h"
#include "platform/gui/graphics.h"
#include "platform/gui/rich_edit_formats.h"
#include "platform/gui/rtf_document_p.h"
#include "platform/rtl/classes.h"
#include "platform/widgets/rich_edit.h"

namespace varnexa::rtf {

// The character-format scope an attributes object of Type reads and writes.
constexpr uint32_t charFormatScope(TAttributeType Type) noexcept {
  switch (Type) {
    case atDefaultText: return SCF_DEFAULT;
    case atWord: return SCF_SELECTION | SCF_WORD;
    default: return SCF_SELECTION;
  }
}

// A record naming one attribute: Mask, with Member set to Value.
template <class Record, class Field, class Value>
Record maskedRecord(uint32_t Mask, Field Record::*Member, Value V) {
  Record format;
  format.dwMask = Mask;
  format.*Member = Field(V);
  return format;
}

// The four style effects (bold, italic, underline, strike-out) as font
// styles and back.
inline TFontStyles fontStyleOfEffects(uint32_t Effects) {
  TFontStyles style;
  if (Effects & CFE_BOLD) style.Include(fsBold);
  if (Effects & CFE_ITALIC) style.Include(fsItalic);
  if (Effects & CFE_UNDERLINE) style.Include(fsUnderline);
  if (Effects & CFE_STRIKEOUT) style.Include(fsStrikeOut);
  return style;
}

inline uint32_t effectsOfFontStyle(TFontStyles Style) {
  uint32_t effects = 0;
  if (Style.Contains(fsBold)) effects |= CFE_BOLD;
  if (Style.Contains(fsItalic)) effects |= CFE_ITALIC;
  if (Style.Contains(fsUnderline)) effects |= CFE_UNDERLINE;
  if (Style.Contains(fsStrikeOut)) effects |= CFE_STRIKEOUT;
  return effects;
}

// The colours of a record; the automatic ones read as clWindowText and
// clWindow.
inline TColor textColorOf(const TCharFormat2& Format) {
  return (Format.dwEffects & CFE_AUTOCOLOR) ? clWindowText : TColor(Format.crTextColor);
}

inline TColor backColorOf(const TCharFormat2& Format) {
  return (Format.dwEffects & CFE_AUTOBACKCOLOR) ? clWindow : TColor(Format.crBackColor);
}

// A colour into a record: the automatic colour and clDefault set the
// automatic effect, others are written as their value.
inline void writeColor(TColor Value, TColor Automatic, uint32_t AutoEffect, uint32_t& Effects, COLORREF& Color) {
  if (Value == Automatic || Value == clDefault) Effects |= AutoEffect;
  else Color = COLORREF(ColorToRGB(Value)) & 0x00FFFFFF;
}

inline void setTextColor(TCharFormat2& Format, TColor Value) {
  writeColor(Value, clWindowText, CFE_AUTOCOLOR, Format.dwEffects, Format.crTextColor);
}

inline void setBackColor(TCharFormat2& Format, TColor Value) {
  writeColor(Value, clWindow, CFE_AUTOBACKCOLOR, Format.dwEffects, Format.crBackColor);
}

// The pitch in the low two bits of the pitch-and-family byte.
inline TFontPitch pitchOf(uint8_t PitchAndFamily) {
  switch (PitchAndFamily & 3) {
    case 1: return fpFixed;
    case 2: return fpVariable;
    default: return fpDefault;
  }
}

inline uint8_t pitchBits(TFontPitch Pitch) { return Pitch == fpVariable ? 2 : Pitch == fpFixed ? 1 : 0; }

// The attributes a mask of a read says are alike.
inline TConsistentAttributes consistentAttributesOf(uint32_t Mask) {
  static constexpr struct {
    uint32_t Bits;
    TConsistentAttribute Attribute;
  } kBits[] = {{CFM_BOLD, caBold},           {CFM_COLOR, caColor},         {CFM_FACE, caFace},
               {CFM_ITALIC, caItalic},       {CFM_SIZE, caSize},           {CFM_STRIKEOUT, caStrikeOut},
               {CFM_UNDERLINE, caUnderline}, {CFM_PROTECTED, caProtected}, {CFM_OFFSET, caOffset},
               {CFM_HIDDEN, caHidden},       {CFM_CHARSET, caCharset},     {CFM_LINK, caLink},
               {CFM_BACKCOLOR, caBackColor}, {CFM_DISABLED, caDisabled},   {CFM_WEIGHT, caWeight},
               {CFM_SUBSCRIPT | CFM_SUPERSCRIPT, caSubscript},             {CFM_REVAUTHOR, caRevAuthor}};
  TConsistentAttributes result;
  for (const auto& b : kBits)
    if (Mask & b.Bits) result.Include(b.Attribute);
  return result;
}

// The record of a font: its size (given in twips), style, face, colour,
// charset and pitch.
inline TCharFormat2 charFormatOfFont(const TFont& Font, int32_t HeightTwips) {
  TCharFormat2 format;
  format.dwMask = CFM_SIZE | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_FACE | CFM_COLOR | CFM_CHARSET;
  format.yHeight = HeightTwips;
  format.dwEffects = effectsOfFontStyle(Font.Style());
  setTextColor(format, Font.Color());
  setFaceName(format, Font.Name());
  format.bCharSet = Font.Charset();
  format.bPitchAndFamily = pitchBits(Font.Pitch());
  return format;
}

// A font takes the colour, name, charset, style, size and pitch of
// character attributes.
template <class Attributes>
void copyToFont(const Attributes& From, TFont& Font) {
  Font.SetColor(From.Color());
  Font.SetName(From.Name());
  Font.SetCharset(From.Charset());
  Font.SetStyle(From.Style());
  Font.SetSize(From.Size());
  Font.SetPitch(From.Pitch());
}

// The control's three alignments and the paragraph alignment values.
constexpr TParaAlignment paraAlignmentOf(TAlignment Value) noexcept {
  return Value == taRightJustify ? paRightJustify : Value == taCenter ? paCenter : paLeftJustify;
}

constexpr TAlignment alignmentOf(TParaAlignment Value) noexcept {
  return Value == paRightJustify ? taRightJustify : Value == paCenter ? taCenter : taLeftJustify;
}

}  // namespace varnexa::rtf
