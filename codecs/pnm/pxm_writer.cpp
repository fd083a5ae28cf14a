// Writing portable bitmaps, graymaps and pixmaps (P4, P5, P6).

#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "coders/bitrows/bit_rows.h"
#include "codecs/pnm/pnm_codec.h"
#include "codecs/pnm/pnm_p.h"
#include "foundation/stream_records.h"
#include "io/io_params.h"
#include "io/io_unit.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/streams.h"

namespace varnexa {

using namespace detail::pnm;

namespace {

// RGB16From24 and RGB48 give the same file layout, six bytes a pixel, and differ only in the
// bitmap row they read from.
enum class Form : uint8_t { None, Bilevel, Gray8, RGB16From24, RGB48, RGB8 };

// The first form the parameters and the pixel format ask for.
Form formOf(const TIOParams& IOParams, TVXPixelFormat Format) {
  const int32_t bits = IOParams.BitsPerSample;
  const int32_t samples = IOParams.SamplesPerPixel;
  // The order of the tests decides: a vx1g bitmap becomes P4 whatever the parameters say, and 8
  // bits with one sample gives gray even for a vx48RGB bitmap, because that test comes before the
  // vx48RGB one.
  if ((bits == 1 && samples == 1) || Format == vx1g) return Form::Bilevel;
  if (bits == 8 && samples == 1) return Form::Gray8;
  if (bits == 16 && samples == 3 && Format == vx24RGB) return Form::RGB16From24;
  if (Format == vx48RGB) return Form::RGB48;
  if (bits == 8 && samples == 3 && Format == vx24RGB) return Form::RGB8;
  return Form::None;
}

// "\n# line\n" for every comment line. A line break inside a line would end
// the comment early and put its rest into the header, so it is written as a
// blank.
std::string commentText(const TStrings* Comments) {
  // The leading line feed ends the magic's line and the closing one lets the width start a fresh
  // line. Comments "a" and "b" in a P4 file give "P4 ", "# a", an empty line, "# b" and then the
  // size.
  std::string text;
  if (Comments == nullptr) return text;
  for (int32_t i = 0; i < Comments->Count(); ++i) {
    std::string line = Comments->Strings(i);
    for (char& c : line)
      if (c == '\n' || c == '\r') c = ' ';
    text += "\n# " + line + "\n";
  }
  return text;
}

inline void putBigEndian(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v & 0xFF);
}

// One file row from the bitmap row Line.
void encodeRow(Form Kind, uint8_t* Line, int32_t Width, TIOParams& IOParams, std::vector<uint8_t>& Out) {
  // Out must already have the size of one file row; the bilevel case takes its byte count from it,
  // so the unused bits of the last byte are inverted too.
  const auto width = static_cast<size_t>(Width);
  switch (Kind) {
    case Form::Bilevel:
      // vx1g keeps 1 for white, the file 1 for black.
      for (size_t i = 0; i < Out.size(); ++i) Out[i] = static_cast<uint8_t>(~Line[i]);
      break;
    case Form::Gray8:
      // Expects blue, green, red bytes, which is why the caller first brings a gray image to
      // vx24RGB.
      VXDefaultConvertColor(Line, vxcmsBGR, Out.data(), vxcmsGray8, Width, &IOParams);
      break;
    case Form::RGB16From24:
      // Multiplying by 257 repeats the byte in both halves, so 255 becomes 65535 and 128 becomes
      // 32896 (0x8080). The index 2 - c turns blue, green, red into the file's red, green, blue.
      for (size_t x = 0; x < width; ++x)
        for (size_t c = 0; c < 3; ++c)
          putBigEndian(&Out[(x * 3 + c) * 2], static_cast<uint16_t>(Line[x * 3 + 2 - c] * 257));
      break;
    case Form::RGB48: {
      // Samples are already in red, green, blue order, so only the byte order of each word is
      // settled here.
      const auto* samples = reinterpret_cast<const uint16_t*>(Line);
      for (size_t i = 0; i < width * 3; ++i) putBigEndian(&Out[i * 2], samples[i]);
      break;
    }
    case Form::RGB8:
      VXCopySwapRB(Out.data(), Line, Width);
      break;
    case Form::None: break;
  }
}

}  // namespace

void VXWritePXMStream(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress) {
  if (Stream == nullptr || Bitmap == nullptr || Bitmap->Width() < 1 || Bitmap->Height() < 1)
    return abortWith(Progress, "PNM: there is no stream or image to write");
  const Form kind = formOf(IOParams, Bitmap->PixelFormat());
  // A form the writer has no rule for is a failure, not an empty success.
  if (kind == Form::None)
    return abortWith(Progress, "PNM: no form is written for pixel format " +
                                   std::to_string(static_cast<int>(Bitmap->PixelFormat())));
  // Owns the converted image, if there is one, until the last row is written; Bitmap itself is not
  // changed.
  std::unique_ptr<TVXBitmap> copy;
  TVXBitmap* image = Bitmap;
  // Only these two forms may need a conversion. The RGB forms were chosen by the bitmap's own
  // pixel format, so their rows already fit encodeRow.
  if (kind == Form::Bilevel) image = inPixelFormat(Bitmap, vx1g, copy);
  if (kind == Form::Gray8) image = inPixelFormat(Bitmap, vx24RGB, copy);
  if (image == nullptr) return abortWith(Progress, "PNM: no converted copy of the image could be made");

  const int32_t width = image->Width();
  const int32_t height = image->Height();
  // The blank after the magic separates it from the width when there are no comments. An 8-bit
  // colour image of 640 x 480 without comments starts "P6 640 480 255" and one line feed, after
  // which the raster follows at once.
  const char* magic = kind == Form::Bilevel ? "P4 " : kind == Form::Gray8 ? "P5 " : "P6 ";
  const char* maxField = kind == Form::Bilevel ? "" : kind == Form::Gray8 || kind == Form::RGB8 ? " 255" : " 65535";
  const std::string header =
      magic + commentText(IOParams.PXM_Comments()) + IntToStr(width) + " " + IntToStr(height) + maxField + "\n";
  constexpr std::string_view kShortWrite = "PNM: the stream took fewer bytes than written";
  // A failed header write leaves written false, so the row loop below does not start.
  bool written =
      detail::writeOrAbort(Stream, Progress, header.data(), static_cast<int64_t>(header.size()), kShortWrite);

  // Width 10 takes 2 bytes as bilevel, 10 as gray, 30 as 8-bit colour and 60 in the two 16-bit
  // forms, which share the default branch.
  int64_t rowBytes = 0;
  switch (kind) {
    case Form::Bilevel: rowBytes = (static_cast<int64_t>(width) + 7) / 8; break;
    case Form::Gray8: rowBytes = width; break;
    case Form::RGB8: rowBytes = static_cast<int64_t>(width) * 3; break;
    default: rowBytes = static_cast<int64_t>(width) * 6; break;
  }
  std::vector<uint8_t> out(static_cast<size_t>(rowBytes));
  ProgressSteps progress(Progress, height);
  // Stops after a short write or when the caller aborts; rows already written stay in the stream.
  for (int32_t y = 0; y < height && written && !isAborting(Progress); ++y) {
    auto* line = static_cast<uint8_t*>(image->ScanLine(y));
    if (line == nullptr)
      return abortWith(Progress, "PNM: row " + std::to_string(y) + " of the image could not be read");
    encodeRow(kind, line, width, IOParams, out);
    written = detail::writeOrAbort(Stream, Progress, out.data(), rowBytes, kShortWrite);
    progress.advance();
  }
}

}  // namespace varnexa
