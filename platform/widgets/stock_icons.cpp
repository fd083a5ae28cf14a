/*
 * Maps a stock icon identifier to a standard pixmap of the Qt style, paints it over white into a
 * temporary 32-bit image, then copies the pixels row by row into the caller's 24-bit bitmap. All
 * checks come before the first change to the bitmap, so a refused call leaves it as it was.
 */
#include "platform/widgets/stock_icons.h"

#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>
#include <cstring>
#include <optional>

#include "platform/gui/bitmap.h"

namespace varnexa {

namespace {

constexpr int32_t kStockIconMaxSize = 1024;

std::optional<QStyle::StandardPixmap> stockPixmapOf(int32_t Id) {
  switch (Id) {
    case IDI_APPLICATION:
      return QStyle::SP_DesktopIcon;
    case IDI_HAND:
      return QStyle::SP_MessageBoxCritical;
    case IDI_QUESTION:
      return QStyle::SP_MessageBoxQuestion;
    case IDI_EXCLAMATION:
      return QStyle::SP_MessageBoxWarning;
    case IDI_ASTERISK:
      return QStyle::SP_MessageBoxInformation;
    case IDI_WINLOGO:
      return QStyle::SP_ComputerIcon;
    case IDI_SHIELD:
      return QStyle::SP_VistaShield;
    default:
      return std::nullopt;
  }
}

}  // namespace

bool VXDrawStockIcon(int32_t Id, TBitmap& Bitmap, int32_t Width, int32_t Height) {
  const std::optional<QStyle::StandardPixmap> which = stockPixmapOf(Id);
  if (!which || Width < 1 || Height < 1 || Width > kStockIconMaxSize || Height > kStockIconMaxSize) return false;
  // The style belongs to QApplication; a plain QCoreApplication has none, so its mere existence is
  // not enough.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return false;
  const QIcon icon = QApplication::style()->standardIcon(*which);
  QImage image(Width, Height, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    // The inner block ends the painter before the image's pixels are read.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    icon.paint(&painter, QRect(0, 0, Width, Height));
  }
  Bitmap.SetPixelFormat(pf24bit);
  Bitmap.SetSize(Width, Height);
  // RGB32 in memory is B, G, R, 0xFF on a little-endian machine; the
  // bitmap's rows are B, G, R.
  for (int32_t y = 0; y < Height; ++y) {
    const uchar* from = image.constScanLine(y);
    auto* to = static_cast<uint8_t*>(Bitmap.ScanLine(y));
    // Drops the fourth byte of each pixel: for x = 2, bytes 8 to 10 go to bytes 6 to 8.
    for (int32_t x = 0; x < Width; ++x) std::memcpy(to + x * 3, from + x * 4, 3);
  }
  return true;
}

}  // namespace varnexa
