// Grid snapshots from outside bytes: the reader either takes the whole
// snapshot or refuses it and keeps the image list as it was; a taken one
// must work (every image and rendered thumbnail read, the snapshot written
// and read again). The body's digest is set right first whenever the input
// holds one where the body length says, so that changed bodies reach the
// body's reader instead of stopping at the digest.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bitmap/bitmap.h"
#include "bitmap/virtual_image_list.h"
#include "foundation/hash_stream.h"
#include "mio/multi_bitmap.h"
#include "multiview/mview_snapshot.h"
#include "platform/rtl/streams.h"

using namespace varnexa;

namespace {

// The mark's length and text, the version, the class and the body length.
constexpr size_t kBodyAt = 4 + 13 + 1 + 4 + 8;
constexpr size_t kDigestChars = 32;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "mview_snapshot: %s\n", what);
  std::abort();
}

void fixDigest(std::string& Bytes) {
  if (Bytes.size() < kBodyAt + kDigestChars) return;
  int64_t length = 0;
  std::memcpy(&length, Bytes.data() + kBodyAt - 8, 8);
  if (length < 0 || static_cast<uint64_t>(length) != Bytes.size() - kBodyAt - kDigestChars) return;
  TVXHashStream hash(CALG_MD5, false);
  if (length > 0) hash.WriteBuffer(Bytes.data() + kBodyAt, length);
  Bytes.replace(Bytes.size() - kDigestChars, kDigestChars, hash.GetHash());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  fixDigest(bytes);
  TVXMultiBitmap list(false);
  list.AppendImage(2, 2, vx8g);
  TVXMViewSnapshotContent loaded;
  TStringStream in(bytes);
  if (!VXLoadMViewSnapshot(&in, VXMViewSnapshotClassID, list, false, nullptr, nullptr, loaded)) {
    if (list.Count() != 1 || list.GetImageWidth(0) != 2 || loaded.DisplayCache) fail("a refused snapshot changed the list");
    return 0;
  }
  if (!loaded.DisplayCache) fail("a taken snapshot gave no display cache");
  for (int32_t i = 0; i < list.Count(); ++i) {
    const TVXImageInfo* entry = list.GetImageInfo(i);
    if (entry->Image) {
      TVXBitmap copy;
      list.CopyToVXBitmap(i, &copy);
      if (copy.Width() != list.GetImageWidth(i)) fail("an image changed its width");
    }
    if (entry->CacheImage) {
      TVXBitmap copy;
      loaded.DisplayCache->CopyToVXBitmap(entry->CacheImage, &copy);
    }
  }
  TStringStream out;
  VXSaveMViewSnapshot(&out, VXMViewSnapshotClassID, list, loaded.DisplayCache.get(), loaded.Settings, true, true, true,
                      nullptr, nullptr);
  TVXMultiBitmap again(false);
  TVXMViewSnapshotContent reloaded;
  out.SetPosition(0);
  if (!VXLoadMViewSnapshot(&out, VXMViewSnapshotClassID, again, false, nullptr, nullptr, reloaded) ||
      again.Count() != list.Count())
    fail("a taken snapshot does not reload");
  return 0;
}
