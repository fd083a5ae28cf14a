// The format records of the rich-edit control on the toolkit's text
// document, and the document to and from the RTF model.

#include "platform/gui/rich_text_bridge_p.h"

#include <QtCore/QBuffer>
#include <QtCore/QByteArray>
#include <QtCore/QUrl>
#include <QtGui/QImage>
#include <QtGui/QTextDocumentFragment>
#include <QtGui/QTextFragment>
#include <QtGui/QTextList>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace varnexa::rtf {
namespace {

// User properties of character formats.
constexpr int rtbUnderline = QTextFormat::UserProperty + 0x5201;  // kind | colour index << 4
// This and the following properties hold record fields that the toolkit's formats cannot express
// exactly, so that readCharFormat can return what applyCharFormat was given. A missing property
// reads as 0 or off.
constexpr int rtbCharset = QTextFormat::UserProperty + 0x5202;
constexpr int rtbPitch = QTextFormat::UserProperty + 0x5203;
constexpr int rtbProtected = QTextFormat::UserProperty + 0x5204;
constexpr int rtbHidden = QTextFormat::UserProperty + 0x5205;
constexpr int rtbDisabled = QTextFormat::UserProperty + 0x5206;
// The exact value is kept because the toolkit's own baseline offset is only a percentage of the
// font size.
constexpr int rtbOffset = QTextFormat::UserProperty + 0x5207;  // twips
constexpr int rtbRevAuthor = QTextFormat::UserProperty + 0x5208;
constexpr int rtbLink = QTextFormat::UserProperty + 0x5209;
// User properties of block formats.
constexpr int rtbLineRule = QTextFormat::UserProperty + 0x5301;
// The unit depends on the rule: twips for at least and exactly, twentieths of a line for multiple.
constexpr int rtbLineSpacing = QTextFormat::UserProperty + 0x5302;
// The record's packed entries, lowest byte first, kept whole beside the toolkit's tab list built
// from them.
constexpr int rtbTabs = QTextFormat::UserProperty + 0x5303;  // entries, 4 bytes each
// Absent and 0 differ: syncLists leaves a block without this property alone, but takes a block
// with 0 out of its list.
constexpr int rtbNumbering = QTextFormat::UserProperty + 0x5304;
constexpr int rtbNumberingStyle = QTextFormat::UserProperty + 0x5305;
constexpr int rtbNumberingStart = QTextFormat::UserProperty + 0x5306;
constexpr int rtbNumberingTab = QTextFormat::UserProperty + 0x5307;
constexpr int rtbTableBits = QTextFormat::UserProperty + 0x5308;

// Indexed by the high four bits of the underline value: 0x51 is kind 1 in colour 5, red.
// applyCharFormat never looks up index 0, which leaves the underline in the text's colour.
constexpr COLORREF rtbUnderlinePalette[16] = {
    RGB(0, 0, 0),     RGB(0, 0, 255),     RGB(0, 255, 255), RGB(0, 255, 0),   RGB(255, 0, 255), RGB(255, 0, 0),
    RGB(255, 255, 0), RGB(255, 255, 255), RGB(0, 0, 128),   RGB(0, 128, 128), RGB(0, 128, 0),   RGB(128, 0, 128),
    RGB(128, 0, 0),   RGB(128, 128, 0),   RGB(128, 128, 128), RGB(192, 192, 192)};

QColor rtbColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
COLORREF rtbColorRef(const QColor& c) { return RGB(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue())); }

// Tells a property that is absent from one stored as 0, which intProperty alone reports alike.
int rtbInt(const QTextFormat& f, int property, int fallback = 0) {
  return f.hasProperty(property) ? f.intProperty(property) : fallback;
}

// Off removes the property instead of storing false, so a format whose flag was switched off
// equals one that never had it.
void rtbSetFlag(QTextFormat& f, int property, bool on) {
  if (on) f.setProperty(property, true);
  else f.clearProperty(property);
}

// Takes the kind alone, without the colour bits. Kinds that the toolkit has no line for are drawn
// as a single underline, while rtbUnderline keeps the real kind for reading back.
QTextCharFormat::UnderlineStyle rtbUnderlineStyle(int kind) {
  switch (kind) {
    case CFU_UNDERLINEDOTTED: return QTextCharFormat::DotLine;
    case CFU_UNDERLINEDASH: return QTextCharFormat::DashUnderline;
    case CFU_UNDERLINEDASHDOT: return QTextCharFormat::DashDotLine;
    case CFU_UNDERLINEDASHDOTDOT: return QTextCharFormat::DashDotDotLine;
    case CFU_UNDERLINEWAVE: return QTextCharFormat::WaveUnderline;
    case CFU_UNDERLINENONE: return QTextCharFormat::NoUnderline;
    default: return QTextCharFormat::SingleUnderline;
  }
}

QTextListFormat::Style rtbListStyle(uint16_t numbering) {
  switch (numbering) {
    case PFN_ARABIC: return QTextListFormat::ListDecimal;
    case PFN_LCLETTER: return QTextListFormat::ListLowerAlpha;
    case PFN_UCLETTER: return QTextListFormat::ListUpperAlpha;
    case PFN_LCROMAN: return QTextListFormat::ListLowerRoman;
    case PFN_UCROMAN: return QTextListFormat::ListUpperRoman;
    default: return QTextListFormat::ListDisc;
  }
}

// The reverse of rtbListStyle for lists that carry no stored numbering; circles and squares come
// back as bullets.
uint16_t rtbNumberingOfStyle(QTextListFormat::Style style) {
  switch (style) {
    case QTextListFormat::ListDecimal: return PFN_ARABIC;
    case QTextListFormat::ListLowerAlpha: return PFN_LCLETTER;
    case QTextListFormat::ListUpperAlpha: return PFN_UCLETTER;
    case QTextListFormat::ListLowerRoman: return PFN_LCROMAN;
    case QTextListFormat::ListUpperRoman: return PFN_UCROMAN;
    default: return PFN_BULLET;
  }
}

// Builds the list format that a block's stored numbering asks for, and copies the numbering values
// into it so that rtbSameList can later compare lists by them.
QTextListFormat rtbListFormat(const QTextBlockFormat& bf) {
  const uint16_t numbering = uint16_t(rtbInt(bf, rtbNumbering));
  const int style = rtbInt(bf, rtbNumberingStyle);
  QTextListFormat lf;
  lf.setStyle(rtbListStyle(numbering));
  // The paragraph's own margins already place the text, so a list indent would shift it a second
  // time.
  lf.setIndent(0);
  if (numbering != PFN_BULLET) {
    // The first item reads (1), 1. or 1 for these styles, and 1) for the others.
    switch (style) {
      case PFNS_PARENS: lf.setNumberPrefix("("), lf.setNumberSuffix(")"); break;
      case PFNS_PERIOD: lf.setNumberPrefix(""), lf.setNumberSuffix("."); break;
      case PFNS_PLAIN: lf.setNumberPrefix(""), lf.setNumberSuffix(""); break;
      default: lf.setNumberPrefix(""), lf.setNumberSuffix(")"); break;
    }
  }
  lf.setProperty(rtbNumbering, numbering);
  lf.setProperty(rtbNumberingStyle, style);
  lf.setProperty(rtbNumberingStart, rtbInt(bf, rtbNumberingStart, 1));
  return lf;
}

// Two lists match when kind, style and start agree; other list properties are ignored. A list made
// without these properties counts as numbering 0, so it does not match one that syncLists wants,
// whose numbering is not 0.
bool rtbSameList(const QTextListFormat& a, const QTextListFormat& b) {
  return rtbInt(a, rtbNumbering) == rtbInt(b, rtbNumbering) &&
         rtbInt(a, rtbNumberingStyle) == rtbInt(b, rtbNumberingStyle) &&
         rtbInt(a, rtbNumberingStart, 1) == rtbInt(b, rtbNumberingStart, 1);
}

void rtbApplyLineHeight(QTextBlockFormat& bf, uint8_t rule, int32_t value) {
  switch (rule) {
    case LSR_ONEANDHALF: bf.setLineHeight(150, QTextBlockFormat::ProportionalHeight); break;
    case LSR_DOUBLE: bf.setLineHeight(200, QTextBlockFormat::ProportionalHeight); break;
    case LSR_ATLEAST: bf.setLineHeight(pxOfTwips(value), QTextBlockFormat::MinimumHeight); break;
    case LSR_EXACTLY: bf.setLineHeight(pxOfTwips(value), QTextBlockFormat::FixedHeight); break;
    // The value counts twentieths of a line, 5 percent each: 20 gives 100 percent, 30 gives 150.
    // The lower bound keeps a value of 0 from giving lines no height.
    case LSR_MULTIPLE: bf.setLineHeight(std::clamp(value, 1, 2000) * 5.0, QTextBlockFormat::ProportionalHeight); break;
    default: bf.setLineHeight(0, QTextBlockFormat::SingleHeight); break;
  }
}

// Stores the tabs twice: as raw entries for an exact read back, and as toolkit tabs for the
// layout.
void rtbApplyTabs(QTextBlockFormat& bf, int count, const int32_t* entries) {
  QByteArray raw;
  QList<QTextOption::Tab> tabs;
  for (int i = 0; i < count; ++i) {
    const int32_t e = entries[i];
    // Written lowest byte first whatever the machine's byte order; readParaFormat puts the entries
    // together in the same order.
    for (int b = 0; b < 4; ++b) raw.append(char(uint32_t(e) >> (8 * b)));
    QTextOption::Tab tab;
    tab.position = pxOfTwips(tabPosition(e));
    switch (tabAlignment(e)) {
      case 1: tab.type = QTextOption::CenterTab; break;
      case 2: tab.type = QTextOption::RightTab; break;
      case 3: tab.type = QTextOption::DelimiterTab, tab.delimiter = QLatin1Char('.'); break;
      default: tab.type = QTextOption::LeftTab; break;
    }
    tabs.append(tab);
  }
  // Set even for no tabs, so that readParaFormat finds the property and reports a count of 0.
  bf.setProperty(rtbTabs, raw);
  bf.setTabPositions(tabs);
}

// Tries numbers from 1 until a name has no resource, so that a new picture does not replace one
// the document already shows.
QString rtbImageName(const QTextDocument& doc) {
  for (int n = 1;; ++n) {
    const QString name = QStringLiteral("vxrich-image-%1").arg(n);
    if (doc.resource(QTextDocument::ImageResource, QUrl(name)).isNull()) return name;
  }
}

}  // namespace

// One pixel at 96 per inch is 15 twips: 20.5 pixels give 307.5, rounded to 308. Clamping comes
// before the cast, so a huge length cannot overflow int32_t.
int32_t twipsOfPx(double Px) { return int32_t(std::lround(std::clamp(Px * 15.0, -1.0e9, 1.0e9))); }

// Fills every field it can from the format, taking the document font where the format has no font
// property of its own. The mask claims all fields, so applying the result elsewhere sets the
// text's full look and not just its differences.
TCharFormat2 readCharFormat(const QTextCharFormat& q, const QFont& DocumentFont) {
  TCharFormat2 f;
  f.dwMask = CFM_ALL2;
  QString face;
  const QVariant families = q.property(QTextFormat::FontFamilies);
  if (families.isValid() && !families.toStringList().isEmpty()) face = families.toStringList().first();
  else face = DocumentFont.family();
  rtf::setFaceName(f, face.toStdString());
  const double points = q.hasProperty(QTextFormat::FontPointSize) ? q.fontPointSize() : DocumentFont.pointSizeF();
  // Twenty twips to a point: 10.5 points give 210.
  f.yHeight = int32_t(std::lround(std::max(points, 0.0) * 20));
  const int weight = q.hasProperty(QTextFormat::FontWeight) ? q.fontWeight() : DocumentFont.weight();
  f.wWeight = uint16_t(std::clamp(weight, 0, 1000));
  // The threshold of 600 is the one applyCharFormat uses, so semi-bold text reads as bold and
  // keeps its exact weight in wWeight.
  if (weight >= 600) f.dwEffects |= CFE_BOLD;
  if (q.hasProperty(QTextFormat::FontItalic) ? q.fontItalic() : DocumentFont.italic()) f.dwEffects |= CFE_ITALIC;
  if (q.hasProperty(QTextFormat::FontStrikeOut) ? q.fontStrikeOut() : DocumentFont.strikeOut())
    f.dwEffects |= CFE_STRIKEOUT;
  // -1 stands for no stored value, because 0 is a valid one meaning no underline.
  int underline = rtbInt(q, rtbUnderline, -1);
  if (underline < 0) underline = q.fontUnderline() ? CFU_UNDERLINE : 0;
  f.bUnderlineType = uint8_t(underline);
  // Only the low four bits are the kind; a colour index on its own does not underline.
  if ((underline & 0x0F) != 0) f.dwEffects |= CFE_UNDERLINE;
  if (q.hasProperty(QTextFormat::ForegroundBrush) && q.foreground().style() != Qt::NoBrush)
    f.crTextColor = rtbColorRef(q.foreground().color());
  else
    f.dwEffects |= CFE_AUTOCOLOR;
  if (q.hasProperty(QTextFormat::BackgroundBrush) && q.background().style() != Qt::NoBrush)
    f.crBackColor = rtbColorRef(q.background().color());
  else
    f.dwEffects |= CFE_AUTOBACKCOLOR;
  f.bCharSet = uint8_t(rtbInt(q, rtbCharset));
  f.bPitchAndFamily = uint8_t(rtbInt(q, rtbPitch));
  if (q.boolProperty(rtbProtected)) f.dwEffects |= CFE_PROTECTED;
  if (q.boolProperty(rtbHidden)) f.dwEffects |= CFE_HIDDEN;
  if (q.boolProperty(rtbDisabled)) f.dwEffects |= CFE_DISABLED;
  if (q.boolProperty(rtbLink) || q.isAnchor()) f.dwEffects |= CFE_LINK;
  f.yOffset = rtbInt(q, rtbOffset);
  f.bRevAuthor = uint8_t(rtbInt(q, rtbRevAuthor));
  if (q.verticalAlignment() == QTextCharFormat::AlignSubScript) f.dwEffects |= CFE_SUBSCRIPT;
  else if (q.verticalAlignment() == QTextCharFormat::AlignSuperScript) f.dwEffects |= CFE_SUPERSCRIPT;
  return f;
}

// Changes only the parts that the mask names and leaves the rest of q as it was. Several steps
// read what earlier ones wrote, such as bold after weight and offset after size, so their order
// matters.
void applyCharFormat(QTextCharFormat& q, const TCharFormat2& f) {
  const uint32_t m = f.dwMask;
  if (m & CFM_FACE) {
    const QString face = QString::fromStdString(rtf::faceName(f));
    // Without a family of its own the text falls back to the document's default font.
    if (face.isEmpty()) q.clearProperty(QTextFormat::FontFamilies);
    else q.setFontFamilies({face});
    q.setProperty(rtbPitch, int(f.bPitchAndFamily));
    // The low two bits of the byte are the pitch, and 1 means fixed.
    q.setFontFixedPitch((f.bPitchAndFamily & 3) == 1);
  }
  if (m & CFM_SIZE) q.setFontPointSize(std::clamp(f.yHeight, 20, 1638 * 20) / 20.0);
  // A weight of 0 means none was given.
  if ((m & CFM_WEIGHT) && f.wWeight > 0) q.setFontWeight(std::clamp<int>(f.wWeight, 1, 1000));
  if (m & CFM_BOLD) {
    const bool bold = (f.dwEffects & CFE_BOLD) != 0;
    const int weight = q.hasProperty(QTextFormat::FontWeight) ? q.fontWeight() : 400;
    // A weight that already agrees is kept: bold on 600 stays 600, while bold off turns 800 into
    // 400. A missing weight is written even for plain text, or a bold document font would show
    // through.
    if (bold != (weight >= 600) || !q.hasProperty(QTextFormat::FontWeight)) q.setFontWeight(bold ? 700 : 400);
  }
  if (m & CFM_ITALIC) q.setFontItalic((f.dwEffects & CFE_ITALIC) != 0);
  if (m & CFM_STRIKEOUT) q.setFontStrikeOut((f.dwEffects & CFE_STRIKEOUT) != 0);
  if (m & (CFM_UNDERLINE | CFM_UNDERLINETYPE)) {
    // Type and effect bit share one stored value, so a change to either starts from the present
    // one.
    int value = rtbInt(q, rtbUnderline, q.fontUnderline() ? CFU_UNDERLINE : 0);
    if (m & CFM_UNDERLINETYPE) value = f.bUnderlineType;
    if (m & CFM_UNDERLINE) {
      // The effect bit has the last word. Off drops kind and colour; on with no kind gives a
      // single underline and keeps the colour, so 0x50 becomes 0x51.
      if (!(f.dwEffects & CFE_UNDERLINE)) value = 0;
      else if ((value & 0x0F) == 0) value = (value & 0xF0) | CFU_UNDERLINE;
    }
    const int kind = value & 0x0F;
    // Kinds beyond the known range are stored as a single underline, again with their colour.
    if (kind > CFU_UNDERLINETHICK) value = (value & 0xF0) | CFU_UNDERLINE;
    q.setProperty(rtbUnderline, value);
    q.setUnderlineStyle(rtbUnderlineStyle(value & 0x0F));
    if (kind != 0 && (value >> 4) != 0) q.setUnderlineColor(rtbColor(rtbUnderlinePalette[value >> 4]));
    else q.clearProperty(QTextFormat::TextUnderlineColor);
  }
  if (m & CFM_COLOR) {
    // Automatic colour is the absence of a brush; drawing then uses the palette's text colour.
    if (f.dwEffects & CFE_AUTOCOLOR) q.clearForeground();
    else q.setForeground(rtbColor(f.crTextColor));
  }
  if (m & CFM_BACKCOLOR) {
    if (f.dwEffects & CFE_AUTOBACKCOLOR) q.clearBackground();
    else q.setBackground(rtbColor(f.crBackColor));
  }
  if (m & CFM_CHARSET) q.setProperty(rtbCharset, int(f.bCharSet));
  if (m & CFM_PROTECTED) rtbSetFlag(q, rtbProtected, (f.dwEffects & CFE_PROTECTED) != 0);
  if (m & CFM_HIDDEN) rtbSetFlag(q, rtbHidden, (f.dwEffects & CFE_HIDDEN) != 0);
  if (m & CFM_DISABLED) rtbSetFlag(q, rtbDisabled, (f.dwEffects & CFE_DISABLED) != 0);
  if (m & CFM_REVAUTHOR) q.setProperty(rtbRevAuthor, int(f.bRevAuthor));
  if (m & CFM_LINK) {
    const bool link = (f.dwEffects & CFE_LINK) != 0;
    rtbSetFlag(q, rtbLink, link);
    q.setAnchor(link);
    // toRtfModel takes a run's link from the address without asking for the flag, so the address
    // has to go too.
    if (!link) q.clearProperty(QTextFormat::AnchorHref);
  }
  // Either mask bit decides both effects, since the toolkit has one vertical alignment; subscript
  // wins when both are set.
  if (m & (CFM_SUBSCRIPT | CFM_SUPERSCRIPT)) {
    if (f.dwEffects & CFE_SUBSCRIPT) q.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    else if (f.dwEffects & CFE_SUPERSCRIPT) q.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else q.setVerticalAlignment(QTextCharFormat::AlignNormal);
  }
  if (m & CFM_OFFSET) {
    const int32_t offset = std::clamp(f.yOffset, -32760, 32760);
    if (offset == 0) q.clearProperty(rtbOffset);
    else q.setProperty(rtbOffset, offset);
    // Shown as a baseline shift, a share of the font's size.
    const double points = q.hasProperty(QTextFormat::FontPointSize) ? q.fontPointSize() : 12.0;
    // An offset of 60 twips is 3 points, which at 12 points makes 25 percent. The size is the one
    // written above, so it must be set first.
    q.setBaselineOffset(points > 0 ? offset / 20.0 / points * 100.0 : 0.0);
  }
}

// Prefers the stored properties, which are exact, and derives spacing, tabs and numbering from the
// toolkit's own values for blocks that lack them.
TParaFormat2 readParaFormat(const QTextBlock& block) {
  TParaFormat2 f;
  f.dwMask = PFM_ALL2;
  const QTextBlockFormat bf = block.blockFormat();
  const Qt::Alignment a = bf.alignment() & Qt::AlignHorizontal_Mask;
  const bool rtl = bf.layoutDirection() == Qt::RightToLeft;
  if (a & Qt::AlignJustify) f.wAlignment = PFA_JUSTIFY;
  else if (a & Qt::AlignHCenter) f.wAlignment = PFA_CENTER;
  else if ((a & Qt::AlignRight) || ((a & Qt::AlignTrailing) && !rtl)) f.wAlignment = PFA_RIGHT;
  else f.wAlignment = PFA_LEFT;
  if (rtl) f.wEffects |= PFE_RTLPARA;
  const int32_t li = twipsOfPx(bf.leftMargin()), fi = twipsOfPx(bf.textIndent());
  // The toolkit has a margin for all lines and an extra indent for the first; the record has the
  // first line's position and the distance from there to the others. A margin of 48 pixels with an
  // indent of -24 is 720 and -360 twips, so the start is 360 and the offset 360.
  f.dxStartIndent = li + fi;
  f.dxOffset = -fi;
  f.dxRightIndent = twipsOfPx(bf.rightMargin());
  f.dySpaceBefore = twipsOfPx(bf.topMargin());
  f.dySpaceAfter = twipsOfPx(bf.bottomMargin());
  if (bf.hasProperty(rtbLineRule)) {
    f.bLineSpacingRule = uint8_t(rtbInt(bf, rtbLineRule));
    f.dyLineSpacing = rtbInt(bf, rtbLineSpacing);
  } else {
    switch (bf.lineHeightType()) {
      case QTextBlockFormat::ProportionalHeight: {
        const double h = bf.lineHeight();
        // Heights of 150 and 200 percent have rules of their own; others become twentieths of a
        // line, so 120 gives 24.
        f.bLineSpacingRule = h == 150 ? LSR_ONEANDHALF : h == 200 ? LSR_DOUBLE : LSR_MULTIPLE;
        if (f.bLineSpacingRule == LSR_MULTIPLE) f.dyLineSpacing = int32_t(std::lround(h / 5));
        break;
      }
      case QTextBlockFormat::FixedHeight:
        f.bLineSpacingRule = LSR_EXACTLY, f.dyLineSpacing = twipsOfPx(bf.lineHeight());
        break;
      case QTextBlockFormat::MinimumHeight:
        f.bLineSpacingRule = LSR_ATLEAST, f.dyLineSpacing = twipsOfPx(bf.lineHeight());
        break;
      default: break;
    }
  }
  if (bf.hasProperty(rtbTabs)) {
    const QByteArray raw = bf.property(rtbTabs).toByteArray();
    // The count follows from the bytes stored and is held to what rgxTabs has room for.
    const int count = std::min<int>(int(raw.size() / 4), MAX_TAB_STOPS);
    for (int i = 0; i < count; ++i) {
      uint32_t e = 0;
      // The cast to uint8_t keeps a byte of 0x80 or more from being sign-extended over the higher
      // bits.
      for (int b = 0; b < 4; ++b) e |= uint32_t(uint8_t(raw[i * 4 + b])) << (8 * b);
      f.rgxTabs[i] = int32_t(e);
    }
    f.cTabCount = int16_t(count);
  } else {
    const QList<QTextOption::Tab> tabs = bf.tabPositions();
    const int count = std::min<int>(int(tabs.size()), MAX_TAB_STOPS);
    for (int i = 0; i < count; ++i) {
      const int align = tabs[i].type == QTextOption::CenterTab      ? 1
                        : tabs[i].type == QTextOption::RightTab     ? 2
                        : tabs[i].type == QTextOption::DelimiterTab ? 3
                                                                    : 0;
      f.rgxTabs[i] = makeTabEntry(std::max(0, twipsOfPx(tabs[i].position)), align, 0);
    }
    f.cTabCount = int16_t(count);
  }
  const int heading = bf.headingLevel();
  // Heading 1 is style -2 and heading 9 is -10; -1 is ordinary text.
  f.sStyle = int16_t(heading >= 1 && heading <= 9 ? -heading - 1 : -1);
  f.wEffects |= uint16_t(rtbInt(bf, rtbTableBits));
  if (bf.hasProperty(rtbNumbering)) {
    f.wNumbering = uint16_t(rtbInt(bf, rtbNumbering));
    f.wNumberingStyle = uint16_t(rtbInt(bf, rtbNumberingStyle));
    f.wNumberingStart = uint16_t(rtbInt(bf, rtbNumberingStart, 1));
    f.wNumberingTab = uint16_t(rtbInt(bf, rtbNumberingTab));
  } else if (const QTextList* list = block.textList()) {
    const QTextListFormat lf = list->format();
    f.wNumbering = rtbNumberingOfStyle(lf.style());
    f.wNumberingStart = 1;
    const QString suffix = lf.numberSuffix();
    // The prefix is tested first, because the style in parentheses also ends in a closing one.
    f.wNumberingStyle = lf.numberPrefix() == "(" ? PFNS_PARENS
                        : suffix == "."          ? PFNS_PERIOD
                        : suffix.isEmpty()       ? PFNS_PLAIN
                                                 : PFNS_PAREN;
  }
  return f;
}

// Returns a changed copy and touches no document. Numbering is only recorded here: after setting
// the result on a block, the caller must run syncLists for the block to enter or leave a list.
QTextBlockFormat applyParaFormat(const QTextBlockFormat& current, const TParaFormat2& f) {
  QTextBlockFormat bf = current;
  const uint32_t m = f.dwMask;
  if (m & PFM_ALIGNMENT) {
    switch (f.wAlignment) {
      // AlignAbsolute keeps right meaning right in a right-to-left paragraph, where the toolkit
      // would otherwise swap the sides.
      case PFA_RIGHT: bf.setAlignment(Qt::AlignRight | Qt::AlignAbsolute); break;
      case PFA_CENTER: bf.setAlignment(Qt::AlignHCenter); break;
      case PFA_JUSTIFY: bf.setAlignment(Qt::AlignJustify); break;
      default: bf.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute); break;
    }
  }
  // Left margin and first-line indent each depend on start and offset, so changing one needs both
  // worked out from the current block first, the way readParaFormat does it.
  if (m & (PFM_STARTINDENT | PFM_OFFSETINDENT | PFM_OFFSET)) {
    const int32_t li = twipsOfPx(bf.leftMargin()), fi = twipsOfPx(bf.textIndent());
    int64_t start = li + fi, offset = -fi;
    // An absolute start wins over a relative one, for which dxStartIndent is the amount to add.
    if (m & PFM_STARTINDENT) start = f.dxStartIndent;
    else if (m & PFM_OFFSETINDENT) start += f.dxStartIndent;
    if (m & PFM_OFFSET) offset = f.dxOffset;
    // With both limited to 4194303, their sum below stays far inside int32_t.
    start = std::clamp<int64_t>(start, -0x3FFFFF, 0x3FFFFF);
    offset = std::clamp<int64_t>(offset, -0x3FFFFF, 0x3FFFFF);
    bf.setLeftMargin(pxOfTwips(int32_t(start + offset)));
    bf.setTextIndent(pxOfTwips(int32_t(-offset)));
  }
  if (m & PFM_RIGHTINDENT) bf.setRightMargin(pxOfTwips(std::clamp(f.dxRightIndent, -0x3FFFFF, 0x3FFFFF)));
  if (m & PFM_SPACEBEFORE) bf.setTopMargin(pxOfTwips(std::clamp(f.dySpaceBefore, 0, 0x3FFFFF)));
  if (m & PFM_SPACEAFTER) bf.setBottomMargin(pxOfTwips(std::clamp(f.dySpaceAfter, 0, 0x3FFFFF)));
  if (m & PFM_LINESPACING) {
    const uint8_t rule = f.bLineSpacingRule <= LSR_MULTIPLE ? f.bLineSpacingRule : LSR_SINGLE;
    const int32_t value = std::clamp(f.dyLineSpacing, 0, 0x3FFFFF);
    // Rule and value are stored as well, because the line height alone does not give them back in
    // every case.
    bf.setProperty(rtbLineRule, int(rule));
    bf.setProperty(rtbLineSpacing, value);
    rtbApplyLineHeight(bf, rule, value);
  }
  // The count comes from the caller's record, so it is clamped before rgxTabs is read.
  if (m & PFM_TABSTOPS) rtbApplyTabs(bf, std::clamp<int>(f.cTabCount, 0, MAX_TAB_STOPS), f.rgxTabs);
  // Undoes the mapping of readParaFormat: -2 gives level 1, -10 gives level 9, and other styles
  // clear the heading.
  if (m & PFM_STYLE) bf.setHeadingLevel(f.sStyle <= -2 && f.sStyle >= -10 ? -f.sStyle - 1 : 0);
  if (m & PFM_TABLE) bf.setProperty(rtbTableBits, int(f.wEffects & (PFE_TABLE | PFE_TABLECELLEND)));
  if (m & PFM_RTLPARA)
    bf.setLayoutDirection((f.wEffects & PFE_RTLPARA) ? Qt::RightToLeft : Qt::LayoutDirectionAuto);
  if (m & PFM_NUMBERING) bf.setProperty(rtbNumbering, int(f.wNumbering <= PFN_UCROMAN ? f.wNumbering : PFN_BULLET));
  if (m & PFM_NUMBERINGSTYLE) bf.setProperty(rtbNumberingStyle, int(f.wNumberingStyle));
  if (m & PFM_NUMBERINGSTART) bf.setProperty(rtbNumberingStart, int(f.wNumberingStart));
  if (m & PFM_NUMBERINGTAB) bf.setProperty(rtbNumberingTab, int(f.wNumberingTab));
  return bf;
}

// Brings list membership in line with the numbering stored on blocks first to last, both included.
// It works from the top down, so each block can join the list its predecessor has just been given.
void syncLists(QTextDocument& doc, int first, int last) {
  QTextBlock block = doc.findBlockByNumber(std::max(first, 0));
  for (; block.isValid() && block.blockNumber() <= last; block = block.next()) {
    const QTextBlockFormat bf = block.blockFormat();
    // Lists made without stored numbering are not touched.
    if (!bf.hasProperty(rtbNumbering)) continue;
    QTextList* current = block.textList();
    if (rtbInt(bf, rtbNumbering) == 0) {
      if (current) current->remove(block);
      continue;
    }
    const QTextListFormat wanted = rtbListFormat(bf);
    if (current && rtbSameList(current->format(), wanted)) continue;
    if (current) current->remove(block);
    // Joining the list just above lets numbers run on; a paragraph outside it in between makes the
    // next one start a new list. For the first block this may be a paragraph before the range.
    const QTextBlock previous = block.previous();
    QTextList* join = previous.isValid() ? previous.textList() : nullptr;
    if (join && rtbSameList(join->format(), wanted)) {
      join->add(block);
    } else {
      QTextCursor c(block);
      c.createList(wanted);
      // createList takes the block's indent into the list; keep the margins
      // the paragraph format set.
      c.setBlockFormat(bf);
    }
  }
}

// Copies the characters from from up to, but not including, to into paragraphs and runs; a
// negative to takes the whole document.
rtf::Document toRtfModel(const QTextDocument& doc, int from, int to) {
  rtf::Document model;
  // The character count includes the final paragraph separator, which is not text: an empty
  // document counts 1, so end is 0.
  const int end = to < 0 ? doc.characterCount() - 1 : std::min(to, doc.characterCount() - 1);
  const QFont documentFont = doc.defaultFont();
  QTextBlock block = doc.findBlock(std::max(from, 0));
  // A block that starts exactly at end still counts. For paragraphs ab and cd cut at 3, just after
  // the break, the model gets ab and an empty paragraph.
  for (; block.isValid() && block.position() <= end; block = block.next()) {
    rtf::Paragraph p;
    p.Format = readParaFormat(block);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) continue;
      // A fragment may reach past either edge of the range, so only the overlap is copied.
      const int fs = std::max(fragment.position(), from);
      const int fe = std::min(fragment.position() + fragment.length(), end);
      if (fe <= fs) continue;
      const QString text = fragment.text().mid(fs - fragment.position(), fe - fs);
      const QTextCharFormat cf = fragment.charFormat();
      rtf::Run run;
      run.Format = readCharFormat(cf, documentFont);
      run.Link = cf.anchorHref().toStdString();
      if (cf.isImageFormat()) {
        const QTextImageFormat imf = cf.toImageFormat();
        const QVariant resource = doc.resource(QTextDocument::ImageResource, QUrl(imf.name()));
        const QImage image = resource.value<QImage>();
        // Each picture is one character, and neighbours with equal formats share a fragment, so
        // the fragment yields one run per character. A picture whose image cannot be found yields
        // none.
        for (int i = 0; i < text.size(); ++i) {
          if (image.isNull()) continue;
          auto picture = std::make_shared<rtf::Image>();
          QByteArray png;
          QBuffer buffer(&png);
          buffer.open(QIODevice::WriteOnly);
          image.save(&buffer, "PNG");
          picture->Data.assign(png.constData(), size_t(png.size()));
          // 0 means that no size was set; insertRtfModel then sets none either.
          picture->WidthTwips = imf.width() > 0 ? twipsOfPx(imf.width()) : 0;
          picture->HeightTwips = imf.height() > 0 ? twipsOfPx(imf.height()) : 0;
          rtf::Run r = run;
          // The UTF-8 bytes of U+FFFC, the object replacement character.
          r.Text = "\xEF\xBF\xBC";
          r.Picture = std::move(picture);
          p.Runs.push_back(std::move(r));
        }
        continue;
      }
      run.Text = text.toStdString();
      // Fragments can differ in ways the record does not hold, so equal neighbours are joined
      // here. Text is never added to a picture's run.
      if (!p.Runs.empty() && !p.Runs.back().Picture && p.Runs.back().Link == run.Link &&
          rtf::sameCharFormat(p.Runs.back().Format, run.Format))
        p.Runs.back().Text += run.Text;
      else
        p.Runs.push_back(std::move(run));
    }
    model.Paragraphs.push_back(std::move(p));
    if (block.position() + block.length() > end) break;
  }
  // A range that starts past the end finds no block; the model still gets one plain paragraph.
  if (model.Paragraphs.empty()) model.Paragraphs.emplace_back().Format = rtf::plainParaFormat();
  // A part of the document ends where it was cut: a break it takes in is
  // the empty paragraph after it.
  model.EndsWithParagraphMark = to < 0;
  return model;
}

// Replaces the cursor's selection with the model and returns the position after it. Piece marks
// content going into existing text, which may join the paragraph around it or end with a break of
// its own.
int insertRtfModel(QTextCursor& cursor, const rtf::Document& model, bool Piece) {
  QTextDocument* doc = cursor.document();
  // Everything up to endEditBlock, the list changes included, is undone as one step.
  cursor.beginEditBlock();
  // Done before the block number is taken, since removing a selection across paragraphs changes
  // it.
  cursor.removeSelectedText();
  const int firstBlock = cursor.blockNumber();
  bool first = true;
  // A piece without a paragraph mark of its own joins the paragraph it goes
  // into and leaves its format alone.
  const bool joins = Piece && model.Paragraphs.size() == 1 && !model.EndsWithParagraphMark;
  for (const rtf::Paragraph& p : model.Paragraphs) {
    // Breaks go between paragraphs only. A new block starts with the format of the one before, so
    // whatever the model's mask leaves out carries over from there.
    if (!first) cursor.insertBlock();
    first = false;
    if (!joins) cursor.setBlockFormat(applyParaFormat(cursor.blockFormat(), p.Format));
    for (const rtf::Run& run : p.Runs) {
      QTextCharFormat cf;
      applyCharFormat(cf, run.Format);
      // Set after applyCharFormat, which clears the anchor and its address when the record has the
      // link effect off.
      if (!run.Link.empty()) {
        cf.setAnchor(true);
        cf.setAnchorHref(QString::fromStdString(run.Link));
      }
      if (run.Picture) {
        QImage image;
        const rtf::Image& picture = *run.Picture;
        // loadFromData takes its length as an int, so data of 2 GB or more is not decoded.
        if (picture.Data.size() < (size_t(1) << 31))
          image.loadFromData(reinterpret_cast<const uchar*>(picture.Data.data()), int(picture.Data.size()),
                             picture.Kind == rtf::ikJpeg ? "JPEG" : "PNG");
        // A picture that cannot be decoded is left out and the rest still goes in.
        if (image.isNull()) continue;
        const QString name = rtbImageName(*doc);
        doc->addResource(QTextDocument::ImageResource, QUrl(name), image);
        QTextImageFormat imf;
        // Merged so that the picture keeps the run's link and character format.
        imf.merge(cf);
        imf.setName(name);
        if (picture.WidthTwips > 0) imf.setWidth(pxOfTwips(picture.WidthTwips));
        if (picture.HeightTwips > 0) imf.setHeight(pxOfTwips(picture.HeightTwips));
        cursor.insertImage(imf);
        continue;
      }
      // The document's own separators: a line break inside the paragraph
      // stays U+2028, every other control character but the tab goes.
      QString text = QString::fromStdString(run.Text);
      text.removeIf([](QChar c) { return c.unicode() < 0x20 && c != QLatin1Char('\t'); });
      // insertText would start a new paragraph at U+2029, giving the document more blocks than the
      // model has paragraphs.
      text.replace(QChar(0x2029), QChar(0x2028));
      cursor.insertText(text, cf);
    }
  }
  if (Piece && model.EndsWithParagraphMark) cursor.insertBlock();
  const int lastBlock = cursor.blockNumber();
  // Runs once all blocks are in place, because a block joins a list by looking at the one before
  // it.
  syncLists(*doc, firstBlock, lastBlock);
  cursor.endEditBlock();
  return cursor.position();
}

}  // namespace varnexa::rtf
