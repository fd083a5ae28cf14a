/*
 * Decodes camera raw files held in memory into 8-bit QImages, through LibRaw functions looked up
 * at run time. openRawDecoder is the way in: it loads the library on first use, opens the data and
 * hands out a decoder only when raw sensor data is present. A read then fills in the EXIF fields,
 * tries the embedded preview if one is wanted, and otherwise unpacks and develops the sensor data
 * with the caller's settings. The decoder keeps one LibRaw handle, and the bytes behind it, for
 * its whole life, and failures come back as false or nullptr.
 */
#include <libraw/libraw.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "codecs/wic/wic_p.h"
#include "foundation/image_limits.h"
#include "foundation/failure.h"
#include "foundation/pack_startup.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "platform/rtl/shared_library.h"

namespace varnexa::detail::wic {

namespace {

// LibRaw, opened at the first camera raw file through its C interface: a
// program that reads no raw file maps none of it.
// The thread-safe build of the LibRaw whose headers this code was compiled
// against.
#define VARNEXA_LIBRAW_FILE_OF(Version) "libraw_r.so." #Version
// The extra level makes the preprocessor expand the version macro before # turns it into text. If
// it stands for 23 the name becomes "libraw_r.so.23"; with one level the macro's own name would
// end up in the string.
#define VARNEXA_LIBRAW_FILE(Version) VARNEXA_LIBRAW_FILE_OF(Version)
constexpr const char* kLibRawFile = VARNEXA_LIBRAW_FILE(LIBRAW_SHLIB_CURRENT);
#undef VARNEXA_LIBRAW_FILE
#undef VARNEXA_LIBRAW_FILE_OF

// decltype takes each signature from LibRaw's header without evaluating the name, so the program
// needs no link-time reference to the library. The pointers may be used only when ok is true.
struct LibRawEntries {
  decltype(&::libraw_init) init = nullptr;
  decltype(&::libraw_close) close = nullptr;
  decltype(&::libraw_set_dataerror_handler) set_dataerror_handler = nullptr;
  decltype(&::libraw_open_buffer) open_buffer = nullptr;
  decltype(&::libraw_unpack) unpack = nullptr;
  decltype(&::libraw_unpack_thumb) unpack_thumb = nullptr;
  decltype(&::libraw_dcraw_process) dcraw_process = nullptr;
  decltype(&::libraw_dcraw_make_mem_image) dcraw_make_mem_image = nullptr;
  decltype(&::libraw_dcraw_make_mem_thumb) dcraw_make_mem_thumb = nullptr;
  decltype(&::libraw_dcraw_clear_mem) dcraw_clear_mem = nullptr;
  decltype(&::libraw_strerror) strerror = nullptr;
  decltype(&::libraw_version) version = nullptr;
  bool ok = false;

  LibRawEntries() {
    SharedLibrary library;
    // The chain stops at the first entry that does not bind and leaves the later pointers null, so
    // a partly bound library counts as not opened.
    ok = library.openSystem({kLibRawFile}) && library.bind(init, "libraw_init") &&
         library.bind(close, "libraw_close") && library.bind(set_dataerror_handler, "libraw_set_dataerror_handler") &&
         library.bind(open_buffer, "libraw_open_buffer") && library.bind(unpack, "libraw_unpack") &&
         library.bind(unpack_thumb, "libraw_unpack_thumb") && library.bind(dcraw_process, "libraw_dcraw_process") &&
         library.bind(dcraw_make_mem_image, "libraw_dcraw_make_mem_image") &&
         library.bind(dcraw_make_mem_thumb, "libraw_dcraw_make_mem_thumb") &&
         library.bind(dcraw_clear_mem, "libraw_dcraw_clear_mem") && library.bind(strerror, "libraw_strerror") &&
         library.bind(version, "libraw_version");
    if (!ok) VXLogWrite("Camera raw: LibRaw could not be opened: " + library.failure());
  }
};

// The static is built once, on the first call, even with several threads calling. A failed opening
// is kept too: it is logged once and not tried again in this process.
const LibRawEntries& libraw() {
  static const LibRawEntries entries;
  return entries;
}

// The image LibRaw made, freed with its own routine.
struct ProcessedDeleter {
  void operator()(libraw_processed_image_t* p) const noexcept { libraw().dcraw_clear_mem(p); }
};
using Processed = std::unique_ptr<libraw_processed_image_t, ProcessedDeleter>;

struct RawDataDeleter {
  void operator()(libraw_data_t* p) const noexcept { libraw().close(p); }
};

// Strips spaces only, at both ends; empty or all-blank text gives an empty string. For "  abc "
// the first kept index is 2 and the last 4, so 4 - 2 + 1 = 3 characters remain.
std::string trimmed(const char* Text) {
  std::string s(Text);
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// accepted() must have succeeded before the size or a frame is asked for, since it is what opens
// the data in the handle.
class RawDecoder : public Decoder {
public:
  // LibRaw's default data-error handler prints to the error output; a
  // short or damaged file is reported through the result codes instead.
  explicit RawDecoder(const QByteArray& Data) : fData(Data), fRaw(libraw().init(LIBRAW_OPTIONS_NONE)) {
    if (fRaw) libraw().set_dataerror_handler(fRaw.get(), [](void*, const char*, const int) {}, nullptr);
  }

  // LibRaw opens some containers (RIFF, say) that hold no sensor data; only
  // a file with raw data counts.
  bool accepted() {
    // LibRaw reads from this buffer again when it unpacks, so the bytes must stay in place as long
    // as the handle is in use. constData() avoids the deep copy that data() would make of a shared
    // QByteArray.
    if (!fRaw || libraw().open_buffer(fRaw.get(), const_cast<char*>(fData.constData()),
                                      static_cast<size_t>(fData.size())) != LIBRAW_SUCCESS)
      return false;
    const auto& d = *fRaw;
    return d.idata.raw_count > 0 && d.sizes.raw_width > 0 && d.sizes.raw_height > 0 && d.sizes.width > 0 &&
           d.sizes.height > 0;
  }

  int32_t frameCount() override { return 1; }
  QSize frameSize(int32_t /*Index*/) override { return {fRaw->sizes.width, fRaw->sizes.height}; }

  bool read(int32_t Index, TIOParams* Params, QImage& Out, std::string& Why) override {
    if (Index != 0) {
      Why = "a camera raw file holds one frame";
      return false;
    }
    // EXIF goes first so that a preview result carries it as well. A preview that is missing,
    // broken or too small is no error: the full decode follows. Without Params, LibRaw's own
    // defaults steer the development.
    if (Params != nullptr) {
      transferExif(*Params);
      const bool wantPreview = Params->GetThumbnail() || Params->RAW_GetEmbeddedJpeg;
      if (wantPreview && readPreview(*Params, Out)) return true;
      applyParams(*Params);
    }
    return readFull(Out, Why);
  }

  int32_t fileType() const override { return ioRAW; }
  std::string name() const override { return "LibRaw camera raw decoder"; }
  std::string author() const override { return "LibRaw LLC"; }
  std::string version() const override { return libraw().version(); }

private:
  // What LibRaw read of the camera and the exposure; values it did not
  // find (0) leave the fields alone.
  void transferExif(TIOParams& Params) const {
    const libraw_imgother_t& other = fRaw->other;
    Params.EXIF_Make = trimmed(fRaw->idata.make);
    Params.EXIF_Model = trimmed(fRaw->idata.model);
    // Make and model alone do not set EXIF_HasEXIFData; at least one positive exposure value is
    // needed.
    bool exposure = false;
    if (other.shutter > 0) {
      Params.SetEXIF_ExposureTime(other.shutter);
      exposure = true;
    }
    if (other.aperture > 0) {
      Params.SetEXIF_FNumber(other.aperture);
      exposure = true;
    }
    if (other.focal_len > 0) {
      Params.SetEXIF_FocalLength(other.focal_len);
      exposure = true;
    }
    if (other.iso_speed > 0) {
      Params.SetEXIF_ISOSpeedRatings(0, static_cast<int32_t>(std::lround(other.iso_speed)));
      exposure = true;
    }
    if (exposure) Params.EXIF_HasEXIFData = true;
  }

  // The preview the file embeds, when it decodes and is at least the size
  // the parameters ask for.
  bool readPreview(const TIOParams& Params, QImage& Out) {
    if (libraw().unpack_thumb(fRaw.get()) != LIBRAW_SUCCESS) return false;
    int error = 0;
    const Processed thumb(libraw().dcraw_make_mem_thumb(fRaw.get(), &error));
    if (!thumb || error != LIBRAW_SUCCESS) return false;
    QImage preview;
    if (thumb->type == LIBRAW_IMAGE_JPEG) {
      preview.loadFromData(thumb->data, static_cast<int>(thumb->data_size), "JPEG");
    } else if (thumb->type == LIBRAW_IMAGE_BITMAP && thumb->colors == 3 && thumb->bits == 8) {
      // Computed in 64 bits because the product of two 16-bit sides and 3 can exceed an int. A 160
      // x 120 preview needs 57,600 bytes; fewer in the block leaves preview null, which is refused
      // below.
      const int64_t need = int64_t{thumb->width} * thumb->height * 3;
      // The row length is passed because these rows are unpadded, while QImage would assume 4-byte
      // alignment (161 pixels: 483 bytes, not 484). copy() detaches the pixels from thumb, which
      // is freed on return.
      if (need > 0 && need <= static_cast<int64_t>(thumb->data_size))
        preview = QImage(thumb->data, thumb->width, thumb->height, thumb->width * 3, QImage::Format_RGB888).copy();
    }
    if (preview.isNull()) return false;
    // A thumbnail request takes a preview of whatever size. Otherwise both sides must reach their
    // minimum: with 1000 x 800 asked for, 1200 x 700 is refused.
    if (!Params.GetThumbnail() &&
        (preview.width() < Params.RAW_EmbeddedJpegMinWidth || preview.height() < Params.RAW_EmbeddedJpegMinHeight))
      return false;
    Out = preview;
    return true;
  }

  void applyParams(const TIOParams& Params) {
    libraw_output_params_t& o = fRaw->params;
    o.half_size = Params.RAW_HalfSize ? 1 : 0;
    // LibRaw wants the inverse of the gamma: 2.2 becomes about 0.4545. Zero or less keeps the
    // power LibRaw already has.
    if (Params.RAW_Gamma > 0) o.gamm[0] = 1.0 / Params.RAW_Gamma;
    o.gamm[1] = Params.RAW_GammaToeSlope;
    o.bright = static_cast<float>(Params.RAW_Bright);
    o.no_auto_bright = Params.RAW_AutoBright ? 0 : 1;
    o.highlight = static_cast<int>(Params.RAW_Highlight);
    // Index 0 scales red and index 2 blue; 1.0 leaves a channel unscaled and replaces values of
    // zero or less.
    o.aber[0] = Params.RAW_RedScale > 0 ? Params.RAW_RedScale : 1.0;
    o.aber[2] = Params.RAW_BlueScale > 0 ? Params.RAW_BlueScale : 1.0;
    o.user_qual = Params.RAW_QuickInterpolate ? 0 : static_cast<int>(Params.RAW_Interpolation);
    o.use_auto_wb = Params.RAW_UseAutoWB ? 1 : 0;
    o.use_camera_wb = Params.RAW_UseCameraWB ? 1 : 0;
    o.four_color_rgb = Params.RAW_FourColorRGB ? 1 : 0;
    o.output_color = static_cast<int>(Params.RAW_OutputColorSpace);
    // One nonzero multiplier is enough to pass on all four, zeros included. With all four at zero,
    // user_mul stays as LibRaw set it.
    bool userBalance = false;
    for (int32_t i = 0; i < 4; ++i) userBalance = userBalance || Params.RAW_UserWhiteBalance(i) != 0;
    if (userBalance)
      for (int32_t i = 0; i < 4; ++i) o.user_mul[i] = static_cast<float>(Params.RAW_UserWhiteBalance(i));
  }

  bool readFull(QImage& Out, std::string& Why) {
    // Set here and not in applyParams so that it also holds without Params; the layout check and
    // the QImage formats below take 8-bit samples only.
    fRaw->params.output_bps = 8;
    // The sensor's size is gated before its data is unpacked; LibRaw keeps
    // its own limits beyond that.
    TProgressRec gate;
    // The gate's record and flag are local, so a refusal reaches the caller only as false with the
    // reason in Why.
    bool refused = false;
    VXInitNullProgress(refused, true, gate);
    FailureScope scope;
    const ImageClaim claim{.codec = "Camera raw", .width = fRaw->sizes.raw_width,
                           .height = fRaw->sizes.raw_height, .bitsPerPixel = 16};
    if (!checkImageClaim(gate, claim)) {
      Why = scope.reason();
      return false;
    }
    // LibRaw needs this order: unpack, process, then make the image. Processing is skipped after a
    // failed unpack, so Why names the first error.
    int error = libraw().unpack(fRaw.get());
    if (error == LIBRAW_SUCCESS) error = libraw().dcraw_process(fRaw.get());
    if (error != LIBRAW_SUCCESS) {
      Why = libraw().strerror(error);
      return false;
    }
    const Processed image(libraw().dcraw_make_mem_image(fRaw.get(), &error));
    if (!image || error != LIBRAW_SUCCESS) {
      Why = image ? libraw().strerror(error) : "the processed image could not be had";
      return false;
    }
    const int64_t need = int64_t{image->width} * image->height * image->colors;
    if (image->type != LIBRAW_IMAGE_BITMAP || image->bits != 8 || (image->colors != 3 && image->colors != 1) ||
        need > static_cast<int64_t>(image->data_size)) {
      Why = "the processed image has an unexpected layout";
      return false;
    }
    // As with the preview, the rows are unpadded and the pixels must be copied before image
    // releases them.
    Out = QImage(image->data, image->width, image->height, image->width * image->colors,
                 image->colors == 3 ? QImage::Format_RGB888 : QImage::Format_Grayscale8)
              .copy();
    return !Out.isNull();
  }

  // Declared before fRaw so that it is destroyed after it: the handle is closed while its buffer
  // still exists.
  QByteArray fData;
  std::unique_ptr<libraw_data_t, RawDataDeleter> fRaw;
};

}  // namespace

std::unique_ptr<Decoder> openRawDecoder(const QByteArray& Data) {
  // Must come before the decoder is built, whose constructor already calls through the init
  // pointer.
  if (!libraw().ok) return nullptr;
  auto raw = std::make_unique<RawDecoder>(Data);
  if (!raw->accepted()) return nullptr;
  return raw;
}

}  // namespace varnexa::detail::wic
