// The rich-edit control over the toolkit's text document and text editor.
// The document and the selection belong to the control; the editor widget
// shows and edits that document while the window exists.

#include "platform/widgets/rich_edit.h"

#include <QtCore/QMimeData>
#include <QtCore/QRegularExpression>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QSyntaxHighlighter>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocumentFragment>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTextEdit>

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/gui/gdi.h"
#include "platform/gui/screen.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/widgets/control_window_p.h"
#include "platform/widgets/rich_edit_p.h"
#include "platform/gui/rich_text_bridge_p.h"
#include "platform/gui/rtf_document_p.h"

namespace varnexa {

// ---- the control's state ---------------------------------------------------------

QTextCursor TCustomRichEdit::Impl::current() const { return widget ? widget->textCursor() : cursor; }

// The cursor is kept here as well as in the widget, so a selection also exists without a window.
// Setting it in the widget can already run the selection handlers; the call at the end then finds
// the same positions and reports nothing twice.
void TCustomRichEdit::Impl::setCurrent(const QTextCursor& Cursor, bool ScrollCaret) {
  cursor = Cursor;
  if (widget) {
    widget->setTextCursor(Cursor);
    if (ScrollCaret) widget->ensureCursorVisible();
  }
  selectionMaybeChanged();
}

void TCustomRichEdit::Impl::selectionMaybeChanged() {
  const QTextCursor c = current();
  // Only the two ends count: swapping anchor and caret over the same range is no change.
  if (c.selectionStart() == lastSelStart && c.selectionEnd() == lastSelEnd) return;
  // Stored before the event, so that a handler which sets the selection again is compared with the
  // new range and does not repeat this report.
  lastSelStart = c.selectionStart();
  lastSelEnd = c.selectionEnd();
  owner->SelectionChange();
}

namespace detail {

const QRegularExpression& richLinkPattern() {
  // Compiled once and shared by later calls. A match runs on to the next white space, angle
  // bracket or double quote.
  static const QRegularExpression pattern(
      QStringLiteral(R"((?:https?://|ftp://|mailto:|file:|www\.)[^\s<>"]+)"),
      QRegularExpression::CaseInsensitiveOption);
  return pattern;
}

// The document's characters as this control counts them: paragraph breaks
// as "\r", line breaks as U+000B, pictures as U+FFFC.
std::string richRangeText(const QTextDocument& doc, int From, int To) {
  // QTextCursor takes only a non-const document. The cursor is used for selecting, so nothing in
  // the document changes.
  QTextCursor c(const_cast<QTextDocument*>(&doc));
  c.setPosition(From);
  c.setPosition(To, QTextCursor::KeepAnchor);
  QString text = c.selectedText();
  // Each break stays one character, which keeps offsets in the text in step with document
  // positions. Text() differs: it writes two characters for a paragraph break.
  text.replace(QChar(QChar::ParagraphSeparator), QLatin1Char('\r'));
  text.replace(QChar(QChar::LineSeparator), QChar(0x0B));
  return text.toStdString();
}

// Text as the user gives it: CR LF, LF or CR end paragraphs, U+000B breaks
// a line.
QString richInputText(const std::string& Value) {
  QString text = QString::fromStdString(Value);
  // The pair has to be folded first, or the next replacement would turn each CR LF into two
  // paragraph breaks.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  text.replace(QChar(0x0B), QChar(QChar::LineSeparator));
  return text;
}

}  // namespace detail


// Looks for a link format on the character first, then, with fAutoURLDetect, for an address in the
// plain text of its paragraph. Start is the first character of the link and End the one after its
// last; neither they nor Target are written when the answer is false.
bool TCustomRichEdit::Impl::linkAt(int Position, int& Start, int& End, std::string* Target) const {
  if (Position < 0 || Position >= length()) return false;
  const QTextBlock block = document->findBlock(Position);
  // A cursor without a selection reports the format of the character before it. Selecting the
  // single character at p yields that character's own format.
  const auto formatAt = [&](int p) {
    QTextCursor k(document.get());
    k.setPosition(p);
    k.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    return k.charFormat();
  };
  const QTextCharFormat here = formatAt(Position);
  if (rtf::readCharFormat(here, QFont()).dwEffects & CFE_LINK) {
    const QString href = here.anchorHref();
    // The target has to match too, so that two links standing side by side are not joined into
    // one.
    const auto same = [&](int p) {
      const QTextCharFormat f = formatAt(p);
      return (rtf::readCharFormat(f, QFont()).dwEffects & CFE_LINK) && f.anchorHref() == href;
    };
    // The link is widened character by character in both directions but stays within its
    // paragraph. block.length() includes the paragraph break, hence the - 1 in the second loop.
    Start = Position;
    while (Start > block.position() && same(Start - 1)) --Start;
    End = Position + 1;
    while (End < block.position() + block.length() - 1 && same(End)) ++End;
    // A link format without an address of its own uses the linked text as the target.
    if (Target) *Target = href.isEmpty() ? detail::richRangeText(*document, Start, End) : href.toStdString();
    return true;
  }
  if (!owner->fAutoURLDetect) return false;
  // Matches are counted from the start of the paragraph, so the position is converted and the
  // result converted back. A match from 4 to 11 contains 10 but not 11.
  const int at = Position - block.position();
  auto it = detail::richLinkPattern().globalMatch(block.text());
  while (it.hasNext()) {
    const auto m = it.next();
    if (at < m.capturedStart() || at >= m.capturedEnd()) continue;
    Start = block.position() + int(m.capturedStart());
    End = block.position() + int(m.capturedEnd());
    if (Target) *Target = m.captured().toStdString();
    return true;
  }
  return false;
}

// Keeps undoKinds parallel to the document's undo steps, the oldest at index 0. With 3 steps when
// a scope opened and 5 now, entries 3 and 4 take the pending kind. The clamp makes sure that at
// least the newest step is labelled.
void TCustomRichEdit::Impl::undoStepAdded() {
  const int steps = document->availableUndoSteps();
  if (steps <= 0) return;
  // The document counts its steps in edits: a step of several edits takes
  // all of them, from where the operation started (or the last count seen
  // when it ran outside any scope).
  const int start = std::clamp(kindScopes > 0 ? scopeStart : lastSteps, 0, steps - 1);
  // Also cuts off the kinds of undone steps that the new edit has made impossible to redo: with 5
  // kinds, 2 steps undone and one added, 4 entries remain and the last is overwritten.
  undoKinds.resize(size_t(steps), ukUnknown);
  std::fill(undoKinds.begin() + start, undoKinds.end(), pendingKind);
  lastSteps = steps;
}

// Only the outermost scope sets the kind. CutToClipboard, for example, opens ukCut, and the
// ukDelete and ukTyping scopes of the methods it calls are merely counted, so the step is recorded
// as a cut.
void TCustomRichEdit::Impl::KindScope::enter(TRichUndoKind Kind) {
  if (owner.kindScopes++ > 0) return;
  owner.pendingKind = Kind;
  owner.scopeStart = owner.document->availableUndoSteps();
}

void TCustomRichEdit::Impl::KindScope::leave() {
  // The kind stays in force until the outermost scope closes, so each enter needs its leave.
  if (--owner.kindScopes > 0) return;
  owner.pendingKind = ukUnknown;
  // The next edit outside any scope is counted from here.
  owner.lastSteps = owner.document->availableUndoSteps();
}

TRichUndoKind TCustomRichEdit::Impl::undoKind() const {
  const int steps = document->availableUndoSteps();
  // The entry of the step that would be undone next. When the list is shorter than the document's
  // count the kind is unknown.
  return steps > 0 && size_t(steps) <= undoKinds.size() ? undoKinds[size_t(steps) - 1] : ukUnknown;
}

void TCustomRichEdit::Impl::documentChanged(int Position, int Removed, int Added) {
  (void)Position;
  // Format changes count as changes too, as the toolkit reports them.
  (void)Removed;
  (void)Added;
  // While the lock is held, edits do not reach the owner's Change.
  if (changeLock > 0) return;
  owner->Change();
}

// ---- the document's text lines ------------------------------------------------------

namespace {

// Lines of the control: its paragraphs. Loading and saving go through the
// control in rich text or plain text.
class reLines final : public TStrings {
public:
  explicit reLines(TCustomRichEdit* Owner) : fOwner(Owner) {}

  int32_t Count() const override {
    const std::string text = fOwner->Text();
    // An empty text has no lines, while a text ending in a break has an empty last line: "a"
    // followed by CR LF counts as 2. split() follows the same rule.
    if (text.empty()) return 0;
    return int32_t(std::count(text.begin(), text.end(), '\n')) + 1;
  }
  std::string Strings(int32_t Index) const override {
    const std::vector<std::string> lines = split();
    if (Index < 0 || size_t(Index) >= lines.size()) IndexError(Index);
    return lines[size_t(Index)];
  }
  void SetStrings(int32_t Index, const std::string& S) override {
    std::vector<std::string> lines = split();
    if (Index < 0 || size_t(Index) >= lines.size()) IndexError(Index);
    lines[size_t(Index)] = S;
    join(lines);
  }
  void Clear() override { fOwner->SetText(""); }
  void Delete(int32_t Index) override {
    std::vector<std::string> lines = split();
    if (Index < 0 || size_t(Index) >= lines.size()) IndexError(Index);
    lines.erase(lines.begin() + Index);
    join(lines);
  }
  void Insert(int32_t Index, const std::string& S) override {
    std::vector<std::string> lines = split();
    // An index equal to the count is allowed here and appends; Delete and SetStrings need an
    // existing line.
    if (Index < 0 || size_t(Index) > lines.size()) IndexError(Index);
    lines.insert(lines.begin() + Index, S);
    join(lines);
  }
  std::string Text() const override {
    std::string text = fOwner->Text();
    // Here the last line gets a closing break too, unlike in the control's Text().
    return text.empty() ? text : text + "\r\n";
  }
  void SetText(const std::string& Value) override { fOwner->SetText(Value); }
  // Looks at the first bytes to tell rich text from plain text, then rewinds and lets the control
  // read the stream. The stream must therefore be able to move back.
  void LoadFromStream(TStream* Stream) override {
    const int64_t start = Stream->Position();
    // A byte-order mark and white space may come before the header (the
    // reader skips the white space itself).
    char head[6] = {};
    int64_t richStart = start;
    // Three bytes are read to test for the mark; the next line sets the position again whether or
    // not it was found.
    if (Stream->Read(head, 3) == 3 && std::string_view(head, 3) == "\xEF\xBB\xBF") richStart = start + 3;
    Stream->SetPosition(richStart);
    // The loop reads one byte past the white space, so the place of the first other byte is
    // counted separately and then returned to.
    int64_t at = richStart;
    char c = 0;
    while (Stream->Read(&c, 1) == 1 && (c == ' ' || c == '\r' || c == '\n' || c == '\t')) ++at;
    Stream->SetPosition(at);
    const int64_t got = Stream->Read(head, 5);
    // A control in plain text mode loads even rich text source as ordinary characters.
    const bool rich = !fOwner->PlainText() && got == 5 && std::string_view(head, 5) == "{\\rtf";
    // Rich text is read from after the byte-order mark, plain text from where the stream stood at
    // the call, so nothing of it is skipped.
    Stream->SetPosition(rich ? richStart : start);
    if (!fOwner->LoadFromStream(Stream, rich ? sfRichText : sfPlainText, CP_UTF8))
      throw EStreamError("The rich text could not be read");
  }
  void SaveToStream(TStream* Stream) const override {
    // The format follows PlainText, as in loading; a failure reported by the control becomes an
    // exception.
    if (!fOwner->SaveToStream(Stream, fOwner->PlainText() ? sfPlainText : sfRichText, CP_UTF8))
      throw EWriteError("The rich text could not be written");
  }

private:
  // Searching for CR LF is enough because the control's Text() writes each paragraph break that
  // way. A line break within a paragraph does not split it.
  std::vector<std::string> split() const {
    std::vector<std::string> lines;
    const std::string text = fOwner->Text();
    if (text.empty()) return lines;
    size_t start = 0;
    for (;;) {
      const size_t end = text.find("\r\n", start);
      if (end == std::string::npos) {
        lines.push_back(text.substr(start));
        break;
      }
      lines.push_back(text.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }
  // Each change of a single line ends here and replaces the whole document through SetText.
  // Formats in all lines are therefore reset to the default, and the caret goes to the start.
  void join(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i) text += "\r\n";
      text += lines[i];
    }
    fOwner->SetText(text);
  }

  TCustomRichEdit* fOwner;
};

}  // namespace

// ---- TCustomRichEdit ----------------------------------------------------------------

TCustomRichEdit::TCustomRichEdit(TComponent* AOwner)
    : TWinControl(AOwner), fImpl(std::make_unique<Impl>(this)) {
  fLines = std::make_unique<reLines>(this);
  fSelAttributes = std::make_unique<TTextAttributes>(this, atSelected);
  fDefAttributes = std::make_unique<TTextAttributes>(this, atDefaultText);
  fWordAttributes = std::make_unique<TTextAttributes>(this, atWord);
  fParagraph = std::make_unique<TParaAttributes>(this);
  SetBounds(0, 0, 185, 89);
  SetTabStop(true);
  SetColor(clWindow);
  // The lambdas hold this plain pointer. Their context object is the document itself, so the
  // connections end with it.
  Impl* impl = fImpl.get();
  QObject::connect(impl->document.get(), &QTextDocument::contentsChange, impl->document.get(),
                   [impl](int position, int removed, int added) {
                     // Change may run a handler of the program; what it throws must not pass
                     // through Qt's signal code.
                     try {
                       impl->documentChanged(position, removed, added);
                     } catch (...) {
                       detail::reportEventException(impl->owner);
                     }
                   });
  QObject::connect(impl->document.get(), &QTextDocument::undoCommandAdded, impl->document.get(),
                   [impl] { impl->undoStepAdded(); });
  // The default format follows the control's font.
  FontChanged();
}

TCustomRichEdit::~TCustomRichEdit() {
  if (fImpl->widget) fImpl->widget->release();
  // The layout may still use the editor's viewport as its paint device. The document belongs to
  // the control, so it has to let go of that widget before the window is released.
  fImpl->document->documentLayout()->setPaintDevice(nullptr);
  releaseWindow();
}

detail::ControlWindow* TCustomRichEdit::CreatePlatformWindow(detail::ControlWindow* ParentWindow) {
  auto* widget = new detail::RichTextWidget(ParentWindow ? ParentWindow->widget() : nullptr, this);
  // The editor works on the control's document instead of one of its own, so text, formats and
  // undo steps do not depend on the window.
  widget->setDocument(fImpl->document.get());
  fImpl->widget = widget;
  Impl* impl = fImpl.get();
  // Copies the widget's cursor into the control, so the selection is still known when there is no
  // widget. An exception from a handler is reported here, outside Qt's signal code.
  const auto selectionMoved = [impl] {
    if (!impl->widget) return;
    impl->cursor = impl->widget->textCursor();
    try {
      impl->selectionMaybeChanged();
    } catch (...) {
      detail::reportEventException(impl->owner);
    }
  };
  // Both signals lead to the same handler, as one user action may raise either or both;
  // selectionMaybeChanged drops the repeated report.
  QObject::connect(widget, &QTextEdit::cursorPositionChanged, widget, selectionMoved);
  QObject::connect(widget, &QTextEdit::selectionChanged, widget, selectionMoved);
  return widget;
}

void TCustomRichEdit::CreateWnd() {
  // Setting the document put the editor's caret at the start; this brings back the selection made
  // before the window existed. CreatePlatformWindow must have run, since the widget is used
  // unchecked.
  fImpl->widget->setTextCursor(fImpl->cursor);
  applyWindowState();
  TWinControl::CreateWnd();
}

// The one place that carries the behaviour properties to the editor. The setters store their value
// and call this; without a widget it does nothing, and CreateWnd applies the stored values later.
void TCustomRichEdit::applyWindowState() {
  detail::RichTextWidget* w = fImpl->widget;
  if (!w) return;
  w->setReadOnly(fReadOnly);
  w->setLineWrapMode(fWordWrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
  // fKeepScrollBars decides only between permanent and when needed. A bar that fScrollBars does
  // not name stays off in either case.
  const Qt::ScrollBarPolicy shown = fKeepScrollBars ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
  w->setVerticalScrollBarPolicy(fScrollBars == ssVertical || fScrollBars == ssBoth ? shown : Qt::ScrollBarAlwaysOff);
  // Wrapped text fits the width, so the horizontal bar is left out with word wrap.
  w->setHorizontalScrollBarPolicy((fScrollBars == ssHorizontal || fScrollBars == ssBoth) && !fWordWrap
                                      ? shown
                                      : Qt::ScrollBarAlwaysOff);
  w->setAcceptDrops(fDragDropText);
  w->viewport()->setAcceptDrops(fDragDropText);
  w->setAcceptRichText(!fPlainText);
  // Qt's option means that Tab leaves the editor, the reverse of fWantTabs.
  w->setTabChangesFocus(!fWantTabs);
  w->setFrameShape(fBorderStyle == bsNone ? QFrame::NoFrame : QFrame::StyledPanel);
  QPalette palette = w->palette();
  const TColor rgb = ColorToRGB(Color());
  // Set before the highlight colours below, which read Base to hide the selection.
  palette.setColor(QPalette::Base, QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)));
  // Without the focus a hidden selection looks like the text around it.
  const QPalette standard = w->style() ? w->style()->standardPalette() : QPalette();
  // With fHideSelection off, the inactive colours are copied from the active ones, so the
  // selection looks the same with and without the focus.
  palette.setColor(QPalette::Inactive, QPalette::Highlight,
                   fHideSelection ? palette.color(QPalette::Base) : standard.color(QPalette::Active, QPalette::Highlight));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   fHideSelection ? palette.color(QPalette::Text)
                                  : standard.color(QPalette::Active, QPalette::HighlightedText));
  w->setPalette(palette);
  w->viewport()->setAutoFillBackground(true);
}

void TCustomRichEdit::WndProc(TMessage& Message) {
  if (Message.Msg == WM_UNDO) {
    // Asked before undoing, because taking back the last step would make the answer 0. The message
    // is finished here and does not reach the inherited handler.
    Message.Result = CanUndo() ? 1 : 0;
    Undo();
    return;
  }
  TWinControl::WndProc(Message);
}

void TCustomRichEdit::FontChanged() {
  TWinControl::FontChanged();
  // The control's font is the default character format.
  TFont* font = Font();
  QFont qfont;
  qfont.setFamily(QString::fromStdString(font->Name()));
  // Qt refuses point sizes of 0 and below.
  qfont.setPointSize(std::max(1, font->Size()));
  qfont.setBold(font->Style().Contains(fsBold));
  qfont.setItalic(font->Style().Contains(fsItalic));
  qfont.setUnderline(font->Style().Contains(fsUnderline));
  qfont.setStrikeOut(font->Style().Contains(fsStrikeOut));
  fImpl->document->setDefaultFont(qfont);
  // The same font is kept a second time as a character format, the one SetText applies and
  // GetCharFormat returns for SCF_DEFAULT. Both have to change together.
  TCharFormat2& d = fImpl->defaultFormat;
  rtf::setFaceName(d, font->Name());
  // Heights in this format are twentieths of a point: 12 points give 240.
  d.yHeight = std::max(1, font->Size()) * 20;
  // Cleared first, so that a style the font no longer has also leaves the default format.
  d.dwEffects &= ~(CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT);
  if (font->Style().Contains(fsBold)) d.dwEffects |= CFE_BOLD;
  if (font->Style().Contains(fsItalic)) d.dwEffects |= CFE_ITALIC;
  if (font->Style().Contains(fsUnderline)) d.dwEffects |= CFE_UNDERLINE, d.bUnderlineType = CFU_UNDERLINE;
  if (font->Style().Contains(fsStrikeOut)) d.dwEffects |= CFE_STRIKEOUT;
  d.wWeight = font->Style().Contains(fsBold) ? 700 : 400;
  d.bCharSet = font->Charset();
  const TColor color = font->Color();
  // The two system colours become the automatic colour instead of a fixed value. For any other
  // colour the automatic flag has to be cleared, as it would take precedence over crTextColor.
  if (color == clWindowText || color == clDefault) {
    d.dwEffects |= CFE_AUTOCOLOR;
  } else {
    d.dwEffects &= ~CFE_AUTOCOLOR;
    d.crTextColor = COLORREF(ColorToRGB(color)) & 0x00FFFFFF;
  }
  if (fImpl->widget) fImpl->widget->setFont(qfont);
}

// Does nothing: changes of the text are reported by the document's signal, through documentChanged
// and Change.
void TCustomRichEdit::TextChanged() {}

void TCustomRichEdit::Change() {
  if (OnChange) OnChange(this);
}

void TCustomRichEdit::SelectionChange() {
  if (OnSelectionChange) OnSelectionChange(this);
}

// ---- content -----------------------------------------------------------------------

std::string TCustomRichEdit::Text() const {
  QTextCursor c(fImpl->document.get());
  c.select(QTextCursor::Document);
  // Paragraph breaks are U+2029 in the document and CR LF here; line
  // breaks inside a paragraph U+2028 there and U+000B here.
  QString text = c.selectedText();
  text.replace(QChar(QChar::ParagraphSeparator), QStringLiteral("\r\n"));
  text.replace(QChar(QChar::LineSeparator), QChar(0x0B));
  return text.toStdString();
}

void TCustomRichEdit::SetText(const std::string& Value) {
  Impl::KindScope scope(*fImpl, ukUnknown);
  QTextCursor c(fImpl->document.get());
  c.select(QTextCursor::Document);
  // Joins the removal and the insertion into one undo step.
  c.beginEditBlock();
  c.removeSelectedText();
  // The text takes the default format.
  QTextCharFormat cf;
  rtf::applyCharFormat(cf, fImpl->defaultFormat);
  c.setCharFormat(cf);
  // Removing the text leaves one paragraph with its old alignment and indents; this resets it, so
  // the new text does not inherit them.
  c.setBlockFormat(QTextBlockFormat());
  c.insertText(detail::richInputText(Value), cf);
  c.endEditBlock();
  // Comes after the edits, which would set the flag again.
  fImpl->document->setModified(false);
  // A new cursor stands at position 0, so the caret goes to the start and nothing stays selected.
  QTextCursor at(fImpl->document.get());
  fImpl->setCurrent(at);
}

void TCustomRichEdit::Clear() {
  SetText("");
  // SetText alone could be undone; Clear also drops the history. The kinds and the step count must
  // be emptied with it, as they are matched to the document's steps by index.
  fImpl->document->clearUndoRedoStacks();
  fImpl->undoKinds.clear();
  fImpl->lastSteps = 0;
}

int32_t TCustomRichEdit::GetTextLen() const { return fImpl->length(); }

std::string TCustomRichEdit::GetTextRange(int32_t StartPos, int32_t EndPos) const {
  // A negative end means the end of the text. An empty or reversed range gives an empty string.
  const int32_t a = fImpl->clampPos(StartPos), b = EndPos < 0 ? fImpl->length() : fImpl->clampPos(EndPos);
  if (b <= a) return {};
  return detail::richRangeText(*fImpl->document, a, b);
}

// ---- selection -----------------------------------------------------------------------

int32_t TCustomRichEdit::SelStart() const { return fImpl->current().selectionStart(); }

void TCustomRichEdit::SetSelStart(int32_t Value) { SetSelection(Value, Value, false); }

int32_t TCustomRichEdit::SelLength() const {
  const QTextCursor c = fImpl->current();
  return c.selectionEnd() - c.selectionStart();
}

void TCustomRichEdit::SetSelLength(int32_t Value) {
  const int32_t start = SelStart();
  // The start stays where it is and a negative length counts as 0. A length that goes past the
  // text is limited in SetSelection.
  SetSelection(start, start + std::max(Value, 0), true);
}

TCharRange TCustomRichEdit::GetSelection() const {
  const QTextCursor c = fImpl->current();
  return TCharRange{c.selectionStart(), c.selectionEnd()};
}

void TCustomRichEdit::SetSelection(int32_t StartPos, int32_t EndPos, bool ScrollCaret) {
  QTextCursor c(fImpl->document.get());
  // A negative position stands for the end of the text, so 0 and -1 select everything.
  const int32_t start = StartPos < 0 ? fImpl->length() : fImpl->clampPos(StartPos);
  const int32_t end = EndPos < 0 ? fImpl->length() : fImpl->clampPos(EndPos);
  c.setPosition(start);
  // The caret ends up at EndPos and the anchor at StartPos. They may be given in reverse order;
  // SelStart still returns the smaller one.
  c.setPosition(end, QTextCursor::KeepAnchor);
  fImpl->setCurrent(c, ScrollCaret);
}

std::string TCustomRichEdit::SelText() const {
  const QTextCursor c = fImpl->current();
  return detail::richRangeText(*fImpl->document, c.selectionStart(), c.selectionEnd());
}

void TCustomRichEdit::SetSelText(const std::string& Value) { ReplaceSelection(Value, true, false); }

// SetSelText, ClearSelection and the plain text pastes all end here. An empty Value just deletes
// the selection, and with nothing selected the text is inserted at the caret.
void TCustomRichEdit::ReplaceSelection(const std::string& Value, bool Undoable, bool KeepSelected) {
  QTextCursor c = fImpl->current();
  // The earlier setting is put back afterwards instead of simply switching undo on, because
  // SetUndoLimit(0) may have turned it off.
  const bool undo = fImpl->document->isUndoRedoEnabled();
  if (!Undoable) fImpl->document->setUndoRedoEnabled(false);
  // Noted before the edit: inserting moves the cursor behind the new text, and KeepSelected needs
  // both ends.
  const int start = c.selectionStart();
  {
    Impl::KindScope scope(*fImpl, ukTyping);
    // One step of its own: the document would add it to a typing step.
    c.beginEditBlock();
    // The new text takes the format of the selection's start.
    c.insertText(detail::richInputText(Value));
    c.endEditBlock();
  }
  if (!Undoable) fImpl->document->setUndoRedoEnabled(undo);
  const int end = c.position();
  if (KeepSelected) {
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
  }
  fImpl->setCurrent(c, true);
}

void TCustomRichEdit::SelectAll() {
  QTextCursor c(fImpl->document.get());
  c.select(QTextCursor::Document);
  fImpl->setCurrent(c);
}

void TCustomRichEdit::ClearSelection() {
  // Entered before ReplaceSelection opens its own scope, so the step is recorded as a deletion and
  // not as typing.
  Impl::KindScope scope(*fImpl, ukDelete);
  ReplaceSelection("", true, false);
}

uint32_t TCustomRichEdit::SelectionType() const {
  const QTextCursor c = fImpl->current();
  if (!c.hasSelection()) return SEL_EMPTY;
  const QString text = c.selectedText();
  // Pictures stand in the text as U+FFFC. Two letters and one picture give a size of 3 and 1
  // object, so chars is 2 and the result combines SEL_TEXT, SEL_MULTICHAR and SEL_OBJECT.
  const qsizetype objects = text.count(QChar(QChar::ObjectReplacementCharacter));
  const qsizetype chars = text.size() - objects;
  uint32_t type = 0;
  if (chars > 0) type |= SEL_TEXT;
  if (chars > 1) type |= SEL_MULTICHAR;
  if (objects > 0) type |= SEL_OBJECT;
  if (objects > 1) type |= SEL_MULTIOBJECT;
  return type;
}

void TCustomRichEdit::SetHideSelection(bool Value) {
  fHideSelection = Value;
  applyWindowState();
}

// ---- formats -------------------------------------------------------------------------

uint32_t TCustomRichEdit::GetCharFormat(uint32_t Scope, TCharFormat2& Format) const {
  const QFont documentFont = fImpl->document->defaultFont();
  if (Scope == SCF_DEFAULT) {
    Format = fImpl->defaultFormat;
    // The default format is complete, so each field is marked as valid.
    Format.dwMask = CFM_ALL2;
    return Format.dwMask;
  }
  QTextCursor c = fImpl->current();
  // A selection takes precedence over the word; the word at the caret is used only when nothing is
  // selected.
  if ((Scope & SCF_WORD) && !c.hasSelection()) c.select(QTextCursor::WordUnderCursor);
  if (Scope & SCF_ALL) c.select(QTextCursor::Document);
  // With only a caret the answer is the format at the caret, where there is nothing to compare.
  if (!c.hasSelection()) {
    Format = rtf::readCharFormat(c.charFormat(), documentFont);
    return Format.dwMask;
  }
  // The first character's format; the mask keeps what every fragment of
  // the range shares.
  const int from = c.selectionStart(), to = c.selectionEnd();
  bool first = true;
  uint32_t mask = CFM_ALL2;
  // Visits the paragraphs that overlap the range and, inside them, the fragments, which are runs
  // of equal format.
  for (QTextBlock b = fImpl->document->findBlock(from); b.isValid() && b.position() < to; b = b.next()) {
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      if (f.position() + f.length() <= from || f.position() >= to) continue;
      const TCharFormat2 k = rtf::readCharFormat(f.charFormat(), documentFont);
      if (first) {
        Format = k;
        first = false;
        continue;
      }
      // XOR leaves the effects in which this fragment differs from the first. Comparing with the
      // first is enough: if all agree with it, they agree with each other. A bold run followed by
      // a plain one clears CFM_BOLD and leaves CFM_ITALIC set.
      const uint32_t e = Format.dwEffects ^ k.dwEffects;
      if (e & CFE_BOLD) mask &= ~CFM_BOLD;
      if (e & CFE_ITALIC) mask &= ~CFM_ITALIC;
      if (e & CFE_UNDERLINE) mask &= ~CFM_UNDERLINE;
      if (e & CFE_STRIKEOUT) mask &= ~CFM_STRIKEOUT;
      if (e & CFE_PROTECTED) mask &= ~CFM_PROTECTED;
      if (e & CFE_LINK) mask &= ~CFM_LINK;
      if (e & CFE_HIDDEN) mask &= ~CFM_HIDDEN;
      if (e & CFE_DISABLED) mask &= ~CFM_DISABLED;
      if (e & (CFE_SUBSCRIPT | CFE_SUPERSCRIPT)) mask &= ~(CFM_SUBSCRIPT | CFM_SUPERSCRIPT);
      // Two automatic colours are equal whatever crTextColor holds. The values are compared only
      // when both are explicit; one automatic and one explicit colour always differ. The
      // background works the same way.
      if ((e & CFE_AUTOCOLOR) || (!(k.dwEffects & CFE_AUTOCOLOR) && k.crTextColor != Format.crTextColor))
        mask &= ~CFM_COLOR;
      if ((e & CFE_AUTOBACKCOLOR) || (!(k.dwEffects & CFE_AUTOBACKCOLOR) && k.crBackColor != Format.crBackColor))
        mask &= ~CFM_BACKCOLOR;
      if (k.yHeight != Format.yHeight) mask &= ~CFM_SIZE;
      if (k.yOffset != Format.yOffset) mask &= ~CFM_OFFSET;
      if (!std::equal(std::begin(k.szFaceName), std::end(k.szFaceName), std::begin(Format.szFaceName)))
        mask &= ~CFM_FACE;
      if (k.bCharSet != Format.bCharSet) mask &= ~CFM_CHARSET;
      if (k.wWeight != Format.wWeight) mask &= ~CFM_WEIGHT;
      if (k.bUnderlineType != Format.bUnderlineType) mask &= ~CFM_UNDERLINETYPE;
      if (k.bRevAuthor != Format.bRevAuthor) mask &= ~CFM_REVAUTHOR;
    }
  }
  // No fragment was found, as when only a paragraph break is selected. The cursor's format is
  // returned instead, and the mask is still full.
  if (first) Format = rtf::readCharFormat(c.charFormat(), documentFont);
  Format.dwMask = mask;
  return mask;
}

bool TCustomRichEdit::SetCharFormat(uint32_t Scope, const TCharFormat2& Format) {
  Impl::KindScope scope(*fImpl, ukUnknown);
  if (Scope == SCF_DEFAULT) {
    TCharFormat2& d = fImpl->defaultFormat;
    const uint32_t m = Format.dwMask;
    // The old default goes in first and Format over it, so the fields that Format's mask leaves
    // out keep their values. Reading the result back gives the new default.
    QTextCharFormat merged;
    rtf::applyCharFormat(merged, d);
    rtf::applyCharFormat(merged, Format);
    d = rtf::readCharFormat(merged, fImpl->document->defaultFont());
    QFont font = fImpl->document->defaultFont();
    if (m & CFM_FACE) font.setFamily(QString::fromStdString(rtf::faceName(d)));
    // From twentieths of a point back to points: 240 gives 12.0. At least 1 is used, as the size
    // must be positive.
    if (m & CFM_SIZE) font.setPointSizeF(std::max(1, d.yHeight) / 20.0);
    if (m & CFM_BOLD) font.setBold(d.dwEffects & CFE_BOLD);
    if (m & CFM_ITALIC) font.setItalic(d.dwEffects & CFE_ITALIC);
    fImpl->document->setDefaultFont(font);
    // An empty document types in the new default.
    if (fImpl->length() == 0) {
      QTextCursor c = fImpl->current();
      c.setCharFormat(merged);
      fImpl->setCurrent(c);
    }
    return true;
  }
  // A scope with any other bit is refused before anything is changed.
  if (Scope & ~(SCF_SELECTION | SCF_WORD | SCF_ALL)) return false;
  QTextCursor c = fImpl->current();
  if ((Scope & SCF_WORD) && !c.hasSelection()) c.select(QTextCursor::WordUnderCursor);
  if (Scope & SCF_ALL) c.select(QTextCursor::Document);
  if (!c.hasSelection()) {
    // The format of what is typed next.
    QTextCharFormat cf = c.charFormat();
    rtf::applyCharFormat(cf, Format);
    c.setCharFormat(cf);
    // Stored directly and not through setCurrent, since the selection has not moved; the widget is
    // given the format separately so that typing there uses it.
    fImpl->cursor = c;
    if (fImpl->widget) fImpl->widget->setCurrentCharFormat(cf);
    return true;
  }
  const int from = c.selectionStart(), to = c.selectionEnd();
  QTextCursor edit(fImpl->document.get());
  // All pieces change within one edit block, so a single undo takes the whole format change back.
  edit.beginEditBlock();
  // Each fragment keeps what the mask leaves alone.
  std::vector<std::pair<std::pair<int, int>, QTextCharFormat>> pieces;
  for (QTextBlock b = fImpl->document->findBlock(from); b.isValid() && b.position() < to; b = b.next()) {
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      // A fragment may reach beyond the selection: with one from 0 to 10 and a selection from 4 to
      // 6, only 4 to 6 is changed.
      const int fs = std::max(f.position(), from), fe = std::min(f.position() + f.length(), to);
      if (fe <= fs) continue;
      QTextCharFormat cf = f.charFormat();
      rtf::applyCharFormat(cf, Format);
      pieces.push_back({{fs, fe}, cf});
    }
  }
  // Applied in a second pass, because setting a format splits and joins fragments, which would
  // upset the iteration above.
  for (const auto& [range, cf] : pieces) {
    edit.setPosition(range.first);
    edit.setPosition(range.second, QTextCursor::KeepAnchor);
    // Replaces the format instead of merging it; cf already holds the old properties together with
    // the changes.
    edit.setCharFormat(cf);
  }
  edit.endEditBlock();
  return true;
}

uint32_t TCustomRichEdit::GetParaFormat(TParaFormat2& Format) const {
  const QTextCursor c = fImpl->current();
  // The first paragraph supplies the values, and the mask loses each property in which a later one
  // differs. The paragraph holding the end of the selection counts as well, even if the selection
  // stops at its very start.
  QTextBlock b = fImpl->document->findBlock(c.selectionStart());
  const QTextBlock last = fImpl->document->findBlock(c.selectionEnd());
  Format = rtf::readParaFormat(b);
  uint32_t mask = PFM_ALL2;
  for (b = b.next(); b.isValid() && b.blockNumber() <= last.blockNumber(); b = b.next()) {
    const TParaFormat2 k = rtf::readParaFormat(b);
    if (k.wAlignment != Format.wAlignment) mask &= ~PFM_ALIGNMENT;
    if (k.dxStartIndent != Format.dxStartIndent) mask &= ~PFM_STARTINDENT;
    if (k.dxOffset != Format.dxOffset) mask &= ~PFM_OFFSET;
    if (k.dxRightIndent != Format.dxRightIndent) mask &= ~PFM_RIGHTINDENT;
    if (k.dySpaceBefore != Format.dySpaceBefore) mask &= ~PFM_SPACEBEFORE;
    if (k.dySpaceAfter != Format.dySpaceAfter) mask &= ~PFM_SPACEAFTER;
    // The number means something different under each rule, so value and rule have to agree
    // together.
    if (k.dyLineSpacing != Format.dyLineSpacing || k.bLineSpacingRule != Format.bLineSpacingRule)
      mask &= ~PFM_LINESPACING;
    if (k.wNumbering != Format.wNumbering) mask &= ~PFM_NUMBERING;
    if (k.wNumberingStyle != Format.wNumberingStyle) mask &= ~PFM_NUMBERINGSTYLE;
    if (k.wNumberingStart != Format.wNumberingStart) mask &= ~PFM_NUMBERINGSTART;
    if (k.wNumberingTab != Format.wNumberingTab) mask &= ~PFM_NUMBERINGTAB;
    if (k.sStyle != Format.sStyle) mask &= ~PFM_STYLE;
    // Tab stops are compared only up to the count, which is kept within the array's size; entries
    // beyond it carry no meaning.
    if (k.cTabCount != Format.cTabCount ||
        !std::equal(k.rgxTabs, k.rgxTabs + std::clamp<int>(k.cTabCount, 0, MAX_TAB_STOPS), Format.rgxTabs))
      mask &= ~PFM_TABSTOPS;
    if ((k.wEffects ^ Format.wEffects) & (PFE_TABLE | PFE_TABLECELLEND)) mask &= ~PFM_TABLE;
    if ((k.wEffects ^ Format.wEffects) & PFE_RTLPARA) mask &= ~PFM_RTLPARA;
  }
  Format.dwMask = mask;
  return mask;
}

bool TCustomRichEdit::SetParaFormat(const TParaFormat2& Format) {
  Impl::KindScope scope(*fImpl, ukUnknown);
  const QTextCursor c = fImpl->current();
  QTextDocument* doc = fImpl->document.get();
  // With only a caret both numbers are the same, so the paragraph around it is formatted.
  const int first = doc->findBlock(c.selectionStart()).blockNumber();
  const int last = doc->findBlock(c.selectionEnd()).blockNumber();
  QTextCursor edit(doc);
  edit.beginEditBlock();
  for (QTextBlock b = doc->findBlockByNumber(first); b.isValid() && b.blockNumber() <= last; b = b.next()) {
    QTextCursor at(b);
    // The paragraph's present format goes in with Format, so that properties outside the mask can
    // be kept.
    at.setBlockFormat(rtf::applyParaFormat(b.blockFormat(), Format));
  }
  // Runs after the loop, once the paragraphs carry their new numbering, and inside the edit block,
  // so that lists and paragraph formats are undone together.
  if (Format.dwMask & (PFM_NUMBERING | PFM_NUMBERINGSTYLE | PFM_NUMBERINGSTART)) rtf::syncLists(*doc, first, last);
  edit.endEditBlock();
  return true;
}

// ---- behaviour -----------------------------------------------------------------------

void TCustomRichEdit::SetReadOnly(bool Value) {
  fReadOnly = Value;
  applyWindowState();
}

void TCustomRichEdit::SetWordWrap(bool Value) {
  fWordWrap = Value;
  applyWindowState();
}

void TCustomRichEdit::SetScrollBars(TScrollStyle Value) {
  fScrollBars = Value;
  applyWindowState();
}

// Changes what the editor accepts and how Lines loads, saves and pastes from now on; formats
// already in the document are left as they are.
void TCustomRichEdit::SetPlainText(bool Value) {
  fPlainText = Value;
  applyWindowState();
}

void TCustomRichEdit::SetWantTabs(bool Value) {
  fWantTabs = Value;
  applyWindowState();
}

// 0, also used for negative values, means no limit, as paste reads it. Text already in the control
// is not shortened.
void TCustomRichEdit::SetMaxLength(int32_t Value) { fMaxLength = std::max(Value, 0); }

void TCustomRichEdit::SetKeepScrollBars(bool Value) {
  fKeepScrollBars = Value;
  applyWindowState();
}

void TCustomRichEdit::SetDragDropText(bool Value) {
  fDragDropText = Value;
  applyWindowState();
}

// The option lives in the editor widget. Without a window it reads as false and setting it has no
// effect; LanguageOptions works the same way, with 0.
bool TCustomRichEdit::AutoWordSelection() const { return fImpl->widget && fImpl->widget->autoWordSelection; }

void TCustomRichEdit::SetAutoWordSelection(bool Value) {
  if (fImpl->widget) fImpl->widget->autoWordSelection = Value;
}

uint32_t TCustomRichEdit::LanguageOptions() const { return fImpl->widget ? fImpl->widget->languageOptions : 0; }

void TCustomRichEdit::SetLanguageOptions(uint32_t Value) {
  if (fImpl->widget) fImpl->widget->languageOptions = Value;
}

void TCustomRichEdit::SetBorderStyle(TFormBorderStyle Value) {
  fBorderStyle = Value;
  applyWindowState();
}

bool TCustomRichEdit::Modified() const { return fImpl->document->isModified(); }

void TCustomRichEdit::SetModified(bool Value) { fImpl->document->setModified(Value); }

// ---- undo and clipboard ------------------------------------------------------------------

bool TCustomRichEdit::CanUndo() const { return fImpl->document->isUndoAvailable(); }
bool TCustomRichEdit::CanRedo() const { return fImpl->document->isRedoAvailable(); }

void TCustomRichEdit::Undo() {
  QTextCursor c = fImpl->current();
  // The document moves the cursor to the place of the undone edit, and setCurrent then makes that
  // the selection.
  fImpl->document->undo(&c);
  // The step count must follow the document, or the next edit would be labelled from the wrong
  // index. undoKinds keeps its entries, since RedoKind still reads those of the undone steps.
  fImpl->lastSteps = fImpl->document->availableUndoSteps();
  fImpl->setCurrent(c);
}

void TCustomRichEdit::Redo() {
  QTextCursor c = fImpl->current();
  fImpl->document->redo(&c);
  fImpl->lastSteps = fImpl->document->availableUndoSteps();
  fImpl->setCurrent(c);
}

void TCustomRichEdit::ClearUndo() {
  fImpl->document->clearUndoRedoStacks();
  // The kinds are matched to undo steps by index, so they must go whenever the document's stacks
  // are cleared.
  fImpl->undoKinds.clear();
  fImpl->lastSteps = 0;
}

TRichUndoKind TCustomRichEdit::UndoKind() const { return CanUndo() ? fImpl->undoKind() : ukUnknown; }

TRichUndoKind TCustomRichEdit::RedoKind() const {
  if (!CanRedo()) return ukUnknown;
  // The entry just above the steps that can still be undone: after undoing one of three, 2 steps
  // remain and index 2 holds the kind of the undone one.
  const size_t next = size_t(std::max(0, fImpl->document->availableUndoSteps()));
  return next < fImpl->undoKinds.size() ? fImpl->undoKinds[next] : ukUnknown;
}

int32_t TCustomRichEdit::SetUndoLimit(int32_t Value) {
  // The document keeps every step or none: any depth above 0 is kept as
  // asked.
  fUndoLimit = std::max(Value, 0);
  // An undo limit of 0 switches recording off altogether.
  fImpl->document->setUndoRedoEnabled(fUndoLimit > 0);
  return fUndoLimit;
}

namespace {

QClipboard* reClipboard() {
  // Qt's clipboard exists only with a GUI application. With none, or with a plain core
  // application, this gives null, which the callers check for.
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

}  // namespace

void TCustomRichEdit::CopyToClipboard() {
  QClipboard* clipboard = reClipboard();
  const QTextCursor c = fImpl->current();
  // With nothing selected the clipboard keeps what it has.
  if (!clipboard || !c.hasSelection()) return;
  auto* data = new QMimeData;
  QString text = c.selection().toPlainText();
  data->setText(text);
  // Outside plain text mode the same selection is offered in three forms, and the receiving
  // program picks the one it can use. This control's own paste tries the rich text form before the
  // plain one.
  if (!fPlainText) {
    data->setHtml(c.selection().toHtml());
    const std::string rtf = RichText(true);
    data->setData(QStringLiteral("text/rtf"), QByteArray(rtf.data(), qsizetype(rtf.size())));
  }
  // The clipboard takes ownership of the data, so it is not deleted here.
  clipboard->setMimeData(data);
}

void TCustomRichEdit::CutToClipboard() {
  // A read-only control does not even copy here; CopyToClipboard itself has no such check.
  if (fReadOnly || SelLength() == 0) return;
  CopyToClipboard();
  // The outermost scope, so the deletion that follows is recorded as ukCut.
  Impl::KindScope scope(*fImpl, ukCut);
  ClearSelection();
}

bool TCustomRichEdit::CanPaste() const {
  QClipboard* clipboard = reClipboard();
  if (!clipboard || fReadOnly) return false;
  const QMimeData* data = clipboard->mimeData();
  // Tests for the two forms that paste can read; HTML alone is not enough.
  return data && (data->hasText() || data->hasFormat(QStringLiteral("text/rtf")));
}

void TCustomRichEdit::Impl::paste(const QMimeData* Source) {
  if (!Source || owner->fReadOnly) return;
  KindScope scope(*this, ukPaste);
  const QTextCursor c = current();
  // The selection is about to be replaced, so its length is available again. With a limit of 100,
  // a text of 90 and 20 selected, there is room for 100 - (90 - 20) = 30.
  const int32_t room = owner->fMaxLength > 0
                           ? std::max(0, owner->fMaxLength - (length() - (c.selectionEnd() - c.selectionStart())))
                           : INT32_MAX;
  if (!owner->fPlainText && Source->hasFormat(QStringLiteral("text/rtf"))) {
    const QByteArray bytes = Source->data(QStringLiteral("text/rtf"));
    rtf::Document model;
    // Rich text that would pass the length limit goes in as cut plain text.
    if (rtf::readRtf(std::string_view(bytes.constData(), size_t(bytes.size())), model)) {
      // Counts the length the text will have in the document, one for each paragraph break and
      // then the characters of each run. Two paragraphs "ab" and "cd" without a closing mark give
      // 1 + 4 = 5.
      int64_t size = int64_t(model.Paragraphs.size()) - (model.EndsWithParagraphMark ? 0 : 1);
      for (const rtf::Paragraph& p : model.Paragraphs)
        for (const rtf::Run& r : p.Runs) size += int64_t(QString::fromStdString(r.Text).size());
      // If the text is too long or SetRichText refuses it, control falls through to the plain text
      // below, provided the source has any.
      if (size <= room && owner->SetRichText(std::string(bytes.constData(), size_t(bytes.size())), true)) return;
    }
  }
  if (!Source->hasText()) return;
  QString text = Source->text();
  // Folded before measuring, so that a break counts as one character, as it does in the document.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  if (text.size() > room) text.truncate(room);
  owner->ReplaceSelection(text.toStdString(), true, false);
}

void TCustomRichEdit::PasteFromClipboard() {
  QClipboard* clipboard = reClipboard();
  if (clipboard) fImpl->paste(clipboard->mimeData());
}

void TCustomRichEdit::PasteAsPlainText() {
  QClipboard* clipboard = reClipboard();
  if (!clipboard || fReadOnly) return;
  // Opened around ReplaceSelection, so the step is recorded as a paste. The text takes the format
  // at the place of insertion, whatever rich form the clipboard also holds.
  Impl::KindScope scope(*fImpl, ukPaste);
  ReplaceSelection(clipboard->text().toStdString(), true, false);
}

}  // namespace varnexa
