// TVarnexaProc's channel operations: channel images out and back in, channel
// shifts and reorders, colour-range casts, HSV-range matches and red-eye
// removal, each the protocol around one core of processing/channels.h.

#include <memory>

#include "bitmap/bitmap.h"
#include "foundation/colour_spaces.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "processing/channels.h"
#include "procfront/proc_component.h"
#include "procfront/region_operation_p.h"

namespace varnexa {

namespace {

// Operation codes recorded in the undo steps.
constexpr int32_t kOpCastColorRange = 18;
constexpr int32_t kOpDisposeChannels = 42;
constexpr int32_t kOpMatchHSVRange = 61;
constexpr int32_t kOpRemoveRedEyes = 81;
constexpr int32_t kOpShiftChannel = 92;
constexpr int32_t kOpSetFromRGBChannels = 133;

// ShiftChannel and DisposeChannels pass this set to the region protocol, so 48-bit images are
// among their formats, while the colour-range, HSV-range and red-eye operations pass
// rgb24Formats(). It is built on the first call and shared afterwards.
const TVXPixelFormatSet& rgb24Or48() {
  static const TVXPixelFormatSet formats{vx24RGB, vx48RGB};
  return formats;
}

using detail::anyFormat;

// Sample position (0 blue, 1 green, 2 red) of a named channel; -1 for a
// value outside the enumeration.
int32_t channelPosition(TVXChannel Channel) {
  switch (Channel) {
    case vxcRed: return 2;
    case vxcGreen: return 1;
    case vxcBlue: return 0;
  }
  // An integer cast to TVXChannel can match no case. Callers test for a negative position and stop
  // before they prepare the image or record anything.
  return -1;
}

}  // namespace

// ---- extraction ---------------------------------------------------------------------

std::unique_ptr<TVXBitmap> TVarnexaProc::GetRGBChannel(TVXChannel ch) {
  // The name becomes a sample position and the int32_t overload does the work: vxcRed gives 2, so
  // GetRGBChannel(2) follows. The early return needs no DoFinishWork because nothing has been
  // prepared yet.
  const int32_t position = channelPosition(ch);
  if (position < 0) return nullptr;
  return GetRGBChannel(position);
}

// Here ch is already a sample position and goes to the core as given. A refused image returns
// nullptr without DoFinishWork; after a successful PrepareBitmap, DoFinishWork has to wait until
// the core is done with fWorkingBitmap.
std::unique_ptr<TVXBitmap> TVarnexaProc::GetRGBChannel(int32_t ch) {
  if (!PrepareBitmap(detail::rgb24Formats(), true)) return nullptr;
  std::unique_ptr<TVXBitmap> result = VXGetRGBChannel(fWorkingBitmap, ch, this, OnProgress);
  DoFinishWork();
  return result;
}

std::unique_ptr<TVXBitmap> TVarnexaProc::GetHSVChannel(int32_t ch) {
  if (!PrepareBitmap(detail::rgb24Formats(), true)) return nullptr;
  std::unique_ptr<TVXBitmap> result = VXGetHSVChannel(fWorkingBitmap, ch, this, OnProgress);
  DoFinishWork();
  return result;
}

// The results go into the caller's three bitmaps, not into new ones. When PrepareBitmap refuses
// the image the core is not reached and the three stay as they were.
void TVarnexaProc::GetRGBChannelAll(TVXBitmap* BitmapR, TVXBitmap* BitmapG, TVXBitmap* BitmapB) {
  if (!PrepareBitmap(detail::rgb24Formats(), true)) return;
  VXGetRGBChannelAll(fWorkingBitmap, BitmapR, BitmapG, BitmapB, this, OnProgress);
  DoFinishWork();
}

void TVarnexaProc::GetHSVChannelAll(TVXBitmap* BitmapH, TVXBitmap* BitmapS, TVXBitmap* BitmapV) {
  if (!PrepareBitmap(detail::rgb24Formats(), true)) return;
  VXGetHSVChannelAll(fWorkingBitmap, BitmapH, BitmapS, BitmapV, this, OnProgress);
  DoFinishWork();
}

// ---- recombination, shift and order -------------------------------------------------

void TVarnexaProc::SetFromRGBChannels(TVXBitmap* BitmapR, TVXBitmap* BitmapG, TVXBitmap* BitmapB) {
  // Refused channel images leave no undo step behind.
  detail::checkRGBChannels(BitmapR, BitmapG, BitmapB);
  if (!beginWholeImage(anyFormat(), VXGetMsgWord(VXMSG_AdjustRGB), kOpSetFromRGBChannels)) return;
  VXSetFromRGBChannels(fWorkingBitmap, BitmapR, BitmapG, BitmapB, this, OnProgress);
  // The format is read after the core has run, so the check gets the format the recombined image
  // has now, not the one it started with.
  CheckLegacyBitmap(fWorkingBitmap->PixelFormat());
  endWholeImage();
}

// The channel is resolved before the region protocol starts, so a value outside the enumeration
// records no undo step. The core takes no rectangle: it works on the bitmap the protocol hands to
// the lambda.
void TVarnexaProc::ShiftChannel(int32_t offsetX, int32_t offsetY, TVXChannel channel, int32_t fillValue) {
  const int32_t position = channelPosition(channel);
  if (position < 0) return;
  detail::runRegionOperation(*this, rgb24Or48(), VXMsg_SHIFTCHANNEL, kOpShiftChannel,
                             [&](TVXBitmap& Bitmap, int32_t, int32_t, int32_t, int32_t) {
                               VXShiftChannel(&Bitmap, offsetX, offsetY, position, fillValue, OnProgress, this);
                             });
}

void TVarnexaProc::DisposeChannels(const std::string& newDispo) {
  detail::runRegionOperation(
      *this, rgb24Or48(), VXMsg_ReorderColorChannels, kOpDisposeChannels,
      [&](TVXBitmap& Bitmap, int32_t, int32_t, int32_t, int32_t) {
        VXDisposeChannels(&Bitmap, newDispo, this, OnProgress);
      });
}

// ---- colour ranges and red eyes -----------------------------------------------------

void TVarnexaProc::CastColorRange(const TRGB& BeginColor, const TRGB& EndColor, const TRGB& CastColor) {
  detail::runRegionOperation(*this, detail::rgb24Formats(), VXMsg_CASTCOLORRANGE, kOpCastColorRange,
                             [&](TVXBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                               VXCastColorRange(&Bitmap, x1, y1, x2, y2, BeginColor, EndColor, CastColor, OnProgress,
                                                this);
                             });
}

void TVarnexaProc::CastColorRange(TColor BeginColor, TColor EndColor, TColor CastColor) {
  // Converting here and calling the TRGB overload keeps one path, so both forms record the same
  // single undo step.
  CastColorRange(VXColorToRGB(BeginColor), VXColorToRGB(EndColor), VXColorToRGB(CastColor));
}

int64_t TVarnexaProc::MatchHSVRange(int32_t HueBegin, int32_t HueEnd, int32_t SatBegin, int32_t SatEnd,
                                    int32_t ValBegin, int32_t ValEnd, bool ColorizeMatched, const TRGB& MatchColor,
                                    bool ColorizeNonMatched, const TRGB& NonMatchColor) {
  // Stays 0 when the protocol refuses the image and the lambda does not run. The lambda captures
  // it by reference, so the core's count is in place once runRegionOperation returns.
  int64_t matched = 0;
  detail::runRegionOperation(*this, detail::rgb24Formats(), VXMsg_MATCHHSVRANGE, kOpMatchHSVRange,
                             [&](TVXBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                               matched = VXMatchHSVRange(&Bitmap, HueBegin, HueEnd, SatBegin, SatEnd, ValBegin,
                                                         ValEnd, ColorizeMatched, MatchColor, ColorizeNonMatched,
                                                         NonMatchColor, x1, y1, x2, y2, OnProgress, this);
                             });
  return matched;
}

void TVarnexaProc::RemoveRedEyes() {
  detail::runRegionOperation(*this, detail::rgb24Formats(), VXMsg_RemoveRedEyes, kOpRemoveRedEyes,
                             [&](TVXBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                               VXRemoveRedEyes(&Bitmap, x1, y1, x2, y2, OnProgress, this);
                             });
}

}  // namespace varnexa
