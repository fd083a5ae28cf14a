#pragma once
// Private to platform/widgets: the state of the rich-edit control (its
// document and selection) and the helpers its sources share.

#include <QtCore/QMimeData>
#include <QtCore/QRegularExpression>
#include <QtGui/QDropEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPaintDevice>
#include <QtGui/QSyntaxHighlighter>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtWidgets/QTextEdit>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/widgets/control_window_p.h"
#include "platform/widgets/rich_edit.h"
#include "platform/gui/rich_text_bridge_p.h"

namespace varnexa {

namespace detail {

// The zoom of the view: a device of the screen's resolution times the
// zoom, whose resolution the document's layout takes. Text is laid out,
// drawn and hit at that scale, so mouse positions need no scaling back;
// sizes the document keeps in pixels (indents, spacings, pictures) keep
// them.
class RichZoomDevice final : public QPaintDevice {
public:
  explicit RichZoomDevice(double Scale) : fScale(Scale) {}
  QPaintEngine* paintEngine() const override { return nullptr; }

protected:
  int metric(PaintDeviceMetric Metric) const override {
    switch (Metric) {
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return std::max(1, int(std::lround(96 * fScale)));
      case PdmDepth: return 32;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
      case PdmNumColors: return INT_MAX;
      default: return 1000;
    }
  }

private:
  double fScale;
};

}  // namespace detail

// ---- the control's state ---------------------------------------------------------

struct TCustomRichEdit::Impl {
  explicit Impl(TCustomRichEdit* Owner) : owner(Owner), document(std::make_unique<QTextDocument>()) {
    document->setUndoRedoEnabled(true);
    document->setDocumentMargin(1);
    // The layout makes the document report each change with its range.
    (void)document->documentLayout();
    cursor = QTextCursor(document.get());
    defaultFormat = rtf::plainCharFormat();
  }

  TCustomRichEdit* owner;
  std::unique_ptr<QTextDocument> document;
  QTextCursor cursor;
  detail::RichTextWidget* widget = nullptr;
  TCharFormat2 defaultFormat;
  int32_t zoomNumerator = 0;
  int32_t zoomDenominator = 0;
  std::unique_ptr<detail::RichZoomDevice> zoomDevice;
  int32_t lastSelStart = 0;
  int32_t lastSelEnd = 0;
  int32_t changeLock = 0;
  std::unique_ptr<QSyntaxHighlighter> linkMarker;
  // The kind of every undo step from the first (index: step number - 1),
  // and the kind the next step takes (set by the outermost KindScope).
  // The kind of every edit the undo history holds, in the document's count
  // of them (an undo step of several edits has the kind on each), and the
  // kind the next step takes (set by the outermost KindScope).
  std::vector<TRichUndoKind> undoKinds;
  TRichUndoKind pendingKind = ukUnknown;
  int32_t kindScopes = 0;
  // The edit count when the outermost scope began, and when it was last
  // known outside a step.
  int scopeStart = 0;
  int lastSteps = 0;

  // The undo steps made while it lives are of Kind, unless an enclosing
  // scope named one already (a drop that pastes stays a drop).
  struct KindScope {
    KindScope(Impl& Owner, TRichUndoKind Kind) : owner(Owner) { enter(Kind); }
    ~KindScope() { leave(); }
    void enter(TRichUndoKind Kind);
    void leave();
    KindScope(const KindScope&) = delete;
    KindScope& operator=(const KindScope&) = delete;
    Impl& owner;
  };
  // A new undo step was made: it takes the pending kind.
  void undoStepAdded();
  // The kind of the step Undo would take.
  TRichUndoKind undoKind() const;

  QTextCursor current() const;
  void setCurrent(const QTextCursor& Cursor, bool ScrollCaret = false);
  void selectionMaybeChanged();
  void documentChanged(int Position, int Removed, int Added);
  // The link at Position (a link format or, with automatic detection, an
  // address in the text): its range and target.
  bool linkAt(int Position, int& Start, int& End, std::string* Target) const;
  // Pastes rich text, else plain text, within the length limit.
  void paste(const QMimeData* Source);
  int32_t length() const { return document->characterCount() - 1; }
  int32_t clampPos(int32_t Pos) const { return std::clamp(Pos, 0, length()); }
};

namespace detail {

// The editor widget: the control's document in a toolkit text editor. The
// clipboard goes through the control (rich text first), and the links
// report the mouse.
class RichTextWidget : public ControlWidget<QTextEdit> {
public:
  RichTextWidget(QWidget* Parent, TCustomRichEdit* Control) : ControlWidget<QTextEdit>(Parent, Control) {
    fImpl = Control->fImpl.get();
    ownsPainting = false;
    viewport()->setMouseTracking(true);
  }

  ~RichTextWidget() override {
    if (fImpl) {
      fImpl->cursor = textCursor();
      fImpl->widget = nullptr;
    }
  }

  // The control is going: the editor must no longer show its document.
  void release() {
    if (!fImpl) return;
    fImpl->cursor = textCursor();
    fImpl->widget = nullptr;
    fImpl = nullptr;
    setDocument(new QTextDocument(this));
  }


  TCustomRichEdit::Impl* fImpl;
  // Options of the window: whole-word mouse selection, the input-language
  // bits it keeps.
  bool autoWordSelection = false;
  uint32_t languageOptions = 0;
  // The link under the last button press: its range and the button.
  int fLinkStart = -1;
  int fLinkEnd = -1;
  Qt::MouseButton fLinkButton = Qt::NoButton;

protected:
  QMimeData* createMimeDataFromSelection() const override {
    auto* data = QTextEdit::createMimeDataFromSelection();
    if (fImpl && !fImpl->owner->PlainText()) {
      const std::string rtf = fImpl->owner->RichText(true);
      data->setData(QStringLiteral("text/rtf"), QByteArray(rtf.data(), qsizetype(rtf.size())));
    }
    return data;
  }

  bool canInsertFromMimeData(const QMimeData* Source) const override {
    return Source->hasText() || Source->hasFormat(QStringLiteral("text/rtf")) || QTextEdit::canInsertFromMimeData(Source);
  }

  void insertFromMimeData(const QMimeData* Source) override {
    if (fImpl) fImpl->paste(Source);
  }

  void keyPressEvent(QKeyEvent* e) override {
    if (fImpl) {
      TCustomRichEdit* control = fImpl->owner;
      const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
      if ((enter && !control->WantReturns()) || (e->key() == Qt::Key_Tab && !control->WantTabs())) {
        e->ignore();
        QWidget::keyPressEvent(e);
        return;
      }
      // The length limit holds for typing: a character that would pass it
      // is refused.
      if (control->MaxLength() > 0 && !e->text().isEmpty() && e->text().at(0).isPrint() &&
          !textCursor().hasSelection() && fImpl->length() >= control->MaxLength())
        return;
    }
    if (!fImpl) {
      ControlWidget<QTextEdit>::keyPressEvent(e);
      return;
    }
    const TRichUndoKind kind = keyKind(e);
    TCustomRichEdit::Impl::KindScope scope(*fImpl, kind);
    // Typing goes on in a typing step; after any other step it starts a
    // step of its own (the document would add it to a pasted block).
    if (kind == ukTyping && fImpl->undoKind() != ukTyping) {
      QTextCursor block = textCursor();
      block.beginEditBlock();
      ControlWidget<QTextEdit>::keyPressEvent(e);
      block.endEditBlock();
      return;
    }
    ControlWidget<QTextEdit>::keyPressEvent(e);
  }

  void dropEvent(QDropEvent* e) override {
    if (!fImpl) {
      ControlWidget<QTextEdit>::dropEvent(e);
      return;
    }
    TCustomRichEdit::Impl::KindScope scope(*fImpl, ukDragDrop);
    ControlWidget<QTextEdit>::dropEvent(e);
  }

  void mouseMoveEvent(QMouseEvent* e) override {
    ControlWidget<QTextEdit>::mouseMoveEvent(e);
    if (autoWordSelection && (e->buttons() & Qt::LeftButton) && fSelectAnchor >= 0) growToWords();
    linkEvent(e, rlaMouseMove);
  }
  void mousePressEvent(QMouseEvent* e) override {
    // Without drag and drop a press on the selection does not pick it up:
    // it places the caret there, as a press elsewhere does.
    if (fImpl && !fImpl->owner->DragDropText() && e->button() == Qt::LeftButton && textCursor().hasSelection()) {
      QTextCursor c = textCursor();
      const int at = cursorForPosition(e->position().toPoint()).position();
      if (at >= c.selectionStart() && at <= c.selectionEnd()) {
        c.setPosition(at);
        setTextCursor(c);
      }
    }
    ControlWidget<QTextEdit>::mousePressEvent(e);
    fSelectAnchor = e->button() == Qt::LeftButton && !(e->modifiers() & Qt::ShiftModifier)
                        ? textCursor().position()
                        : -1;
    linkEvent(e, rlaButtonDown);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    ControlWidget<QTextEdit>::mouseReleaseEvent(e);
    linkEvent(e, rlaButtonUp);
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    ControlWidget<QTextEdit>::mouseDoubleClickEvent(e);
    linkEvent(e, rlaDoubleClick);
  }

private:
  // Where the left button went down (-1: no mouse selection going on).
  int fSelectAnchor = -1;

  static TRichUndoKind keyKind(QKeyEvent* e) {
    if (e->matches(QKeySequence::Cut)) return ukCut;
    if (e->matches(QKeySequence::Paste)) return ukPaste;
    if (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete || e->matches(QKeySequence::DeleteEndOfWord) ||
        e->matches(QKeySequence::DeleteStartOfWord))
      return ukDelete;
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return ukUnknown;
    const QString text = e->text();
    if (!text.isEmpty() && (text.at(0).isPrint() || text.at(0) == QLatin1Char('\r') || text.at(0) == QLatin1Char('\t')))
      return ukTyping;
    return ukUnknown;
  }

  // A mouse selection past the word it started in takes whole words: the
  // anchor's word from its start and the caret's word to its end (or the
  // other way round when selecting backwards).
  void growToWords() {
    QTextCursor c = textCursor();
    const int anchor = fSelectAnchor, caret = c.position();
    QTextCursor a(document());
    a.setPosition(anchor);
    a.select(QTextCursor::WordUnderCursor);
    if (!a.hasSelection() || (caret >= a.selectionStart() && caret <= a.selectionEnd())) return;
    QTextCursor b(document());
    b.setPosition(caret);
    b.select(QTextCursor::WordUnderCursor);
    const bool forward = caret > anchor;
    const int from = forward ? a.selectionStart() : a.selectionEnd();
    int to = caret;
    if (b.hasSelection()) to = forward ? b.selectionEnd() : b.selectionStart();
    if (c.anchor() == from && c.position() == to) return;
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    setTextCursor(c);
  }

  void linkEvent(QMouseEvent* e, TRichLinkAction Action) {
    if (!fImpl || !fImpl->owner->OnLink) return;
    const QTextCursor at = cursorForPosition(e->position().toPoint());
    int start = 0, end = 0;
    if (!linkRange(at.position(), start, end)) return;
    const TMouseButton button = e->button() == Qt::RightButton    ? mbRight
                                : e->button() == Qt::MiddleButton ? mbMiddle
                                                                  : mbLeft;
    TCustomRichEdit* control = fImpl->owner;
    try {
      control->OnLink(control, Action, button, start, end);
    } catch (...) {
      reportEventException(control);
    }
  }

  bool linkRange(int Position, int& Start, int& End) const {
    return fImpl && fImpl->linkAt(Position, Start, End, nullptr);
  }
};


// The addresses automatic link detection shows as links.
const QRegularExpression& richLinkPattern();
// The document's characters as the control counts them: paragraph breaks
// as "\r", line breaks as U+000B, pictures as U+FFFC.
std::string richRangeText(const QTextDocument& Document, int From, int To);
// Text as the user gives it: CR LF, LF or CR end paragraphs, U+000B breaks
// a line.
QString richInputText(const std::string& Value);

}  // namespace detail
}  // namespace varnexa
