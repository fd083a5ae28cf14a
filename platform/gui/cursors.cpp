// The stock cursor shapes, the table of registered cursor images and the
// screen-wide override cursor.

#include "platform/gui/cursors_p.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPixmap>

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <unordered_map>

#include "platform/gui/bitmap.h"
#include "platform/gui/screen.h"
#include "platform/rtl/exceptions.h"

namespace varnexa {

namespace {

struct RegisteredCursor {
  QImage image;
  QPoint hotSpot;
  // A cursor registered as a drawing: made on first use, then kept.
  std::function<std::unique_ptr<TBitmap>()> draw;
  int32_t hotX = 0, hotY = 0;
};

// The image of a 32-bit bitmap with its hot spot held inside; throws for a
// bitmap that is not 32 bits or is empty.
RegisteredCursor cursorOfBitmap(const TBitmap& Image32, int32_t HotX, int32_t HotY) {
  if (Image32.PixelFormat() != pf32bit || Image32.Empty())
    throw EInvalidOperation("A cursor image must be a 32-bit bitmap that is not empty");
  const int32_t w = Image32.Width(), h = Image32.Height();
  QImage image(w, h,
               Image32.AlphaFormat() == afPremultiplied ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32);
  if (image.isNull()) throw EInvalidOperation("The cursor image is too large");
  // The bitmap's 32-bit pixels are 0xAARRGGBB words, as the toolkit's.
  for (int32_t y = 0; y < h; ++y) std::memcpy(image.scanLine(y), Image32.ScanLine(y), size_t(w) * 4);
  RegisteredCursor entry;
  entry.image = std::move(image);
  entry.hotSpot = QPoint(std::clamp(HotX, 0, w - 1), std::clamp(HotY, 0, h - 1));
  return entry;
}

std::unordered_map<TCursor, RegisteredCursor>& cursorTable() {
  // Lives as long as the process: controls may ask for cursors during exit.
  static auto* table = new std::unordered_map<TCursor, RegisteredCursor>;
  return *table;
}

struct ScreenCursorState {
  TCursor value = crDefault;
  // Whether this module's override cursor is on the toolkit's stack.
  bool overridden = false;
};

ScreenCursorState& screenCursor() {
  static ScreenCursorState state;
  return state;
}

bool guiApplicationRuns() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

Qt::CursorShape stockShapeOf(TCursor cursor) {
  switch (cursor) {
    case crNone: return Qt::BlankCursor;
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass: return Qt::WaitCursor;
    case crDrag: return Qt::DragCopyCursor;
    case crNoDrop:
    case crNo: return Qt::ForbiddenCursor;
    case crHSplit: return Qt::SplitHCursor;
    case crVSplit: return Qt::SplitVCursor;
    case crAppStart: return Qt::BusyCursor;
    case crHelp: return Qt::WhatsThisCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
  }
}

}  // namespace

namespace detail {

QCursor toolkitCursorOf(TCursor Cursor) {
  if (Cursor > 0) {
    auto& table = cursorTable();
    auto it = table.find(Cursor);
    if (it == table.end()) return QCursor(Qt::ArrowCursor);
    if (it->second.draw) {
      // Drawn once, on first use; a drawing that fails gives the arrow. The
      // drawing may itself change the table, so the entry is found again.
      std::function<std::unique_ptr<TBitmap>()> draw = std::move(it->second.draw);
      it->second.draw = nullptr;
      const int32_t hotX = it->second.hotX, hotY = it->second.hotY;
      RegisteredCursor made;
      try {
        const std::unique_ptr<TBitmap> image = draw();
        if (!image) return QCursor(Qt::ArrowCursor);
        made = cursorOfBitmap(*image, hotX, hotY);
      } catch (...) {
        return QCursor(Qt::ArrowCursor);
      }
      it = table.find(Cursor);
      if (it == table.end() || it->second.draw || !it->second.image.isNull()) return QCursor(Qt::ArrowCursor);
      it->second = std::move(made);
    }
    const RegisteredCursor& entry = it->second;
    if (entry.image.isNull()) return QCursor(Qt::ArrowCursor);
    return QCursor(QPixmap::fromImage(entry.image), entry.hotSpot.x(), entry.hotSpot.y());
  }
  return QCursor(stockShapeOf(Cursor));
}

}  // namespace detail

void RegisterCursor(TCursor Id, const TBitmap* Image32, int32_t HotX, int32_t HotY) {
  if (Id <= 0) throw EInvalidOperation("Cursor ids of registered cursors are positive");
  if (!Image32) {
    cursorTable().erase(Id);
    return;
  }
  cursorTable()[Id] = cursorOfBitmap(*Image32, HotX, HotY);
}

void RegisterCursor(TCursor Id, std::function<std::unique_ptr<TBitmap>()> DrawImage32, int32_t HotX, int32_t HotY) {
  if (Id <= 0) throw EInvalidOperation("Cursor ids of registered cursors are positive");
  if (!DrawImage32) {
    cursorTable().erase(Id);
    return;
  }
  RegisteredCursor entry;
  entry.draw = std::move(DrawImage32);
  entry.hotX = HotX;
  entry.hotY = HotY;
  cursorTable()[Id] = std::move(entry);
}

bool CursorRegistered(TCursor Id) { return cursorTable().count(Id) != 0; }

TCursor ScreenCursor() { return screenCursor().value; }

void SetScreenCursor(TCursor Value) {
  ScreenCursorState& state = screenCursor();
  state.value = Value;
  if (!guiApplicationRuns()) {
    state.overridden = false;
    return;
  }
  if (Value == crDefault) {
    if (state.overridden) QGuiApplication::restoreOverrideCursor();
    state.overridden = false;
  } else if (state.overridden) {
    QGuiApplication::changeOverrideCursor(detail::toolkitCursorOf(Value));
  } else {
    QGuiApplication::setOverrideCursor(detail::toolkitCursorOf(Value));
    state.overridden = true;
  }
}

TCursor TScreen::Cursor() const { return ScreenCursor(); }

void TScreen::SetCursor(TCursor Value) { SetScreenCursor(Value); }

bool TScreen::Cursors(TCursor Index) const { return Index <= crDefault || CursorRegistered(Index); }

}  // namespace varnexa
