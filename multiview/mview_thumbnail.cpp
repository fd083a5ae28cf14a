#include "multiview/mview_thumbnail.h"

#include <algorithm>

#include "foundation/fitting.h"
#include "procfront/resample_filter.h"
#include "procfront/resample_front.h"

namespace varnexa {

std::unique_ptr<TVXBitmap> VXMViewMakeThumbnail(TVXBitmap* Source, int32_t BoxWidth, int32_t BoxHeight,
                                                int32_t Clipping, bool StretchSmall, TResampleFilter Filter) {
  if (Source == nullptr || Source->IsEmpty()) return nullptr;
  // A box the texts leave no room for still gets a thumbnail, of a pixel
  // at least: storing the whole image instead would defeat the store type.
  BoxWidth = std::max(BoxWidth, 1);
  BoxHeight = std::max(BoxHeight, 1);
  const int32_t sw = Source->Width(), sh = Source->Height();
  if (!StretchSmall && sw <= BoxWidth && sh <= BoxHeight) return nullptr;
  int32_t outW = 0, outH = 0, w = 0, h = 0;
  VXFitSizeClipped(sw, sh, BoxWidth, BoxHeight, outW, outH, Clipping, w, h);
  // A side that rounds to nothing keeps a pixel.
  w = std::max(w, 1);
  h = std::max(h, 1);
  const bool needed = StretchSmall ? (w != sw || h != sh) : (sw > w || sh > h);
  if (!needed) return nullptr;

  // What is drawn from: the source, or a copy of it once its pixels must
  // change.
  TVXBitmap* from = Source;
  std::unique_ptr<TVXBitmap> work;
  const auto workCopy = [&]() -> TVXBitmap* {
    if (!work) {
      work = std::make_unique<TVXBitmap>();
      work->Assign(Source);
      from = work.get();
    }
    return work.get();
  };
  if (Source->HasAlphaChannel() && Source->PixelFormat() == vx24RGB)
    VXFillTransparentPixels(workCopy(), TRGB{128, 128, 128});

  auto target = std::make_unique<TVXBitmap>();
  TResampleFilter pixels = Filter;
  if (from->PixelFormat() == vx1g) {
    // Bi-level pages stay crisp: nearest neighbour, into 24 bits.
    if (!workCopy()->SetPixelFormat(vx24RGB)) return nullptr;
    pixels = rfNone;
  } else if (from->PixelFormat() != vx24RGB && Filter != rfNone) {
    (void)workCopy()->SetPixelFormat(vx24RGB);
  }
  if (from->PixelFormat() != vx24RGB) pixels = rfNone;
  if (!target->Allocate(w, h, from->PixelFormat())) return nullptr;
  VXResampleInto(from, target.get(), pixels, nullptr, nullptr);

  // The alpha channel is always smoothed.
  if (TVXBitmap* alpha = from->AlphaChannelOpt(); alpha != nullptr && !alpha->IsEmpty()) {
    TVXBitmap* targetAlpha = target->AlphaChannel();
    if (targetAlpha != nullptr) {
      if (targetAlpha->Width() != w || targetAlpha->Height() != h) (void)targetAlpha->Allocate(w, h, vx8g);
      VXResampleByFilter(alpha, targetAlpha, Filter == rfNone ? rfFastLinear : Filter, nullptr);
      targetAlpha->SetFull(alpha->Full());
    }
  }
  return target;
}

}  // namespace varnexa
