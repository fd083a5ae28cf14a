// The container's whole-file reads and writes, each through a temporary
// front end on the container.

#include "foundation/vxsettings.h"
#include "io/mio/varnexa_mio.h"
#include "multibitmap/multi_bitmap.h"
#include "multibitmap/multi_file_io.h"

namespace varnexa {

namespace {

// The front end works directly on Target and lasts for one call. Target's progress handler is
// copied to it, so the events it raises name the temporary front end as their sender. The global
// DPI setting is applied to loads only.
std::unique_ptr<TVarnexaMIO> frontEndOn(TVXCustomMultiBitmap& Target, bool ForLoad) {
  auto mio = TVarnexaMIO::CreateFromVXMBitmap(&Target);
  if (ForLoad) mio->SetAutoAdjustDPI(VXGetGlobalSettings()->AutoAdjustDPI);
  mio->OnProgress = Target.OnProgress;
  return mio;
}

bool readFile(TVXCustomMultiBitmap& Target, const std::string& FileName, bool bCheckUnknown) {
  const auto mio = frontEndOn(Target, true);
  (void)mio->LoadFromFile(FileName, bCheckUnknown);
  // The loader's own return value is dropped; success means that the front end was not left
  // aborting.
  return !mio->Aborting();
}

bool readStream(TVXCustomMultiBitmap& Target, TStream* Stream, int32_t FileType) {
  const auto mio = frontEndOn(Target, true);
  (void)mio->LoadFromStream(Stream, FileType);
  return !mio->Aborting();
}

bool writeFile(TVXCustomMultiBitmap& Target, const std::string& FileName, int32_t FileType) {
  const auto mio = frontEndOn(Target, false);
  mio->SaveToFile(FileName, FileType, false);
  return !mio->Aborting();
}

bool writeStream(TVXCustomMultiBitmap& Target, TStream* Stream, int32_t FileType) {
  const auto mio = frontEndOn(Target, false);
  mio->SaveToStream(Stream, FileType, false);
  return !mio->Aborting();
}

}  // namespace

// The initializer is positional, so the four routines must keep the member order of MultiFileIO.
// With On false an empty set replaces them.
void installMultiImageFileIO(bool On) {
  installMultiFileIO(On ? MultiFileIO{readFile, readStream, writeFile, writeStream} : MultiFileIO{});
}

}  // namespace varnexa
