// Drop targets as event filters on the windows' widgets, and drags of file
// lists through QDrag.

#include "platform/widgets/drag_drop.h"

#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtGui/QDrag>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <map>
#include <memory>

#include "platform/widgets/control_helpers_p.h"
#include "platform/widgets/control_window_p.h"

namespace varnexa {

namespace {

// Keeps only URLs that name a local file, so a drag of web links alone gives an empty list, which
// filter() turns away without asking the target.
std::vector<std::string> filesOf(const QMimeData* data) {
  std::vector<std::string> files;
  if (!data || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile() && !url.toLocalFile().isEmpty()) files.push_back(url.toLocalFile().toStdString());
  return files;
}

// Qt's action flags become a mask of effects: copy and move together give 1 | 2 = 3.
uint32_t effectsOf(Qt::DropActions actions) {
  uint32_t effects = DROPEFFECT_NONE;
  if (actions & Qt::CopyAction) effects |= DROPEFFECT_COPY;
  if (actions & Qt::MoveAction) effects |= DROPEFFECT_MOVE;
  if (actions & Qt::LinkAction) effects |= DROPEFFECT_LINK;
  return effects;
}

// Reduces a mask to one action, with move before copy before link: 3 (copy and move) gives move,
// and 0 gives IgnoreAction.
Qt::DropAction actionOf(uint32_t effect) {
  if (effect & DROPEFFECT_MOVE) return Qt::MoveAction;
  if (effect & DROPEFFECT_COPY) return Qt::CopyAction;
  if (effect & DROPEFFECT_LINK) return Qt::LinkAction;
  return Qt::IgnoreAction;
}

class DropFilter;
// The registered windows; the GUI thread's only.
std::map<HWND, DropFilter*>& registrations() {
  // The map is never freed, so a DropFilter destroyed late in program exit can still look itself
  // up.
  static auto* map = new std::map<HWND, DropFilter*>;
  return *map;
}

// Lives as a child of the window's widget, so it goes with the window.
class DropFilter : public QObject {
public:
  DropFilter(HWND wnd, QWidget* widget, IDropTarget* target) : QObject(widget), fWnd(wnd), fTarget(target) {
    widget->installEventFilter(this);
  }
  ~DropFilter() override {
    auto& map = registrations();
    // Only the filter's own entry is erased: after RevokeDragDrop there is none left, and one made
    // since for the same handle must stay.
    if (auto it = map.find(fWnd); it != map.end() && it->second == this) map.erase(it);
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Exceptions from the target's handlers must not unwind through Qt's event dispatch; they are
    // reported here and the event counts as handled.
    try {
      return filter(static_cast<QWidget*>(watched), event);
    } catch (...) {
      detail::reportEventException(nullptr);
      return true;
    }
  }

private:
  bool filter(QWidget* widget, QEvent* event) {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        const std::vector<std::string> files = filesOf(e->mimeData());
        // Returning true even for a refused drag keeps the widget's own handlers from seeing it.
        if (files.empty()) {
          e->ignore();
          return true;
        }
        const QPoint global = widget->mapToGlobal(e->position().toPoint());
        const TPoint point{global.x(), global.y()};
        const uint32_t keys = detail::mouseKeyFlags(e->buttons(), e->modifiers());
        // The target gets every effect the source allows and narrows it in place. If it leaves a
        // mask of 3 untouched, actionOf answers move; the HRESULT it returns plays no part.
        uint32_t effect = effectsOf(e->possibleActions());
        if (event->type() == QEvent::DragEnter) fTarget->DragEnter(files, keys, point, effect);
        else if (event->type() == QEvent::DragMove) fTarget->DragOver(keys, point, effect);
        else fTarget->Drop(files, keys, point, effect);
        const Qt::DropAction action = actionOf(effect);
        // A drag of files stays with the target even while it answers no
        // effect, so that the target hears of the drop (with the effect 0);
        // the source learns that nothing was taken.
        e->setDropAction(action);
        if (action == Qt::IgnoreAction && event->type() == QEvent::Drop) e->ignore();
        else e->accept();
        return true;
      }
      case QEvent::DragLeave:
        fTarget->DragLeave();
        return true;
      default: return false;
    }
  }

  HWND fWnd;
  IDropTarget* fTarget;
};

QWidget* widgetOf(HWND Wnd) {
  // A handle may outlive its window, so IsWindow comes before the dynamic_cast, which has to read
  // the object behind the pointer.
  if (!IsWindow(Wnd)) return nullptr;
  auto* window = dynamic_cast<detail::ControlWindow*>(Wnd);
  return window ? window->widget() : nullptr;
}

}  // namespace

HRESULT RegisterDragDrop(HWND Wnd, IDropTarget* Target) {
  if (!Target) return E_INVALIDARG;
  QWidget* widget = widgetOf(Wnd);
  if (!widget) return DRAGDROP_E_INVALIDHWND;
  auto& map = registrations();
  // One target per window: a second registration fails and leaves the first in place until
  // RevokeDragDrop.
  if (map.count(Wnd)) return DRAGDROP_E_ALREADYREGISTERED;
  map[Wnd] = new DropFilter(Wnd, widget, Target);
  widget->setAcceptDrops(true);
  return S_OK;
}

HRESULT RevokeDragDrop(HWND Wnd) {
  auto& map = registrations();
  const auto it = map.find(Wnd);
  if (it == map.end()) return DRAGDROP_E_NOTREGISTERED;
  DropFilter* filter = it->second;
  // Erased before the filter is deleted, so its destructor finds no entry and the iterator is not
  // used again.
  map.erase(it);
  if (QWidget* widget = widgetOf(Wnd)) {
    widget->removeEventFilter(filter);
    widget->setAcceptDrops(false);
  }
  delete filter;
  return S_OK;
}

// Blocks until the drag ends, while exec keeps events running, so other handlers of the program
// can be called before it returns.
HRESULT DoDragDrop(const std::vector<std::string>& Files, uint32_t OkEffects, uint32_t& Effect) {
  Effect = DROPEFFECT_NONE;
  if (Files.empty() || !qobject_cast<QApplication*>(QCoreApplication::instance())) return E_INVALIDARG;
  QList<QUrl> urls;
  for (const std::string& file : Files) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file)));
  auto* data = new QMimeData;
  data->setUrls(urls);
  // The drag needs a widget of the program as its source.
  QWidget* source = QApplication::activeWindow();
  // Stands in as the source when no window of the program is active; declared at this level
  // because it must live until exec has returned.
  std::unique_ptr<QWidget> scratch;
  if (!source) {
    scratch = std::make_unique<QWidget>();
    source = scratch.get();
  }
  auto* drag = new QDrag(source);
  // The drag takes ownership of data, so it is not deleted here.
  drag->setMimeData(data);
  Qt::DropActions allowed;
  if (OkEffects & DROPEFFECT_COPY) allowed |= Qt::CopyAction;
  if (OkEffects & DROPEFFECT_MOVE) allowed |= Qt::MoveAction;
  if (OkEffects & DROPEFFECT_LINK) allowed |= Qt::LinkAction;
  // Copy is the default action whenever it is allowed, otherwise move.
  const Qt::DropAction result = drag->exec(allowed, (OkEffects & DROPEFFECT_COPY) ? Qt::CopyAction : Qt::MoveAction);
  drag->deleteLater();
  switch (result) {
    case Qt::CopyAction: Effect = DROPEFFECT_COPY; break;
    case Qt::MoveAction:
    // TargetMoveAction, where the target has moved the data itself, is reported to the caller as a
    // plain move.
    case Qt::TargetMoveAction: Effect = DROPEFFECT_MOVE; break;
    case Qt::LinkAction: Effect = DROPEFFECT_LINK; break;
    // Effect still holds the DROPEFFECT_NONE set at the start.
    default: return DRAGDROP_S_CANCEL;
  }
  return DRAGDROP_S_DROP;
}

}  // namespace varnexa
