// TVarnexaIO: loading and saving PNG images. The codec is reached through
// the built-in codec table only.
//
// Loads follow the common load pattern, with the background exchanged: the
// reader starts from the component's Background as the default, and a
// background chunk in the file becomes the component's Background. Saves
// follow the save pattern in the methods themselves; an image with an alpha
// channel hands it to the writer as a mask made for the call.

#include <memory>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "foundation/colour_spaces.h"
#include "foundation/vxsettings.h"
#include "foundation/wide_file_stream.h"
#include "io/builtin_codecs.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"

namespace varnexa {

namespace {

using PNGRead = decltype(TVXBuiltinCodecs::VXReadPNGStream);
using PNGWrite = decltype(TVXBuiltinCodecs::VXWritePNGStream);

detail::IOLoadBody pngLoad(TVarnexaIO& IO) {
  PNGRead read = VXGetBuiltinCodecs().VXReadPNGStream;
  if (read == nullptr) return {};
  return [&IO, read](TStream& Stream, TProgressRec& Progress, TVXMask*& /*Alpha*/) {
    TIOParams* params = IO.Params();
    const TRGB before = VXColorToRGB(IO.Background());
    params->PNG_Background = before;
    read(&Stream, IO.VXBitmap(), *params, false, Progress);
    // Without a background chunk the reader gives back what it was given:
    // Background then stays as it was (a system colour is not replaced by
    // its present value).
    if (!VXSameRGB(params->PNG_Background, before)) IO.SetBackground(VXSwapRedBlue(params->PNG_Background));
  };
}

// The save body: the image prepared, its alpha as a mask, the writer;
// DoFinishWork whatever happened.
void savePng(TVarnexaIO& IO, PNGWrite Write, TStream& Stream) {
  IO.RunSaveBody(ioPNG, true, {}, [&](TProgressRec& Progress) {
    TVXBitmap* bitmap = IO.VXBitmap();
    std::unique_ptr<TVXMask> alpha;
    if (bitmap->HasAlphaChannel()) {
      alpha = std::make_unique<TVXMask>();
      bitmap->AlphaChannel()->CopyToTVXMask(alpha.get());
    }
    Write(&Stream, bitmap, *IO.Params(), alpha.get(), Progress);
  });
}

}  // namespace

bool TVarnexaIO::LoadFromFilePNG(const std::string& FileName) {
  return loadFile(FileName, ioPNG, "PNG", pngLoad(*this));
}

bool TVarnexaIO::LoadFromStreamPNG(TStream* Stream) { return loadStream(Stream, ioPNG, "PNG", pngLoad(*this)); }

void TVarnexaIO::SaveToFilePNG(const std::string& FileName) {
  CheckHasBitmap();
  PNGWrite write = VXGetBuiltinCodecs().VXWritePNGStream;
  if (write == nullptr) notAvailable("PNG codec");
  saveFileWithBody(FileName, ioPNG, [this, write](TStream& Stream) { savePng(*this, write, Stream); });
}

void TVarnexaIO::SaveToStreamPNG(TStream* Stream) {
  CheckHasBitmap();
  PNGWrite write = VXGetBuiltinCodecs().VXWritePNGStream;
  if (write == nullptr) notAvailable("PNG codec");
  saveStreamWithBody(Stream, [this, write](TStream& Target) { savePng(*this, write, Target); });
}

}  // namespace varnexa
