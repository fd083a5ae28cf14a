// The RTF reader: a single pass over the bytes with an explicit stack of
// group states (so nesting costs no native stack and is bounded), turning
// the text, character and paragraph properties, the font and colour tables,
// old-style numbering (\pn) and list-text fallbacks, hyperlink fields and
// PNG/JPEG pictures into a Document. Destinations it does not know are
// skipped whole; numbers in control words are clamped to 32 bits and each
// property clamps them further to its own range.

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/rtl/codepages.h"
#include "platform/gui/rtf_document_p.h"

namespace varnexa::rtf {

// Stops at the first zero unit, or at the end of the array when the name fills it, so a name
// without a terminator is still read within bounds.
std::string faceName(const TCharFormat2& Format) {
  std::u16string name;
  for (char16_t c : Format.szFaceName) {
    if (c == 0) break;
    name.push_back(c);
  }
  return Utf16ToUtf8(name);
}

// Keeps at most LF_FACESIZE - 1 UTF-16 units so that a terminator fits. The whole array is zeroed
// before the copy, because sameCharFormat compares all of its units and leftovers of a longer name
// would make equal names differ.
void setFaceName(TCharFormat2& Format, std::string_view Name) {
  std::u16string name = Utf8ToUtf16(Name);
  if (name.size() > size_t(LF_FACESIZE - 1)) name.resize(LF_FACESIZE - 1);
  std::fill(std::begin(Format.szFaceName), std::end(Format.szFaceName), char16_t(0));
  std::copy(name.begin(), name.end(), Format.szFaceName);
}

// The state a document starts in and \plain returns to. The height is in twips, so 240 is 12
// points. The face name is left for applyFont to fill in.
TCharFormat2 plainCharFormat() {
  TCharFormat2 format;
  format.dwMask = CFM_ALL2;
  format.dwEffects = CFE_AUTOCOLOR | CFE_AUTOBACKCOLOR;
  format.yHeight = 240;
  format.wWeight = 400;
  return format;
}

// sStyle is -1 for a paragraph without an outline level; \outlinelevel stores values from -2
// downwards, so the two cannot be confused.
TParaFormat2 plainParaFormat() {
  TParaFormat2 format;
  format.dwMask = PFM_ALL2;
  format.wAlignment = PFA_LEFT;
  format.sStyle = -1;
  return format;
}

// Used for font names and for the text bytes of a run alike. Charset 0 has no case of its own and
// takes the 1252 default, as do values not listed.
uint32_t codePageOfCharset(int32_t Charset) noexcept {
  switch (Charset) {
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 255: return 437;
    default: return 1252;
  }
}

namespace {

// Twips values are kept inside what the 24-bit tab positions and the
// format records hold.
constexpr int32_t rtrMaxTwips = 0x3FFFFF;

// Takes 64-bit input so that a product can be bounded before it is narrowed; Low and High must
// themselves fit in 32 bits.
int32_t rtrClamp(int64_t Value, int64_t Low, int64_t High) { return int32_t(std::clamp(Value, Low, High)); }

// Says where the characters of a group go and which handler reads its control words. A child group
// inherits the value, so rdSkip covers everything nested below it until the group that set it
// closes.
enum rtrDest : uint8_t {
  rdText,
  rdSkip,
  rdFontTable,
  rdColorTable,
  rdPict,
  rdFieldInst,
  rdPn,
  rdPnTextBefore,
  rdPnTextAfter,
  rdListText,
  rdListTable,
  rdListOverride,
  rdLevelText,
};

// A list of the list table: the numbering of each level.
struct rtrListLevel {
  // -1 means that no \levelnfc was read, which sends applyListFallback on to the list text; 255 is
  // different, a level that has no number on purpose.
  int32_t nfc = -1;
  int32_t start = 1;
  // The raw level text, with its leading length byte and the placeholder bytes still in it;
  // applyListTable takes it apart.
  std::string text;
};
struct rtrList {
  int32_t id = 0;
  std::vector<rtrListLevel> levels;
};
// Links the number a paragraph names with \ls to the id of a list in the list table, so finding a
// numbering takes two lookups.
struct rtrListOverride {
  int32_t listId = 0;
  int32_t ls = 0;
};

struct rtrFont {
  std::string name;
  int32_t charset = 0;
  uint8_t pitchFamily = 0;
};

// What a group can change and its closing brace undoes: each open group holds a full copy on the
// stack. Values that must outlive a group, such as the tables and the pending text, are fields of
// the reader instead.
struct rtrState {
  rtrDest dest = rdText;
  TCharFormat2 chr = plainCharFormat();
  TParaFormat2 para = plainParaFormat();
  std::string link;
  int32_t uc = 1;
  // Pending tab-stop kind for the next \tx.
  uint8_t tabAlign = 0;
  uint8_t tabLeader = 0;
  // This group opened a destination that finishes when it closes.
  bool opensPict = false;
  // Only the group that holds the opening word carries one of these flags, so a subgroup that
  // closes inside a picture or \pn does not finish it early.
  bool opensPn = false;
  bool opensField = false;
};

// Collects one \pn group. A numbering of 0 means that no kind was named, and finishPn then leaves
// the paragraph as it was.
struct rtrPn {
  uint16_t numbering = 0;
  uint16_t start = 1;
  int32_t indent = 0;
  std::string before;
  std::string after;
};

// The 16 colours of the underline palette, in index order.
constexpr COLORREF rtrUnderlinePalette[16] = {
    RGB(0, 0, 0),       RGB(0, 0, 255),   RGB(0, 255, 255), RGB(0, 255, 0),   RGB(255, 0, 255), RGB(255, 0, 0),
    RGB(255, 255, 0),   RGB(255, 255, 255), RGB(0, 0, 128), RGB(0, 128, 128), RGB(0, 128, 0),   RGB(128, 0, 128),
    RGB(128, 0, 0),     RGB(128, 128, 0), RGB(128, 128, 128), RGB(192, 192, 192)};

}  // namespace

// Decides whether neighbouring text can share a run. A field left out here would let text with a
// different value of it merge into the run before and lose its own, so a new attribute that the
// reader sets must be added.
bool sameCharFormat(const TCharFormat2& A, const TCharFormat2& B) {
  return A.dwMask == B.dwMask && A.dwEffects == B.dwEffects && A.yHeight == B.yHeight && A.yOffset == B.yOffset &&
         A.crTextColor == B.crTextColor && A.bCharSet == B.bCharSet && A.bPitchAndFamily == B.bPitchAndFamily &&
         std::equal(std::begin(A.szFaceName), std::end(A.szFaceName), std::begin(B.szFaceName)) &&
         A.wWeight == B.wWeight && A.crBackColor == B.crBackColor && A.bUnderlineType == B.bUnderlineType &&
         A.bRevAuthor == B.bRevAuthor;
}

namespace {

bool rtrIsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// The caller must have checked the character with rtrIsHex; whatever is not a digit or a
// lower-case letter is computed as an upper-case one.
int rtrHexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// Destinations skipped whole even without \*.
bool rtrSkippedDestination(std::string_view w) {
  static constexpr std::string_view names[] = {
      "info",        "stylesheet", "header",     "headerl",    "headerr",      "headerf",     "footer",
      "footerl",     "footerr",    "footerf",    "footnote",
      "revtbl",      "rsidtbl",    "filetbl",    "pgdsctbl",   "nonshppict",   "themedata",   "colorschememapping",
      "latentstyles", "datastore", "xmlnstbl",   "mmathPr",    "template",     "comment",     "author",
      "operator",    "title",      "subject",    "keywords",   "doccomm",      "company",     "manager",
      "category",    "userprops",  "docvar",     "creatim",    "revtim",       "printim",     "buptim",
      "pntext",      "objdata",    "objclass",   "annotation", "atnid",        "atnauthor",   "fchars",
      "lchars",      "xe",         "tc",         "txe",        "bkmkstart",    "bkmkend",     "generator"};
  // nonshppict is in the list because \shppict holds the same picture and is read, so it would
  // otherwise appear twice; pntext is there because \pn already gives the numbering.
  return std::find(std::begin(names), std::end(names), w) != std::end(names);
}

class rtrReader {
public:
  explicit rtrReader(std::string_view bytes) : fIn(bytes) {}

  // Dispatches on one byte at a time, while controlWord consumes whole words and \bin data. It
  // ends with success as soon as the outermost group closes, so bytes after that brace are not
  // looked at. On failure out is left alone.
  bool run(Document& out, std::string& why) {
    size_t p = 0;
    while (p < fIn.size() && (fIn[p] == ' ' || fIn[p] == '\r' || fIn[p] == '\n' || fIn[p] == '\t')) ++p;
    if (fIn.substr(p, 5) != "{\\rtf") return fail(why, "not rich text (no {\\rtf header)");
    fPos = p;
    fStack.reserve(64);
    while (fPos < fIn.size()) {
      const char c = fIn[fPos];
      if (c == '{') {
        ++fPos;
        fSkipChars = 0;
        // Tested before the push, so the stack holds kMaxGroupDepth states at most.
        if (int32_t(fStack.size()) >= kMaxGroupDepth) return fail(why, "groups nested too deeply");
        fStack.push_back(fStack.empty() ? rtrState{} : groupChild(fStack.back()));
        fStarPending = false;
      } else if (c == '}') {
        ++fPos;
        fSkipChars = 0;
        if (fStack.empty()) return fail(why, "unbalanced groups");
        popGroup();
        if (fStack.empty()) {
          // The stack is empty by now, so finish takes the paragraph format from fLastPara, which
          // popGroup saved.
          finish(out);
          return true;
        }
      } else if (c == '\\') {
        if (!controlWord(why)) return false;
      } else if (c == '\r' || c == '\n') {
        // Bare line breaks only wrap the source: they are not text and do not count as fallback
        // characters. A break after a backslash is a paragraph end and is handled in
        // controlSymbol.
        ++fPos;
      } else {
        ++fPos;
        if (fStack.empty()) continue;
        if (fSkipChars > 0) {
          --fSkipChars;
          continue;
        }
        character(uint8_t(c));
      }
    }
    return fail(why, "unbalanced groups (the document ends inside a group)");
  }

private:
  static bool fail(std::string& why, const char* text) {
    why = text;
    return false;
  }

  rtrState& top() { return fStack.back(); }

  static rtrState groupChild(const rtrState& parent) {
    rtrState child = parent;
    // The copy would carry the parent's flags along, and the child's closing brace would then
    // finish the parent's destination.
    child.opensPict = child.opensPn = child.opensField = false;
    return child;
  }

  // ---- text ---------------------------------------------------------------

  void character(uint8_t c) {
    rtrState& s = top();
    switch (s.dest) {
      case rdText:
        appendByte(c);
        break;
      case rdFontTable:
        if (c == ';') {
          // The semicolon ends a font's name. A name without one is stored when the next \f or the
          // closing brace comes.
          fFonts[fFontId].name = fontNameText();
          fFontBytes.clear();
        } else {
          fFontBytes.push_back(char(c));
        }
        break;
      case rdColorTable:
        if (c == ';') {
          // An entry without any colour component is kept as an empty optional, the automatic
          // colour. For "{\colortbl;\red255\green0\blue0;}" index 0 is empty and index 1 is red.
          fColors.push_back(fColorSet ? std::optional<COLORREF>(RGB(fRed, fGreen, fBlue)) : std::nullopt);
          fRed = fGreen = fBlue = 0;
          fColorSet = false;
        }
        break;
      case rdPict:
        if (rtrIsHex(char(c))) {
          // Two hex digits make one byte: '8' waits in fHalfByte, and the '9' after it appends
          // 0x89. The wait survives line breaks and other characters between the digits.
          if (fHalfByte < 0) {
            fHalfByte = rtrHexValue(char(c));
          } else {
            fPictData.push_back(char(fHalfByte * 16 + rtrHexValue(char(c))));
            fHalfByte = -1;
          }
        }
        break;
      case rdFieldInst:
        fFieldInst.push_back(char(c));
        break;
      case rdPnTextBefore:
        fPn.before.push_back(char(c));
        break;
      case rdPnTextAfter:
        fPn.after.push_back(char(c));
        break;
      case rdListText:
        fListText.push_back(char(c));
        break;
      case rdLevelText:
        // Goes to the level opened last. The limit of 64 bytes bounds what a level can store, and
        // text before any \list or \listlevel is dropped.
        if (!fLists.empty() && !fLists.back().levels.empty() && fLists.back().levels.back().text.size() < 64)
          fLists.back().levels.back().text.push_back(char(c));
        break;
      default:
        break;
    }
  }

  // A character given as a UTF-16 unit (\uN, \emdash ...).
  void unit(char16_t u) {
    rtrState& s = top();
    if (s.dest == rdText) {
      beginText();
      flushBytes();
      fUnits.push_back(u);
    } else if (s.dest == rdFontTable) {
      // Turned into bytes of the font's code page because fontNameText later decodes the whole
      // name from that code page.
      fFontBytes += Utf16ToAnsi(std::u16string(1, u), codePageOfCharset(fFonts[fFontId].charset));
    } else if (s.dest == rdFieldInst || s.dest == rdListText || s.dest == rdPnTextBefore ||
               s.dest == rdPnTextAfter) {
      const std::string text = Utf16ToUtf8(std::u16string(1, u));
      std::string& target = s.dest == rdFieldInst     ? fFieldInst
                            : s.dest == rdListText    ? fListText
                            : s.dest == rdPnTextBefore ? fPn.before
                                                       : fPn.after;
      target += text;
    }
  }

  // Decodes with the charset known at this moment, so \fcharset has to come before the end of the
  // name. Spaces around the name are removed.
  std::string fontNameText() {
    std::string name = AnsiToUtf8(fFontBytes, codePageOfCharset(fFonts[fFontId].charset));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(name.begin());
    return name;
  }

  void appendByte(uint8_t c) {
    beginText();
    fBytes.push_back(char(c));
  }

  // The text that follows is in the current format: text pending in another
  // format becomes a run first.
  void beginText() {
    const rtrState& s = top();
    if (fHaveRunFormat && sameCharFormat(fRunFormat, s.chr) && fRunLink == s.link) return;
    commitText();
    fRunFormat = s.chr;
    fRunLink = s.link;
    fHaveRunFormat = true;
  }

  // Uses the charset of the run the bytes were collected for. The current state may already name
  // another font, whose code page would decode them wrongly.
  void flushBytes() {
    if (fBytes.empty()) return;
    fUnits += AnsiToUtf16(fBytes, codePageOfCharset(fRunFormat.bCharSet));
    fBytes.clear();
  }

  // Moves the pending text into the paragraph. Text in the format and link of the last run is
  // appended to it, but a picture's run is not extended, since its text must stay the single
  // U+FFFC.
  void commitText() {
    flushBytes();
    if (fUnits.empty()) return;
    std::string text = Utf16ToUtf8(fUnits);
    fUnits.clear();
    std::vector<Run>& runs = fParagraph.Runs;
    if (!runs.empty() && !runs.back().Picture && sameCharFormat(runs.back().Format, fRunFormat) &&
        runs.back().Link == fRunLink) {
      runs.back().Text += text;
      return;
    }
    Run r;
    r.Text = std::move(text);
    r.Format = fRunFormat;
    r.Link = fRunLink;
    runs.push_back(std::move(r));
  }

  // The paragraph takes the properties in force at its end, so a \qc anywhere before the \par
  // counts for the whole of it. The state keeps them for the next paragraph until \pard.
  void endParagraph() {
    commitText();
    fParagraph.Format = top().para;
    applyListFallback(fParagraph.Format);
    fDoc.Paragraphs.push_back(std::move(fParagraph));
    fParagraph = Paragraph{};
    fListText.clear();
    fSawParagraphEnd = true;
    fEndedByCell = false;
  }

  // A list paragraph (\lsN): its numbering from the list table, else from
  // its list text.
  void applyListFallback(TParaFormat2& para) {
    if (para.wNumbering != 0 || !fListParagraph) return;
    if (applyListTable(para)) return;
    std::string t;
    for (char c : fListText)
      if (c != '\t' && c != ' ') t.push_back(c);
    if (t.empty()) return;
    auto has = [&](auto pred) { return std::any_of(t.begin(), t.end(), pred); };
    if (has([](char c) { return c >= '0' && c <= '9'; })) para.wNumbering = PFN_ARABIC;
    else if (t.find_first_of("ivxIVX") == 0 && t.size() > 1 && (t[1] == '.' || t[1] == ')' || rtrIsRoman(t)))
      para.wNumbering = (t[0] >= 'a') ? PFN_LCROMAN : PFN_UCROMAN;
    else if (has([](char c) { return c >= 'a' && c <= 'z'; })) para.wNumbering = PFN_LCLETTER;
    else if (has([](char c) { return c >= 'A' && c <= 'Z'; })) para.wNumbering = PFN_UCLETTER;
    else para.wNumbering = PFN_BULLET;
    if (para.wNumbering != PFN_BULLET) {
      const char last = t.back();
      para.wNumberingStyle = last == ')' ? (t.front() == '(' ? PFNS_PARENS : PFNS_PAREN)
                             : last == '.' ? PFNS_PERIOD
                                           : PFNS_PLAIN;
    }
  }

  // The numbering the list table gives list \lsN at the paragraph's level.
  bool applyListTable(TParaFormat2& para) const {
    const auto o = std::find_if(fOverrides.begin(), fOverrides.end(), [&](const rtrListOverride& v) { return v.ls == fLs; });
    if (o == fOverrides.end()) return false;
    const auto l = std::find_if(fLists.begin(), fLists.end(), [&](const rtrList& v) { return v.id == o->listId; });
    if (l == fLists.end() || size_t(fListLevel) >= l->levels.size()) return false;
    const rtrListLevel& level = l->levels[size_t(fListLevel)];
    switch (level.nfc) {
      case -1: return false;
      // wNumbering stays 0, and true keeps the list text from adding a numbering after all.
      case 255: return true;  // a level without a number
      case 1: para.wNumbering = PFN_UCROMAN; break;
      case 2: para.wNumbering = PFN_LCROMAN; break;
      case 3: para.wNumbering = PFN_UCLETTER; break;
      case 4: para.wNumbering = PFN_LCLETTER; break;
      case 23: para.wNumbering = PFN_BULLET; break;
      default: para.wNumbering = PFN_ARABIC; break;
    }
    para.wNumberingStart = uint16_t(std::clamp(level.start, 0, 0xFFFF));
    // The level text: its length, then literal characters around the
    // placeholders (bytes below 10) of the levels' numbers.
    const std::string& t = level.text;
    // The search starts at 1 to pass the length byte, which could look like a placeholder. The set
    // is given with its size because it begins with a zero byte; \10 is octal, so it covers 0 to
    // 8. For the bytes 2, 0, '.' the placeholder is at 1, before is empty and after is ".", which
    // gives the period style.
    const size_t number = t.find_first_of(std::string("\0\1\2\3\4\5\6\7\10", 9), t.empty() ? 0 : 1);
    const std::string before = number == std::string::npos ? "" : t.substr(1, number - 1);
    const std::string after = number == std::string::npos ? "" : t.substr(number + 1);
    para.wNumberingStyle = para.wNumbering == PFN_BULLET           ? PFNS_PAREN
                           : after.find(')') != std::string::npos   ? (before.find('(') != std::string::npos ? PFNS_PARENS
                                                                                                              : PFNS_PAREN)
                           : after.find('.') != std::string::npos   ? PFNS_PERIOD
                                                                    : PFNS_PLAIN;
    return true;
  }

  static bool rtrIsRoman(const std::string& t) {
    return t.find_first_not_of("ivxlcdmIVXLCDM.()") == std::string::npos;
  }

  // Runs once, after the last group was popped. "{\rtf1 a\par b}" gives two paragraphs and no
  // final mark, "{\rtf1 a\par}" one paragraph with its mark, and "{\rtf1}" a single empty
  // paragraph without one.
  void finish(Document& out) {
    commitText();
    // A document that ends with \par has no paragraph after that mark.
    if (!fParagraph.Runs.empty() || !fSawParagraphEnd) {
      fParagraph.Format = fLastPara;
      applyListFallback(fParagraph.Format);
      fDoc.Paragraphs.push_back(std::move(fParagraph));
      fDoc.EndsWithParagraphMark = false;
    }
    out = std::move(fDoc);
  }

  // ---- groups ---------------------------------------------------------------

  void popGroup() {
    rtrState closing = std::move(fStack.back());
    fStack.pop_back();
    if (closing.dest == rdFontTable && !fFontBytes.empty()) {
      fFonts[fFontId].name = fontNameText();
      fFontBytes.clear();
    }
    // \deff usually comes before the font table, when the font it names is not known yet. The
    // default font is therefore applied as the table's groups close, and only where no face has
    // been chosen.
    if (closing.dest == rdFontTable && !fStack.empty() && top().chr.szFaceName[0] == 0) applyFont(top().chr, fDefaultFont);
    if (closing.opensPict) finishPict();
    if (fStack.empty()) {
      // The outermost group has no parent to hand its paragraph properties to, and finish still
      // needs them for an unfinished last paragraph.
      fLastPara = closing.para;
      return;
    }
    if (closing.opensPn) finishPn(top().para);
    if (closing.opensField) fFieldInst.clear();
    // Paragraph properties set inside a group hold for the paragraph the
    // group is in until the paragraph ends.
    if (!closing.opensPn && closing.dest == rdText && top().dest == rdText) top().para = closing.para;
  }

  // After the picture's group was popped: the picture joins the text it
  // stands in.
  void finishPict() {
    // Pictures of a kind other than PNG or JPEG leave fPictKind at -1 and are dropped, as are
    // empty ones and those that do not stand in text.
    if (fPictKind >= 0 && !fPictData.empty() && !fStack.empty() && top().dest == rdText) {
      auto image = std::make_shared<Image>();
      image->Kind = ImageKind(fPictKind);
      image->Data = std::move(fPictData);
      const int64_t sx = fPictScaleX > 0 ? fPictScaleX : 100, sy = fPictScaleY > 0 ? fPictScaleY : 100;
      // The goal size is scaled in percent: 1440 twips at 50 give 720. The product is made in 64
      // bits because the largest goal times the largest scale does not fit in 32.
      image->WidthTwips = rtrClamp(int64_t(fPictGoalW) * sx / 100, 0, rtrMaxTwips);
      image->HeightTwips = rtrClamp(int64_t(fPictGoalH) * sy / 100, 0, rtrMaxTwips);
      // Text read before the picture has to become a run first, or it would end up behind the
      // picture.
      commitText();
      fHaveRunFormat = false;
      Run r;
      r.Text = "\xEF\xBF\xBC";
      r.Format = top().chr;
      r.Link = top().link;
      r.Picture = std::move(image);
      fParagraph.Runs.push_back(std::move(r));
    }
    fPictData.clear();
    fPictKind = -1;
    fHalfByte = -1;
  }

  // Derives the style from the texts around the number: "(" before it gives PFNS_PARENS, else ")"
  // after it PFNS_PAREN, else "." after it PFNS_PERIOD. Must be given the parent's paragraph, as
  // the state of the \pn group itself is gone.
  void finishPn(TParaFormat2& para) {
    if (fPn.numbering == 0) return;
    para.wNumbering = fPn.numbering;
    para.wNumberingStart = fPn.start;
    para.wNumberingTab = uint16_t(std::clamp(fPn.indent, 0, 0xFFFF));
    if (fPn.numbering == PFN_BULLET) {
      para.wNumberingStyle = PFNS_PAREN;
    } else if (!fPn.before.empty() && fPn.before.find('(') != std::string::npos) {
      para.wNumberingStyle = PFNS_PARENS;
    } else if (fPn.after.find(')') != std::string::npos) {
      para.wNumberingStyle = PFNS_PAREN;
    } else if (fPn.after.find('.') != std::string::npos) {
      para.wNumberingStyle = PFNS_PERIOD;
    } else {
      para.wNumberingStyle = PFNS_PLAIN;
    }
  }

  // ---- control words ----------------------------------------------------------

  bool controlWord(std::string& why) {
    ++fPos;  // the backslash
    if (fPos >= fIn.size()) return fail(why, "the document ends inside a control word");
    const char c = fIn[fPos];
    if (fStack.empty()) return fail(why, "text outside the document group");
    const bool letters = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letters) {
      ++fPos;
      return controlSymbol(c, why);
    }
    size_t start = fPos;
    while (fPos < fIn.size() && ((fIn[fPos] >= 'a' && fIn[fPos] <= 'z') || (fIn[fPos] >= 'A' && fIn[fPos] <= 'Z')))
      ++fPos;
    // Cut to 32 letters, which is longer than the names compared with it, so an overlong word
    // matches none of them. fPos has already passed the whole word.
    std::string_view word = fIn.substr(start, std::min<size_t>(fPos - start, 32));
    bool hasParam = false;
    bool negative = false;
    int64_t value = 0;
    if (fPos < fIn.size() && fIn[fPos] == '-' && fPos + 1 < fIn.size() && fIn[fPos + 1] >= '0' &&
        fIn[fPos + 1] <= '9') {
      negative = true;
      ++fPos;
    }
    while (fPos < fIn.size() && fIn[fPos] >= '0' && fIn[fPos] <= '9') {
      hasParam = true;
      // Digits past 32 bits still belong to the word; the value saturates.
      if (value <= int64_t(INT32_MAX) + 1) value = value * 10 + (fIn[fPos] - '0');
      ++fPos;
    }
    if (fPos < fIn.size() && fIn[fPos] == ' ') ++fPos;
    const int32_t param =
        hasParam ? rtrClamp(negative ? -value : value, INT32_MIN, INT32_MAX) : 0;
    // Handled here, ahead of the fallback and destination checks, because the raw bytes may
    // contain braces and backslashes. They must be stepped over in skipped groups too, or they
    // would be parsed as RTF.
    if (word == "bin") {
      if (!hasParam || param < 0) return fail(why, "\\bin without a length");
      // Compared with what is left of the input, as unsigned 64-bit, so that the position cannot
      // move past the end.
      if (uint64_t(param) > fIn.size() - fPos) return fail(why, "\\bin data runs past the end");
      if (top().dest == rdPict) fPictData.append(fIn.substr(fPos, size_t(param)));
      fPos += size_t(param);
      return true;
    }
    if (fSkipChars > 0) {
      --fSkipChars;
      return true;
    }
    word_(word, hasParam, param);
    return true;
  }

  bool controlSymbol(char c, std::string& why) {
    switch (c) {
      case '\\':
      case '{':
      case '}':
        if (fSkipChars > 0) {
          --fSkipChars;
          return true;
        }
        character(uint8_t(c));
        return true;
      case '\'': {
        if (fPos + 2 > fIn.size()) return fail(why, "the document ends inside a \\' escape");
        if (!rtrIsHex(fIn[fPos]) || !rtrIsHex(fIn[fPos + 1])) {
          fPos += 1;
          return true;
        }
        // "\'e9" gives the byte 0xE9. It goes through character like a literal byte, so in text it
        // is decoded later with the charset of its run.
        const uint8_t b = uint8_t(rtrHexValue(fIn[fPos]) * 16 + rtrHexValue(fIn[fPos + 1]));
        fPos += 2;
        if (fSkipChars > 0) {
          --fSkipChars;
          return true;
        }
        character(b);
        return true;
      }
      case '*':
        // Only remembered: the next control word decides. A destination the reader knows is read
        // in spite of the star, any other one is skipped whole.
        fStarPending = true;
        return true;
      case '~':
        unit(u'\u00A0');
        return true;
      case '_':
        unit(u'\u2011');
        return true;
      case '-':
        return true;
      case '\r':
      case '\n':
        // A backslash before a line break means the same as \par.
        if (top().dest == rdText) endParagraph();
        return true;
      case '\t':
        unit(u'\t');
        return true;
      default:
        return true;
    }
  }

  void startDestination(rtrDest d) {
    top().dest = d;
    fStarPending = false;
  }

  // Known destinations are tested before the star, so "{\*\pn" and "{\*\fldinst" are read while an
  // unknown starred word sets rdSkip. What remains goes to the handler of the current destination,
  // and words unknown there are ignored.
  void word_(std::string_view w, bool hasParam, int32_t param) {
    rtrState& s = top();
    const bool star = fStarPending;
    fStarPending = false;
    if (s.dest == rdSkip) return;
    // Destinations.
    if (w == "fonttbl") return startDestination(rdFontTable);
    if (w == "colortbl") {
      fColors.clear();
      fRed = fGreen = fBlue = 0;
      fColorSet = false;
      return startDestination(rdColorTable);
    }
    if (w == "pict") {
      startDestination(rdPict);
      s.opensPict = true;
      fPictKind = -1;
      fPictData.clear();
      fHalfByte = -1;
      fPictGoalW = fPictGoalH = 0;
      fPictScaleX = fPictScaleY = 100;
      return;
    }
    if (w == "shppict") return;  // the picture inside is read as any other
    if (w == "field") {
      // The group of \field encloses both \fldinst and \fldrslt. The instruction is collected in a
      // reader field so that it survives the closing of its own group and can be used by the
      // result.
      s.opensField = true;
      fFieldInst.clear();
      return;
    }
    if (w == "fldinst") return startDestination(rdFieldInst);
    if (w == "fldrslt") {
      // The shown text of a field is ordinary text, with the link added if the instruction is a
      // hyperlink. Both the link and its effect end with this group.
      s.dest = rdText;
      s.link = hyperlinkTarget(fFieldInst);
      if (!s.link.empty()) s.chr.dwEffects |= CFE_LINK;
      return;
    }
    if (w == "pn") {
      startDestination(rdPn);
      s.opensPn = true;
      fPn = rtrPn{};
      return;
    }
    if (w == "listtext") {
      fListText.clear();
      return startDestination(rdListText);
    }
    if (w == "listtable") return startDestination(rdListTable);
    if (w == "listoverridetable") return startDestination(rdListOverride);
    if (w == "leveltext" && s.dest == rdListTable) {
      if (!fLists.empty() && !fLists.back().levels.empty()) fLists.back().levels.back().text.clear();
      return startDestination(rdLevelText);
    }
    if (w == "pntxtb") return startDestination(rdPnTextBefore);
    if (w == "pntxta") return startDestination(rdPnTextAfter);
    if (star || rtrSkippedDestination(w)) {
      if (s.dest == rdPn && !star) {
        pnWord(w, hasParam, param);
        return;
      }
      s.dest = rdSkip;
      return;
    }
    switch (s.dest) {
      case rdFontTable: return fontWord(w, param);
      case rdColorTable:
        if (w == "red") fRed = uint8_t(std::clamp(param, 0, 255)), fColorSet = true;
        else if (w == "green") fGreen = uint8_t(std::clamp(param, 0, 255)), fColorSet = true;
        else if (w == "blue") fBlue = uint8_t(std::clamp(param, 0, 255)), fColorSet = true;
        return;
      case rdPict: return pictWord(w, param);
      case rdListTable: return listWord(w, param);
      case rdListOverride:
        if (w == "listoverride") fOverrides.emplace_back();
        else if (w == "listid" && !fOverrides.empty()) fOverrides.back().listId = param;
        else if (w == "ls" && !fOverrides.empty()) fOverrides.back().ls = param;
        return;
      case rdPn: return pnWord(w, hasParam, param);
      case rdText: return textWord(w, hasParam, param);
      // The destinations that gather text, such as a field's instruction, need only the words that
      // stand for characters.
      default:
        if (w == "u" && hasParam) unicode(param);
        else if (w == "tab") unit(u'\t');
        return;
    }
  }

  // The parameter is a signed 16-bit number, so values above 32767 are written as negative: -10179
  // becomes 55357, or 0xD83D. Values outside 16 bits add nothing, but their fallback is skipped
  // all the same.
  void unicode(int32_t param) {
    int32_t v = param;
    if (v < 0) v += 65536;
    if (v >= 0 && v <= 0xFFFF) unit(char16_t(v));
    fSkipChars = top().uc;
  }

  // The first argument found is the target and later ones are ignored: HYPERLINK "page.htm" \o
  // "tip" gives page.htm. A quote that is not closed runs to the end of the text, and other field
  // kinds give an empty string, which means no link.
  static std::string hyperlinkTarget(const std::string& inst) {
    size_t p = inst.find_first_not_of(" \t\r\n");
    if (p == std::string::npos || inst.compare(p, 9, "HYPERLINK") != 0) return {};
    p += 9;
    std::string target;
    while (p < inst.size()) {
      while (p < inst.size() && inst[p] == ' ') ++p;
      if (p >= inst.size()) break;
      if (inst[p] == '\\') {  // a switch such as \l or \o "tip": skip it and its argument
        p += 2;
        continue;
      }
      if (inst[p] == '"') {
        const size_t end = inst.find('"', p + 1);
        std::string piece = inst.substr(p + 1, end == std::string::npos ? std::string::npos : end - p - 1);
        if (target.empty()) target = piece;
        p = end == std::string::npos ? inst.size() : end + 1;
      } else {
        const size_t end = inst.find(' ', p);
        if (target.empty()) target = inst.substr(p, end == std::string::npos ? std::string::npos : end - p);
        p = end == std::string::npos ? inst.size() : end;
      }
    }
    return target;
  }

  void fontWord(std::string_view w, int32_t param) {
    if (w == "f") {
      // An entry may begin without a semicolon after the one before. Its name has to be stored
      // while fFontId still points to it.
      if (!fFontBytes.empty()) fFonts[fFontId].name = fontNameText();
      fFontBytes.clear();
      fFontId = param;
      (void)fFonts[fFontId];
    } else if (w == "fcharset") {
      fFonts[fFontId].charset = std::clamp(param, 0, 255);
    } else if (w == "fprq") {
      // The low four bits hold the pitch and the high four the family, and each word keeps the
      // other's half: \fmodern\fprq1 gives 0x31 in either order.
      fFonts[fFontId].pitchFamily = uint8_t((fFonts[fFontId].pitchFamily & 0xF0) | (param == 1 ? 1 : param == 2 ? 2 : 0));
    } else {
      static constexpr std::pair<std::string_view, uint8_t> families[] = {
          {"fnil", 0x00}, {"froman", 0x10}, {"fswiss", 0x20}, {"fmodern", 0x30}, {"fscript", 0x40}, {"fdecor", 0x50}};
      for (const auto& [name, bits] : families)
        if (w == name) fFonts[fFontId].pitchFamily = uint8_t((fFonts[fFontId].pitchFamily & 0x0F) | bits);
    }
  }

  void listWord(std::string_view w, int32_t param) {
    if (w == "list") {
      fLists.emplace_back();
    } else if (fLists.empty()) {
      return;
    } else if (w == "listid") {
      // A list's id may follow its levels, so it is written to the list opened last, whether or
      // not that has levels yet.
      fLists.back().id = param;
    } else if (w == "listlevel") {
      // Nine levels at most.
      if (fLists.back().levels.size() < 9) fLists.back().levels.emplace_back();
    } else if (fLists.back().levels.empty()) {
      return;
    } else if (w == "levelnfc" || w == "levelnfcn") {
      fLists.back().levels.back().nfc = std::clamp(param, 0, 255);
    } else if (w == "levelstartat") {
      fLists.back().levels.back().start = param;
    }
  }

  void pictWord(std::string_view w, int32_t param) {
    if (w == "pngblip") fPictKind = ikPng;
    else if (w == "jpegblip") fPictKind = ikJpeg;
    else if (w == "picwgoal") fPictGoalW = std::clamp(param, 0, rtrMaxTwips);
    else if (w == "pichgoal") fPictGoalH = std::clamp(param, 0, rtrMaxTwips);
    else if (w == "picscalex") fPictScaleX = std::clamp(param, 1, 10000);
    else if (w == "picscaley") fPictScaleY = std::clamp(param, 1, 10000);
  }

  void pnWord(std::string_view w, bool hasParam, int32_t param) {
    if (w == "pnlvlblt") fPn.numbering = PFN_BULLET;
    else if (w == "pndec") fPn.numbering = PFN_ARABIC;
    else if (w == "pnlcltr") fPn.numbering = PFN_LCLETTER;
    else if (w == "pnucltr") fPn.numbering = PFN_UCLETTER;
    else if (w == "pnlcrm") fPn.numbering = PFN_LCROMAN;
    else if (w == "pnucrm") fPn.numbering = PFN_UCROMAN;
    else if (w == "pnlvlbody" && fPn.numbering == 0) fPn.numbering = PFN_ARABIC;
    else if (w == "pnstart" && hasParam) fPn.start = uint16_t(std::clamp(param, 0, 0xFFFF));
    else if (w == "pnindent") fPn.indent = std::clamp(param, 0, 0xFFFF);
  }

  // The automatic-colour bits are set through this as well, where "on" means that no explicit
  // colour applies.
  void setEffect(TCharFormat2& chr, uint32_t bit, bool on) {
    if (on) chr.dwEffects |= bit;
    else chr.dwEffects &= ~bit;
  }

  void setUnderline(TCharFormat2& chr, uint8_t kind) {
    chr.bUnderlineType = uint8_t((chr.bUnderlineType & 0xF0) | kind);
    setEffect(chr, CFE_UNDERLINE, kind != CFU_UNDERLINENONE);
  }

  // Index 0 means the automatic colour, and indexes past the table are treated alike, so callers
  // need only one fallback.
  std::optional<COLORREF> colorAt(int32_t index) const {
    if (index <= 0 || size_t(index) >= fColors.size()) return std::nullopt;
    return fColors[size_t(index)];
  }

  // An id that is not in the table changes nothing, and the text keeps its font. The charset comes
  // along with the face because it decides how the run's bytes are decoded.
  void applyFont(TCharFormat2& chr, int32_t id) {
    const auto it = fFonts.find(id);
    if (it == fFonts.end()) return;
    setFaceName(chr, it->second.name);
    chr.bCharSet = uint8_t(it->second.charset);
    chr.bPitchAndFamily = it->second.pitchFamily;
  }

  // Alignment and leader words come before the position they belong to: \tqr\tldot\tx1440 stores a
  // stop at 1440 with alignment 2 and leader 1. Both are then reset so that the next \tx starts
  // plain. Stops beyond MAX_TAB_STOPS are dropped.
  void addTab(TParaFormat2& para, int32_t pos, uint8_t align) {
    rtrState& s = top();
    if (para.cTabCount >= MAX_TAB_STOPS) return;
    para.rgxTabs[para.cTabCount++] = makeTabEntry(std::clamp(pos, 0, rtrMaxTwips), align, s.tabLeader);
    s.tabAlign = 0;
    s.tabLeader = 0;
  }

  void textWord(std::string_view w, bool hasParam, int32_t param) {
    rtrState& s = top();
    TCharFormat2& chr = s.chr;
    TParaFormat2& para = s.para;
    // A toggle without a number switches on and one with 0 switches off: \b and \b0.
    const bool on = !hasParam || param != 0;
    // Text.
    if (w == "par") return endParagraph();
    // A cell's last paragraph ends with \cell and carries the cell-end mark
    // alone; the row's last cell is followed by \row and carries both marks.
    // The marks are the ended paragraph's own: the state keeps \intbl.
    if (w == "cell" || w == "nestcell") {
      endParagraph();
      // endParagraph has just appended this paragraph, so back() exists, and the change does not
      // touch the state the next cell starts from.
      TParaFormat2& ended = fDoc.Paragraphs.back().Format;
      ended.wEffects = uint16_t((ended.wEffects & ~PFE_TABLE) | PFE_TABLECELLEND);
      fEndedByCell = true;
      return;
    }
    if (w == "row" || w == "nestrow") {
      // After a \cell with no text since, the row's last paragraph is already there, and ending
      // another would add an empty one. For "a\cell b\cell\row" the paragraph a has the cell-end
      // mark alone and b has both marks.
      if (!fEndedByCell || !fParagraph.Runs.empty() || !fBytes.empty() || !fUnits.empty()) endParagraph();
      fDoc.Paragraphs.back().Format.wEffects |= PFE_TABLE | PFE_TABLECELLEND;
      fEndedByCell = false;
      return;
    }
    if (w == "u" && hasParam) return unicode(param);
    if (w == "uc") {
      s.uc = std::clamp(param, 0, 16);
      return;
    }
    if (w == "tab") return unit(u'\t');
    if (w == "line") return unit(u'\u2028');
    if (w == "emdash") return unit(u'\u2014');
    if (w == "endash") return unit(u'\u2013');
    if (w == "bullet") return unit(u'\u2022');
    if (w == "lquote") return unit(u'\u2018');
    if (w == "rquote") return unit(u'\u2019');
    if (w == "ldblquote") return unit(u'\u201C');
    if (w == "rdblquote") return unit(u'\u201D');
    if (w == "emspace") return unit(u'\u2003');
    if (w == "enspace") return unit(u'\u2002');
    // Document.
    if (w == "deff") {
      // Applied when the font table closes and at each \plain, not here, as the table has usually
      // not been read yet.
      fDefaultFont = param;
      return;
    }
    if (w == "ansicpg") return;
    // Character properties.
    if (w == "plain") {
      chr = plainCharFormat();
      applyFont(chr, fDefaultFont);
      return;
    }
    if (w == "f") return applyFont(chr, param);
    if (w == "fs") {
      // The parameter counts half points of 10 twips each, so \fs24 gives 240. The limit of 3276
      // keeps the height at 32760 or less.
      chr.yHeight = std::clamp(param, 2, 3276) * 10;
      return;
    }
    if (w == "b") {
      setEffect(chr, CFE_BOLD, on);
      // Weight and bold effect are two views of one attribute and have to change together.
      chr.wWeight = on ? 700 : 400;
      return;
    }
    if (w == "i") return setEffect(chr, CFE_ITALIC, on);
    if (w == "strike") return setEffect(chr, CFE_STRIKEOUT, on);
    if (w == "v") return setEffect(chr, CFE_HIDDEN, on);
    if (w == "protect") return setEffect(chr, CFE_PROTECTED, on);
    if (w == "disabled") return setEffect(chr, CFE_DISABLED, on);
    if (w == "sub") {
      // Subscript and superscript exclude each other, so setting one clears the other first.
      setEffect(chr, CFE_SUPERSCRIPT, false);
      return setEffect(chr, CFE_SUBSCRIPT, on);
    }
    if (w == "super") {
      setEffect(chr, CFE_SUBSCRIPT, false);
      return setEffect(chr, CFE_SUPERSCRIPT, on);
    }
    if (w == "nosupersub") {
      setEffect(chr, CFE_SUBSCRIPT, false);
      return setEffect(chr, CFE_SUPERSCRIPT, false);
    }
    if (w == "up") {
      chr.yOffset = std::clamp(param, 0, 3276) * 10;
      return;
    }
    if (w == "dn") {
      chr.yOffset = -std::clamp(param, 0, 3276) * 10;
      return;
    }
    if (w == "ul") return setUnderline(chr, on ? CFU_UNDERLINE : CFU_UNDERLINENONE);
    if (w == "ulnone") return setUnderline(chr, CFU_UNDERLINENONE);
    static constexpr std::pair<std::string_view, uint8_t> underlines[] = {
        {"ulw", CFU_UNDERLINEWORD},          {"uldb", CFU_UNDERLINEDOUBLE},   {"uld", CFU_UNDERLINEDOTTED},
        {"uldash", CFU_UNDERLINEDASH},       {"uldashd", CFU_UNDERLINEDASHDOT}, {"uldashdd", CFU_UNDERLINEDASHDOTDOT},
        {"ulwave", CFU_UNDERLINEWAVE},       {"ulth", CFU_UNDERLINETHICK}};
    for (const auto& [name, kind] : underlines)
      if (w == name) return setUnderline(chr, on ? kind : CFU_UNDERLINENONE);
    if (w == "ulc") {
      uint8_t index = 0;
      // Underline colours are stored as an index into the 16-colour palette. Pure red is entry 5
      // and puts 0x50 into the high bits; a colour that is not in the palette, or no colour,
      // becomes index 0.
      if (const auto color = colorAt(param))
        for (uint8_t i = 0; i < 16; ++i)
          if (rtrUnderlinePalette[i] == *color) index = i;
      chr.bUnderlineType = uint8_t((chr.bUnderlineType & 0x0F) | (index << 4));
      return;
    }
    if (w == "cf") {
      if (const auto color = colorAt(param)) {
        chr.crTextColor = *color;
        setEffect(chr, CFE_AUTOCOLOR, false);
      } else {
        chr.crTextColor = 0;
        setEffect(chr, CFE_AUTOCOLOR, true);
      }
      return;
    }
    if (w == "highlight" || w == "cb" || w == "chcbpat") {
      if (const auto color = colorAt(param)) {
        chr.crBackColor = *color;
        setEffect(chr, CFE_AUTOBACKCOLOR, false);
      } else {
        chr.crBackColor = 0;
        setEffect(chr, CFE_AUTOBACKCOLOR, true);
      }
      return;
    }
    if (w == "revauth") {
      chr.bRevAuthor = uint8_t(std::clamp(param, 0, 255));
      return;
    }
    // Paragraph properties.
    if (w == "pard") {
      // Numbering, tab stops and table marks go with the rest, and so does the list membership
      // that is kept outside the paragraph record. Character properties are not touched.
      para = plainParaFormat();
      fListParagraph = false;
      fListLevel = 0;
      s.tabAlign = s.tabLeader = 0;
      return;
    }
    if (w == "ql") {
      para.wAlignment = PFA_LEFT;
      return;
    }
    if (w == "qr") {
      para.wAlignment = PFA_RIGHT;
      return;
    }
    if (w == "qc") {
      para.wAlignment = PFA_CENTER;
      return;
    }
    if (w == "qj") {
      para.wAlignment = PFA_JUSTIFY;
      return;
    }
    // \li is where the lines after the first start, \fi the first line's
    // distance from it: the record holds the first line's start and the
    // others' offset from it.
    if (w == "li") {
      // Each of the two words first recovers the other's value from the record, so their order
      // does not matter. \li720 then \fi-360 gives a start of 720, then 360 with an offset of 360;
      // the reverse gives -360 with an offset of 360, then a start of 360.
      const int32_t fi = -para.dxOffset;
      const int32_t li = std::clamp(param, -rtrMaxTwips, rtrMaxTwips);
      para.dxStartIndent = li + fi;
      return;
    }
    if (w == "fi") {
      const int32_t li = para.dxStartIndent + para.dxOffset;
      const int32_t fi = std::clamp(param, -rtrMaxTwips, rtrMaxTwips);
      para.dxStartIndent = li + fi;
      para.dxOffset = -fi;
      return;
    }
    if (w == "ri") {
      para.dxRightIndent = std::clamp(param, -rtrMaxTwips, rtrMaxTwips);
      return;
    }
    if (w == "sb") {
      para.dySpaceBefore = std::clamp(param, 0, rtrMaxTwips);
      return;
    }
    if (w == "sa") {
      para.dySpaceAfter = std::clamp(param, 0, rtrMaxTwips);
      return;
    }
    if (w == "sl") {
      fLineSpacing = std::clamp(param, -rtrMaxTwips, rtrMaxTwips);
      // What \sl means depends on \slmult, and either may come first, so both values are
      // remembered and each word works out the rule again.
      applyLineSpacing(para, fLineSpacing, fLineMultiple);
      return;
    }
    if (w == "slmult") {
      fLineMultiple = param != 0;
      applyLineSpacing(para, fLineSpacing, fLineMultiple);
      return;
    }
    if (w == "tqc") {
      s.tabAlign = 1;
      return;
    }
    if (w == "tqr") {
      s.tabAlign = 2;
      return;
    }
    if (w == "tqdec") {
      s.tabAlign = 3;
      return;
    }
    static constexpr std::pair<std::string_view, uint8_t> leaders[] = {
        {"tldot", 1}, {"tlhyph", 2}, {"tlul", 3}, {"tlth", 4}, {"tleq", 5}};
    for (const auto& [name, leader] : leaders)
      if (w == name) {
        s.tabLeader = leader;
        return;
      }
    if (w == "tx") return addTab(para, param, s.tabAlign);
    if (w == "tb") return addTab(para, param, 4);
    if (w == "rtlpar") {
      para.wEffects |= PFE_RTLPARA;
      return;
    }
    if (w == "ltrpar") {
      para.wEffects &= uint16_t(~PFE_RTLPARA);
      return;
    }
    if (w == "intbl") {
      para.wEffects |= PFE_TABLE;
      return;
    }
    if (w == "outlinelevel") {
      // Levels 0 to 8 are stored as -2 to -10, which leaves -1 for text without a level.
      para.sStyle = int16_t(-std::clamp(param, 0, 8) - 2);
      return;
    }
    if (w == "ilvl") {
      fListLevel = std::clamp(param, 0, 8);
      return;
    }
    if (w == "ls") {
      // \ls0 takes the paragraph out of its list. The number is only looked up when the paragraph
      // ends.
      fListParagraph = param > 0;
      fLs = param;
      return;
    }
  }

  static void applyLineSpacing(TParaFormat2& para, int32_t sl, bool multiple) {
    para.dyLineSpacing = 0;
    if (sl == 0) {
      para.bLineSpacingRule = LSR_SINGLE;
    } else if (multiple) {
      // 240 per line here; the record counts 20 per line.
      const int32_t twentieths = std::abs(sl) / 12;
      if (twentieths == 20) para.bLineSpacingRule = LSR_SINGLE;
      else if (twentieths == 30) para.bLineSpacingRule = LSR_ONEANDHALF;
      else if (twentieths == 40) para.bLineSpacingRule = LSR_DOUBLE;
      else {
        para.bLineSpacingRule = LSR_MULTIPLE;
        para.dyLineSpacing = twentieths;
      }
    } else if (sl > 0) {
      para.bLineSpacingRule = LSR_ATLEAST;
      para.dyLineSpacing = sl;
    } else {
      // A negative distance asks for exactly that height, while a positive one is a minimum that
      // taller text may exceed. The record holds the size without the sign.
      para.bLineSpacingRule = LSR_EXACTLY;
      para.dyLineSpacing = -sl;
    }
  }

  // A view of the caller's bytes, which must stay alive while run works.
  std::string_view fIn;
  size_t fPos = 0;
  std::vector<rtrState> fStack;
  bool fStarPending = false;
  int32_t fSkipChars = 0;

  std::map<int32_t, rtrFont> fFonts;
  int32_t fFontId = 0;
  // The name of the font being read, as bytes in its code page, until it is stored under fFontId.
  std::string fFontBytes;
  int32_t fDefaultFont = 0;

  std::vector<std::optional<COLORREF>> fColors;
  uint8_t fRed = 0, fGreen = 0, fBlue = 0;
  bool fColorSet = false;

  // An ImageKind, or -1 while no supported picture type has been named.
  int fPictKind = -1;
  std::string fPictData;
  int fHalfByte = -1;
  int32_t fPictGoalW = 0, fPictGoalH = 0, fPictScaleX = 100, fPictScaleY = 100;

  std::string fFieldInst;
  rtrPn fPn;
  std::string fListText;
  // List membership belongs to the reader and not to the group state, so it holds after the group
  // that set it closes, until \pard or another \ls.
  bool fListParagraph = false;
  int32_t fLs = 0;
  int32_t fListLevel = 0;
  std::vector<rtrList> fLists;
  std::vector<rtrListOverride> fOverrides;
  int32_t fLineSpacing = 0;
  bool fLineMultiple = false;

  // Text waiting to become a run: code-page bytes, then UTF-16 units.
  std::string fBytes;
  // Holds text older than what is in fBytes. Anything that adds here must call flushBytes first to
  // keep that order.
  std::u16string fUnits;
  // The format of the text now pending, which may differ from that of the current group until
  // beginText compares them.
  TCharFormat2 fRunFormat;
  std::string fRunLink;
  bool fHaveRunFormat = false;

  Paragraph fParagraph;
  TParaFormat2 fLastPara = plainParaFormat();
  // Lets finish tell an empty rest after a final \par, which is no paragraph, from a document
  // without any paragraph end, which still needs one.
  bool fSawParagraphEnd = false;
  // The last paragraph ended with \cell (a \row then marks it).
  bool fEndedByCell = false;
  Document fDoc;
};

}  // namespace

// The result is built in a local document, so Out is replaced only on success and keeps its
// content on failure. Running out of memory is reported like malformed input and does not reach
// the caller as an exception.
bool readRtf(std::string_view Bytes, Document& Out, std::string* Why) {
  std::string why;
  try {
    rtrReader reader(Bytes);
    Document doc;
    if (!reader.run(doc, why)) {
      if (Why) *Why = why;
      return false;
    }
    if (doc.Paragraphs.empty()) doc.Paragraphs.emplace_back().Format = plainParaFormat();
    Out = std::move(doc);
    return true;
  } catch (const std::bad_alloc&) {
    if (Why) *Why = "out of memory";
    return false;
  }
}

}  // namespace varnexa::rtf
