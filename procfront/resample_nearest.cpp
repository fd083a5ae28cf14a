// Nearest-pixel copying: column and row tables, rows gathered by pixel size.

#include "procfront/resample_nearest_p.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

#include "bitmap/bitmap.h"
#include "foundation/system_info.h"
#include "foundation/thread_pool.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/string_format.h"
#include "procfront/resample_filter_p.h"

namespace varnexa::detail {

namespace {

// Source byte offsets per destination column (source columns themselves for
// the bit layouts).
using OffsetTable = std::vector<int64_t>;
using GatherFn = void (*)(const uint8_t* Src, uint8_t* Dst, const OffsetTable& Offsets);

// The fixed PixelBytes gives each memcpy a constant size, and memcpy puts no alignment demand on
// either row. Offsets may repeat or jump in any order, but none is checked here: copyNearest has
// tested every column beforehand.
template <size_t PixelBytes>
void gatherPixels(const uint8_t* Src, uint8_t* Dst, const OffsetTable& Offsets) {
  const size_t count = Offsets.size();
  const int64_t* offsets = Offsets.data();
  for (size_t x = 0; x < count; ++x) std::memcpy(Dst + x * PixelBytes, Src + offsets[x], PixelBytes);
}

// Pixel 0 is the top bit of byte 0. For x = 10 the byte is 10 >> 3 = 1 and the shift 7 - 2 = 5,
// the third bit from the top.
inline bool bitAt(const uint8_t* Row, int64_t x) noexcept { return ((Row[x >> 3] >> (7 - (x & 7))) & 1) != 0; }

// Packs the bits most significant first; the unused bits of the last byte
// are clear.
void gatherBits(const uint8_t* Src, uint8_t* Dst, const OffsetTable& Columns) {
  const size_t count = Columns.size();
  const int64_t* columns = Columns.data();
  uint32_t acc = 0;
  for (size_t x = 0; x < count; ++x) {
    acc = (acc << 1) | (bitAt(Src, columns[x]) ? 1u : 0u);
    if ((x & 7) == 7) {
      Dst[x >> 3] = static_cast<uint8_t>(acc);
      acc = 0;
    }
  }
  // A width that is no multiple of 8 leaves bits in acc that must move up to the top of their
  // byte. With 11 columns, three bits remain; they are shifted left by 5 and stored in byte 1.
  if ((count & 7) != 0) Dst[count >> 3] = static_cast<uint8_t>(acc << (8 - (count & 7)));
}

// Columns holds plain pixel indexes here, since copyNearest scales one-bit columns by 1. Each one
// fills three destination bytes, so Dst needs 3 * count bytes.
void gatherBitsAsGrey(const uint8_t* Src, uint8_t* Dst, const OffsetTable& Columns) {
  const size_t count = Columns.size();
  const int64_t* columns = Columns.data();
  for (size_t x = 0; x < count; ++x) std::memset(Dst + 3 * x, bitAt(Src, columns[x]) ? 255 : 0, 3);
}

// A null result means the depth cannot be copied in this layout; copyNearest turns it into an
// exception before it fetches a row.
GatherFn gatherFor(int32_t Bits, NearestLayout Layout) {
  if (Layout == NearestLayout::BilevelToGrey) return Bits == 1 ? gatherBitsAsGrey : nullptr;
  switch (Bits) {
    case 1: return gatherBits;
    case 8: return gatherPixels<1>;
    case 16: return gatherPixels<2>;
    case 24: return gatherPixels<3>;
    case 32: return gatherPixels<4>;
    case 48: return gatherPixels<6>;
    default: return nullptr;
  }
}



// What every band reads.
struct CopyPlan {
  GatherFn gather = nullptr;
  OffsetTable offsets;
  // Borrowed from copyNearest's caller, so it has to outlive every band; the Join before the
  // return ensures that.
  const std::vector<int32_t>* rows = nullptr;
  size_t dstRowBytes = 0;
  // Source rows of the destination's width and layout are copied whole.
  bool wholeRows = false;
};

// Destination rows First .. First + Count - 1 from stable row pointers.
void copyBand(const CopyPlan& Plan, const std::vector<const uint8_t*>& SrcRows, const std::vector<uint8_t*>& DstRows,
              int32_t First, int32_t Count) {
  const std::vector<int32_t>& rows = *Plan.rows;
  for (int32_t y = First; y < First + Count; ++y) {
    const int32_t sy = rows[static_cast<size_t>(y)];
    uint8_t* out = DstRows[static_cast<size_t>(y)];
    // The row above may be reused only inside this band. The row before First belongs to another
    // band, which may not have written it yet, so a repeat across that border is made again from
    // the source.
    if (y > First && rows[static_cast<size_t>(y) - 1] == sy)
      std::memcpy(out, DstRows[static_cast<size_t>(y) - 1], Plan.dstRowBytes);
    else if (Plan.wholeRows)
      std::memcpy(out, SrcRows[static_cast<size_t>(sy)], Plan.dstRowBytes);
    else
      Plan.gather(SrcRows[static_cast<size_t>(sy)], out, Plan.offsets);
  }
}

}  // namespace

bool rowsStable(TVXBitmap& Bitmap) { return Bitmap.Location() != vxFile && !Bitmap.IsVirtual(); }

std::vector<int32_t> boxSingleTaps(int32_t SrcSize, int32_t DstSize) {
  // A smaller destination widens the box over several source pixels.
  if (SrcSize < 1 || DstSize < SrcSize) return {};
  const TapTable table = buildContributors(SrcSize, DstSize, *resampleKernelOf(rfNearest));
  std::vector<int32_t> taps(static_cast<size_t>(DstSize));
  for (int32_t i = 0; i < DstSize; ++i) {
    const TCList& list = table.lists[static_cast<size_t>(i)];
    // A single tap of full weight gives v * 16384 >> 14 = v, so copying the pixel equals running
    // the kernel. One destination pixel that fails this test rejects the whole table.
    if (list.n != 1 || list.p[0].weight != kWeightUnit) return {};
    taps[static_cast<size_t>(i)] = list.p[0].pixel;
  }
  return taps;
}

void copyNearest(TVXBitmap& Src, TVXBitmap& Dst, int32_t Bits, NearestLayout Layout,
                 const std::vector<int32_t>& Columns, const std::vector<int32_t>& Rows,
                 const TVXProgressEvent& OnProgress, TObject* Sender) {
  const int32_t srcW = Src.Width();
  const int32_t srcH = Src.Height();
  const auto dstW = static_cast<int32_t>(Columns.size());
  const auto dstH = static_cast<int32_t>(Rows.size());
  if (dstW != Dst.Width() || dstH != Dst.Height())
    throw EVXException("The nearest-pixel tables do not fit the destination");
  // Leaving here for an empty destination also keeps the upper bound of the later thread clamp at
  // 1 or more.
  if (dstW == 0 || dstH == 0) return;
  // The gather loops and copyBand index without checks, so every column and row is tested here,
  // before anything is written.
  for (const int32_t c : Columns)
    if (c < 0 || c >= srcW) throw EVXException(Format("Source column %d lies outside the image", {c}));
  for (const int32_t r : Rows)
    if (r < 0 || r >= srcH) throw EVXException(Format("Source row %d lies outside the image", {r}));

  CopyPlan plan;
  plan.gather = gatherFor(Bits, Layout);
  if (!plan.gather) throw EVXException(Format("No nearest-pixel copy for %d bits per pixel", {Bits}));
  plan.rows = &Rows;
  const int64_t dstBits = Layout == NearestLayout::BilevelToGrey ? 24 : Bits;
  // Only the bytes that hold pixels count, rounded up for bit layouts: 11 one-bit pixels take (11
  // + 7) / 8 = 2 bytes, 11 grey ones 33.
  plan.dstRowBytes = static_cast<size_t>((static_cast<int64_t>(dstW) * dstBits + 7) / 8);
  // At 24 bits column 5 becomes byte offset 15; at one bit the factor 1 leaves the column number
  // for bitAt.
  const int64_t pixelBytes = Bits == 1 ? 1 : Bits / 8;
  plan.offsets.resize(static_cast<size_t>(dstW));
  // Equal widths are required as well as matching columns: taking the left 5 columns of a 10-pixel
  // row is still gathered.
  bool identity = srcW == dstW;
  for (int32_t x = 0; x < dstW; ++x) {
    const int32_t c = Columns[static_cast<size_t>(x)];
    identity = identity && c == x;
    plan.offsets[static_cast<size_t>(x)] = int64_t{c} * pixelBytes;
  }
  plan.wholeRows = identity && Layout == NearestLayout::Same;

  const bool stable = rowsStable(Src) && rowsStable(Dst);
  if (stable && !OnProgress) {
    std::vector<const uint8_t*> srcRows(static_cast<size_t>(srcH));
    // All rows are fetched on this thread before a worker starts, so the bands never call
    // ScanLine, and a row that cannot be had raises before any pixel is copied.
    for (int32_t y = 0; y < srcH; ++y) srcRows[static_cast<size_t>(y)] = rowOf<const uint8_t*>(Src, y);
    std::vector<uint8_t*> dstRows(static_cast<size_t>(dstH));
    for (int32_t y = 0; y < dstH; ++y) dstRows[static_cast<size_t>(y)] = rowOf<uint8_t*>(Dst, y);
    const int32_t threads = std::clamp(VXGetThreadCount(dstW, dstH), 1, dstH);
    const std::vector<RowBand> bands = splitRowsIntoBands(dstH, threads);
    TVXThreadPool pool;
    for (const RowBand& band : bands) {
      // The band is captured by value because the loop variable ends with its iteration; the plan
      // and row tables are captured by reference and stay alive until Join returns.
      auto work = [&plan, &srcRows, &dstRows, band] { copyBand(plan, srcRows, dstRows, band.First, band.Count); };
      pool.Add(std::make_unique<FunctionExecutor>(threads > 1, std::move(work)));
    }
    pool.Join();
    return;
  }

  // One row at a time through ScanLine: file-backed storage maps a single
  // row of each image at once, so a row is gathered before the destination
  // row is fetched.
  std::vector<uint8_t> gathered(plan.dstRowBytes);
  // No checked row index is negative, so -1 makes the first pass gather. Later passes reuse the
  // buffer while the source row stays the same.
  int64_t gatheredRow = -1;
  int32_t last = -1;
  for (int32_t y = 0; y < dstH; ++y) {
    const int32_t sy = Rows[static_cast<size_t>(y)];
    if (sy != gatheredRow) {
      const auto* s = rowOf<const uint8_t*>(Src, sy);
      if (plan.wholeRows)
        std::memcpy(gathered.data(), s, plan.dstRowBytes);
      else
        plan.gather(s, gathered.data(), plan.offsets);
      gatheredRow = sy;
    }
    std::memcpy(rowOf<uint8_t*>(Dst, y), gathered.data(), plan.dstRowBytes);
    if (OnProgress) {
      // The percentage stays below 100: four rows report 0, 22, 44 and 66. Starting last at -1
      // lets the 0 of the first row through.
      const auto per = static_cast<int32_t>(Trunc(y * 100.0 / (dstH + 0.5)));
      if (per != last) {
        last = per;
        OnProgress(Sender, per);
      }
    }
  }
}

}  // namespace varnexa::detail
