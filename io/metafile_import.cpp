/*
 * Works out the pixel size at which a metafile is to be drawn, without drawing anything. Both
 * entry points start from the metafile's own size, apply the requested sides, limit the longer
 * side and let fitted turn an unusable result into 0 x 0. Only the import also limits the pixel
 * count, and it does so before the side limit, which can only shrink the size further.
 */
#include "io/metafile_import.h"

#include <cmath>
#include <limits>

namespace varnexa::detail {

namespace {

constexpr int64_t kIntMax = std::numeric_limits<int32_t>::max();

TSize fitted(int64_t Width, int64_t Height) noexcept {
  if (Width < 1 || Height < 1 || Width > kIntMax || Height > kIntMax) return TSize{};
  return TSize{static_cast<int32_t>(Width), static_cast<int32_t>(Height)};
}

// The longer side brought to MaxSide, the other in proportion.
void limitSide(int64_t& Width, int64_t& Height, int64_t MaxSide) noexcept {
  // A size within the limit is returned as it is, never enlarged. With MaxSide 1000, 4000 x 3000
  // becomes 1000 x 750.
  if (MaxSide >= Width && MaxSide >= Height) return;
  if (Height > Width) {
    Width = Height != 0 ? MaxSide * Width / Height : 0;
    Height = MaxSide;
  } else {
    Height = Width != 0 ? MaxSide * Height / Width : 0;
    Width = MaxSide;
  }
}

}  // namespace

TSize metafileImportSize(int32_t W0, int32_t H0, int32_t Width, int32_t Height, int32_t MaxSide,
                         int32_t MaxPixels) noexcept {
  if (W0 <= 0 || H0 <= 0) return TSize{};
  int64_t w = W0, h = H0;
  if (Width > 0 || Height > 0) {
    // For an 800 x 600 metafile, 400 x -1 gives 400 x 300. With 400 x 0 no branch applies and 800
    // x 600 stands.
    if (Width > 0 && Height > 0) {
      w = Width;
      h = Height;
    } else if (Width < 0) {
      w = int64_t(W0) * Height / H0;
      h = Height;
    } else if (Height < 0) {
      w = Width;
      h = int64_t(H0) * Width / W0;
    }
  }
  // In doubles: a side that follows the aspect ratio may pass 2^62 already.
  if (double(w) * double(h) > double(MaxPixels)) {
    // Non-positive limits leave nothing to draw on; the result is refused below.
    if (MaxPixels <= 0) return TSize{};
    // 4000 x 3000 with MaxPixels 3000000 has four times the pixels allowed, so f is 2 and the
    // result 2000 x 1500. Truncating keeps rounding from pushing the product back over the limit.
    const double f = std::sqrt(double(w) * double(h) / MaxPixels);
    w = static_cast<int64_t>(std::trunc(double(w) / f));
    h = static_cast<int64_t>(std::trunc(double(h) / f));
  }
  limitSide(w, h, MaxSide);
  return fitted(w, h);
}

TSize metafileMergeSize(int32_t W0, int32_t H0, int32_t Width, int32_t Height, int32_t MaxSide) noexcept {
  if (W0 <= 0 || H0 <= 0) return TSize{};
  int64_t w = W0, h = H0;
  // Unlike in the import, 0 counts as a requested side: 400 x 0 stays so and is refused by fitted
  // as 0 x 0.
  if (Width >= 0 && Height >= 0) {
    w = Width;
    h = Height;
  } else if (Width < 0 && Height >= 0) {
    w = int64_t(W0) * Height / H0;
    h = Height;
  } else if (Height < 0 && Width >= 0) {
    w = Width;
    h = int64_t(H0) * Width / W0;
  }
  limitSide(w, h, MaxSide);
  return fitted(w, h);
}

}  // namespace varnexa::detail
