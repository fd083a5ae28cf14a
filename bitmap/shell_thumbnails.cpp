/*
 * Asks the desktop for a file's thumbnail as a platform bitmap and converts it: 32-bit pixels go
 * over one by one so the fourth byte reaches the alpha channel, other formats as a whole.
 */
#include "bitmap/shell_thumbnails.h"

#include <algorithm>

#include "bitmap/bitmap.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/desktop_icons.h"

namespace varnexa {

bool VXGetExplorerThumbnail(const std::string& FileName, TVXBitmap& Bitmap, int32_t Width, int32_t Height,
                            bool KeepAlpha) {
  TBitmap thumbnail;
  if (!VXGetShellThumbnail(FileName, &thumbnail, std::max(Width, 12), std::max(Height, 12), KeepAlpha)) return false;
  if (thumbnail.PixelFormat() != pf32bit) {
    Bitmap.CopyFromTBitmap(&thumbnail);
  } else {
    if (!Bitmap.Allocate(thumbnail.Width(), thumbnail.Height(), vx24RGB)) return false;
    for (int32_t y = 0; y < thumbnail.Height(); ++y) {
      const auto* from = static_cast<const uint8_t*>(thumbnail.ScanLine(y));
      for (int32_t x = 0; x < thumbnail.Width(); ++x) {
        const uint8_t* p = from + static_cast<std::ptrdiff_t>(x) * 4;
        Bitmap.SetPixels(x, y, TRGB{p[0], p[1], p[2]});
        Bitmap.SetAlpha(x, y, p[3]);
      }
    }
  }
  // Bitmap has already been replaced when this gives false for a thumbnail of 10 pixels or fewer.
  return Bitmap.Width() > 10;
}

}  // namespace varnexa
