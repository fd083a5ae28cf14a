#pragma once
// GIF images and animations (GIF87a and GIF89a), one frame at a time.
//
// The reader gives the frame ImageIndex of the file as a vx24RGB image of the
// frame's own size, with its placement on the logical screen, disposal,
// delay, transparency and the file's comments in the GIF_ parameters;
// composing the frames of an animation is the front ends' work. The writer
// makes a whole one-frame file; further frames are appended or inserted into
// the file a stream already holds. LZW coding goes through the parameters'
// GIF_LZWDecompFunc and GIF_LZWCompFunc.
//
// Failures follow foundation/failure.h: the progress record's Aborting flag
// goes up with the reason; bad data never raises.

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/definitions.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TIOParams;
class TStream;
class TVXBitmap;
class TVXMask;

// The GIF at the stream's position: frame GIF_ImageIndex into Bitmap and the
// parameters. ImageCount receives the number of frames, and so does
// FrameCount (also when the read fails past the header). With a transparent
// colour and IgnoreAlpha false, AlphaChannel receives a new mask (owned by
// the caller) that is 0 on the transparent index and 255 elsewhere. With
// Preview only the parameters are filled. Colour indices past the frame's
// colour table read as black; a frame without any colour table reads
// through a grey ramp (index 0 black, 1 white). Aborts on a stream that is
// not a GIF, a frame index past the last frame, a frame without pixels, a
// refused LZW code size and a raster whose data ends early.
VARNEXA_API void VXReadGIFStream(TStream* Stream, TVXBitmap* Bitmap, int32_t& FrameCount, TIOParams& IOParams,
                     TProgressRec& Progress, bool Preview, TVXMask*& AlphaChannel, bool IgnoreAlpha);

// A complete one-frame GIF from Bitmap and the parameters at the stream's
// position (the stream is cut after it). Images of more than 256 colours go
// through the colour quantizer; an alpha channel with values below 128, or
// GIF_FlagTranspColor with a colour the image holds, gives the frame a
// transparent index. A logical screen of 0 x 0 becomes the frame's extent.
VARNEXA_API void VXWriteGIFStream(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress);

// Adds Bitmap as the last frame of the GIF the stream holds from its
// position, giving the file the looping extension when it has none yet and
// widening the logical screen to cover the frame.
VARNEXA_API void VXAppendGIFStream(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress);

// Inserts Bitmap as frame GIF_ImageIndex (held within 0 .. frame count) of
// the GIF the stream holds from its position; the index of the new frame,
// or -1 when the stream holds no GIF.
int32_t insertGIFStream(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress);
// Walks the GIF the stream holds once (its rasters passed over by their
// lengths) and gives a reader of its frames with VXReadGIFStream's
// arguments, which reads no more of the stream than the frame it decodes;
// the stream it is given must be the one walked. Empty when the bytes are
// no GIF or cannot be read.
std::function<void(TStream& Stream, TVXBitmap* Bitmap, int32_t& FrameCount, TIOParams& IOParams,
                   TProgressRec& Progress, bool Preview, TVXMask*& AlphaChannel, bool IgnoreAlpha)>
gifFrameReader(TStream& Stream);
VARNEXA_API int32_t VXInsertGIFFile(const std::string& FileName, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress);

// The number of frames of the GIF at the stream's position (0 for anything
// else); the position is restored.
int32_t gifStreamFrameCount(TStream* Stream);
// Removes frame Index from the GIF the stream holds from its position; the
// new frame count, or -1 when there is no such frame.
int32_t gifStreamDeleteFrame(TStream* Stream, int32_t Index);
// With Delete removes frame Index from the file and returns the new frame
// count (-1 for no such frame); with Index -1 and no Delete returns the
// frame count. The file's open errors are raised.
VARNEXA_API int32_t VXGIFFileFrames(const std::string& FileName, int32_t Index, bool Delete);

// Sets the logical screen of the GIF file to Width x Height; 0 x 0 makes it
// the smallest screen that covers every frame and the screen it had.
// Options is unused and 0.
VARNEXA_API void VXSetGIFScreenSize(const std::string& FileName, int32_t Options, int32_t Width, int32_t Height);

// Whether the stream holds a GIF signature at its position; restored.
[[nodiscard]] VARNEXA_API bool isGIFStream(TStream* Stream);

}  // namespace varnexa
