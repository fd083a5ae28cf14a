// TVarnexaIO: icon and cursor loading and icon saving. Loads follow the
// common load pattern (varnexa_io_formats.cpp); saves follow the save
// pattern, the image made vx24RGB unless it is vx24RGB or vx1g, and write one
// icon image per size the parameters list.

#include <algorithm>
#include <memory>
#include <span>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "foundation/vxsettings.h"
#include "foundation/wide_file_stream.h"
#include "io/builtin_codecs.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"

namespace varnexa {

namespace {

const TVXPixelFormatSet& keep24Or1() {
  static const TVXPixelFormatSet set{vx24RGB, vx1g};
  return set;
}

detail::IOLoadBody icoLoad(TVarnexaIO& IO) {
  auto read = VXGetBuiltinCodecs().VXReadICOStream;
  if (read == nullptr) return {};
  return [&IO, read](TStream& Stream, TProgressRec& Progress, TVXMask*& Alpha) {
    std::unique_ptr<TVXMask> alpha;
    read(&Stream, IO.VXBitmap(), *IO.Params(), false, Progress, alpha, false, 0);
    Alpha = alpha.release();
  };
}

detail::IOLoadBody curLoad(TVarnexaIO& IO) {
  auto read = VXGetBuiltinCodecs().VXReadCURStream;
  if (read == nullptr) return {};
  return [&IO, read](TStream& Stream, TProgressRec& Progress, TVXMask*& Alpha) {
    std::unique_ptr<TVXMask> alpha;
    read(&Stream, IO.VXBitmap(), *IO.Params(), false, Progress, alpha, false);
    Alpha = alpha.release();
  };
}

using ICOWrite = decltype(TVXBuiltinCodecs::VXWriteICOStream);

// One icon image per leading entry of ICO_Sizes whose width is above 0; with
// none, one image of the image's own size and bit count.
void writeSizes(TVarnexaIO& IO, ICOWrite Write, TStream& Stream, TProgressRec& Progress) {
  TIOParams& params = *IO.Params();
  TVXBitmap& bitmap = *IO.VXBitmap();
  size_t count = 0;
  while (count < params.ICO_Sizes.size() && params.ICO_Sizes[count].Width > 0) ++count;
  if (count == 0) {
    params.ICO_Sizes[0] = TIOICOSize{bitmap.Width(), bitmap.Height()};
    params.ICO_BitCount[0] = bitmap.BitCount();
    count = 1;
  }
  Write(&Stream, &bitmap, params, Progress, std::span<const TIOICOSize>(params.ICO_Sizes.data(), count),
        std::span<const int32_t>(params.ICO_BitCount.data(), count));
}

void saveIcon(TVarnexaIO& IO, ICOWrite Write, TStream& Stream) {
  IO.RunSaveBody(ioICO, true, keep24Or1(), [&](TProgressRec& Progress) { writeSizes(IO, Write, Stream, Progress); });
}

}  // namespace

// ---- Icon --------------------------------------------------------------------------------------

bool TVarnexaIO::LoadFromFileICO(const std::string& FileName) { return loadFile(FileName, ioICO, "Icon", icoLoad(*this)); }

bool TVarnexaIO::LoadFromStreamICO(TStream* Stream) { return loadStream(Stream, ioICO, "Icon", icoLoad(*this)); }

void TVarnexaIO::SaveToFileICO(const std::string& FileName) {
  CheckHasBitmap();
  ICOWrite write = VXGetBuiltinCodecs().VXWriteICOStream;
  if (write == nullptr) notAvailable("Icon codec");
  saveFileWithBody(FileName, ioICO, [this, write](TStream& Stream) { saveIcon(*this, write, Stream); });
}

void TVarnexaIO::SaveToStreamICO(TStream* Stream) {
  CheckHasBitmap();
  ICOWrite write = VXGetBuiltinCodecs().VXWriteICOStream;
  if (write == nullptr) notAvailable("Icon codec");
  saveStreamWithBody(Stream, [this, write](TStream& Target) { saveIcon(*this, write, Target); });
}

// ---- Cursor ------------------------------------------------------------------------------------

bool TVarnexaIO::LoadFromFileCUR(const std::string& FileName) {
  return loadFile(FileName, ioCUR, "Cursor", curLoad(*this));
}

bool TVarnexaIO::LoadFromStreamCUR(TStream* Stream) { return loadStream(Stream, ioCUR, "Cursor", curLoad(*this)); }

}  // namespace varnexa
