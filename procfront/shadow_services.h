#pragma once
// The alpha-shaped shadow and corner routines TVarnexaProc runs for
// AddSoftShadow, AddInnerShadow and RoundImage. They belong to the image
// processing operations, which lie above this module; the processing
// module installs them at start-up. Without them those operations raise
// EVXException and leave the image alone.

#include <cstdint>

#include "foundation/definitions.h"
#include "foundation/pixel_records.h"

namespace varnexa {

class TObject;
class TVXBitmap;

struct ShadowServices {
  // The soft drop shadow of the whole bitmap, growing it with AdaptSize.
  void (*RenderSoftShadow)(TVXBitmap* Bitmap, int32_t OffsetX, int32_t OffsetY, double Radius, int32_t Intensity,
                           bool AdaptSize, TRGB Color, int32_t BGAlphaThreshold, const TVXProgressEvent& OnProgress,
                           TObject* Sender) = nullptr;
  // The shadow along the inside of the opaque area's edges.
  void (*RenderInnerShadow)(TVXBitmap* Bitmap, int32_t OffsetX, int32_t OffsetY, double Radius, TRGB Color,
                            const TVXProgressEvent& OnProgress, TObject* Sender) = nullptr;
  // Transparent rounded corners.
  void (*RoundCorners)(TVXBitmap* Bitmap, int32_t RoundWidth, int32_t RoundHeight,
                       const TVXProgressEvent& OnProgress, TObject* Sender) = nullptr;
};

const ShadowServices& shadowServices() noexcept;
// Done at start-up and finalisation, not while an operation runs.
void installShadowServices(const ShadowServices& Services) noexcept;

}  // namespace varnexa
