#pragma once
// How a bitmap reads and writes image files: the input/output front end lies
// above the bitmap, so it installs these entry points at start-up and the
// bitmap calls them for Read and Write. Without them (or without the entry
// point a call needs) Read and Write raise EVXException "No image
// input/output installed".
//
// Each entry point does what the front end's own load or save does for a
// front end bound to Bitmap, with the settings of Context, and returns false
// when that ended with its Aborting flag set. Exceptions pass through to the
// bitmap's caller.

#include <cstdint>
#include <string>

#include "foundation/definitions.h"
#include "platform/gui/gdi_handles.h"

namespace varnexa {

class TComponent;
class TIOParams;
class TStream;
class TVXBitmap;

// What the bitmap hands to one load or save.
struct BitmapIOContext {
  // The front end's parameters: on a load they come back with the loaded
  // metadata (and FileType); on a save they describe the file to write and
  // FileType comes back as the format written.
  TIOParams* Params = nullptr;
  bool AutoAdjustDPI = false;
  bool WicFastLoading = false;
  TVXProgressEvent OnProgress;
};

struct BitmapIoHooks {
  bool (*LoadFromFile)(TVXBitmap& Bitmap, const std::string& FileName, bool bCheckUnknown,
                       BitmapIOContext& Context) = nullptr;
  bool (*LoadFromStream)(TVXBitmap& Bitmap, TStream& Stream, int32_t FileType, BitmapIOContext& Context) = nullptr;
  bool (*LoadFromBuffer)(TVXBitmap& Bitmap, const void* Buffer, int32_t BufferSize, int32_t FileType,
                         BitmapIOContext& Context) = nullptr;
  // FileType -1 chooses the format by the extension.
  bool (*SaveToFile)(TVXBitmap& Bitmap, const std::string& FileName, int32_t FileType,
                     BitmapIOContext& Context) = nullptr;
  bool (*SaveToStream)(TVXBitmap& Bitmap, TStream& Stream, int32_t FileType, BitmapIOContext& Context) = nullptr;
  // Tells the viewer that owns a bitmap (its Owner) that a Read replaced the
  // image; installed by the viewer. Not called when the owner is not one.
  void (*OwnerImageRead)(TComponent* Owner) = nullptr;
  // Turns an icon handle into an image with alpha in Bitmap (AssignEx of a
  // TIcon); installed by the icon codec. An invalid handle leaves Bitmap
  // alone. Without it AssignEx of an icon raises EVXException.
  void (*IconToBitmap)(HICON Icon, TVXBitmap& Bitmap) = nullptr;
};

// The installed entry points (all empty until a front end installs them).
const BitmapIoHooks& bitmapIoHooks() noexcept;
// Replaces the installed entry points; BitmapIoHooks{} removes them. The
// front end and the viewer each change their own members of a copy of the
// installed set. Done
// at start-up and finalisation, not while a bitmap reads or writes.
void installBitmapIoHooks(const BitmapIoHooks& Hooks) noexcept;

}  // namespace varnexa
