// TVarnexaIO: PDF and PostScript documents. The front end chooses what is
// written (the current image or the layers of the attached view), brings the
// image to a page format, hands over its parameter set and owns the file; the
// document writers (io/document_writers.h) do the encoding.

#include <functional>
#include <memory>

#include "bitmap/bitmap.h"
#include "foundation/failure.h"
#include "foundation/vxsettings.h"
#include "io/document_work_file.h"
#include "io/document_writers.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/io_thread.h"
#include "io/io_viewer.h"
#include "io/load_protocol_p.h"
#include "io/varnexa_io.h"
#include "io/varnexa_io_p.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/save_file_stream.h"

namespace varnexa {

namespace {

constexpr const char* kNoPageImage = "there is no image to make a page of";

// The document writers write through WriteBuffer, so a stream that takes
// fewer bytes (a full disk) raises EWriteError inside them; a stream save
// turns that into the failure path of every other writer: Aborting, and
// the reason.
template <typename Write>
void documentWriteChecked(const char* Format, TProgressRec& Progress, Write&& WriteDocument) {
  try {
    WriteDocument();
  } catch (const EWriteError&) {
    abortWith(Progress, std::string(Format) + ": the stream took fewer bytes than written");
  }
}


}  // namespace

// A save that raises or aborts leaves the file that was there as it was.
void TVarnexaIO::Impl::saveDocumentFile(const std::string& FileName, int32_t FileType,
                                        const std::function<void(TStream*)>& Body) {
  TSaveFileStream file(FileName);
  Body(&file);
  if (work.aborting) return;
  commitSave(file);
  owner->Params()->FileName = FileName;
  owner->Params()->FileType = FileType;
}

namespace {

// Whether an attached single-image view with more than one layer makes the
// page.
bool pageFromLayers(const TVarnexaIO& IO) {
  IVXIOViewer* view = IO.AttachedVarnexa();
  return view != nullptr && view->IsVarnexaView() && view->LayersCount() > 1;
}

}  // namespace

bool TVarnexaIO::Impl::prepareDocumentPage(int32_t AutoBitDepthFileType) {
  if (!owner->MakeConsistentBitmap({})) return false;
  // An empty image makes no page: the document writers would draw a page of
  // nothing.
  if (image.vxBitmap->IsEmpty()) return false;
  if (AutoBitDepthFileType != ioNone && VXGetGlobalSettings()->AutoSetBitDepth)
    owner->ApplyAutoBitDepth(AutoBitDepthFileType);
  const TVXPixelFormat format = image.vxBitmap->PixelFormat();
  return format == vx1g || format == vx24RGB || image.vxBitmap->SetPixelFormat(vx24RGB);
}

// ---- PDF ------------------------------------------------------------------------------------------

void TVarnexaIO::CreatePDFFile(const std::string& FileName) {
  Impl::Documents& documents = fImpl->documents;
  const DocumentWriters& writers = documentWriters();
  if (writers.CreatePDF == nullptr) throw EVXException("PDF output is not available yet");
  if (documents.pdf != nullptr) ClosePDFFile();
  SetAborting(false);
  // The pages stay with the builder until the close writes them all; the
  // file of that name is not touched before. Whether it may be replaced at
  // all is told now.
  std::string target = detail::checkFileReplaceable(FileName);
  documents.pdf = writers.CreatePDF();
  documents.pdfFileName = std::move(target);
}

void TVarnexaIO::SaveToPDF() {
  Impl::Work& work = fImpl->work;
  Impl::Documents& documents = fImpl->documents;
  if (documents.pdf == nullptr) throw EVXException("No PDF document is open");
  FailureScope failure;
  SetAborting(false);
  TProgressRec progress = MakeProgress();
  if (pageFromLayers(*this)) {
    SetAborting(documents.pdf->AddPageWithLayers(fImpl->image.view->PDFLayers(), *Params(), progress) < 0);
  } else if (!fImpl->prepareDocumentPage(ioNone)) {
    noteFailure(kNoPageImage);
    fImpl->failWithoutWork();
  } else {
    // Aborting tells whether this page is in the document: a stop the coder
    // did not act on leaves a complete page.
    SetAborting(documents.pdf->AddPageWithImage(*fImpl->image.vxBitmap, *Params(), progress) < 0);
  }
  if (work.aborting) detail::logReason("Adding a page to the PDF document", failure.reason());
  work.keepFailure(work.aborting, failure.reason());
}

void TVarnexaIO::ClosePDFFile() {
  Impl::Documents& documents = fImpl->documents;
  if (documents.pdf == nullptr) return;
  // A document that cannot be written (a full disk, say) stays open with
  // its pages and the error is raised: the file keeps what it had, and a
  // later close can still write the whole document.
  TSaveFileStream file(documents.pdfFileName);
  documents.pdf->SaveToStream(&file, *Params(), 0);
  file.Commit();
  documents.pdf.reset();
  documents.pdfFileName.clear();
}

void TVarnexaIO::Impl::syncSaveToStreamPDF(TStream* Stream) {
  const DocumentWriters& writers = documentWriters();
  FailureScope failure;
  try {
    owner->SetAborting(false);
    TProgressRec progress = owner->MakeProgress();
    std::unique_ptr<IVXPDFDocumentWriter> document = writers.CreatePDF();
    if (pageFromLayers(*owner)) {
      document->AddPageWithLayers(image.view->PDFLayers(), *owner->Params(), progress);
    } else if (!prepareDocumentPage(ioPDF)) {
      failWithoutWork();
    } else {
      document->AddPageWithImage(*image.vxBitmap, *owner->Params(), progress);
    }
    // A page that could not be added leaves nothing to write.
    if (!owner->Aborting())
      documentWriteChecked("PDF", progress, [&] { document->SaveToStream(Stream, *owner->Params(), 0); });
  } catch (...) {
    owner->DoFinishWork();
    throw;
  }
  work.keepFailure(work.aborting, failure.reason());
  owner->DoFinishWork();
}

void TVarnexaIO::SaveToStreamPDF(TStream* Stream) {
  if (documentWriters().CreatePDF == nullptr) fImpl->notAvailable("PDF output");
  if (Stream == nullptr) {
    fImpl->failWithoutWork();
    DoFinishWork();
    return;
  }
  if (fImpl->wantsAsync()) {
    TVXIOThread::CreateLoadSaveStream(this, [this](TStream* Target) { SaveToStreamPDF(Target); }, Stream);
    return;
  }
  fImpl->syncSaveToStreamPDF(Stream);
}

void TVarnexaIO::SaveToFilePDF(const std::string& FileName) {
  if (documentWriters().CreatePDF == nullptr) fImpl->notAvailable("PDF output");
  if (fImpl->wantsAsync()) {
    TVXIOThread::CreateLoadSaveFile(this, [this](const std::string& Name) { SaveToFilePDF(Name); }, FileName);
    return;
  }
  fImpl->saveDocumentFile(FileName, ioPDF, [this](TStream* Stream) { fImpl->syncSaveToStreamPDF(Stream); });
}

// ---- PostScript -------------------------------------------------------------------------------------

void TVarnexaIO::CreatePSFile(const std::string& FileName) {
  Impl::Documents& documents = fImpl->documents;
  const DocumentWriters& writers = documentWriters();
  if (writers.BeginPS == nullptr) throw EVXException("PostScript output is not available yet");
  if (documents.ps != nullptr) ClosePSFile();
  SetAborting(false);
  // The pages go to a work file until the close puts the document in the
  // place of the file of that name.
  std::string target = detail::checkFileReplaceable(FileName);
  std::unique_ptr<TStream> work = detail::createWorkFile(target);
  documents.ps = writers.BeginPS(work.get(), *Params());
  documents.psStream = std::move(work);
  documents.psFileName = std::move(target);
}

void TVarnexaIO::SaveToPS() {
  Impl::Work& work = fImpl->work;
  Impl::Documents& documents = fImpl->documents;
  if (documents.ps == nullptr) throw EVXException("No PostScript document is open");
  FailureScope failure;
  if (!fImpl->prepareDocumentPage(ioNone)) {
    noteFailure(kNoPageImage);
    fImpl->failWithoutWork();
  } else {
    SetAborting(false);
    TProgressRec progress = MakeProgress();
    documents.ps->AddPage(documents.psStream.get(), *fImpl->image.vxBitmap, *Params(), progress);
  }
  if (work.aborting) detail::logReason("Adding a page to the PostScript document", failure.reason());
  work.keepFailure(work.aborting, failure.reason());
}

void TVarnexaIO::ClosePSFile() {
  Impl::Documents& documents = fImpl->documents;
  if (documents.ps == nullptr) return;
  // As for PDF: a document that cannot be written stays open with its pages
  // (the trailer may be written again) and the error is raised.
  documents.ps->End(documents.psStream.get());
  detail::replaceFileWith(documents.psFileName, *documents.psStream, documents.psStream->Size());
  documents.ps.reset();
  documents.psStream.reset();
  documents.psFileName.clear();
}

void TVarnexaIO::Impl::syncSaveToStreamPS(TStream* Stream) {
  FailureScope failure;
  owner->RunSaveBody(ioPS, true, {vx1g, vx24RGB}, [this, Stream](TProgressRec& Progress) {
    documentWriteChecked("PostScript", Progress,
                         [&] { documentWriters().WritePS(Stream, *image.vxBitmap, *owner->Params(), Progress); });
  });
  work.keepFailure(work.aborting, failure.reason());
}

void TVarnexaIO::SaveToStreamPS(TStream* Stream) {
  CheckHasBitmap();
  if (documentWriters().WritePS == nullptr) fImpl->notAvailable("PostScript output");
  if (Stream == nullptr) {
    fImpl->failWithoutWork();
    DoFinishWork();
    return;
  }
  if (fImpl->wantsAsync()) {
    TVXIOThread::CreateLoadSaveStream(this, [this](TStream* Target) { SaveToStreamPS(Target); }, Stream);
    return;
  }
  fImpl->syncSaveToStreamPS(Stream);
}

void TVarnexaIO::SaveToFilePS(const std::string& FileName) {
  CheckHasBitmap();
  if (documentWriters().WritePS == nullptr) fImpl->notAvailable("PostScript output");
  if (fImpl->wantsAsync()) {
    TVXIOThread::CreateLoadSaveFile(this, [this](const std::string& Name) { SaveToFilePS(Name); }, FileName);
    return;
  }
  fImpl->saveDocumentFile(FileName, ioPS, [this](TStream* Stream) { fImpl->syncSaveToStreamPS(Stream); });
}

}  // namespace varnexa
