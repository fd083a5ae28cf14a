// Reading portable bitmaps, graymaps and pixmaps (P1 to P6).

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "coders/bitrows/bit_rows.h"
#include "codecs/pnm/pnm_codec.h"
#include "codecs/pnm/pnm_p.h"
#include "foundation/image_limits.h"
#include "foundation/string_routines.h"
#include "foundation/vxsettings.h"
#include "io/io_params.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/streams.h"

namespace varnexa {

using namespace detail::pnm;

namespace {

struct Header {
  char Form = 0;  // '1' to '6'; 0 for any other magic
  int32_t Width = -1;
  int32_t Height = -1;
  int32_t MaxVal = -1;
};

// Magic, width, height and (except for P1 and P4) the maximum; the comments
// met on the way go to Comments.
Header readHeader(StreamBytes& In, TStrings* Comments) {
  Header header;
  bool bilevel = false;
  int32_t field = 0;
  while (field < (bilevel ? 3 : 4) && !In.atEnd()) {
    const std::string token = readToken(In);
    if (token.empty()) break;
    if (token[0] == '#') {
      if (Comments != nullptr) Comments->Add(token.substr(1));
      continue;
    }
    switch (field++) {
      case 0:
        if (token.size() == 2 && token[0] == 'P' && token[1] >= '1' && token[1] <= '6') header.Form = token[1];
        bilevel = header.Form == '1' || header.Form == '4';
        break;
      case 1: header.Width = VXStrToIntDefAnsi(token, -1); break;
      case 2: header.Height = VXStrToIntDefAnsi(token, -1); break;
      default: header.MaxVal = VXStrToIntDefAnsi(token, -1); break;
    }
  }
  if (bilevel) header.MaxVal = 1;
  return header;
}

// v of 0..MaxVal stretched to 0..Top, truncated; values past the maximum
// (which a file may hold) give Top.
inline uint32_t scaled(int64_t v, int64_t MaxVal, uint32_t Top) {
  if (v <= 0) return 0;
  if (v >= MaxVal) return Top;
  return static_cast<uint32_t>(v * Top / MaxVal);
}

// Every byte value of an 8-bit sample of a file with MaxVal (1..255).
std::array<uint8_t, 256> byteTable(int32_t MaxVal) {
  std::array<uint8_t, 256> table{};
  for (uint32_t v = 0; v < 256; ++v) table[v] = static_cast<uint8_t>(scaled(v, MaxVal, 255));
  return table;
}

inline uint16_t bigEndianWord(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

inline void storeWord(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

// Decoding of the raster, one class of form each. Every routine returns
// false when the data ends early or a row cannot be had, and stops quietly
// when the caller aborts through the progress record.
class RasterReader {
public:
  RasterReader(StreamBytes& In, TVXBitmap& Bitmap, TProgressRec& Progress, const Header& Head)
      : fIn(In), fBitmap(Bitmap), fProgress(Progress, Head.Height), fWidth(Head.Width), fHeight(Head.Height),
        fMaxVal(Head.MaxVal) {}

  bool plainBits();
  bool plainSamples(int32_t Samples);
  bool rawBits();
  bool rawGray8();
  bool rawGray16(bool Native);
  bool rawRGB8();
  bool rawRGB16(bool Native);

private:
  uint8_t* row(int32_t y) { return static_cast<uint8_t*>(fBitmap.ScanLine(y)); }
  bool readRow(void* Buffer, int64_t Count) { return fIn.read(Buffer, Count) == Count; }
  // After a row: progress, and whether the caller wants to go on.
  bool rowDone() {
    fProgress.advance();
    return !fProgress.aborting();
  }

  StreamBytes& fIn;
  TVXBitmap& fBitmap;
  ProgressSteps fProgress;
  int32_t fWidth;
  int32_t fHeight;
  int32_t fMaxVal;
};

// P1: "0" is white, "1" black, any other byte is skipped.
bool RasterReader::plainBits() {
  for (int32_t y = 0; y < fHeight; ++y) {
    uint8_t* line = row(y);
    if (line == nullptr) return false;
    std::memset(line, 0, (static_cast<size_t>(fWidth) + 7) / 8);
    for (int32_t x = 0; x < fWidth;) {
      const int c = fIn.next();
      if (c < 0) return false;
      if (c != '0' && c != '1') continue;
      if (c == '0') line[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
      ++x;
    }
    if (!rowDone()) return true;
  }
  return true;
}

// P2 (one sample a pixel) and P3 (red, green, blue): a decimal token a
// sample; a token that is no number (a comment among the samples) reads 0.
bool RasterReader::plainSamples(int32_t Samples) {
  for (int32_t y = 0; y < fHeight; ++y) {
    uint8_t* line = row(y);
    if (line == nullptr) return false;
    for (int32_t x = 0; x < fWidth; ++x) {
      std::array<uint8_t, 3> rgb{};
      for (int32_t s = 0; s < Samples; ++s) {
        const std::string token = readToken(fIn);
        if (token.empty()) return false;
        rgb[static_cast<size_t>(s)] = static_cast<uint8_t>(scaled(VXStrToIntDefAnsi(token, 0), fMaxVal, 255));
      }
      uint8_t* pixel = line + static_cast<size_t>(x) * 3;
      if (Samples == 1) {
        pixel[0] = pixel[1] = pixel[2] = rgb[0];
      } else {
        pixel[0] = rgb[2];
        pixel[1] = rgb[1];
        pixel[2] = rgb[0];
      }
    }
    if (!rowDone()) return true;
  }
  return true;
}

// P4: rows of whole bytes with 1 for black; vx1g keeps 1 for white.
bool RasterReader::rawBits() {
  const int64_t rowBytes = (static_cast<int64_t>(fWidth) + 7) / 8;
  for (int32_t y = 0; y < fHeight; ++y) {
    uint8_t* line = row(y);
    if (line == nullptr || !readRow(line, rowBytes)) return false;
    for (int64_t i = 0; i < rowBytes; ++i) line[i] = static_cast<uint8_t>(~line[i]);
    if (!rowDone()) return true;
  }
  return true;
}

bool RasterReader::rawGray8() {
  const std::array<uint8_t, 256> table = byteTable(fMaxVal);
  std::vector<uint8_t> samples(static_cast<size_t>(fWidth));
  for (int32_t y = 0; y < fHeight; ++y) {
    uint8_t* line = row(y);
    if (line == nullptr || !readRow(samples.data(), fWidth)) return false;
    for (int32_t x = 0; x < fWidth; ++x) {
      uint8_t* pixel = line + static_cast<size_t>(x) * 3;
      pixel[0] = pixel[1] = pixel[2] = table[samples[static_cast<size_t>(x)]];
    }
    if (!rowDone()) return true;
  }
  return true;
}

// Big-endian 16-bit gray: vx16g stretched to 0..65535 (Native), else vx24RGB
// stretched to 0..255.
bool RasterReader::rawGray16(bool Native) {
  std::vector<uint8_t> samples(static_cast<size_t>(fWidth) * 2);
  for (int32_t y = 0; y < fHeight; ++y) {
    uint8_t* line = row(y);
    if (line == nullptr || !readRow(samples.data(), static_cast<int64_t>(samples.size()))) return false;
    for (int32_t x = 0; x < fWidth; ++x) {
      const uint16_t v = bigEndianWord(&samples[static_cast<size_t>(x) * 2]);
      if (Native) {
        storeWord(line + static_cast<size_t>(x) * 2, static_cast<uint16_t>(scaled(v, fMaxVal, 65535)));
      } else {
        uint8_t* pixel = line + static_cast<size_t>(x) * 3;
        pixel[0] = pixel[1] = pixel[2] = static_cast<uint8_t>(scaled(v, fMaxVal, 255));
      }
    }
    if (!rowDone()) return true;
  }
  return true;
}

// Red, green, blue bytes straight into the row, then put in blue, green, red
// order and stretched when the maximum is below 255.
bool RasterReader::rawRGB8() {
  const std::array<uint8_t, 256> table = byteTable(fMaxVal);
  const int64_t rowBytes = static_cast<int64_t>(fWidth) * 3;
  for (int32_t y = 0; y < fHeight; ++y) {
    uint8_t* line = row(y);
    if (line == nullptr || !readRow(line, rowBytes)) return false;
    VXSwapRB24(line, fWidth);
    // At maximum 255 the samples stand as they are.
    if (fMaxVal != 255)
      for (int64_t i = 0; i < rowBytes; ++i) line[i] = table[line[i]];
    if (!rowDone()) return true;
  }
  return true;
}

// Big-endian 16-bit red, green, blue: vx48RGB in the same order (Native), or
// vx24RGB. At maximum 65535 the samples are kept as they are (their high
// bytes for vx24RGB); below it they are stretched to the full range.
bool RasterReader::rawRGB16(bool Native) {
  const bool fullRange = fMaxVal == 65535;
  const size_t samplesPerRow = static_cast<size_t>(fWidth) * 3;
  std::vector<uint8_t> samples(samplesPerRow * 2);
  for (int32_t y = 0; y < fHeight; ++y) {
    uint8_t* line = row(y);
    if (line == nullptr || !readRow(samples.data(), static_cast<int64_t>(samples.size()))) return false;
    for (size_t i = 0; i < samplesPerRow; ++i) {
      const uint16_t v = bigEndianWord(&samples[i * 2]);
      if (Native) {
        storeWord(line + i * 2, fullRange ? v : static_cast<uint16_t>(scaled(v, fMaxVal, 65535)));
      } else {
        // Sample i of the pixel goes to channel 2 - i (blue, green, red).
        const size_t pixel = i / 3;
        const size_t channel = 2 - i % 3;
        line[pixel * 3 + channel] =
            static_cast<uint8_t>(fullRange ? v >> 8 : scaled(v, fMaxVal, 255));
      }
    }
    if (!rowDone()) return true;
  }
  return true;
}

// What a form reads into and what its raster claims for the size gate
// (foundation/image_limits.h), or false for a maximum outside the form's
// range.
struct Layout {
  int32_t BitsPerSample = 0;
  int32_t SamplesPerPixel = 0;
  TVXPixelFormat PixelFormat = vxnull;
  // The raster as stored: bits a pixel, and the stored bytes a byte of it
  // takes at least.
  int64_t StoredBitsPerPixel = 0;
  CodingRatio Ratio = kStoredAsIs;
  int64_t Slack = 0;
};

bool layoutOf(const Header& Head, bool Native, Layout& Out) {
  const int32_t maxVal = Head.MaxVal;
  // A plain sample takes at least one digit and one separator, but the
  // last: two bytes a sample byte, one byte short.
  constexpr CodingRatio kPlainSamples{1, 2};
  switch (Head.Form) {
    case '1':
      // A plain bit is one digit; separators are optional.
      Out = {1, 1, vx1g, 8, kStoredAsIs, 0};
      return true;
    case '2':
      if (maxVal < 1) return false;
      Out = {8, 1, vx24RGB, 8, kPlainSamples, 1};
      return true;
    case '3':
      if (maxVal < 1) return false;
      Out = {8, 3, vx24RGB, 24, kPlainSamples, 1};
      return true;
    case '4':
      Out = {1, 1, vx1g, 1, kStoredAsIs, 0};
      return true;
    case '5':
    case '6': {
      if (maxVal < 1 || maxVal > 65535) return false;
      const int32_t samples = Head.Form == '5' ? 1 : 3;
      const bool wide = maxVal > 255;
      const TVXPixelFormat format = !wide || !Native ? vx24RGB : samples == 1 ? vx16g : vx48RGB;
      Out = {wide ? 16 : 8, samples, format, int64_t{samples} * (wide ? 16 : 8), kStoredAsIs, 0};
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

void VXReadPXMStream(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress,
                     bool Preview) {
  if (Stream == nullptr) return abortWith(Progress, "PNM: there is no stream to read");
  StreamBytes in(Stream);
  TStringList* comments = IOParams.PXM_Comments();
  if (comments != nullptr) comments->Clear();
  const Header head = readHeader(in, comments);
  if (head.Width < 1 || head.Height < 1)
    return abortWith(Progress, "PNM: a " + std::to_string(head.Width) + " x " + std::to_string(head.Height) +
                                   " image has no pixels");

  IOParams.FreeColorMap();
  IOParams.Width = head.Width;
  IOParams.Height = head.Height;
  IOParams.OriginalWidth = head.Width;
  IOParams.OriginalHeight = head.Height;
  IOParams.SetDpiX(VXGetGlobalSettings()->DefaultDPIX);
  IOParams.SetDpiY(VXGetGlobalSettings()->DefaultDPIY);
  IOParams.SetImageCount(1);

  Layout layout;
  if (!layoutOf(head, IOParams.NativePixelFormat, layout))
    return abortWith(Progress, head.Form == 0 ? std::string("PNM: the magic number is not P1 to P6")
                                              : "PNM: the maximum value " + std::to_string(head.MaxVal) +
                                                    " is out of range");
  IOParams.BitsPerSample = layout.BitsPerSample;
  IOParams.SamplesPerPixel = layout.SamplesPerPixel;
  // A size the stream cannot hold the pixels of is refused before anything
  // is allocated for it.
  ImageClaim claim;
  claim.codec = "PNM";
  claim.width = head.Width;
  claim.height = head.Height;
  claim.bitsPerPixel = layout.StoredBitsPerPixel;
  claim.available = in.remaining();
  claim.ratio = layout.Ratio;
  claim.slack = layout.Slack;
  if (!checkImageClaim(Progress, claim)) return;
  if (Preview) return;
  if (Bitmap == nullptr) return abortWith(Progress, "PNM: there is no bitmap to read into");
  if (!Bitmap->Allocate(head.Width, head.Height, layout.PixelFormat))
    return abortWith(Progress, "PNM: no storage for the " + std::to_string(head.Width) + " x " +
                                   std::to_string(head.Height) + " image");

  RasterReader raster(in, *Bitmap, Progress, head);
  const bool wide = head.MaxVal > 255;
  bool complete = false;
  switch (head.Form) {
    case '1': complete = raster.plainBits(); break;
    case '2': complete = raster.plainSamples(1); break;
    case '3': complete = raster.plainSamples(3); break;
    case '4': complete = raster.rawBits(); break;
    case '5': complete = wide ? raster.rawGray16(IOParams.NativePixelFormat) : raster.rawGray8(); break;
    default: complete = wide ? raster.rawRGB16(IOParams.NativePixelFormat) : raster.rawRGB8(); break;
  }
  if (!complete) abortWith(Progress, "PNM: the raster ends before the last row");
}

}  // namespace varnexa
