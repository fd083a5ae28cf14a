// The RTF writer: plain ASCII output with a font table and a colour table
// built from what the runs use, every paragraph's properties written after
// \pard and every run's after \plain, so each piece stands on its own.
// Numbering is written both as the old \pn destination and as \pntext, so
// readers that know neither still show the bullet or number.

#include <algorithm>
#include <string>
#include <vector>

#include "platform/rtl/codepages.h"
#include "platform/gui/rtf_document_p.h"

namespace varnexa::rtf {
namespace {

constexpr COLORREF rtwUnderlinePalette[16] = {
    RGB(0, 0, 0),       RGB(0, 0, 255),     RGB(0, 255, 255), RGB(0, 255, 0),   RGB(255, 0, 255), RGB(255, 0, 0),
    RGB(255, 255, 0),   RGB(255, 255, 255), RGB(0, 0, 128),   RGB(0, 128, 128), RGB(0, 128, 0),   RGB(128, 0, 128),
    RGB(128, 0, 0),     RGB(128, 128, 0),   RGB(128, 128, 128), RGB(192, 192, 192)};

struct rtwFont {
  std::string name;
  uint8_t charset = 0;
  uint8_t pitchFamily = 0;
};

// Works in two passes. collectTables registers the fonts and colours, write puts out both tables,
// and the body then asks fontIndex, colorIndex and symbolFont for the same entries again. An entry
// first added during the body would get a number the written tables lack, so whatever charFormat
// or numbering looks up must also be registered in collectTables.
class rtwWriter {
public:
  std::string write(const Document& doc) {
    collectTables(doc);
    out_ = "{\\rtf1\\ansi\\ansicpg1252\\deff0";
    out_ += "{\\fonttbl";
    for (size_t i = 0; i < fonts_.size(); ++i) {
      out_ += "{\\f" + std::to_string(i) + familyWord(fonts_[i].pitchFamily) + "\\fcharset" +
              std::to_string(fonts_[i].charset);
      // The low two bits hold the pitch; zero means no particular pitch and is left out.
      if ((fonts_[i].pitchFamily & 3) != 0) out_ += "\\fprq" + std::to_string(fonts_[i].pitchFamily & 3);
      out_ += ' ';
      text(fonts_[i].name, 1252, false);
      out_ += ";}";
    }
    out_ += "}";
    // The lone semicolon is the empty entry 0, the automatic colour, which is why colorIndex
    // counts from 1.
    out_ += "{\\colortbl ;";
    for (COLORREF c : colors_)
      out_ += "\\red" + std::to_string(GetRValue(c)) + "\\green" + std::to_string(GetGValue(c)) + "\\blue" +
              std::to_string(GetBValue(c)) + ";";
    out_ += "}\r\n\\uc1";
    int32_t listNumber = 0;
    uint16_t lastNumbering = 0;
    for (size_t i = 0; i < doc.Paragraphs.size(); ++i) {
      const Paragraph& p = doc.Paragraphs[i];
      const TParaFormat2& f = p.Format;
      // Counting restarts when the numbering kind changes or a paragraph without numbering
      // intervenes. Two adjacent paragraphs of the same kind, both with wNumberingStart 3, become
      // 3 and 4; the second one's start value is not used.
      if (f.wNumbering == 0 || f.wNumbering != lastNumbering) listNumber = f.wNumberingStart > 0 ? f.wNumberingStart : 1;
      else ++listNumber;
      lastNumbering = f.wNumbering;
      if (rowStarts(doc, i)) rowDefinition(doc, i);
      // Every paragraph but the last gets its closing mark; the last one gets it only if the
      // document ends with one.
      paragraph(p, listNumber, i + 1 < doc.Paragraphs.size() || doc.EndsWithParagraphMark);
    }
    out_ += "}\r\n";
    // A member is not moved implicitly on return, so std::move saves copying the whole text. It
    // also leaves out_ spent.
    return std::move(out_);
  }

private:
  static std::string familyWord(uint8_t pitchFamily) {
    switch (pitchFamily & 0xF0) {
      case 0x10: return "\\froman";
      case 0x20: return "\\fswiss";
      case 0x30: return "\\fmodern";
      case 0x40: return "\\fscript";
      case 0x50: return "\\fdecor";
      default: return "\\fnil";
    }
  }

  // The tests here mirror those in charFormat. The underline colour is registered even when
  // CFE_UNDERLINE is off, which at worst adds an unused entry.
  void collectTables(const Document& doc) {
    for (const Paragraph& p : doc.Paragraphs)
      for (const Run& r : p.Runs) {
        fontIndex(r.Format);
        if (!(r.Format.dwEffects & CFE_AUTOCOLOR)) colorIndex(r.Format.crTextColor);
        if (!(r.Format.dwEffects & CFE_AUTOBACKCOLOR)) colorIndex(r.Format.crBackColor);
        if ((r.Format.bUnderlineType >> 4) != 0) colorIndex(rtwUnderlinePalette[r.Format.bUnderlineType >> 4]);
      }
    // \deff0 refers to font 0, so the table needs at least one font. This runs before the bullet
    // font is added, so Symbol does not become the default font of a document without runs.
    if (fonts_.empty()) fonts_.push_back(rtwFont{"", 0, 0});
    // The tables are written before the body: the bullets' font joins now.
    for (const Paragraph& p : doc.Paragraphs)
      if (p.Format.wNumbering == PFN_BULLET) {
        symbolFont();
        break;
      }
  }

  // Returns the N of \fN, adding the font if it is new. Name, charset and pitch must all match, so
  // one face in two charsets takes two entries.
  size_t fontIndex(const TCharFormat2& f) {
    const std::string name = faceName(f);
    for (size_t i = 0; i < fonts_.size(); ++i)
      if (fonts_[i].name == name && fonts_[i].charset == f.bCharSet && fonts_[i].pitchFamily == f.bPitchAndFamily)
        return i;
    fonts_.push_back(rtwFont{name, f.bCharSet, f.bPitchAndFamily});
    return fonts_.size() - 1;
  }

  // 1-based: entry 0 of the table is the automatic colour.
  size_t colorIndex(COLORREF c) {
    // Drops the top byte, which holds no colour component, so values differing only there share an
    // entry.
    c &= 0x00FFFFFF;
    const auto it = std::find(colors_.begin(), colors_.end(), c);
    if (it != colors_.end()) return size_t(it - colors_.begin()) + 1;
    colors_.push_back(c);
    return colors_.size();
  }

  // Writes no delimiter after the number, so the caller must follow it with a backslash, a brace,
  // a space or a line break. The 64-bit parameter lets callers negate or multiply 32-bit values
  // without overflow.
  void number(const char* word, int64_t v) {
    out_ += word;
    out_ += std::to_string(v);
  }

  // Text escaped for RTF; characters outside ASCII as \uN followed by one
  // fallback byte of CodePage.
  void text(const std::string& utf8, uint32_t codePage, bool inParagraph) {
    const std::u16string units = Utf8ToUtf16(utf8);
    for (char16_t u : units) {
      if (u == '\\' || u == '{' || u == '}') {
        out_ += '\\';
        out_ += char(u);
      } else if (inParagraph && u == '\t') {
        out_ += "\\tab ";
      } else if (inParagraph && u == 0x2028) {
        out_ += "\\line ";
      } else if (u >= 0x20 && u < 0x80) {
        out_ += char(u);
      } else if (u < 0x20) {
        continue;
      } else {
        out_ += "\\u" + std::to_string(int16_t(u));
        std::string fallback = Utf16ToAnsi(std::u16string(1, u), codePage);
        const uint8_t b = fallback.size() == 1 ? uint8_t(fallback[0]) : uint8_t('?');
        if (b < 0x80 && b >= 0x20 && b != '\\' && b != '{' && b != '}') {
          out_ += char(b);
        } else {
          static const char hex[] = "0123456789abcdef";
          // A \'xx escape counts as one fallback character, so high bytes, braces and the
          // backslash can be given this way.
          out_ += "\\'";
          out_ += hex[b >> 4];
          out_ += hex[b & 15];
        }
      }
    }
  }

  // \pard resets the paragraph to its defaults, so only values that differ from them are written;
  // left alignment, for one, needs no word.
  void paragraphFormat(const TParaFormat2& f) {
    out_ += "\\pard";
    switch (f.wAlignment) {
      case PFA_RIGHT: out_ += "\\qr"; break;
      case PFA_CENTER: out_ += "\\qc"; break;
      case PFA_JUSTIFY: out_ += "\\qj"; break;
      default: break;
    }
    if (f.wEffects & PFE_RTLPARA) out_ += "\\rtlpar";
    if (f.wEffects & (PFE_TABLE | PFE_TABLECELLEND)) out_ += "\\intbl";
    // The format gives the first line's indent and the offset of later lines from it, while RTF
    // wants the later lines' indent and the first line relative to that. A start of 360 with an
    // offset of 360 becomes \li720 and \fi-360.
    const int32_t fi = -f.dxOffset, li = f.dxStartIndent + f.dxOffset;
    if (fi != 0) number("\\fi", fi);
    if (li != 0) number("\\li", li);
    if (f.dxRightIndent != 0) number("\\ri", f.dxRightIndent);
    if (f.dySpaceBefore != 0) number("\\sb", f.dySpaceBefore);
    if (f.dySpaceAfter != 0) number("\\sa", f.dySpaceAfter);
    // With \slmult1 the value is in 240ths of a single line, so 360 is one and a half. With
    // \slmult0 it is in twips, positive for at least and negative for exactly. LSR_MULTIPLE counts
    // twentieths of a line, hence the factor 12: 30 becomes 360.
    switch (f.bLineSpacingRule) {
      case LSR_ONEANDHALF: out_ += "\\sl360\\slmult1"; break;
      case LSR_DOUBLE: out_ += "\\sl480\\slmult1"; break;
      case LSR_ATLEAST: number("\\sl", f.dyLineSpacing), out_ += "\\slmult0"; break;
      case LSR_EXACTLY: number("\\sl", -int64_t(f.dyLineSpacing)), out_ += "\\slmult0"; break;
      case LSR_MULTIPLE: number("\\sl", int64_t(f.dyLineSpacing) * 12), out_ += "\\slmult1"; break;
      default: break;
    }
    // Heading styles -2 to -10 become outline levels 0 to 8.
    if (f.sStyle <= -2 && f.sStyle >= -10) number("\\outlinelevel", -f.sStyle - 2);
    // The clamp keeps the loop inside rgxTabs whatever the count says.
    const int32_t tabs = std::clamp<int32_t>(f.cTabCount, 0, MAX_TAB_STOPS);
    for (int32_t i = 0; i < tabs; ++i) {
      const int32_t e = f.rgxTabs[i];
      static const char* const leaders[] = {"", "\\tldot", "\\tlhyph", "\\tlul", "\\tlth", "\\tleq"};
      // Leader and alignment words apply to the next tab position, so they must come before \tx.
      if (tabLeader(e) >= 1 && tabLeader(e) <= 5) out_ += leaders[tabLeader(e)];
      switch (tabAlignment(e)) {
        case 1: out_ += "\\tqc"; break;
        case 2: out_ += "\\tqr"; break;
        case 3: out_ += "\\tqdec"; break;
        // A bar tab carries its position in \tb itself; continue goes on to the next tab and skips
        // \tx.
        case 4: number("\\tb", tabPosition(e)); continue;
        default: break;
      }
      number("\\tx", tabPosition(e));
    }
  }

  void numbering(const TParaFormat2& f, int32_t listNumber) {
    // Besides skipping unnumbered paragraphs, this range check keeps the index into kinds valid.
    if (f.wNumbering < PFN_BULLET || f.wNumbering > PFN_UCROMAN) return;
    const bool bullet = f.wNumbering == PFN_BULLET;
    std::string label;
    if (bullet) {
      label = "\\'b7";
    } else {
      std::string n;
      switch (f.wNumbering) {
        case PFN_LCLETTER:
        case PFN_UCLETTER: n = letters(listNumber, f.wNumbering == PFN_UCLETTER); break;
        case PFN_LCROMAN:
        case PFN_UCROMAN: n = roman(listNumber, f.wNumbering == PFN_UCROMAN); break;
        default: n = std::to_string(listNumber); break;
      }
      switch (f.wNumberingStyle) {
        case PFNS_PARENS: label = "(" + n + ")"; break;
        case PFNS_PERIOD: label = n + "."; break;
        case PFNS_PLAIN: label = n; break;
        default: label = n + ")"; break;
      }
    }
    // The label is written out as ready text for \pntext, then described by its parts in \pn.
    // Number 3 with PFNS_PARENS gives (3) here, and below the two brackets as \pntxtb and \pntxta.
    out_ += "{\\pntext";
    if (bullet) out_ += "\\f" + std::to_string(symbolFont());
    out_ += " " + label + "\\tab}{\\*\\pn";
    static const char* const kinds[] = {"", "\\pnlvlblt", "\\pnlvlbody\\pndec", "\\pnlvlbody\\pnlcltr",
                                        "\\pnlvlbody\\pnucltr", "\\pnlvlbody\\pnlcrm", "\\pnlvlbody\\pnucrm"};
    out_ += kinds[f.wNumbering];
    if (bullet) out_ += "\\pnf" + std::to_string(symbolFont());
    number("\\pnindent", f.wNumberingTab);
    // Gives the paragraph's own start value, not the running listNumber, which appears only in the
    // \pntext label.
    if (!bullet) number("\\pnstart", f.wNumberingStart > 0 ? f.wNumberingStart : 1);
    if (bullet) {
      out_ += "{\\pntxtb\\'b7}";
    } else {
      switch (f.wNumberingStyle) {
        case PFNS_PARENS: out_ += "{\\pntxtb (}{\\pntxta )}"; break;
        case PFNS_PERIOD: out_ += "{\\pntxta .}"; break;
        case PFNS_PLAIN: break;
        default: out_ += "{\\pntxta )}"; break;
      }
    }
    out_ += "}";
  }

  // Matches by name alone, so a Symbol font already used by a run serves the bullets too. The call
  // in collectTables makes sure that later calls find an entry.
  size_t symbolFont() {
    for (size_t i = 0; i < fonts_.size(); ++i)
      if (fonts_[i].name == "Symbol") return i;
    fonts_.push_back(rtwFont{"Symbol", 2, 0});
    return fonts_.size() - 1;
  }

  static std::string letters(int32_t n, bool upper) {
    std::string s;
    // Letters have no zero digit, so one is subtracted before each division: 26 is z, 27 is aa and
    // 28 is ab. Values below 1 count as 1.
    for (int32_t v = std::max(n, 1); v > 0; v = (v - 1) / 26) s.insert(s.begin(), char((upper ? 'A' : 'a') + (v - 1) % 26));
    return s;
  }

  static std::string roman(int32_t n, bool upper) {
    static const std::pair<int32_t, const char*> table[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"},
                                                            {100, "c"},  {90, "xc"},  {50, "l"},  {40, "xl"},
                                                            {10, "x"},   {9, "ix"},   {5, "v"},   {4, "iv"},
                                                            {1, "i"}};
    std::string s;
    // Numerals stop at 3999, so larger numbers all show as mmmcmxcix, and values below 1 show as
    // i.
    int32_t v = std::clamp(n, 1, 3999);
    // The table runs downwards and includes the subtractive pairs, so taking the largest fitting
    // value each time is enough: 1994 gives m, cm, xc, iv.
    for (const auto& [value, text] : table)
      while (v >= value) s += text, v -= value;
    if (upper)
      for (char& c : s) c = char(c - 'a' + 'A');
    return s;
  }

  void charFormat(const TCharFormat2& f) {
    out_ += "\\plain";
    number("\\f", int64_t(fontIndex(f)));
    // Twips to half-points, rounded: 240 gives \fs24, which is 12 points, and 245 gives \fs25.
    number("\\fs", std::clamp((f.yHeight + 5) / 10, 2, 3276));
    if (f.dwEffects & CFE_BOLD) out_ += "\\b";
    if (f.dwEffects & CFE_ITALIC) out_ += "\\i";
    if (f.dwEffects & CFE_STRIKEOUT) out_ += "\\strike";
    if (f.dwEffects & CFE_HIDDEN) out_ += "\\v";
    if (f.dwEffects & CFE_PROTECTED) out_ += "\\protect";
    if (f.dwEffects & CFE_DISABLED) out_ += "\\disabled";
    // Subscript wins if both effects are set.
    if (f.dwEffects & CFE_SUBSCRIPT) out_ += "\\sub";
    else if (f.dwEffects & CFE_SUPERSCRIPT) out_ += "\\super";
    if (f.yOffset > 0) number("\\up", f.yOffset / 10);
    else if (f.yOffset < 0) number("\\dn", -f.yOffset / 10);
    if (f.dwEffects & CFE_UNDERLINE) {
      static const char* const kinds[] = {"\\ul",     "\\ul",      "\\ulw",      "\\uldb",   "\\uld",
                                          "\\uldash", "\\uldashd", "\\uldashdd", "\\ulwave", "\\ulth"};
      const uint8_t kind = f.bUnderlineType & 0x0F;
      // Kinds above 9 fall back to a single underline, as does kind 0 when CFE_UNDERLINE is set.
      out_ += kinds[kind <= 9 ? kind : 1];
      if ((f.bUnderlineType >> 4) != 0)
        number("\\ulc", int64_t(colorIndex(rtwUnderlinePalette[f.bUnderlineType >> 4])));
    }
    if (!(f.dwEffects & CFE_AUTOCOLOR)) number("\\cf", int64_t(colorIndex(f.crTextColor)));
    if (!(f.dwEffects & CFE_AUTOBACKCOLOR)) number("\\highlight", int64_t(colorIndex(f.crBackColor)));
    if (f.bRevAuthor != 0) number("\\revauth", f.bRevAuthor);
    // Ends the last control word; readers swallow this space, and without it the run's first
    // letters or digits would be taken as part of that word.
    out_ += ' ';
  }

  void picture(const Image& image) {
    out_ += image.Kind == ikJpeg ? "{\\pict\\jpegblip" : "{\\pict\\pngblip";
    if (image.WidthTwips > 0) number("\\picwgoal", image.WidthTwips);
    if (image.HeightTwips > 0) number("\\pichgoal", image.HeightTwips);
    // The break also delimits: hex digits directly after \pngblip or \pichgoal would be read as
    // its number.
    out_ += "\r\n";
    static const char hex[] = "0123456789abcdef";
    size_t column = 0;
    for (unsigned char b : image.Data) {
      out_ += hex[b >> 4];
      out_ += hex[b & 15];
      // Breaks the line after 64 bytes, or 128 digits; readers ignore these breaks.
      if (++column == 64) {
        out_ += "\r\n";
        column = 0;
      }
    }
    out_ += "}";
  }

  void paragraph(const Paragraph& p, int32_t listNumber, bool mark) {
    paragraphFormat(p.Format);
    numbering(p.Format, listNumber);
    for (const Run& r : p.Runs) {
      // A link without a target of its own leads to its text, as a
      // detected address does; written as a plain run it would lose the
      // link.
      const std::string& target =
          r.Link.empty() && (r.Format.dwEffects & CFE_LINK) && !r.Picture ? r.Text : r.Link;
      const bool link = !target.empty();
      if (link) {
        out_ += "{\\field{\\*\\fldinst{HYPERLINK \"";
        text(target, 1252, false);
        out_ += "\"}}{\\fldrslt{";
      } else {
        out_ += "{";
      }
      charFormat(r.Format);
      if (r.Picture) picture(*r.Picture);
      else text(r.Text, codePageOfCharset(r.Format.bCharSet), true);
      // A link has three groups open here, the field, its result and the run, while a plain run
      // has one.
      out_ += link ? "}}}" : "}";
    }
    // A cell's last paragraph ends the cell, the row's last cell the row.
    const uint16_t table = p.Format.wEffects & (PFE_TABLE | PFE_TABLECELLEND);
    // With PFE_TABLE alone the paragraph lies inside a cell that goes on, so it ends with \par.
    if (mark)
      out_ += table == (PFE_TABLE | PFE_TABLECELLEND) ? "\\cell\\row"
              : table == PFE_TABLECELLEND            ? "\\cell"
                                                     : "\\par";
    out_ += "\r\n";
  }

  // Both bits together mark the end of a row, PFE_TABLECELLEND alone the end of a cell, PFE_TABLE
  // alone a paragraph within a cell, and zero text outside tables.
  static uint16_t tableMarks(const Paragraph& p) { return p.Format.wEffects & (PFE_TABLE | PFE_TABLECELLEND); }

  // A row starts at a table paragraph after a paragraph outside a table or
  // after the end of a row.
  static bool rowStarts(const Document& doc, size_t i) {
    if (tableMarks(doc.Paragraphs[i]) == 0) return false;
    return i == 0 || tableMarks(doc.Paragraphs[i - 1]) == 0 ||
           tableMarks(doc.Paragraphs[i - 1]) == (PFE_TABLE | PFE_TABLECELLEND);
  }

  // The row's cells (\cellx at their right edges), for readers that lay the
  // table out; a row that never ends gets none.
  void rowDefinition(const Document& doc, size_t first) {
    int32_t cells = 0;
    bool ends = false;
    for (size_t i = first; i < doc.Paragraphs.size() && tableMarks(doc.Paragraphs[i]) != 0; ++i) {
      // Counts cell ends, not paragraphs, so a cell of several paragraphs counts once.
      if (tableMarks(doc.Paragraphs[i]) & PFE_TABLECELLEND) ++cells;
      if (tableMarks(doc.Paragraphs[i]) == (PFE_TABLE | PFE_TABLECELLEND)) {
        ends = true;
        break;
      }
    }
    if (!ends || cells == 0) return;
    // Shares 9360 twips equally but keeps each cell at least 720 wide: 3 cells end at 3120, 6240
    // and 9360, while 20 cells reach 14400.
    const int32_t width = std::max<int32_t>(720, 9360 / cells);
    out_ += "\\trowd";
    for (int32_t c = 1; c <= cells; ++c) number("\\cellx", int64_t(width) * c);
    out_ += "\r\n";
  }

  std::string out_;
  // The position is the \fN number, so entries may only be appended.
  std::vector<rtwFont> fonts_;
  // Entry i is written as colour i + 1; here too entries may only be appended.
  std::vector<COLORREF> colors_;
};

}  // namespace

std::string writeRtf(const Document& Doc) {
  // Each call needs a fresh writer, since the tables are not cleared between calls to write.
  rtwWriter writer;
  return writer.write(Doc);
}

}  // namespace varnexa::rtf
