#pragma once
// The codec's callbacks for the engines and the progress helper shared by
// the PNG reader and writer. Private to codecs/png.

#include <cstddef>
#include <cstdint>

#include "codecs/png/png_engine.h"
#include "foundation/definitions.h"

namespace varnexa::png {

inline bool aborted(const TProgressRec& Progress) noexcept {
  return Progress.Aborting != nullptr && *Progress.Aborting;
}

// The error function of both directions: extra compressed data after the
// image is remembered (the reader tolerates it); any other error sets the
// abort flag and records the library's message as the reason.
void onEngineError(void* errorPtr, const char* message) noexcept;
// Warnings change nothing.
void onEngineWarning(void* errorPtr, const char* message) noexcept;

// Reports whole percentages of a row loop through the record's event, each
// value once.
class RowProgress {
public:
  RowProgress(TProgressRec& Progress, int64_t Steps) : fProgress(Progress) {
    fProgress.per1 = Steps > 0 ? 100.0 / static_cast<double>(Steps) : 0;
    fProgress.val = 0;
  }
  void step() {
    ++fProgress.val;
    if (!fProgress.fOnProgress) return;
    const auto percent = static_cast<int32_t>(fProgress.val * fProgress.per1);
    if (percent != fLast) {
      fLast = percent;
      fProgress.fOnProgress(fProgress.Sender, percent);
    }
  }

private:
  TProgressRec& fProgress;
  int32_t fLast = -1;
};

}  // namespace varnexa::png
