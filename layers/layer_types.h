#pragma once
// Records and enumerations every layer kind shares. Ordinals of the
// enumerations are stored in layer records and never move.

#include <cstdint>
#include <span>
#include <vector>

#include "foundation/enumerations.h"
#include "foundation/pixel_records.h"
#include "platform/rtl/types.h"

namespace varnexa {

enum TVXLayerGradient : uint8_t {
  grdHorizontal, grdVertical, grdHorzCentered, grdVertCentered, grdDiagonal1, grdDiagonal2, grdDiagCentered1,
  grdDiagCentered2, grdNone
};

// A reusable array of double points. Setting a larger count than allocated
// reserves twice the count; callers refill the points after setting the
// count (points kept across a growth are not promised).
struct TDPointArrayRec {
  std::vector<TDPoint> Pts;
  int32_t PtCount = 0;
  int32_t AllocPtCount = 0;

  // Counts to zero, the block kept.
  void Clear() noexcept { PtCount = 0; }
  // Releases the block, then clears.
  void Free() noexcept {
    Pts.clear();
    Pts.shrink_to_fit();
    AllocPtCount = 0;
    PtCount = 0;
  }
  void SetCount(int32_t N) {
    if (N < 0) N = 0;
    if (N == PtCount) return;
    PtCount = N;
    if (N > AllocPtCount) {
      AllocPtCount = 2 * N;
      Pts.assign(static_cast<std::size_t>(AllocPtCount), TDPoint{});
    }
  }
  void Fill(std::span<const TPoint> Points) {
    SetCount(static_cast<int32_t>(Points.size()));
    for (std::size_t i = 0; i < Points.size(); ++i)
      Pts[i] = TDPoint{static_cast<double>(Points[i].X), static_cast<double>(Points[i].Y)};
  }
  void Fill(std::span<const TDPoint> Points) {
    SetCount(static_cast<int32_t>(Points.size()));
    for (std::size_t i = 0; i < Points.size(); ++i) Pts[i] = Points[i];
  }
  std::span<const TDPoint> Points() const noexcept {
    return {Pts.data(), static_cast<std::size_t>(PtCount)};
  }
};

}  // namespace varnexa
