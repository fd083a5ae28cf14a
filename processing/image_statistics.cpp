// Histograms, sampled average colours, bitmap equality and histogram
// distances.

#include "processing/image_statistics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "bitmap/bitmap.h"
#include "processing/pixel_area_p.h"
#include "bitmap/mask.h"
#include "foundation/colour_spaces.h"
#include "foundation/gray_level.h"

namespace varnexa {

namespace {

// VXCalcHistogram sizes the histogram with levelsOf and hands the rectangle to one of three
// counters: countGray for single samples, countRGBFast for colour without mask or hue,
// countRGBGeneral for the rest. VXCalcRectAverageColor looks at a grid of sample pixels and falls
// back on exactAverageColour when none of them counts. Equality, histogram distance and density
// profiles each stand alone. Nothing is kept between calls here, but grey levels follow the global
// weights, which are read once per call.
constexpr int32_t kHueLevels = 360;

// Sums of squared counter differences: exact far beyond 64 bits.
__extension__ typedef unsigned __int128 WideSum;

using detail::inclusiveRect;

// The 360 hue levels apply only when hue is the sole content. Hue asked for together with another
// channel shares that format's level count, for example 256 for vx24RGB.
int32_t levelsOf(TVXPixelFormat Format, TVXHistogramContent Content) {
  if (Content == TVXHistogramContent{vxhcHue}) return kHueLevels;
  switch (Format) {
    case vx16g:
    case vx48RGB:
      return 65536;
    case vx1g:
      return 2;
    case vx32f:
      return 1;
    default:
      return 256;
  }
}

// The grey level of the weights, held to 0..255. Weights that are not
// negative and add up to at most 100 keep it there by themselves; others
// (a user's choice) are held.
struct GrayIndex {
  explicit GrayIndex(const GrayWeights& W) : weights(W) {}
  uint32_t operator()(uint8_t r, uint8_t g, uint8_t b) const noexcept {
    const int32_t level = weights.Level(r, g, b);
    return static_cast<uint32_t>(std::clamp(level, 0, 255));
  }
  GrayWeights weights;
};

// With these limits the weighted sum divided by 100 is at most 255 x 100 / 100 = 255 and never
// negative, so the fast counter may index its 256 entries without a clamp. The sum is taken in 64
// bits so that large weights cannot wrap into the accepted range.
bool plainWeights(const GrayWeights& W) {
  return W.red >= 0 && W.green >= 0 && W.blue >= 0 && int64_t{W.red} + W.green + W.blue <= 100;
}

// Adds one set of counts to every requested channel. Hue is not among them, so a grey image leaves
// the Hue counters at 0. Hist must have at least Levels entries.
void addCounts(TVXHistogram& Hist, const uint64_t* Counts, int32_t Levels, TVXHistogramContent Content) {
  const bool r = Content.Contains(vxhcRed), g = Content.Contains(vxhcGreen), b = Content.Contains(vxhcBlue),
             gray = Content.Contains(vxhcGray);
  for (int32_t i = 0; i < Levels; ++i) {
    if (r) Hist[i].R += Counts[i];
    if (g) Hist[i].G += Counts[i];
    if (b) Hist[i].B += Counts[i];
    if (gray) Hist[i].Gray += Counts[i];
  }
}

// One sample per pixel (vx8g, vx16g): every channel counts the sample.
template <typename Sample>
void countGray(TVXBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TVXMask* Mask,
               TVXHistogramContent Content, TVXHistogram& Hist) {
  // One counter for every value a Sample can hold, 256 or 65536, so row[x] needs no range check.
  std::vector<uint64_t> counts(size_t{1} << (8 * sizeof(Sample)), 0);
  for (int32_t y = y1; y <= y2; ++y) {
    const auto* row = static_cast<const Sample*>(Bitmap.ScanLine(y));
    if (row == nullptr) continue;
    for (int32_t x = x1; x <= x2; ++x)
      if (Mask == nullptr || Mask->IsPointInside(x, y)) ++counts[row[x]];
  }
  // The smaller size is taken because Hist can be shorter than the counts: a vx16g image with hue
  // as the only content has 360 entries against 65536 counts.
  addCounts(Hist, counts.data(), static_cast<int32_t>(std::min<size_t>(counts.size(), Hist.size())), Content);
}

// The common case, every pixel of the rectangle of a vx24RGB or vx32RGB
// image without hue: four lanes of 32-bit counters, so that pixels of one
// colour in a row do not wait on each other's increments, folded into the
// 64-bit totals before any counter could reach 2^32.
template <bool kPlainWeights>
void countRGBFast(TVXBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const GrayWeights& Weights,
                  TVXHistogramContent Content, TVXHistogram& Hist) {
  constexpr int kLanes = 4;
  struct Lanes {
    uint32_t r[kLanes][256];
    uint32_t g[kLanes][256];
    uint32_t b[kLanes][256];
    uint32_t gray[kLanes][256];
  };
  auto lanes = std::make_unique<Lanes>();
  std::array<std::array<uint64_t, 256>, 4> totals{};
  const int32_t step = Bitmap.BitCount() / 8;
  // Only the plain-weights version reads these unsigned copies. A negative weight would turn into
  // a huge number here, which is why the other version goes through grayIndex.
  const uint32_t wr = static_cast<uint32_t>(Weights.red), wg = static_cast<uint32_t>(Weights.green),
                 wb = static_cast<uint32_t>(Weights.blue);
  const GrayIndex grayIndex(Weights);
  auto gray = [&](uint8_t r, uint8_t g, uint8_t b) -> uint32_t {
    if constexpr (kPlainWeights)
      return (r * wr + g * wg + b * wb) / 100u;
    else
      return grayIndex(r, g, b);
  };
  // Moves the lanes into the 64-bit totals and clears them, so that counting can go on without any
  // pixel being added twice.
  auto fold = [&] {
    for (int l = 0; l < kLanes; ++l)
      for (int i = 0; i < 256; ++i) {
        totals[0][i] += lanes->r[l][i];
        totals[1][i] += lanes->g[l][i];
        totals[2][i] += lanes->b[l][i];
        totals[3][i] += lanes->gray[l][i];
      }
    std::memset(lanes.get(), 0, sizeof(Lanes));
  };
  std::memset(lanes.get(), 0, sizeof(Lanes));
  const int64_t width = int64_t{x2} - x1 + 1;
  // Folding before a window would pass 2^31 pixels keeps every counter of
  // every lane below 2^32, whatever the colours and however the pixels of a
  // row fall to the lanes (a row is below 2^31 pixels).
  constexpr int64_t kFoldAfter = int64_t{1} << 31;
  int64_t sinceFold = 0;
  for (int32_t y = y1; y <= y2; ++y) {
    // The test comes before the row is counted. With rows of 1,000,000,000 pixels two rows fit in
    // a window, and the third would make 3,000,000,000, so the lanes are folded first.
    if (sinceFold + width > kFoldAfter) {
      fold();
      sinceFold = 0;
    }
    sinceFold += width;
    const auto* p = static_cast<const uint8_t*>(Bitmap.ScanLine(y));
    if (p == nullptr) continue;
    p += int64_t{x1} * step;
    int64_t n = width;
    // Pixel l of each group of four goes to lane l, so four equal neighbours raise four different
    // counters instead of one counter four times.
    for (; n >= kLanes; n -= kLanes, p += kLanes * step) {
      for (int l = 0; l < kLanes; ++l) {
        const uint8_t b = p[l * step], g = p[l * step + 1], r = p[l * step + 2];
        ++lanes->b[l][b];
        ++lanes->g[l][g];
        ++lanes->r[l][r];
        ++lanes->gray[l][gray(r, g, b)];
      }
    }
    // The last one to three pixels of the row; l stays below kLanes because fewer than four are
    // left.
    for (int l = 0; n > 0; --n, ++l, p += step) {
      const uint8_t b = p[0], g = p[1], r = p[2];
      ++lanes->b[l][b];
      ++lanes->g[l][g];
      ++lanes->r[l][r];
      ++lanes->gray[l][gray(r, g, b)];
    }
  }
  // The pixels counted since the last fold are still in the lanes only; without this call they
  // would be missing from Hist.
  fold();
  for (int32_t i = 0; i < 256; ++i) {
    if (Content.Contains(vxhcRed)) Hist[i].R += totals[0][i];
    if (Content.Contains(vxhcGreen)) Hist[i].G += totals[1][i];
    if (Content.Contains(vxhcBlue)) Hist[i].B += totals[2][i];
    if (Content.Contains(vxhcGray)) Hist[i].Gray += totals[3][i];
  }
}

// Pixel by pixel, with the mask's test and the hue.
void countRGBGeneral(TVXBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TVXMask* Mask,
                     const GrayWeights& Weights, TVXHistogramContent Content, TVXHistogram& Hist) {
  const int32_t step = Bitmap.BitCount() / 8;
  const bool r = Content.Contains(vxhcRed), g = Content.Contains(vxhcGreen), b = Content.Contains(vxhcBlue),
             gray = Content.Contains(vxhcGray), hue = Content.Contains(vxhcHue);
  const GrayIndex grayIndex(Weights);
  const double levels = static_cast<double>(Hist.size());
  for (int32_t y = y1; y <= y2; ++y) {
    const auto* row = static_cast<const uint8_t*>(Bitmap.ScanLine(y));
    if (row == nullptr) continue;
    for (int32_t x = x1; x <= x2; ++x) {
      if (Mask != nullptr && !Mask->IsPointInside(x, y)) continue;
      const uint8_t* p = row + int64_t{x} * step;
      // The record is filled in memory order, blue, green, red; the fourth byte of a vx32RGB pixel
      // is skipped through step.
      const TRGB c{p[0], p[1], p[2]};
      if (r) ++Hist[c.r].R;
      if (g) ++Hist[c.g].G;
      if (b) ++Hist[c.b].B;
      if (gray) ++Hist[grayIndex(c.r, c.g, c.b)].Gray;
      if (hue) {
        int32_t h = 0, s = 0, v = 0;
        VXRGB2HSV(c, h, s, v);
        // Scales the hue to the histogram's length: hue 180 falls on entry 128 of 256 or entry 180
        // of 360. The clamp keeps the index inside Hist at both ends.
        const auto index = static_cast<size_t>(std::clamp(static_cast<int64_t>(h / 360.0 * levels), int64_t{0},
                                                          static_cast<int64_t>(Hist.size()) - 1));
        ++Hist[index].Hue;
      }
    }
  }
}

int32_t hueOf(const TRGB& c) {
  int32_t h = 0, s = 0, v = 0;
  VXRGB2HSV(c, h, s, v);
  return h;
}

}  // namespace

// A missing bitmap or one without width returns with Hist untouched. From the assign on, old
// counts are gone: a rectangle that inclusiveRect refuses, or a format without a case below,
// leaves a zeroed histogram of the format's length.
void VXCalcHistogram(TVXBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TVXMask* Mask,
                     TVXHistogramContent Content, TVXHistogram& Hist) {
  if (Bitmap == nullptr || Bitmap->Width() <= 0) return;
  const TVXPixelFormat format = Bitmap->PixelFormat();
  Hist.assign(static_cast<size_t>(levelsOf(format, Content)), THistogramItem{});
  // An empty mask is treated as no mask, so every pixel of the rectangle counts and the fast path
  // stays open.
  if (Mask != nullptr && Mask->IsEmpty()) Mask = nullptr;
  if (Bitmap->Height() <= 0 || !inclusiveRect(*Bitmap, x1, y1, x2, y2)) return;
  switch (format) {
    case vx8g:
      // The bit count is checked because countGray reads the row as an array of this sample type;
      // another size would misread it.
      if (Bitmap->BitCount() == 8) countGray<uint8_t>(*Bitmap, x1, y1, x2, y2, Mask, Content, Hist);
      break;
    case vx16g:
      if (Bitmap->BitCount() == 16) countGray<uint16_t>(*Bitmap, x1, y1, x2, y2, Mask, Content, Hist);
      break;
    case vx24RGB:
    case vx32RGB: {
      const GrayWeights weights = GrayWeights::Current();
      // The fast counter neither tests a mask nor computes hue, so both must be absent before it
      // may be chosen.
      if (Mask == nullptr && !Content.Contains(vxhcHue)) {
        if (plainWeights(weights))
          countRGBFast<true>(*Bitmap, x1, y1, x2, y2, weights, Content, Hist);
        else
          countRGBFast<false>(*Bitmap, x1, y1, x2, y2, weights, Content, Hist);
      } else {
        countRGBGeneral(*Bitmap, x1, y1, x2, y2, Mask, weights, Content, Hist);
      }
      break;
    }
    default:
      break;
  }
}

namespace detail {

// Averages every pixel of a vx24RGB rectangle, with x2 and y2 inclusive. For another format or an
// empty bitmap Color keeps its value; when no pixel counts it is reset to the default colour.
void exactAverageColour(TVXBitmap* Bitmap, TVXMask* Mask, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                        TRGB& Color) {
  if (Bitmap == nullptr || Bitmap->PixelFormat() != vx24RGB || Bitmap->IsEmpty()) return;
  const bool testMask = Mask != nullptr && !Mask->IsEmpty();
  double sumR = 0, sumG = 0, sumB = 0;
  int64_t count = 0;
  if (inclusiveRect(*Bitmap, x1, y1, x2, y2)) {
    for (int32_t y = y1; y <= y2; ++y) {
      const auto* row = static_cast<const uint8_t*>(Bitmap->ScanLine(y));
      if (row == nullptr) continue;
      // A row's sums are exact in 64-bit integers and go into the doubles
      // once, so a long row loses nothing to rounding.
      uint64_t rowR = 0, rowG = 0, rowB = 0;
      for (int32_t x = x1; x <= x2; ++x) {
        // The mask is asked at an offset from its own corner, so image position 0, 0 meets the
        // mask's X1, Y1. VXCalcHistogram passes image coordinates unshifted.
        if (testMask && !Mask->IsPointInside(Mask->X1() + x, Mask->Y1() + y)) continue;
        const uint8_t* p = row + int64_t{x} * 3;
        rowB += p[0];
        rowG += p[1];
        rowR += p[2];
        ++count;
      }
      sumR += static_cast<double>(rowR);
      sumG += static_cast<double>(rowG);
      sumB += static_cast<double>(rowB);
    }
  }
  if (count == 0) {
    Color = TRGB{};
    return;
  }
  const double n = static_cast<double>(count);
  Color.r = static_cast<uint8_t>(std::min(255.0, std::trunc(sumR / n)));
  Color.g = static_cast<uint8_t>(std::min(255.0, std::trunc(sumG / n)));
  Color.b = static_cast<uint8_t>(std::min(255.0, std::trunc(sumB / n)));
}

}  // namespace detail

void VXCalcRectAverageColor(TVXBitmap* Bitmap, TVXMask* Mask, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                            int32_t& HueRange, int32_t SampleCount, bool Ellipse, TRGB& Color) {
  if (Bitmap == nullptr || Bitmap->IsEmpty()) return;
  // Centre and radii come from the rectangle as passed, before it is cut to the bitmap, so an
  // ellipse partly outside the image keeps its shape. For x1 = 0 and x2 = 10 the centre is 4.5 and
  // the radius 5.
  const double cx = (static_cast<double>(x1) + x2 - 1) / 2.0, cy = (static_cast<double>(y1) + y2 - 1) / 2.0;
  const double rx = (static_cast<double>(x2) - x1) / 2.0, ry = (static_cast<double>(y2) - y1) / 2.0;
  const int32_t width = Bitmap->Width(), height = Bitmap->Height();
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, width);
  y2 = std::min(y2, height);
  if (x2 - x1 <= 0 || y2 - y1 <= 0) return;
  // SampleCount is a total for the grid, so its square root is the number per axis: 100 gives 10.
  // Anything below 36, negative values included, gives the minimum of 5.
  const int32_t perAxis = std::max(5, static_cast<int32_t>(std::sqrt(std::max(0.0, static_cast<double>(SampleCount)))));
  const int32_t nx = std::min(perAxis, x2 - x1), ny = std::min(perAxis, y2 - y1);
  // A rectangle one pixel wide or high takes its first pixel as the colour and leaves HueRange as
  // it was. Returning here also keeps nx - 1 and ny - 1 from being 0 in the divisions below.
  if (nx < 2 || ny < 2) {
    Color = Bitmap->GetPixels(x1, y1);
    return;
  }
  // Ten samples over 100 columns have a step of 100 / 9 = 11 and fall on 0, 11, up to 99. When the
  // division is exact, as with five samples and a step of 25, the last one falls on x2 itself.
  const int32_t stepX = (x2 - x1) / (nx - 1), stepY = (y2 - y1) / (ny - 1);
  const bool maskSet = Mask != nullptr;
  const bool maskEmpty = maskSet && Mask->IsEmpty();
  int64_t sumR = 0, sumG = 0, sumB = 0, n = 0;
  // The limits start reversed, so the first counted sample sets both.
  int32_t hueMin = 359, hueMax = 0;
  for (int32_t j = 0; j < ny; ++j) {
    const int32_t y = y1 + j * stepY;
    for (int32_t i = 0; i < nx; ++i) {
      const int32_t x = x1 + i * stepX;
      bool counts = false;
      // A mask overrides the Ellipse flag: a filled one decides by its own test and an empty one
      // lets every sample count. The ellipse is tested only when no mask was passed.
      if (maskSet && !maskEmpty)
        counts = Mask->IsPointInside(Mask->X1() + x, Mask->Y1() + y);
      else if (maskSet)
        counts = true;
      else if (!Ellipse)
        counts = true;
      else
        counts = rx > 0 && ry > 0 && ((x - cx) / rx) * ((x - cx) / rx) + ((y - cy) / ry) * ((y - cy) / ry) <= 1;
      if (!counts) continue;
      // Holds a sample that falls on x2 or y2 at the bitmap's edge to the last column or row.
      const TRGB c = Bitmap->GetPixels(std::min(x, width - 1), std::min(y, height - 1));
      const int32_t h = hueOf(c);
      hueMin = std::min(hueMin, h);
      hueMax = std::max(hueMax, h);
      sumR += c.r;
      sumG += c.g;
      sumB += c.b;
      ++n;
    }
  }
  // All grid points can miss a small or thin mask. The exact average then tests the mask at every
  // pixel, and with no division by n left to do, the function ends here.
  if (n == 0) {
    detail::exactAverageColour(Bitmap, Mask, x1, y1, x2, y2, Color);
    HueRange = 0;
    return;
  }
  // The values are given in the record's order, blue first. HueRange is a plain difference, not
  // the short way round the colour circle: hues 10 and 350 give 340.
  Color = TRGB{static_cast<uint8_t>(sumB / n), static_cast<uint8_t>(sumG / n), static_cast<uint8_t>(sumR / n)};
  HueRange = hueMax - hueMin;
}

// Compares sizes, bit counts, pixel bits and alpha channels. Pixel format and palette take no part
// in the test. Two null pointers are equal, a null and a bitmap are not.
bool VXBitmapsEqual(TVXBitmap* A, TVXBitmap* B) {
  if (A == nullptr || B == nullptr) return A == B;
  if (A == B) return true;
  if (A->Width() != B->Width() || A->Height() != B->Height() || A->HasAlphaChannel() != B->HasAlphaChannel() ||
      A->RowLen() != B->RowLen())
    return false;
  auto rowsEqual = [](TVXBitmap& P, TVXBitmap& Q) {
    // Only bits that belong to pixels are compared, so differing padding at the row ends does not
    // matter. Ten pixels of vx1g make one whole byte and two remaining bits.
    const int64_t bits = int64_t{P.Width()} * P.BitCount();
    const int64_t whole = std::min<int64_t>(bits / 8, P.RowLen());
    const int32_t restBits = static_cast<int32_t>(bits % 8);
    // Keeps the leading bits of the last, partly used byte: for two remaining bits 0xFF00 >> 2
    // ends in 0xC0.
    const auto restMask = static_cast<uint8_t>(0xFF00 >> restBits);
    for (int32_t y = 0; y < P.Height(); ++y) {
      const auto* p = static_cast<const uint8_t*>(P.ScanLine(y));
      const auto* q = static_cast<const uint8_t*>(Q.ScanLine(y));
      // A row that neither bitmap can supply counts as equal; one that only one of them supplies
      // makes the bitmaps differ.
      if (p == nullptr || q == nullptr) {
        if (p != q) return false;
        continue;
      }
      if (std::memcmp(p, q, static_cast<size_t>(whole)) != 0) return false;
      if (restBits != 0 && whole < P.RowLen() && ((p[whole] ^ q[whole]) & restMask) != 0) return false;
    }
    return true;
  };
  // Narrow rows padded to the same length can hide different bit counts
  // (one pixel of vx1g, vx8g and vx24RGB all take four bytes).
  if (A->BitCount() != B->BitCount()) return false;
  if (!rowsEqual(*A, *B)) return false;
  if (A->HasAlphaChannel()) {
    TVXBitmap* alphaA = A->AlphaChannel();
    TVXBitmap* alphaB = B->AlphaChannel();
    // Both must match before rowsEqual runs, because it takes the row length and bit count from
    // its first argument alone.
    if (alphaA->RowLen() != alphaB->RowLen() || alphaA->BitCount() != alphaB->BitCount()) return false;
    if (!rowsEqual(*alphaA, *alphaB)) return false;
  }
  return true;
}

// Channel picks the counter: 0 red, 1 green, 2 blue, 3 grey, 4 hue. Only the levels both
// histograms have are compared, and an unknown channel or an empty histogram gives 0. For equal
// histograms RMSE and Hamming give 0, whereas covariance grows when the counters rise and fall
// together.
double VXCompareHistograms(const TVXHistogram& H1, const TVXHistogram& H2, TVXCmpMode Mode, int32_t Channel) {
  if (Channel < 0 || Channel > 4) return 0;
  const size_t n = std::min(H1.size(), H2.size());
  if (n == 0) return 0;
  auto counter = [Channel](const THistogramItem& item) -> uint64_t {
    switch (Channel) {
      case 0:
        return item.R;
      case 1:
        return item.G;
      case 2:
        return item.B;
      case 3:
        return item.Gray;
      default:
        return item.Hue;
    }
  };
  switch (Mode) {
    case vxcmpRMSE: {
      WideSum sum = 0;
      uint64_t hi = 0, lo = std::numeric_limits<uint64_t>::max();
      for (size_t i = 0; i < n; ++i) {
        const uint64_t a = counter(H1[i]), b = counter(H2[i]);
        // The counters are unsigned, so the smaller is taken from the larger; a plain a - b would
        // wrap around.
        const uint64_t d = a > b ? a - b : b - a;
        sum += static_cast<WideSum>(d) * d;
        hi = std::max({hi, a, b});
        lo = std::min({lo, a, b});
      }
      // All counters are the same here, so the difference is 0, and returning avoids dividing by a
      // range of 0.
      if (hi == lo) return 0;
      // The root mean square is divided by the range of both histograms together. Counters 0, 4
      // against 4, 0 give a sum of 32, a root of 4 and a result of 4 / 4 = 1.
      return std::sqrt(static_cast<double>(sum) / static_cast<double>(n)) / static_cast<double>(hi - lo);
    }
    case vxcmpHamming: {
      size_t differing = 0;
      for (size_t i = 0; i < n; ++i)
        if (counter(H1[i]) != counter(H2[i])) ++differing;
      // The share of levels whose counters differ at all, by whatever amount: 64 of 256 gives
      // 0.25.
      return static_cast<double>(differing) / static_cast<double>(n);
    }
    case vxcmpCovariance: {
      long double s1 = 0, s2 = 0;
      for (size_t i = 0; i < n; ++i) {
        s1 += counter(H1[i]);
        s2 += counter(H2[i]);
      }
      const double m1 = static_cast<double>(s1 / n), m2 = static_cast<double>(s2 / n);
      double c = 0;
      for (size_t i = 0; i < n; ++i) {
        const double product = (static_cast<double>(counter(H1[i])) - m1) * (static_cast<double>(counter(H2[i])) - m2);
        // Keeps a running mean instead of a growing sum: products 2 and 4 give 2, then 2 + (4 - 2)
        // / 2 = 3. The divisor ends at n, not n - 1.
        c += (product - c) / static_cast<double>(i + 1);
      }
      return c;
    }
  }
  return 0;
}

// VertHist receives one value per row and HorizHist one per column of the cut rectangle. When
// false is returned, neither span has been written.
bool VXCalcDensityProfiles(TVXBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                           std::span<int32_t> VertHist, std::span<int32_t> HorizHist, int32_t norm_vert,
                           int32_t norm_horiz, TObject* Sender, const TVXProgressEvent& OnProgress) {
  detail::PixelArea area;
  if (!detail::clipArea(Bitmap, x1, y1, x2, y2, area)) return false;
  const TVXPixelFormat format = Bitmap->PixelFormat();
  if (format != vx24RGB && format != vx1g) return false;
  // Sums of whole rows and columns of a large image pass 2^31; they are
  // kept in 64 bits and only the normalised profiles go out.
  std::vector<int64_t> vert(static_cast<size_t>(area.rows()), 0), horiz(static_cast<size_t>(area.columns()), 0);
  const GrayWeights weights = GrayWeights::Current();
  const detail::RowProgress progress(OnProgress, Sender);
  for (int32_t y = area.y1; y <= area.y2; ++y) {
    // A row that cannot be mapped leaves its vert entry at 0 and adds nothing to the columns, but
    // its progress is still reported.
    if (const uint8_t* row = detail::rowAt(Bitmap, y)) {
      int64_t rowSum = 0;
      int64_t* column = horiz.data();
      if (format == vx24RGB) {
        const uint8_t* p = row + int64_t{area.x1} * 3;
        for (int32_t x = area.x1; x <= area.x2; ++x, p += 3, ++column) {
          const int64_t value = weights.Level(p[2], p[1], p[0]);
          rowSum += value;
          *column += value;
        }
      } else {
        for (int32_t x = area.x1; x <= area.x2; ++x, ++column) {
          // Gives 1 for a set bit and 0 for a clear one. The row is taken from its start, not from
          // x1, because x selects both the byte and the bit: x = 10 is bit 5 of byte 1.
          const int64_t value = (row[x >> 3] >> (7 - (x & 7))) & 1;
          rowSum += value;
          *column += value;
        }
      }
      vert[static_cast<size_t>(y - area.y1)] = rowSum;
    }
    progress.rectangleRow(area, y);
  }
  // Scales the profile so that its largest sum becomes Norm: sums 50 and 200 with Norm 100 give 25
  // and 100. With a largest sum of 0 the sums go out unscaled. Sums must not be empty, since its
  // maximum is dereferenced.
  auto normalise = [](const std::vector<int64_t>& Sums, std::span<int32_t> Out, int32_t Norm) {
    const int64_t top = *std::max_element(Sums.begin(), Sums.end());
    // A span shorter than the profile receives only the first entries, while the maximum still
    // comes from all of them. Entries of a longer span past the profile stay as they were.
    const size_t n = std::min(Sums.size(), Out.size());
    for (size_t i = 0; i < n; ++i) {
      const double v = top != 0 ? std::trunc(static_cast<double>(Sums[i]) / static_cast<double>(top) * Norm)
                                : static_cast<double>(Sums[i]);
      // Converting a double outside the int32_t range is undefined in C++, so the value is clamped
      // before the cast.
      Out[i] = static_cast<int32_t>(
          std::clamp(v, static_cast<double>(std::numeric_limits<int32_t>::min()),
                     static_cast<double>(std::numeric_limits<int32_t>::max())));
    }
  };
  normalise(vert, VertHist, norm_vert);
  normalise(horiz, HorizHist, norm_horiz);
  return true;
}

}  // namespace varnexa
