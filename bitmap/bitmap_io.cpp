// Reading and writing image files: the bitmap knows no file format and goes
// through the input/output front end, which installs its entry points here.

#include <memory>

#include "bitmap/bitmap.h"
#include "bitmap/bitmap_io_hooks.h"
#include "bitmap/io_params_services.h"
#include "foundation/vxsettings.h"

namespace varnexa {

namespace {

// A function-local static is constructed on first use, so an installer may run during the static
// initialisation of another source file.
BitmapIoHooks& installedHooks() noexcept {
  static BitmapIoHooks hooks;
  return hooks;
}

IoParamsServices& installedParamsServices() noexcept {
  static IoParamsServices services;
  return services;
}

// Read and Write call this before they build parameters, so a missing entry point raises while the
// bitmap is still unchanged.
template <typename Entry>
Entry required(Entry entry) {
  if (!entry) throw EVXException("No image input/output installed");
  return entry;
}

// The front end's parameters for one call. The hooks and the parameter
// services come from the same module; a front end without the services
// cannot be served.
IOParamsPtr temporaryParams() {
  // Checking these four here lets the load and save paths call them without testing each again.
  const IoParamsServices& services = ioParamsServices();
  if (!services.Assign || !services.GetFileType || !services.SetIsResource || !services.UpdateBPSAndSPP)
    throw EVXException("No image input/output installed");
  IOParamsPtr params = createIOParams(nullptr);
  if (!params) throw EVXException("No image input/output installed");
  return params;
}

}  // namespace

const BitmapIoHooks& bitmapIoHooks() noexcept { return installedHooks(); }

void installBitmapIoHooks(const BitmapIoHooks& Hooks) noexcept { installedHooks() = Hooks; }

void installIoParamsServices(const IoParamsServices& Services) noexcept { installedParamsServices() = Services; }

const IoParamsServices& ioParamsServices() noexcept { return installedParamsServices(); }

IOParamsPtr createIOParams(TObject* AttachTo) {
  const IoParamsServices& services = ioParamsServices();
  // Both are needed: without Free, nothing could release what Create returns. Callers must expect
  // a null result.
  if (!services.Create || !services.Free) return IOParamsPtr(nullptr, IOParamsDeleter{});
  // The deleter is given the Free installed now, paired with the Create that made the object.
  return IOParamsPtr(services.Create(AttachTo), IOParamsDeleter{services.Free});
}

// The front end's parameters live only for the call, like the temporary
// front end they belong to; an exception leaves IOParams, Filename and the
// owner untouched.
bool TVXBitmap::loadThroughFrontEnd(TIOParams* IOParams, bool PassWicFastLoading,
                                    const std::function<bool(BitmapIOContext&)>& Load) {
  IOParamsPtr params = temporaryParams();
  const IoParamsServices& services = ioParamsServices();
  // Sets the field directly, with no conversion, so the front end meets a bitmap that has a
  // format. An exception from Load does not undo this.
  if (GetPixelFormat() == vxnull) fPixelFormat = vx24RGB;
  BitmapIOContext context;
  context.Params = params.get();
  context.AutoAdjustDPI = VXGetGlobalSettings()->AutoAdjustDPI;
  if (IOParams) services.Assign(*params, *IOParams);
  // Must follow the Assign above, which could otherwise overwrite the flag with the caller's
  // value.
  if (fIsResource) services.SetIsResource(*params, true);
  if (PassWicFastLoading) context.WicFastLoading = fWicFastLoading;
  context.OnProgress = OnProgress;
  const bool result = Load(context);
  // Runs even when Load returned false; only an exception skips it. The same holds for the owner's
  // notification below.
  if (IOParams) services.Assign(*IOParams, *params);
  if (fOwner) {
    if (auto notify = bitmapIoHooks().OwnerImageRead) notify(fOwner);
  }
  return result;
}

bool TVXBitmap::saveThroughFrontEnd(TIOParams* IOParams, const std::function<bool(BitmapIOContext&)>& Save) {
  IOParamsPtr params = temporaryParams();
  const IoParamsServices& services = ioParamsServices();
  // The caller's parameters are taken as they are; only without them does the bitmap's pixel
  // format supply the values. Unlike a load, a save copies nothing back to IOParams.
  if (IOParams)
    services.Assign(*params, *IOParams);
  else
    services.UpdateBPSAndSPP(*params, GetPixelFormat());
  BitmapIOContext context;
  context.Params = params.get();
  context.OnProgress = OnProgress;
  return Save(context);
}

bool TVXBitmap::Read(const std::string& FileName, TIOParams* IOParams, bool bCheckUnknown) {
  auto load = required(bitmapIoHooks().LoadFromFile);
  return loadThroughFrontEnd(IOParams, true, [&](BitmapIOContext& context) {
    const bool result = load(*this, FileName, bCheckUnknown, context);
    // Set after the load, so an exception keeps the old name, but inside the callback, so the
    // owner is notified with the new one in place.
    fFilename = FileName;
    // The parameters are freed when loadThroughFrontEnd returns, so the type has to be read here.
    fFileType = ioParamsServices().GetFileType(*context.Params);
    return result;
  });
}

bool TVXBitmap::Read(TStream* Stream, int32_t FileType, TIOParams* IOParams) {
  if (!Stream) throw EVXException("No stream to read the image from");
  auto load = required(bitmapIoHooks().LoadFromStream);
  return loadThroughFrontEnd(IOParams, true, [&](BitmapIOContext& context) {
    return load(*this, *Stream, FileType, context);
  });
}

bool TVXBitmap::Read(const void* Buffer, int32_t BufferSize, int32_t FileType, TIOParams* IOParams) {
  // A size of zero passes this test and is left to the entry point.
  if (!Buffer || BufferSize < 0) throw EVXException("No buffer to read the image from");
  auto load = required(bitmapIoHooks().LoadFromBuffer);
  return loadThroughFrontEnd(IOParams, false, [&](BitmapIOContext& context) {
    return load(*this, Buffer, BufferSize, FileType, context);
  });
}

bool TVXBitmap::Write(const std::string& FileName, int32_t FileType, TIOParams* IOParams) {
  auto save = required(bitmapIoHooks().SaveToFile);
  return saveThroughFrontEnd(IOParams, [&](BitmapIOContext& context) {
    const bool result = save(*this, FileName, FileType, context);
    fFilename = FileName;
    // Taken from the parameters, not the argument, because a FileType of -1 names no format.
    fFileType = ioParamsServices().GetFileType(*context.Params);
    return result;
  });
}

bool TVXBitmap::Write(TStream* Stream, int32_t FileType, TIOParams* IOParams) {
  if (!Stream) throw EVXException("No stream to write the image to");
  auto save = required(bitmapIoHooks().SaveToStream);
  // Neither fFilename nor fFileType is set here, unlike in the overload that writes to a file.
  return saveThroughFrontEnd(IOParams, [&](BitmapIOContext& context) {
    return save(*this, *Stream, FileType, context);
  });
}

}  // namespace varnexa
