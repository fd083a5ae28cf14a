// TVXCustomMultiBitmap: whole multi-image files read and written through the
// installed multi-image front end.

#include "foundation/definitions.h"
#include "foundation/mem_stream.h"
#include "io/multi_params.h"
#include "multibitmap/multi_bitmap.h"
#include "multibitmap/multi_file_io.h"

namespace varnexa {

namespace {

// A function-local static is built on first use, so the table can be installed during start-up
// whatever the order of static initialisation. Until then its pointers are null.
MultiFileIO& installed() noexcept {
  static MultiFileIO hooks;
  return hooks;
}

const MultiFileIO& requireHooks() {
  const MultiFileIO& hooks = installed();
  // readFile stands for the whole table here, so an installer has to fill in all four entries
  // together.
  if (hooks.readFile == nullptr) throw EVXException("No multi-image input/output installed");
  return hooks;
}

}  // namespace

void installMultiFileIO(const MultiFileIO& Hooks) noexcept { installed() = Hooks; }

const MultiFileIO& multiFileIO() noexcept { return installed(); }

namespace {

// The parameter sets given go in before and come back after the load; the
// view is refreshed in any case.
template <typename Load>
bool readWith(TVXCustomMultiBitmap& Self, TIOMultiParams* IOParams, Load&& Run) {
  // Params are copied back even when the load answers false, but not when it throws; then the
  // caller's set keeps its former values.
  if (IOParams != nullptr) Self.ParamsList()->Assign(IOParams);
  bool result = false;
  try {
    result = Run();
  } catch (...) {
    Self.Update();
    throw;
  }
  if (IOParams != nullptr) IOParams->Assign(Self.ParamsList());
  Self.Update();
  return result;
}

}  // namespace

bool TVXCustomMultiBitmap::Read(const std::string& FileName, TIOMultiParams* IOParams, bool bCheckUnknown) {
  // Fetched before readWith, so without a front end the call throws before parameters or view are
  // touched.
  const MultiFileIO& hooks = requireHooks();
  return readWith(*this, IOParams, [&] { return hooks.readFile(*this, FileName, bCheckUnknown); });
}

bool TVXCustomMultiBitmap::Read(TStream* Stream, int32_t FileType, TIOMultiParams* IOParams) {
  const MultiFileIO& hooks = requireHooks();
  return readWith(*this, IOParams, [&] { return hooks.readStream(*this, Stream, FileType); });
}

bool TVXCustomMultiBitmap::Read(const void* Buffer, int32_t BufferSize, int32_t FileType, TIOMultiParams* IOParams) {
  const MultiFileIO& hooks = requireHooks();
  return readWith(*this, IOParams, [&] {
    // Tested inside the load, so an empty buffer answers false yet still takes the parameters in
    // and out and refreshes the view.
    if (Buffer == nullptr || BufferSize <= 0) return false;
    // The stream lives only for this call; the reader must not keep its address.
    TVXMemStream stream(Buffer, BufferSize);
    return hooks.readStream(*this, &stream, FileType);
  });
}

bool TVXCustomMultiBitmap::Write(const std::string& FileName, int32_t FileType, TIOMultiParams* IOParams) {
  const MultiFileIO& hooks = requireHooks();
  // Parameters go one way when writing: nothing is copied back to IOParams.
  if (IOParams != nullptr) ParamsList()->Assign(IOParams);
  return hooks.writeFile(*this, FileName, FileType);
}

bool TVXCustomMultiBitmap::Write(TStream* Stream, int32_t FileType, TIOMultiParams* IOParams) {
  const MultiFileIO& hooks = requireHooks();
  if (IOParams != nullptr) ParamsList()->Assign(IOParams);
  return hooks.writeStream(*this, Stream, FileType);
}

// A false answer is dropped here, while exceptions, such as the one for no installed front end,
// leave the constructor.
TVXMultiBitmap::TVXMultiBitmap(const std::string& FileName) { (void)Read(FileName, nullptr, false); }

}  // namespace varnexa
