// The memo editor: its format store, caret moves, keyboard, mouse and
// clipboard editing, and the layout and drawing of formatted text.

#include "vect/text_control.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "bitmap/bitmap.h"
#include "bitmap/canvas.h"
#include "foundation/clipboard_routines.h"
#include "foundation/pack_startup.h"
#include "foundation/prompts.h"
#include "foundation/vxsettings.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/clipboard.h"
#include "platform/gui/gdi.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/rtl_math.h"
#include "platform/widgets/application.h"
#include "platform/widgets/caret.h"
#include "vect/vect_charinfo_p.h"

namespace varnexa {

namespace {

constexpr char16_t kTcLineFeed = 10;
constexpr char16_t kTcCarriageReturn = 13;
constexpr TShortCut kTcShift = 0x2000, kTcCtrl = 0x4000, kTcAlt = 0x8000;

// Blanks end words: every code below 33.
bool tcIsBlank(char16_t c) noexcept { return c < 33; }

bool tcSameFormat(const TVXCharInfo& a, const TVXCharInfo& b) noexcept {
  return a.name == b.name && a.height == b.height && a.style == b.style && a.color == b.color &&
         a.brushColor == b.brushColor && a.brushStyle == b.brushStyle && a.align == b.align;
}

int32_t tcTrunc(double v) noexcept {
  if (!std::isfinite(v)) return 0;
  return int32_t(std::clamp(std::trunc(v), -1e9, 1e9));
}

int32_t tcRound(double v) noexcept {
  if (!std::isfinite(v)) return 0;
  return int32_t(Round(std::clamp(v, -1e9, 1e9)));
}

bool tcHighSurrogate(char16_t c) noexcept { return c >= 0xD800 && c <= 0xDBFF; }
bool tcLowSurrogate(char16_t c) noexcept { return c >= 0xDC00 && c <= 0xDFFF; }

// What character Index shows: a surrogate pair as one glyph on its first
// half (the second half shows nothing), a line feed as nothing.
std::string tcGlyphAt(const std::u16string& Text, int32_t Index) {
  const size_t i = size_t(Index);
  const char16_t c = Text[i];
  if (c == kTcLineFeed) return std::string();
  if (tcHighSurrogate(c) && i + 1 < Text.size() && tcLowSurrogate(Text[i + 1]))
    return Utf16ToUtf8(std::u16string_view(Text.data() + i, 2));
  if (tcLowSurrogate(c) && i > 0 && tcHighSurrogate(Text[i - 1])) return std::string();
  return Utf16ToUtf8(std::u16string_view(&c, 1));
}

TShortCut tcShortCutOf(uint16_t Key, TShiftState Shift) noexcept {
  TShortCut sc = TShortCut(Key & 0xFF);
  if (Shift.Contains(ssShift)) sc |= kTcShift;
  if (Shift.Contains(ssCtrl)) sc |= kTcCtrl;
  if (Shift.Contains(ssAlt)) sc |= kTcAlt;
  return sc;
}

void tcPutU16(std::vector<uint8_t>& Out, char16_t c) {
  Out.push_back(uint8_t(c & 0xFF));
  Out.push_back(uint8_t(c >> 8));
}

char16_t tcGetU16(const std::vector<uint8_t>& In, size_t Index) noexcept {
  return char16_t(In[2 * Index] | (In[2 * Index + 1] << 8));
}

// The clipboard stays open for one operation.
struct TcClipboardCloser {
  ~TcClipboardCloser() { Clipboard()->Close(); }
};

}  // namespace

uint32_t VXTextMemoClipboardFormat() {
  static const uint32_t id = RegisterClipboardFormat("VARNEXA TEXTMEMO");
  return id;
}

struct TVXTextControl::Measure {
  int32_t width = 0, height = 0, leading = 0, descent = 0;
};

// A character laid out at zoom 1, drawn scaled after the layout.
struct TVXTextControl::Placed {
  int32_t x = 0, y = 0, index = 0, gapFrom = 0;
};

TVXTextControl::TVXTextControl(TComponent* AOwner)
    : TCustomControl(AOwner),
      fInserting(std::make_unique<TVXCharInfo>()),
      fDefaultFont(std::make_unique<TFont>()),
      fDefaultFontBrush(std::make_unique<TBrush>()),
      fBorderPen(std::make_unique<TPen>()),
      fBrush(std::make_unique<TBrush>()),
      fBackBuffer(std::make_unique<TBitmap>()) {
  fBackBuffer->SetPixelFormat(pf24bit);
  if (AOwner) SetCursor(crIBeam);
  *fInserting = defaultCharInfo();
  resizeCaches();
}

TVXTextControl::~TVXTextControl() {
  // The window goes while the control is whole: losing it may still reach
  // the caret handling here.
  releaseWindow();
}

// ---- the stores

const std::u16string& TVXTextControl::textRef() const noexcept {
  static const std::u16string none;
  return fText ? *fText : none;
}

std::string TVXTextControl::Text() const { return fText ? Utf16ToUtf8(*fText) : std::string(); }

void TVXTextControl::SetText(const std::string& Value) {
  fText = Utf8ToUtf16(Value);
  fInStep = false;
}

void TVXTextControl::SetTextWideString(std::optional<std::u16string> Value) {
  fText = std::move(Value);
  fInStep = false;
}

std::optional<std::u16string> TVXTextControl::TakeTextWideString() noexcept {
  std::optional<std::u16string> out = std::move(fText);
  fText.reset();
  fInStep = false;
  return out;
}

void TVXTextControl::SetTextFormat(std::optional<std::vector<TVXCharInfo>> Value) {
  fFormats = std::move(Value);
  fInStep = false;
}

std::optional<std::vector<TVXCharInfo>> TVXTextControl::TakeTextFormat() noexcept {
  std::optional<std::vector<TVXCharInfo>> out = std::move(fFormats);
  fFormats.reset();
  fInStep = false;
  return out;
}

void TVXTextControl::SetTextFormatRef(std::optional<std::vector<int32_t>> Value) {
  fFormatRef = std::move(Value);
  fInStep = false;
}

std::optional<std::vector<int32_t>> TVXTextControl::TakeTextFormatRef() noexcept {
  std::optional<std::vector<int32_t>> out = std::move(fFormatRef);
  fFormatRef.reset();
  fInStep = false;
  return out;
}

void TVXTextControl::SetZoom(double Value) noexcept {
  if (std::isfinite(Value) && Value > 0) fZoom = Value;
}

void TVXTextControl::SetIsFontLocked(bool Value) {
  fIsFontLocked = Value;
  Update();
}

int32_t TVXTextControl::CharLeft(int32_t Index) const noexcept {
  return Index >= 0 && size_t(Index) < fCharLeft.size() ? fCharLeft[size_t(Index)] : 0;
}

int32_t TVXTextControl::CharLineTop(int32_t Index) const noexcept {
  return Index >= 0 && size_t(Index) < fCharTop.size() ? fCharTop[size_t(Index)] : 0;
}

TVXCharInfo TVXTextControl::defaultCharInfo() const {
  TVXCharInfo f;
  f.name = fDefaultFont->Name();
  f.height = fDefaultFont->Height();
  f.style = fDefaultFont->Style();
  f.color = fDefaultFont->Color();
  f.brushColor = fDefaultFontBrush->Color();
  f.brushStyle = fDefaultFontBrush->Style();
  f.align = fDefaultAlign;
  return f;
}

void TVXTextControl::reserveText(size_t Chars) {
  // Both buffers grow in steps of 256 bytes.
  auto stepped = [](size_t bytes, size_t unit) { return ((bytes / 256) + 1) * 256 / unit; };
  if (fText && fText->capacity() < Chars) fText->reserve(stepped(Chars * sizeof(char16_t), sizeof(char16_t)));
  if (fFormatRef && fFormatRef->capacity() < Chars)
    fFormatRef->reserve(stepped(Chars * sizeof(int32_t), sizeof(int32_t)));
}

void TVXTextControl::resizeCaches() {
  const size_t n = size_t(fLength) + 1;
  fCharHeight.assign(n, 0);
  fCharWidth.assign(n, 0);
  fCharLeading.assign(n, 0);
  fCharDescent.assign(n, 0);
  fCharLeft.assign(n, 0);
  fCharTop.assign(n, 0);
}

void TVXTextControl::Init() {
  fSelStart = fSelStop = 0;
  fInsertPos = 0;
  if (fText) {
    // The text ends at its first zero.
    if (const size_t z = fText->find(u'\0'); z != std::u16string::npos) fText->resize(z);
    fLength = int32_t(std::min<size_t>(fText->size(), INT32_MAX - 1));
    fText->resize(size_t(fLength));
  } else {
    fLength = 0;
  }
  const size_t n = size_t(fLength) + 1;
  if (!fFormatRef) fFormatRef.emplace(n, 0);
  fFormatRef->resize(n, 0);
  TVXCharInfo def = defaultCharInfo();
  if (!fFormats) {
    fFormats.emplace();
    if (fLength > 0) {
      def.refcount = fLength;
      fFormats->push_back(def);
      def.refcount = 0;
    }
  }
  // Indices that name no format (a damaged store) use the first one.
  if (fLength > 0 && fFormats->empty()) fFormats->push_back(def);
  for (int32_t i = 0; i < fLength; ++i) {
    int32_t& ref = (*fFormatRef)[size_t(i)];
    if (ref < 0 || size_t(ref) >= fFormats->size()) {
      ref = 0;
      ++(*fFormats)[0].refcount;
    }
  }
  (*fFormatRef)[size_t(fLength)] = 0;
  reserveText(n);
  resizeCaches();
  *fInserting = def;
  fInStep = true;
}

void TVXTextControl::Update() {
  invalidateFrom(0);
  Invalidate();
  if (!fPainting) TCustomControl::Update();
}

void TVXTextControl::invalidateFrom(int32_t Pos) noexcept {
  for (size_t i = size_t(std::max(Pos, 0)); i < fCharHeight.size(); ++i) {
    fCharHeight[i] = 0;
    fCharWidth[i] = 0;
  }
}

const TVXCharInfo& TVXTextControl::formatOf(int32_t Index) const {
  if (fFormats && fFormatRef && Index >= 0 && size_t(Index) < fFormatRef->size()) {
    const int32_t ref = (*fFormatRef)[size_t(Index)];
    if (ref >= 0 && size_t(ref) < fFormats->size()) return (*fFormats)[size_t(ref)];
  }
  return *fInserting;
}

void TVXTextControl::assignFormat(int32_t Index, const TVXCharInfo& Format) {
  if (!fFormats) fFormats.emplace();
  size_t at = 0;
  while (at < fFormats->size() && !tcSameFormat((*fFormats)[at], Format)) ++at;
  if (at == fFormats->size()) {
    fFormats->push_back(Format);
    fFormats->back().refcount = 0;
  }
  (*fFormatRef)[size_t(Index)] = int32_t(at);
  ++(*fFormats)[at].refcount;
}

void TVXTextControl::inheritFormatAtCaret() {
  if (fLength == 0) return;
  const TVXCharInfo f = formatOf(std::clamp(fInsertPos - 1, 0, fLength - 1));
  *fInserting = f;
  fInserting->refcount = 0;
}

void TVXTextControl::AddChar(char16_t Key) {
  if (!fInStep) Init();
  if (fMaxLength > 0 && fLength >= fMaxLength) {
    MessageBeep(MB_ICONASTERISK);
    return;
  }
  if (fLength >= INT32_MAX - 2) return;
  if (!fText) fText.emplace();
  reserveText(size_t(fLength) + 2);
  const size_t at = size_t(fInsertPos);
  fText->insert(at, 1, Key);
  fFormatRef->insert(fFormatRef->begin() + std::ptrdiff_t(at), 0);
  assignFormat(fInsertPos, *fInserting);
  fCharHeight.insert(fCharHeight.begin() + std::ptrdiff_t(at), 0);
  fCharWidth.insert(fCharWidth.begin() + std::ptrdiff_t(at), 0);
  fCharLeading.insert(fCharLeading.begin() + std::ptrdiff_t(at), 0);
  fCharDescent.insert(fCharDescent.begin() + std::ptrdiff_t(at), 0);
  fCharLeft.insert(fCharLeft.begin() + std::ptrdiff_t(at), 0);
  fCharTop.insert(fCharTop.begin() + std::ptrdiff_t(at), 0);
  invalidateFrom(fInsertPos);
  ++fInsertPos;
  ++fLength;
}

void TVXTextControl::deleteAt(int32_t Pos) {
  if (!fFormats || Pos < 0 || Pos >= fLength) return;
  const size_t at = size_t(Pos);
  const int32_t ref = (*fFormatRef)[at];
  if (ref >= 0 && size_t(ref) < fFormats->size() && (*fFormats)[size_t(ref)].refcount > 0)
    --(*fFormats)[size_t(ref)].refcount;
  fText->erase(at, 1);
  fFormatRef->erase(fFormatRef->begin() + std::ptrdiff_t(at));
  fCharHeight.erase(fCharHeight.begin() + std::ptrdiff_t(at));
  fCharWidth.erase(fCharWidth.begin() + std::ptrdiff_t(at));
  fCharLeading.erase(fCharLeading.begin() + std::ptrdiff_t(at));
  fCharDescent.erase(fCharDescent.begin() + std::ptrdiff_t(at));
  fCharLeft.erase(fCharLeft.begin() + std::ptrdiff_t(at));
  fCharTop.erase(fCharTop.begin() + std::ptrdiff_t(at));
  --fLength;
  invalidateFrom(Pos);
}

void TVXTextControl::deleteSelection() {
  if (!hasSelection()) return;
  const int32_t stop = std::min(fSelStop, fLength);
  for (int32_t i = stop - 1; i >= fSelStart; --i) deleteAt(i);
  fInsertPos = std::min(fSelStart, fLength);
  clearSelection();
}

template <class Change>
void TVXTextControl::changeSelectedFormats(Change&& ChangeFormat) {
  if (!fInStep) Init();
  if (hasSelection()) {
    const int32_t stop = std::min(fSelStop, fLength);
    for (int32_t i = fSelStart; i < stop; ++i) {
      TVXCharInfo f = formatOf(i);
      ChangeFormat(f);
      assignFormat(i, f);
    }
    invalidateFrom(fSelStart);
  }
  ChangeFormat(*fInserting);
}

void TVXTextControl::InsertAlign(TVXAlignment Align) {
  if (!fInStep) Init();
  int32_t s = std::clamp(fInsertPos, 0, fLength);
  const std::u16string& t = textRef();
  while (s > 0 && t[size_t(s - 1)] != kTcLineFeed) --s;
  for (int32_t i = s; i < fLength && t[size_t(i)] != kTcLineFeed; ++i) {
    TVXCharInfo f = formatOf(i);
    f.align = Align;
    assignFormat(i, f);
  }
  fInserting->align = Align;
}

void TVXTextControl::SetXFont(TFont* Font) {
  if (!Font) return;
  changeSelectedFormats([Font](TVXCharInfo& f) {
    f.name = Font->Name();
    f.height = Font->Height();
    f.style = Font->Style();
    f.color = Font->Color();
  });
}

void TVXTextControl::SetXBackColor(TColor Color) {
  changeSelectedFormats([Color](TVXCharInfo& f) { f.brushColor = Color; });
}

void TVXTextControl::stepHeight(bool Larger) {
  changeSelectedFormats([Larger](TVXCharInfo& f) {
    // Negative heights count the other way; a height never becomes 0.
    int32_t h = f.height;
    if (h < 0) h += Larger ? -1 : 1;
    else if (h > 0) h += Larger ? 1 : -1;
    f.height = h == 0 ? 1 : h;
  });
}

void TVXTextControl::toggleStyle(TFontStyle Style) {
  if (!fInStep) Init();
  auto flipped = [Style](TFontStyles s) {
    if (s.Contains(Style)) s.Exclude(Style);
    else s.Include(Style);
    return s;
  };
  if (hasSelection() && fSelStart < fLength) {
    const TFontStyles style = flipped(formatOf(fSelStart).style);
    const int32_t stop = std::min(fSelStop, fLength);
    for (int32_t i = fSelStart; i < stop; ++i) {
      TVXCharInfo f = formatOf(i);
      f.style = style;
      assignFormat(i, f);
    }
    invalidateFrom(fSelStart);
  } else {
    fInserting->style = flipped(fInserting->style);
  }
}

void TVXTextControl::RemoveUnreferenced() {
  if (!fFormats) return;
  std::vector<bool> used(fFormats->size(), false);
  if (fFormatRef)
    for (size_t i = 0; i < size_t(fLength) && i < fFormatRef->size(); ++i) {
      const int32_t ref = (*fFormatRef)[i];
      if (ref >= 0 && size_t(ref) < used.size()) used[size_t(ref)] = true;
    }
  for (size_t k = fFormats->size(); k-- > 0;) {
    // A count at 0 that a character still names (a damaged store) keeps it.
    if ((*fFormats)[k].refcount > 0 || used[k]) continue;
    fFormats->erase(fFormats->begin() + std::ptrdiff_t(k));
    if (fFormatRef)
      for (int32_t& ref : *fFormatRef)
        if (ref > int32_t(k)) --ref;
  }
}

// ---- caret moves

bool TVXTextControl::moveLeft() {
  if (fInsertPos <= 0) return false;
  --fInsertPos;
  return true;
}

bool TVXTextControl::moveRight() {
  if (fInsertPos >= fLength) return false;
  ++fInsertPos;
  return true;
}

void TVXTextControl::wordLeft() {
  const std::u16string& t = textRef();
  int32_t p = fInsertPos - 1;
  while (p > 0 && tcIsBlank(t[size_t(p)])) --p;
  while (p > 0 && !tcIsBlank(t[size_t(p)])) --p;
  if (p >= 0 && p < fLength && tcIsBlank(t[size_t(p)])) ++p;
  fInsertPos = std::clamp(p, 0, fLength);
}

void TVXTextControl::wordRight() {
  const std::u16string& t = textRef();
  int32_t p = fInsertPos + 1;
  while (p < fLength && tcIsBlank(t[size_t(p)])) ++p;
  while (p < fLength && !tcIsBlank(t[size_t(p)])) ++p;
  fInsertPos = std::clamp(p, 0, fLength);
}

void TVXTextControl::lineHome() {
  int32_t p = fInsertPos;
  while (p > 0 && fCharTop[size_t(p)] >= fCaretY) --p;
  // p stops on the line above (or at 0 on the first line).
  if (fCharTop[size_t(p)] < fCaretY) ++p;
  fInsertPos = std::clamp(p, 0, fLength);
}

void TVXTextControl::lineEnd() {
  int32_t p = fInsertPos;
  while (p < fLength && fCharTop[size_t(p)] == fCaretY) ++p;
  if (p < fLength) --p;
  fInsertPos = std::clamp(p, 0, fLength);
}

void TVXTextControl::lineUp() {
  const auto& top = fCharTop;
  const auto& left = fCharLeft;
  int32_t i = fInsertPos;
  while (i > 0 && top[size_t(i)] >= fCaretY) --i;
  if (top[size_t(fInsertPos)] == top[size_t(i)]) return;
  int32_t p = i;
  while (p > 0 && fCaretX < left[size_t(p)]) --p;
  if (p + 1 <= fLength && top[size_t(p + 1)] == top[size_t(p)] &&
      std::abs(left[size_t(p + 1)] - fCaretX) < std::abs(left[size_t(p)] - fCaretX))
    ++p;
  if (top[size_t(p)] != top[size_t(i)]) p = i;
  fInsertPos = p;
}

void TVXTextControl::lineDown() {
  const auto& top = fCharTop;
  const auto& left = fCharLeft;
  int32_t i = fInsertPos;
  while (i < fLength && top[size_t(i)] == fCaretY) ++i;
  if (top[size_t(fInsertPos)] == top[size_t(i)]) return;
  int32_t p = i;
  while (p < fLength && left[size_t(p)] < fCaretX) ++p;
  if (p > 0 && top[size_t(p - 1)] == top[size_t(p)] &&
      std::abs(left[size_t(p - 1)] - fCaretX) < std::abs(left[size_t(p)] - fCaretX))
    --p;
  if (top[size_t(p)] != top[size_t(i)]) p = i;
  fInsertPos = p;
}

void TVXTextControl::caretFromPoint(int32_t X, int32_t Y) {
  int32_t p = 0;
  while (p < fLength && Y > fCharTop[size_t(p)]) ++p;
  if (!(p == fLength && Y > fCharTop[size_t(p)])) --p;
  while (p >= 0 && X < fCharLeft[size_t(p)] - 1) --p;
  fInsertPos = std::clamp(p, 0, fLength);
  inheritFormatAtCaret();
}

void TVXTextControl::extendSelection(int32_t OldPos, TShiftState Shift) {
  const int32_t p = fInsertPos;
  if (!Shift.Contains(ssShift)) {
    clearSelection();
  } else if (fSelStop == 0) {
    fSelStart = OldPos;
    fSelStop = p;
  } else if (OldPos < p) {
    if (fSelStop < p) fSelStop = p;
    else fSelStart = p;
  } else {
    if (p < fSelStart) fSelStart = p;
    else fSelStop = p;
  }
  if (fSelStop < fSelStart) std::swap(fSelStart, fSelStop);
}

void TVXTextControl::repaint() { Update(); }

// ---- keyboard

void TVXTextControl::KeyDown(uint16_t& Key, TShiftState Shift) {
  if (!fInStep) Init();
  const int32_t old = fInsertPos;
  const bool ctrl = Shift.Contains(ssCtrl);
  bool navigation = true;
  switch (Key) {
    case VK_LEFT:
      if (ctrl) wordLeft();
      else moveLeft();
      break;
    case VK_RIGHT:
      if (ctrl) wordRight();
      else moveRight();
      break;
    case VK_UP: lineUp(); break;
    case VK_DOWN: lineDown(); break;
    case VK_HOME:
      if (ctrl) fInsertPos = 0;
      else lineHome();
      break;
    case VK_END:
      if (ctrl) fInsertPos = fLength;
      else lineEnd();
      break;
    default: navigation = false; break;
  }
  if (navigation) {
    if (fInsertPos != old) {
      inheritFormatAtCaret();
      extendSelection(old, Shift);
      repaint();
    }
  } else {
    switch (Key) {
      case VK_BACK:
        if (hasSelection()) deleteSelection();
        else if (moveLeft()) deleteAt(fInsertPos);
        repaint();
        break;
      case VK_DELETE:
        if (hasSelection()) deleteSelection();
        else deleteAt(fInsertPos);
        repaint();
        break;
      case VK_RETURN:
        AddChar(kTcLineFeed);
        repaint();
        break;
      case VK_INSERT: fInsertMode = !fInsertMode; break;
      case VK_F1:
      case VK_F1 + 1:
        if (Shift.Contains(ssShift)) {
          stepHeight(Key != VK_F1);
          repaint();
        }
        break;
      default: break;
    }
  }

  const TShortCut sc = tcShortCutOf(Key, Shift);
  const TVXMemoShortCuts& keys = VXGetGlobalSettings()->MemoShortCuts;
  size_t command = keys.size();
  if (Key != 0)
    for (size_t i = 0; i < keys.size(); ++i)
      if (keys[i] != 0 && keys[i] == sc) {
        command = i;
        break;
      }
  switch (command) {
    case vxsLEFTALIGN: InsertAlign(vxjLeft); repaint(); break;
    case vxsCENTERALIGN: InsertAlign(vxjCenter); repaint(); break;
    case vxsRIGHTALIGN: InsertAlign(vxjRight); repaint(); break;
    case vxsJUSTIFIED: InsertAlign(vxjJustify); repaint(); break;
    case vxsCOPY: copySelection(); break;
    case vxsCUT:
      copySelection();
      deleteSelection();
      repaint();
      break;
    case vxsPASTE:
      deleteSelection();
      paste();
      repaint();
      break;
    case vxsFONTSELECT:
      if (!fIsFontLocked) {
        TFont font;
        font.SetName(fInserting->name);
        font.SetHeight(fInserting->height);
        font.SetStyle(fInserting->style);
        font.SetColor(fInserting->color);
        if (VXPromptForFont(&font)) SetXFont(&font);
        repaint();
      }
      break;
    case vxsBOLD: toggleStyle(fsBold); repaint(); break;
    case vxsITALIC: toggleStyle(fsItalic); repaint(); break;
    case vxsUNDERLINE: toggleStyle(fsUnderline); repaint(); break;
    case vxsBACKCOLORSELECT:
      if (!fIsFontLocked) {
        TColor color = fInserting->brushColor;
        if (VXPromptForColor(color)) SetXBackColor(color);
        repaint();
      }
      break;
    default: break;
  }
  TCustomControl::KeyDown(Key, Shift);
}

void TVXTextControl::KeyPress(char16_t& Key) {
  TCustomControl::KeyPress(Key);
  if (!fInStep) Init();
  if (Key >= 32 && Key != 127) {
    deleteSelection();
    if (!fInsertMode) deleteAt(fInsertPos);
    AddChar(Key);
  }
  repaint();
}

// ---- mouse

void TVXTextControl::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (!Focused() && CanFocus()) SetFocus();
  if (!fInStep) Init();
  if (!Shift.Contains(ssShift)) {
    fMouseDownX = X;
    fMouseDownY = Y;
    clearSelection();
    caretFromPoint(X, Y);
  } else {
    caretFromPoint(fMouseDownX, fMouseDownY);
    const int32_t old = fInsertPos;
    caretFromPoint(X, Y);
    if (fInsertPos != old) {
      TShiftState shift;
      shift.Include(ssShift);
      extendSelection(old, shift);
      repaint();
    }
    fMouseDownX = X;
    fMouseDownY = Y;
  }
  repaint();
  if (OnCursorMoved) OnCursorMoved(this);
}

void TVXTextControl::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  if (!MouseCapture()) return;
  if (!fInStep) Init();
  clearSelection();
  caretFromPoint(fMouseDownX, fMouseDownY);
  const int32_t old = fInsertPos;
  caretFromPoint(X, Y);
  if (fInsertPos != old) {
    TShiftState shift;
    shift.Include(ssShift);
    extendSelection(old, shift);
    repaint();
  }
  if (OnCursorMoved) OnCursorMoved(this);
}

void TVXTextControl::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TVXTextControl::DblClick() {
  TCustomControl::DblClick();
  if (!fInStep) Init();
  if (fLength == 0) return;
  clearSelection();
  // The word under the caret: the one the caret stands in or just after.
  const std::u16string& t = textRef();
  auto wordAt = [&](int32_t p) { return p >= 0 && p < fLength && !tcIsBlank(t[size_t(p)]); };
  int32_t s = fInsertPos;
  if (!wordAt(s) && wordAt(s - 1)) --s;
  if (!wordAt(s)) return;
  while (s > 0 && wordAt(s - 1)) --s;
  int32_t e = s;
  while (wordAt(e)) ++e;
  fInsertPos = e;
  inheritFormatAtCaret();
  TShiftState shift;
  shift.Include(ssShift);
  extendSelection(s, shift);
  repaint();
}

// ---- clipboard

void TVXTextControl::copySelection() {
  if (!fInStep) Init();
  if (!hasSelection() || fSelStart >= fLength) return;
  if (!VXOpenClipboardRetry()) return;
  TcClipboardCloser closer;
  const int32_t stop = std::min(fSelStop, fLength);
  const size_t n = size_t(stop - fSelStart);
  std::vector<uint8_t> plain;
  std::vector<uint8_t> memo;
  memo.reserve(2 * (n + 1) + kVXCharInfoBytes * n);
  for (int32_t i = fSelStart; i < stop; ++i) {
    const char16_t c = (*fText)[size_t(i)];
    if (c == kTcLineFeed) tcPutU16(plain, kTcCarriageReturn);
    tcPutU16(plain, c);
    tcPutU16(memo, c);
  }
  tcPutU16(plain, 0);
  tcPutU16(memo, 0);
  uint8_t record[kVXCharInfoBytes];
  for (int32_t i = fSelStart; i < stop; ++i) {
    VXCharInfoToBytes(formatOf(i), record);
    memo.insert(memo.end(), record, record + kVXCharInfoBytes);
  }
  Clipboard()->Clear();
  Clipboard()->SetData(CF_UNICODETEXT, plain);
  Clipboard()->SetData(VXTextMemoClipboardFormat(), memo);
}

void TVXTextControl::paste() {
  if (!fInStep) Init();
  if (!VXOpenClipboardRetry()) return;
  TcClipboardCloser closer;
  auto room = [this] { return fMaxLength <= 0 || fLength < fMaxLength; };
  const uint32_t memoFormat = VXTextMemoClipboardFormat();
  if (Clipboard()->HasFormat(memoFormat)) {
    const std::vector<uint8_t> data = Clipboard()->GetData(memoFormat);
    // The block is checked whole first: a damaged one changes nothing.
    const size_t chars = data.size() / 2;
    size_t n = 0;
    while (n < chars && tcGetU16(data, n) != 0) ++n;
    if (n == chars || (data.size() - 2 * (n + 1)) / kVXCharInfoBytes < n) return;
    std::vector<TVXCharInfo> formats(n);
    for (size_t i = 0; i < n; ++i)
      if (!VXCharInfoFromBytes(data.data() + 2 * (n + 1) + kVXCharInfoBytes * i, formats[i])) return;
    for (size_t i = 0; i < n; ++i) {
      *fInserting = formats[i];
      fInserting->refcount = 0;
      const bool fits = room();
      AddChar(tcGetU16(data, i));
      if (!fits) break;
    }
  } else if (Clipboard()->HasFormat(CF_UNICODETEXT)) {
    const std::vector<uint8_t> data = Clipboard()->GetData(CF_UNICODETEXT);
    for (size_t i = 0; i < data.size() / 2; ++i) {
      const char16_t c = tcGetU16(data, i);
      if (c == 0) break;
      if (c == kTcCarriageReturn) continue;
      const bool fits = room();
      AddChar(c);
      if (!fits) break;
    }
  }
}

// ---- messages

void TVXTextControl::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_ERASEBKGND: Message.Result = 1; return;
    case WM_SIZE:
      TCustomControl::WndProc(Message);
      Update();
      return;
    case WM_SETFOCUS:
      // The next paint shows the caret.
      TCustomControl::WndProc(Message);
      Invalidate();
      return;
    case WM_KILLFOCUS:
      TCustomControl::WndProc(Message);
      if (HandleAllocated() && HideCaret(Handle())) DestroyCaret();
      return;
    case CM_WANTSPECIALKEY:
      switch (Message.WParam) {
        case VK_TAB:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_END:
        case VK_HOME:
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: Message.Result = 1; return;
        default: break;
      }
      TCustomControl::WndProc(Message);
      return;
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE: {
      const TVXMemoShortCut command = Message.Msg == WM_CUT ? vxsCUT : Message.Msg == WM_COPY ? vxsCOPY : vxsPASTE;
      const TShortCut sc = VXGetGlobalSettings()->MemoShortCuts[command];
      uint16_t key = uint16_t(sc & 0xFF);
      TShiftState shift;
      if (sc & kTcShift) shift.Include(ssShift);
      if (sc & kTcCtrl) shift.Include(ssCtrl);
      if (sc & kTcAlt) shift.Include(ssAlt);
      if (key != 0) KeyDown(key, shift);
      return;
    }
    default: TCustomControl::WndProc(Message); return;
  }
}

// ---- layout and drawing

void TVXTextControl::selectCharFont(TVXCanvas* Canvas, int32_t Index, double Scale) {
  const TVXCharInfo locked = fIsFontLocked ? defaultCharInfo() : TVXCharInfo{};
  const TVXCharInfo& f = fIsFontLocked ? locked : formatOf(Index);
  TFont* font = Canvas->Font();
  int32_t height = f.height;
  if (Scale != 1.0 && height != 0) {
    height = tcTrunc(height * Scale);
    if (height == 0) height = f.height < 0 ? -1 : 1;
  }
  if (font->Name() != f.name) font->SetName(f.name);
  if (font->Height() != height) font->SetHeight(height);
  if (!(font->Style() == f.style)) font->SetStyle(f.style);
  if (!fForceDefaultColors && font->Color() != f.color) font->SetColor(f.color);
  TVXBrush* brush = Canvas->Brush();
  if (!fForceDefaultColors && brush->Color() != f.brushColor) brush->SetColor(f.brushColor);
  if (brush->Style() != f.brushStyle) brush->SetStyle(f.brushStyle);
}

TVXTextControl::Measure TVXTextControl::measureChar(TVXCanvas* Canvas, int32_t Index) {
  const size_t i = size_t(Index);
  Measure m;
  if (fCharHeight[i] != 0 && fCharWidth[i] != 0) {
    m.width = fCharWidth[i];
    m.height = fCharHeight[i];
    m.leading = fCharLeading[i];
    m.descent = fCharDescent[i];
    return m;
  }
  selectCharFont(Canvas, Index, 1.0);
  // A character without a glyph (a line feed) takes the font's height and
  // no width.
  const std::string s = tcGlyphAt(*fText, Index);
  const TSize extent = Canvas->GDICanvas()->TextExtent(s.empty() ? std::string(" ") : s);
  if (!s.empty()) m.width = fDrawTextMode == vxdGDIPlusDrawText ? Canvas->MeasureText(s, 0).cx : extent.cx;
  if (fGlobalFixedHeight != 0) {
    m.height = std::abs(fGlobalFixedHeight);
  } else {
    TEXTMETRIC tm;
    if (GetTextMetrics(Canvas->GDICanvas()->Handle(), &tm)) {
      m.height = std::abs(tm.tmHeight);
      m.leading = std::abs(tm.tmInternalLeading);
      m.descent = std::abs(tm.tmDescent);
    } else {
      m.height = std::abs(extent.cy);
    }
  }
  m.width = std::clamp(m.width, 0, 0xFFFF);
  m.height = std::clamp(m.height, 0, 0xFFFF);
  m.leading = std::clamp(m.leading, 0, 0xFF);
  m.descent = std::clamp(m.descent, 0, 0xFF);
  fCharWidth[i] = uint16_t(m.width);
  fCharHeight[i] = uint16_t(m.height);
  fCharLeading[i] = uint8_t(m.leading);
  fCharDescent[i] = uint8_t(m.descent);
  return m;
}

void TVXTextControl::drawChar(TVXCanvas* Canvas, int32_t Index, int32_t X, int32_t Y, int32_t GapFrom,
                              int32_t FillTo, const TRect& Clip, double Scale) {
  if (fDrawTextMode == vxdNoDraw) return;
  selectCharFont(Canvas, Index, Scale);
  TFont* font = Canvas->Font();
  TVXBrush* brush = Canvas->Brush();
  const TColor fontColor = font->Color();
  const TColor brushColor = brush->Color();
  const TBrushStyle brushStyle = brush->Style();
  const bool selected = Index >= fSelStart && Index < fSelStop;
  const std::string s = tcGlyphAt(*fText, Index);
  // Measuring also selects the font, whose metrics follow.
  const TSize extent = Canvas->GDICanvas()->TextExtent(s.empty() ? std::string(" ") : s);
  const int32_t width = s.empty() ? 0 : extent.cx;
  TEXTMETRIC tm;
  if (!GetTextMetrics(Canvas->GDICanvas()->Handle(), &tm)) tm = TEXTMETRIC{};
  // Platform text output is placed by its baseline.
  const int32_t top = fDrawTextMode == vxdWindowsTextOut ? Y - tm.tmAscent : Y;
  if (selected) {
    font->SetColor(TColor(~ColorToRGB(fontColor) & 0xFFFFFF));
    brush->SetColor(TColor(~ColorToRGB(brushColor) & 0xFFFFFF));
    brush->SetStyle(bsSolid);
  }
  // The background of the character cell, of the gap justification opened
  // before it, and (when drawn scaled) up to the next character.
  if (brush->Style() != bsClear) {
    const int32_t left = std::min(GapFrom, X);
    const int32_t right = std::max(X + width, FillTo);
    TRect cell{std::max(left, Clip.Left), std::max(top, Clip.Top), std::min(right, Clip.Right),
               std::min(top + tm.tmHeight, Clip.Bottom)};
    if (cell.Left < cell.Right && cell.Top < cell.Bottom) {
      const TVXPen* pen = Canvas->Pen();
      const TPenStyle penStyle = pen->Style();
      Canvas->Pen()->SetStyle(psClear);
      Canvas->FillRect(cell);
      Canvas->Pen()->SetStyle(penStyle);
    }
  }
  if (!s.empty()) {
    TBrush* gdiBrush = Canvas->GDICanvas()->Brush();
    const TBrushStyle gdiStyle = gdiBrush->Style();
    gdiBrush->SetStyle(bsClear);
    // Underlined or struck-out spaces carry the line through a justified gap.
    if (GapFrom < X && (font->Style().Contains(fsUnderline) || font->Style().Contains(fsStrikeOut))) {
      for (int32_t gx = GapFrom; gx < X; ++gx) {
        if (fDrawTextMode == vxdWindowsTextOut) Canvas->GDITextRectEx(Clip, gx, top, " ");
        else Canvas->DrawText(" ", gx, top, 0);
      }
    }
    if (fDrawTextMode == vxdWindowsTextOut) Canvas->GDITextRectEx(Clip, X, top, s);
    else Canvas->DrawText(s, X, top, 0);
    gdiBrush->SetStyle(gdiStyle);
  }
  if (selected || fForceDefaultColors) {
    font->SetColor(fontColor);
    brush->SetColor(brushColor);
    brush->SetStyle(brushStyle);
  }
}

void TVXTextControl::PaintTo(TVXCanvas* DestCanvas, int32_t DestX, int32_t DestY, int32_t NonZoomDestWidth,
                             int32_t NonZoomDestHeight, bool DrawingAlpha) {
  const int32_t W = NonZoomDestWidth, H = NonZoomDestHeight;
  if (!DestCanvas || W < 2 || H < 2) return;
  if (!fInStep) Init();
  TVXCanvas* C = DestCanvas;
  fFormattedString.clear();
  fIdealHeight = 0;
  const double zoom = fZoom;
  const bool direct = zoom == 1.0;
  std::vector<Placed> placed;

  // The box.
  const int32_t penWidth = tcTrunc(std::ceil(fBorderPen->Width() * zoom));
  const TColor fontColor = DrawingAlpha ? TColor(0x02FFFFFF) : fDefaultFont->Color();
  const bool penClear = fBorderPen->Color() == clNone || penWidth <= 0;
  TVXPen* pen = C->Pen();
  pen->SetColor(fontColor);
  pen->SetStyle(penClear ? psClear : fBorderPen->Style());
  if (!(fForceDefaultColors && !DrawingAlpha) && !penClear) pen->SetColor(fBorderPen->Color());
  pen->SetWidth(float(std::max(penWidth, 1)));
  pen->SetMode(pmCopy);
  TVXBrush* brush = C->Brush();
  brush->SetColor(fBrush->Color());
  brush->SetStyle(fBrush->Style());
  const int32_t half = tcRound(penWidth / 2.0);
  const TRect box{DestX + half, DestY + half, DestX + tcRound(W * zoom) - half - 1,
                  DestY + tcRound(H * zoom) - half - 1};
  if (fBrush->Color() != clNone && fFillColor2 != clNone && fBrush->Color() != fFillColor2) {
    (void)VXGradientFillRect(box, C->GDICanvas(), fBrush->Color(), fFillColor2, fGradientDir == gdVertical);
    brush->SetStyle(bsClear);
    if (!penClear) C->Rectangle(box);
  } else if (!(fBrush->Style() == bsClear && penClear)) {
    C->Rectangle(box);
  }

  // The text area.
  const int32_t innerW = tcTrunc(W - W * fMarginLeft / 100 - W * fMarginRight / 100) - 2;
  const int32_t innerH = tcTrunc(H - H * fMarginTop / 100 - H * fMarginBottom / 100) - 2;
  const int32_t x0 = tcTrunc(W * fMarginLeft / 100) + 1;
  const int32_t y0 = tcTrunc(H * fMarginTop / 100) + 1;
  const TRect clip{tcTrunc(DestX + x0 * zoom), tcTrunc(DestY + y0 * zoom), tcTrunc(DestX + (x0 + innerW) * zoom),
                   tcTrunc(DestY + (y0 + innerH) * zoom)};
  const std::u16string& text = textRef();
  auto charAt = [&](int32_t i) { return i >= 0 && i < fLength ? text[size_t(i)] : char16_t(0); };

  int32_t lineTop = 0, lineH = 0, lineLeading = 0, lineDescent = 0;
  int32_t start = 0;
  bool formattedDone = false, stopped = false;
  bool caretSet = false;
  for (;;) {
    // Measuring pass: where the line breaks.
    int32_t x = 0, p = start, brk = start, lastMeasured = -1;
    bool endOfText = false, endedByLineFeed = false;
    for (;;) {
      fCharLeft[size_t(p)] = x0 + x;
      fCharTop[size_t(p)] = y0 + lineTop;
      if (p >= fLength) {
        brk = fLength;
        endOfText = true;
        break;
      }
      const Measure m = measureChar(C, p);
      lastMeasured = p;
      lineH = std::max(lineH, m.height);
      lineLeading = std::max(lineLeading, m.leading);
      lineDescent = std::max(lineDescent, m.descent);
      if (text[size_t(p)] == kTcLineFeed) {
        brk = p + 1;
        endedByLineFeed = true;
        break;
      }
      if (x + m.width + 2 >= innerW) {
        int32_t q = p;
        while (q > start && text[size_t(q)] != u' ') --q;
        brk = text[size_t(q)] == u' ' ? q + 1 : p;
        // A character wider than the area goes alone on its line.
        if (brk <= start) brk = start + 1;
        break;
      }
      x += m.width;
      ++p;
    }

    // The line's alignment: that of its last character.
    int32_t k = std::min(brk, fLength) - 1;
    while (k >= start && (charAt(k) == kTcLineFeed || charAt(k) == u' ')) --k;
    TVXAlignment align;
    int32_t pLast = 0, wLast = 0;
    if (k >= start) {
      align = formatOf(k).align;
      pLast = fCharLeft[size_t(k)] - x0;
      wLast = fCharWidth[size_t(k)];
    } else if (brk - 1 >= start && brk - 1 < fLength) {
      align = formatOf(brk - 1).align;
    } else {
      align = fInserting->align;
    }
    if (fIsFontLocked) align = fDefaultAlign;
    int32_t startX = 0;
    double factor = 1.0;
    switch (align) {
      case vxjRight: startX = innerW - pLast - wLast - 1; break;
      case vxjCenter: startX = (innerW - pLast - wLast) / 2; break;
      case vxjJustify:
        if (!endOfText && !endedByLineFeed && pLast + wLast + 1 != 0) factor = double(innerW) / (pLast + wLast + 1);
        break;
      default: break;
    }

    // Drawing pass.
    double sum = startX;
    int32_t prevEnd = INT32_MIN;
    const int32_t baseline = fDrawTextMode == vxdWindowsTextOut ? DestY + y0 + lineTop + lineH - lineLeading
                                                                : DestY + y0 + lineTop;
    for (int32_t q = start; q < brk && !stopped; ++q) {
      const int32_t rel = tcTrunc(sum * factor);
      const int32_t xd = DestX + x0 + rel;
      const int32_t width = fCharWidth[size_t(q)];
      fCharLeft[size_t(q)] = x0 + rel;
      fCharTop[size_t(q)] = y0 + lineTop;
      const int32_t gapFrom = prevEnd != INT32_MIN && xd > prevEnd ? prevEnd : xd;
      if (direct) drawChar(C, q, xd, baseline, gapFrom, xd, clip, 1.0);
      else placed.push_back(Placed{xd, baseline, q, gapFrom});
      if (fWriteFormattedString && !formattedDone) {
        if (baseline > DestY + y0 + innerH) formattedDone = true;
        else if (text[size_t(q)] != kTcLineFeed) fFormattedString.push_back(text[size_t(q)]);
      }
      fIdealHeight = std::max(fIdealHeight, baseline + lineDescent);
      if (baseline + lineDescent > DestY + y0 + innerH && fAutoSize && Visible() && Parent()) {
        // The control grows; the resize paints it again.
        const int32_t grown = tcTrunc((baseline + lineDescent + lineH) * zoom);
        if (grown > Height()) {
          SetHeight(grown);
          stopped = true;
        }
      }
      prevEnd = xd + width;
      sum += width;
    }
    if (endOfText && !stopped) {
      fCharLeft[size_t(fLength)] = x0 + tcTrunc(sum * factor);
      fCharTop[size_t(fLength)] = y0 + lineTop;
    }
    if (fWriteFormattedString && !formattedDone && (brk > start || start < fLength)) fFormattedString.push_back(u'\n');
    if (!caretSet && ((fInsertPos >= start && fInsertPos < brk) || (endOfText && fInsertPos == fLength))) {
      fCaretX = fCharLeft[size_t(fInsertPos)];
      fCaretY = fCharTop[size_t(fInsertPos)];
      fCaretHeight = lineH;
      caretSet = true;
    }
    if (stopped || endOfText) break;
    lineTop += lineH + fGlobalLineSpace;
    lineH = lastMeasured >= 0 ? fCharHeight[size_t(lastMeasured)] : 0;
    lineLeading = lastMeasured >= 0 ? fCharLeading[size_t(lastMeasured)] : 0;
    lineDescent = lastMeasured >= 0 ? fCharDescent[size_t(lastMeasured)] : 0;
    start = brk;
  }
  if (fLength == 0) {
    selectCharFont(C, 0, 1.0);
    TEXTMETRIC tm;
    (void)C->GDICanvas()->TextExtent(" ");
    fCaretX = x0;
    fCaretY = y0;
    fCaretHeight = GetTextMetrics(C->GDICanvas()->Handle(), &tm) ? std::abs(tm.tmHeight) : 0;
  }

  if (!direct) {
    // Scaled output: each character at its scaled place with its font
    // scaled; its background reaches the next character of the row.
    auto scaleX = [&](int32_t v) { return DestX + tcTrunc((v - DestX) * zoom); };
    auto scaleY = [&](int32_t v) { return DestY + tcTrunc((v - DestY) * zoom); };
    for (size_t n = 0; n < placed.size(); ++n) {
      const Placed& pl = placed[n];
      const int32_t xs = scaleX(pl.x);
      int32_t fillTo = xs;
      if (n + 1 < placed.size() && placed[n + 1].y == pl.y) fillTo = scaleX(placed[n + 1].x);
      drawChar(C, pl.index, xs, scaleY(pl.y), scaleX(pl.gapFrom), fillTo, clip, zoom);
    }
    for (int32_t& v : fCharLeft) v = tcTrunc(v * zoom);
    for (int32_t& v : fCharTop) v = tcTrunc(v * zoom);
    fCaretX = tcTrunc(fCaretX * zoom);
    fCaretY = tcTrunc(fCaretY * zoom);
    fCaretHeight = tcTrunc(fCaretHeight * zoom);
  }

  if (fAutoSize && !stopped && Visible() && Parent() && fCaretY + fCaretHeight > tcTrunc(innerH * zoom)) {
    const int32_t grown = fCaretY + fCaretHeight + tcTrunc(lineDescent * zoom);
    if (grown > Height()) SetHeight(grown);
  }
}

void TVXTextControl::Paint() {
  if (!Visible() || !Parent()) return;
  const int32_t cw = ClientWidth(), ch = ClientHeight();
  if (cw <= 0 || ch <= 0) return;
  struct PaintingFlag {
    bool& flag;
    explicit PaintingFlag(bool& f) : flag(f) { flag = true; }
    ~PaintingFlag() { flag = false; }
  } painting(fPainting);
  if (fBackBuffer->Width() != cw || fBackBuffer->Height() != ch) fBackBuffer->SetSize(cw, ch);
  TCanvas* back = fBackBuffer->Canvas();
  const TRect all{0, 0, cw, ch};
  if (fBrush->Style() == bsClear && fUnderBuffer) {
    back->CopyRect(all, fUnderBuffer->Canvas(), BoundsRect());
  } else if (fBrush->Style() != bsClear) {
    back->Brush()->Assign(fBrush.get());
    back->FillRect(all);
  }
  {
    TVXCanvas canvas(back, false, false);
    PaintTo(&canvas, 0, 0, tcTrunc(cw / fZoom), tcTrunc(ch / fZoom), false);
  }
  Canvas()->Draw(0, 0, fBackBuffer.get());
  // The caret belongs to the window with the keyboard.
  // A caret made afresh only when it changed size, so that painting does
  // not ask for more painting.
  if (HandleAllocated() && Focused()) {
    if (CaretWindow() != Handle() || varnexa::CaretHeight() != fCaretHeight)
      CreateCaret(Handle(), nullptr, 0, fCaretHeight);
    SetCaretPos(fCaretX, fCaretY);
    ShowCaret(Handle());
  }
}

}  // namespace varnexa
