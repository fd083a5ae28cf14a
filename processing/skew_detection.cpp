// The Hough transform of text lines, the row-profile sharpness and the
// orientation of a page.

#include "processing/skew_detection.h"

#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "bitmap/bitmap.h"
#include "platform/rtl/rtl_math.h"
#include "processing/image_statistics.h"
#include "processing/pixel_area_p.h"

namespace varnexa {

namespace {

// Scores how the content of a page lines up, by voting or by comparing densities. The Hough search
// fixes the angle rows and the accumulator size first, builds sine and cosine tables, lets each
// black pixel vote once per angle row, then turns the row of the highest counter back into
// degrees. The other two measures share one path: wholeProfiles fills a row and a column profile,
// and squaredSteps reduces a profile to one number that grows with abrupt changes. No state
// outlives a call.
constexpr int32_t kTableSize = 1800;
constexpr double kFixedOne = 131072.0;  // 2^17
// The degree as the angle tables have always been built with: slightly
// below pi / 180, so that the steps, and the angles of the votes, stay the
// same as before.
constexpr double kDegreeRadians = 0.0174532925194444;
// Room for 134217728 counters of 4 bytes each.
constexpr int64_t kMaxAccumulatorBytes = int64_t{512} << 20;
constexpr int32_t kProfileNorm = 1000;

// v / 2^17 to the nearest integer, halves away from zero.
inline int32_t fixedToInt(int64_t v) noexcept {
  // The shift rounds towards minus infinity, so a negative value is negated first to keep both
  // signs symmetric: 65536 (one half) gives 1 and -65536 gives -1.
  return v >= 0 ? static_cast<int32_t>((v + 65536) >> 17) : -static_cast<int32_t>((-v + 65536) >> 17);
}

// Summed in double because squared steps could overflow an integer. {0, 1000, 0} gives 2000000; a
// profile of fewer than two entries gives 0.
double squaredSteps(const std::vector<int32_t>& Profile) {
  double sum = 0;
  for (size_t i = 0; i + 1 < Profile.size(); ++i) {
    const double step = static_cast<double>(Profile[i + 1]) - Profile[i];
    sum += step * step;
  }
  return sum;
}

// Both profiles of the whole bitmap; false when its format has none.
bool wholeProfiles(TVXBitmap* Bitmap, std::vector<int32_t>& Rows, std::vector<int32_t>& Columns,
                   const TVXProgressEvent& OnProgress, TObject* Sender) {
  if (Bitmap == nullptr || Bitmap->IsEmpty()) return false;
  const TVXPixelFormat format = Bitmap->PixelFormat();
  if (format != vx24RGB && format != vx1g) return false;
  // The profiles are sized here, one entry per row and per column, before they are handed over to
  // be filled.
  Rows.assign(static_cast<size_t>(Bitmap->Height()), 0);
  Columns.assign(static_cast<size_t>(Bitmap->Width()), 0);
  return VXCalcDensityProfiles(Bitmap, 0, 0, Bitmap->Width(), Bitmap->Height(), Rows, Columns, kProfileNorm,
                               kProfileNorm, Sender, OnProgress);
}

}  // namespace

double VXSkewDetectHough(TVXBitmap* Bitmap, int32_t AngleRange, double Precision,
                         const TVXProgressEvent& OnProgress, TObject* Sender) {
  if (Bitmap == nullptr || Bitmap->IsEmpty() || Bitmap->PixelFormat() != vx1g) return 0;
  if (!std::isfinite(Precision) || std::fabs(Precision) > 1e6) return 0;
  Precision = std::trunc(Precision * 10.0) / 10.0;
  // Written as a negated range test so that a NaN would fail it as well.
  if (!(Precision >= 0.1 && Precision <= 1.0) || AngleRange < 0 || AngleRange > 180) return 0;

  // The real step is 1 / steps degrees, not always Precision: 0.25 is cut to 0.2 and gives 5 steps
  // per degree, while 0.3 gives 3, so a third of a degree.
  const int32_t steps = static_cast<int32_t>(Round(1.0 / Precision));  // 1..10
  const int32_t width = Bitmap->Width(), height = Bitmap->Height();
  const int32_t cx = width / 2, cy = height / 2;
  const double diagonal = std::sqrt(static_cast<double>(width) * width + static_cast<double>(height) * height);
  // Distances run from -radius to radius and are stored shifted by radius. A 300 x 400 page has
  // diagonal 500, radius 250 and 501 columns, with column 250 for lines through the centre.
  const int32_t radius = static_cast<int32_t>(std::trunc(diagonal / 2.0));
  const int64_t columns = int64_t{radius} * 2 + 1;
  const int32_t mid = steps * 180 / 2;  // the row of 90 degrees
  // With AngleRange 30 and 10 steps per degree, a0 is 150 and mid 900, so rows 750 to 1049 are
  // kept. AngleRange 0 keeps no row, and the search then ends with -90.
  const int32_t a0 = AngleRange * steps / 2;
  // Only the rows searched, mid - a0 .. mid + a0 - 1, are ever voted or read,
  // so only those are kept.
  const int32_t firstRow = mid - a0;
  const int32_t rowCount = 2 * a0;
  // Multiplied in 64 bits so that the size test below sees the true count.
  const int64_t counters = int64_t{rowCount} * columns;
  if (counters * static_cast<int64_t>(sizeof(uint32_t)) > kMaxAccumulatorBytes) return 0;

  std::vector<uint32_t> accumulator;
  std::vector<int32_t> sines(kTableSize), cosines(kTableSize);
  std::vector<int32_t> rowTerms(static_cast<size_t>(rowCount));
  try {
    accumulator.assign(static_cast<size_t>(counters), 0);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  const double step = (1.0 / steps) * kDegreeRadians;
  double theta = 0;
  for (int32_t i = 0; i < kTableSize; ++i) {
    sines[static_cast<size_t>(i)] = static_cast<int32_t>(std::trunc(std::sin(theta) * kFixedOne));
    cosines[static_cast<size_t>(i)] = static_cast<int32_t>(std::trunc(std::cos(theta) * kFixedOne));
    // theta is a running sum and the entries are truncated, not rounded. Computing i * step or
    // rounding instead could shift entries by a unit and with them some votes.
    theta += step;
  }

  // Voted rows run to mid + a0 - 2: the last searched row gets no votes.
  const int32_t votedRows = rowCount > 0 ? rowCount - 1 : 0;
  const int64_t lastRho = columns - 1;
  const int32_t fullBytes = width / 8;
  const int32_t byteCount = (width + 7) / 8;
  for (int32_t y = 0; y < height; ++y) {
    if (const uint8_t* row = detail::rowAt(Bitmap, y)) {
      // The y part of each distance is the same for the whole row, so it is worked out once here,
      // with the shift by radius included.
      for (int32_t r = 0; r < votedRows; ++r)
        rowTerms[static_cast<size_t>(r)] =
            fixedToInt(int64_t{sines[static_cast<size_t>(firstRow + r)]} * (y - cy)) + radius;
      for (int32_t b = 0; b < byteCount; ++b) {
        const uint8_t bits = row[b];
        if (bits == 0xFF) continue;
        // The last byte may be partly used: at width 13 the second byte holds 5 pixels, and its
        // padding bits must not vote.
        const int32_t bitEnd = b < fullBytes ? 8 : width - b * 8;
        for (int32_t bit = 0; bit < bitEnd; ++bit) {
          if ((bits & (0x80 >> bit)) != 0) continue;
          const int64_t dx = int64_t{b} * 8 + bit - cx;
          uint32_t* counter = accumulator.data();
          // counter moves on by one accumulator row with each angle and must stay in step with r.
          for (int32_t r = 0; r < votedRows; ++r, counter += columns) {
            const int64_t rho =
                int64_t{rowTerms[static_cast<size_t>(r)]} + fixedToInt(cosines[static_cast<size_t>(firstRow + r)] * dx);
            // The two terms are rounded separately and radius is truncated, so a corner can miss
            // the table. On a 2 x 2 page at 45 degrees the pixel (0, 0) gives -1 - 1 + 1 = -1 and
            // is dropped.
            if (rho >= 0 && rho <= lastRho) ++counter[rho];
          }
        }
      }
    }
    if (OnProgress) OnProgress(Sender, static_cast<int32_t>(std::trunc(y * 100.0 / height)));
  }

  uint32_t best = 0;
  int32_t bestRow = 0;
  const uint32_t* counter = accumulator.data();
  // Rows are scanned by rising angle, so a tie goes to the smallest angle and, within it, to the
  // smallest distance.
  for (int32_t r = 0; r < rowCount; ++r)
    for (int64_t rho = 0; rho < columns; ++rho, ++counter)
      if (*counter > best) {
        best = *counter;
        bestRow = firstRow + r;
      }
  // Row 913 at 10 steps per degree is 91.3 - 90 = 1.3 degrees.
  return static_cast<double>(bestRow) / steps - 90.0;
}

double VXRowProfileSharpness(TVXBitmap* Bitmap) {
  std::vector<int32_t> rows, columns;
  if (!wholeProfiles(Bitmap, rows, columns, TVXProgressEvent(), nullptr)) return 0;
  return std::trunc(squaredSteps(rows));
}

int32_t VXCalcOrientation(TVXBitmap* Bitmap, const TVXProgressEvent& OnProgress, TObject* Sender) {
  std::vector<int32_t> rows, columns;
  if (!wholeProfiles(Bitmap, rows, columns, OnProgress, Sender)) return 0;
  // Equal sums, as on a blank page, count as text running across.
  return squaredSteps(rows) < squaredSteps(columns) ? 90 : 0;
}

}  // namespace varnexa
