#pragma once
// File-dialog filters of the registered file types: the filter text an open
// or save dialog shows, the extension masks of the formats, and the filter
// index of a file type. Filters are pairs of a description and a mask list
// separated by "|", masks separated by ";" (foundation/dialog_filters.h).

#include <cstdint>
#include <string>

#include "foundation/enumerations.h"
#include "platform/rtl/export.h"

namespace varnexa {

// The filter entry of FileType, found by the type's first registered
// extension (VXFilterIndexOfExt with WantLater set). 1 for a type without
// extensions or one the filter does not name.
VARNEXA_API int32_t VXFilterIndexOfFileType(const std::string& Filter, int32_t FileType, bool SkipFirst);

// The filter of an open (ForSave false) or save dialog: the formats the
// dialog can read or write, the common ones first (JPEG, PNG, BMP, TIFF,
// GIF, ...), then the rest of the registry; ShowFormats picks the layer,
// multi-image and video formats. An open filter starts with a summary entry
// ("All Image Files", or "All Video Files") and an "All Files" entry.
// LimitToFileType (0 for none) makes the filter that type's entry alone (a
// save filter) or that entry with the summary and all-files entries (an open
// filter). ExtendedFilters ("Description|*.ext|...") are appended, and their
// masks join the summary. MaxExtensions (0: no limit) limits how many masks
// of each format join the summary. Formats without extensions are left out;
// the vector-object formats are offered for saving only while the settings'
// VXVectBeingUsed is set.
VARNEXA_API std::string VXBuildDialogFilter(bool ForSave, TVXShowFormats ShowFormats, int32_t LimitToFileType,
                                const std::string& ExtendedFilters, int32_t MaxExtensions);
// The masks ("*.jpg;*.jpeg;...") of every registered format that can be read
// (CanRead) or written (CanWrite), with the video masks after them when
// IncludeVideos (all of them when CanRead, else "*.AVI").
VARNEXA_API void VXSupportedExtensions(bool CanRead, bool CanWrite, bool IncludeVideos, std::string& Masks);
// The masks of one file type, lower case ("*.tif;*.tiff;..."); empty for a
// type without extensions.
VARNEXA_API void VXFormatMasks(int32_t FileType, std::string& Masks);

}  // namespace varnexa
