// Variance split of the 5-bit colour cube: the box of largest variance is cut
// where the weighted distance of the two halves' means is largest, on the
// axis whose halves vary least, until there are as many boxes as colours.

#include "coders/quantizer/variance_split.h"

#include "bitmap/bitmap.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa {

namespace {

// 32 levels on each of three axes: 32 * 32 * 32 cells, numbered by cellOf with red in the top five
// bits.
constexpr int32_t kCells = 32768;
// The score of an axis that cannot be cut: above any sum of two halves'
// variances, so a cuttable axis always wins.
constexpr double kNoSplitScore = 17523.6;

}  // namespace

// The 256 boxes are made at once and the vector never grows, so the references that Run passes to
// split stay valid. NCol must not exceed 256.
TVarianceBoxQuantizer::TVarianceBoxQuantizer(TVXBitmap* Source, int32_t NCol)
    : fHistogram(kCells, 0),
      fBoxes(256),
      fInverseMap(kCells, 0),
      fTotal(static_cast<int64_t>(Source->Width()) * Source->Height()),
      fNCol(NCol),
      fSource(Source),
      fWidth(Source->Width()),
      fHeight(Source->Height()) {}

void TVarianceBoxQuantizer::countPixels() {
  // The first box spans the whole cube, so its marginal histograms can be counted straight from
  // the pixels along with the cube itself.
  TColorBox& box = fBoxes[0];
  for (int32_t y = 0; y < fHeight; ++y) {
    const auto* row = static_cast<const TRGB*>(fSource->ScanLine(y));
    if (row == nullptr) continue;
    for (int32_t x = 0; x < fWidth; ++x) {
      const TRGB c = row[x];
      ++fHistogram[cellOf(c)];
      ++box.hist[0][c.r >> 3];
      ++box.hist[1][c.g >> 3];
      ++box.hist[2][c.b >> 3];
    }
  }
}

// Derives mean and variance from the marginals alone. The squared deviations of the three axes are
// summed and divided by the pixels of the whole image, not of the box, so large boxes weigh more
// when Run picks one. Two pixels at 4 and 6 on one axis, in an image of four, give (52 - 50) / 4 =
// 0.5.
void TVarianceBoxQuantizer::computeStats(TColorBox& Box) const {
  // An empty box would divide by zero; its variance of 0 also keeps Run from picking it.
  if (Box.count == 0) {
    Box.variance = 0;
    return;
  }
  double variance = 0;
  for (int32_t axis = 0; axis < 3; ++axis) {
    double s1 = 0;
    double s2 = 0;
    for (int32_t i = Box.lower[axis]; i < Box.upper[axis]; ++i) {
      s1 += static_cast<double>(i) * Box.hist[axis][i];
      s2 += static_cast<double>(i) * i * Box.hist[axis][i];
    }
    const double mean = s1 / Box.count;
    Box.mean[axis] = mean;
    variance += s2 - mean * mean * Box.count;
  }
  Box.variance = variance / fTotal;
}

// A cut on one axis changes the distribution on the other two in a way the old marginals cannot
// show, so they are summed again from the cube within the box's bounds.
void TVarianceBoxQuantizer::rebuildMarginals(TColorBox& Box) const {
  for (auto& h : Box.hist) h.fill(0);
  for (int32_t r = Box.lower[0]; r < Box.upper[0]; ++r)
    for (int32_t g = Box.lower[1]; g < Box.upper[1]; ++g)
      for (int32_t b = Box.lower[2]; b < Box.upper[2]; ++b) {
        const uint32_t n = fHistogram[(r << 10) + (g << 5) + b];
        Box.hist[0][r] += n;
        Box.hist[1][g] += n;
        Box.hist[2][b] += n;
      }
}

// Trims empty slices off both ends of each axis. The marginals must be up to date, as they decide
// what is empty. Cells trimmed away hold no pixel and end up in no box.
void TVarianceBoxQuantizer::shrink(TColorBox& Box) {
  for (int32_t axis = 0; axis < 3; ++axis) {
    int32_t lo = Box.lower[axis];
    int32_t hi = Box.upper[axis];
    while (lo < hi && Box.hist[axis][lo] == 0) ++lo;
    while (hi > lo && Box.hist[axis][hi - 1] == 0) --hi;
    Box.lower[axis] = lo;
    Box.upper[axis] = hi;
  }
}

bool TVarianceBoxQuantizer::splitAlong(const TColorBox& Box, int32_t Axis, TColorBox& Lower, TColorBox& Upper) {
  const int32_t lower = Box.lower[Axis];
  const int32_t upper = Box.upper[Axis];
  // A range of a single slice leaves nothing to divide.
  if (upper - lower <= 1) return false;
  const double mean = Box.mean[Axis];
  const auto& h = Box.hist[Axis];
  // Cuts are tried only between the midpoints from the mean to either end: bounds 0 and 32 with
  // mean 10 give 5 to 21.
  const auto first = static_cast<int32_t>(Round((lower + mean) / 2.0));
  const auto last = static_cast<int32_t>(Round((upper + mean) / 2.0));
  int64_t cum = 0;
  for (int32_t i = lower; i < first; ++i) cum += h[i];
  double sum = 0;
  double best = -1;
  int32_t cut = first;
  // Stands for no cut found: if the loop accepts none, Upper.count becomes 0 below and the method
  // returns false.
  int64_t lowCount = Box.count;
  // Bounds are occupied ranges, so the running count reaches the box count
  // before t leaves them; the bound only keeps t inside the histogram.
  for (int32_t t = first; t <= last && t < upper; ++t) {
    cum += h[t];
    // With the whole box on the lower side, the upper would be empty and the score would divide by
    // zero.
    if (cum == Box.count) break;
    sum += static_cast<double>(t) * h[t] / Box.count;
    const double d = mean - sum;
    const double score = static_cast<double>(cum) / static_cast<double>(Box.count - cum) * d * d;
    if (score > best) {
      best = score;
      cut = t;
      lowCount = cum;
    }
  }
  Lower = Box;
  Upper = Box;
  // Slice cut itself belongs to the lower half, as upper bounds are exclusive.
  Lower.upper[Axis] = cut + 1;
  Lower.count = lowCount;
  Upper.lower[Axis] = cut + 1;
  Upper.count = Box.count - lowCount;
  if (Lower.count == 0 || Upper.count == 0) return false;
  // Only the lower half is summed from the cube; the upper half's marginals are the difference,
  // since the two halves make up Box. Both must be ready before shrink reads them.
  rebuildMarginals(Lower);
  for (int32_t axis = 0; axis < 3; ++axis)
    for (int32_t i = 0; i < 32; ++i) Upper.hist[axis][i] = Box.hist[axis][i] - Lower.hist[axis][i];
  shrink(Lower);
  shrink(Upper);
  computeStats(Lower);
  computeStats(Upper);
  return true;
}

// Tries a cut on each axis and keeps the one whose halves have the smallest summed variance. Box
// is replaced by the lower half only after the three trials, which read it. On failure its
// variance is set to 0, so that Run does not pick it again.
bool TVarianceBoxQuantizer::split(TColorBox& Box, TColorBox& Upper) {
  if (Box.variance == 0 || Box.count == 0) {
    Box.variance = 0;
    return false;
  }
  int32_t bestAxis = -1;
  double bestScore = 0;
  TColorBox bestLower;
  TColorBox bestUpper;
  for (int32_t axis = 0; axis < 3; ++axis) {
    TColorBox lower;
    TColorBox upper;
    const bool ok = splitAlong(Box, axis, lower, upper);
    const double score = ok ? lower.variance + upper.variance : kNoSplitScore;
    if (bestAxis < 0 || score < bestScore) {
      bestAxis = axis;
      bestScore = score;
      if (ok) {
        bestLower = lower;
        bestUpper = upper;
      } else {
        // A count of 0 marks that no axis tried so far could be cut; a later axis that can be cut
        // has a lower score and overwrites it.
        bestLower.count = 0;
      }
    }
  }
  if (bestLower.count == 0) {
    Box.variance = 0;
    return false;
  }
  Box = bestLower;
  Upper = bestUpper;
  return true;
}

void TVarianceBoxQuantizer::Run(std::span<TRGB> ColorMap) {
  countPixels();
  TColorBox& first = fBoxes[0];
  first.lower = {0, 0, 0};
  first.upper = {32, 32, 32};
  first.count = fTotal;
  computeStats(first);
  fBoxesMade = 1;
  // Each pass either adds a box or sets one variance to 0, so the loop ends even when the image
  // cannot fill NCol boxes; the remaining ColorMap entries then keep their contents.
  while (fBoxesMade < fNCol) {
    int32_t pick = -1;
    for (int32_t i = 0; i < fBoxesMade; ++i)
      if (fBoxes[i].variance > 0 && (pick < 0 || fBoxes[i].variance > fBoxes[pick].variance)) pick = i;
    if (pick < 0) break;
    if (split(fBoxes[pick], fBoxes[fBoxesMade])) ++fBoxesMade;
  }
  for (int32_t i = 0; i < fBoxesMade; ++i) {
    const TColorBox& box = fBoxes[i];
    // Means are in 5-bit units, so times 8 returns to byte range: 15.6 gives 16 * 8 = 128, and the
    // highest, 31, gives 248.
    ColorMap[i].r = static_cast<uint8_t>(Round(box.mean[0]) * 8);
    ColorMap[i].g = static_cast<uint8_t>(Round(box.mean[1]) * 8);
    ColorMap[i].b = static_cast<uint8_t>(Round(box.mean[2]) * 8);
  }
  // Boxes do not overlap, so the order of filling does not matter, and with at most 256 boxes the
  // number fits a byte.
  for (int32_t i = 0; i < fBoxesMade; ++i) {
    const TColorBox& box = fBoxes[i];
    for (int32_t r = box.lower[0]; r < box.upper[0]; ++r)
      for (int32_t g = box.lower[1]; g < box.upper[1]; ++g)
        for (int32_t b = box.lower[2]; b < box.upper[2]; ++b)
          fInverseMap[(r << 10) + (g << 5) + b] = static_cast<uint8_t>(i);
  }
}

}  // namespace varnexa
