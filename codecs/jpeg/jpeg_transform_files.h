#pragma once
// Lossless JPEG transforms of streams and files: the arguments are handed to
// the codec's transform (jpeg_transform.h) unchanged, and failures come back
// as false. A file written is replaced only once the transformed file is
// complete.

#include <cstdint>
#include <string>

#include "platform/rtl/export.h"
#include "platform/rtl/types.h"

namespace varnexa {

class TStream;

// Transform is reduced to its low 7 bits. True unless the codec failed.
[[nodiscard]] VARNEXA_API bool VXJpegLosslessTransformStreams(TStream* InStream, TStream* OutStream, uint8_t Transform,
                                                  bool GrayScale, uint8_t CopyMarkers, const TRect& CutRect,
                                                  bool UpdateEXIF);
// SourceFile transformed into DestFile (created, or replaced once the new
// file is whole; DestFile may be SourceFile); false when either cannot be
// opened or the transform fails, and DestFile is then as it was.
[[nodiscard]] VARNEXA_API bool VXJpegLosslessTransformFiles(const std::string& SourceFile, const std::string& DestFile,
                                                uint8_t Transform, bool GrayScale, uint8_t CopyMarkers,
                                                const TRect& CutRect, bool UpdateEXIF);
// FileName transformed in place. A file without write permission gives false
// at once unless IgnoreReadOnly; with it, the transformed file is writable
// by its owner. The transformed file is written beside the original and
// takes its place when complete; on failure the original is untouched and
// no temporary file remains.
[[nodiscard]] VARNEXA_API bool VXJpegLosslessTransformFile(const std::string& FileName, uint8_t Transform, bool GrayScale,
                                               uint8_t CopyMarkers, const TRect& CutRect, bool UpdateEXIF,
                                               bool IgnoreReadOnly);

}  // namespace varnexa
