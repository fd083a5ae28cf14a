#pragma once
// The integer 3 x 3 filter on 24-bit colour and 8-bit grey images, the
// process-wide list of named filter presets, and the small filter file the
// previews dialog loads and saves.

#include <cstdint>
#include <string>

#include "foundation/definitions.h"
#include "platform/rtl/export.h"
#include "processing/graph_filter.h"

namespace varnexa {

class TVXBitmap;

// Filters columns x1 .. x2 - 1 of rows y1 .. y2 - 1 of a vx24RGB Bitmap (x2
// and y2 are cut to the image, x1 and y1 held at 0 or above), each channel
// on its own. Every result is |sum of weight x neighbour| div Divisor (a
// Divisor of 0 counts as 1), clamped to 0..255; neighbours beyond the image
// repeat its edge pixels, and every result comes from unfiltered pixels.
// Integer arithmetic only, through nine tables of weight x level. Other
// formats are left alone.
//
// Progress: Progress.per1 becomes 100 / ((rows - 1) + 0.5); after each row
// y the value Trunc((y - y1 + 1) x per1) goes to Progress's event, when one
// is assigned, if it differs from the value sent before (so 10 rows end at
// 105).
VARNEXA_API void VXApplyFilter3x3(TVXBitmap* Bitmap, const TGraphFilter& Filter, int32_t x1, int32_t y1, int32_t x2,
                                  int32_t y2, TProgressRec& Progress);

// The same on a vx8g Bitmap, without progress.
VARNEXA_API void VXApplyFilter3x3Gray(TVXBitmap* Bitmap, const TGraphFilter& Filter, int32_t x1, int32_t y1, int32_t x2,
                          int32_t y2);

// ---- presets ----------------------------------------------------------------------
// One list for the process, built by the processing module's start-up and
// read without locks afterwards. Indexes outside the list raise EListError.

// Appends a copy of Filter under Name; the new index.
VARNEXA_API int32_t VXAddFilterPreset(const TGraphFilter& Filter, const std::string& Name);
VARNEXA_API TGraphFilter* VXGetFilterPreset(int32_t Index);
VARNEXA_API std::string VXGetFilterPresetName(int32_t Index);
VARNEXA_API int32_t VXGetFilterPresetCount();
// The name of built-in preset 0..8; empty for any other index.
VARNEXA_API void VXFilterPresetDefaultName(int32_t Index, std::string& Name);
// Empties the list and appends the nine built-in presets in order ("None",
// "Blur", "Edges", "Emboss", "High Pass 1" .. "3", "Low Pass 1" and "2").
VARNEXA_API void VXCreateFilterPresets();
// Frees every preset.
VARNEXA_API void VXFreeFilterPresets();

// ---- filter files ---------------------------------------------------------------
// 43 bytes, little-endian: 1, 3, 3 (version, width, height), the nine
// values row by row and the divisor, each a signed 32-bit integer.

// Reads FileName into Filter and returns true. A file that does not begin
// with 1, 3, 3, or that ends before the divisor, leaves Filter as it was and
// returns false. A missing or unreadable file raises EFOpenError.
[[nodiscard]] VARNEXA_API bool VXLoadFilterFromFile(const std::string& FileName, TGraphFilter& Filter);
// Writes Filter to FileName, which is replaced only once the new file is
// written whole: a save that fails (raising EFCreateError or EWriteError)
// leaves the file that was there as it was.
VARNEXA_API void VXSaveFilterToFile(const std::string& FileName, const TGraphFilter& Filter);

// The nine values in row order, each followed by "/" and the divisor, with
// nothing between them ("Blur": 1/91/91/91/91/91/91/91/91/9).
VARNEXA_API void VXFilterToText(const TGraphFilter& Filter, std::string& Text);

}  // namespace varnexa
