/*
 * Reads the header and first directory of a classic TIFF, and rewrites a TIFF with EXIF tags
 * merged into one of its pages. The merge turns the parameters into an in-memory TIFF block, loads
 * that block and the input into two handlers, copies the listed tags across and writes the target
 * out. A third handler steps in when the byte orders differ. The input is loaded and the page
 * number checked before output begins, so these failures leave the destination unwritten.
 */
#include "io/tiff_stream_routines.h"

#include <vector>

#include "foundation/definitions.h"
#include "io/exif_block.h"
#include "io/tiff_handler.h"
#include "io/tiff_ifd.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

// Tags copied from the EXIF block into the page, in this order.
constexpr uint16_t kInjectedTags[] = {271,   272,   306,   274,   282,   283,   296,   305,   315,   318,   531,  319,
                                      529,   532,   33432, 18246, 40091, 40092, 40093, 40094, 40095, 34665, 34853};

}  // namespace

bool VXReadTIFFHeaderAndIFD(TVXTIFFIFDReader& Reader, TStream* Stream, int32_t& ImageCount) {
  Reader.Clear();
  if (Stream == nullptr) return false;
  uint8_t header[8];
  Stream->SetPosition(0);
  if (Stream->Read(header, 8) != 8) return false;
  const bool ii = header[0] == 'I' && header[1] == 'I';
  const bool mm = header[0] == 'M' && header[1] == 'M';
  if (!ii && !mm) return false;
  // ReadIFD depends on these settings, so they come before the walk; a reader last used for a
  // BigTIFF would otherwise keep its wide entries.
  Reader.LittleEndian = ii;
  Reader.Stream = Stream;
  Reader.BigTIFF = false;
  Reader.InlineSize = 4;
  Reader.BaseOffset = 0;
  ImageCount = 0;
  // Built by shifts, so the host's byte order does not matter: 00 00 00 08 after "MM" and 08 00 00
  // 00 after "II" both give 8.
  const uint32_t first = mm ? uint32_t{header[4]} << 24 | uint32_t{header[5]} << 16 | uint32_t{header[6]} << 8 | header[7]
                            : uint32_t{header[7]} << 24 | uint32_t{header[6]} << 16 | uint32_t{header[5]} << 8 | header[4];
  if (first == 0) return false;
  return Reader.ReadIFD(0, first, ImageCount);
}

bool VXInjectTIFFEXIF(TStream* InputStream, TStream* OutputStream, const std::string& InputFileName,
                      const std::string& OutputFileName, int32_t pageIndex, TIOParams& Params) {
  std::vector<uint8_t> block;
  VXBuildEXIFBlock(Params, block, false);
  TMemoryStream blockStream;
  blockStream.WriteBuffer(block.data(), static_cast<int64_t>(block.size()));
  blockStream.SetPosition(0);
  TVXTIFFHandler exif;
  if (!exif.ReadStream(&blockStream)) throw EVXException("The EXIF block could not be read back");

  TVXTIFFHandler target;
  const int64_t start = InputStream != nullptr ? InputStream->Position() : 0;
  const bool read = InputStream != nullptr ? target.ReadStream(InputStream) : target.ReadFile(InputFileName);
  if (!read) throw EVXException("Not a TIFF file");
  if (pageIndex < 0 || pageIndex >= target.GetPagesCount())
    throw EVXException("TIFF page " + std::to_string(pageIndex) + " does not exist");
  // Tags are copied only between pages of one byte order. A block of the
  // other order is read in behind a copy of the page, which turns its
  // values into the page's order.
  TVXTIFFHandler* source = &exif;
  int32_t sourcePage = 0;
  TVXTIFFHandler turned;
  if (exif.LittleEndian() != target.LittleEndian()) {
    TMemoryStream carrier;
    target.WriteStream(&carrier, pageIndex);
    carrier.SetPosition(0);
    blockStream.SetPosition(0);
    if (!turned.ReadStream(&carrier) || !turned.InsertTIFFStream(&blockStream, -1))
      throw EVXException("The EXIF block could not be converted");
    source = &turned;
    // Page 0 is the carrier copy, so the EXIF directory is page 1.
    sourcePage = 1;
  }
  for (uint16_t tag : kInjectedTags) {
    // A tag the block lacks is skipped, and the page keeps its own value.
    const int32_t index = source->FindTag(sourcePage, tag);
    if (index >= 0) target.CopyTag(sourcePage, index, *source, pageIndex);
  }

  if (OutputStream == nullptr) {
    target.WriteFile(OutputFileName);
  } else {
    if (OutputStream == InputStream) {
      OutputStream->SetPosition(start);
      // What follows the rewritten TIFF would otherwise stay behind it.
      TMemoryStream rebuilt;
      // The result is complete in memory before the stream is cut, so an exception while building
      // it leaves the old contents in place.
      target.WriteStream(&rebuilt);
      OutputStream->SetSize(start);
      OutputStream->SetPosition(start);
      OutputStream->WriteBuffer(rebuilt.Memory(), rebuilt.Size());
    } else {
      target.WriteStream(OutputStream);
    }
  }
  return true;
}

}  // namespace varnexa
