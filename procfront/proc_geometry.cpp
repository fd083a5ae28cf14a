// TVarnexaProc's whole-image geometry: mirroring, cropping and tiling, each
// through the short whole-image protocol.

#include "bitmap/bitmap.h"
#include "foundation/colour_spaces.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "platform/rtl/string_format.h"
#include "procfront/flip_crop.h"
#include "procfront/proc_component.h"

namespace varnexa {

namespace {

// Operation codes recorded in the undo steps.
constexpr int32_t kProcGeometryOpCropImage = 38;
constexpr int32_t kOpFlipHorizontal = 48;
constexpr int32_t kOpFlipVertical = 49;
constexpr int32_t kOpTileImage = 59;

constexpr TColor kCropFill = 0xFFFFFF;

const TVXPixelFormatSet& allFormats() { return detail::geometryFormats(); }

// Restores AutoUndo when the scope ends, also on an exception.
class AutoUndoOff {
public:
  explicit AutoUndoOff(TVarnexaProc& Proc) : fProc(Proc), fSaved(Proc.AutoUndo()) { Proc.SetAutoUndo(false); }
  ~AutoUndoOff() { fProc.SetAutoUndo(fSaved); }
  AutoUndoOff(const AutoUndoOff&) = delete;
  AutoUndoOff& operator=(const AutoUndoOff&) = delete;

private:
  TVarnexaProc& fProc;
  bool fSaved;
};

}  // namespace

void TVarnexaProc::Flip(TFlipDir dir) {
  if (!PrepareBitmap(allFormats(), true)) return;
  if (fAutoUndo && dir == fdHorizontal) SaveUndo(VXGetMsgWord(VXMsg_FlipHorizontal), vxuImage, true, kOpFlipHorizontal);
  if (fAutoUndo && dir == fdVertical) SaveUndo(VXGetMsgWord(VXMsg_FlipVertical), vxuImage, true, kOpFlipVertical);
  VXFlipBitmap(fWorkingBitmap, dir);
  endWholeImage();
}

void TVarnexaProc::Crop(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!PrepareBitmap(allFormats(), true)) return;
  const bool whole = x1 == 0 && y1 == 0 && x2 == fWorkingBitmap->GetWidth() - 1 &&
                     y2 == fWorkingBitmap->GetHeight() - 1;
  if (whole || x1 > x2 || y2 < y1) return;
  if (fAutoUndo) SaveUndo(VXGetMsgWord(VXMSG_CropImage), vxuImage, true, kProcGeometryOpCropImage);
  // The bitmap reads its fill as Fill does, by pixel format; white is handed
  // over in those terms (a palette index for vx8p, 1.0 for vx32f), all of
  // them whole numbers.
  const auto fill = static_cast<TColor>(detail::fillLevel(*fWorkingBitmap, kCropFill));
  fWorkingBitmap->Crop(x1, y1, x2, y2, fill);
  endWholeImage();
}

void TVarnexaProc::Crop(const TRect& Rect) { Crop(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom); }

TRect TVarnexaProc::AutoCrop(int32_t Tolerance, const TRGB& Background, bool DoCrop) {
  if (!PrepareBitmap(allFormats(), true)) return TRect{};
  const TRect r = detail::autoCropRect(*fWorkingBitmap, Tolerance, Background);
  if (DoCrop) Crop(r);
  return r;
}

TRect TVarnexaProc::AutoCrop(int32_t Tolerance, TColor Background, bool DoCrop) {
  return AutoCrop(Tolerance, VXColorToRGB(Background), DoCrop);
}

TRect TVarnexaProc::AutoCrop2(double BorderRate, bool DoCrop) {
  if (BorderRate <= 0) return TRect{};
  if (!PrepareBitmap(allFormats(), true)) return TRect{};
  const TRect r = VXAutoCrop2Rect(fWorkingBitmap, BorderRate);
  if (DoCrop) Crop(r);
  return r;
}

void TVarnexaProc::CropTransparentBorder() {
  if (!PrepareBitmap(allFormats(), true)) return;
  const TRect r = VXCalcNonTransparentRect(fWorkingBitmap);
  if (r.Right < 0 || r.Bottom < 0) return;
  AutoUndoOff noUndo(*this);
  Crop(r);
}

void TVarnexaProc::MakeTile(int32_t columns, int32_t rows) {
  // Refused before the protocol starts, so no undo step is left behind.
  if (columns < 1 || rows < 1) throw EVXException(Format("Invalid tile count %d x %d", {columns, rows}));
  if (!PrepareBitmap(allFormats(), true)) return;
  if (fAutoUndo) SaveUndo(VXGetMsgWord(VXMSG_TileImage), vxuImage, true, kOpTileImage);
  detail::tileBitmap(*fWorkingBitmap, columns, rows);
  endWholeImage();
}

}  // namespace varnexa
