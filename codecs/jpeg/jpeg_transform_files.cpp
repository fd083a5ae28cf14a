#include "codecs/jpeg/jpeg_transform_files.h"

#include <sys/stat.h>

#include <exception>
#include <memory>

#include "codecs/jpeg/jpeg_transform.h"
#include "foundation/definitions.h"
#include "foundation/wide_file_stream.h"
#include "platform/rtl/save_file_stream.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

bool isReadOnly(const std::string& FileName) {
  struct stat st {};
  return ::stat(FileName.c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// The new file that replaces DestFile once written whole. A save stream
// refuses to replace a file that may not be written; when OpenUp is set, a
// read-only DestFile is made writable by its owner for the moment it takes
// to make the new file, which keeps that permission, and then gets its own
// bits back.
std::unique_ptr<TSaveFileStream> createDestination(const std::string& DestFile, bool OpenUp) {
  struct stat st {};
  if (!OpenUp || ::stat(DestFile.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) != 0)
    return std::make_unique<TSaveFileStream>(DestFile);
  const mode_t kept = st.st_mode & 07777;
  (void)::chmod(DestFile.c_str(), kept | S_IWUSR);
  std::unique_ptr<TSaveFileStream> dest;
  try {
    dest = std::make_unique<TSaveFileStream>(DestFile);
  } catch (...) {
    (void)::chmod(DestFile.c_str(), kept);
    throw;
  }
  (void)::chmod(DestFile.c_str(), kept);
  return dest;
}

// The source is read to its end before the new file takes DestFile's place,
// so DestFile may be SourceFile itself.
bool transformFiles(const std::string& SourceFile, const std::string& DestFile, uint8_t Transform, bool GrayScale,
                    uint8_t CopyMarkers, const TRect& CutRect, bool UpdateEXIF, bool OpenUpReadOnly) {
  std::unique_ptr<TVXWideFileStream> source;
  std::unique_ptr<TSaveFileStream> dest;
  try {
    source = std::make_unique<TVXWideFileStream>(SourceFile, fmOpenRead | fmShareDenyWrite);
    dest = createDestination(DestFile, OpenUpReadOnly);
  } catch (const std::exception&) {
    return false;
  }
  // A failed transform drops the new file with the stream.
  if (!VXJpegLosslessTransformStreams(source.get(), dest.get(), Transform, GrayScale, CopyMarkers, CutRect,
                                      UpdateEXIF))
    return false;
  try {
    dest->Commit();
  } catch (const std::exception&) {
    return false;  // a full disk: DestFile stays as it was
  }
  return true;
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
  return transformFiles(SourceFile, DestFile, Transform, GrayScale, CopyMarkers, CutRect, UpdateEXIF, false);
}

// The transformed file is written beside the original and takes its name
// only once complete: whatever happens before, the original stays where it
// was, and no other name is ever taken.
bool VXJpegLosslessTransformFile(const std::string& FileName, uint8_t Transform, bool GrayScale, uint8_t CopyMarkers,
                                 const TRect& CutRect, bool UpdateEXIF, bool IgnoreReadOnly) {
  if (!IgnoreReadOnly && isReadOnly(FileName)) return false;
  return transformFiles(FileName, FileName, Transform, GrayScale, CopyMarkers, CutRect, UpdateEXIF, IgnoreReadOnly);
}

}  // namespace varnexa
