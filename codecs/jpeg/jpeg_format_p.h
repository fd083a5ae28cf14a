#pragma once
// Marker codes, the ICC chunk layout and the size gate shared by the JPEG reader, writer and transforms. Private to codecs/jpeg.

#include <cstddef>
#include <cstdint>

#include "foundation/definitions.h"
#include "foundation/progress_steps.h"

namespace varnexa::detail {
struct JpegFrameLayout;
}

namespace varnexa::jpeg {

inline constexpr uint8_t kAPP0 = 0xE0;
inline constexpr uint8_t kAPP1 = 0xE1;
inline constexpr uint8_t kAPP2 = 0xE2;
inline constexpr uint8_t kAPP13 = 0xED;
inline constexpr uint8_t kAPP14 = 0xEE;
inline constexpr uint8_t kAPP15 = 0xEF;
inline constexpr uint8_t kCOM = 0xFE;

// An ICC chunk: "ICC_PROFILE" with its terminating zero, the chunk number
// (from 1), the chunk count, then at most kICCChunkData profile bytes.
inline constexpr uint8_t kICCSignature[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
inline constexpr size_t kICCHeaderSize = 14;
inline constexpr size_t kICCChunkData = 32000;

// Weighs a frame whose header was read against the pack's size gate
// (foundation/image_limits.h) before anything is allocated for it:
// Available is the bytes the stream holds from the start of the image (below
// 0 when it cannot tell), Reduction the decode's scale denominator. False
// (Aborting set, the reason recorded) for a frame the data cannot code.
[[nodiscard]] bool frameFits(TProgressRec& Progress, const detail::JpegFrameLayout& Frame, int64_t Available,
                             int32_t Reduction);

}  // namespace varnexa::jpeg
