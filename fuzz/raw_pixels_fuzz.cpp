// Raw pixel data from outside bytes. The first eight bytes choose the bitmap
// and the layout parameters, hostile ones included; the rest is the data.
// The reader either fills the bitmap or aborts, and whatever it read writes
// back out.
//
//   byte 0      pixel format (every TVXPixelFormat value, unsupported ones too)
//   byte 1      bit 0 channel order, bit 1 planes, bits 2-3 data format
//   byte 2      row alignment: below 0x80 8 times its low nibble (0 and odd
//               multiples of 8 included), otherwise bytes 6-7 raw
//   bytes 3, 4  width 1..64, height 1..64
//   byte 5      header size 0..255 (0xFF: a negative size)
//   bytes 6, 7  a raw 16-bit alignment, sign-extended and scaled by 256

#include <cstdint>
#include <string>

#include "bitmap/bitmap.h"
#include "codecs/rawpixels/raw_pixels_codec.h"
#include "io/io_params.h"
#include "platform/rtl/streams.h"

using namespace varnexa;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kParameterBytes = 8;
  if (size < kParameterBytes) return 0;

  TIOParams params(nullptr);
  params.BMPRAW_ChannelOrder = (data[1] & 1) != 0 ? coBGR : coRGB;
  params.BMPRAW_Planes = (data[1] & 2) != 0 ? plPlanar : plInterleaved;
  params.BMPRAW_DataFormat = static_cast<TIOBMPRAWDataFormat>((data[1] >> 2) & 3);
  if (data[2] < 0x80) {
    params.BMPRAW_RowAlign = 8 * (data[2] & 0x0F);
  } else {
    const auto raw = static_cast<int16_t>(data[6] | data[7] << 8);
    params.BMPRAW_RowAlign = raw * 256;
  }
  params.BMPRAW_HeaderSize = data[5] == 0xFF ? -1 : data[5];

  TVXBitmap bitmap;
  bitmap.SetLocation(vxMemory);
  const auto format = static_cast<TVXPixelFormat>(data[0] % (vx32RGB + 1));
  if (format == vxnull || !bitmap.Allocate(1 + data[3] % 64, 1 + data[4] % 64, format)) return 0;

  const std::string bytes(reinterpret_cast<const char*>(data + kParameterBytes), size - kParameterBytes);
  bool aborting = false;
  TProgressRec progress;
  VXInitNullProgress(aborting, true, progress);
  try {
    TStringStream input(bytes);
    VXReadBMPRAWStream(&input, &bitmap, params, progress);
  } catch (const EVXException&) {
    // Floats in hexadecimal text: "Format unsupported".
    return 0;
  }
  if (aborting) return 0;
  TMemoryStream output;
  VXWriteBMPRAWStream(&output, &bitmap, params, progress);
  return 0;
}
