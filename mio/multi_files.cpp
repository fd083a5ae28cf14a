// TVXCustomMultiBitmap: whole multi-image files read and written through a
// temporary multi-image front end on the container.

#include <memory>

#include "foundation/definitions.h"
#include "foundation/mem_stream.h"
#include "foundation/vxsettings.h"
#include "mio/multi_bitmap.h"
#include "mio/multi_params.h"
#include "mio/varnexa_mio.h"

namespace varnexa {

namespace {

// The front end works directly on Target, so what it loads lands in that container. The global DPI
// setting is applied for loading only.
std::unique_ptr<TVarnexaMIO> frontEndOn(TVXCustomMultiBitmap& Target, bool ForLoad) {
  auto mio = TVarnexaMIO::CreateFromVXMBitmap(&Target);
  if (ForLoad) mio->SetAutoAdjustDPI(VXGetGlobalSettings()->AutoAdjustDPI);
  mio->OnProgress = Target.OnProgress;
  return mio;
}

// Each adds to (writes) Target and answers the front end's success.
bool readFile(TVXCustomMultiBitmap& Target, const std::string& FileName, bool bCheckUnknown) {
  const auto mio = frontEndOn(Target, true);
  (void)mio->LoadFromFile(FileName, bCheckUnknown);
  // The answer comes from the abort state after the load; the loader's own return value is
  // dropped.
  return !mio->Aborting();
}

bool readStream(TVXCustomMultiBitmap& Target, TStream* Stream, int32_t FileType) {
  const auto mio = frontEndOn(Target, true);
  (void)mio->LoadFromStream(Stream, FileType);
  return !mio->Aborting();
}

// The parameter sets given go in before and come back after the load; the
// view is refreshed in any case.
template <typename Load>
bool readWith(TVXCustomMultiBitmap& Self, TIOMultiParams* IOParams, Load&& Run) {
  // Self's sets are the working copy during the load, so the caller's settings are copied in
  // first.
  if (IOParams != nullptr) Self.ParamsList()->Assign(IOParams);
  bool result = false;
  try {
    result = Run();
  } catch (...) {
    // The load may have added images before it raised, so the view is refreshed here too. IOParams
    // is not written back on this path.
    Self.Update();
    throw;
  }
  if (IOParams != nullptr) IOParams->Assign(Self.ParamsList());
  Self.Update();
  return result;
}

}  // namespace

bool TVXCustomMultiBitmap::Read(const std::string& FileName, TIOMultiParams* IOParams, bool bCheckUnknown) {
  return readWith(*this, IOParams, [&] { return readFile(*this, FileName, bCheckUnknown); });
}

bool TVXCustomMultiBitmap::Read(TStream* Stream, int32_t FileType, TIOMultiParams* IOParams) {
  return readWith(*this, IOParams, [&] { return readStream(*this, Stream, FileType); });
}

bool TVXCustomMultiBitmap::Read(const void* Buffer, int32_t BufferSize, int32_t FileType, TIOMultiParams* IOParams) {
  return readWith(*this, IOParams, [&] {
    // The test sits inside the callback, so an empty buffer still passes through the parameter
    // copying and the refresh in readWith before false is returned.
    if (Buffer == nullptr || BufferSize <= 0) return false;
    TVXMemStream stream(Buffer, BufferSize);
    return readStream(*this, &stream, FileType);
  });
}

bool TVXCustomMultiBitmap::Write(const std::string& FileName, int32_t FileType, TIOMultiParams* IOParams) {
  // The parameters travel one way when writing: they replace the container's sets, remain there
  // afterwards and are not copied back to IOParams.
  if (IOParams != nullptr) ParamsList()->Assign(IOParams);
  const auto mio = frontEndOn(*this, false);
  mio->SaveToFile(FileName, FileType, false);
  return !mio->Aborting();
}

bool TVXCustomMultiBitmap::Write(TStream* Stream, int32_t FileType, TIOMultiParams* IOParams) {
  if (IOParams != nullptr) ParamsList()->Assign(IOParams);
  const auto mio = frontEndOn(*this, false);
  mio->SaveToStream(Stream, FileType, false);
  return !mio->Aborting();
}

// The result of Read is dropped, so a load that reports an abort still leaves a constructed
// container.
TVXMultiBitmap::TVXMultiBitmap(const std::string& FileName) { (void)Read(FileName, nullptr, false); }

}  // namespace varnexa
