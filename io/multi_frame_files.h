#pragma once
// Routines on the images of a file of any format: how many it holds, and
// the removal of one frame of a GIF or one page of a TIFF file. They reach
// the codecs through their registered descriptors (io/codec_registry.h).

#include <cstdint>
#include <string>

#include "platform/rtl/export.h"

namespace varnexa {

class TStream;

// The images in the file: its format is found by content, else by
// extension. A format is counted as its codec's descriptor says
// (MultiImageRules::fileCount): TIFF, GIF, icon, DCX, DICOM and the
// system-codec formats by their codec, any other format, and one without a
// codec in this build, holds 1. A GIF that cannot be counted gives 0; the
// other counters raise what they raise (EVXException naming the format when
// this build has no counter for it, the file stream's error when the file
// cannot be opened). PDF is counted by VXPDFFilePageCount (0 when unknown);
// an AVI file holds the frames of its first video stream (0 when it cannot
// be read); a file of no known format holds 0.
VARNEXA_API int32_t VXFileImageCount(const std::string& FileName);

// Remove frame (page) Index of the GIF (TIFF) file and return what the
// codec's deletion returns. The file is opened for reading and writing.
// EVXException naming the format when this build's codec cannot delete. The
// TIFF codec deletes through VXDeleteTIFFPageInStream, and so does this
// routine for a TIFF codec registered without a deletion of its own.
VARNEXA_API int32_t VXDeleteGIFFrame(const std::string& FileName, int32_t Index);
VARNEXA_API int32_t VXDeleteTIFFPage(const std::string& FileName, int32_t Index);

// Removes page Index of the TIFF that begins at the stream's position
// (opened for reading and writing) through the page editor: the remaining
// pages, with their EXIF and GPS directories, are written anew with every
// offset recomputed, and the stream is cut after them. 1 when the page was
// removed; 0, with nothing changed, when the data is not TIFF or has no such
// page.
VARNEXA_API int32_t VXDeleteTIFFPageInStream(TStream* Stream, int32_t Index);

}  // namespace varnexa
