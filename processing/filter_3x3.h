#pragma once
// The integer 3 x 3 filter on 8-bit grey images, and the process-wide list
// of named filter presets.

#include <cstdint>
#include <string>

#include "platform/rtl/export.h"
#include "processing/graph_filter.h"

namespace varnexa {

class TVXBitmap;

// Filters columns x1 .. x2 - 1 of rows y1 .. y2 - 1 of a vx8g Bitmap (x2
// and y2 are cut to the image, x1 and y1 held at 0 or above). Every result
// is |sum of weight x neighbour| div Divisor (a Divisor of 0 counts as 1),
// clamped to 0..255; neighbours beyond the image repeat its edge pixels, and
// every result comes from unfiltered pixels. Other formats are left alone.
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

}  // namespace varnexa
