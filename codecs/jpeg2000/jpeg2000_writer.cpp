/*
 * Encodes a bitmap as JPEG 2000 through OpenJPEG. The exported function checks the engine and its
 * arguments, then writeImage spreads the pixels over one integer plane per component, picks the
 * coding parameters and runs the encoder into a memory sink. The target stream is written to once,
 * after the whole encoding has succeeded, so an encoder failure leaves nothing in it. Most
 * failures are reported through the progress record, while an unsuitable engine setting throws.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bitmap/access_scope.h"
#include "bitmap/bitmap.h"
#include "codecs/jpeg2000/jpeg2000_codec.h"
#include "codecs/jpeg2000/jpeg2000_p.h"
#include "foundation/gray_level.h"
#include "foundation/pixel_records.h"
#include "io/io_params.h"

namespace varnexa {

namespace {

using namespace detail::j2k;

// Resolution levels the encoder makes at most.
constexpr int32_t kMostLevels = 6;

// Full-range BT.601 RGB to YCbCr of 8-bit samples.
void rgbToYcc(const TRGB& c, int32_t& y, int32_t& cb, int32_t& cr) {
  // Rounding can pass the top of the range: pure blue gives cb = 128 + 127.5 = 255.5, which rounds
  // to 256 and is cut to 255.
  const auto clip = [](double v) { return static_cast<int32_t>(std::clamp(std::lround(v), 0L, 255L)); };
  y = clip(0.299 * c.r + 0.587 * c.g + 0.114 * c.b);
  cb = clip(128 - 0.168736 * c.r - 0.331264 * c.g + 0.5 * c.b);
  cr = clip(128 + 0.5 * c.r - 0.418688 * c.g - 0.081312 * c.b);
}

// The most levels a component of that size allows: the smallest level must
// keep at least one sample in each direction.
int32_t levelsFor(int64_t Width, int64_t Height) {
  // Counts resolutions, not halvings, so 1 means the full size alone. For 5 x 100 the smaller side
  // allows 2 and 4 but not 8, which gives 3 levels.
  int32_t levels = 1;
  while (levels < kMostLevels && (int64_t{1} << levels) <= std::min(Width, Height)) ++levels;
  return levels;
}

void writeImage(TStream& Stream, TVXBitmap& Bitmap, TIOParams& IOParams, int32_t Format, TProgressRec& Progress) {
  const TVXPixelFormat pf = Bitmap.PixelFormat();
  if (pf != vx1g && pf != vx8g && pf != vx16g && pf != vx24RGB && pf != vx48RGB)
    return fail(Progress, "pixel format " + std::to_string(static_cast<int32_t>(pf)) +
                              " is not written (grey, bilevel and RGB are)");
  const int64_t width = Bitmap.Width();
  const int64_t height = Bitmap.Height();
  const bool colourSource = pf == vx24RGB || pf == vx48RGB;
  // A colour bitmap turns grey on request, while a grey or bilevel one ignores the colour space
  // setting. YCbCr is made from 8-bit colour only, so a 48-bit bitmap asking for it is written as
  // RGB.
  const bool grey = !colourSource || IOParams.J2000_ColorSpace == ioJ2000_GRAYLEV;
  const bool ycc = !grey && IOParams.J2000_ColorSpace == ioJ2000_YCbCr && pf == vx24RGB;
  const int32_t precision = pf == vx1g ? 1 : (pf == vx16g || pf == vx48RGB) ? 16 : 8;
  TVXBitmap* alphaChannel = Bitmap.HasAlphaChannel() ? Bitmap.AlphaChannel() : nullptr;
  // An alpha channel that is Full or differs in size from the bitmap is left out, and the image is
  // still written.
  const bool withAlpha = alphaChannel != nullptr && !alphaChannel->Full() && alphaChannel->Width() == width &&
                         alphaChannel->Height() == height;
  const int32_t colour = grey ? 1 : 3;
  const int32_t comps = colour + (withAlpha ? 1 : 0);

  const int32_t stepH = ycc ? std::clamp(IOParams.J2000_SubSamplingH, 1, 4) : 1;
  const int32_t stepV = ycc ? std::clamp(IOParams.J2000_SubSamplingV, 1, 4) : 1;
  opj_image_cmptparm_t parms[4] = {};
  int32_t levels = kMostLevels;
  for (int32_t c = 0; c < comps; ++c) {
    const bool chroma = ycc && (c == 1 || c == 2);
    auto& p = parms[c];
    p.dx = chroma ? static_cast<OPJ_UINT32>(stepH) : 1;
    p.dy = chroma ? static_cast<OPJ_UINT32>(stepV) : 1;
    // Rounds up so that the last column has a place: width 5 with a step of 2 keeps columns 0, 2
    // and 4, three samples.
    p.w = static_cast<OPJ_UINT32>((width + p.dx - 1) / p.dx);
    p.h = static_cast<OPJ_UINT32>((height + p.dy - 1) / p.dy);
    // Index colour is the alpha plane, reached only when there is one. It has 8 bits even beside
    // 16-bit colour.
    p.prec = c == colour ? 8 : static_cast<OPJ_UINT32>(precision);
    p.sgnd = 0;
    // One level count serves every component, so the smallest plane, usually subsampled chroma,
    // sets the limit.
    levels = std::min(levels, levelsFor(p.w, p.h));
  }
  const ImagePtr image(opj_image_create(static_cast<OPJ_UINT32>(comps), parms,
                                        grey ? OPJ_CLRSPC_GRAY : ycc ? OPJ_CLRSPC_SYCC : OPJ_CLRSPC_SRGB));
  if (!image) return fail(Progress, "the library could not make an image of " + std::to_string(width) + " x " +
                                        std::to_string(height));
  // opj_image_create takes the component sizes from parms but not the image area, which the
  // encoder needs to lay out its tiles.
  image->x0 = 0;
  image->y0 = 0;
  image->x1 = static_cast<OPJ_UINT32>(width);
  image->y1 = static_cast<OPJ_UINT32>(height);
  if (withAlpha) image->comps[colour].alpha = 1;

  const GrayWeights weights = GrayWeights::Current();
  ProgressSteps progress(Progress, height);
  {
    AccessScope access(Bitmap, TVXDataAccess{vxdRead});
    for (int64_t y = 0; y < height; ++y) {
      const void* row = Bitmap.ScanLine(static_cast<int32_t>(y));
      if (row == nullptr) return fail(Progress, "row " + std::to_string(y) + " of the bitmap could not be had");
      // Stores a sample only where both coordinates are multiples of the component's steps, so
      // chroma is picked and not averaged. With a step of 2, x = 4 lands in column 2 and x = 5 is
      // dropped.
      const auto put = [&](int32_t c, int64_t x, int32_t v) {
        const opj_image_comp_t& comp = image->comps[c];
        if (y % comp.dy != 0 || x % comp.dx != 0) return;
        comp.data[(y / comp.dy) * static_cast<int64_t>(comp.w) + x / comp.dx] = v;
      };
      for (int64_t x = 0; x < width; ++x) {
        switch (pf) {
          case vx1g:
            // The leftmost pixel is the highest bit: x = 10 reads byte 1 and shifts it right by 5.
            put(0, x, (static_cast<const uint8_t*>(row)[x >> 3] >> (7 - (x & 7))) & 1);
            break;
          case vx8g:
            put(0, x, static_cast<const uint8_t*>(row)[x]);
            break;
          case vx16g:
            put(0, x, static_cast<const uint16_t*>(row)[x]);
            break;
          case vx24RGB: {
            const TRGB& c = static_cast<const TRGB*>(row)[x];
            if (grey) {
              put(0, x, weights.Byte(c));
            } else if (ycc) {
              int32_t l = 0, cb = 0, cr = 0;
              rgbToYcc(c, l, cb, cr);
              put(0, x, l);
              put(1, x, cb);
              put(2, x, cr);
            } else {
              put(0, x, c.r);
              put(1, x, c.g);
              put(2, x, c.b);
            }
            break;
          }
          default: {
            const TRGB48& c = static_cast<const TRGB48*>(row)[x];
            if (grey) {
              // The weights count in hundredths. With 30, 59 and 11, the colour 1000, 2000, 3000
              // gives 181000 / 100 = 1810. The clamp below holds weights that add up to more than
              // 100 inside 16 bits.
              const int64_t level =
                  (int64_t{c.r} * weights.red + int64_t{c.g} * weights.green + int64_t{c.b} * weights.blue) / 100;
              put(0, x, static_cast<int32_t>(std::clamp<int64_t>(level, 0, 65535)));
            } else {
              put(0, x, c.r);
              put(1, x, c.g);
              put(2, x, c.b);
            }
          }
        }
      }
      progress.reached(y + 1);
    }
  }
  if (withAlpha) {
    AccessScope access(*alphaChannel, TVXDataAccess{vxdRead});
    for (int64_t y = 0; y < height; ++y) {
      const auto* a = static_cast<const uint8_t*>(alphaChannel->ScanLine(static_cast<int32_t>(y)));
      if (a == nullptr) return fail(Progress, "row " + std::to_string(y) + " of the alpha channel could not be had");
      // The alpha plane has steps of 1, so its rows are exactly width samples long; the copy
      // widens each byte to the library's integer sample.
      std::copy(a, a + width, image->comps[colour].data + y * width);
    }
  }

  opj_cparameters_t parameters;
  opj_set_default_encoder_parameters(&parameters);
  parameters.tcp_numlayers = 1;
  parameters.cp_disto_alloc = 1;
  // A quality below 100 asks for a layer of that peak signal-to-noise
  // ratio in decibels, the encoder choosing the size; the encoder takes
  // either a quality or a rate, and a quality asked for wins. At 100 (the
  // default) the rate decides: 1 or more keeps every bit, a smaller one is
  // the share of the uncompressed size the code stream may take. A bilevel
  // image is always coded without loss: the irreversible transform's
  // rounding of one-bit samples flips pixels along every edge, and the
  // lossless code of a bilevel image is small anyway.
  const double quality = IOParams.J2000_Quality;
  const double rate = IOParams.J2000_Rate;
  if (pf == vx1g) {
    parameters.tcp_rates[0] = 0;
  } else if (quality > 0 && quality < 100) {
    // Allocation by rate is switched off here because the encoder accepts one of the two methods,
    // not both.
    parameters.cp_disto_alloc = 0;
    parameters.cp_fixed_quality = 1;
    parameters.irreversible = 1;
    parameters.tcp_distoratio[0] = static_cast<float>(quality);
  } else if (rate > 0 && rate < 1) {
    parameters.irreversible = 1;
    // The library wants a compression ratio, not a share: a rate of 0.1 becomes 10, one tenth of
    // the raw size. A ratio of 0 in the other branches sets no limit.
    parameters.tcp_rates[0] = static_cast<float>(1.0 / rate);
  } else {
    parameters.tcp_rates[0] = 0;
  }
  // The codec's own colour transform is for RGB. Grey lacks the three planes, and YCbCr is already
  // transformed and may have chroma planes of another size.
  parameters.tcp_mct = grey || ycc ? 0 : 1;
  // Resolution-first order lets a reader stop early with a smaller picture; the other order puts
  // quality layers first.
  parameters.prog_order = IOParams.J2000_ScalableBy == ioJ2000_Resolution ? OPJ_RPCL : OPJ_LRCP;
  parameters.numresolution = levels;

  const CodecPtr codec(opj_create_compress(Format == 1 ? OPJ_CODEC_J2K : OPJ_CODEC_JP2));
  // Declared before the stream that points to it, so it is destroyed after that stream.
  MemorySink sink;
  const StreamPtr stream = writeStream(sink);
  if (!codec || !stream) return fail(Progress, "the library could not make its encoder");
  Messages messages;
  installHandlers(codec.get(), messages);
  if (!opj_setup_encoder(codec.get(), &parameters, image.get()))
    return fail(Progress, "the encoder refused its set-up: " + messages.error);
  // The three calls must run in this order, and the first to fail stops the rest, so the message
  // belongs to that step.
  if (!opj_start_compress(codec.get(), image.get(), stream.get()) || !opj_encode(codec.get(), stream.get()) ||
      !opj_end_compress(codec.get(), stream.get()))
    return fail(Progress, "the image could not be encoded: " + messages.error);

  const auto size = static_cast<int64_t>(sink.bytes.size());
  if (Stream.Write(sink.bytes.data(), size) != size) return fail(Progress, "the stream took only part of the image");
}

}  // namespace

// The engine check comes first and throws, even when the stream or bitmap is missing; those two
// are reported through Progress.
void VXWriteJ2000Stream(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, int32_t Format,
                        TProgressRec& Progress) {
  requireOwnEngine();
  if (Stream == nullptr) return fail(Progress, "there is no stream to write to");
  if (Bitmap == nullptr || Bitmap->IsEmpty()) return fail(Progress, "there is no image to write");
  writeImage(*Stream, *Bitmap, IOParams, Format, Progress);
}

}  // namespace varnexa
