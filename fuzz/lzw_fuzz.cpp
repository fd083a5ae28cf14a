// LZW coded data from outside bytes: the GIF decoder (sub-blocks and raw) and
// the TIFF decoder (new and old style, both fill orders) on small outputs,
// and the bytes themselves coded by both encoders must decode back exactly.

#include <cstdint>
#include <cstring>
#include <vector>

#include "coders/lzw/lzw_codecs.h"
#include "platform/rtl/streams.h"

using namespace varnexa;

namespace {

std::vector<uint8_t> bytesOf(TMemoryStream& Stream) {
  const auto* p = static_cast<const uint8_t*>(Stream.Memory());
  return std::vector<uint8_t>(p, p + Stream.Size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 65536) return 0;
  const uint8_t mode = data[0];
  std::vector<uint8_t> coded(data + 1, data + size);
  const int32_t width = 1 + (mode & 0x0F);
  const int32_t height = 1 + ((mode >> 4) & 0x07);

  {
    // GIF raster data, sub-blocks or raw.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
    TBytesStream in(coded);
    VXGIFLZWDecompress(&in, height, width, (mode & 0x80) != 0, reinterpret_cast<char*>(pixels.data()),
                       (mode & 0x10) != 0);
  }
  {
    // TIFF strip, every line asked for.
    void* id = nullptr;
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* line = VXTIFFLZWDecompress(coded.data(), static_cast<int32_t>(coded.size()), height, width * 8,
                                                id, (mode & 0x80) != 0 ? 2 : 1);
      if (!line) break;
      volatile uint8_t sink = line[width * 8 - 1];
      (void)sink;
    }
    VXTIFFLZWDecompress(nullptr, 0, 0, 0, id, 1);
  }
  {
    // The bytes as an image, through both encoders and back.
    const auto n = static_cast<int32_t>(coded.size());
    TMemoryStream gif;
    VXGIFLZWCompress(&gif, 1, n, false, reinterpret_cast<char*>(coded.data()), 8);
    TBytesStream gifIn(bytesOf(gif));
    std::vector<uint8_t> back(coded.size());
    VXGIFLZWDecompress(&gifIn, 1, n, false, reinterpret_cast<char*>(back.data()), false);
    if (back != coded) __builtin_trap();

    TMemoryStream tif;
    void* id = nullptr;
    VXTIFFLZWCompress(coded.data(), n, &tif, id);
    VXTIFFLZWCompress(nullptr, 0, &tif, id);
    std::vector<uint8_t> tifBytes = bytesOf(tif);
    void* did = nullptr;
    const uint8_t* line =
        VXTIFFLZWDecompress(tifBytes.data(), static_cast<int32_t>(tifBytes.size()), 1, n, did, 1);
    if (!line || std::memcmp(line, coded.data(), coded.size()) != 0) __builtin_trap();
    VXTIFFLZWDecompress(nullptr, 0, 0, 0, did, 1);
  }
  return 0;
}
