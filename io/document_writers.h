#pragma once
// The document writers the front end hands its pages to: the PDF document
// builder and the PostScript writer. They lie above this module (they use its
// parameter set and the codecs), so the front end reaches them through the
// table below, which the document-writer library fills at the formats
// module's start (registerDocumentWriters in docwriters/).
//
// An empty table means no document output: the front end's PDF and
// PostScript methods then raise "... is not available yet".

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/definitions.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TIOParams;
class TStream;
class TVXBitmap;
class TVXPaginor;

// What the PDF document builder needs of a layer that draws itself on a
// page; the layers of a single-image view implement it.
class VARNEXA_API IVXPDFLayer {
public:
  virtual ~IVXPDFLayer() = default;
  virtual bool Visible() const = 0;
  virtual bool IsMask() const = 0;
  // Draws the layer on the builder's current page.
  virtual void AddToPDF(TVXPaginor& Document) = 0;
};

// One PDF document being built in memory, page by page.
class VARNEXA_API IVXPDFDocumentWriter {
public:
  virtual ~IVXPDFDocumentWriter() = default;
  // Adds a page holding the image (a vx1g or vx24RGB bitmap); the page index,
  // or -1 with Progress.Aborting set when the page could not be added.
  virtual int32_t AddPageWithImage(TVXBitmap& Bitmap, TIOParams& Params, TProgressRec& Progress) = 0;
  // Adds a page and lets each visible, non-mask layer draw itself on it.
  virtual int32_t AddPageWithLayers(const std::vector<IVXPDFLayer*>& Layers, TIOParams& Params,
                                    TProgressRec& Progress) = 0;
  // Writes the whole document with the information strings of Params
  // (PDF_Title ... PDF_Producer); a CreationDateTime of 0 stands for now.
  virtual void SaveToStream(TStream* Stream, const TIOParams& Params, TDateTime CreationDateTime) = 0;
};

// One PostScript document: the header is written when it is begun, each page
// at once, the trailer when it ends.
class VARNEXA_API IVXPSDocumentWriter {
public:
  virtual ~IVXPSDocumentWriter() = default;
  // Appends a page (a vx1g or vx24RGB bitmap) and updates the header's page
  // count; Progress.Aborting is set when the page could not be added.
  virtual void AddPage(TStream* Stream, TVXBitmap& Bitmap, TIOParams& Params, TProgressRec& Progress) = 0;
  // Writes the trailer; once written, further calls do nothing. When the
  // stream refuses it the error is raised and the document stays as it was,
  // so that End may be called again.
  virtual void End(TStream* Stream) = 0;
};

struct VARNEXA_API DocumentWriters {
  std::unique_ptr<IVXPDFDocumentWriter> (*CreatePDF)() = nullptr;
  // Writes the document header on Stream (which must allow seeking back).
  std::unique_ptr<IVXPSDocumentWriter> (*BeginPS)(TStream* Stream, TIOParams& Params) = nullptr;
  // A complete one-page PostScript document.
  void (*WritePS)(TStream* Stream, TVXBitmap& Bitmap, TIOParams& Params, TProgressRec& Progress) = nullptr;
};

VARNEXA_API const DocumentWriters& documentWriters() noexcept;
// Done at start-up and finalisation, not while documents are written.
VARNEXA_API void installDocumentWriters(const DocumentWriters& Writers) noexcept;

}  // namespace varnexa
