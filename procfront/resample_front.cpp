// The resampling front end: the real size of a resize request, and
// resampling a bitmap into another or in place, its alpha channel along.

#include "procfront/resample_front.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>

#include "bitmap/bitmap.h"
#include "foundation/fitting.h"
#include "platform/rtl/string_format.h"
#include "procfront/resample_filter.h"
#include "procfront/stretch.h"

namespace varnexa {

namespace {

int32_t atLeastOne(int64_t v) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(v, 1, std::numeric_limits<int32_t>::max()));
}

void allocateTarget(TVXBitmap& Bitmap, int32_t Width, int32_t Height, TVXPixelFormat PixelFormat) {
  if (!Bitmap.Allocate(Width, Height, PixelFormat))
    throw EVXException(Format("Not enough memory for a resampled image of %d x %d", {Width, Height}));
}

// Dst's alpha channel at Dst's size; an existing one of another size is
// made anew.
TVXBitmap* alphaAtSizeOf(TVXBitmap& Dst) {
  TVXBitmap* alpha = Dst.AlphaChannel();
  if (alpha == nullptr) throw EVXException("The alpha channel of the resampled image cannot be had");
  if (alpha->Width() != Dst.Width() || alpha->Height() != Dst.Height())
    allocateTarget(*alpha, Dst.Width(), Dst.Height(), vx8g);
  return alpha;
}

}  // namespace

void VXCalcResampleSize(int32_t& NewWidth, int32_t& NewHeight, int32_t SrcWidth, int32_t SrcHeight,
                        bool MaintainAspect) {
  const bool keep = MaintainAspect && NewWidth >= 1 && NewHeight >= 1;
  if (NewWidth < 0 && NewHeight < 0) return;
  // An empty source has no proportions to keep or take over.
  if (SrcWidth < 1 || SrcHeight < 1) return;

  // -1 takes the other side and the source's proportions. A height of 0
  // stands for the source's height, so the width follows from that rather
  // than from 0.
  const int64_t askedHeight = NewHeight == 0 ? SrcHeight : NewHeight;
  int64_t width;
  if (NewWidth == -1)
    width = askedHeight * SrcWidth / SrcHeight;
  else if (NewWidth == 0)
    width = SrcWidth;
  else
    width = std::llabs(static_cast<int64_t>(NewWidth));
  const int32_t w = atLeastOne(width);

  int64_t height;
  if (NewHeight == -1)
    height = static_cast<int64_t>(w) * SrcHeight / SrcWidth;
  else if (NewHeight == 0)
    height = SrcHeight;
  else
    height = std::llabs(static_cast<int64_t>(NewHeight));
  const int32_t h = atLeastOne(height);

  NewWidth = w;
  NewHeight = h;
  if (keep) {
    const TSize fitted = VXFittedSize(SrcWidth, SrcHeight, w, h, true, false);
    NewWidth = std::max(fitted.cx, 1);
    NewHeight = std::max(fitted.cy, 1);
  }
}

void VXResampleInto(TVXBitmap* Src, TVXBitmap* Dst, TResampleFilter Filter, const TVXProgressEvent& OnProgress,
                    TObject* Sender) {
  if (Src == nullptr || Dst == nullptr || Src == Dst || Src->IsEmpty()) return;
  if (Src->Width() == Dst->Width() && Src->Height() == Dst->Height()) {
    Dst->AssignEx(Src, false);
    return;
  }
  if (Dst->IsEmpty()) return;

  if (Filter == rfNone) {
    _VXBmpStretchEx(Src, Dst, OnProgress, Sender);
  } else if (Src->PixelFormat() == vx1g) {
    const TVXPixelFormat format = (Filter == rfProjectBW || Filter == rfProjectWB) ? vx1g : vx24RGB;
    if (Dst->PixelFormat() != format) allocateTarget(*Dst, Dst->Width(), Dst->Height(), format);
    _Resample1BitEx(Src, Dst, Filter);
  } else {
    _ResampleEx(Src, Dst, Src->AlphaChannelOpt(), Filter, OnProgress, Sender, nullptr);
  }

  TVXBitmap* srcAlpha = Src->AlphaChannelOpt();
  if (srcAlpha == nullptr) return;
  TVXBitmap* dstAlpha = alphaAtSizeOf(*Dst);
  if (Filter == rfNone)
    _VXBmpStretchEx(srcAlpha, dstAlpha, nullptr, nullptr);
  else
    VXResampleByFilter(srcAlpha, dstAlpha, Filter, nullptr);
  dstAlpha->SetFull(srcAlpha->Full());
}

void VXResampleInPlace(TVXBitmap* Bmp, TResampleFilter Filter, int32_t NewWidth, int32_t NewHeight,
                       const TVXProgressEvent& OnProgress, TObject* Sender) {
  if (Bmp == nullptr || Bmp->IsEmpty()) return;
  if (NewWidth == Bmp->Width() && NewHeight == Bmp->Height()) return;
  if (NewWidth < 1 || NewHeight < 1)
    throw EVXException(Format("Cannot resample to %d x %d", {NewWidth, NewHeight}));

  // The image is handed over with SwitchTo, which gives Bmp the temporary's
  // settings, colour profile and handlers: the temporary takes Bmp's first,
  // so Bmp keeps its own. A virtual Bmp ends up with real pixels.
  auto temp = std::make_unique<TVXBitmap>();
  temp->SetMemoryAllocator(Bmp->MemoryAllocator());
  temp->SetOrigin(Bmp->Origin());
  // An empty image takes a row alignment only while in memory.
  (void)temp->SetLocation(vxMemory);
  (void)temp->SetBitAlignment(Bmp->BitAlignment());
  (void)temp->SetLocation(Bmp->Location());
  temp->SetMinFileSize(Bmp->MinFileSize());
  temp->SetIsAlpha(Bmp->IsAlpha());
  temp->SetDefaultDitherMethod(Bmp->DefaultDitherMethod());
  allocateTarget(*temp, NewWidth, NewHeight, Bmp->PixelFormat());
  VXResampleInto(Bmp, temp.get(), Filter, OnProgress, Sender);
  temp->ColorProfile()->Assign(Bmp->ColorProfile());
  temp->OnChanged = Bmp->OnChanged;
  temp->OnProgress = Bmp->OnProgress;
  temp->SwitchTo(Bmp);
}

void VXFillTransparentPixels(TVXBitmap* Bmp, const TRGB& Color) {
  if (Bmp == nullptr || Bmp->IsEmpty() || Bmp->PixelFormat() != vx24RGB) return;
  TVXBitmap* alpha = Bmp->AlphaChannelOpt();
  if (alpha == nullptr || alpha->Width() != Bmp->Width() || alpha->Height() != Bmp->Height()) return;
  const int32_t width = Bmp->Width();
  for (int32_t y = 0; y < Bmp->Height(); ++y) {
    const auto* a = static_cast<const uint8_t*>(alpha->ScanLine(y));
    auto* p = static_cast<TRGB*>(Bmp->ScanLine(y));
    if (a == nullptr || p == nullptr) continue;
    for (int32_t x = 0; x < width; ++x)
      if (a[x] == 0) p[x] = Color;
  }
}

}  // namespace varnexa
