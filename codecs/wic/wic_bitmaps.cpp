/*
 * Copies pixels between a QImage and a TVXBitmap, one function per direction. Each function first
 * settles on a pixel layout that both sides can hold, then allocates its target, then copies row
 * by row while an AccessScope holds the bitmap. Alpha changes place on the way: a QImage keeps it
 * inside the pixel, a TVXBitmap in a separate channel with one byte per pixel. A failure leaves a
 * sentence in Why and comes back as false or as a null QImage; rows already copied are not undone.
 */
#include <QColor>

#include <cstring>

#include "bitmap/access_scope.h"
#include "bitmap/bitmap.h"
#include "codecs/wic/wic_p.h"
#include "foundation/pixel_records.h"
#include "foundation/progress_steps.h"

namespace varnexa::detail::wic {

// The image's format picks the bitmap's, and Native decides whether grey and 16-bit layouts
// survive: an opaque Grayscale16 image becomes vx16g with Native set, but vx24RGB at 8 bits per
// channel without it.
bool copyImage(const QImage& Image, bool Native, TVXBitmap& Bitmap, const TVXProgressEvent& OnProgress,
               std::string& Why) {
  const int32_t width = Image.width();
  const int32_t height = Image.height();
  const QImage::Format format = Image.format();
  const bool alpha = Image.hasAlphaChannel();
  TVXPixelFormat pf = vx24RGB;
  QImage source;
  // Tested before Native is looked at. Converting to greyscale resolves the image's colour table
  // and the two bit orders, so the packing loop only has to compare grey values.
  if (format == QImage::Format_Mono || format == QImage::Format_MonoLSB) {
    pf = vx1g;
    source = Image.convertToFormat(QImage::Format_Grayscale8);
  } else if (Native && format == QImage::Format_Grayscale8 && !alpha) {
    pf = vx8g;
    source = Image;
  } else if (Native && format == QImage::Format_Grayscale16 && !alpha) {
    pf = vx16g;
    source = Image;
  } else if (Native && Image.depth() == 64 && !alpha) {
    pf = vx48RGB;
    source = Image.convertToFormat(QImage::Format_RGBX64);
  } else {
    source = Image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB888);
  }
  // A null source means an empty image or a failed conversion; the bitmap is not allocated in that
  // case.
  if (source.isNull() || !Bitmap.Allocate(width, height, pf)) {
    Why = "no storage for the " + std::to_string(width) + " x " + std::to_string(height) + " image";
    return false;
  }
  if (!alpha && Bitmap.HasAlphaChannel()) Bitmap.RemoveAlphaChannel(false, 0xFFFFFF);
  TVXBitmap* alphaChannel = alpha ? Bitmap.AlphaChannel() : nullptr;
  if (alpha && alphaChannel == nullptr) {
    Why = "no storage for the alpha channel";
    return false;
  }

  // The platform reader tells its progress with no sender.
  TProgressRec record;
  record.fOnProgress = OnProgress;
  ProgressSteps progress(record, height);
  AccessScope access(Bitmap, TVXDataAccess{vxdWrite});
  for (int32_t y = 0; y < height; ++y) {
    void* row = Bitmap.ScanLine(y);
    auto* alphaRow = alphaChannel != nullptr ? static_cast<uint8_t*>(alphaChannel->ScanLine(y)) : nullptr;
    if (row == nullptr || (alphaChannel != nullptr && alphaRow == nullptr)) {
      Why = "row " + std::to_string(y) + " of the bitmap could not be had";
      return false;
    }
    const uchar* in = source.constScanLine(y);
    switch (pf) {
      case vx1g: {
        auto* bits = static_cast<uint8_t*>(row);
        // The loop below only sets bits, so the row must start at zero. A width of 10 needs (10 +
        // 7) / 8 = 2 bytes.
        std::memset(bits, 0, (static_cast<size_t>(width) + 7) / 8);
        // The leftmost pixel sits in the highest bit: x = 10 lands in byte 1 with mask 0x80 >> 2 =
        // 0x20. Grey 128 and above becomes a 1.
        for (int32_t x = 0; x < width; ++x)
          if (in[x] >= 128) bits[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
        break;
      }
      case vx8g:
        std::memcpy(row, in, static_cast<size_t>(width));
        break;
      case vx16g:
        // Counts pixel bytes rather than the QImage line length, which is padded to a multiple of
        // four: 3 pixels copy 6 bytes of an 8-byte line.
        std::memcpy(row, in, static_cast<size_t>(width) * 2);
        break;
      case vx48RGB: {
        const auto* px = reinterpret_cast<const QRgba64*>(in);
        auto* out = static_cast<TRGB48*>(row);
        for (int32_t x = 0; x < width; ++x) out[x] = TRGB48{px[x].red(), px[x].green(), px[x].blue()};
        break;
      }
      default: {
        auto* out = static_cast<TRGB*>(row);
        if (alpha) {
          // Format_ARGB32 is not premultiplied, so the colours are stored unscaled.
          const auto* px = reinterpret_cast<const QRgb*>(in);
          for (int32_t x = 0; x < width; ++x) {
            out[x] = TRGB{static_cast<uint8_t>(qBlue(px[x])), static_cast<uint8_t>(qGreen(px[x])),
                          static_cast<uint8_t>(qRed(px[x]))};
            alphaRow[x] = static_cast<uint8_t>(qAlpha(px[x]));
          }
        } else {
          // RGB888 bytes run red, green, blue while TRGB is filled blue first, so pixel 1 takes
          // bytes 5, 4 and 3.
          for (int32_t x = 0; x < width; ++x) out[x] = TRGB{in[3 * x + 2], in[3 * x + 1], in[3 * x]};
        }
      }
    }
    progress.reached(y);
  }
  if (alphaChannel != nullptr) alphaChannel->SyncFull();
  return true;
}

// Alpha asks for the channel, but only vx24RGB can carry it into the image. Formats without a case
// below, vx8p among them, give a null image and a reason.
QImage imageOfBitmap(TVXBitmap& Bitmap, bool Alpha, std::string& Why) {
  const int32_t width = Bitmap.Width();
  const int32_t height = Bitmap.Height();
  const TVXPixelFormat pf = Bitmap.PixelFormat();
  TVXBitmap* alphaChannel = Alpha && Bitmap.HasAlphaChannel() ? Bitmap.AlphaChannel() : nullptr;
  QImage::Format format = QImage::Format_Invalid;
  switch (pf) {
    case vx1g: format = QImage::Format_Mono; break;
    case vx8g: format = QImage::Format_Grayscale8; break;
    case vx16g: format = QImage::Format_Grayscale16; break;
    case vx24RGB: format = alphaChannel != nullptr ? QImage::Format_ARGB32 : QImage::Format_RGB888; break;
    case vx32RGB: format = QImage::Format_ARGB32; break;
    case vx48RGB: format = QImage::Format_RGBX64; break;
    default: break;
  }
  if (format == QImage::Format_Invalid) {
    Why = "pixel format " + std::to_string(static_cast<int32_t>(pf)) + " has no encoder format";
    return {};
  }
  QImage image(width, height, format);
  if (image.isNull()) {
    Why = "no storage for the " + std::to_string(width) + " x " + std::to_string(height) + " image";
    return {};
  }
  // The bits are copied unchanged, so the table has to give 0 as black and 1 as white, the same
  // sense copyImage uses when it packs them.
  if (format == QImage::Format_Mono) image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  AccessScope access(Bitmap, TVXDataAccess{vxdRead});
  for (int32_t y = 0; y < height; ++y) {
    const void* row = Bitmap.ScanLine(y);
    const auto* alphaRow = alphaChannel != nullptr ? static_cast<const uint8_t*>(alphaChannel->ScanLine(y)) : nullptr;
    if (row == nullptr || (alphaChannel != nullptr && alphaRow == nullptr)) {
      Why = "row " + std::to_string(y) + " of the bitmap could not be had";
      return {};
    }
    uchar* out = image.scanLine(y);
    switch (pf) {
      case vx1g: std::memcpy(out, row, (static_cast<size_t>(width) + 7) / 8); break;
      case vx8g: std::memcpy(out, row, static_cast<size_t>(width)); break;
      case vx16g: std::memcpy(out, row, static_cast<size_t>(width) * 2); break;
      case vx32RGB: std::memcpy(out, row, static_cast<size_t>(width) * 4); break;
      case vx48RGB: {
        const auto* in = static_cast<const TRGB48*>(row);
        auto* px = reinterpret_cast<QRgba64*>(out);
        // RGBX64 has a fourth 16-bit field that must hold full opacity.
        for (int32_t x = 0; x < width; ++x) px[x] = QRgba64::fromRgba64(in[x].r, in[x].g, in[x].b, 0xFFFF);
        break;
      }
      default: {
        const auto* in = static_cast<const TRGB*>(row);
        if (alphaRow != nullptr) {
          auto* px = reinterpret_cast<QRgb*>(out);
          for (int32_t x = 0; x < width; ++x) px[x] = qRgba(in[x].r, in[x].g, in[x].b, alphaRow[x]);
        } else {
          // The reverse of copyImage's opaque case: RGB888 wants red at the lowest address.
          for (int32_t x = 0; x < width; ++x) {
            out[3 * x] = in[x].r;
            out[3 * x + 1] = in[x].g;
            out[3 * x + 2] = in[x].b;
          }
        }
      }
    }
  }
  return image;
}

}  // namespace varnexa::detail::wic
