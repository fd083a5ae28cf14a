#pragma once
// The EXIF group of one page of a TIFF file, for the TIFF reader: every page
// of a multi-page file carries its own main-directory fields (the XP texts,
// rating, white point, ...) and may link its own EXIF, GPS and
// interoperability directories.

#include <cstdint>

namespace varnexa {

class TIOParams;
class TStream;

// Replaces the EXIF group of Params (not its thumbnail) by that of page
// Page (0-based, counted as the TIFF reader counts) of the TIFF structure
// whose header lies at Base of Stream: the fields of the page's directory
// and of the directories it links, defaults for what is absent, the maker
// note of its EXIF directory. EXIF_HasEXIFData and HasExifDirectory tell
// whether the page links an EXIF directory. False, with Params unchanged,
// when no header or no such page can be read. The position is restored;
// bad data never raises.
[[nodiscard]] bool loadEXIFOfTIFFPage(TStream& Stream, int64_t Base, int32_t Page, TIOParams& Params,
                                      bool& HasExifDirectory);

}  // namespace varnexa
