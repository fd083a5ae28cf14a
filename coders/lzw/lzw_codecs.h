#pragma once
// LZW coders in the GIF variant (least significant bit first, variable code
// size) and the TIFF variant (most significant bit first, 8-bit code size,
// early width change). They are reached through the procedure pointers of the
// global settings and of every TIOParams.

#include <cstdint>

#include "foundation/definitions.h"

namespace varnexa {

class TStream;

// Decodes one GIF image's raster data from Stream into FData (Height rows of
// Width palette indices, top row first). The code size is 8 with
// rawDecompress (the rest of the stream is the coded data); otherwise it is
// the next byte of the stream, followed by data sub-blocks. Bad data never
// raises: an invalid code size or an impossible code puts the stream back to
// its position on entry; a truncated stream leaves the rest of FData as it
// was. Bytes beyond the last row are dropped.
void VXGIFLZWDecompress(TStream* Stream, int32_t Height, int32_t Width, bool Interlaced, char* FData,
                        bool rawDecompress);

// Writes FData as GIF raster data: the code size byte (BitsPerPixel, at least
// 2 and at most 8), data sub-blocks of at most 254 bytes and a terminator 0.
// Pixel values are masked to the code size so the stream stays decodable.
void VXGIFLZWCompress(TStream* Stream, int32_t Height, int32_t Width, bool Interlaced, char* FData,
                      int32_t BitsPerPixel);

// Decodes one TIFF LZW strip or tile, LineSize bytes per call. The first call
// (Id nullptr) makes the decoding state and stores it in Id; every call
// returns a buffer holding the next LineSize bytes (zero-filled past the end
// of the coded data), or nullptr when the data holds an impossible code,
// overflows the table, or the arguments are unusable. Strips starting with
// 0x00 and a byte with its lowest bit set are old-style (least significant bit
// first) LZW. A call with CompBuf nullptr frees the state; the caller then
// clears Id.
uint8_t* VXTIFFLZWDecompress(uint8_t* CompBuf, int32_t CompBufLen, int32_t linesCount, int32_t LineSize, void*& Id,
                             int32_t FillOrder);

// Codes a sequence of input blocks into one TIFF LZW stream on outstream. The
// first call (id nullptr) makes the state and stores it in id; the closing
// call (indata nullptr) writes the last code and the end code, frees the state
// and sets id to nullptr.
void VXTIFFLZWCompress(uint8_t* indata, int32_t inputlen, TStream* outstream, void*& id);

// Puts the four entries into the global settings' LZW entry points, or takes
// them out again (entries that an application replaced stay).
void installLzwCoders();
void uninstallLzwCoders();

}  // namespace varnexa
