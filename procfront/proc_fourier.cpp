// TVarnexaProc's Fourier members: a spectrum of the attached image for the
// caller to edit, the image or the spectrum picture made back from one, and
// the clearing of a zone of the spectrum as one region operation.

#include <algorithm>
#include <memory>

#include "bitmap/bitmap.h"
#include "foundation/word_ids.h"
#include "processing/fourier.h"
#include "procfront/proc_component.h"
#include "procfront/region_operation_p.h"
#include "procfront/stretch.h"

namespace varnexa {

namespace {

// Operation code recorded in the undo step.
constexpr int32_t kOpFTClearZone = 50;

const TVXPixelFormatSet& fourierAnyFormat() {
  static const TVXPixelFormatSet formats;
  return formats;
}

}  // namespace

std::unique_ptr<TVXFtImage> TVarnexaProc::FTCreateImage(TVXFtImageType ImageType, int32_t NewWidth,
                                                        int32_t NewHeight) {
  if (!PrepareBitmap(detail::rgb24Formats(), true)) return nullptr;
  TVXBitmap* source = fWorkingBitmap;
  std::unique_ptr<TVXBitmap> stretched;
  if (NewWidth >= 0 || NewHeight >= 0) {
    const int64_t width = source->Width();
    const int64_t height = source->Height();
    int64_t w = NewWidth;
    int64_t h = NewHeight;
    if (w < 0)
      w = height > 0 ? width * h / height : 0;
    else if (h < 0)
      h = width > 0 ? height * w / width : 0;
    if (w < 1 || h < 1) return nullptr;
    // The copy is checked here, before it is allocated, against the side
    // the transform would refuse anyway.
    if (w > kMaxFourierSide || h > kMaxFourierSide)
      throw EVXException("The image is too large for the Fourier transform");
    stretched = std::make_unique<TVXBitmap>();
    stretched->SetLocation(vxMemory);
    if (!stretched->Allocate(static_cast<int32_t>(w), static_cast<int32_t>(h), source->PixelFormat()))
      throw EVXException("Cannot allocate the Fourier transform's source");
    _VXBmpStretchEx(source, stretched.get(), {}, nullptr);
    source = stretched.get();
  }
  auto ft = std::make_unique<TVXFtImage>();
  ft->OnProgress = OnProgress;
  ft->BuildFT(source, ImageType);
  stretched.reset();
  DoFinishWork();
  return ft;
}

void TVarnexaProc::FTConvertFrom(TVXFtImage* ft) {
  if (ft == nullptr || !PrepareBitmap(fourierAnyFormat(), false)) return;
  ft->BuildBitmap(fWorkingBitmap);
  Update();
  DoFinishWork();
}

void TVarnexaProc::FTDisplayFrom(TVXFtImage* ft) {
  if (ft == nullptr || !PrepareBitmap(fourierAnyFormat(), false)) return;
  ft->GetFTImage(fWorkingBitmap);
  Update();
  DoFinishWork();
}

void TVarnexaProc::FTClearZone(int32_t tx1, int32_t ty1, int32_t tx2, int32_t ty2, bool GrayScale) {
  detail::runRegionOperation(
      *this, detail::rgb24Formats(), VXMsg_FTCLEARZONE, kOpFTClearZone,
      [&](TVXBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        // A selection mask arrives as a bitmap of its own box; a plain
        // selected rectangle is cut out here, so the transform sees only it.
        if (x1 <= 0 && y1 <= 0 && x2 >= Bitmap.Width() && y2 >= Bitmap.Height()) {
          VXFTClearZone(&Bitmap, tx1, ty1, tx2, ty2, GrayScale, OnProgress, this);
          return;
        }
        x1 = std::max(x1, 0);
        y1 = std::max(y1, 0);
        x2 = std::min(x2, Bitmap.Width());
        y2 = std::min(y2, Bitmap.Height());
        if (x1 >= x2 || y1 >= y2) return;
        TVXBitmap part(&Bitmap, TRect{x1, y1, x2 - 1, y2 - 1});
        VXFTClearZone(&part, tx1, ty1, tx2, ty2, GrayScale, OnProgress, this);
        part.CopyRectTo(&Bitmap, 0, 0, x1, y1, part.Width(), part.Height(), false);
      });
}

}  // namespace varnexa
