// The resource reader of executable files on arbitrary bytes: the tree, the
// buffers, the group directories and the searches across them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/resource_extractor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  varnexa::TVXResourceExtractor x(std::move(bytes));
  volatile uint32_t sink = 0;
  auto touch = [&](const uint8_t* p, int32_t length) {
    if (p == nullptr) return;
    // First and last byte: enough for the sanitizers to see a buffer that
    // reaches past the image.
    if (length > 0) sink = sink + p[0] + p[length - 1];
  };
  const int32_t types = std::min(x.TypesCount(), 64);
  for (int32_t t = 0; t < types; ++t) {
    sink = sink + static_cast<uint32_t>(x.IndexOfType(x.GetTypes(t)) + x.IndexOfType(x.GetFriendlyTypes(t)));
    sink = sink + x.GetIsGroup(t) + x.GetIsGrouped(t);
    const int32_t names = std::min(x.GetNamesCount(t), 256);
    for (int32_t n = 0; n < names; ++n) {
      int32_t length = 0;
      touch(x.GetBuffer(t, n, length), length);
      touch(x.GetBuffer(x.GetTypes(t), x.GetNames(t, n), length), length);
      const int32_t frames = std::min(x.GetGroupCountFrames(t, n), 32);
      for (int32_t f = -1; f <= frames; ++f) {
        sink = sink + static_cast<uint32_t>(x.GetGroupFrameWidth(t, n, f) + x.GetGroupFrameHeight(t, n, f) +
                                            x.GetGroupFrameDepth(t, n, f) +
                                            static_cast<int32_t>(x.GetGroupFrameName(t, n, f).size()));
        touch(x.GetFrameBuffer(t, n, f, length), length);
        touch(x.GetBuffer(x.GetResourceBookmark(t, n, f), length), length);
      }
      int32_t groupType = 0, group = 0, frame = 0;
      x.GetGroupAndFrame(t, n, groupType, group, frame);
    }
  }
  return 0;
}
