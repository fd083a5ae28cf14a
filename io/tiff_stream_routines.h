#pragma once
// Whole-stream TIFF routines other parts of the pack call: the header and
// first directory read into a directory reader, and the EXIF tags of a
// parameter set injected into one page of an existing TIFF without touching
// its image data.

#include <cstdint>
#include <string>

#include "platform/rtl/export.h"

namespace varnexa {

class TIOParams;
class TStream;
class TVXTIFFIFDReader;

// Clears Reader, reads the classic header at the stream's start ("II" or
// "MM"; the version word is not checked) and directory 0 into it, with
// ImageCount set by the walk. False for another header, a first-directory
// offset of 0 or an unreadable directory.
[[nodiscard]] VARNEXA_API bool VXReadTIFFHeaderAndIFD(TVXTIFFIFDReader& Reader, TStream* Stream, int32_t& ImageCount);

// Copies the EXIF-related tags (maker, model, date, orientation,
// resolutions, software, artist, white point, chromaticities, YCbCr
// coefficients and positioning, copyright, rating, the Windows XP texts,
// and the EXIF and GPS sub-directories) of Params into page pageIndex of a
// TIFF, replacing the page's own. The TIFF comes from InputStream (from its
// position) or, when that is nullptr, from InputFileName; the result goes
// to OutputStream or, when that is nullptr, to OutputFileName (which may be
// the input file). When OutputStream is InputStream the TIFF is rewritten
// from where it began. True when written; EVXException when the input is not
// TIFF or has no such page (nothing is written then), and the stream's error
// when a file cannot be opened.
VARNEXA_API bool VXInjectTIFFEXIF(TStream* InputStream, TStream* OutputStream, const std::string& InputFileName,
                      const std::string& OutputFileName, int32_t pageIndex, TIOParams& Params);

}  // namespace varnexa
