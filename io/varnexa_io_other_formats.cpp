// TVarnexaIO: the methods of formats whose codecs this build does not have
// and whose shape is not the one load and save protocol (multi-image
// insertion and replacement, the system imaging component, the layers file,
// PDF reading). Each checks the image as the method does and then fails
// naming its format: Aborting set, DoFinishWork, EVXException. The SVG saves
// live here too: they write through the installed SVG writer.

#include "io/codec_registry.h"
#include "io/varnexa_io.h"

#include "foundation/definitions.h"
#include "io/format_registry.h"
#include "io/io_params.h"

namespace varnexa {

namespace {

std::string codec(const char* Format) { return std::string(Format) + " codec"; }

}  // namespace

// ---- GIF ---------------------------------------------------------------------------------------

int32_t TVarnexaIO::LoadFromFileGIF(const std::string& /*FileName*/) {
  CheckHasBitmap();
  notAvailable(codec("GIF"));
}

int32_t TVarnexaIO::LoadFromStreamGIF(TStream* /*Stream*/) {
  CheckHasBitmap();
  notAvailable(codec("GIF"));
}

void TVarnexaIO::SaveToFileGIF(const std::string& /*FileName*/) {
  CheckHasBitmap();
  notAvailable(codec("GIF"));
}

void TVarnexaIO::SaveToStreamGIF(TStream* /*Stream*/) {
  CheckHasBitmap();
  notAvailable(codec("GIF"));
}

int32_t TVarnexaIO::InsertToFileGIF(const std::string& /*FileName*/) {
  notAvailable(codec("GIF"));
}

int32_t TVarnexaIO::ReplaceFileGIF(const std::string& /*FileName*/) {
  notAvailable(codec("GIF"));
}

// ---- TIFF --------------------------------------------------------------------------------------

int32_t TVarnexaIO::LoadFromFileTIFF(const std::string& /*FileName*/) {
  CheckHasBitmap();
  notAvailable(codec("TIFF"));
}

int32_t TVarnexaIO::LoadFromStreamTIFF(TStream* /*Stream*/) {
  CheckHasBitmap();
  notAvailable(codec("TIFF"));
}

void TVarnexaIO::SaveToFileTIFF(const std::string& /*FileName*/) {
  CheckHasBitmap();
  notAvailable(codec("TIFF"));
}

void TVarnexaIO::SaveToStreamTIFF(TStream* /*Stream*/) {
  CheckHasBitmap();
  notAvailable(codec("TIFF"));
}

int32_t TVarnexaIO::InsertToFileTIFF(const std::string& /*FileName*/) {
  notAvailable(codec("TIFF"));
}

int32_t TVarnexaIO::ReplaceFileTIFF(const std::string& /*FileName*/) {
  notAvailable(codec("TIFF"));
}

int32_t TVarnexaIO::InsertToStreamTIFF(TStream* /*Stream*/) {
  notAvailable(codec("TIFF"));
}

int32_t TVarnexaIO::ReplaceStreamTIFF(TStream* /*Stream*/) {
  notAvailable(codec("TIFF"));
}

// ---- SVG ---------------------------------------------------------------------------------------

namespace {

TVXSVGWriter& svgWriter() noexcept {
  static TVXSVGWriter writer = nullptr;
  return writer;
}

}  // namespace

void installSVGWriter(TVXSVGWriter Writer) noexcept { svgWriter() = Writer; }

// No image is needed (a view's layers may make the whole document) and the
// work always runs at once.
void TVarnexaIO::SaveToFileSVG(const std::string& FileName) {
  const TVXSVGWriter writer = svgWriter();
  if (writer == nullptr) notAvailable(codec("SVG"));
  SetAborting(false);
  try {
    TProgressRec progress = MakeProgress();
    writer(nullptr, FileName, fVarnexaView, fVXBitmap, Params()->SVG_ImageCompression, progress);
    Params()->FileName = FileName;
    Params()->FileType = ioSVG;
  } catch (...) {
    DoFinishWork();
    throw;
  }
  DoFinishWork();
}

void TVarnexaIO::SaveToStreamSVG(TStream* Stream) {
  const TVXSVGWriter writer = svgWriter();
  if (writer == nullptr) notAvailable(codec("SVG"));
  SetAborting(false);
  if (Stream == nullptr) {
    SetAborting(true);
    DoFinishWork();
    return;
  }
  try {
    TProgressRec progress = MakeProgress();
    writer(Stream, {}, fVarnexaView, fVXBitmap, Params()->SVG_ImageCompression, progress);
  } catch (...) {
    DoFinishWork();
    throw;
  }
  DoFinishWork();
}

// ---- System imaging ----------------------------------------------------------------------------

// The platform codecs' descriptor of "any image" decodes whatever a
// decoder takes, whatever type was asked for; saving goes to the codec that
// writes the type. Without the platform codecs in the build both raise.
bool TVarnexaIO::LoadFromFileWIC(const std::string& FileName, int32_t /*FileFormat*/) {
  CheckHasBitmap();
  return loadFile(FileName, ioOtherWIC);
}

bool TVarnexaIO::LoadFromStreamWIC(TStream* Stream, int32_t /*FileFormat*/) { return loadStream(Stream, ioOtherWIC); }

void TVarnexaIO::SaveToFileWIC(const std::string& FileName, int32_t FileFormat) {
  CheckHasBitmap();
  if (detail::findCodec(ioOtherWIC) == nullptr) notAvailable(codec("System imaging"));
  saveFile(FileName, FileFormat);
}

void TVarnexaIO::SaveToStreamWIC(TStream* Stream, int32_t FileFormat) {
  CheckHasBitmap();
  if (detail::findCodec(ioOtherWIC) == nullptr) notAvailable(codec("System imaging"));
  saveStream(Stream, FileFormat);
}

// ---- Layers file -------------------------------------------------------------------------------

bool TVarnexaIO::LoadFromFileVXN(const std::string& /*FileName*/, bool /*Append*/) {
  notAvailable(codec("Layers file"));
}

bool TVarnexaIO::LoadFromStreamVXN(TStream* /*Stream*/, bool /*Append*/) {
  notAvailable(codec("Layers file"));
}

void TVarnexaIO::SaveToFileVXN(const std::string& /*FileName*/) {
  notAvailable(codec("Layers file"));
}

void TVarnexaIO::SaveToStreamVXN(TStream* /*Stream*/) {
  notAvailable(codec("Layers file"));
}

// ---- PDF reading -------------------------------------------------------------------------------

bool TVarnexaIO::LoadFromFilePDF(const std::string& /*FileName*/, int32_t /*Width*/, int32_t /*Height*/,
                                 const std::string& /*Password*/) {
  CheckHasBitmap();
  notAvailable("PDF reading");
}

bool TVarnexaIO::LoadFromStreamPDF(TStream* /*Stream*/, int32_t /*Width*/, int32_t /*Height*/,
                                   const std::string& /*Password*/) {
  CheckHasBitmap();
  notAvailable("PDF reading");
}

}  // namespace varnexa
