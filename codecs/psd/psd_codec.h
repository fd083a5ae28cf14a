#pragma once
// Photoshop documents (PSD, and PSB, the large document format): the
// reader and the writer of the merged (composite) image. The content test
// is VXIsPSDStream of the format detection.
//
// Read: bitmap (vx1g), greyscale, duotone and multichannel (vx8g, or vx16g
// at 16 bits), indexed and RGB (vx24RGB), CMYK (converted to vx24RGB), at 1,
// 8, 16 and 32 bits, raw or PackBits; the first extra channel of a grey or
// colour image is handed back as alpha (with its colours taken off the white
// they were composed over when the layer count says the channel is the
// image's transparency). Layer channels may also be ZIP-coded, with or
// without prediction; layers that cannot be read are left out and the
// merged image is read all the same. The image resources give the
// resolution (1005), the IPTC records (1028), the JPEG thumbnail (1036, as the
// EXIF thumbnail), the ICC profile (1039), the transparent index (1047), the
// EXIF data (1058), the XMP packet (1060)
// and whether a merged image is there (1057).
//
// Written: vx1g as bitmap mode, vx8g and vx16g as greyscale, vx24RGB as RGB
// (with an alpha channel when one is given: the image is then written as
// its document's one layer too, since readers take transparency from the
// layers, and the merged colours composed over white), PackBits-coded, with
// the resolution, IPTC, EXIF and XMP resources; PSB when
// PSD_LargeDocumentFormat is set.
//
// Neither raises: bad data and short writes set the progress record's
// Aborting flag.

#include <memory>
#include <vector>

#include "foundation/definitions.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TIOParams;
class TStream;
class TVXBitmap;
class TVXLayer;
class TVXMask;

// Reads the merged image; without a bitmap (or with Preview) only the
// parameters. Alpha receives a new mask owned by the caller, when the image
// has one. With LoadLayers and a list, every layer record of an RGB or
// greyscale document of 8 or 16 bits is appended to Layers (bottom first)
// as an image layer without owner: its pixels and transparency, position,
// blend operation, opacity, name, visibility and clipping.
VARNEXA_API void VXReadPSDStream(TStream& Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress, bool Preview,
                     TVXMask** Alpha, bool LoadLayers = false, std::vector<std::unique_ptr<TVXLayer>>* Layers = nullptr);

// Layers (bottom first) are written as the document's layers when the
// merged image is vx24RGB: each layer's image with its transparency,
// position, blend operation, opacity, clipping, visibility and name.
VARNEXA_API void VXWritePSDStream(TStream& Stream, TIOParams& IOParams, TProgressRec& Progress, TVXBitmap& MergedBitmap,
                      TVXMask* Alpha, const std::vector<TVXLayer*>& Layers = {});

}  // namespace varnexa
