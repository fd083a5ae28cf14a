#pragma once
// The platform codec framework's in-memory services on the pack's own
// bitmaps: pixel-format conversion and resampling. On this platform the
// framework's converter and scaler are the pack's own conversion
// (CopyAndConvertFormat) and resampling engines (the resampling front end
// serves the four system filters with engines of the same character); the
// bitmap wrapper presents a bitmap the way the framework's bitmap sources
// are read, in its pixel formats and row layout.

#include <cstdint>
#include <vector>

#include "foundation/definitions.h"
#include "foundation/enumerations.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"
#include "platform/rtl/types.h"

namespace varnexa {

class TVXBaseBitmap;
class TVXBitmap;

// The framework's result codes the wrapper answers with.
inline constexpr int32_t kWICSuccess = 0;
inline constexpr int32_t kWICNotImplemented = static_cast<int32_t>(0x80004001u);
inline constexpr int32_t kWICPaletteUnavailable = static_cast<int32_t>(0x88982F45u);

// The framework's pixel formats, by their published names.
enum WICPixelFormat : uint8_t {
  vxwpfNone,
  vxwpfBlackWhite,
  vxwpf8bppIndexed,
  vxwpf8bppGray,
  vxwpf16bppGray,
  vxwpf24bppBGR,
  vxwpf32bppBGRA,
  vxwpf32bppCMYK,
  vxwpf48bppRGB
};

// A bitmap (with an optional separate alpha bitmap) as a bitmap source. It
// neither owns nor copies either.
class VARNEXA_API TVXWICBitmapWrapper {
public:
  TVXWICBitmapWrapper(TVXBaseBitmap* Bitmap, TVXBaseBitmap* Alpha);

  int32_t GetSize(uint32_t& puiWidth, uint32_t& puiHeight);
  // vx24RGB with an alpha bitmap is 32bppBGRA; vxnull, vx32f, vxCIELab and
  // vx32RGB answer kWICNotImplemented.
  int32_t GetPixelFormat(WICPixelFormat& pPixelFormat);
  // The settings' default resolution, whatever the bitmap.
  int32_t GetResolution(double& pDpiX, double& pDpiY);
  // vx8p only: every palette entry as blue | green << 8 | red << 16.
  int32_t CopyPalette(std::vector<uint32_t>& Palette);
  // Rows of the rectangle (nullptr: all of the bitmap) into Buffer, row i at
  // Buffer + i x cbStride. A rectangle outside the bitmap, or a buffer
  // smaller than the rows asked for, copies nothing and answers
  // kWICNotImplemented. vxCMYK bytes are complemented (the framework's CMYK
  // is the complement of the pack's).
  int32_t CopyPixels(const TRect* prc, uint32_t cbStride, uint32_t cbBufferSize, uint8_t* pbBuffer);

private:
  TVXBaseBitmap* fBitmap;
  TVXBaseBitmap* fAlpha;
};

class VARNEXA_API TVXWICBaseFunctionality : public TObject {
public:
  // Always available: the services are the pack's own.
  bool IsAvailable() const { return true; }
};

class VARNEXA_API TVXWICFormatConverter : public TVXWICBaseFunctionality {
public:
  uint32_t PaletteType = 1;  // median cut
  uint32_t DitherType = 0;   // none

  // At least one colour: conversions to vx8p map every pixel to the
  // nearest of these colours. Empty: the quantizer learns a palette.
  void SetPalette(const std::vector<TRGB>& Palette);
  // Converts Source into Dest in DestPixelFormat (vx1g, vx8p, vx8g, vx16g,
  // vx24RGB, vxCMYK, vx48RGB; any other raises "Unsupported pixel format").
  // False, Dest untouched, when Source's format cannot be presented. With
  // CheckParametersOnly the answer alone. Dest gets no alpha channel.
  bool Convert(TVXBitmap* Source, TVXBitmap* Dest, TVXPixelFormat DestPixelFormat, bool CheckParametersOnly,
               const TVXProgressEvent& OnProgressFunction, TObject* OnProgressSender);

private:
  std::vector<TRGB> fPalette;
};

class VARNEXA_API TVXWICBitmapScaler : public TVXWICBaseFunctionality {
public:
  // Resamples Source to Width x Height into Dest (in Source's pixel format),
  // and SourceAlpha into DestAlpha when both are given. Mode: 0 nearest
  // neighbour, 1 linear, 2 cubic, 3 Fant. False, Dest untouched, for a size
  // below 1 or a source format that cannot be presented.
  bool Resample(TVXBitmap* Source, TVXBitmap* SourceAlpha, TVXBitmap* Dest, TVXBitmap* DestAlpha, int32_t Width,
                int32_t Height, uint32_t Mode, const TVXProgressEvent& OnProgressFunction,
                TObject* OnProgressSender);
};

// Resamples Source to Dest's current size with one of the four system
// filters (any other filter: nearest neighbour).
VARNEXA_API void VXWICResample(TVXBitmap* Source, TVXBitmap* Dest, TVXBitmap* SourceAlpha, TResampleFilter Filter,
                   const TVXProgressEvent& OnProgressFunction, TObject* OnProgressSender);

}  // namespace varnexa
