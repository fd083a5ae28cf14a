#pragma once
// Nearest-pixel copying, shared by the stretch and by the box kernel where
// that takes a single source pixel for every destination pixel: a table of
// source columns, one of source rows, and rows copied by pixel size. Private
// to the processing module (and its tests).

#include <cstdint>
#include <vector>

#include "foundation/definitions.h"

namespace varnexa {

class TVXBitmap;

namespace detail {

// How a destination row is made of source pixels.
enum class NearestLayout : uint8_t {
  // Dst has Src's layout: 1 (most significant bit first), 8, 16, 24, 32 or
  // 48 bits per pixel.
  Same,
  // A vx1g source into three equal bytes per pixel: 255 for a set bit, 0
  // for a clear one.
  BilevelToGrey,
};

// Rows of memory and platform-bitmap storage stay where they are, so they
// can be fetched once and shared by threads; file-backed rows are mapped
// one at a time and virtual rows are rendered on demand.
bool rowsStable(TVXBitmap& Bitmap);

// The box kernel's source pixel for each of DstSize destination pixels,
// when it takes exactly one for every one of them (the destination is not
// smaller than the source); empty otherwise. The choice is read from the
// kernel's own contributor lists, so it is the engine's to the last pixel.
std::vector<int32_t> boxSingleTaps(int32_t SrcSize, int32_t DstSize);

// Dst(x, y) becomes Src(Columns[x], Rows[y]) for every pixel of Dst, whose
// width and height are the tables' lengths; every index lies within Src.
// Bits is Src's bits per pixel. Destination rows that repeat a source row
// are copied from the row made before. With rows that stay in place and no
// progress handler the rows are shared out in bands on the pack's thread
// pool; the result is the same. With a handler the copy runs on the calling
// thread and reports Trunc(y * 100 / (DstHeight + 0.5)) after each row y
// when it changed. Raises EVXException for a row that cannot be had and
// for a layout or depth it does not copy.
void copyNearest(TVXBitmap& Src, TVXBitmap& Dst, int32_t Bits, NearestLayout Layout,
                 const std::vector<int32_t>& Columns, const std::vector<int32_t>& Rows,
                 const TVXProgressEvent& OnProgress, TObject* Sender);

}  // namespace detail
}  // namespace varnexa
