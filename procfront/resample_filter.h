#pragma once
// The filtered resampler: the kernel table and the two-pass kernel engine in
// its 24-bit (threaded), 8-bit, 16-bit and bilevel variants, and the
// dispatch that hands every TResampleFilter to the engine serving it.
// Destinations already have their target size.
//
// Kernel weights are integers in units of 1/16384 whose sum is exactly
// 16384 for every destination pixel, so a constant image stays constant at
// every scale (coarser units let large reductions lose all their weight).

#include <cstdint>
#include <vector>

#include "foundation/definitions.h"
#include "foundation/enumerations.h"
#include "foundation/thread_pool.h"
#include "platform/rtl/export.h"
#include "platform/rtl/types.h"

namespace varnexa {

class TVXBitmap;
class TVXWorkBitmap;

// ---- contributor lists ---------------------------------------------------------

// One source pixel (already folded into the source range) and its weight in
// units of 1/16384.
struct VARNEXA_API TContributor {
  int32_t pixel = 0;
  int32_t weight = 0;
};
using PContributorList = TContributor*;
// The entries of one destination column or row: n of them from p on.
struct VARNEXA_API TCList {
  int32_t n = 0;
  PContributorList p = nullptr;
};
using TCListList = std::vector<TCList>;
using PCListList = TCListList*;

namespace detail {
struct TapTable;
}

// What every horizontal worker receives a copy of.
struct VARNEXA_API TResampleHorizSharedFields {
  int32_t ThreadsCount = 0;
  int32_t DstWidth = 0;
  PCListList contrib = nullptr;
  TVXBitmap* Src = nullptr;
  TVXWorkBitmap* Work = nullptr;
  double per1 = 0.0;
  TVXProgressEvent OnProgress;
  TObject* Sender = nullptr;
  // The lists of contrib as contiguous windows of weights, the form the row
  // loops read.
  const detail::TapTable* taps = nullptr;
  // Src's rows fetched once on the calling thread; nullptr when its rows
  // must be fetched one at a time through ScanLine (file-backed or virtual
  // storage, served by a single worker).
  const std::vector<const uint8_t*>* srcRows = nullptr;
};

// Runs the horizontal pass of the 24-bit kernel engine over rowCount source
// rows from startY on.
class VARNEXA_API TResampleHorizThread : public TVXExecutor {
public:
  TResampleHorizThread(bool useThread, int32_t startY_, int32_t rowCount_,
                       const TResampleHorizSharedFields& sharedFields_, int32_t threadIndex_);
  void Execute() override;
  // Reports percentage through the shared handler with the shared sender.
  void DoProgress();

  TResampleHorizSharedFields sharedFields;
  int32_t startY = 0;
  int32_t rowCount = 0;
  int32_t threadIndex = 0;
  int32_t percentage = -1;
};

// ---- entry points ------------------------------------------------------------

// Resamples all of Src into all of Dst. SrcAlpha (Src's alpha channel or
// nullptr) only steers the colour choice of the area engines; Dst's alpha
// channel is left alone. DstRect (inclusive; nullptr or (0, 0, -1, -1) for
// the whole destination) is read by the fast linear engine only. A source
// that is not vx24RGB is resampled from a vx24RGB copy and Dst becomes
// vx24RGB, except where an engine serves the format itself.
VARNEXA_API void _ResampleEx(TVXBitmap* Src, TVXBitmap* Dst, TVXBitmap* SrcAlpha, TResampleFilter Filter,
                 const TVXProgressEvent& OnProgress, TObject* Sender, const TRect* DstRect);
// The same for one-byte images (vx8g and alpha channels).
VARNEXA_API void VXResampleByFilter(TVXBitmap* Src, TVXBitmap* Dst, TResampleFilter Filter, const TRect* DstRect);
// The same for vx16g images.
VARNEXA_API void VXResampleByFilter16(TVXBitmap* Src, TVXBitmap* Dst, TResampleFilter Filter);
// vx1g sources; Dst is vx24RGB grey, or vx1g for the two projections.
VARNEXA_API void _Resample1BitEx(TVXBitmap* Src, TVXBitmap* Dst, TResampleFilter Filter);
// Fills every pixel of Dst with the colour of Src's only pixel.
VARNEXA_API void VXResampleSinglePixel(TVXBitmap* Src, TVXBitmap* Dst);

}  // namespace varnexa
