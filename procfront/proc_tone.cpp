// TVarnexaProc's tone mappings and colour conversions: the operation
// protocol around one core each (processing/tone_mapping.h, and the negative
// of procfront/negative.h).

#include "bitmap/bitmap.h"
#include "foundation/word_ids.h"
#include "processing/tone_mapping.h"
#include "procfront/negative.h"
#include "procfront/proc_component.h"
#include "procfront/region_operation_p.h"

namespace varnexa {

namespace {

// Operation codes recorded in the undo steps.
constexpr int32_t kOpColorize = 22;
constexpr int32_t kOpConvertToGray = 34;
constexpr int32_t kOpConvertToSepia = 36;
constexpr int32_t kOpGammaCorrect = 51;
constexpr int32_t kOpMapGrayToColor = 60;
constexpr int32_t kOpNegative = 68;

}  // namespace

void TVarnexaProc::GammaCorrect(double Gamma, TVXChannels Channel) {
  // Built on the first call and shared by later ones. It admits 8-bit and 16-bit samples, so the
  // core has to be chosen per bitmap below.
  static const TVXPixelFormatSet formats{vx24RGB, vx48RGB, vx32RGB};
  detail::runRegionOperation(*this, formats, VXMSG_GAMMACORRECTION, kOpGammaCorrect,
                             [&](TVXBitmap& b, int32_t, int32_t, int32_t, int32_t) {
                               // The format is read from the bitmap the protocol hands over:
                               // vx48RGB has 16-bit samples, while the other two admitted formats
                               // have 8-bit ones. The rectangle goes unnamed because neither gamma
                               // core takes one.
                               if (b.PixelFormat() == vx48RGB)
                                 VXGammaCorrect16(&b, Channel, this, Gamma, OnProgress);
                               else
                                 VXGammaCorrect8(&b, Channel, this, Gamma, OnProgress);
                             });
}

void TVarnexaProc::Negative() {
  // Left empty on purpose: the protocol reads an empty set as no restriction on the format.
  static const TVXPixelFormatSet everyFormat;
  detail::runRegionOperation(*this, everyFormat, VXMsg_Negative, kOpNegative,
                             [&](TVXBitmap& b, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                               // The corners go on unchanged, with x2 and y2 exclusive: x1 = 10
                               // and x2 = 20 cover the ten columns 10 to 19.
                               VXNegative(&b, x1, y1, x2, y2, OnProgress, this);
                             });
}

void TVarnexaProc::ConvertToGray() {
  // If the preparation refuses the image, the core is not called and the method returns quietly,
  // since the bool result is dropped here.
  detail::runRegionOperation(*this, detail::rgb24Formats(), VXMsg_ConvertToGray, kOpConvertToGray,
                             [&](TVXBitmap& b, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                               VXConvertToGray(&b, x1, y1, x2, y2, OnProgress, this);
                             });
}

void TVarnexaProc::ConvertToSepia(int32_t Depth) {
  detail::runRegionOperation(*this, detail::rgb24Formats(), VXMsg_CONVERTTOSEPIA, kOpConvertToSepia,
                             [&](TVXBitmap& b, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                               // Depth is captured by reference, which holds because the protocol
                               // runs the core before it returns.
                               VXConvertToSepia(&b, x1, y1, x2, y2, Depth, OnProgress, this);
                             });
}

void TVarnexaProc::Colorize(int32_t hue, int32_t saturation, double luminosity) {
  // Palette images are admitted here beside 24-bit ones, unlike in the gray and sepia conversions.
  static const TVXPixelFormatSet formats{vx8p, vx24RGB};
  detail::runRegionOperation(*this, formats, VXMsg_COLORIZE, kOpColorize,
                             [&](TVXBitmap& b, int32_t, int32_t, int32_t, int32_t) {
                               VXColorize(&b, hue, saturation, luminosity, OnProgress, this);
                             });
}

// The span only views the caller's colours, so that array must stay alive until the call returns.
void TVarnexaProc::MapGrayToColor(std::span<const TRGB> map) {
  detail::runRegionOperation(*this, detail::rgb24Formats(), VXMsg_MAPGRAYTOCOLOR, kOpMapGrayToColor,
                             [&](TVXBitmap& b, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                               VXMapGrayToColor(&b, map, x1, y1, x2, y2, OnProgress, this);
                             });
}

}  // namespace varnexa
