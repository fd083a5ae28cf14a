// Fitting fixed-size captions to the fonts they are shown in (see
// caption_fit_p.h). Each container (a window and the graphic controls painted
// on it) is fitted on its own: its children are the pieces, each with the
// rectangle it has, the part of it that paints (a label's text, the whole of
// anything else) and the width its caption needs.

#include "platform/widgets/caption_fit_p.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionButton>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/widgets/choice_controls.h"
#include "platform/widgets/control_window_p.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/std_controls.h"

namespace varnexa::detail {

std::vector<std::string> wrapCaption(TCanvas& Canvas, const std::string& Text, int32_t Width) {
  std::vector<std::string> lines;
  std::string line;
  size_t at = 0;
  while (at <= Text.size()) {
    size_t end = Text.find_first_of(" \n", at);
    if (end == std::string::npos) end = Text.size();
    const std::string word = Text.substr(at, end - at);
    const std::string joined = line.empty() ? word : line + ' ' + word;
    if (!line.empty() && Canvas.TextWidth(joined) > Width) {
      lines.push_back(line);
      line = word;
    } else {
      line = joined;
    }
    if (end < Text.size() && Text[end] == '\n') {
      lines.push_back(line);
      line.clear();
    }
    at = end + 1;
  }
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

namespace {

enum Anchor : uint8_t { anchorLeft, anchorRight, anchorCentre };

struct Piece {
  QRect rect;
  // The part that paints: the text of a label, the whole rectangle else.
  QRect ink;
  // The ink before fitting: pieces designed to overlap (alternatives shown
  // one at a time) do not count as each other's neighbours.
  QRect designedInk;
  // The width the caption needs; 0 for pieces without one.
  int need = 0;
  bool hidden = false;
  bool movable = true;
  Anchor anchor = anchorLeft;
  // A label paints its text only: the ink is need wide, placed by anchor.
  bool textInk = false;
  // Moved through the control's bounds when there is one, else the widget's
  // geometry.
  TControl* control = nullptr;
  QWidget* widget = nullptr;
  // The labels that can wrap instead of growing.
  TLabel* label = nullptr;
  QLabel* qlabel = nullptr;
};

QRect rectOf(const TControl* Control) {
  return QRect(Control->Left(), Control->Top(), Control->Width(), Control->Height());
}

QRect inkFor(const Piece& P, const QRect& Rect) {
  if (!P.textInk) return Rect;
  const int w = std::min(P.need, Rect.width());
  switch (P.anchor) {
    case anchorRight: return QRect(Rect.right() + 1 - w, Rect.top(), w, Rect.height());
    case anchorCentre: return QRect(Rect.left() + (Rect.width() - w) / 2, Rect.top(), w, Rect.height());
    default: return QRect(Rect.left(), Rect.top(), w, Rect.height());
  }
}

TCanvas& measuringCanvas(TFont* Font) {
  static TBitmap* measure = [] {
    auto* b = new TBitmap;
    b->SetSize(1, 1);
    return b;
  }();
  measure->Canvas()->SetFont(Font);
  return *measure->Canvas();
}

int textWidth(const QWidget* Widget, const QString& Text) {
  return Widget->fontMetrics().size(Qt::TextShowMnemonic, Text).width();
}

// The width a push button needs: its text inside the area the style draws
// the label in, with the style's button margin around it.
int pushButtonNeed(QPushButton* Button) {
  if (Button->text().isEmpty()) return 0;
  QStyleOptionButton option;
  option.initFrom(Button);
  option.text = Button->text();
  option.icon = Button->icon();
  option.iconSize = Button->iconSize();
  if (Button->isDefault()) option.features |= QStyleOptionButton::DefaultButton;
  if (Button->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
  option.rect = QRect(0, 0, std::max(Button->width(), 40), Button->height());
  const QRect contents = Button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, Button);
  int need = textWidth(Button, option.text) + option.rect.width() - contents.width() +
             Button->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, Button);
  if (!option.icon.isNull()) need += option.iconSize.width() + 4;
  return need;
}

// The width a radio group needs: its title, and each of its buttons placed
// 8 pixels in from either side.
int radioGroupNeed(QGroupBox* Group) {
  int need = Group->title().isEmpty() ? 0 : Group->minimumSizeHint().width();
  for (QObject* child : Group->children())
    if (auto* b = qobject_cast<QRadioButton*>(child); b && !b->text().isEmpty())
      need = std::max(need, b->sizeHint().width() + 16);
  return need;
}

bool inLayout(const QLayout* Layout, const QWidget* Widget) {
  for (int i = 0; i < Layout->count(); ++i) {
    QLayoutItem* item = Layout->itemAt(i);
    if (item->widget() == Widget) return true;
    if (item->layout() && inLayout(item->layout(), Widget)) return true;
  }
  return false;
}

// A child widget of the container as a piece.
Piece widgetPiece(QWidget* Widget) {
  Piece p;
  p.widget = Widget;
  p.rect = Widget->geometry();
  p.hidden = Widget->isHidden();
  if (auto* window = dynamic_cast<ControlWindow*>(Widget); window && window->control()) {
    TWinControl* control = window->control();
    p.control = control;
    p.rect = rectOf(control);
    p.hidden = !control->Visible();
    p.movable = control->Align() == alNone;
    if (dynamic_cast<TRadioGroup*>(control)) {
      if (auto* group = qobject_cast<QGroupBox*>(Widget)) p.need = radioGroupNeed(group);
    } else if (auto* panel = dynamic_cast<TPanel*>(control); panel && !panel->Caption().empty()) {
      p.need = measuringCanvas(panel->Font()).TextWidth(panel->Caption()) + 4;
      p.anchor = anchorCentre;
    }
  }
  if (p.need == 0) {
    if (auto* button = qobject_cast<QPushButton*>(Widget)) {
      p.need = pushButtonNeed(button);
    } else if (auto* box = qobject_cast<QAbstractButton*>(Widget);
               box && (qobject_cast<QCheckBox*>(Widget) || qobject_cast<QRadioButton*>(Widget))) {
      if (!box->text().isEmpty()) p.need = box->sizeHint().width();
    } else if (auto* group = qobject_cast<QGroupBox*>(Widget); group && !p.control) {
      if (!group->title().isEmpty()) p.need = group->minimumSizeHint().width();
    } else if (auto* label = qobject_cast<QLabel*>(Widget)) {
      if (!label->text().isEmpty() && !label->wordWrap() && label->textFormat() != Qt::RichText) {
        p.need = label->sizeHint().width();
        p.qlabel = label;
        if (label->alignment() & Qt::AlignRight) p.anchor = anchorRight;
        else if (label->alignment() & Qt::AlignHCenter) p.anchor = anchorCentre;
      }
    }
  }
  p.ink = inkFor(p, p.rect);
  p.designedInk = p.ink;
  return p;
}

Piece labelPiece(TLabel* Label) {
  Piece p;
  p.control = Label;
  p.label = Label;
  p.rect = rectOf(Label);
  p.hidden = !Label->Visible();
  p.movable = Label->Align() == alNone;
  p.textInk = true;
  p.anchor = Label->Alignment() == taRightJustify ? anchorRight
             : Label->Alignment() == taCenter    ? anchorCentre
                                                 : anchorLeft;
  if (!Label->Caption().empty()) {
    TCanvas& canvas = measuringCanvas(Label->Font());
    if (Label->WordWrap()) {
      for (const std::string& line : wrapCaption(canvas, Label->Caption(), Label->Width()))
        p.need = std::max(p.need, canvas.TextWidth(line));
    } else {
      p.need = canvas.TextWidth(Label->Caption());
    }
  }
  p.ink = inkFor(p, p.rect);
  p.designedInk = p.ink;
  return p;
}

Piece graphicPiece(TControl* Control) {
  Piece p;
  p.control = Control;
  p.rect = rectOf(Control);
  p.hidden = !Control->Visible();
  p.movable = Control->Align() == alNone;
  p.ink = p.rect;
  p.designedInk = p.ink;
  return p;
}

class ContainerFit {
public:
  ContainerFit(QWidget* Container, std::vector<Piece> Pieces)
      : fArea(Container->rect()), fPieces(std::move(Pieces)) {}

  void run() {
    std::vector<size_t> order(fPieces.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
      const QRect &ra = fPieces[a].rect, &rb = fPieces[b].rect;
      return ra.top() != rb.top() ? ra.top() < rb.top() : ra.left() < rb.left();
    });
    for (size_t i : order) {
      const Piece& p = fPieces[i];
      if (!p.movable || p.need == 0) continue;
      if (p.need > p.rect.width()) fit(i);
      else if (p.rect.right() > fArea.right()) pullInside(i);
    }
  }

private:
  // Whether piece Index may have Rect: inside the container and clear of
  // every shown neighbour (Ignore aside).
  bool clear(size_t Index, const QRect& Rect, size_t Ignore = SIZE_MAX) const {
    const Piece& p = fPieces[Index];
    const QRect ink = inkFor(p, Rect);
    if (Rect.left() < 0 || Rect.right() > fArea.right()) return false;
    for (size_t j = 0; j < fPieces.size(); ++j) {
      if (j == Index || j == Ignore || fPieces[j].hidden) continue;
      if (fPieces[j].designedInk.intersects(p.designedInk)) continue;
      if (fPieces[j].ink.intersects(ink)) return false;
    }
    return true;
  }

  void place(size_t Index, const QRect& Rect) {
    Piece& p = fPieces[Index];
    p.rect = Rect;
    p.ink = inkFor(p, Rect);
    if (p.control) p.control->SetBounds(Rect.left(), Rect.top(), Rect.width(), Rect.height());
    else p.widget->setGeometry(Rect);
  }

  // Grown by Extra pixels to the right (1), the left (-1) or both sides (0).
  static QRect grown(const QRect& Rect, int Extra, int Direction) {
    const int left = Direction > 0 ? Rect.left() : Direction < 0 ? Rect.left() - Extra : Rect.left() - Extra / 2;
    return QRect(left, Rect.top(), Rect.width() + Extra, Rect.height());
  }

  bool tryWrap(size_t Index) {
    Piece& p = fPieces[Index];
    if (p.label) {
      TCanvas& canvas = measuringCanvas(p.label->Font());
      const std::vector<std::string> lines = wrapCaption(canvas, p.label->Caption(), p.rect.width());
      int widest = 0;
      for (const std::string& line : lines) widest = std::max(widest, canvas.TextWidth(line));
      const int lineHeight = canvas.TextExtent("Wg").cy;
      if (lines.size() < 2 || widest > p.rect.width() || int(lines.size()) * lineHeight > p.rect.height())
        return false;
      p.label->SetWordWrap(true);
    } else if (p.qlabel) {
      if (p.qlabel->heightForWidth(p.rect.width()) > p.rect.height()) return false;
      p.qlabel->setWordWrap(true);
      if (p.qlabel->heightForWidth(p.rect.width()) > p.rect.height() ||
          p.qlabel->minimumSizeHint().width() > p.rect.width()) {
        p.qlabel->setWordWrap(false);
        return false;
      }
    } else {
      return false;
    }
    p.need = p.rect.width();
    p.ink = p.rect;
    return true;
  }

  // Grows the piece towards Direction and moves the neighbours in the way
  // by the largest overlap, all alike so that they keep their order, when
  // each of them then lies clear.
  bool tryShift(size_t Index, const QRect& Rect, int Direction) {
    if (Rect.left() < 0 || Rect.right() > fArea.right()) return false;
    const Piece& p = fPieces[Index];
    const QRect ink = inkFor(p, Rect);
    std::vector<size_t> inWay;
    int dx = 0;
    for (size_t j = 0; j < fPieces.size(); ++j) {
      const Piece& n = fPieces[j];
      if (j == Index || n.hidden || n.designedInk.intersects(p.designedInk) || !n.ink.intersects(ink)) continue;
      if (!n.movable) return false;
      const int needed = Direction > 0 ? ink.right() + 1 - n.ink.left() : ink.left() - 1 - n.ink.right();
      dx = Direction > 0 ? std::max(dx, needed) : std::min(dx, needed);
      inWay.push_back(j);
    }
    std::vector<std::pair<size_t, QRect>> moves;
    for (const size_t j : inWay) moves.emplace_back(j, fPieces[j].rect.translated(dx, 0));
    for (const auto& [j, rect] : moves)
      if (!clear(j, rect, Index)) return false;
    for (const auto& [j, rect] : moves) place(j, rect);
    place(Index, Rect);
    return true;
  }

  // A captioned control cut by the container's right edge (a form the
  // screen made narrower than designed) moves in when that place is clear.
  void pullInside(size_t Index) {
    const QRect rect = fPieces[Index].rect.translated(fArea.right() - fPieces[Index].rect.right(), 0);
    if (clear(Index, rect)) place(Index, rect);
  }

  void fit(size_t Index) {
    const Piece p = fPieces[Index];
    const int extra = p.need - p.rect.width();
    const int order[3][3] = {{1, -1, 0}, {-1, 1, 0}, {0, 1, -1}};
    for (int direction : order[p.anchor]) {
      const QRect rect = grown(p.rect, extra, direction);
      if (clear(Index, rect)) return place(Index, rect);
    }
    if (tryWrap(Index)) return;
    for (int direction : {order[p.anchor][0], order[p.anchor][1]})
      if (tryShift(Index, grown(p.rect, extra, direction), direction)) return;
    // Nothing clear: the caption shows whole at least, inside the container.
    const int width = std::min(p.need, fArea.width());
    const int left = std::clamp(p.rect.left(), 0, std::max(fArea.width() - width, 0));
    place(Index, QRect(left, p.rect.top(), width, p.rect.height()));
  }

  QRect fArea;
  std::vector<Piece> fPieces;
};

// Pieces that hold no captions of their own but whose children do.
bool holdsCaptions(QWidget* Widget) {
  if (qobject_cast<QAbstractButton*>(Widget) || qobject_cast<QLabel*>(Widget)) return false;
  // A radio group's buttons are its own parts, fitted with the group.
  if (auto* window = dynamic_cast<ControlWindow*>(Widget))
    if (dynamic_cast<TRadioGroup*>(window->control())) return false;
  return true;
}

void fitContainer(QWidget* Container) {
  std::vector<Piece> pieces;
  std::vector<QWidget*> children;
  for (QObject* object : Container->children()) {
    auto* child = qobject_cast<QWidget*>(object);
    if (!child || child->isWindow()) continue;
    children.push_back(child);
    if (Container->layout() && inLayout(Container->layout(), child)) continue;
    pieces.push_back(widgetPiece(child));
  }
  if (auto* window = dynamic_cast<ControlWindow*>(Container); window && window->control()) {
    TWinControl* owner = window->control();
    for (int32_t i = 0; i < owner->ControlCount(); ++i) {
      TControl* c = owner->Controls(i);
      if (dynamic_cast<TWinControl*>(c)) continue;
      if (auto* label = dynamic_cast<TLabel*>(c)) pieces.push_back(labelPiece(label));
      else pieces.push_back(graphicPiece(c));
    }
  }
  ContainerFit(Container, std::move(pieces)).run();
  for (QWidget* child : children)
    if (holdsCaptions(child)) fitContainer(child);
}

}  // namespace

void fitCaptions(TCustomForm& Form) {
  if (auto* window = dynamic_cast<ControlWindow*>(Form.Handle())) fitContainer(window->widget());
}

}  // namespace varnexa::detail
