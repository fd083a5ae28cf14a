/*
 * Connects the PDF builder and the PostScript writer to the input/output front end through a table
 * of function pointers. PDF goes through a factory: each object it makes wraps a paginator of its
 * own, which gathers pages over several calls and writes them at the save. A single PostScript
 * image is instead written to the stream within the call.
 */
#include "docwriters/docwriters_registration.h"

#include <memory>

#include "docwriters/pdf_document.h"
#include "docwriters/ps_writer.h"
#include "io/document_writers.h"
#include "io/io_params.h"

namespace varnexa {

namespace {

// One PDF document of the front end: a builder kept until it is saved.
class PDFDocument final : public IVXPDFDocumentWriter {
public:
  int32_t AddPageWithImage(TVXBitmap& Bitmap, TIOParams& Params, TProgressRec& Progress) override {
    return fPaginor.AddPageWithImage(&Bitmap, Params, Progress);
  }
  int32_t AddPageWithLayers(const std::vector<IVXPDFLayer*>& Layers, TIOParams& Params,
                            TProgressRec& Progress) override {
    return fPaginor.AddPageWithLayers(Layers, Params, Progress);
  }
  void SaveToStream(TStream* Stream, const TIOParams& Params, TDateTime CreationDateTime) override {
    fPaginor.SaveToStream(Stream, Params.PDF_Title, Params.PDF_Author, Params.PDF_Subject, Params.PDF_Keywords,
                          Params.PDF_Creator, Params.PDF_Producer, CreationDateTime);
  }

private:
  TVXPaginor fPaginor;
};

std::unique_ptr<IVXPDFDocumentWriter> createPDF() { return std::make_unique<PDFDocument>(); }

void writePS(TStream* Stream, TVXBitmap& Bitmap, TIOParams& Params, TProgressRec& Progress) {
  VXPSWriteSingle(Stream, &Bitmap, Params, Progress);
}

}  // namespace

void registerDocumentWriters() {
  DocumentWriters writers;
  writers.CreatePDF = &createPDF;
  writers.BeginPS = &psBeginDocumentWriter;
  writers.WritePS = &writePS;
  installDocumentWriters(writers);
}

// Installing an empty table replaces the pointers set by registerDocumentWriters.
void unregisterDocumentWriters() { installDocumentWriters(DocumentWriters{}); }

}  // namespace varnexa
