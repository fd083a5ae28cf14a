// The bitmap's Read and Write: each runs a temporary front end bound to the
// bitmap with the settings the bitmap hands over, and gives the parameters
// back.

#include <memory>

#include "bitmap/bitmap.h"
#include "bitmap/bitmap_io_hooks.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "io/varnexa_io_hooks.h"

namespace varnexa {

namespace {

// A front end over Bitmap with the context's settings. A bitmap that carries
// its own parameters lends them to the front end (they are its parameter set
// in use), so the context's copy does not replace them.
std::unique_ptr<TVarnexaIO> frontEndFor(TVXBitmap& Bitmap, BitmapIOContext& Context) {
  std::unique_ptr<TVarnexaIO> io = TVarnexaIO::CreateFromBitmap(&Bitmap);
  io->SetAutoAdjustDPI(Context.AutoAdjustDPI);
  io->SetWicFastLoading(Context.WicFastLoading);
  io->OnProgress = Context.OnProgress;
  if (Context.Params != nullptr && !Bitmap.ParamsEnabled()) io->Params()->Assign(Context.Params);
  return io;
}

bool finish(TVarnexaIO& IO, BitmapIOContext& Context) {
  if (Context.Params != nullptr && Context.Params != IO.Params()) Context.Params->Assign(IO.Params());
  return !IO.Aborting();
}

bool loadFromFile(TVXBitmap& Bitmap, const std::string& FileName, bool bCheckUnknown, BitmapIOContext& Context) {
  auto io = frontEndFor(Bitmap, Context);
  (void)io->LoadFromFile(FileName, bCheckUnknown);
  return finish(*io, Context);
}

bool loadFromStream(TVXBitmap& Bitmap, TStream& Stream, int32_t FileType, BitmapIOContext& Context) {
  auto io = frontEndFor(Bitmap, Context);
  (void)io->LoadFromStream(&Stream, FileType);
  return finish(*io, Context);
}

bool loadFromBuffer(TVXBitmap& Bitmap, const void* Buffer, int32_t BufferSize, int32_t FileType,
                    BitmapIOContext& Context) {
  auto io = frontEndFor(Bitmap, Context);
  (void)io->LoadFromBuffer(Buffer, BufferSize, FileType);
  return finish(*io, Context);
}

bool saveToFile(TVXBitmap& Bitmap, const std::string& FileName, int32_t FileType, BitmapIOContext& Context) {
  auto io = frontEndFor(Bitmap, Context);
  io->SaveToFile(FileName, FileType);
  return finish(*io, Context);
}

bool saveToStream(TVXBitmap& Bitmap, TStream& Stream, int32_t FileType, BitmapIOContext& Context) {
  auto io = frontEndFor(Bitmap, Context);
  io->SaveToStream(&Stream, FileType);
  return finish(*io, Context);
}

}  // namespace

void installFrontEndBitmapIo() noexcept {
  BitmapIoHooks hooks = bitmapIoHooks();
  hooks.LoadFromFile = loadFromFile;
  hooks.LoadFromStream = loadFromStream;
  hooks.LoadFromBuffer = loadFromBuffer;
  hooks.SaveToFile = saveToFile;
  hooks.SaveToStream = saveToStream;
  installBitmapIoHooks(hooks);
}

void uninstallFrontEndBitmapIo() noexcept {
  BitmapIoHooks hooks = bitmapIoHooks();
  hooks.LoadFromFile = nullptr;
  hooks.LoadFromStream = nullptr;
  hooks.LoadFromBuffer = nullptr;
  hooks.SaveToFile = nullptr;
  hooks.SaveToStream = nullptr;
  installBitmapIoHooks(hooks);
}

}  // namespace varnexa
