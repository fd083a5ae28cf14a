// Reading one PCX image.

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <span>
#include <string>
#include <vector>

#include "bitmap/access_scope.h"
#include "bitmap/bitmap.h"
#include "codecs/pcx/pcx_codec.h"
#include "codecs/pcx/pcx_format_p.h"
#include "foundation/image_limits.h"
#include "foundation/vxsettings.h"
#include "io/io_params.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

using pcx::AbortScope;
using pcx::Header;

// The pixel layouts the reader turns into rows; any other combination of
// bits and planes is decoded but leaves its rows as allocated.
enum class Layout : uint8_t { Indexed8, Indexed4, Bilevel, Rgb24, Planar16, Other };

Layout layoutOf(const Header& H) noexcept {
  if (H.Planes == 1 && H.BitsPerPixel == 8) return Layout::Indexed8;
  if (H.Planes == 1 && H.BitsPerPixel == 4) return Layout::Indexed4;
  if (H.Planes == 1 && H.BitsPerPixel == 1) return Layout::Bilevel;
  // Three planes hold 8-bit red, green and blue lines; planes of fewer bits
  // could not fill a sample each.
  if (H.Planes == 3 && H.BitsPerPixel == 8) return Layout::Rgb24;
  if (H.Planes == 4 && H.BitsPerPixel == 1) return Layout::Planar16;
  return Layout::Other;
}

// Turns the decoded plane lines of one row (each BytesPerLine long, one after
// the other) into the bitmap row.
void storeRow(Layout Kind, const uint8_t* Lines, size_t BytesPerLine, int32_t Width,
              const std::array<TRGB, 256>& Palette256, const std::array<TRGB, 16>& Palette16, uint8_t* Row) {
  const auto width = static_cast<size_t>(Width);
  auto put = [Row](size_t x, const TRGB& c) {
    Row[x * 3] = c.b;
    Row[x * 3 + 1] = c.g;
    Row[x * 3 + 2] = c.r;
  };
  switch (Kind) {
    case Layout::Indexed8:
      for (size_t x = 0; x < width; ++x) put(x, Palette256[Lines[x]]);
      break;
    case Layout::Indexed4:
      for (size_t x = 0; x < width; ++x) {
        const uint8_t pair = Lines[x / 2];
        put(x, Palette16[(x % 2 == 0) ? pair >> 4 : pair & 0x0F]);
      }
      break;
    case Layout::Bilevel:
      std::memcpy(Row, Lines, (width + 7) / 8);
      break;
    case Layout::Rgb24: {
      const uint8_t* red = Lines;
      const uint8_t* green = Lines + BytesPerLine;
      const uint8_t* blue = Lines + 2 * BytesPerLine;
      for (size_t x = 0; x < width; ++x) {
        Row[x * 3] = blue[x];
        Row[x * 3 + 1] = green[x];
        Row[x * 3 + 2] = red[x];
      }
      break;
    }
    case Layout::Planar16:
      // Plane 0 gives bit 0 of the palette index.
      for (size_t x = 0; x < width; ++x) {
        const size_t byte = x / 8;
        const int shift = 7 - static_cast<int>(x % 8);
        uint8_t index = 0;
        for (size_t p = 0; p < 4; ++p)
          index = static_cast<uint8_t>(index | (((Lines[p * BytesPerLine + byte] >> shift) & 1) << p));
        put(x, Palette16[index]);
      }
      break;
    case Layout::Other:
      break;
  }
}

void fillParams(const Header& H, const std::array<TRGB, 256>& Palette256, TIOParams& IOParams) {
  const int32_t width = H.width();
  const int32_t height = H.height();
  IOParams.SetImageCount(1);
  // Some writers store the screen size in place of a resolution.
  if (H.HRes == 0 || H.HRes == width || H.HRes == height) {
    const TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
    IOParams.SetDpiX(settings->DefaultDPIX);
    IOParams.SetDpiY(settings->DefaultDPIY);
  } else {
    IOParams.SetDpiX(H.HRes);
    IOParams.SetDpiY(H.VRes);
  }
  IOParams.BitsPerSample = H.BitsPerPixel;
  IOParams.SamplesPerPixel = H.Planes;
  IOParams.Width = width;
  IOParams.Height = height;
  IOParams.OriginalWidth = width;
  IOParams.OriginalHeight = height;
  IOParams.PCX_Version = H.Version;
  IOParams.FreeColorMap();
  if (H.BitsPerPixel == 8) {
    // Only a single plane of 8 bits has a palette; three planes are colours.
    if (H.Planes == 1) std::copy(Palette256.begin(), Palette256.end(), IOParams.AllocColorMap(256));
  } else if (H.BitsPerPixel == 1 && H.Planes == 4) {
    std::copy(H.Palette.begin(), H.Palette.end(), IOParams.AllocColorMap(16));
    IOParams.BitsPerSample = 4;
    IOParams.SamplesPerPixel = 1;
  } else {
    // The header holds 16 entries, however many the bit count could address.
    const int32_t count = std::min(1 << H.BitsPerPixel, 16);
    std::copy_n(H.Palette.begin(), count, IOParams.AllocColorMap(count));
  }
}

void readPcx(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, int64_t Size, TProgressRec& Progress,
             bool Preview, AbortScope& Abort) {
  if (Stream == nullptr || Bitmap == nullptr) return Abort.set("PCX: there is no stream or bitmap to read with");
  if (Size < static_cast<int64_t>(pcx::kHeaderSize))
    return Abort.set("PCX: " + std::to_string(Size) + " bytes cannot hold the 128-byte header");
  const int64_t start = Stream->Position();
  // A block said to reach past the stream ends with the stream.
  const int64_t block = std::min(Size, Stream->Size() - start);
  if (block < static_cast<int64_t>(pcx::kHeaderSize))
    return Abort.set("PCX: " + std::to_string(std::max<int64_t>(block, 0)) +
                     " bytes cannot hold the 128-byte header");

  std::array<uint8_t, pcx::kHeaderSize> raw{};
  if (Stream->Read(raw.data(), pcx::kHeaderSize) != static_cast<int64_t>(pcx::kHeaderSize))
    return Abort.set("PCX: the header is cut short");
  const Header h = pcx::parseHeader(raw);
  if (h.Manufacturer != pcx::kManufacturer)
    return Abort.set("PCX: the manufacturer byte " + std::to_string(h.Manufacturer) + " is not 10");
  if (h.BitsPerPixel > 8)
    return Abort.set("PCX: " + std::to_string(h.BitsPerPixel) + " bits per pixel are not supported");
  if (h.Encoding != pcx::kEncodingRaw && h.Encoding != pcx::kEncodingRle)
    return Abort.set("PCX: encoding " + std::to_string(h.Encoding) + " is unknown");
  const int32_t width = h.width();
  const int32_t height = h.height();
  // No pixels without bits or planes; that also keeps the image's size tied
  // to the coded bytes below.
  if (width <= 0 || height <= 0)
    return Abort.set("PCX: a " + std::to_string(width) + " x " + std::to_string(height) + " image has no pixels");
  if (h.BitsPerPixel == 0 || h.Planes == 0)
    return Abort.set("PCX: " + std::to_string(h.BitsPerPixel) + " bits in " + std::to_string(h.Planes) +
                     " planes hold no pixels");
  // Each plane line must hold the row's pixels at the header's depth.
  if (h.BytesPerLine < (static_cast<int64_t>(width) * h.BitsPerPixel + 7) / 8)
    return Abort.set("PCX: lines of " + std::to_string(h.BytesPerLine) + " bytes cannot hold " +
                     std::to_string(width) + " pixels of " + std::to_string(h.BitsPerPixel) + " bits");

  std::array<TRGB, 256> palette256{};
  if (h.Planes == 1 && h.BitsPerPixel > 4) {
    // The last 768 bytes of the block, whether or not the marker precedes them.
    if (block < static_cast<int64_t>(pcx::kHeaderSize + pcx::kPalette256Size))
      return Abort.set("PCX: " + std::to_string(block) + " bytes cannot hold the header and the 256-colour palette");
    std::array<uint8_t, pcx::kPalette256Size> rgb{};
    Stream->Seek(start + block - static_cast<int64_t>(rgb.size()), soBeginning);
    if (Stream->Read(rgb.data(), static_cast<int64_t>(rgb.size())) != static_cast<int64_t>(rgb.size()))
      return Abort.set("PCX: the 256-colour palette is cut short");
    for (size_t i = 0; i < palette256.size(); ++i) palette256[i] = TRGB{rgb[i * 3 + 2], rgb[i * 3 + 1], rgb[i * 3]};
    Stream->Seek(start + static_cast<int64_t>(pcx::kHeaderSize), soBeginning);
  }

  fillParams(h, palette256, IOParams);
  if (Preview) {
    Stream->Seek(start + block, soBeginning);
    return;
  }

  const bool rle = h.Encoding == pcx::kEncodingRle;
  const auto dataSize = static_cast<size_t>(block - static_cast<int64_t>(pcx::kHeaderSize));
  const auto bytesPerLine = static_cast<size_t>(h.BytesPerLine);
  // Refuse, before allocating, an image its coded bytes could never fill.
  ImageClaim claim;
  claim.codec = "PCX";
  claim.width = width;
  claim.height = height;
  claim.bitsPerPixel = int64_t{h.BitsPerPixel} * h.Planes;
  claim.available = static_cast<int64_t>(dataSize);
  if (rle) claim.ratio = pcx::kRleRatio;
  if (!checkImageClaim(Progress, claim)) return;

  std::vector<uint8_t> data(dataSize);
  if (Stream->Read(data.data(), static_cast<int64_t>(dataSize)) != static_cast<int64_t>(dataSize))
    return Abort.set("PCX: the coded data is cut short");

  const Layout kind = layoutOf(h);
  if (!Bitmap->Allocate(width, height, kind == Layout::Bilevel ? vx1g : vx24RGB))
    return Abort.set("PCX: no storage for the " + std::to_string(width) + " x " + std::to_string(height) +
                     " image");
  AccessScope access(*Bitmap, TVXDataAccess{vxdWrite});
  ProgressSteps progress(Progress, height);
  pcx::LineDecoder decoder(data, rle);
  std::vector<uint8_t> lines(static_cast<size_t>(h.Planes) * bytesPerLine);
  for (int32_t y = 0; y < height; ++y) {
    if (Abort.isSet()) return;
    for (size_t p = 0; p < h.Planes; ++p)
      if (!decoder.decode(std::span(lines).subspan(p * bytesPerLine, bytesPerLine)))
        return Abort.set("PCX: the coded data ends in row " + std::to_string(y) + " of " + std::to_string(height));
    auto* row = static_cast<uint8_t*>(Bitmap->ScanLine(y));
    if (row == nullptr) return Abort.set("PCX: row " + std::to_string(y) + " of the bitmap could not be had");
    storeRow(kind, lines.data(), bytesPerLine, width, palette256, h.Palette, row);
    progress.reached(y + 1);
  }
  Stream->Seek(start + block, soBeginning);
}

}  // namespace

void VXReadPCXStream(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, int64_t Size, TProgressRec& Progress,
                     bool Preview) {
  AbortScope abort(Progress);
  try {
    readPcx(Stream, Bitmap, IOParams, Size, Progress, Preview, abort);
  } catch (const std::exception& e) {
    // Nothing a hostile file provokes may reach the caller.
    abort.set(std::string("PCX: ") + e.what());
  } catch (...) {
    abort.set("PCX: the image could not be read");
  }
}

}  // namespace varnexa
