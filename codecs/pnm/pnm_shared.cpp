// Helpers of the portable pixmap and WBMP codecs.

#include "codecs/pnm/pnm_p.h"

#include <algorithm>
#include <cstring>

#include "bitmap/bitmap.h"
#include "foundation/image_limits.h"
#include "foundation/string_routines.h"
#include "platform/rtl/streams.h"

namespace varnexa::detail::pnm {

// Gives back what was read but not taken: after a 15-byte header out of a full 4096-byte block,
// the seek is by -4081.
StreamBytes::~StreamBytes() {
  if (fPos >= fLen) return;
  try {
    fStream->Seek(-static_cast<int64_t>(fLen - fPos), soCurrent);
  } catch (...) {
    // A stream that cannot seek back keeps its read-ahead position.
  }
}

// Call it only when fPos equals fLen, since it overwrites the buffer and any unread bytes would be
// lost. At the end of the stream both become 0, which leaves the destructor nothing to give back.
bool StreamBytes::refill() {
  fPos = 0;
  const int64_t got = fStream->Read(fBuffer.data(), static_cast<int64_t>(fBuffer.size()));
  fLen = got > 0 ? static_cast<size_t>(got) : 0;
  return fLen > 0;
}

int64_t StreamBytes::read(void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  auto* out = static_cast<uint8_t*>(Buffer);
  const int64_t buffered = std::min<int64_t>(Count, static_cast<int64_t>(fLen - fPos));
  std::memcpy(out, fBuffer.data() + fPos, static_cast<size_t>(buffered));
  fPos += static_cast<size_t>(buffered);
  int64_t done = buffered;
  // Whole rows past the read-ahead go straight to the stream.
  while (done < Count) {
    // Reached only once the buffer is drained, so the bytes stay in file order.
    const int64_t got = fStream->Read(out + done, Count - done);
    if (got <= 0) break;
    done += got;
  }
  return done;
}

int64_t StreamBytes::remaining() {
  const int64_t left = streamBytesLeft(*fStream);
  // The stream already stands past the buffered bytes, so they are added to what it reports.
  return left < 0 ? -1 : static_cast<int64_t>(fLen - fPos) + left;
}

std::string trimmedComment(std::string Text) { return VXTrimAnsi(Text); }

TVXBitmap* inPixelFormat(TVXBitmap* Bitmap, TVXPixelFormat Format, std::unique_ptr<TVXBitmap>& Holder) {
  if (Bitmap->PixelFormat() == Format) return Bitmap;
  // The copy belongs to Holder, which must outlive the returned pointer; null means the copy had
  // no storage.
  Holder = std::make_unique<TVXBitmap>();
  // Set before the conversion below, which would otherwise run with the new bitmap's own dither
  // setting.
  Holder->SetDefaultDitherMethod(Bitmap->DefaultDitherMethod());
  if (!Holder->Allocate(Bitmap->Width(), Bitmap->Height(), Format)) return nullptr;
  Holder->CopyAndConvertFormat(Bitmap);
  return Holder.get();
}

}  // namespace varnexa::detail::pnm
