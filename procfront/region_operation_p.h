#pragma once
// The protocol every region operation of the processing component runs
// around its core: BeginImageProcessing (undo step, format check, the
// selection's rectangle or a copy of the mask's box), the core on that
// bitmap and rectangle, EndImageProcessing (write-back through the mask,
// Update) and DoFinishWork; and the preparation of the analysis operations,
// which measure without an undo step. Private to the processing front end.

#include <cstdint>
#include <string>
#include <utility>

#include "bitmap/bitmap.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "procfront/proc_component.h"

namespace varnexa::detail {

// The pixel formats most operations accept (an empty set: any format).
inline const TVXPixelFormatSet& anyFormat() {
  static const TVXPixelFormatSet formats;
  return formats;
}
inline const TVXPixelFormatSet& rgb24Formats() {
  static const TVXPixelFormatSet formats{vx24RGB};
  return formats;
}
inline const TVXPixelFormatSet& rgbFormats() {
  static const TVXPixelFormatSet formats{vx24RGB, vx32RGB};
  return formats;
}

// Core(bitmap, x1, y1, x2, y2) with x2 and y2 exclusive. When the
// preparation fails nothing more happens: no core, no update, no end of
// work; the result tells whether the operation ran.
template <typename CoreFn>
bool runRegionOperation(TVarnexaProc& Proc, const TVXPixelFormatSet& AllowedFormats, const std::string& Caption,
                        int32_t OpID, CoreFn&& Core) {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  TVXBitmap* procBitmap = nullptr;
  TVXMask* mask = nullptr;
  if (!Proc.BeginImageProcessing(AllowedFormats, x1, y1, x2, y2, Caption, procBitmap, mask, OpID, true))
    return false;
  try {
    Core(*procBitmap, x1, y1, x2, y2);
  } catch (...) {
    if (procBitmap != Proc.AttachedVXBitmap()) delete procBitmap;
    throw;
  }
  Proc.EndImageProcessing(procBitmap, mask);
  Proc.DoFinishWork();
  return true;
}

// The same with the caption of a vocabulary word.
template <typename CoreFn>
bool runRegionOperation(TVarnexaProc& Proc, const TVXPixelFormatSet& AllowedFormats, TMsgLanguageWords Caption,
                        int32_t OpID, CoreFn&& Core) {
  return runRegionOperation(Proc, AllowedFormats, VXGetMsgWord(Caption), OpID, std::forward<CoreFn>(Core));
}

// The image ready for a measurement that reads it whole or reads the
// selection itself; false, without raising, when there is none or its
// format is refused.
inline bool prepareAnalysedImage(TVarnexaProc& Proc, const TVXPixelFormatSet& Formats) {
  if (IVXProcViewer* viewer = Proc.AttachedVarnexa()) {
    viewer->WaitBackgroundLoading();
    if (!viewer->LayerHasBitmap()) return false;
  }
  return Proc.AttachedVXBitmap() != nullptr && Proc.PrepareBitmap(Formats, false);
}

// The analysis bitmap of BeginImageAnalysis, released on every path.
class AnalysisScope {
public:
  AnalysisScope(TVarnexaProc& Proc, const TVXPixelFormatSet& Formats) : fProc(Proc) {
    fReady = Proc.BeginImageAnalysis(Formats, x1, y1, x2, y2, bitmap, mask);
  }
  ~AnalysisScope() {
    if (fReady) fProc.EndImageAnalysis(bitmap);
  }
  AnalysisScope(const AnalysisScope&) = delete;
  AnalysisScope& operator=(const AnalysisScope&) = delete;
  bool ready() const noexcept { return fReady; }

  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  TVXBitmap* bitmap = nullptr;
  TVXMask* mask = nullptr;

private:
  TVarnexaProc& fProc;
  bool fReady = false;
};

}  // namespace varnexa::detail
