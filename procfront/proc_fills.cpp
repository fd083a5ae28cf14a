// TVarnexaProc's merging, fills and clearing: the blends and the colour fill
// run the region protocol around the cores of processing/image_merge.h, the
// gradient and alpha fills around the bitmap's own fills; clearing and the
// alpha feathering work on the whole image.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "foundation/colour_spaces.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "processing/image_merge.h"
#include "procfront/proc_clipboard.h"
#include "procfront/proc_component.h"
#include "procfront/region_operation_p.h"
#include "procfront/stretch.h"

namespace varnexa {

namespace {

// Operation codes recorded in the undo steps.
constexpr int32_t kFillsOpClear = 19;
constexpr int32_t kFillsOpClearSelection = 20;
constexpr int32_t kFillsOpFeatherEdges = 46;
constexpr int32_t kFillsOpFill = 47;
constexpr int32_t kFillsOpMerge = 64;
constexpr int32_t kFillsOpMergeWithMask = 65;

// The operation rectangle (x2 and y2 exclusive) cut to Bitmap, inclusive.
struct FillsRect {
  int32_t x1 = 0, y1 = 0, x2 = -1, y2 = -1;
  bool empty() const noexcept { return x1 > x2 || y1 > y2; }
};

FillsRect cutFillsRect(TVXBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return FillsRect{std::max(x1, 0), std::max(y1, 0), std::min(x2, Bitmap.Width()) - 1,
                   std::min(y2, Bitmap.Height()) - 1};
}

// A fill of any format over the operation rectangle cut to the image:
// Paint(bitmap, rectangle) runs unless that leaves nothing.
template <typename PaintFn>
void fillCutRect(TVarnexaProc& Proc, PaintFn&& Paint) {
  detail::runRegionOperation(Proc, detail::anyFormat(), VXMsg_FILL, kFillsOpFill,
                             [&](TVXBitmap& b, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                               const FillsRect r = cutFillsRect(b, x1, y1, x2, y2);
                               if (!r.empty()) Paint(b, r);
                             });
}

// All of Source, nearest-pixel stretched to Width x Height, as vx24RGB;
// nullptr when it cannot be made.
std::unique_ptr<TVXBitmap> stretchedMergeSource(TVXBitmap& Source, int32_t Width, int32_t Height) {
  auto stretched = std::make_unique<TVXBitmap>();
  if (!stretched->Allocate(Width, Height, Source.PixelFormat())) return nullptr;
  // Stretched in the source's own format and converted afterwards: every
  // conversion works pixel by pixel, so this equals converting first, and
  // only the pixels the rectangle needs are converted.
  _VXBmpStretchEx(&Source, stretched.get(), {}, nullptr);
  if (stretched->PixelFormat() != vx24RGB && !stretched->SetPixelFormat(vx24RGB)) return nullptr;
  return stretched;
}

// The percentage blend through the region protocol; false when it did not
// run.
bool mergeByPercent(TVarnexaProc& Proc, TVXBitmap* Source, int32_t pcf) {
  if (Source == nullptr || Source->IsEmpty()) return false;
  const std::string caption = VXGetMsgWord(VXMsg_MERGE) + " " + std::to_string(pcf) + "%";
  return detail::runRegionOperation(
      Proc, detail::rgb24Formats(), caption, kFillsOpMerge,
      [&](TVXBitmap& b, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        const FillsRect r = cutFillsRect(b, x1, y1, x2, y2);
        if (r.empty()) return;
        std::unique_ptr<TVXBitmap> stretched = stretchedMergeSource(*Source, r.x2 - r.x1 + 1, r.y2 - r.y1 + 1);
        if (stretched == nullptr) return;
        VXMergeStretched(&b, stretched.get(), pcf, r.x1, r.y1, r.x2 + 1, r.y2 + 1, Proc.OnProgress, &Proc);
      });
}

}  // namespace

// ---- merging --------------------------------------------------------------------------------

void TVarnexaProc::Merge(TVXBitmap* SrcBitmap, int32_t pcf) { (void)mergeByPercent(*this, SrcBitmap, pcf); }

void TVarnexaProc::MergeVXBitmap(TVXBitmap* DBitmap, int32_t pcf) { Merge(DBitmap, pcf); }

void TVarnexaProc::Merge(TBitmap* SrcBitmap, int32_t pcf) {
  if (SrcBitmap == nullptr) return;
  TVXBitmap wrapper;
  // The platform formats that cannot be borrowed in place are copied.
  if (!wrapper.EncapsulateTBitmap(SrcBitmap, false)) wrapper.CopyFromTBitmap(SrcBitmap);
  if (mergeByPercent(*this, &wrapper, pcf)) DoFinishWork();
}

void TVarnexaProc::Merge(TVXBitmap* SrcBitmap, TVXBitmap* Mask) {
  if (SrcBitmap == nullptr || Mask == nullptr) return;
  detail::runRegionOperation(*this, detail::rgb24Formats(), VXMsg_MERGEWITHMASK, kFillsOpMergeWithMask,
                             [&](TVXBitmap& b, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                               VXMergeWithMask(&b, SrcBitmap, Mask, x1, y1, x2, y2);
                             });
}

// ---- fills ----------------------------------------------------------------------------------

void TVarnexaProc::Fill(const TRGB& FillColor) {
  detail::runRegionOperation(*this, detail::anyFormat(), VXMsg_FILL, kFillsOpFill,
                             [&](TVXBitmap& b, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                               VXFillColor(&b, FillColor, x1, y1, x2, y2, OnProgress, this);
                             });
}

void TVarnexaProc::Fill(TColor FillColor) { Fill(VXColorToRGB(FillColor)); }

void TVarnexaProc::GradientFill(TColor StartColor, TColor EndColor, TVXGradientDir Direction) {
  fillCutRect(*this, [&](TVXBitmap& b, const FillsRect& r) {
    b.GradientFillRect(r.x1, r.y1, r.x2, r.y2, StartColor, EndColor, Direction);
  });
}

void TVarnexaProc::AlphaFill(uint8_t Value) {
  fillCutRect(*this, [&](TVXBitmap& b, const FillsRect& r) {
    b.AlphaFillRect(r.x1, r.y1, r.x2, r.y2, Value, false);
  });
}

void TVarnexaProc::AlphaFill(uint8_t StartValue, uint8_t EndValue, TVXGradientDir Direction) {
  fillCutRect(*this, [&](TVXBitmap& b, const FillsRect& r) {
    b.AlphaFillRect(r.x1, r.y1, r.x2, r.y2, StartValue, EndValue, Direction);
  });
}

// ---- clearing and feathering --------------------------------------------------------------

void TVarnexaProc::Clear() {
  if (!beginWholeImage(detail::anyFormat(), VXGetMsgWord(VXMSG_CLEAR), kFillsOpClear)) return;
  fWorkingBitmap->Fill(static_cast<double>(Background()));
  endWholeImage();
}

void TVarnexaProc::ClearSel(bool ClearAlpha, uint8_t Alpha) {
  if (!beginWholeImage(detail::anyFormat(), VXGetMsgWord(VXMsg_CLEARSEL), kFillsOpClearSelection)) return;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  const TPoint* poly = nullptr;
  int32_t polyCount = 0;
  TVXMask* mask = nullptr;
  // A mask is only taken when a selection is there: a viewer may keep its
  // mask object while nothing is selected.
  if (GetReSel(x1, y1, x2, y2, poly, polyCount, mask) && mask != nullptr && !mask->IsEmpty()) {
    VXClearSelectedArea(fWorkingBitmap, mask, Background());
    if (ClearAlpha && fWorkingBitmap->HasAlphaChannel()) {
      TVXBitmap* alpha = fWorkingBitmap->AlphaChannel();
      VXClearSelectedArea(alpha, mask, Alpha);
      alpha->SyncFull();
    }
  }
  endWholeImage();
}

void TVarnexaProc::FeatherAlphaEdges(int32_t iFeatherDepth) {
  if (!beginWholeImage(detail::anyFormat(), VXGetMsgWord(VXMsg_FEATHEREDGES), kFillsOpFeatherEdges)) return;
  fWorkingBitmap->FeatherAlphaEdges(iFeatherDepth, false);
  endWholeImage();
}

}  // namespace varnexa
