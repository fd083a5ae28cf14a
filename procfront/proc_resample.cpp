// TVarnexaProc's resampling and canvas-size methods, through the short
// whole-image protocol.

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "bitmap/bitmap.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/string_format.h"
#include "procfront/proc_component.h"
#include "procfront/resample_front.h"

namespace varnexa {

namespace {

// Operation codes recorded in the undo steps.
constexpr int32_t kProcResampleOpClear = 19;
constexpr int32_t kOpResizeImage = 82;
constexpr int32_t kOpResizeCanvas = 83;

// An empty set lets every pixel format through the format check.
const TVXPixelFormatSet kEveryFormat{};

// What describes the pixels rather than holds them goes with a resampled
// copy, so an image resampled in place keeps its colour profile and display
// range.
void carryDescription(TVXBitmap& From, TVXBitmap& To) {
  To.ColorProfile()->Assign(From.ColorProfile());
  To.SetDefaultDitherMethod(From.DefaultDitherMethod());
  To.SetBlackValue(From.BlackValue());
  To.SetWhiteValue(From.WhiteValue());
  To.SetContrast(From.Contrast());
}

// The whole image takes the component's background colour, as a clear
// operation with its own undo step, refresh and end of work.
void clearToBackground(TVarnexaProc& Proc) {
  if (!Proc.PrepareBitmap(kEveryFormat, true)) return;
  if (Proc.AutoUndo()) Proc.SaveUndo(VXGetMsgWord(VXMSG_CLEAR), vxuImage, true, kProcResampleOpClear);
  Proc.AttachedVXBitmap()->Fill(static_cast<double>(Proc.Background()));
  Proc.Update();
  Proc.DoFinishWork();
}

int32_t clampToInt32(int64_t v) noexcept {
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}

}  // namespace

void TVarnexaProc::ResampleTo(TVXBitmap* Target, int32_t TargetWidth, int32_t TargetHeight,
                              TResampleFilter FilterType, bool bMaintainAspectRatio) {
  if (Target == nullptr) return;
  if (!PrepareBitmap(kEveryFormat, true)) return;
  TVXBitmap* image = fWorkingBitmap;
  if (image->Width() == 0 || image->Height() == 0) return;
  int32_t width = TargetWidth;
  int32_t height = TargetHeight;
  VXCalcResampleSize(width, height, image->Width(), image->Height(), bMaintainAspectRatio);
  // Both sizes negative leave nothing to resample to.
  if (width < 1 || height < 1) return;

  if (Target == image) {
    // Allocating the target would release the source first.
    VXResampleInPlace(image, FilterType, width, height, OnProgress, this);
  } else {
    if (!Target->Allocate(width, height, image->PixelFormat()))
      throw EVXException(Format("Not enough memory for a resampled image of %d x %d", {width, height}));
    // A target of this size keeps its old alpha channel through Allocate;
    // an image without one must not leave it there.
    if (!image->HasAlphaChannel() && Target->HasAlphaChannel()) Target->ReplaceAlphaChannel(nullptr);
    VXResampleInto(image, Target, FilterType, OnProgress, this);
    carryDescription(*image, *Target);
  }
  DoFinishWork();
}

void TVarnexaProc::Resample(int32_t NewWidth, int32_t NewHeight, TResampleFilter FilterType,
                            bool bMaintainAspectRatio) {
  if (!PrepareBitmap(kEveryFormat, true)) return;
  if (fWorkingBitmap->Width() == 0 || fWorkingBitmap->Height() == 0) return;
  if (NewWidth == fWorkingBitmap->Width() && NewHeight == fWorkingBitmap->Height()) return;
  // Both sizes negative ask for no size at all: the image stays, and no
  // undo step is left behind.
  if (NewWidth < 0 && NewHeight < 0) return;
  if (fAutoUndo) SaveUndo(VXGetMsgWord(VXMsg_ResizeImage), vxuImage, true, kOpResizeImage);
  auto temp = std::make_unique<TVXBitmap>();
  ResampleTo(temp.get(), NewWidth, NewHeight, FilterType, bMaintainAspectRatio);
  fWorkingBitmap->AssignEx(temp.get(), false);
  Update();
  DoFinishWork();
}

void TVarnexaProc::Resample(double ScaleBy, TResampleFilter FilterType) {
  if (ScaleBy == 0 || !std::isfinite(ScaleBy)) return;
  if (!PrepareBitmap(kEveryFormat, true)) return;
  if (fWorkingBitmap->Width() == 0 || fWorkingBitmap->Height() == 0) return;
  const int32_t width = clampToInt32(Round(fWorkingBitmap->Width() * ScaleBy));
  const int32_t height = clampToInt32(Round(fWorkingBitmap->Height() * ScaleBy));
  Resample(width, height, FilterType, false);
}

void TVarnexaProc::ImageResize(int32_t newWidth, int32_t newHeight, TVXHAlign HorizAlign, TVXVAlign VertAlign,
                               int32_t FillAlpha) {
  if (!PrepareBitmap(kEveryFormat, true)) return;
  if (newWidth <= 0 || newHeight <= 0) return;
  if (newWidth == fWorkingBitmap->Width() && newHeight == fWorkingBitmap->Height()) return;
  if (fAutoUndo)
    SaveUndo(Format(VXGetMsgWord(VXMsg_RESIZECANVASXX), {newWidth, newHeight}), vxuImage, true, kOpResizeCanvas);
  // A single pixel says nothing about the new canvas: it takes the
  // background first.
  if (fWorkingBitmap->Width() < 2 && fWorkingBitmap->Height() < 2) clearToBackground(*this);
  if (FillAlpha < 255) (void)fWorkingBitmap->AlphaChannel();
  fWorkingBitmap->Resize(newWidth, newHeight, static_cast<double>(Background()), FillAlpha, HorizAlign, VertAlign);
  Update();
  DoFinishWork();
}

void TVarnexaProc::ImageResize(int32_t AddLeft, int32_t AddTop, int32_t AddRight, int32_t AddBottom,
                               int32_t FillAlpha) {
  if (!PrepareBitmap(kEveryFormat, true)) return;
  if (AddLeft == 0 && AddTop == 0 && AddRight == 0 && AddBottom == 0) return;
  const int64_t newWidth = int64_t{fWorkingBitmap->Width()} + AddLeft + AddRight;
  const int64_t newHeight = int64_t{fWorkingBitmap->Height()} + AddTop + AddBottom;
  // Cutting away the whole canvas, or growing it past any size, is refused.
  if (newWidth < 1 || newHeight < 1 || newWidth > std::numeric_limits<int32_t>::max() ||
      newHeight > std::numeric_limits<int32_t>::max())
    return;
  if (fWorkingBitmap->Width() < 2 && fWorkingBitmap->Height() < 2) {
    ImageResize(static_cast<int32_t>(newWidth), static_cast<int32_t>(newHeight), vxhLeft, vxvTop, FillAlpha);
    return;
  }
  if (fAutoUndo) {
    const std::string caption = Format(VXGetMsgWord(VXMsg_RESIZECANVASXX),
                                       {static_cast<int32_t>(newWidth), static_cast<int32_t>(newHeight)});
    SaveUndo(caption, vxuImage, true, kOpResizeCanvas);
  }
  if (FillAlpha < 255) (void)fWorkingBitmap->AlphaChannel();
  fWorkingBitmap->Resize(AddLeft, AddTop, AddRight, AddBottom, static_cast<double>(Background()), FillAlpha);
  Update();
  DoFinishWork();
}

}  // namespace varnexa
