// TVarnexaIO: PDF and PostScript documents. The front end chooses what is
// written (the current image or the layers of the attached view), brings the
// image to a page format, hands over its parameter set and owns the file; the
// document writers (io/document_writers.h) do the encoding.

#include <functional>
#include <memory>

#include "bitmap/bitmap.h"
#include "foundation/vxsettings.h"
#include "foundation/wide_file_stream.h"
#include "io/document_writers.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/io_thread.h"
#include "io/io_viewer.h"
#include "io/varnexa_io.h"
#include "platform/rtl/file_utils.h"

namespace varnexa {

namespace {

// Closes the file and removes it: what a failed document leaves is not a
// document.
void discardFile(std::unique_ptr<TVXWideFileStream>& File, const std::string& FileName) {
  File.reset();
  (void)DeleteFile(FileName);
}

// A one-page document saved into the new file FileName by Body; the file is
// removed again when the save raises or aborts.
void saveDocumentFile(TVarnexaIO& IO, const std::string& FileName, int32_t FileType,
                      const std::function<void(TStream*)>& Body) {
  auto file = std::make_unique<TVXWideFileStream>(FileName, fmCreate);
  try {
    Body(file.get());
    file->Flush();
  } catch (...) {
    discardFile(file, FileName);
    throw;
  }
  if (IO.Aborting()) {
    discardFile(file, FileName);
    return;
  }
  file.reset();
  IO.Params()->FileName = FileName;
  IO.Params()->FileType = FileType;
}

}  // namespace

bool TVarnexaIO::pageFromLayers() {
  return fVarnexaView != nullptr && fVarnexaView->IsVarnexaView() && fVarnexaView->LayersCount() > 1;
}

bool TVarnexaIO::prepareDocumentPage(int32_t AutoBitDepthFileType) {
  if (!MakeConsistentBitmap({})) return false;
  if (AutoBitDepthFileType != ioNone && VXGetGlobalSettings()->AutoSetBitDepth) ApplyAutoBitDepth(AutoBitDepthFileType);
  const TVXPixelFormat format = fVXBitmap->PixelFormat();
  return format == vx1g || format == vx24RGB || fVXBitmap->SetPixelFormat(vx24RGB);
}

// ---- PDF ------------------------------------------------------------------------------------------

void TVarnexaIO::CreatePDFFile(const std::string& FileName) {
  const DocumentWriters& writers = documentWriters();
  if (writers.CreatePDF == nullptr) throw EVXException("PDF output is not available yet");
  if (fPDF_handle != nullptr) ClosePDFFile();
  SetAborting(false);
  auto file = std::make_unique<TVXWideFileStream>(FileName, fmCreate);
  std::unique_ptr<IVXPDFDocumentWriter> document;
  try {
    document = writers.CreatePDF();
  } catch (...) {
    discardFile(file, FileName);
    throw;
  }
  fPDF_stream = std::move(file);
  fPDF_fileName = FileName;
  fPDF_handle = std::move(document);
}

void TVarnexaIO::SaveToPDF() {
  if (fPDF_handle == nullptr) throw EVXException("No PDF document is open");
  SetAborting(false);
  TProgressRec progress = MakeProgress();
  if (pageFromLayers()) {
    fPDF_handle->AddPageWithLayers(fVarnexaView->PDFLayers(), *Params(), progress);
    return;
  }
  if (!prepareDocumentPage(ioNone)) {
    SetAborting(true);
    return;
  }
  // Aborting tells whether this page is in the document: a stop the coder
  // did not act on leaves a complete page.
  SetAborting(fPDF_handle->AddPageWithImage(*fVXBitmap, *Params(), progress) < 0);
}

void TVarnexaIO::ClosePDFFile() {
  if (fPDF_handle == nullptr) {
    fPDF_stream.reset();
    return;
  }
  std::unique_ptr<IVXPDFDocumentWriter> document = std::move(fPDF_handle);
  std::unique_ptr<TVXWideFileStream> file = std::move(fPDF_stream);
  try {
    document->SaveToStream(file.get(), *Params(), 0);
    file->Flush();
  } catch (...) {
    document.reset();
    discardFile(file, fPDF_fileName);
    throw;
  }
}

void TVarnexaIO::syncSaveToStreamPDF(TStream* Stream) {
  const DocumentWriters& writers = documentWriters();
  try {
    SetAborting(false);
    TProgressRec progress = MakeProgress();
    std::unique_ptr<IVXPDFDocumentWriter> document = writers.CreatePDF();
    if (pageFromLayers()) {
      document->AddPageWithLayers(fVarnexaView->PDFLayers(), *Params(), progress);
    } else if (!prepareDocumentPage(ioPDF)) {
      SetAborting(true);
    } else {
      document->AddPageWithImage(*fVXBitmap, *Params(), progress);
    }
    // A page that could not be added leaves nothing to write.
    if (!Aborting()) document->SaveToStream(Stream, *Params(), 0);
  } catch (...) {
    DoFinishWork();
    throw;
  }
  DoFinishWork();
}

void TVarnexaIO::SaveToStreamPDF(TStream* Stream) {
  if (documentWriters().CreatePDF == nullptr) notAvailable("PDF output");
  if (Stream == nullptr) {
    SetAborting(true);
    DoFinishWork();
    return;
  }
  if (wantsAsync()) {
    TVXIOThread::CreateLoadSaveStream(this, [this](TStream* Target) { SaveToStreamPDF(Target); }, Stream);
    return;
  }
  syncSaveToStreamPDF(Stream);
}

void TVarnexaIO::SaveToFilePDF(const std::string& FileName) {
  if (documentWriters().CreatePDF == nullptr) notAvailable("PDF output");
  if (wantsAsync()) {
    TVXIOThread::CreateLoadSaveFile(this, [this](const std::string& Name) { SaveToFilePDF(Name); }, FileName);
    return;
  }
  saveDocumentFile(*this, FileName, ioPDF, [this](TStream* Stream) { syncSaveToStreamPDF(Stream); });
}

// ---- PostScript -------------------------------------------------------------------------------------

void TVarnexaIO::CreatePSFile(const std::string& FileName) {
  const DocumentWriters& writers = documentWriters();
  if (writers.BeginPS == nullptr) throw EVXException("PostScript output is not available yet");
  if (fPS_handle != nullptr) ClosePSFile();
  SetAborting(false);
  auto file = std::make_unique<TVXWideFileStream>(FileName, fmCreate);
  std::unique_ptr<IVXPSDocumentWriter> document;
  try {
    document = writers.BeginPS(file.get(), *Params());
  } catch (...) {
    discardFile(file, FileName);
    throw;
  }
  fPS_stream = std::move(file);
  fPS_handle = std::move(document);
}

void TVarnexaIO::SaveToPS() {
  if (fPS_handle == nullptr) throw EVXException("No PostScript document is open");
  if (!prepareDocumentPage(ioNone)) {
    SetAborting(true);
    return;
  }
  SetAborting(false);
  TProgressRec progress = MakeProgress();
  fPS_handle->AddPage(fPS_stream.get(), *fVXBitmap, *Params(), progress);
}

void TVarnexaIO::ClosePSFile() {
  std::unique_ptr<IVXPSDocumentWriter> document = std::move(fPS_handle);
  std::unique_ptr<TVXWideFileStream> file = std::move(fPS_stream);
  // The pages are in the file already: a trailer that cannot be written
  // leaves them there, and the error is raised.
  if (document != nullptr) document->End(file.get());
  if (file != nullptr) file->Flush();
}

void TVarnexaIO::syncSaveToStreamPS(TStream* Stream) {
  RunSaveBody(ioPS, true, {vx1g, vx24RGB}, [this, Stream](TProgressRec& Progress) {
    documentWriters().WritePS(Stream, *fVXBitmap, *Params(), Progress);
  });
}

void TVarnexaIO::SaveToStreamPS(TStream* Stream) {
  CheckHasBitmap();
  if (documentWriters().WritePS == nullptr) notAvailable("PostScript output");
  if (Stream == nullptr) {
    SetAborting(true);
    DoFinishWork();
    return;
  }
  if (wantsAsync()) {
    TVXIOThread::CreateLoadSaveStream(this, [this](TStream* Target) { SaveToStreamPS(Target); }, Stream);
    return;
  }
  syncSaveToStreamPS(Stream);
}

void TVarnexaIO::SaveToFilePS(const std::string& FileName) {
  CheckHasBitmap();
  if (documentWriters().WritePS == nullptr) notAvailable("PostScript output");
  if (wantsAsync()) {
    TVXIOThread::CreateLoadSaveFile(this, [this](const std::string& Name) { SaveToFilePS(Name); }, FileName);
    return;
  }
  saveDocumentFile(*this, FileName, ioPS, [this](TStream* Stream) { syncSaveToStreamPS(Stream); });
}

}  // namespace varnexa
