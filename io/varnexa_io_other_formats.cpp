// TVarnexaIO: the methods of formats whose codecs this build does not have
// and whose shape is not the one load and save protocol (multi-image
// insertion and replacement, the system imaging component, the layers file,
// PDF reading). Each checks the image as the method does and then fails
// naming its format: Aborting set, DoFinishWork, EVXException. The SVG saves
// live here too: they write through the installed SVG writer, and so does
// the replacement of TIFF pages, through the page editor and the TIFF
// codec's insertion.

#include "io/varnexa_io.h"

#include "foundation/definitions.h"
#include "foundation/wide_file_stream.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/multi_frame_files.h"
#include "platform/rtl/streams.h"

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

// Page TIFF_ImageIndex is deleted and the current image inserted in its
// place. Both steps work on a copy in memory, which replaces the TIFF only
// when the insertion succeeded: a failed insertion must not cost the file
// the page it was to replace. The result is the insertion's (the pages of
// the file after it, 0 when it failed).
int32_t TVarnexaIO::replaceTIFFPage(TStream& Target) {
  CheckHasBitmap();
  const int64_t start = Target.Position();
  TMemoryStream copy;
  if (Target.Size() > start) copy.CopyFrom(&Target, Target.Size() - start);
  copy.SetPosition(0);
  (void)VXDeleteTIFFPageInStream(&copy, Params()->TIFF_ImageIndex());
  copy.SetPosition(0);
  // The copy lives only in this call: the insertion cannot wait for a thread.
  const bool async = fAsyncMode;
  fAsyncMode = false;
  int32_t result = 0;
  try {
    result = InsertToStreamTIFF(&copy);
  } catch (...) {
    fAsyncMode = async;
    throw;
  }
  fAsyncMode = async;
  if (result <= 0 || fAborting) return result;
  Target.SetSize(start);
  Target.SetPosition(start);
  Target.WriteBuffer(copy.Memory(), copy.Size());
  return result;
}

int32_t TVarnexaIO::ReplaceFileTIFF(const std::string& FileName) {
  TVXWideFileStream file(FileName, fmOpenReadWrite | fmShareExclusive);
  const int32_t result = replaceTIFFPage(file);
  file.Flush();
  return result;
}

int32_t TVarnexaIO::ReplaceStreamTIFF(TStream* Stream) {
  if (Stream == nullptr) {
    SetAborting(true);
    DoFinishWork();
    return 0;
  }
  return replaceTIFFPage(*Stream);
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

bool TVarnexaIO::LoadFromFileWIC(const std::string& /*FileName*/, int32_t /*FileFormat*/) {
  CheckHasBitmap();
  notAvailable(codec("System imaging"));
}

bool TVarnexaIO::LoadFromStreamWIC(TStream* /*Stream*/, int32_t /*FileFormat*/) {
  notAvailable(codec("System imaging"));
}

void TVarnexaIO::SaveToFileWIC(const std::string& /*FileName*/, int32_t /*FileFormat*/) {
  CheckHasBitmap();
  notAvailable(codec("System imaging"));
}

void TVarnexaIO::SaveToStreamWIC(TStream* /*Stream*/, int32_t /*FileFormat*/) {
  CheckHasBitmap();
  notAvailable(codec("System imaging"));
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
