#pragma once
// Named paper sizes for PDF and PostScript pages, and the page options of the
// two document kinds. Sizes are in points (1/72 inch); 0 x 0 means that the
// page takes the size of the image (vxpAuto).

#include <cstdint>
#include <string>

#include "platform/rtl/export.h"

namespace varnexa {

enum TIOPDFPaperSize : uint8_t {
  vxpA0, vxpA1, vxpA2, vxpA3, vxpA4, vxpA5, vxpA6, vxpB5, vxpLetter, vxpLegal, vxpLedger, vxpTabloid,
  vxpAuto, vxpUnknown
};

// How images are encoded in the pages; the document writers decide what each
// value means for a given image.
enum TIOPSCompression : uint8_t {
  ioPS_RLE, ioPS_G4FAX, ioPS_G3FAX2D, ioPS_JPEG
};

enum TIOPDFCompression : uint8_t {
  ioPDF_UNCOMPRESSED, ioPDF_RLE, ioPDF_G4FAX, ioPDF_G3FAX2D, ioPDF_JPEG, ioPDF_LZW
};

// The row's name; empty for vxpUnknown (and any value past the table).
VARNEXA_API std::string VXPaperSizeToStr(TIOPDFPaperSize PaperSize);
// The first row whose name equals Name, ASCII letters compared without
// regard to case; Default when none does (an empty Name included).
VARNEXA_API TIOPDFPaperSize VXStrToPaperSize(const std::string& Name, TIOPDFPaperSize Default);
// The first row of exactly that width and height; vxpUnknown when none.
// 0 x 0 gives vxpAuto; a turned size (842 x 595) gives vxpUnknown.
VARNEXA_API TIOPDFPaperSize VXPointsToPaperSize(int32_t Width, int32_t Height);
// The row's size; 0 x 0 for vxpAuto and vxpUnknown.
VARNEXA_API void VXPaperSizeToPoints(TIOPDFPaperSize PaperSize, int32_t& Width, int32_t& Height);

}  // namespace varnexa
