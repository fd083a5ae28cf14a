// TVXTIFFHandler: pages made from images of any format, encoded as TIFF by
// the front end's TIFF writer and inserted.

#include "foundation/file_routines.h"
#include "foundation/wide_file_stream.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/io_viewer.h"
#include "io/tiff_handler.h"
#include "io/varnexa_io.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

// The current image of Io as a TIFF in memory; false when the writer failed.
bool encodeAsTIFF(TVarnexaIO& Io, TMemoryStream& Out) {
  Io.SaveToStream(&Out, ioTIFF);
  Out.SetPosition(0);
  return !Io.Aborting() && Out.Size() > 0;
}

}  // namespace

bool TVXTIFFHandler::InsertPageAsStream(TStream* Stream, int32_t pageIndex) {
  if (Stream == nullptr) return false;
  TVarnexaIO io(nullptr);
  if (!io.LoadFromStream(Stream, ioNone)) return false;
  // A JPEG keeps its compression as a JPEG-compressed page.
  if (io.Params()->FileType == ioJPEG) io.Params()->TIFF_Compression = ioTIFF_JPEG;
  TMemoryStream tiff;
  return encodeAsTIFF(io, tiff) && InsertTIFFStream(&tiff, pageIndex);
}

bool TVXTIFFHandler::InsertPageAsFile(const std::string& FileName, int32_t pageIndex) {
  if (!VXFileExists(FileName)) return false;
  TVXWideFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  return InsertPageAsStream(&file, pageIndex);
}

bool TVXTIFFHandler::InsertPageAsImage(TObject* viewer, int32_t pageIndex) {
  auto* io = dynamic_cast<TVarnexaIO*>(viewer);
  // A single-image view saves through its own input/output component.
  if (auto* view = dynamic_cast<IVXIOViewer*>(viewer); io == nullptr && view != nullptr && view->IsVarnexaView())
    io = view->GetIO();
  if (io == nullptr) return false;
  TMemoryStream tiff;
  return encodeAsTIFF(*io, tiff) && InsertTIFFStream(&tiff, pageIndex);
}

}  // namespace varnexa
