#pragma once
// The character-format and paragraph-format records of the rich-edit
// control, with their mask and effect bits. A record is read from the
// control for a scope (the default format, the selection, the word at the
// selection) and written back with a mask naming exactly the attributes
// that change. Sizes, offsets, indents, spacings and tab positions are in
// twips (1/20 point); colours are COLORREF values (0x00BBGGRR).

#include <cstddef>
#include <cstdint>

#include "platform/gui/gdi.h"
#include "platform/gui/gdi_types.h"

namespace varnexa {

// Character-format masks (CHARFORMAT2 dwMask).
inline constexpr uint32_t CFM_BOLD = 0x00000001;
inline constexpr uint32_t CFM_ITALIC = 0x00000002;
inline constexpr uint32_t CFM_UNDERLINE = 0x00000004;
inline constexpr uint32_t CFM_STRIKEOUT = 0x00000008;
inline constexpr uint32_t CFM_PROTECTED = 0x00000010;
inline constexpr uint32_t CFM_LINK = 0x00000020;
inline constexpr uint32_t CFM_HIDDEN = 0x00000100;
inline constexpr uint32_t CFM_DISABLED = 0x00002000;
inline constexpr uint32_t CFM_REVAUTHOR = 0x00008000;
inline constexpr uint32_t CFM_SUBSCRIPT = 0x00010000;
inline constexpr uint32_t CFM_SUPERSCRIPT = 0x00020000;
inline constexpr uint32_t CFM_STYLE = 0x00080000;
inline constexpr uint32_t CFM_KERNING = 0x00100000;
inline constexpr uint32_t CFM_SPACING = 0x00200000;
inline constexpr uint32_t CFM_WEIGHT = 0x00400000;
inline constexpr uint32_t CFM_UNDERLINETYPE = 0x00800000;
inline constexpr uint32_t CFM_LCID = 0x02000000;
inline constexpr uint32_t CFM_BACKCOLOR = 0x04000000;
inline constexpr uint32_t CFM_CHARSET = 0x08000000;
inline constexpr uint32_t CFM_OFFSET = 0x10000000;
inline constexpr uint32_t CFM_FACE = 0x20000000;
inline constexpr uint32_t CFM_COLOR = 0x40000000;
inline constexpr uint32_t CFM_SIZE = 0x80000000;
// Every attribute this control keeps.
inline constexpr uint32_t CFM_ALL2 = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_PROTECTED | CFM_LINK |
                                     CFM_HIDDEN | CFM_DISABLED | CFM_REVAUTHOR | CFM_SUBSCRIPT | CFM_SUPERSCRIPT |
                                     CFM_WEIGHT | CFM_UNDERLINETYPE | CFM_BACKCOLOR | CFM_CHARSET | CFM_OFFSET |
                                     CFM_FACE | CFM_COLOR | CFM_SIZE;

// Character effects (dwEffects).
inline constexpr uint32_t CFE_BOLD = CFM_BOLD;
inline constexpr uint32_t CFE_ITALIC = CFM_ITALIC;
inline constexpr uint32_t CFE_UNDERLINE = CFM_UNDERLINE;
inline constexpr uint32_t CFE_STRIKEOUT = CFM_STRIKEOUT;
inline constexpr uint32_t CFE_PROTECTED = CFM_PROTECTED;
inline constexpr uint32_t CFE_LINK = CFM_LINK;
inline constexpr uint32_t CFE_HIDDEN = CFM_HIDDEN;
inline constexpr uint32_t CFE_DISABLED = CFM_DISABLED;
inline constexpr uint32_t CFE_SUBSCRIPT = CFM_SUBSCRIPT;
inline constexpr uint32_t CFE_SUPERSCRIPT = CFM_SUPERSCRIPT;
inline constexpr uint32_t CFE_AUTOBACKCOLOR = CFM_BACKCOLOR;
inline constexpr uint32_t CFE_AUTOCOLOR = CFM_COLOR;

// Underline kinds (bUnderlineType, low four bits; the high four bits hold
// the underline colour index 0..15).
inline constexpr uint8_t CFU_UNDERLINENONE = 0;
inline constexpr uint8_t CFU_UNDERLINE = 1;
inline constexpr uint8_t CFU_UNDERLINEWORD = 2;
inline constexpr uint8_t CFU_UNDERLINEDOUBLE = 3;
inline constexpr uint8_t CFU_UNDERLINEDOTTED = 4;
inline constexpr uint8_t CFU_UNDERLINEDASH = 5;
inline constexpr uint8_t CFU_UNDERLINEDASHDOT = 6;
inline constexpr uint8_t CFU_UNDERLINEDASHDOTDOT = 7;
inline constexpr uint8_t CFU_UNDERLINEWAVE = 8;
inline constexpr uint8_t CFU_UNDERLINETHICK = 9;

// Scopes of a character-format read or write.
inline constexpr uint32_t SCF_DEFAULT = 0;
inline constexpr uint32_t SCF_SELECTION = 1;
inline constexpr uint32_t SCF_WORD = 2;
inline constexpr uint32_t SCF_ALL = 4;


// The character-format record (116 bytes, field by field as the platform
// lays it out). szFaceName is UTF-16, at most 31 characters and a zero.
struct TCharFormat2 {
  uint32_t cbSize = sizeof(TCharFormat2);
  uint32_t dwMask = 0;
  uint32_t dwEffects = 0;
  int32_t yHeight = 0;
  int32_t yOffset = 0;
  COLORREF crTextColor = 0;
  uint8_t bCharSet = 0;
  uint8_t bPitchAndFamily = 0;
  char16_t szFaceName[LF_FACESIZE] = {};
  uint16_t wWeight = 0;
  int16_t sSpacing = 0;
  COLORREF crBackColor = 0;
  uint32_t lcid = 0;
  uint32_t dwCookie = 0;
  int16_t sStyle = 0;
  uint16_t wKerning = 0;
  uint8_t bUnderlineType = 0;
  uint8_t bAnimation = 0;
  uint8_t bRevAuthor = 0;
  uint8_t bUnderlineColor = 0;
};
static_assert(sizeof(TCharFormat2) == 116);

// Paragraph-format masks (PARAFORMAT2 dwMask).
inline constexpr uint32_t PFM_STARTINDENT = 0x00000001;
inline constexpr uint32_t PFM_RIGHTINDENT = 0x00000002;
inline constexpr uint32_t PFM_OFFSET = 0x00000004;
inline constexpr uint32_t PFM_ALIGNMENT = 0x00000008;
inline constexpr uint32_t PFM_TABSTOPS = 0x00000010;
inline constexpr uint32_t PFM_NUMBERING = 0x00000020;
inline constexpr uint32_t PFM_SPACEBEFORE = 0x00000040;
inline constexpr uint32_t PFM_SPACEAFTER = 0x00000080;
inline constexpr uint32_t PFM_LINESPACING = 0x00000100;
inline constexpr uint32_t PFM_STYLE = 0x00000400;
inline constexpr uint32_t PFM_NUMBERINGSTYLE = 0x00002000;
inline constexpr uint32_t PFM_NUMBERINGTAB = 0x00004000;
inline constexpr uint32_t PFM_NUMBERINGSTART = 0x00008000;
inline constexpr uint32_t PFM_RTLPARA = 0x00010000;
inline constexpr uint32_t PFM_TABLE = 0x40000000;
inline constexpr uint32_t PFM_OFFSETINDENT = 0x80000000;
inline constexpr uint32_t PFM_ALL2 = PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_OFFSET | PFM_ALIGNMENT | PFM_TABSTOPS |
                                     PFM_NUMBERING | PFM_SPACEBEFORE | PFM_SPACEAFTER | PFM_LINESPACING | PFM_STYLE |
                                     PFM_NUMBERINGSTYLE | PFM_NUMBERINGTAB | PFM_NUMBERINGSTART | PFM_RTLPARA |
                                     PFM_TABLE;

// Paragraph effects (wEffects).
inline constexpr uint16_t PFE_RTLPARA = 0x0001;
inline constexpr uint16_t PFE_TABLE = 0x4000;
inline constexpr uint16_t PFE_TABLECELLEND = 0x8000;

inline constexpr uint16_t PFA_LEFT = 1;
inline constexpr uint16_t PFA_RIGHT = 2;
inline constexpr uint16_t PFA_CENTER = 3;
inline constexpr uint16_t PFA_JUSTIFY = 4;

inline constexpr uint16_t PFN_BULLET = 1;
inline constexpr uint16_t PFN_ARABIC = 2;
inline constexpr uint16_t PFN_LCLETTER = 3;
inline constexpr uint16_t PFN_UCLETTER = 4;
inline constexpr uint16_t PFN_LCROMAN = 5;
inline constexpr uint16_t PFN_UCROMAN = 6;

inline constexpr uint16_t PFNS_PAREN = 0x0000;
inline constexpr uint16_t PFNS_PARENS = 0x0100;
inline constexpr uint16_t PFNS_PERIOD = 0x0200;
inline constexpr uint16_t PFNS_PLAIN = 0x0300;

// Line-spacing rules (bLineSpacingRule): single, one and a half, double, at
// least dyLineSpacing, exactly dyLineSpacing, dyLineSpacing / 20 lines.
inline constexpr uint8_t LSR_SINGLE = 0;
inline constexpr uint8_t LSR_ONEANDHALF = 1;
inline constexpr uint8_t LSR_DOUBLE = 2;
inline constexpr uint8_t LSR_ATLEAST = 3;
inline constexpr uint8_t LSR_EXACTLY = 4;
inline constexpr uint8_t LSR_MULTIPLE = 5;

inline constexpr int32_t MAX_TAB_STOPS = 32;
// A tab entry: bits 0-23 the position in twips, 24-27 the alignment
// (ordinary, centre, right, decimal, bar), 28-31 the leader (none, dotted,
// dashed, underlined, thick, double).
inline constexpr int32_t tabPosition(int32_t Entry) noexcept { return Entry & 0x00FFFFFF; }
inline constexpr int32_t tabAlignment(int32_t Entry) noexcept { return (Entry >> 24) & 0xF; }
inline constexpr int32_t tabLeader(int32_t Entry) noexcept { return (Entry >> 28) & 0xF; }
inline constexpr int32_t makeTabEntry(int32_t Position, int32_t Alignment, int32_t Leader) noexcept {
  return int32_t((uint32_t(Position) & 0x00FFFFFFu) | ((uint32_t(Alignment) & 0xFu) << 24) |
                 ((uint32_t(Leader) & 0xFu) << 28));
}

// The paragraph-format record (188 bytes). The first line starts at
// dxStartIndent, the others at dxStartIndent + dxOffset; sStyle -1 is
// normal text, -2 .. -10 heading levels 1 .. 9.
struct TParaFormat2 {
  uint32_t cbSize = sizeof(TParaFormat2);
  uint32_t dwMask = 0;
  uint16_t wNumbering = 0;
  uint16_t wEffects = 0;
  int32_t dxStartIndent = 0;
  int32_t dxRightIndent = 0;
  int32_t dxOffset = 0;
  uint16_t wAlignment = 0;
  int16_t cTabCount = 0;
  int32_t rgxTabs[MAX_TAB_STOPS] = {};
  int32_t dySpaceBefore = 0;
  int32_t dySpaceAfter = 0;
  int32_t dyLineSpacing = 0;
  int16_t sStyle = 0;
  uint8_t bLineSpacingRule = 0;
  uint8_t bOutlineLevel = 0;
  uint16_t wShadingWeight = 0;
  uint16_t wShadingStyle = 0;
  uint16_t wNumberingStart = 0;
  uint16_t wNumberingStyle = 0;
  uint16_t wNumberingTab = 0;
  uint16_t wBorderSpace = 0;
  uint16_t wBorderWidth = 0;
  uint16_t wBorders = 0;
};
static_assert(sizeof(TParaFormat2) == 188);

}  // namespace varnexa
