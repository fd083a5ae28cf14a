// The rich-edit control's searching, line and position queries, links,
// zoom, drawing into a device context, and its streams.

#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QSyntaxHighlighter>
#include <QtGui/QTextBlock>
#include <QtGui/QTextLayout>
#include <QtWidgets/QTextEdit>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/gui/canvas.h"
#include "platform/gui/gdi.h"
#include "platform/gui/printer.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/widgets/control_window_p.h"
#include "platform/widgets/rich_edit.h"
#include "platform/widgets/rich_edit_p.h"
#include "platform/gui/rich_text_bridge_p.h"
#include "platform/gui/rtf_document_p.h"

namespace varnexa {
namespace {

// Shows the addresses in the text as links: an overlay on the layout, so
// the document and its undo steps stay as they are.
class reLinkMarker final : public QSyntaxHighlighter {
public:
  explicit reLinkMarker(QTextDocument* Document) : QSyntaxHighlighter(Document) {}

protected:
  // Qt calls this for one paragraph at a time, so a match stays within its block. The offsets of
  // the match and of setFormat both count UTF-16 units from the start of Text.
  void highlightBlock(const QString& Text) override {
    QTextCharFormat link;
    link.setFontUnderline(true);
    link.setForeground(QColor(0, 0, 255));
    auto it = detail::richLinkPattern().globalMatch(Text);
    while (it.hasNext()) {
      const auto m = it.next();
      setFormat(int(m.capturedStart()), int(m.capturedLength()), link);
    }
  }
};

}  // namespace

// ---- search and positions ------------------------------------------------------------------

int32_t TCustomRichEdit::FindText(const std::string& SearchStr, int32_t StartPos, int32_t Length,
                                  TSearchTypes Options) const {
  if (SearchStr.empty()) return -1;
  const int32_t from = fImpl->clampPos(StartPos);
  // A negative Length searches to the end of the text. The sum is made in 64 bits: a start of 10
  // with a Length of INT32_MAX is capped at INT32_MAX and then clamped to the text, where 32 bits
  // would overflow.
  const int32_t to = Length < 0 ? fImpl->length() : fImpl->clampPos(int32_t(std::min<int64_t>(int64_t(from) + Length, INT32_MAX)));
  QTextDocument::FindFlags flags;
  if (Options.Contains(stMatchCase)) flags |= QTextDocument::FindCaseSensitively;
  if (Options.Contains(stWholeWord)) flags |= QTextDocument::FindWholeWords;
  const QString needle = QString::fromStdString(SearchStr);
  QTextCursor at(fImpl->document.get());
  // Searching backwards starts from the end of the range and runs towards its start.
  if (Options.Contains(stBackward)) {
    flags |= QTextDocument::FindBackward;
    at.setPosition(to);
  } else {
    at.setPosition(from);
  }
  const QTextCursor found = fImpl->document->find(needle, at, flags);
  // The document's find takes a starting point but no limit, so the limit is applied to its
  // result. In a range from 0 to 5, a match from 4 to 7 is refused and gives -1.
  if (found.isNull() || found.selectionStart() < from || found.selectionEnd() > to) return -1;
  return found.selectionStart();
}

// Answers for a position clamped to the text. wbIsDelimiter gives 1 or 0, and the other actions
// walk from there and give a position.
int32_t TCustomRichEdit::FindWordBreak(TWordBreakAction Action, int32_t Position) const {
  const int32_t pos = fImpl->clampPos(Position);
  const std::u16string text = Utf8ToUtf16(Text());
  const auto delimiter = [&](int32_t i) {
    // Outside the text counts as a delimiter, so asking about the position after the last
    // character gives 1 and reads nothing out of range.
    if (i < 0 || size_t(i) >= text.size()) return true;
    const char16_t c = text[size_t(i)];
    return c == u' ' || c == u'\t' || c == u'\n' || c == 0x2028 || c == 0x2029 || c == 0xA0;
  };
  switch (Action) {
    case wbIsDelimiter: return delimiter(pos) ? 1 : 0;
    // Goes back to the start of the word around pos and stays put when a delimiter is just before
    // it: in "ab cd", 4 gives 3, and 3 stays 3.
    case wbLeft: {
      int32_t i = pos;
      while (i > 0 && !delimiter(i - 1)) --i;
      return i;
    }
    case wbRight: {
      int32_t i = pos;
      while (size_t(i) < text.size() && !delimiter(i)) ++i;
      return i;
    }
    // Delimiters before pos are skipped first, then the word before them, so in "ab cd" 3 goes to
    // 2 and on to 0. With the loops the other way round it would stop at 2, behind the word.
    case wbMoveWordLeft: {
      int32_t i = pos;
      while (i > 0 && delimiter(i - 1)) --i;
      while (i > 0 && !delimiter(i - 1)) --i;
      return i;
    }
    // Leaves the current word, then the delimiters after it, to land on the start of the next
    // word: in "ab cd", 0 goes to 2 and on to 3.
    case wbMoveWordRight: {
      int32_t i = pos;
      while (size_t(i) < text.size() && !delimiter(i)) ++i;
      while (size_t(i) < text.size() && delimiter(i)) ++i;
      return i;
    }
  }
  // Reached only for an Action that none of the cases names.
  return pos;
}

// X and Y are in the coordinates of the editor's viewport, the same ones GetCharPos answers in.
// Without a widget there is no view to hit, and the result is -1.
int32_t TCustomRichEdit::CharFromPos(int32_t X, int32_t Y) const {
  if (!fImpl->widget) return -1;
  return fImpl->widget->cursorForPosition(QPoint(X, Y)).position();
}

TPoint TCustomRichEdit::GetCharPos(int32_t CharIndex) const {
  if (!fImpl->widget) return TPoint{0, 0};
  QTextCursor c(fImpl->document.get());
  // Clamping comes first because a cursor refuses a position outside the document, which would
  // leave it at 0.
  c.setPosition(fImpl->clampPos(CharIndex));
  const QRect r = fImpl->widget->cursorRect(c);
  return TPoint{r.left(), r.top()};
}

namespace {

// Every laid-out line as (start position, length), paragraphs' lines in
// order; a block not laid out counts as one line.
std::vector<std::pair<int, int>> reLayoutLines(const QTextDocument& doc) {
  // A text document has at least one block, even when empty, so this list has at least one entry.
  // The line queries below index it without a check and rely on that.
  std::vector<std::pair<int, int>> lines;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    const QTextLayout* layout = b.layout();
    if (!layout || layout->lineCount() == 0) {
      // A block's length counts its paragraph mark, which the line length leaves out.
      lines.emplace_back(b.position(), b.length() - 1);
      continue;
    }
    for (int i = 0; i < layout->lineCount(); ++i) {
      const QTextLine line = layout->lineAt(i);
      int length = line.textLength();
      // The last line holds no paragraph mark here.
      if (i == layout->lineCount() - 1) length = std::min(length, b.length() - 1 - line.textStart());
      // A line's textStart counts from its block, so the block's position is added. A paragraph at
      // 10 with eight characters wrapped after the fifth gives (10, 5) and (15, 3).
      lines.emplace_back(b.position() + line.textStart(), std::max(length, 0));
    }
  }
  return lines;
}

}  // namespace

// A negative CharIndex asks for the line of the selection's start.
int32_t TCustomRichEdit::LineFromChar(int32_t CharIndex) const {
  const int32_t pos = CharIndex < 0 ? SelStart() : fImpl->clampPos(CharIndex);
  const auto lines = reLayoutLines(*fImpl->document);
  for (size_t i = lines.size(); i-- > 0;)
    if (lines[i].first <= pos) return int32_t(i);
  return 0;
}

// A negative LineNo asks for the line of the selection's start, and a number past the last line
// gives -1. The index from LineFromChar fits this list because both come from the same unchanged
// layout.
int32_t TCustomRichEdit::GetLineIndex(int32_t LineNo) const {
  const auto lines = reLayoutLines(*fImpl->document);
  if (LineNo < 0) return lines[size_t(LineFromChar(-1))].first;
  return size_t(LineNo) < lines.size() ? lines[size_t(LineNo)].first : -1;
}

// CharIndex is a character position, not a line number; any position in a line gives that line's
// length, and a negative one means the selection's start.
int32_t TCustomRichEdit::GetLineLength(int32_t CharIndex) const {
  const auto lines = reLayoutLines(*fImpl->document);
  return lines[size_t(LineFromChar(CharIndex))].second;
}

// Counts lines as laid out, so a wrapped paragraph counts once for each of its lines. The list is
// built anew on each call, which makes this costly in a loop over a long text.
int32_t TCustomRichEdit::LineCount() const { return int32_t(reLayoutLines(*fImpl->document).size()); }

// ---- links ----------------------------------------------------------------------------

void TCustomRichEdit::SetAutoURLDetect(bool Value) {
  if (Value == fAutoURLDetect) return;
  fAutoURLDetect = Value;
  // The marker attaches itself to the document when made. Destroying it detaches it and takes its
  // formats off the layout, so the links lose their look without an edit to the text.
  if (Value) fImpl->linkMarker = std::make_unique<reLinkMarker>(fImpl->document.get());
  else fImpl->linkMarker.reset();
}

std::string TCustomRichEdit::LinkTargetAt(int32_t Position) const {
  int start = 0, end = 0;
  std::string target;
  return fImpl->linkAt(Position, start, end, &target) ? target : std::string();
}

// ---- zoom, drawing ----------------------------------------------------------------------

void TCustomRichEdit::SetZoom(int32_t Numerator, int32_t Denominator) {
  // A pair with a value of zero or less means no zoom and is kept as 0/0.
  if (Numerator <= 0 || Denominator <= 0) Numerator = Denominator = 0;
  // Only the ratio is clamped; GetZoom gives back the pair as it was set. So 100/1 shows at 64 but
  // reads as 100/1, while 3/2 gives 1.5, a layout resolution of 144.
  const double ratio = Numerator > 0 ? std::clamp(double(Numerator) / Denominator, 1.0 / 64, 64.0) : 1.0;
  fImpl->zoomNumerator = Numerator;
  fImpl->zoomDenominator = Denominator;
  // The layout takes the new resolution before the old device goes.
  std::unique_ptr<detail::RichZoomDevice> device =
      ratio != 1.0 ? std::make_unique<detail::RichZoomDevice>(ratio) : nullptr;
  // The layout keeps a plain pointer to the device, so fImpl->zoomDevice must own it for as long
  // as it is set. At a ratio of 1 the pointer is null and the layout goes back to its default
  // resolution.
  fImpl->document->documentLayout()->setPaintDevice(device.get());
  fImpl->zoomDevice = std::move(device);
  // Changing the device does not lay the text out again by itself; marking all of it dirty does.
  fImpl->document->markContentsDirty(0, fImpl->document->characterCount());
  if (fImpl->widget) fImpl->widget->viewport()->update();
}

void TCustomRichEdit::GetZoom(int32_t& Numerator, int32_t& Denominator) const {
  Numerator = fImpl->zoomNumerator;
  Denominator = fImpl->zoomDenominator;
}

TRect TCustomRichEdit::FormatRange(HDC DC, const TRect& RectTwips, bool Render, double ScaleX, double ScaleY,
                                   bool StraightAlpha) {
  return rtf::formatRange(*fImpl->document, DC, RectTwips, Render, ScaleX, ScaleY, StraightAlpha);
}

// ---- printing ---------------------------------------------------------------------------

void TCustomRichEdit::Print(const std::string& Caption) {
  TPrinter* printer = varnexa::Printer();
  // Laid out on a copy over the printer's page, in document units (96 per
  // inch); the document the control shows keeps its own width.
  std::unique_ptr<QTextDocument> doc(fImpl->document->clone());
  // The control's document has a margin of 1, which would shift the printed text.
  doc->setDocumentMargin(0);
  const int32_t dpi = std::max(1, printer->Resolution());
  const int32_t pageWidth = printer->PageWidth(), pageHeight = printer->PageHeight();
  // Document units for one printer pixel: 0.16 at 600 dpi, so a page 4960 pixels wide is laid out
  // 793.6 units wide.
  const double unitsPerPixel = 96.0 / dpi;
  const QSizeF page(pageWidth * unitsPerPixel, pageHeight * unitsPerPixel);
  doc->setPageSize(page);
  const int pages = std::max(1, doc->pageCount());
  printer->Title = Caption;
  // Outside the try block: if starting the job throws, Abort is not called.
  printer->BeginDoc();
  // Drawn in bands of at most 16 MB, over what the page holds there.
  const int32_t bandRows = std::clamp<int32_t>(int32_t((int64_t(16) << 20) / (int64_t(std::max(1, pageWidth)) * 4)), 1,
                                               std::max(1, pageHeight));
  try {
    for (int n = 0; n < pages; ++n) {
      if (n > 0) printer->NewPage();
      // Asked for again on each page, after NewPage, so that no handle is carried over from the
      // page before.
      HDC dc = printer->Canvas()->Handle();
      for (int32_t top = 0; top < pageHeight; top += bandRows) {
        const int32_t rows = std::min(bandRows, pageHeight - top);
        const bool drawn = rtf::paintOverDC(dc, 0, top, pageWidth, rows, false, [&](QPainter& Painter) {
          Painter.scale(1 / unitsPerPixel, 1 / unitsPerPixel);
          // Pages follow one another down the document, so a band's top is the height of the pages
          // before it plus its offset on this page.
          const double bandTop = n * page.height() + top * unitsPerPixel;
          Painter.translate(0, -bandTop);
          // The page's own part of the band: lines of the next page stay
          // off it.
          const double bandHeight = std::min(rows * unitsPerPixel, (n + 1) * page.height() - bandTop);
          rtf::drawDocument(Painter, *doc, QRectF(0, bandTop, page.width(), bandHeight));
        });
        if (!drawn) throw EPrinter("Not enough memory for a printed page");
      }
    }
  } catch (...) {
    // Ends the job that BeginDoc opened, then lets the caller see the error.
    printer->Abort();
    throw;
  }
  printer->EndDoc();
}

// ---- streams -----------------------------------------------------------------------------

std::string TCustomRichEdit::RichText(bool SelectionOnly) const {
  const QTextCursor c = fImpl->current();
  const int from = SelectionOnly ? c.selectionStart() : 0;
  // An end of -1 stands for the end of the document.
  const int to = SelectionOnly ? c.selectionEnd() : -1;
  return rtf::writeRtf(rtf::toRtfModel(*fImpl->document, from, to));
}

bool TCustomRichEdit::SetRichText(const std::string& Rtf, bool SelectionOnly) {
  rtf::Document model;
  // Parsed in full before the document is touched, so text that is not readable as RTF leaves the
  // control as it was.
  if (!rtf::readRtf(Rtf, model)) return false;
  Impl::KindScope scope(*fImpl, ukUnknown);
  QTextCursor c = SelectionOnly ? fImpl->current() : QTextCursor(fImpl->document.get());
  if (!SelectionOnly) c.select(QTextCursor::Document);
  {
    // One change notice for the whole load.
    struct Lock {
      int32_t& n;
      explicit Lock(int32_t& N) : n(N) { ++n; }
      ~Lock() { --n; }
    } lock(fImpl->changeLock);
    // The model's first paragraph joins the block at the cursor, so the old paragraph formats are
    // cleared first or they could show through.
    if (!SelectionOnly) c.setBlockFormat(QTextBlockFormat());
    rtf::insertRtfModel(c, model, SelectionOnly);
  }
  if (!SelectionOnly) {
    // A whole load counts as the unmodified state and puts the caret at the start. An inserted
    // piece does neither: the caret goes after it and is scrolled into view.
    fImpl->document->setModified(false);
    fImpl->setCurrent(QTextCursor(fImpl->document.get()));
  } else {
    fImpl->setCurrent(c, true);
  }
  // Sent after the lock's scope has closed, with the caret already in its new place.
  Change();
  return true;
}

bool TCustomRichEdit::LoadFromStream(TStream* Stream, TRichStreamFormat Format, uint32_t CodePage,
                                     bool SelectionOnly) {
  if (!Stream) return false;
  try {
    const int64_t size = Stream->Size() - Stream->Position();
    // Reads from the current position to the end, at most 1 GiB. The size is negative when the
    // position lies past the end.
    if (size < 0 || size > (int64_t(1) << 30)) return false;
    std::string bytes(size_t(size), '\0');
    // A short read fails before the control changes, but the stream's position is not put back.
    if (size > 0 && Stream->Read(bytes.data(), size) != size) return false;
    if (Format == sfRichText) return SetRichText(bytes, SelectionOnly);
    std::string text;
    if (Format == sfUnicodeText) {
      std::string_view view(bytes);
      // A byte order mark is optional here; left in, it would become a character of the text.
      if (view.size() >= 2 && uint8_t(view[0]) == 0xFF && uint8_t(view[1]) == 0xFE) view.remove_prefix(2);
      text = Utf16ToUtf8(Utf16FromLEBytes(view));
    } else if (CodePage == CP_UTF8) {
      std::string_view view(bytes);
      if (view.substr(0, 3) == "\xEF\xBB\xBF") view.remove_prefix(3);
      text = Utf16ToUtf8(Utf8ToUtf16(view));
    } else {
      if (!IsCodePageSupported(CodePage)) return false;
      text = AnsiToUtf8(bytes, CodePage);
    }
    if (SelectionOnly) ReplaceSelection(text, true, false);
    else SetText(text);
    return true;
  } catch (const Exception&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool TCustomRichEdit::SaveToStream(TStream* Stream, TRichStreamFormat Format, uint32_t CodePage,
                                   bool SelectionOnly) {
  if (!Stream) return false;
  try {
    std::string bytes;
    if (Format == sfRichText) {
      bytes = RichText(SelectionOnly);
    } else {
      const std::string text = SelectionOnly ? SelText() : Text();
      // Paragraph breaks are CR LF in a file.
      std::string lines;
      // Only the selection's text needs its lone CR widened, "a\rb" becoming "a\r\nb". The whole
      // text passes through as Text() gives it.
      for (size_t i = 0; i < text.size(); ++i) {
        if (SelectionOnly && text[i] == '\r') lines += "\r\n";
        else lines += text[i];
      }
      if (Format == sfUnicodeText) bytes = Utf16ToLEBytes(Utf8ToUtf16(lines));
      else if (CodePage == CP_UTF8) bytes = lines;
      else if (!IsCodePageSupported(CodePage)) return false;
      else bytes = Utf8ToAnsi(lines, CodePage);
    }
    // Everything is converted before this point, so an unsupported code page returns false with
    // nothing written.
    Stream->WriteBuffer(bytes.data(), int64_t(bytes.size()));
    return true;
  } catch (const Exception&) {
    return false;
  }
}

bool TCustomRichEdit::InsertPicture(const std::string& EncodedImage, int32_t WidthTwips, int32_t HeightTwips) {
  auto picture = std::make_shared<rtf::Image>();
  const bool jpeg = EncodedImage.size() > 2 && uint8_t(EncodedImage[0]) == 0xFF && uint8_t(EncodedImage[1]) == 0xD8;
  const bool png = EncodedImage.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
  // The decoder takes the size as an int, so 2 GiB and more is refused before the cast below.
  if ((!jpeg && !png) || EncodedImage.size() >= (size_t(1) << 31)) return false;
  QImage probe;
  // Decoded only to prove that the data is a readable picture; the model keeps the encoded bytes.
  if (!probe.loadFromData(reinterpret_cast<const uchar*>(EncodedImage.data()), int(EncodedImage.size()),
                          jpeg ? "JPEG" : "PNG"))
    return false;
  picture->Kind = jpeg ? rtf::ikJpeg : rtf::ikPng;
  picture->Data = EncodedImage;
  picture->WidthTwips = std::max(0, WidthTwips);
  picture->HeightTwips = std::max(0, HeightTwips);
  rtf::Document model;
  // With a paragraph mark at its end, the inserted piece would break the paragraph after the
  // picture.
  model.EndsWithParagraphMark = false;
  rtf::Paragraph& p = model.Paragraphs.emplace_back();
  // An empty mask names no attributes, so the paragraph keeps its own format.
  p.Format.dwMask = 0;
  rtf::Run& r = p.Runs.emplace_back();
  TCharFormat2 current;
  GetCharFormat(SCF_SELECTION, current);
  r.Format = current;
  // U+FFFC in UTF-8, the one character that a picture takes up in the text.
  r.Text = "\xEF\xBF\xBC";
  r.Picture = picture;
  Impl::KindScope scope(*fImpl, ukUnknown);
  QTextCursor c = fImpl->current();
  rtf::insertRtfModel(c, model, true);
  fImpl->setCurrent(c, true);
  return true;
}

}  // namespace varnexa
