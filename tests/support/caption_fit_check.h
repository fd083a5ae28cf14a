/*
 * Walks the widget tree of a form and collects one message for each caption that is cut off or
 * lies beyond the left or right edge of its container. Captions of Qt widgets are measured against
 * the room the widget's style leaves for them. Labels and panel captions that are painted by the
 * platform's own controls are measured with a canvas instead. The recursive walk applies both
 * checks at each level, and the function at the end starts it from the form's window. All of it
 * uses Qt widgets and one shared bitmap, so it must run on the GUI thread.
 */
#pragma once
// Whether every fixed-size caption on a form shows whole in its font: the
// text's width by the font's metrics within the area the style draws it in
// (the control less the style's frame, margins and indicator), or, for a
// word-wrapped label, its lines within the label's height. Widgets a toolkit
// layout sizes are not fixed-size and are left out. For the widget tests
// only (Qt Widgets).

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionButton>
#include <QtWidgets/QStyleOptionGroupBox>
#include <QtWidgets/QWidget>

#include <sstream>
#include <string>
#include <vector>

#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/widgets/control_window_p.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/std_controls.h"

namespace varnexa::testing {

namespace captionfit {

// Layout must not be null. Nested layouts are searched too, since their widgets are children of
// the same container and do not show up as items of the outer layout.
inline bool inAnyLayout(const QLayout* Layout, const QWidget* Widget) {
  for (int i = 0; i < Layout->count(); ++i) {
    QLayoutItem* item = Layout->itemAt(i);
    if (item->widget() == Widget || (item->layout() && inAnyLayout(item->layout(), Widget))) return true;
  }
  return false;
}

// Prefers the name of the control behind the widget, then the Qt object name, then the class name,
// so that a message can be traced to its source.
inline std::string nameOf(const QWidget* Widget) {
  if (auto* window = dynamic_cast<const detail::ControlWindow*>(Widget); window && window->control())
    return window->control()->Name();
  return Widget->objectName().isEmpty() ? std::string(Widget->metaObject()->className())
                                        : Widget->objectName().toStdString();
}

inline int textWidth(const QWidget* Widget, const QString& Text) {
  // With this flag the "&" of a shortcut is not counted: "&Open" is as wide as "Open".
  return Widget->fontMetrics().size(Qt::TextShowMnemonic, Text).width();
}

inline std::string report(const std::string& Name, const QString& Text, int Need, int Room) {
  std::ostringstream s;
  s << Name << " \"" << Text.toStdString() << "\": text " << Need << " px, room " << Room << " px";
  return s.str();
}

// The clipped caption of Widget, empty when it fits or has none.
inline std::string clippedWidget(QWidget* Widget) {
  QStyle* style = Widget->style();
  if (auto* button = qobject_cast<QPushButton*>(Widget)) {
    if (button->text().isEmpty()) return {};
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    // Some styles reserve space around an auto-default button, which narrows the contents area
    // asked for next.
    if (button->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
    int room = style->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
    // The icon shares the contents area with the text, with 4 px allowed between them: 80 px with
    // a 16 px icon leave 60 px.
    if (!button->icon().isNull()) room -= button->iconSize().width() + 4;
    const int need = textWidth(button, option.text);
    return need <= room ? std::string() : report(nameOf(Widget), option.text, need, room);
  }
  const bool check = qobject_cast<QCheckBox*>(Widget) != nullptr;
  if (check || qobject_cast<QRadioButton*>(Widget)) {
    // The cast is sound because both check boxes and radio buttons derive from QAbstractButton.
    auto* box = static_cast<QAbstractButton*>(Widget);
    if (box->text().isEmpty()) return {};
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    const int room =
        style->subElementRect(check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &option, box)
            .width();
    const int need = textWidth(box, option.text);
    return need <= room ? std::string() : report(nameOf(Widget), option.text, need, room);
  }
  if (auto* group = qobject_cast<QGroupBox*>(Widget)) {
    if (group->title().isEmpty()) return {};
    // Filled in by hand because QGroupBox keeps its own initStyleOption protected. The style
    // places the title by these fields, alignment included.
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    option.textAlignment = group->alignment();
    const QRect label = style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
    // QRect::right() is the last column inside, hence the strict comparison: in a box 100 px wide
    // a title may end at column 99.
    return label.left() >= 0 && label.right() < group->width()
               ? std::string()
               : report(nameOf(Widget), option.text, label.width(), group->width() - std::max(label.left(), 0));
  }
  if (auto* label = qobject_cast<QLabel*>(Widget)) {
    // Rich text is left out because the font metrics would count its markup as text.
    if (label->text().isEmpty() || label->textFormat() == Qt::RichText) return {};
    // contentsRect() already leaves out the frame; the label's margin still has to come off both
    // sides.
    const int room = label->contentsRect().width() - 2 * label->margin();
    if (label->wordWrap()) {
      // A wrapped label is judged by height, so the two numbers in its message are heights rather
      // than widths.
      const int height = label->heightForWidth(label->width());
      return height <= label->height() ? std::string() : report(nameOf(Widget), label->text(), height, label->height());
    }
    const int need = textWidth(label, label->text());
    return need <= room ? std::string() : report(nameOf(Widget), label->text(), need, room);
  }
  return {};
}

// Returns one canvas shared by all callers, on a 1 by 1 bitmap that is made at the first call and
// kept until the program ends. Each call replaces the font, so finish measuring in one font before
// asking for the next.
inline TCanvas& measuringCanvas(TFont* Font) {
  static TBitmap* bitmap = [] {
    auto* b = new TBitmap;
    b->SetSize(1, 1);
    return b;
  }();
  bitmap->Canvas()->SetFont(Font);
  return *bitmap->Canvas();
}

// A painted label or panel of Owner: its text within its width (a wrapped
// label: each line within the width, the lines within the height).
inline std::string clippedGraphic(TControl* Control) {
  // Only TLabel is measured here; other controls give an empty string, and panel captions are
  // handled in collectClipped.
  if (auto* label = dynamic_cast<TLabel*>(Control)) {
    if (label->Caption().empty()) return {};
    TCanvas& canvas = measuringCanvas(label->Font());
    const QString text = QString::fromStdString(label->Caption());
    if (!label->WordWrap()) {
      const int need = canvas.TextWidth(label->Caption());
      return need <= label->Width() ? std::string() : report(label->Name(), text, need, label->Width());
    }
    // Greedy breaking at spaces, as a reader of the label would expect.
    std::istringstream words(label->Caption());
    std::string word, line;
    int lines = 0, widest = 0;
    // Reading by words treats runs of blanks and line breaks as a single space. Example with 20 px
    // words, 5 px spaces and a width of 50: two words take 45 and fit, a third would make 70, so
    // it opens line two.
    while (words >> word) {
      const std::string joined = line.empty() ? word : line + ' ' + word;
      // A word never breaks away from an empty line, so one that is wider than the label gets a
      // line of its own and is caught by the width check below.
      if (!line.empty() && canvas.TextWidth(joined) > label->Width()) {
        widest = std::max(widest, canvas.TextWidth(line));
        ++lines;
        line = word;
      } else {
        line = joined;
      }
    }
    // The loop counts a line only when the next one begins, so the last line is added here.
    widest = std::max(widest, canvas.TextWidth(line));
    ++lines;
    // "Wg" has both a capital and a descender, so its height stands for a full line: 3 lines of 13
    // px need 39.
    const int height = lines * canvas.TextExtent("Wg").cy;
    if (widest > label->Width()) return report(label->Name(), text, widest, label->Width());
    return height <= label->Height() ? std::string() : report(label->Name() + " (height)", text, height, label->Height());
  }
  return {};
}

inline void collectClipped(QWidget* Container, std::vector<std::string>& Clipped) {
  // Only a window with a control behind it can hold painted controls; for a plain Qt widget the
  // walk goes straight to its children.
  if (auto* window = dynamic_cast<detail::ControlWindow*>(Container); window && window->control()) {
    TWinControl* owner = window->control();
    if (auto* panel = dynamic_cast<TPanel*>(owner); panel && !panel->Caption().empty()) {
      const int need = measuringCanvas(panel->Font()).TextWidth(panel->Caption());
      // Two pixels of the panel's width are not counted as room for the caption.
      if (need > panel->Width() - 2)
        Clipped.push_back(report(panel->Name(), QString::fromStdString(panel->Caption()), need, panel->Width() - 2));
    }
    for (int32_t i = 0; i < owner->ControlCount(); ++i) {
      TControl* c = owner->Controls(i);
      if (std::string s = clippedGraphic(c); !s.empty()) Clipped.push_back(s);
      // Left plus width is the first column past the control, so being equal to the container's
      // width is still inside. The check on QRect::right() further down uses >= for the same
      // limit, as that is the last column inside.
      const bool outside = c->Left() < 0 || c->Left() + c->Width() > Container->width();
      if (dynamic_cast<TLabel*>(c) && !c->Caption().empty() && outside)
        Clipped.push_back(c->Name() + " lies outside its container");
    }
  }
  // children() also holds hidden widgets, which is how pages that are not shown get checked. It
  // holds other objects too, hence the cast.
  for (QObject* object : Container->children()) {
    auto* child = qobject_cast<QWidget*>(object);
    // Child dialogs and popups are windows of their own and are not bounded by this container.
    if (!child || child->isWindow()) continue;
    // Being in a layout exempts only the child itself: the recursion below still visits what is
    // inside it.
    const bool laidOut = Container->layout() && inAnyLayout(Container->layout(), child);
    if (!laidOut) {
      if (std::string s = clippedWidget(child); !s.empty()) Clipped.push_back(s);
      const QRect r = child->geometry();
      // Widgets without a caption may reach past the edge, since no text is lost.
      const bool captioned = (qobject_cast<QAbstractButton*>(child) && !static_cast<QAbstractButton*>(child)->text().isEmpty()) ||
                             (qobject_cast<QGroupBox*>(child) && !static_cast<QGroupBox*>(child)->title().isEmpty()) ||
                             (qobject_cast<QLabel*>(child) && !static_cast<QLabel*>(child)->text().isEmpty());
      if (captioned && (r.left() < 0 || r.right() >= Container->width()))
        Clipped.push_back(nameOf(child) + " lies outside its container");
    }
    collectClipped(child, Clipped);
  }
}

}  // namespace captionfit

// The captions of Form (every page, shown or not) that would be cut off.
inline std::vector<std::string> clippedCaptions(TCustomForm& Form) {
  std::vector<std::string> clipped;
  // When the handle is not a ControlWindow the list stays empty, so an empty result tells
  // something only about a form that has its window.
  if (auto* window = dynamic_cast<detail::ControlWindow*>(Form.Handle()))
    captionfit::collectClipped(window->widget(), clipped);
  return clipped;
}

}  // namespace varnexa::testing
