// Alpha feathering and transparent colours.

#include "processing/alpha_transparency.h"

#include <algorithm>
#include <vector>

#include "bitmap/bitmap.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa {

namespace {

// One pass of the rise limit over Count alpha bytes Stride apart: alpha may
// exceed the last lower value by at most Step per pixel.
void limitRise(uint8_t* First, int64_t Stride, int32_t Count, int32_t Step) {
  // Starting at 255 lets the first byte through unchanged. With Step 64 the run 0, 255, 255, 255,
  // 255 becomes 0, 64, 128, 192, 255.
  int32_t limit = 255;
  uint8_t* p = First;
  for (int32_t i = 0; i < Count; ++i, p += Stride) {
    const int32_t a = *p;
    if (a > limit) {
      limit = std::min(limit + Step, 255);
      // A byte already under the raised limit keeps its value and the limit stays raised: after 0,
      // 10 with Step 64 the next byte may reach 128.
      if (a > limit) *p = static_cast<uint8_t>(limit);
    } else {
      limit = a;
    }
  }
}

}  // namespace

void VXFeatherAlphaEdges(TVXBitmap* Bitmap, const TRect& Rect, int32_t FeatherDepth, bool Smooth) {
  if (Bitmap == nullptr || !Bitmap->HasAlphaChannel()) return;
  TVXBitmap& alpha = *Bitmap->AlphaChannel();
  const int32_t x1 = std::max(Rect.Left, 0), y1 = std::max(Rect.Top, 0);
  const int32_t x2 = std::min(Rect.Right, alpha.Width() - 1), y2 = std::min(Rect.Bottom, alpha.Height() - 1);
  // A rectangle wholly outside the channel skips the work, but the Full flag is still cleared at
  // the end.
  if (x1 <= x2 && y1 <= y2) {
    const int32_t w = x2 - x1 + 1, h = y2 - y1 + 1;
    // A row that cannot be reached (a file-backed channel that failed to
    // map) reads and takes its writes in a scratch row instead.
    std::vector<uint8_t> unreachableRow;
    auto at = [&](int32_t x, int32_t y) {
      auto* row = static_cast<uint8_t*>(alpha.ScanLine(y));
      if (row == nullptr) {
        // Sized to x2 + 1 so that any column of the rectangle can be indexed; it is zeroed on each
        // such call, so writes to it do not last.
        unreachableRow.assign(static_cast<size_t>(x2) + 1, 0);
        row = unreachableRow.data();
      }
      return row + x;
    };
    if (FeatherDepth > 0) {
      // A depth of 4 gives steps of 64. Above 256 the division yields 0, and alpha may then not
      // rise at all after a lower value.
      const int32_t step = 256 / FeatherDepth;
      for (int32_t y = y1; y <= y2; ++y) limitRise(at(x1, y), 1, w, step);
      // The first pass limits rises from left to right only; a drop towards the right is a rise
      // seen from the other end, so the second pass walks backwards.
      for (int32_t y = y1; y <= y2; ++y) limitRise(at(x2, y), -1, w, step);
      // Rows may lie anywhere in memory, so columns walk through ScanLine.
      std::vector<uint8_t> column(static_cast<size_t>(h));
      // Columns start from the values the row passes left, so a pixel ends up limited in all four
      // directions.
      for (int32_t x = x1; x <= x2; ++x) {
        for (int32_t y = y1; y <= y2; ++y) column[size_t(y - y1)] = *at(x, y);
        limitRise(column.data(), 1, h, step);
        limitRise(column.data() + h - 1, -1, h, step);
        for (int32_t y = y1; y <= y2; ++y) *at(x, y) = column[size_t(y - y1)];
      }
    }
    if (Smooth || FeatherDepth == 0) {
      // Means are taken from this copy; reading the channel itself would mix in neighbours already
      // smoothed.
      std::vector<uint8_t> copy(static_cast<size_t>(w) * static_cast<size_t>(h));
      for (int32_t y = y1; y <= y2; ++y) std::copy_n(at(x1, y), w, copy.data() + size_t(y - y1) * size_t(w));
      auto was = [&](int32_t x, int32_t y) -> int32_t { return copy[size_t(y - y1) * size_t(w) + size_t(x - x1)]; };
      for (int32_t y = y1; y <= y2; ++y) {
        const int32_t up = std::max(y - 1, y1), down = std::min(y + 1, y2);
        // Fetched at column 0 because the loop indexes the row with absolute x.
        uint8_t* row = at(0, y);
        for (int32_t x = x1; x <= x2; ++x) {
          if (was(x, y) == 0) continue;
          int32_t sum = was(x, up) + was(x, down);
          if (x > x1) sum += was(x - 1, y);
          if (x < x2) sum += was(x + 1, y);
          // The divisor stays 4 at the sides too: in an even area of 200 a pixel in the left
          // column becomes 600 / 4 = 150.
          row[x] = static_cast<uint8_t>(sum / 4);
        }
      }
    }
  }
  alpha.SetFull(false);
}

void VXSetTransparentColors(TVXBitmap* Bitmap, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                            const TRGB& MinColor, const TRGB& MaxColor, int32_t Alpha,
                            const TVXProgressEvent& OnProgress, TObject* Sender) {
  if (Bitmap == nullptr || Bitmap->Width() <= 0 || Bitmap->Height() <= 0) return;
  const TVXPixelFormat format = Bitmap->PixelFormat();
  if (format != vx24RGB && format != vx32RGB && format != vx1g) return;
  if (X2 <= 0 || Y2 <= 0) return;  // nothing, and no wrap below the lowest Integer
  // Turns the exclusive right bound into an inclusive one; the row below does the same for the
  // bottom.
  X2 = std::min(X2, Bitmap->Width()) - 1;
  Y2 = std::min(Y2, Bitmap->Height()) - 1;
  X1 = std::max(X1, 0);
  Y1 = std::max(Y1, 0);
  const auto value = static_cast<uint8_t>(std::clamp(Alpha, 0, 255));
  TVXBitmap& alpha = *Bitmap->AlphaChannel();
  const int32_t bytes = format == vx32RGB ? 4 : 3;
  // A vx1g image has just two levels, so the red of MinColor alone picks the one to key, and
  // MaxColor plays no part.
  const bool keyWhite = MinColor.r > 0;
  for (int32_t y = Y1; y <= Y2; ++y) {
    const auto* row = static_cast<const uint8_t*>(Bitmap->ScanLine(y));
    auto* a = static_cast<uint8_t*>(alpha.ScanLine(y));
    if (row == nullptr || a == nullptr) continue;
    for (int32_t x = X1; x <= X2; ++x) {
      if (format == vx1g) {
        const bool white = (row[x >> 3] & (0x80 >> (x & 7))) != 0;
        if (white == keyWhite) a[x] = value;
        continue;
      }
      // Pixels are stored blue, green, red; the fourth byte of vx32RGB is stepped over and not
      // compared.
      const uint8_t* p = row + static_cast<size_t>(x) * size_t(bytes);
      const uint8_t b = p[0], g = p[1], r = p[2];
      if (r >= MinColor.r && r <= MaxColor.r && g >= MinColor.g && g <= MaxColor.g && b >= MinColor.b &&
          b <= MaxColor.b)
        a[x] = value;
    }
    if (OnProgress) OnProgress(Sender, static_cast<int32_t>(Trunc((y - Y1 + 1) * 100.0 / ((Y2 - Y1) + 0.5))));
  }
  alpha.SyncFull();
}

}  // namespace varnexa
