#pragma once
// The raw bitmap record: a whole TVXBitmap with its display settings,
// palette and alpha channel, as written by TVXBitmap::SaveRAWToBufferOrStream
// and read by LoadRAWFromBufferOrStream. It is the content of the clipboard
// format "VARNEXA RAW FORMAT" and the image data of raw image layers.
//
// Layout, little-endian, Integer fields 32-bit signed, P the palette length,
// H the image height, RowLen the row length that follows from width, pixel
// format and BitAlignment (not stored), A the alpha channel's row length
// (the width at 32-bit alignment):
//
//   offset        size      field
//   0             12        "TVXBITMAPRAW", no terminator
//   12            4         version (0 when written; any value >= 0 read)
//   16            4         P (0..256)
//   20            3P        palette entries: blue, green, red
//   20+3P         4         Width
//   24+3P         4         Height
//   28+3P         1         PixelFormat (TVXPixelFormat ordinal)
//   29+3P         1         Full (0 or 1)
//   30+3P         4         PaletteUsed (0..256)
//   34+3P         8         BlackValue (IEEE double)
//   42+3P         8         WhiteValue (IEEE double)
//   50+3P         16        ChannelOffset[0..3]
//   66+3P         1         EnableChannelOffset (0 or 1)
//   67+3P         4         Contrast
//   71+3P         4         BitAlignment (positive multiple of 8)
//   75+3P         H*RowLen  rows, top row first, padding included
//   then          1         HasAlpha (0 or 1)
//   then          H*A       alpha rows, top row first (HasAlpha 1 only)
//   then          1         alpha channel's Full (HasAlpha 1 only)

#include <cstdint>

#include "platform/rtl/export.h"

namespace varnexa {

inline constexpr char kRawRecordMagic[12] = {'T', 'V', 'X', 'B', 'I', 'T', 'M', 'A', 'P', 'R', 'A', 'W'};
inline constexpr int64_t kRawRecordHeaderSize = 75;
inline constexpr int32_t kRawRecordMaxPalette = 256;
inline constexpr const char* kRawClipboardFormatName = "VARNEXA RAW FORMAT";

// The platform clipboard's id of "VARNEXA RAW FORMAT", registered on first
// use; the same id for the life of the process.
VARNEXA_API uint32_t rawClipboardFormat();

}  // namespace varnexa
