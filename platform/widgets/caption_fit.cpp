// Fitting fixed-size captions to the fonts they are shown in (see
// caption_fit_p.h). Each container (a window and the graphic controls painted
// on it) is fitted on its own: its children are the pieces, each with its
// designed rectangle, the part of it that paints (a label's text, the whole
// of anything else) and the width its caption needs. The containers of a
// form are kept in a list, parents before their children (a parent's pass
// may resize a child container), and the list is walked again through the
// toolkit's tree only when a container gains or loses children.

#include "platform/widgets/caption_fit_p.h"

#include <QtCore/QPointer>
#include <QtGui/QFont>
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
#include <cstdlib>
#include <limits>
#include <optional>
#include <unordered_map>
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

// What a piece's caption is measured as.
enum Kind : uint8_t {
  kindPlain,  // no caption of its own: a neighbour only
  kindPushButton,
  kindIndicator,  // a check box or a radio button
  kindGroupBox,   // a toolkit group box placed by a dialog
  kindQLabel,
  kindRadioGroup,
  kindPanel,
  kindLabel  // a painted label
};

// What the width a caption needs was measured from: it is measured again
// only when this changes (another caption, font or designed width).
struct Measure {
  QString text;
  QFont font;
  std::string caption;
  std::string fontName;
  int32_t fontHeight = 0;
  int32_t fontPpi = 0;
  unsigned long long fontStyle = 0;
  int32_t width = 0;
  qint64 icon = 0;
  int flags = 0;
  bool operator==(const Measure&) const = default;
};

struct Piece {
  Kind kind = kindPlain;
  // A toolkit widget (a window of its own), else a painted control.
  bool isWidget = false;
  QPointer<QWidget> widget;
  // Moved through the control's bounds when there is one, else the
  // widget's geometry.
  TControl* control = nullptr;
  // The labels that can wrap instead of growing.
  TLabel* label = nullptr;
  QLabel* qlabel = nullptr;

  // Kept from pass to pass: the design, what the last pass left, and the
  // measurements.
  QRect design;
  bool designWrap = false;
  QRect fitted;
  bool fittedWrap = false;
  bool measured = false;
  Measure measure;
  // The width the caption needs; 0 for pieces without one.
  int need = 0;
  // Whether the caption wraps within wrapSize; -1: not tried for it yet.
  QSize wrapSize;
  int8_t wrapFits = -1;

  // A pass's working state, started from the design.
  QRect rect;
  // The part that paints: the text of a label, the whole rectangle else.
  QRect ink;
  // The ink as designed: pieces designed to overlap (alternatives shown
  // one at a time) do not count as each other's neighbours.
  QRect designedInk;
  bool wrap = false;
  bool movable = true;
  Anchor anchor = anchorLeft;
  // A label paints its text only: the ink is need wide, placed by anchor.
  bool textInk = false;
};

QRect rectOf(const TControl* Control) {
  return QRect(Control->Left(), Control->Top(), Control->Width(), Control->Height());
}

QRect currentRect(const Piece& P) { return P.control ? rectOf(P.control) : P.widget->geometry(); }

bool currentWrap(const Piece& P) {
  if (P.label) return P.label->WordWrap();
  if (P.qlabel) return P.qlabel->wordWrap();
  return false;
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
int pushButtonNeed(QPushButton* Button, int Width) {
  if (Button->text().isEmpty()) return 0;
  QStyleOptionButton option;
  option.initFrom(Button);
  option.text = Button->text();
  option.icon = Button->icon();
  option.iconSize = Button->iconSize();
  if (Button->isDefault()) option.features |= QStyleOptionButton::DefaultButton;
  if (Button->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
  option.rect = QRect(0, 0, std::max(Width, 40), Button->height());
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

void measureFont(Measure& M, TFont* Font) {
  M.fontName = Font->Name();
  M.fontHeight = Font->Height();
  M.fontPpi = Font->PixelsPerInch();
  M.fontStyle = Font->Style().ToBits();
}

Measure measureOf(const Piece& P) {
  Measure m;
  QWidget* widget = P.widget.data();
  switch (P.kind) {
    case kindPushButton: {
      auto* button = static_cast<QPushButton*>(widget);
      m.text = button->text();
      m.font = button->font();
      m.icon = button->icon().isNull() ? 0 : button->icon().cacheKey();
      m.flags = int(button->isDefault()) | int(button->autoDefault()) << 1;
      m.width = std::max(P.design.width(), 40);
      break;
    }
    case kindIndicator:
      m.text = static_cast<QAbstractButton*>(widget)->text();
      m.font = widget->font();
      break;
    case kindGroupBox:
      m.text = static_cast<QGroupBox*>(widget)->title();
      m.font = widget->font();
      break;
    case kindQLabel:
      m.text = P.qlabel->text();
      m.font = widget->font();
      m.flags = int(P.qlabel->textFormat() == Qt::RichText) | int(P.designWrap) << 1;
      break;
    case kindRadioGroup:
      m.text = static_cast<QGroupBox*>(widget)->title();
      for (QObject* child : widget->children())
        if (auto* b = qobject_cast<QRadioButton*>(child)) m.text += QLatin1Char('\n') + b->text();
      m.font = widget->font();
      break;
    case kindPanel:
    case kindLabel:
      m.caption = P.control->Caption();
      measureFont(m, P.control->Font());
      m.width = P.kind == kindLabel && P.designWrap ? P.design.width() : -1;
      break;
    case kindPlain: break;
  }
  return m;
}

int needOf(const Piece& P) {
  QWidget* widget = P.widget.data();
  switch (P.kind) {
    case kindPushButton: return pushButtonNeed(static_cast<QPushButton*>(widget), P.design.width());
    case kindIndicator: {
      auto* box = static_cast<QAbstractButton*>(widget);
      return box->text().isEmpty() ? 0 : box->sizeHint().width();
    }
    case kindGroupBox: {
      auto* group = static_cast<QGroupBox*>(widget);
      return group->title().isEmpty() ? 0 : group->minimumSizeHint().width();
    }
    case kindQLabel: {
      QLabel* label = P.qlabel;
      if (label->text().isEmpty() || P.designWrap || label->textFormat() == Qt::RichText) return 0;
      // Measured unwrapped: the width of the designed single line.
      if (!label->wordWrap()) return label->sizeHint().width();
      label->setWordWrap(false);
      const int need = label->sizeHint().width();
      label->setWordWrap(true);
      return need;
    }
    case kindRadioGroup: return radioGroupNeed(static_cast<QGroupBox*>(widget));
    case kindPanel:
      return P.control->Caption().empty() ? 0 : measuringCanvas(P.control->Font()).TextWidth(P.control->Caption()) + 4;
    case kindLabel: {
      if (P.label->Caption().empty()) return 0;
      TCanvas& canvas = measuringCanvas(P.label->Font());
      if (!P.designWrap) return canvas.TextWidth(P.label->Caption());
      int need = 0;
      for (const std::string& line : wrapCaption(canvas, P.label->Caption(), P.design.width()))
        need = std::max(need, canvas.TextWidth(line));
      return need;
    }
    case kindPlain: break;
  }
  return 0;
}

// Whether the label's caption, wrapped, fits a rectangle of Size.
bool wrapFits(const Piece& P, const QSize& Size) {
  if (P.label) {
    TCanvas& canvas = measuringCanvas(P.label->Font());
    const std::vector<std::string> lines = wrapCaption(canvas, P.label->Caption(), Size.width());
    int widest = 0;
    for (const std::string& line : lines) widest = std::max(widest, canvas.TextWidth(line));
    const int lineHeight = canvas.TextExtent("Wg").cy;
    return lines.size() >= 2 && widest <= Size.width() && int(lines.size()) * lineHeight <= Size.height();
  }
  if (P.qlabel) {
    const bool wrapped = P.qlabel->wordWrap();
    if (!wrapped) P.qlabel->setWordWrap(true);
    const bool fits = P.qlabel->heightForWidth(Size.width()) <= Size.height() &&
                      P.qlabel->minimumSizeHint().width() <= Size.width();
    if (!wrapped) P.qlabel->setWordWrap(false);
    return fits;
  }
  return false;
}

void setWrap(const Piece& P, bool Wrap) {
  if (P.label) P.label->SetWordWrap(Wrap);
  else if (P.qlabel) P.qlabel->setWordWrap(Wrap);
}

bool inLayout(const QLayout* Layout, const QWidget* Widget) {
  for (int i = 0; i < Layout->count(); ++i) {
    QLayoutItem* item = Layout->itemAt(i);
    if (item->widget() == Widget) return true;
    if (item->layout() && inLayout(item->layout(), Widget)) return true;
  }
  return false;
}

TWinControl* controlOf(QWidget* Widget) {
  auto* window = dynamic_cast<ControlWindow*>(Widget);
  return window ? window->control() : nullptr;
}

// A child widget of the container as a piece.
Piece widgetPiece(QWidget* Widget) {
  Piece p;
  p.isWidget = true;
  p.widget = Widget;
  p.control = controlOf(Widget);
  if (p.control) {
    if (dynamic_cast<TRadioGroup*>(p.control) && qobject_cast<QGroupBox*>(Widget)) p.kind = kindRadioGroup;
    else if (dynamic_cast<TPanel*>(p.control)) p.kind = kindPanel;
  }
  if (p.kind == kindPlain) {
    if (qobject_cast<QPushButton*>(Widget)) {
      p.kind = kindPushButton;
    } else if (qobject_cast<QCheckBox*>(Widget) || qobject_cast<QRadioButton*>(Widget)) {
      p.kind = kindIndicator;
    } else if (qobject_cast<QGroupBox*>(Widget)) {
      if (!p.control) p.kind = kindGroupBox;
    } else if (auto* label = qobject_cast<QLabel*>(Widget)) {
      p.kind = kindQLabel;
      p.qlabel = label;
    }
  }
  return p;
}

Piece graphicPiece(TControl* Control) {
  Piece p;
  p.control = Control;
  if (auto* label = dynamic_cast<TLabel*>(Control)) {
    p.kind = kindLabel;
    p.label = label;
    p.textInk = true;
  }
  return p;
}

class ContainerFit {
public:
  ContainerFit(const QRect& Area, std::vector<Piece>& Pieces) : fArea(Area), fPieces(Pieces) {}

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
  // Pieces designed on one spot are alternatives, not neighbours.
  bool neighbours(size_t A, size_t B) const {
    return A != B && !fPieces[A].designedInk.intersects(fPieces[B].designedInk);
  }

  // Whether piece Index may have Rect: inside the container and clear of
  // every neighbour, shown or hidden (Ignore aside).
  bool clear(size_t Index, const QRect& Rect, size_t Ignore = SIZE_MAX) const {
    const QRect ink = inkFor(fPieces[Index], Rect);
    if (Rect.left() < 0 || Rect.right() > fArea.right()) return false;
    for (size_t j = 0; j < fPieces.size(); ++j)
      if (j != Ignore && neighbours(Index, j) && fPieces[j].ink.intersects(ink)) return false;
    return true;
  }

  // The area piece Index would cover of its neighbours with Rect.
  int64_t overlap(size_t Index, const QRect& Rect) const {
    const QRect ink = inkFor(fPieces[Index], Rect);
    int64_t area = 0;
    for (size_t j = 0; j < fPieces.size(); ++j) {
      if (!neighbours(Index, j)) continue;
      const QRect common = fPieces[j].ink.intersected(ink);
      if (!common.isEmpty()) area += int64_t(common.width()) * common.height();
    }
    return area;
  }

  void place(size_t Index, const QRect& Rect) {
    Piece& p = fPieces[Index];
    p.rect = Rect;
    p.ink = inkFor(p, Rect);
  }

  // Grown by Extra pixels to the right (1), the left (-1) or both sides (0).
  static QRect grown(const QRect& Rect, int Extra, int Direction) {
    const int left = Direction > 0 ? Rect.left() : Direction < 0 ? Rect.left() - Extra : Rect.left() - Extra / 2;
    return QRect(left, Rect.top(), Rect.width() + Extra, Rect.height());
  }

  bool tryWrap(size_t Index) {
    Piece& p = fPieces[Index];
    if (!p.label && !p.qlabel) return false;
    if (p.wrapFits < 0 || p.wrapSize != p.rect.size()) {
      p.wrapSize = p.rect.size();
      p.wrapFits = wrapFits(p, p.wrapSize) ? 1 : 0;
    }
    if (p.wrapFits == 0) return false;
    p.wrap = true;
    p.ink = p.rect;
    return true;
  }

  // Grows the piece towards Direction and moves the neighbours in the way
  // by the largest overlap, all alike so that they keep their order, when
  // each of them then lies clear.
  bool tryShift(size_t Index, const QRect& Rect, int Direction) {
    if (Rect.left() < 0 || Rect.right() > fArea.right()) return false;
    const QRect ink = inkFor(fPieces[Index], Rect);
    std::vector<size_t> inWay;
    int dx = 0;
    for (size_t j = 0; j < fPieces.size(); ++j) {
      const Piece& n = fPieces[j];
      if (!neighbours(Index, j) || !n.ink.intersects(ink)) continue;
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

  // Neither growing, wrapping nor moving the neighbours made room: the
  // caption shows whole (as far as the container's width allows) on its
  // row, at the place nearest its anchored edge that overlaps nothing; where
  // every place overlaps something, at the one overlapping least, nearest
  // first and then leftmost.
  void placeAnyway(size_t Index) {
    const Piece& p = fPieces[Index];
    const int width = std::min(p.need, fArea.width());
    const int last = std::max(fArea.width() - width, 0);
    const int anchored = p.anchor == anchorRight    ? p.rect.right() + 1 - width
                         : p.anchor == anchorCentre ? p.rect.left() + (p.rect.width() - width) / 2
                                                    : p.rect.left();
    // Besides the anchored place, the places that touch a neighbour on the
    // row are the only ones where a clear place can begin or end.
    std::vector<int> lefts{anchored, p.rect.left(), p.rect.right() + 1 - width};
    for (size_t j = 0; j < fPieces.size(); ++j) {
      const QRect& ink = fPieces[j].ink;
      if (!neighbours(Index, j) || ink.bottom() < p.rect.top() || ink.top() > p.rect.bottom()) continue;
      lefts.push_back(ink.right() + 1);
      lefts.push_back(ink.left() - width);
    }
    for (int& left : lefts) left = std::clamp(left, 0, last);
    std::sort(lefts.begin(), lefts.end(), [anchored](int a, int b) {
      return std::abs(a - anchored) != std::abs(b - anchored) ? std::abs(a - anchored) < std::abs(b - anchored) : a < b;
    });
    int best = lefts.front();
    int64_t least = std::numeric_limits<int64_t>::max();
    for (const int left : lefts) {
      const int64_t covered = overlap(Index, QRect(left, p.rect.top(), width, p.rect.height()));
      if (covered < least) {
        least = covered;
        best = left;
        if (covered == 0) break;
      }
    }
    place(Index, QRect(best, p.rect.top(), width, p.rect.height()));
  }

  void fit(size_t Index) {
    const Piece& p = fPieces[Index];
    const int extra = p.need - p.rect.width();
    const int order[3][3] = {{1, -1, 0}, {-1, 1, 0}, {0, 1, -1}};
    const QRect designed = p.rect;
    const Anchor anchor = p.anchor;
    for (int direction : order[anchor]) {
      const QRect rect = grown(designed, extra, direction);
      if (clear(Index, rect)) return place(Index, rect);
    }
    if (tryWrap(Index)) return;
    for (int direction : {order[anchor][0], order[anchor][1]})
      if (tryShift(Index, grown(designed, extra, direction), direction)) return;
    placeAnyway(Index);
  }

  QRect fArea;
  std::vector<Piece>& fPieces;
};

// Pieces that hold no captions of their own but whose children do.
bool holdsCaptions(QWidget* Widget) {
  if (qobject_cast<QAbstractButton*>(Widget) || qobject_cast<QLabel*>(Widget)) return false;
  // A radio group's buttons are its own parts, fitted with the group.
  if (dynamic_cast<TRadioGroup*>(controlOf(Widget))) return false;
  return true;
}

// One window and the pieces on it.
struct Container {
  QPointer<QWidget> widget;
  // What the pieces were collected from: the window's children and its
  // control's controls.
  QObjectList children;
  std::vector<TControl*> controls;
  std::vector<Piece> pieces;
  // The size the pieces were last fitted to; none before the first fit.
  std::optional<QSize> fittedFor;
};

std::vector<TControl*> controlsOf(QWidget* Widget) {
  std::vector<TControl*> controls;
  if (TWinControl* owner = controlOf(Widget)) {
    controls.reserve(size_t(owner->ControlCount()));
    for (int32_t i = 0; i < owner->ControlCount(); ++i) controls.push_back(owner->Controls(i));
  }
  return controls;
}

// Whether the container still has the children its pieces came from.
bool unchanged(const Container& C) {
  if (C.widget.isNull() || C.widget->children() != C.children) return false;
  TWinControl* owner = controlOf(C.widget.data());
  const size_t count = owner ? size_t(owner->ControlCount()) : 0;
  if (count != C.controls.size()) return false;
  for (size_t i = 0; i < count; ++i)
    if (owner->Controls(int32_t(i)) != C.controls[i]) return false;
  return true;
}

// A piece is known by its control where it has one (which outlives a
// window made anew), else by its widget.
const void* keyOf(const Piece& P) {
  return P.control ? static_cast<const void*>(P.control) : static_cast<const void*>(P.widget.data());
}

// What earlier passes learnt, for a walk that collects the pieces anew.
struct Learnt {
  std::unordered_map<const void*, Piece> pieces;
  std::unordered_map<const QWidget*, Container> containers;
};

// Fresh, with what an earlier pass learnt of the same piece, or with its
// bounds now as its design when it is new.
Piece remembered(Piece Fresh, Learnt& Old) {
  if (auto it = Old.pieces.find(keyOf(Fresh)); it != Old.pieces.end() && it->second.kind == Fresh.kind) {
    Piece& old = it->second;
    Fresh.design = old.design;
    Fresh.designWrap = old.designWrap;
    Fresh.fitted = old.fitted;
    Fresh.fittedWrap = old.fittedWrap;
    Fresh.measured = old.measured;
    Fresh.measure = std::move(old.measure);
    Fresh.need = old.need;
    Fresh.wrapSize = old.wrapSize;
    Fresh.wrapFits = old.wrapFits;
    return Fresh;
  }
  Fresh.design = Fresh.fitted = currentRect(Fresh);
  Fresh.designWrap = Fresh.fittedWrap = currentWrap(Fresh);
  return Fresh;
}

void collect(QWidget* Widget, std::vector<Container>& List, Learnt& Old) {
  Container c;
  c.widget = Widget;
  c.children = Widget->children();
  c.controls = controlsOf(Widget);
  std::vector<QWidget*> inner;
  for (QObject* object : c.children) {
    auto* child = qobject_cast<QWidget*>(object);
    if (!child || child->isWindow()) continue;
    if (holdsCaptions(child)) inner.push_back(child);
    if (Widget->layout() && inLayout(Widget->layout(), child)) continue;
    c.pieces.push_back(remembered(widgetPiece(child), Old));
  }
  for (TControl* control : c.controls)
    if (!dynamic_cast<TWinControl*>(control)) c.pieces.push_back(remembered(graphicPiece(control), Old));
  // A container whose pieces are the same as before keeps knowing what it
  // was fitted to.
  if (auto it = Old.containers.find(Widget);
      it != Old.containers.end() && it->second.children == c.children && it->second.controls == c.controls)
    c.fittedFor = it->second.fittedFor;
  List.push_back(std::move(c));
  for (QWidget* child : inner) collect(child, List, Old);
}

void rebuild(QWidget* Root, std::vector<Container>& List) {
  Learnt old;
  for (Container& c : List) {
    if (c.widget.isNull()) continue;
    for (Piece& p : c.pieces)
      if (keyOf(p)) old.pieces.emplace(keyOf(p), std::move(p));
    c.pieces.clear();
    const QWidget* widget = c.widget.data();
    old.containers.emplace(widget, std::move(c));
  }
  List.clear();
  collect(Root, List, old);
}

// Takes in what changed since the last pass: bounds or a wrap the form's
// code set (the new design) and captions or fonts (measured again).
// Whether anything did.
bool refresh(Piece& P) {
  if (P.isWidget) P.control = controlOf(P.widget.data());
  bool changed = false;
  const QRect now = currentRect(P);
  if (now != P.fitted) {
    P.design = now;
    changed = true;
  }
  const bool wrapNow = currentWrap(P);
  if (wrapNow != P.fittedWrap) {
    P.designWrap = wrapNow;
    changed = true;
  }
  P.movable = !P.control || P.control->Align() == alNone;
  P.anchor = anchorLeft;
  if (P.label) {
    P.anchor = P.label->Alignment() == taRightJustify ? anchorRight
               : P.label->Alignment() == taCenter    ? anchorCentre
                                                     : anchorLeft;
  } else if (P.qlabel) {
    if (P.qlabel->alignment() & Qt::AlignRight) P.anchor = anchorRight;
    else if (P.qlabel->alignment() & Qt::AlignHCenter) P.anchor = anchorCentre;
  } else if (P.kind == kindPanel) {
    P.anchor = anchorCentre;
  }
  if (P.kind != kindPlain) {
    Measure measure = measureOf(P);
    if (!P.measured || !(measure == P.measure)) {
      P.measure = std::move(measure);
      P.measured = true;
      P.need = needOf(P);
      P.wrapFits = -1;
      changed = true;
    }
  }
  return changed;
}

void fitContainer(Container& C) {
  const QSize size = C.widget->size();
  bool changed = C.fittedFor != size;
  for (Piece& p : C.pieces) changed = refresh(p) || changed;
  if (!changed) return;
  for (Piece& p : C.pieces) {
    p.rect = p.design;
    p.wrap = p.designWrap;
    p.ink = inkFor(p, p.rect);
    p.designedInk = p.ink;
  }
  ContainerFit(QRect(QPoint(0, 0), size), C.pieces).run();
  // Code run by an earlier piece's new bounds (a resize handler) may free
  // another piece: a widget tells through its guard, a painted control by
  // no longer being among the window's controls.
  const auto stillThere = [&C](const Piece& p) {
    if (p.isWidget) return !p.widget.isNull();
    TWinControl* owner = C.widget.isNull() ? nullptr : controlOf(C.widget);
    if (owner == nullptr) return false;
    for (int32_t i = 0; i < owner->ControlCount(); ++i)
      if (owner->Controls(i) == p.control) return true;
    return false;
  };
  for (Piece& p : C.pieces) {
    if (!stillThere(p)) continue;
    if (p.wrap != currentWrap(p)) setWrap(p, p.wrap);
    if (p.rect != currentRect(p)) {
      if (p.control) p.control->SetBounds(p.rect.left(), p.rect.top(), p.rect.width(), p.rect.height());
      else p.widget->setGeometry(p.rect);
    }
    p.fitted = currentRect(p);
    p.fittedWrap = currentWrap(p);
  }
  C.fittedFor = size;
}

}  // namespace

struct CaptionFitter::Memory {
  // Parents before their children: a parent's fit may resize a child.
  std::vector<Container> containers;
};

CaptionFitter::CaptionFitter() : fMemory(std::make_unique<Memory>()) {}
CaptionFitter::~CaptionFitter() = default;

void CaptionFitter::fit(TCustomForm& Form) {
  auto* window = dynamic_cast<ControlWindow*>(Form.Handle());
  if (!window) return;
  QWidget* root = window->widget();
  std::vector<Container>& list = fMemory->containers;
  if (list.empty() || list.front().widget != root) rebuild(root, list);
  // Code run by new bounds (a child's own layout) may add or remove
  // controls: the tree is walked again and the pass goes on from the
  // start, where the containers already fitted cost a comparison each.
  for (int round = 0; round < 3; ++round) {
    size_t i = 0;
    for (; i < list.size() && unchanged(list[i]); ++i) fitContainer(list[i]);
    if (i == list.size()) return;
    rebuild(root, list);
  }
}

}  // namespace varnexa::detail
