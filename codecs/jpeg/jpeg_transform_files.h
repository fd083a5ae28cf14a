#pragma once
// Lossless JPEG transforms of streams and files: the arguments are handed to
// the codec's transform (jpeg_transform.h) unchanged, and failures come back
// as false. The in-place form keeps the original safe under a temporary name
// until the transformed file is complete.

#include <cstdint>
#include <string>

#include "platform/rtl/types.h"

namespace varnexa {

class TStream;

// Transform is reduced to its low 7 bits. True unless the codec failed.
[[nodiscard]] bool VXJpegLosslessTransformStreams(TStream* InStream, TStream* OutStream, uint8_t Transform,
                                                  bool GrayScale, uint8_t CopyMarkers, const TRect& CutRect,
                                                  bool UpdateEXIF);
// SourceFile transformed into DestFile (created or replaced); false when
// either cannot be opened or the transform fails.
[[nodiscard]] bool VXJpegLosslessTransformFiles(const std::string& SourceFile, const std::string& DestFile,
                                                uint8_t Transform, bool GrayScale, uint8_t CopyMarkers,
                                                const TRect& CutRect, bool UpdateEXIF);
// FileName transformed in place. A file without write permission gives false
// at once unless IgnoreReadOnly. The original is moved to FileName followed
// by the first free decimal counter ("0", "1", ...), transformed back under
// its name, and removed on success; on failure the original is put back and
// no temporary file remains.
[[nodiscard]] bool VXJpegLosslessTransformFile(const std::string& FileName, uint8_t Transform, bool GrayScale,
                                               uint8_t CopyMarkers, const TRect& CutRect, bool UpdateEXIF,
                                               bool IgnoreReadOnly);

}  // namespace varnexa
