// Helpers of the portable pixmap and WBMP codecs.

#include "codecs/pnm/pnm_p.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "bitmap/bitmap.h"
#include "foundation/string_routines.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/streams.h"

namespace varnexa::detail::pnm {

StreamBytes::~StreamBytes() {
  if (fPos >= fLen) return;
  try {
    fStream->Seek(-static_cast<int64_t>(fLen - fPos), soCurrent);
  } catch (...) {
    // A stream that cannot seek back keeps its read-ahead position.
  }
}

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
    const int64_t got = fStream->Read(out + done, Count - done);
    if (got <= 0) break;
    done += got;
  }
  return done;
}

int64_t StreamBytes::remaining() {
  const int64_t position = fStream->Position();
  const int64_t size = fStream->Size();
  return static_cast<int64_t>(fLen - fPos) + std::max<int64_t>(0, size - position);
}

std::string trimmedComment(std::string Text) { return VXTrimAnsi(Text); }

int64_t saturatedProduct(int64_t a, int64_t b) {
  int64_t result = 0;
  if (__builtin_mul_overflow(a, b, &result)) return std::numeric_limits<int64_t>::max();
  return result;
}

bool& abortFlag(TProgressRec& Progress) {
  thread_local bool unread = false;
  return Progress.Aborting != nullptr ? *Progress.Aborting : unread;
}

void startProgress(TProgressRec& Progress, int32_t Steps) {
  Progress.per1 = Steps > 0 ? 100.0 / Steps : 0.0;
  Progress.val = 0;
}

void stepProgress(TProgressRec& Progress) {
  ++Progress.val;
  if (Progress.fOnProgress)
    Progress.fOnProgress(Progress.Sender, static_cast<int32_t>(Trunc(Progress.val * Progress.per1)));
}

TVXBitmap* inPixelFormat(TVXBitmap* Bitmap, TVXPixelFormat Format, std::unique_ptr<TVXBitmap>& Holder) {
  if (Bitmap->PixelFormat() == Format) return Bitmap;
  Holder = std::make_unique<TVXBitmap>();
  Holder->SetDefaultDitherMethod(Bitmap->DefaultDitherMethod());
  if (!Holder->Allocate(Bitmap->Width(), Bitmap->Height(), Format)) return nullptr;
  Holder->CopyAndConvertFormat(Bitmap);
  return Holder.get();
}

}  // namespace varnexa::detail::pnm
