/*
 * Decodes a JP2 file or a bare code stream into a bitmap through OpenJPEG. The rest of the input
 * is copied to memory, its first bytes choose the decoder, and the header is checked and reported
 * in IOParams before any pixel is decoded. A preview ends there. Otherwise the size is weighed,
 * the components are decoded, and each output pixel is fetched through one ComponentReader per
 * component, which hides differences in sign, precision and subsampling. Failures set the abort
 * flag, possibly after IOParams has been filled.
 */
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "bitmap/access_scope.h"
#include "bitmap/bitmap.h"
#include "codecs/jpeg2000/jpeg2000_codec.h"
#include "codecs/jpeg2000/jpeg2000_p.h"
#include "foundation/image_limits.h"
#include "foundation/pixel_records.h"
#include "foundation/vxsettings.h"
#include "io/codec_support.h"
#include "io/io_params.h"

namespace varnexa {

namespace {

using namespace detail::j2k;

// No output format holds more than 16 bits a sample, and the shifts in ComponentReader count on a
// precision from 1 to this limit.
constexpr int32_t kMaxPrecision = 16;

bool isJP2Signature(const std::vector<uint8_t>& b) {
  static constexpr uint8_t kSignature[] = {0, 0, 0, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
  // The length is tested first, so a shorter input is not compared past its end.
  return b.size() >= sizeof kSignature && std::equal(std::begin(kSignature), std::end(kSignature), b.begin());
}

bool isCodeStreamStart(const std::vector<uint8_t>& b) {
  return b.size() >= 4 && b[0] == 0xFF && b[1] == 0x4F && b[2] == 0xFF && b[3] == 0x51;
}

// Everything from the stream's position to its end.
std::vector<uint8_t> slurp(TStream& Stream) {
  TVXTmpStream buffer;
  const int64_t left = detail::remainingBytes(Stream);
  // With nothing left the result is empty, which fails both signature tests and ends as unknown
  // data.
  if (left > 0) buffer.CopyFrom(&Stream, left);
  const auto* data = static_cast<const uint8_t*>(buffer.Memory());
  return std::vector<uint8_t>(data, data + buffer.Size());
}

// Divides by a power of two and rounds up, as the format does for reduced sizes: 1001 at power 2
// gives (1001 + 3) >> 2 = 251. Power 0 changes nothing.
int64_t ceilDivPow2(int64_t Value, int32_t Power) { return (Value + (int64_t{1} << Power) - 1) >> Power; }

// A component's samples as unsigned values of the output depth (8 or 16
// bits), scaled from the component's precision.
class ComponentReader {
public:
  // Width and Height are the output size, not the component's, and must be above zero because at()
  // divides by them. The component is held by reference, so the decoded image has to outlive the
  // reader.
  ComponentReader(const opj_image_comp_t& Comp, int32_t OutBits, int64_t Width, int64_t Height)
      : fComp(Comp),
        fShift(Comp.sgnd != 0 ? int64_t{1} << (Comp.prec - 1) : 0),
        fMax((int64_t{1} << Comp.prec) - 1),
        fOutMax((int64_t{1} << OutBits) - 1),
        fWidth(Width),
        fHeight(Height) {}

  // The sample covering output pixel (x, y): a subsampled component spreads
  // each sample over the pixels it stands for.
  uint32_t at(int64_t x, int64_t y) const {
    // Scales the output position to the component's own grid. With 4 samples for 7 pixels, x = 1
    // gives 4 / 7 = 0, x = 2 gives 8 / 7 = 1 and x = 6 gives 24 / 7 = 3, the last sample.
    const int64_t cx = std::min<int64_t>(x * fComp.w / fWidth, fComp.w - 1);
    const int64_t cy = std::min<int64_t>(y * fComp.h / fHeight, fComp.h - 1);
    // Signed samples are moved up by half their range: at 8 bits the shift is 128, so -128 becomes
    // 0 and 127 becomes 255.
    int64_t v = static_cast<int64_t>(fComp.data[cy * static_cast<int64_t>(fComp.w) + cx]) + fShift;
    // Values outside the declared precision are cut off here, which keeps the scaled result within
    // the output depth.
    v = std::clamp<int64_t>(v, 0, fMax);
    if (fMax == fOutMax) return static_cast<uint32_t>(v);
    // Adding half the divisor rounds to the nearest value. A 4-bit 8 going to 8 bits gives (8 *
    // 255 + 7) / 15 = 136, and the full value 15 gives exactly 255.
    return static_cast<uint32_t>((v * fOutMax + fMax / 2) / fMax);
  }

private:
  const opj_image_comp_t& fComp;
  int64_t fShift;
  int64_t fMax;
  int64_t fOutMax;
  int64_t fWidth;
  int64_t fHeight;
};

// YCbCr (ITU-R BT.601, full range) to RGB, at Max as the full value.
void yccToRgb(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t Max) {
  // The chroma zero point is 128 for a Max of 255 and 32768 for 65535.
  const double half = (Max + 1) / 2.0;
  // The parameters are both input and output, so all three are read before the first is
  // overwritten. At Max 255, the input 128, 128, 255 gives red 306, cut to 255, green 37 and blue
  // 128.
  const double y = a;
  const double cb = b - half;
  const double cr = c - half;
  const auto clip = [Max](double v) { return static_cast<uint32_t>(std::clamp(std::lround(v), 0L, static_cast<long>(Max))); };
  a = clip(y + 1.402 * cr);
  b = clip(y - 0.344136 * cb - 0.714136 * cr);
  c = clip(y + 1.772 * cb);
}

// A code stream names no colour space; three components whose second and
// third are subsampled and the first is not are taken for YCbCr there.
bool isYCbCr(const opj_image_t& Image) {
  if (Image.numcomps < 3) return false;
  if (Image.color_space == OPJ_CLRSPC_SYCC) return true;
  // A colour space the file does name is believed; the guess from subsampling is only for images
  // without one.
  if (Image.color_space != OPJ_CLRSPC_UNKNOWN && Image.color_space != OPJ_CLRSPC_UNSPECIFIED) return false;
  const opj_image_comp_t* c = Image.comps;
  // Chroma steps of 2 x 2 beside a luminance step of 1 x 1 count as YCbCr. Without subsampling
  // there is no hint, and the image is taken for RGB.
  return c[0].dx == 1 && c[0].dy == 1 && (c[1].dx > 1 || c[1].dy > 1) && c[1].dx == c[2].dx && c[1].dy == c[2].dy;
}

// The resolution levels to drop: J2000_Reduce, or for -1 as many as keep
// the image at least Want wide and high.
int32_t levelsToDrop(int32_t Reduce, int64_t Width, int64_t Height, int32_t WantW, int32_t WantH, int32_t Levels) {
  // One resolution level has to remain, so six levels allow at most five to be dropped.
  const int32_t most = std::max(0, Levels - 1);
  // An explicit request is returned unchecked; readImage refuses it when too few levels exist.
  if (Reduce >= 0) return Reduce;
  if (WantW < 1 || WantH < 1) return 0;
  // For 4000 x 3000 with 1000 x 700 wanted, two levels give 1000 x 750, which is enough, while
  // three would give 500 x 375, so the result is 2.
  int32_t r = 0;
  while (r < most && ceilDivPow2(Width, r + 1) >= WantW && ceilDivPow2(Height, r + 1) >= WantH) ++r;
  return r;
}

void readImage(TStream& Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress, bool Preview) {
  const std::vector<uint8_t> bytes = slurp(Stream);
  OPJ_CODEC_FORMAT format = OPJ_CODEC_J2K;
  if (isJP2Signature(bytes))
    format = OPJ_CODEC_JP2;
  else if (!isCodeStreamStart(bytes))
    return fail(Progress, "the data is neither a JP2 file nor a code stream");
  // Weighed before the decoder exists, because the decoder sets up storage for the whole announced
  // grid.
  if (std::string why; !tileGridFits(bytes.data(), bytes.size(), why)) return fail(Progress, why);

  // Refers to bytes without copying them. Both are declared before the stream and so outlive it.
  MemorySource source{bytes.data(), bytes.size(), 0};
  const StreamPtr stream = readStream(source);
  const CodecPtr codec(opj_create_decompress(format));
  if (!stream || !codec) return fail(Progress, "the library could not make its decoder");
  Messages messages;
  installHandlers(codec.get(), messages);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  if (!opj_setup_decoder(codec.get(), &parameters)) return fail(Progress, "the decoder refused its set-up");

  opj_image_t* header = nullptr;
  const bool headerRead = opj_read_header(stream.get(), codec.get(), &header) != 0;
  // Takes ownership before the result is checked, so the returns below free the image.
  const ImagePtr image(header);
  if (!headerRead || !image) return fail(Progress, "bad header: " + messages.error);
  if (image->numcomps < 1) return fail(Progress, "the image has no component");
  for (uint32_t c = 0; c < image->numcomps; ++c) {
    const opj_image_comp_t& comp = image->comps[c];
    if (comp.prec < 1 || comp.prec > kMaxPrecision)
      return fail(Progress, "component " + std::to_string(c) + " has " + std::to_string(comp.prec) +
                                " bits per sample (1 to 16 are read)");
    if (comp.dx < 1 || comp.dy < 1) return fail(Progress, "component " + std::to_string(c) + " has no sampling step");
  }
  if (image->x1 <= image->x0 || image->y1 <= image->y0) return fail(Progress, "the image has no pixels");

  // This value stands only when the library gives no coding information; otherwise the first
  // component's number of resolutions replaces it.
  int32_t levels = 33;
  if (opj_codestream_info_v2_t* info = opj_get_cstr_info(codec.get())) {
    if (info->m_default_tile_info.tccp_info != nullptr)
      levels = static_cast<int32_t>(info->m_default_tile_info.tccp_info[0].numresolutions);
    opj_destroy_cstr_info(&info);
  }
  const int64_t fullWidth = int64_t{image->x1} - image->x0;
  const int64_t fullHeight = int64_t{image->y1} - image->y0;
  // IOParams.Width and Height still hold the size the caller wants. They are overwritten with the
  // decoded size further down, so this call must stay ahead of that.
  const int32_t reduce =
      levelsToDrop(IOParams.J2000_Reduce, fullWidth, fullHeight, IOParams.Width, IOParams.Height, levels);
  if (reduce >= levels)
    return fail(Progress, "cannot drop " + std::to_string(reduce) + " of the image's " + std::to_string(levels) +
                              " resolution levels");
  // The edges are rounded separately, as they lie on the image's reference grid. From x0 = 1 to x1
  // = 4 with one level dropped the width is 2 - 1 = 1, whereas halving the difference of 3 would
  // give 2.
  const int64_t width = ceilDivPow2(image->x1, reduce) - ceilDivPow2(image->x0, reduce);
  const int64_t height = ceilDivPow2(image->y1, reduce) - ceilDivPow2(image->y0, reduce);

  const auto comps = static_cast<int32_t>(image->numcomps);
  // Two components are grey and alpha, four are colour and alpha. Components after the alpha one
  // are not used for pixels.
  const int32_t colour = comps >= 3 ? 3 : 1;
  const bool hasAlpha = comps > colour;
  // Only the colour components decide the depth, and the deepest one wins: 10, 8 and 8 bits give
  // 16-bit output. Alpha does not count, as it is stored with 8 bits.
  int32_t precision = 0;
  for (int32_t c = 0; c < colour; ++c) precision = std::max<int32_t>(precision, static_cast<int32_t>(image->comps[c].prec));
  const int32_t outBits = precision > 8 ? 16 : 8;
  const TVXPixelFormat pixelFormat = colour == 3 ? (outBits == 16 ? vx48RGB : vx24RGB) : (outBits == 16 ? vx16g : vx8g);

  IOParams.Width = static_cast<int32_t>(width);
  IOParams.Height = static_cast<int32_t>(height);
  IOParams.OriginalWidth = static_cast<int32_t>(fullWidth);
  IOParams.OriginalHeight = static_cast<int32_t>(fullHeight);
  IOParams.BitsPerSample = precision;
  IOParams.SamplesPerPixel = comps;
  IOParams.J2000_ColorSpace = colour == 1 ? ioJ2000_GRAYLEV : isYCbCr(*image) ? ioJ2000_YCbCr : ioJ2000_RGB;
  // The resolution reported is the default from the settings; none is taken from the file here.
  IOParams.SetDpiX(VXGetGlobalSettings()->DefaultDPIX);
  IOParams.SetDpiY(VXGetGlobalSettings()->DefaultDPIY);
  IOParams.SetImageCount(1);
  // A preview needs no bitmap, so the null test comes after this return.
  if (Preview) return;

  if (Bitmap == nullptr) return fail(Progress, "there is no bitmap to decode into");
  // The coding packs a flat image into a few bytes whatever its size, so
  // only the pixel limit is weighed.
  const ImageClaim claim{.codec = "JPEG 2000", .width = width, .height = height,
                         .bitsPerPixel = int64_t{colour} * outBits + (hasAlpha ? 8 : 0)};
  if (!checkImageClaim(Progress, claim)) return;
  // The reduction has to be set between reading the header and decoding.
  if (reduce > 0 && !opj_set_decoded_resolution_factor(codec.get(), static_cast<OPJ_UINT32>(reduce)))
    return fail(Progress, "cannot drop " + std::to_string(reduce) + " resolution levels: " + messages.error);
  if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
    return fail(Progress, messages.error.empty() ? "the code stream does not decode" : messages.error);

  // The decoder gives the image samples only from the tiles it decoded; a
  // code stream none of whose tiles decoded (it may still end properly) is
  // no image, however well its header reads.
  if (std::all_of(image->comps, image->comps + comps, [](const opj_image_comp_t& c) { return c.data == nullptr; }))
    return fail(Progress, "no tile of the code stream was decoded");
  // The decoded components must cover what was announced.
  for (int32_t c = 0; c < comps; ++c) {
    const opj_image_comp_t& comp = image->comps[c];
    // ComponentReader indexes up to w - 1 and h - 1, so an empty component must not reach it.
    if (comp.data == nullptr || comp.w < 1 || comp.h < 1)
      return fail(Progress, "component " + std::to_string(c) + " was not decoded");
  }

  if (!Bitmap->Allocate(static_cast<int32_t>(width), static_cast<int32_t>(height), pixelFormat))
    return fail(Progress, "no storage for the " + std::to_string(width) + " x " + std::to_string(height) + " image");
  // A reused bitmap may still carry the alpha channel of an earlier image.
  if (!hasAlpha && Bitmap->HasAlphaChannel()) Bitmap->RemoveAlphaChannel(false, clWhite);
  TVXBitmap* alpha = hasAlpha ? Bitmap->AlphaChannel() : nullptr;
  if (hasAlpha && alpha == nullptr) return fail(Progress, "no storage for the alpha channel");

  std::vector<ComponentReader> readers;
  for (int32_t c = 0; c < colour; ++c) readers.emplace_back(image->comps[c], outBits, width, height);
  std::optional<ComponentReader> alphaReader;
  // The component after the colour ones, brought to 8 bits whatever its own precision.
  if (hasAlpha) alphaReader.emplace(image->comps[colour], 8, width, height);
  // A JP2 file's colour box is applied by the decoding step.
  const bool ycc = colour == 3 && isYCbCr(*image);
  if (ycc) IOParams.J2000_ColorSpace = ioJ2000_YCbCr;
  const auto outMax = static_cast<uint32_t>((1u << outBits) - 1);

  ProgressSteps progress(Progress, height);
  {
    // Both access scopes close with this block, so the alpha channel is synchronised only after
    // writing has ended.
    AccessScope access(*Bitmap, TVXDataAccess{vxdWrite});
    std::optional<AccessScope> alphaAccess;
    if (alpha != nullptr) alphaAccess.emplace(*alpha, TVXDataAccess{vxdWrite});
    for (int64_t y = 0; y < height; ++y) {
      void* row = Bitmap->ScanLine(static_cast<int32_t>(y));
      if (row == nullptr) return fail(Progress, "row " + std::to_string(y) + " of the bitmap could not be had");
      for (int64_t x = 0; x < width; ++x) {
        if (colour == 1) {
          const uint32_t v = readers[0].at(x, y);
          if (outBits == 8)
            static_cast<uint8_t*>(row)[x] = static_cast<uint8_t>(v);
          else
            static_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(v);
          continue;
        }
        uint32_t r = readers[0].at(x, y);
        uint32_t g = readers[1].at(x, y);
        uint32_t b = readers[2].at(x, y);
        // The samples already have the output depth here, so outMax is the right full value for
        // either format.
        if (ycc) yccToRgb(r, g, b, outMax);
        // The two pixel records differ in order: the 8-bit one is filled blue first, the 16-bit
        // one red first.
        if (outBits == 8)
          static_cast<TRGB*>(row)[x] = TRGB{static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r)};
        else
          static_cast<TRGB48*>(row)[x] =
              TRGB48{static_cast<uint16_t>(r), static_cast<uint16_t>(g), static_cast<uint16_t>(b)};
      }
      if (alpha != nullptr) {
        auto* a = static_cast<uint8_t*>(alpha->ScanLine(static_cast<int32_t>(y)));
        if (a == nullptr) return fail(Progress, "row " + std::to_string(y) + " of the alpha channel could not be had");
        for (int64_t x = 0; x < width; ++x) a[x] = static_cast<uint8_t>(alphaReader->at(x, y));
      }
      progress.reached(y + 1);
      // An abort leaves the rows below as they were allocated, and the alpha channel is still
      // synchronised.
      if (isAborting(Progress)) break;
    }
  }
  if (alpha != nullptr) alpha->SyncFull();
}

}  // namespace

void VXReadJ2000Stream(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress,
                       bool Preview) {
  // Comes before the argument check and raises instead of setting the abort flag, so a wrong
  // engine choice is reported even without a stream.
  requireOwnEngine();
  if (Stream == nullptr) return fail(Progress, "there is no stream to read");
  readImage(*Stream, Bitmap, IOParams, Progress, Preview);
}

}  // namespace varnexa
