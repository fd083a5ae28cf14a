#include "codecs/jpeg/jpeg_transform_files.h"

#include <sys/stat.h>

#include <exception>
#include <memory>

#include "codecs/jpeg/jpeg_transform.h"
#include "foundation/definitions.h"
#include "foundation/wide_file_stream.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

bool isReadOnly(const std::string& FileName) {
  struct stat st {};
  return ::stat(FileName.c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

void makeWritable(const std::string& FileName) {
  struct stat st {};
  if (::stat(FileName.c_str(), &st) == 0) (void)::chmod(FileName.c_str(), st.st_mode | S_IWUSR);
}

}  // namespace

bool VXJpegLosslessTransformStreams(TStream* InStream, TStream* OutStream, uint8_t Transform, bool GrayScale,
                                    uint8_t CopyMarkers, const TRect& CutRect, bool UpdateEXIF) {
  bool aborting = false;
  TProgressRec progress;
  VXInitNullProgress(&aborting, true, progress);
  VXJpegLosslessTransformStream(InStream, OutStream, progress, Transform & 0x7F, GrayScale, CopyMarkers, CutRect,
                                UpdateEXIF);
  return !aborting;
}

bool VXJpegLosslessTransformFiles(const std::string& SourceFile, const std::string& DestFile, uint8_t Transform,
                                  bool GrayScale, uint8_t CopyMarkers, const TRect& CutRect, bool UpdateEXIF) {
  std::unique_ptr<TVXWideFileStream> source, dest;
  try {
    source = std::make_unique<TVXWideFileStream>(SourceFile, fmOpenRead | fmShareDenyWrite);
    dest = std::make_unique<TVXWideFileStream>(DestFile, fmCreate);
  } catch (const std::exception&) {
    return false;
  }
  bool ok = VXJpegLosslessTransformStreams(source.get(), dest.get(), Transform, GrayScale, CopyMarkers, CutRect,
                                           UpdateEXIF);
  try {
    dest->Flush();
  } catch (const std::exception&) {
    ok = false;  // a full disk: the output is incomplete
  }
  return ok;
}

bool VXJpegLosslessTransformFile(const std::string& FileName, uint8_t Transform, bool GrayScale, uint8_t CopyMarkers,
                                 const TRect& CutRect, bool UpdateEXIF, bool IgnoreReadOnly) {
  if (!IgnoreReadOnly && isReadOnly(FileName)) return false;
  std::string temporary;
  for (int counter = 0;; ++counter) {
    temporary = FileName + std::to_string(counter);
    struct stat st {};
    if (::lstat(temporary.c_str(), &st) != 0) break;
  }
  if (!RenameFile(FileName, temporary)) return false;
  if (!VXJpegLosslessTransformFiles(temporary, FileName, Transform, GrayScale, CopyMarkers, CutRect, UpdateEXIF)) {
    if (FileExists(FileName)) (void)DeleteFile(FileName);
    (void)RenameFile(temporary, FileName);
    return false;
  }
  if (FileExists(FileName)) {
    makeWritable(temporary);
    (void)DeleteFile(temporary);
  }
  return true;
}

}  // namespace varnexa
