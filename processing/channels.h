#pragma once
// Channels, colour ranges and red eyes: a vx24RGB image taken apart into
// gray-looking channel images and put back together, one channel shifted or
// the channels reordered, the pixels inside a colour box or an HSV range
// recoloured, and red eyes toned down.
//
// Channel images are vx24RGB bitmaps of the image's size whose three samples
// are equal in every pixel. A channel position counts the samples of a TRGB
// in memory order: 0 blue, 1 green, 2 red (for vx48RGB, whose words run red,
// green, blue, the position still names the colour).
//
// Rectangles run from x1, y1 inclusive to x2, y2 exclusive and are held
// inside the bitmap; an empty rectangle or bitmap, or a pixel format a
// routine does not handle, leaves the bitmap alone. Progress goes to
// OnProgress (when set) after every row: the whole-bitmap routines report
// Trunc(r x (100 / H)) for extraction and recombination and Trunc(r / H x
// 100) for the shift and the reorder, r the 0-based row just done and H the
// height; the rectangle routines Trunc((y - y1 + 1) x 100 / (n - 0.5)), n the
// rectangle's row count (so a one-row rectangle reports 200).

#include <cstdint>
#include <memory>
#include <string_view>

#include "foundation/definitions.h"
#include "foundation/pixel_records.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TObject;
class TVXBitmap;

// ---- channel images -------------------------------------------------------------

// A new channel image of the sample at Position (values above 2 count as 2,
// below 0 as 0); nullptr for a bitmap that is not an allocated vx24RGB.
VARNEXA_API std::unique_ptr<TVXBitmap> VXGetRGBChannel(TVXBitmap* Bitmap, int32_t Position, TObject* Sender,
                                                       const TVXProgressEvent& OnProgress);
// A new channel image of hue (Channel 0), saturation (1) or value (2) as
// VXRGB2HSV gives them, scaled to bytes: Trunc(hue / 359 x 255), Trunc(sat
// / 99 x 255), Trunc(value / 99 x 255). Any other Channel gives hue.
VARNEXA_API std::unique_ptr<TVXBitmap> VXGetHSVChannel(TVXBitmap* Bitmap, int32_t Channel, TObject* Sender,
                                                       const TVXProgressEvent& OnProgress);
// Reallocates the three bitmaps at the image's size as vx24RGB and fills
// them with the red, green and blue channel images in one pass. A bitmap
// that is not vx24RGB, or a target that is the image itself or missing,
// leaves everything alone.
VARNEXA_API void VXGetRGBChannelAll(TVXBitmap* Bitmap, TVXBitmap* BitmapR, TVXBitmap* BitmapG, TVXBitmap* BitmapB,
                                    TObject* Sender, const TVXProgressEvent& OnProgress);
// The same with hue, saturation and value.
VARNEXA_API void VXGetHSVChannelAll(TVXBitmap* Bitmap, TVXBitmap* BitmapH, TVXBitmap* BitmapS, TVXBitmap* BitmapV,
                                    TObject* Sender, const TVXProgressEvent& OnProgress);

// Rebuilds Bitmap as vx24RGB at BitmapR's size from three channel images:
// red from (r + g + b) div 3 of BitmapR's pixel, green likewise from
// BitmapG, blue from BitmapB. Raises as detail::checkRGBChannels before
// changing anything. Bitmap may be one of the three.
VARNEXA_API void VXSetFromRGBChannels(TVXBitmap* Bitmap, TVXBitmap* BitmapR, TVXBitmap* BitmapG, TVXBitmap* BitmapB,
                                      TObject* Sender, const TVXProgressEvent& OnProgress);

// ---- channel shift and order ----------------------------------------------------

// Moves the channel at Position (0 blue, 1 green, 2 red; anything else does
// nothing) of a vx24RGB or vx48RGB bitmap by the offsets: pixel (x, y) takes
// the channel of (x - offsetX, y - offsetY). Where that lies outside the
// image, fillValue < 0 repeats the nearest edge pixel's channel; otherwise
// the channel becomes fillValue's low byte (vx24RGB) or low word (vx48RGB).
VARNEXA_API void VXShiftChannel(TVXBitmap* Bitmap, int32_t offsetX, int32_t offsetY, int32_t Position,
                                int32_t fillValue, const TVXProgressEvent& OnProgress, TObject* Sender);
// Reorders the channels of a vx24RGB or vx48RGB bitmap by the first three
// characters of newDispo (any case): each of B, G, R names a source channel
// and 0 a zero one; the first fills blue, the second green, the third red.
// "BGR" leaves the image as it is, "RGB" swaps red and blue, "0GR" clears
// blue. A shorter string or another character leaves the bitmap alone.
VARNEXA_API void VXDisposeChannels(TVXBitmap* Bitmap, std::string_view newDispo, TObject* Sender,
                                   const TVXProgressEvent& OnProgress);

// ---- colour ranges and red eyes (vx24RGB) ---------------------------------------

// Each pixel of the rectangle whose red, green and blue all lie within
// BeginColor..EndColor (inclusive, channel by channel) becomes CastColor.
VARNEXA_API void VXCastColorRange(TVXBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                  const TRGB& BeginColor, const TRGB& EndColor, const TRGB& CastColor,
                                  const TVXProgressEvent& OnProgress, TObject* Sender);
// Counts the pixels of the rectangle whose VXRGB2HSV hue (0..359),
// saturation and value (0..99) lie within the inclusive ranges (the hue
// range does not wrap: 350..10 matches nothing). With ColorizeMatched a
// matching pixel becomes MatchColor; with ColorizeNonMatched any other
// becomes NonMatchColor.
VARNEXA_API int64_t VXMatchHSVRange(TVXBitmap* Bitmap, int32_t HueBegin, int32_t HueEnd, int32_t SatBegin,
                                    int32_t SatEnd, int32_t ValBegin, int32_t ValEnd, bool ColorizeMatched,
                                    const TRGB& MatchColor, bool ColorizeNonMatched, const TRGB& NonMatchColor,
                                    int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                    const TVXProgressEvent& OnProgress, TObject* Sender);
// Tones down the pixels of the rectangle whose red stands out against green
// and blue: with s = max(G + B, 1), f = Sqrt(B / G (B when G < 2)) held to
// 0.5..1.5 and redness = R / s x f above 0.7, t = max(1.775 - (0.75 x
// redness + 0.25), 0) squared; R = Round(R x t), G = Round(G x (1 - (1 - t)
// / 4)), B = Round(B x (1 - (1 - t) / 2)).
VARNEXA_API void VXRemoveRedEyes(TVXBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                 const TVXProgressEvent& OnProgress, TObject* Sender);

namespace detail {

// EVXException "Bitmaps are not 24bit" unless all three are vx24RGB (a
// missing one included), "Bitmaps are not same size" unless they share width
// and height.
void checkRGBChannels(TVXBitmap* BitmapR, TVXBitmap* BitmapG, TVXBitmap* BitmapB);

}  // namespace detail

}  // namespace varnexa
