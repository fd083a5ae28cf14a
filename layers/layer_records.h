#pragma once
// Small records and enumerations that the layer kinds and their drawing
// routines share.

#include <cstdint>
#include <span>
#include <vector>

#include "foundation/pixel_records.h"
#include "platform/rtl/types.h"

namespace varnexa {

// Fill gradients of a layer; grdNone comes last, so the others map onto the
// canvas gradients by ordinal + 1.
enum TVXLayerGradient : uint8_t {
  grdHorizontal,
  grdVertical,
  grdHorzCentered,
  grdVertCentered,
  grdDiagonal,
  grdDiagonal2,
  grdDiagCentered,
  grdDiagCentered2,
  grdNone
};

// A growable array of Double points. Setting a larger count discards the
// contents: callers refill the array after setting the count.
struct TDPointArrayRec {
  std::vector<TDPoint> Pts;
  int32_t PtCount = 0;

  int32_t AllocPtCount() const noexcept { return int32_t(Pts.size()); }
  std::span<TDPoint> Points() noexcept { return {Pts.data(), size_t(PtCount)}; }
  std::span<const TDPoint> Points() const noexcept { return {Pts.data(), size_t(PtCount)}; }

  // No points; the storage is kept for reuse.
  void Clear() noexcept { PtCount = 0; }
  void Free() noexcept {
    Pts.clear();
    Pts.shrink_to_fit();
    PtCount = 0;
  }
  void SetCount(int32_t N) {
    if (N < 0) N = 0;
    if (N == PtCount) return;
    PtCount = N;
    if (size_t(N) > Pts.size()) Pts.assign(size_t(N) * 2, TDPoint{});
  }
  void Assign(std::span<const TPoint> Source) {
    SetCount(int32_t(Source.size()));
    for (size_t i = 0; i < Source.size(); ++i) Pts[i] = TDPoint{double(Source[i].X), double(Source[i].Y)};
  }
  void Assign(std::span<const TDPoint> Source) {
    SetCount(int32_t(Source.size()));
    for (size_t i = 0; i < Source.size(); ++i) Pts[i] = Source[i];
  }
};

}  // namespace varnexa
