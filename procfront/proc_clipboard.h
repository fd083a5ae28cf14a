#pragma once
// The processing component's clipboard formats and the routines around its
// clipboard operations (the operations themselves are TVarnexaProc's).
//
// Formats: CF_DIB always; the raw bitmap record ("VARNEXA RAW FORMAT",
// bitmap/raw_record.h) and a PNG file ("PNG", only for an image whose alpha
// channel is not fully opaque) as ClipboardCopyFormats asks; the viewer's
// layers stream ("VARNEXA LAYER FORMAT") for layer copies. A paste reads
// raw, then PNG, then DIB, then (whole image only) an enhanced metafile.

#include <cstdint>
#include <vector>

#include "platform/gui/colors.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TVXBitmap;
class TVXMask;

inline constexpr const char* kLayerClipboardFormatName = "VARNEXA LAYER FORMAT";

// The id of "VARNEXA LAYER FORMAT", registered on first use (the module's
// start-up registers it); the same for the life of the process.
VARNEXA_API uint32_t layerClipboardFormat();
// Registers the raw and the layer format (the module's start-up).
VARNEXA_API void registerProcClipboardFormats();

// Every pixel of Bitmap where Mask is set (non-zero) takes Value, read by
// the pixel format as TVXBitmap::Fill reads it. Mask positions outside
// Bitmap are skipped; nothing for an empty mask.
VARNEXA_API void VXClearSelectedArea(TVXBitmap* Bitmap, TVXMask* Mask, int32_t Value);

// Imports an enhanced metafile (the CF_ENHMETAFILE bytes) into Bitmap at
// Width x Height (-1: the metafile's own size) over Background, with an
// alpha channel when WithAlpha. False, with Bitmap unchanged, for data that
// is not a metafile. Installed by the input/output front end, which owns
// the metafile import; without it a whole-image paste skips metafiles.
using MetafileImportHook = bool (*)(TVXBitmap& Bitmap, const std::vector<uint8_t>& Metafile, int32_t Width,
                                    int32_t Height, bool WithAlpha, TColor Background);
VARNEXA_API void installMetafileImportHook(MetafileImportHook Hook) noexcept;
VARNEXA_API MetafileImportHook metafileImportHook() noexcept;

}  // namespace varnexa
